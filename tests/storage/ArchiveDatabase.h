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

#include "classification/classes/RawFileBeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"
#include "storage/NewUserDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"

class ArchiveDatabase : public NewUserDatabase {
protected:
    // A processed study of the patient, with seconds of signal on 13 leads.
    int newStudy(const std::string& patientName, double seconds = 2.0)
    {
        Ergo::PatientData patient;
        patient.name = patientName;
        patient.city = "Córdoba";
        database_->addPatient(patient);
        Ergo::StudyData data = thirteenLeadStudyRecord(TErgoStudy::PROCESSED_STUDY);
        data.conclusion = "Prueba negativa de " + patientName;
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
        return numbersOf(&TVclErgoDatabase::getFirstStudy, &TVclErgoDatabase::getNextStudy);
    }

    std::vector<int> patientNumbers()
    {
        return numbersOf(&TVclErgoDatabase::getFirstPatient, &TVclErgoDatabase::getNextPatient);
    }

    // The numbers of one list's walk.
    template <typename Record>
    std::vector<int> numbersOf(bool (TVclErgoDatabase::*first)(Record&), bool (TVclErgoDatabase::*next)(Record&))
    {
        std::vector<int> numbers;
        Record record;
        for (bool more = (*database_.*first)(record); more; more = (*database_.*next)(record))
            numbers.push_back(record.id);
        return numbers;
    }
};
