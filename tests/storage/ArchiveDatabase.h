#pragma once
// The database the archive tests export from and import into: a new user's
// data folder, studies made as the main window makes them (a patient, then
// the study, some signal, beats, results and an event, saved and closed),
// and what a test compares before and after an import.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/ScopedEnvironment.h"
#include "signal/TraceInTempFolder.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"
#include "storage/StorageSupport.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"
#include "trace/Traza.h"

class ArchiveDatabase : public ::testing::Test, protected BasicTypeLabelsInstalled {
protected:
    ArchiveDatabase()
    {
        // The trace log stays where the test program put it, out of the data folder.
        Traza::instancia();
        environment_.set("OSTRELINE_COMMON_APPDATA", home_.path() + "/");
        environment_.set("OSTRELINE_REGISTRY", home_.file("registry.ini"));
        database_ = std::make_unique<TVclErgoDatabase>(clock_);
    }

    // A processed study of the patient, with seconds of signal on 13 leads.
    int newStudy(const std::string& patientName, double seconds = 2.0)
    {
        Ergo::PatientData patient;
        patient.name = patientName;
        patient.city = "Córdoba";
        database_->addPatient(patient);
        Ergo::StudyData data;
        data.status = TErgoStudy::PROCESSED_STUDY;
        data.studyDateTime = "20241112093000";
        data.recordingDateTime = "20241112093512";
        data.ECGChannels = "13";
        data.ECGSamplingRate = "1000";
        data.ECGResolution = "12";
        data.ECGGainMin = "-5.00";
        data.ECGGainMax = "5.00";
        data.conclusion = "Prueba negativa de " + patientName;
        data.protocolType = "TREADMILL";
        TErgoStudy* study = database_->createStudy(data);
        const int count = static_cast<int>(seconds * 1000);
        std::vector<short> samples(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            samples[static_cast<std::size_t>(i)] = static_cast<short>((i * 37) % 2000 - 1000);
        std::vector<const short*> channels(13, samples.data());
        study->getSignal()->appendChannelData(channels.data(), count);
        study->getAverages()->appendChannelData(channels.data(), count / 4);
        for (double time = 0.5; time < seconds; time += 0.8) {
            TBeat beat(study->getBeatList()->getCount(), study->getSignal());
            beat.setTime(time);
            beat.setValid(true);
            study->getBeatList()->addBeat(beat);
            study->getBeatClassification()->getUnclassifiedClass()->addBeat(beat.getId());
        }
        study->getResultSet()->bpmTrend().add(0.5, 75);
        study->getResultSet()->maxBpm().setValue(151);
        study->getProtocol()->insertStage(0).setDuration(120);
        study->getEventList()->addEvent()->setDescription("Fin de etapa");
        EXPECT_TRUE(database_->saveStudy(study));
        EXPECT_TRUE(database_->closeStudy(study));
        return data.id;
    }

    std::string file(int number, const char* extension) const
    {
        return dataFolder_ + "/" + std::string(8 - std::to_string(number).size(), '0') + std::to_string(number) +
               extension;
    }

    // Every file of the data folder (the trace log's folder aside) with its bytes.
    std::map<std::string, std::string> dataFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataFolder_)) {
            const std::string name = entry.path().string().substr(dataFolder_.size() + 1);
            if (name.rfind("Traza", 0) == 0) continue;
            files[name] = entry.is_regular_file() ? readFileBytes(entry.path().string()) : "<folder>";
        }
        return files;
    }

    std::vector<int> studyNumbers()
    {
        std::vector<int> numbers;
        Ergo::StudyData study;
        for (bool more = database_->getFirstStudy(study); more; more = database_->getNextStudy(study))
            numbers.push_back(study.id);
        return numbers;
    }

    std::vector<int> patientNumbers()
    {
        std::vector<int> numbers;
        Ergo::PatientData patient;
        for (bool more = database_->getFirstPatient(patient); more; more = database_->getNextPatient(patient))
            numbers.push_back(patient.id);
        return numbers;
    }

    TempFolder home_;
    ScopedEnvironment environment_;
    const std::string dataFolder_ = home_.path() + "/Ulvetta/OstrelineZurozidavo";
    std::shared_ptr<FakeTrazaClock> clock_ = std::make_shared<FakeTrazaClock>();
    RecordingNotifier notices_;
    std::unique_ptr<TVclErgoDatabase> database_;
};
