#pragma once
// The database on a new user's machine: an empty application-data folder and
// registry (the trace log kept where the test program put it, out of the data
// folder), and the study files of the data folder named by number.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "classification/ClassificationSupport.h"
#include "platform/ScopedEnvironment.h"
#include "signal/TraceInTempFolder.h"
#include "storage/StorageSupport.h"
#include "storage/VclErgoDatabase.h"
#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"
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
