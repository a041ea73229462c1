#pragma once
// A 13-lead study of a new patient made through the database and left open
// there: what the window previews, tests and benchmarks review.

#include "study/ErgoDatabase.h"
#include "study/ErgoRecords.h"

inline TErgoStudy* createNewPatientStudy(TErgoDatabase& database, const char* name, const char* surname,
                                         const char* studyDateTime)
{
    Ergo::PatientData patient;
    patient.name = name;
    patient.surname = surname;
    database.addPatient(patient);
    Ergo::StudyData data;
    data.patientId = patient.id;
    data.ECGChannels = "13";
    data.ECGSamplingRate = "1000";
    data.ECGResolution = "12";
    data.studyDateTime = studyDateTime;
    return database.createStudy(data);
}
