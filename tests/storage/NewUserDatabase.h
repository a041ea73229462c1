#pragma once
// The database on a new user's machine: an empty application-data folder and
// registry (the trace log kept where the test program put it, out of the data
// folder), the study files of the data folder named by number, and the
// plainest signal and beats to fill a study with.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/ScopedEnvironment.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/StorageSupport.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"
#include "trace/Traza.h"

class NewUserDatabase : public ::testing::Test, protected BasicTypeLabelsInstalled {
protected:
    NewUserDatabase()
    {
        Traza::instancia();
        environment_.set("OSTRELINE_COMMON_APPDATA", home_.path() + "/");
        environment_.set("OSTRELINE_REGISTRY", home_.file("registry.ini"));
        database_ = std::make_unique<TVclErgoDatabase>(clock_);
    }

    // Seconds of a flat signal on every channel.
    static void appendSeconds(TSignal& signal, double seconds)
    {
        const int count = static_cast<int>(seconds * signal.getSampleRate());
        std::vector<short> samples(static_cast<std::size_t>(count), 100);
        std::vector<const short*> channels(static_cast<std::size_t>(signal.getChannelCount()), samples.data());
        signal.appendChannelData(channels.data(), count);
    }

    // A valid, unclassified beat at the end of the study's beat list.
    static void addBeat(TErgoStudy& study, double time)
    {
        TBeat beat(study.getBeatList()->getCount(), study.getSignal());
        beat.setTime(time);
        beat.setValid(true);
        study.getBeatList()->addBeat(beat);
        study.getBeatClassification()->getUnclassifiedClass()->addBeat(beat.getId());
    }

    // "<data folder>/%08d<extension>".
    std::string file(int number, const char* extension) const
    {
        return dataFolder_ + "/" + std::string(8 - std::to_string(number).size(), '0') + std::to_string(number) +
               extension;
    }

    TempFolder home_;
    ScopedEnvironment environment_;
    const std::string dataFolder_ = home_.path() + "/Ulvetta/OstrelineZurozidavo";
    std::shared_ptr<FakeTrazaClock> clock_ = std::make_shared<FakeTrazaClock>();
    RecordingNotifier notices_;
    std::unique_ptr<TVclErgoDatabase> database_;
};
