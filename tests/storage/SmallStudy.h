/*
 * Describes one small study twice: as the flat record of mostly text fields, and as a live study
 * object with its protocol, risk factors and results. The number, patient and status stand in both
 * functions, so a change to one has to be repeated in the other. Both only set values in memory.
 */
#pragma once
// The small study the study document's and the dump's tests write: study 12,
// processed, a two-stage protocol, two risk factors and a few results of each
// kind the result set holds.

#include "study/ErgoProtocol.h"
#include "study/ErgoRecords.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"

inline Ergo::StudyData smallStudyRecord()
{
    Ergo::StudyData record;
    record.id = 12;
    record.patientId = 12;
    record.status = TErgoStudy::PROCESSED_STUDY;
    record.studyDateTime = "20240305090503";
    record.recordingDateTime = "20240305091012";
    record.ECGSampleFormat = "signed short";
    record.ECGSamplingRate = "1000";
    record.ECGChannels = "13";
    record.ECGResolution = "16";
    record.ECGGainMin = "-5.00";
    record.ECGGainMax = "5.00";
    record.HeartAxis = "45";
    record.patientAge = "57";
    record.patientWeight = "81.5";
    record.patientHeight = "176";
    record.patientTrainingZoneMax = "139";
    record.patientTrainingZoneSubMax = "121";
    record.institutionName = "Clínica Ñandú";
    record.doctorName = "Dra. Peña";
    // The angle brackets and the ampersand must be escaped in XML, and the accented names above
    // need their encoding kept, so a careless writer or reader shows up here.
    record.conclusion = "Prueba negativa <ST> & fin";
    // Fixed, while fillSmallStudy takes the protocol type as an argument: the two agree only for
    // its default.
    record.protocolType = "TREADMILL";
    return record;
}

// Expects a fresh study: stages are inserted and trend points added, not replaced.
inline void fillSmallStudy(TErgoStudy& study, int protocolType = TErgoProtocol::TREADMILL)
{
    study.setId(12);
    study.setPatientId(12);
    study.setStatus(TErgoStudy::PROCESSED_STUDY);

    TErgoProtocol& protocol = *study.getProtocol();
    protocol.setType(protocolType);
    protocol.setName("Bruce modificado");
    protocol.setAutoPrint(true);
    TErgoProtocolStage& rest = protocol.insertStage(0);
    rest.setPhase(TErgoProtocolStage::REST);
    rest.setDuration(60.0);
    TErgoProtocolStage& exercise = protocol.insertStage(1);
    exercise.setPhase(TErgoProtocolStage::EXERCISE);
    exercise.setDuration(183.4);
    exercise.setComment("Primera etapa");
    exercise.setTakeBP(true);
    // A treadmill gets speed and incline, an ergometer a workload; with another type the stage has
    // no parameters.
    if (protocolType == TErgoProtocol::TREADMILL) {
        exercise.setParameter("speed", 2.7, "km/h");
        exercise.setParameter("incline", 10.0, "%");
    }
    if (protocolType == TErgoProtocol::ERGOMETER) exercise.setParameter("workload", 50.0, "watts");

    study.getRiskFactors() = {{"Hipertensión", RiskFactorData::YES, ""}, {"Tabaquismo", RiskFactorData::NO, "Dejó"}};

    TErgoResultSet& results = *study.getResultSet();
    results.maxBpm().setValue(172.0);
    results.maxMets().setValue(10.123456);
    // The current count is the next free index, so on an empty list the three values land at 0, 1
    // and 2.
    for (const double bpm : {120.0, 130.0, 140.0})
        results.bpmPerStage().setValue(results.bpmPerStage().getCount(), bpm);
    results.stLevelPerStage(1).setValue(0, -0.05);
    results.stLevelPerStage(1).setValue(1, 1.23456789);
    results.bpmTrend().add(0.5, 88.0);
    results.bpmTrend().add(1.25, 91.5);
    results.sysBpTrend().add(60.0, 135.0);
}
