#pragma once
// A study held in memory for the stress-test report's tests: thirteen leads
// of 20 s, a report file with every switch off, settings the test writes,
// and an event list of its own.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "reports/stress/FormErgoReport.h"
#include "reports/support/StripSignal.h"
#include "reports/views/ReportViews.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"
#include "study/MockErgoDatabase.h"
#include "study/XmlFileErgoReportData.h"
#include "support/TempFolder.h"

// Events kept in memory; like the stored list, no event outside its indices.
class MemoryEventList final : public TErgoEventList {
public:
    int getCount() const override { return static_cast<int>(events_.size()); }
    TErgoEvent* getEvent(int i) const override { return i >= 0 && i < getCount() ? events_[i].get() : nullptr; }
    TErgoEvent* addEvent() override
    {
        events_.push_back(std::make_unique<TErgoEvent>(getCount(), nullptr));
        return events_.back().get();
    }
    void deleteEvent(int i) override { events_.erase(events_.begin() + i); }
    bool save() override { return true; }

    TErgoEvent& add(double position, double duration, const char* description, bool showReport = true)
    {
        TErgoEvent& event = *addEvent();
        event.setPosition(position);
        event.setDuration(duration);
        event.setDescription(description);
        event.setShowReport(showReport);
        return event;
    }

private:
    std::vector<std::unique_ptr<TErgoEvent>> events_;
};

inline const char* const kSwitches[] = {
    "printProtocolTable",  "printSTLevelTable",  "printSTSlopeTable",  "printProtocolGraphic", "printSTLevelGraphic",
    "printSTSlopeGraphic", "printAveragedBeats", "printCompleteEvent", "printTwoColumns",      "printFullDisclosure",
    "filterLineNotch",     "filterLowPass",      "filterBaseline"};

// Page 6's height less its margins weighted as the band's formula weighs them, less 120.
inline const double kEventRoom = 297 * 96 / 25.4 - 20 * 2.79255 - 120;

class StressReportFixture : public ::testing::Test {
protected:
    StressReportFixture()
    {
        registerReportViews();
        ON_CALL(database, readConfig(::testing::_)).WillByDefault(::testing::Invoke([this](const char* key) {
            const auto found = settings.find(key);
            return found == settings.end() ? std::string() : found->second;
        }));
        ON_CALL(database, readConfigFlag(::testing::_)).WillByDefault(::testing::Invoke([this](const char* key) {
            const auto found = settings.find(key);
            return found != settings.end() && found->second == "1";
        }));
        // Every switch off (the built-in defaults switch most on); each test turns on what it looks at.
        for (const char* key : kSwitches)
            reportData.setOption(key, "false");
        study.setSignal(&recording.filtered);
        study.setReportData(&reportData);
        study.getProtocol()->setType(0);
        study.setEventList(&events);
    }

    // Every lead and every page on, unless the test says otherwise.
    void allOptions()
    {
        for (const char* key :
             {"printProtocolTable", "printSTLevelTable", "printSTSlopeTable", "printProtocolGraphic",
              "printSTLevelGraphic", "printSTSlopeGraphic", "printAveragedBeats", "printFullDisclosure"})
            reportData.setOption(key, "true");
        selectLeads(13);
    }
    void selectLeads(int count)
    {
        for (int i = 0; i < 16; ++i)
            reportData.setOption(("printLead(" + std::to_string(i) + ")").c_str(), i < count ? "true" : "false");
    }
    std::unique_ptr<TFormErgoReport> prepared()
    {
        auto report = std::make_unique<TFormErgoReport>(database);
        report->setStudy(study);
        return report;
    }

    ::testing::NiceMock<MockErgoDatabase> database;
    std::map<std::string, std::string> settings;
    TempFolder folder;
    TXmlFileErgoReportData reportData{folder.file("study.report").c_str(), TXmlFileErgoReportData::createMode};
    StripSignal recording{13, 20, [](int lead, int j) { return lead + j % 100; }};
    MemoryEventList events;
    TErgoStudy study;
};
