#pragma once
// What the analysis tests share: a classification with one labelled class per
// basic type, beats written as letters, a run of one analysis, and readers of
// its results by key.
//
// Letters: N V F S Q a beat of the class of basic type 0..4 (codes 1..5),
// U unclassified (class 0), L a class not labelled yet (code 6), X a code
// without a class (99).

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/analyses/ErgoAnalysis.h"
#include "classification/analyses/EventList.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/results/Event.h"
#include "signal/results/Trend.h"
#include "signal/results/Value.h"
#include "support/TempFolder.h"

inline constexpr double beatDurationSec = 0.45;

// (timestamp, duration, value) of an event.
using EventNumbers = std::tuple<double, double, double>;

inline int classCodeOf(char letter)
{
    switch (letter) {
        case 'N':
            return 1;
        case 'V':
            return 2;
        case 'F':
            return 3;
        case 'S':
            return 4;
        case 'Q':
            return 5;
        case 'U':
            return 0;
        case 'L':
            return 6;
        default:
            return 99;
    }
}

class AnalysisFixture {
public:
    AnalysisFixture()
    {
        for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
            classes.createClass(type + 1)->setLabel(type, nullptr);
        classes.createClass(6);
    }

    // A valid beat of the letter's class at timeSec, its lead-0 fiducial time
    // 0.2 s later (as the detector places it).
    TBeat beat(char letter, double timeSec, double durationSec = beatDurationSec)
    {
        TBeat b(0, &signal);
        b.setClassId(classCodeOf(letter));
        b.setTime(timeSec);
        b.setDuration(durationSec);
        b.setLeadValue(0, 0, timeSec + 0.2);
        return b;
    }

    // One beat per letter, the first at firstSec and then one every stepSec.
    std::vector<TBeat> sequence(std::string_view letters, double firstSec = 10.0, double stepSec = 1.0)
    {
        std::vector<TBeat> beats;
        for (std::size_t i = 0; i < letters.size(); ++i)
            beats.push_back(beat(letters[i], firstSec + static_cast<double>(i) * stepSec));
        return beats;
    }

    // start, every beat, finish.
    void run(TErgoAnalysis& analysis, const std::vector<TBeat>& beats)
    {
        analysis.start(&classes);
        for (const TBeat& b : beats)
            analysis.processBeat(b);
        analysis.finish();
    }

    BasicTypeLabelsInstalled labels;
    TempFolder folder;
    TBufferedSignal<double> signal{250, 2500, 1, 250};
    TBufferedBeatList beatList{&signal, 10000};
    TRawFileBeatClassification classes{&signal, &beatList, folder.file("00000001.class").c_str(),
                                       TRawFileBeatClassification::createMode};
};

// The result under the key as the class its key says it is; fails the test
// when it is missing or of another class.
template <class R>
R& resultOf(const TErgoAnalysis& analysis, const char* key)
{
    R* result = dynamic_cast<R*>(analysis.getResult(key));
    if (result == nullptr) {
        ADD_FAILURE() << "no result of the expected class under " << key;
        static R none(0, "");
        return none;
    }
    return *result;
}

inline double valueOf(const TErgoAnalysis& analysis, const char* key)
{
    return resultOf<TValue>(analysis, key).getValue();
}

// The events of a list, each checked to carry the list's tag and name.
inline std::vector<EventNumbers> eventsOf(const TErgoAnalysis& analysis, const char* key)
{
    TEventList& list = resultOf<TEventList>(analysis, key);
    std::vector<EventNumbers> events;
    for (int i = 0; i < list.getCount(); ++i) {
        const TEvent* event = list.getEvent(i);
        EXPECT_EQ(event->getTag(), list.getTag());
        EXPECT_STREQ(event->getName(), list.getName());
        events.emplace_back(event->getTimestamp(), event->getDuration(), event->getValue());
    }
    return events;
}

// Every group (or pair value) of a trend, in order.
inline std::vector<double> groupsOf(const TErgoAnalysis& analysis, const char* key)
{
    const TTrend& trend = resultOf<TTrend>(analysis, key);
    std::vector<double> groups;
    for (int i = 0; i < trend.getCount(); ++i)
        groups.push_back(trend.getValue(i));
    return groups;
}

// n groups, all 0 but the listed (group, value) ones.
inline std::vector<double> groupsWith(int n, std::initializer_list<std::pair<int, double>> set)
{
    std::vector<double> groups(static_cast<std::size_t>(n), 0.0);
    for (const auto& [group, value] : set)
        groups[static_cast<std::size_t>(group)] = value;
    return groups;
}

// Everything the results under the keys hold, names of listed events
// included, for comparing two runs.
inline std::vector<std::string> snapshotOf(const TErgoAnalysis& analysis, const std::vector<const char*>& keys)
{
    std::vector<std::string> lines;
    for (const char* key : keys) {
        const TResult* result = analysis.getResult(key);
        std::string line = std::string(key) + ":";
        if (const auto* value = dynamic_cast<const TValue*>(result)) {
            line += " " + std::to_string(value->getValue());
        } else if (const auto* event = dynamic_cast<const TEvent*>(result)) {
            line += " " + std::to_string(event->getTimestamp()) + " " + std::to_string(event->getDuration()) + " " +
                    std::to_string(event->getValue());
        } else if (dynamic_cast<const TEventList*>(result) != nullptr) {
            for (const auto& [start, duration, v] : eventsOf(analysis, key))
                line += " (" + std::to_string(start) + " " + std::to_string(duration) + " " + std::to_string(v) + ")";
        } else if (dynamic_cast<const TTrend*>(result) != nullptr) {
            for (double group : groupsOf(analysis, key))
                line += " " + std::to_string(group);
        } else {
            line += " missing";
        }
        lines.push_back(line);
    }
    return lines;
}

// Key, kind and Spanish name of one result.
struct ResultEntry {
    const char* key;
    int kind;
    const char* name;
};

// Every listed result is there with tag 0, its kind and its name; a key that
// is not listed (a lower-case one, an unknown one) is not found, twice.
inline void expectResults(const TErgoAnalysis& analysis, const std::vector<ResultEntry>& entries)
{
    for (const ResultEntry& entry : entries) {
        SCOPED_TRACE(entry.key);
        const TResult* result = analysis.getResult(entry.key);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->getTag(), 0);
        EXPECT_EQ(result->getKind(), entry.kind);
        EXPECT_STREQ(result->getName(), entry.name);
        std::string lower = entry.key;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(analysis.getResult(lower.c_str()), nullptr);
    }
    EXPECT_EQ(analysis.getResult("NO_SUCH_KEY"), nullptr);
    EXPECT_EQ(analysis.getResult("NO_SUCH_KEY"), nullptr);
    EXPECT_EQ(analysis.getResult(nullptr), nullptr);
}
