#pragma once
// A 13-lead study of the patient "Ana Peña" made through the database, open
// there, for the window tests; no signal, beats or results yet.

#include <gtest/gtest.h>

#include "study/ErgoDatabase.h"
#include "study/ErgoRecords.h"

inline constexpr const char* kReviewStudyDateTime = "20240305090503";

inline TErgoStudy* createReviewStudy(TErgoDatabase& database)
{
    Ergo::PatientData patient;
    patient.name = "Ana";
    patient.surname = "Peña";
    database.addPatient(patient);
    Ergo::StudyData data;
    data.patientId = patient.id;
    data.ECGChannels = "13";
    data.ECGSamplingRate = "1000";
    data.ECGResolution = "12";
    data.studyDateTime = kReviewStudyDateTime;
    return database.createStudy(data);
}
