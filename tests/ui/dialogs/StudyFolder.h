#pragma once
// The study windows' tests run on the real database over a data folder and a
// registry of their own for each test (the trace log stays where the test
// program put it), filled with cheap studies of new patients.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "display-preview/NewPatientStudy.h"
#include "platform/ScopedEnvironment.h"
#include "platform/Translator.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "support/TempFolder.h"
#include "support/WindowTestSettings.h"
#include "trace/Traza.h"

// An application-data folder and a registry of their own, with the window tests' settings, while it lives.
class DataHome {
public:
    DataHome()
    {
        Traza::instancia();
        installBasicTypeLabels();
        environment_.set("OSTRELINE_COMMON_APPDATA", folder_.path() + "/");
        environment_.set("OSTRELINE_REGISTRY", folder_.file("registry.ini"));
        writeWindowTestSettings();
        applicationTranslator().setLanguage("es");
    }
    ~DataHome() { applicationTranslator().setLanguage("es"); }

    std::string file(const std::string& name) const { return folder_.file(name); }

private:
    TempFolder folder_;
    ScopedEnvironment environment_;
};

// A closed study of a new patient; answers its number.
inline int addClosedStudy(TErgoDatabase& database, const char* name, const char* surname, const char* studyDateTime,
                          int status = TErgoStudy::PROCESSED_STUDY, const char* protocolType = "TREADMILL")
{
    TErgoStudy* study = createNewPatientStudy(database, name, surname, studyDateTime);
    study->setStatus(status);
    study->setInfo("protocolType", protocolType);
    const int id = study->getId();
    EXPECT_TRUE(database.saveStudy(study));
    EXPECT_TRUE(database.closeStudy(study));
    return id;
}

// "<data folder>/%08d<extension>".
inline std::string studyFilePath(const TErgoDatabase& database, int number, const char* extension)
{
    const std::string digits = std::to_string(number);
    return database.getDataFolder() + "/" + std::string(8 - digits.size(), '0') + digits + extension;
}

// The numbers of the database's study list and patient list, in list order.
inline std::vector<int> listedStudyNumbers(TErgoDatabase& database)
{
    std::vector<int> ids;
    Ergo::StudyData study;
    for (bool more = database.getFirstStudy(study); more; more = database.getNextStudy(study))
        ids.push_back(study.id);
    return ids;
}

inline std::vector<int> listedPatientNumbers(TErgoDatabase& database)
{
    std::vector<int> ids;
    Ergo::PatientData patient;
    for (bool more = database.getFirstPatient(patient); more; more = database.getNextPatient(patient))
        ids.push_back(patient.id);
    return ids;
}

inline const char* const kStudyExtensions[] = {".study", ".ecg", ".beats", ".class", ".averages", ".events", ".report"};

class StudyFolder : public ::testing::Test {
protected:
    StudyFolder() : database(std::make_unique<TVclErgoDatabase>()) { ergoDatabase = database.get(); }
    ~StudyFolder() override
    {
        ergoDatabase = nullptr;
        database.reset();
    }

    int addStudy(const char* name, const char* surname, const char* studyDateTime,
                 int status = TErgoStudy::PROCESSED_STUDY, const char* protocolType = "TREADMILL")
    {
        return addClosedStudy(*database, name, surname, studyDateTime, status, protocolType);
    }
    std::string studyFile(int number, const char* extension) const
    {
        return studyFilePath(*database, number, extension);
    }

    DataHome home_;
    std::unique_ptr<TVclErgoDatabase> database;
};
