#pragma once
// What the live window's tests stand on: the real database in a temporary
// data folder, a new 13-lead study made through it, a protocol, and a
// scripted recording played to the real driver thread, whose main-thread
// calls run in Qt's event loop.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "platform/RegistryFile.h"
#include "platform/qt/QtMainThread.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoRecords.h"
#include "study/ErgoStudy.h"
#include "support/ScriptedSource.h"
#include "support/WindowTestSettings.h"

namespace live {

constexpr int kLeads = ScriptedSource::kLeadCount;
constexpr int kRateHz = 1000;
constexpr int kStep = 100;
constexpr int kClip = 1916;

inline TErgoProtocolStage stage(int phase, double seconds)
{
    TErgoProtocolStage s;
    s.setPhase(phase);
    s.setDuration(seconds);
    return s;
}

// A rest stage longer than any recording here, then exercise.
inline TErgoProtocol protocolOf(int type, int mode = 0, const char* name = "Prueba")
{
    TErgoProtocol protocol;
    protocol.setName(name);
    protocol.setType(type);
    protocol.setMode(mode);
    protocol.insertStage(0) = stage(TErgoProtocolStage::REST, 600);
    protocol.insertStage(1) = stage(TErgoProtocolStage::EXERCISE, 600);
    return protocol;
}

// seconds of a flat 13-lead recording.
inline ScriptedSource::Recording flatRecording(double seconds)
{
    return ScriptedSource::Recording(kLeads, std::vector<short>(static_cast<std::size_t>(seconds * kRateHz), 0));
}

// Sets the lead's samples first..last (inclusive) to value.
inline void putRun(ScriptedSource::Recording& recording, int lead, int first, int last, short value)
{
    for (int s = first; s <= last; ++s)
        recording[lead][s] = value;
}

// The real database, whose study saves a test can make fail with a reason.
class SessionDatabase final : public TVclErgoDatabase {
public:
    bool saveStudy(TErgoStudy* study) override
    {
        ++saves;
        if (failSaves) {
            failure = "el disco está lleno";
            return false;
        }
        failure.clear();
        return TVclErgoDatabase::saveStudy(study);
    }
    // The failed study save's reason; otherwise the reason the study's own files (its events) report.
    const std::string& getLastSaveFailure() const override
    {
        return failure.empty() ? TVclErgoDatabase::getLastSaveFailure() : failure;
    }

    int saves = 0;
    bool failSaves = false;
    std::string failure;
};

class LiveFixture : public ::testing::Test {
protected:
    LiveFixture()
    {
        setMainThread(&qtMainThread);
        installBasicTypeLabels();
        startFromFirstRun();
        database = std::make_unique<SessionDatabase>();
        ergoDatabase = database.get();
    }

    ~LiveFixture() override
    {
        for (TErgoStudy* study : studies)
            database->closeStudy(study);
        ergoDatabase = nullptr;
        setMainThread(nullptr);
    }

    // A registry that has never seen a live window: every test starts from the form's own state, whatever
    // the windows of the tests before saved.
    static void startFromFirstRun()
    {
        std::filesystem::remove(RegistryFile::currentUserPath());
        writeWindowTestSettings();
    }

    // A new 1000-Hz study of the given resolution and leads, over the scripted unit's range.
    TErgoStudy* newStudy(int bits = 12, int leads = kLeads)
    {
        Ergo::PatientData patient;
        patient.name = "Ana";
        patient.surname = "Paz";
        database->addPatient(patient);
        Ergo::StudyData data;
        data.patientId = patient.id;
        data.ECGChannels = std::to_string(leads);
        data.ECGSamplingRate = "1000";
        data.ECGResolution = std::to_string(bits);
        // The unit's range, as a new test stores it from its source.
        data.ECGGainMin = "-5.34";
        data.ECGGainMax = "5.34";
        data.studyDateTime = "20261213090000";
        studies.push_back(database->createStudy(data));
        return studies.back();
    }

    QtMainThread qtMainThread;
    std::unique_ptr<SessionDatabase> database;
    std::vector<TErgoStudy*> studies;
};

}  // namespace live
