// The six analyses of a study over the reference beats of MIT-BIH Arrhythmia
// Database records, each annotated beat given as the detector would give it
// and classified by its annotation. Skips when the records are absent.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/analyses/AbnormalBeatAnalysis.h"
#include "classification/analyses/ArrhythmiaAnalysis.h"
#include "classification/analyses/BigeminyAnalysis.h"
#include "classification/analyses/ErgoAnalyzer.h"
#include "classification/analyses/EventList.h"
#include "classification/analyses/PauseAnalysis.h"
#include "classification/analyses/TrigeminyAnalysis.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/detection/OnlineQRSDetector.h"
#include "signal/results/Value.h"
#include "support/TempFolder.h"
#include "tools/wfdb/ReferenceData.h"
#include "wfdb/Annotation.h"
#include "wfdb/AnnotationFile.h"
#include "wfdb/FileBytes.h"
#include "wfdb/Header.h"

namespace analyses_on_reference_records_test {

namespace {

constexpr int bradycardiaLimit = 60;
constexpr int tachycardiaLimit = 120;
constexpr double pauseIntervalSec = 2.0;

// The basic type of an annotated beat by its AAMI class: N 0, V 1, F 2, S 3,
// anything else (paced, fusion of paced, unclassifiable) 4.
int basicTypeOf(std::string_view mnemonic)
{
    for (std::string_view normal : {"N", "L", "R", "e", "j"})
        if (mnemonic == normal) return 0;
    for (std::string_view ventricular : {"V", "E"})
        if (mnemonic == ventricular) return 1;
    if (mnemonic == "F") return 2;
    for (std::string_view supraventricular : {"A", "a", "J", "S"})
        if (mnemonic == supraventricular) return 3;
    return 4;
}

// One annotated beat: its fiducial time and basic type.
struct ReferenceBeat {
    double fiducialSec;
    int basicType;
};

// The mean RR and heart rate the detector gives each accepted beat: the mean
// of up to 8 earlier intervals that fit the running mean, and 60 over it
// once the detector has run 5 s (taken here as the beat's own fiducial time)
// and holds 4 intervals; 0 otherwise.
class HeartRateRule {
public:
    // beatIndex counts the beats before this one; rrSec is 0 for the first.
    double meanRRFor(int beatIndex, double rrSec)
    {
        if (beatIndex == 0) return 0.0;
        const bool fits = rrSec > 0.0 && rrSec < 2.0;
        if (beatIndex >= 8 && beatIndex - lastUpdate_ <= 3) {
            const double mean = averager_.getLastMean();
            if (mean == 0.0 || (fits && rrSec > 0.7 * mean && rrSec < 1.4 * mean)) return add(beatIndex, rrSec);
            return mean;
        }
        if (beatIndex - lastUpdate_ > 3) averager_.reset();
        return fits ? add(beatIndex, rrSec) : 0.0;
    }
    double heartRateFor(double fiducialSec, double meanRRSec) const
    {
        return fiducialSec > 5.0 && averager_.countPositive() >= 4 && meanRRSec > 0.0 ? 60.0 / meanRRSec : 0.0;
    }

private:
    double add(int beatIndex, double rrSec)
    {
        lastUpdate_ = beatIndex;
        return averager_.add(rrSec);
    }

    TOnlineQRSDetector::TAverager averager_{8};
    int lastUpdate_ = 0;
};

// Time, fiducial time, RR and heart rate of a beat as the analyses read it.
struct FedBeat {
    double timeSec;
    double fiducialSec;
    double rrSec;
    double heartRateBpm;
};

// Episodes of rates below the bradycardia limit or above the tachycardia
// limit, found as maximal runs of such beats, each lasting to the beat after
// it or to the last beat: (start, duration, beats) of those of at least 5 s.
std::vector<std::tuple<double, double, double>> rateEpisodes(const std::vector<FedBeat>& beats, bool tachycardia)
{
    const auto inside = [&](double bpm) {
        return bpm > 0.0 && (tachycardia ? bpm > tachycardiaLimit : bpm < bradycardiaLimit);
    };
    std::vector<std::tuple<double, double, double>> episodes;
    std::size_t i = 0;
    while (i < beats.size()) {
        if (!inside(beats[i].heartRateBpm)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < beats.size() && inside(beats[end].heartRateBpm))
            ++end;
        const double endSec = end < beats.size() ? beats[end].timeSec : beats.back().timeSec;
        const double durationSec = endSec - beats[i].timeSec;
        if (durationSec >= 5.0) episodes.emplace_back(beats[i].timeSec, durationSec, static_cast<double>(end - i));
        i = end;
    }
    return episodes;
}

std::vector<std::tuple<double, double, double>> eventsOf(TErgoAnalysis& analysis, const char* key)
{
    auto* list = dynamic_cast<TEventList*>(analysis.getResult(key));
    std::vector<std::tuple<double, double, double>> events;
    for (int i = 0; list != nullptr && i < list->getCount(); ++i) {
        const TEvent* event = list->getEvent(i);
        events.emplace_back(event->getTimestamp(), event->getDuration(), event->getValue());
    }
    return events;
}

double valueOf(TErgoAnalysis& analysis, const char* key)
{
    auto* value = dynamic_cast<TValue*>(analysis.getResult(key));
    return value != nullptr ? value->getValue() : -1.0;
}

class AnalysesOnReferenceRecordsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        folder_ = referenceDataFolder("mitdb");
        if (folder_.empty()) GTEST_SKIP() << referenceDataAbsent("mitdb");
    }

    std::string folder_;
};

TEST_P(AnalysesOnReferenceRecordsTest, FindWhatTheAnnotationsHold)
{
    const std::string record = folder_ + "/" + GetParam();
    const wfdb::Header header = wfdb::parseHeader(wfdb::readWholeFile(record + ".hea"), record + ".hea");
    const auto rateHz = static_cast<int>(header.samplingFrequencyHz);
    std::vector<ReferenceBeat> reference;
    int ventricularAnnotations = 0;
    for (const wfdb::Annotation& annotation : wfdb::readAnnotations(record + ".atr")) {
        if (!wfdb::isBeatAnnotation(annotation.code)) continue;
        const std::string_view mnemonic = wfdb::annotationMnemonic(annotation.code);
        if (mnemonic == "V" || mnemonic == "E") ++ventricularAnnotations;
        reference.push_back({static_cast<double>(annotation.sample) / rateHz, basicTypeOf(mnemonic)});
    }
    ASSERT_GT(reference.size(), 1000u);

    installBasicTypeLabels();
    const int leads = static_cast<int>(header.signals.size());
    TBufferedSignal<double> signal(rateHz, rateHz * 10, leads, rateHz);
    TBufferedBeatList beats(&signal, static_cast<int>(reference.size()));
    TempFolder folder;
    TRawFileBeatClassification classes(&signal, &beats, folder.file("00000001.class").c_str(),
                                       TRawFileBeatClassification::createMode);
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        classes.createClass(type + 1)->setLabel(type, nullptr);

    // The detector's beat from a fiducial point alone: it starts 0.2 s before
    // it and ends 0.25 s after it; every lead carries the fiducial time.
    HeartRateRule rule;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double fiducialSec = reference[i].fiducialSec;
        const double rrSec = i == 0 ? 0.0 : fiducialSec - reference[i - 1].fiducialSec;
        const double meanRRSec = rule.meanRRFor(static_cast<int>(i), rrSec);
        TBeat beat(0, &signal);
        beat.setTime(fiducialSec - 0.2);
        beat.setDuration((fiducialSec + 0.25) - (fiducialSec - 0.2));
        for (int lead = 0; lead < leads; ++lead)
            beat.setLeadValue(lead, 0, fiducialSec);
        beat.setBeatValue(0, rrSec);
        beat.setBeatValue(1, meanRRSec);
        beat.setBeatValue(2, rule.heartRateFor(fiducialSec, meanRRSec));
        beat.setClassId(reference[i].basicType + 1);
        beats.addBeat(beat);
    }
    // What the analyses read: the beat record keeps times and intervals to
    // the millisecond, saturated to its fields.
    std::vector<FedBeat> fed;
    TBeat stored;
    for (int i = 0; beats.getBeat(i, stored); ++i)
        fed.push_back({stored.getTime(), stored.getLeadValue(0, 0), stored.getBeatValue(0), stored.getBeatValue(2)});
    ASSERT_EQ(fed.size(), reference.size());

    TArrhythmiaAnalysis arrhythmia(bradycardiaLimit, tachycardiaLimit);
    TBigeminyAnalysis bigeminy;
    TPauseAnalysis pause(pauseIntervalSec);
    TAbnormalBeatAnalysis psvc(3);
    TAbnormalBeatAnalysis pvc(1);
    TTrigeminyAnalysis trigeminy;
    TErgoAnalyzer analyzer;
    for (TErgoAnalysis* analysis :
         std::initializer_list<TErgoAnalysis*>{&arrhythmia, &bigeminy, &pause, &psvc, &pvc, &trigeminy})
        analyzer.addAnalysis(analysis);
    analyzer.analyze(&classes);

    EXPECT_EQ(valueOf(pvc, "TOTAL_COUNT"), ventricularAnnotations);

    std::vector<std::tuple<double, double, double>> pauses;
    for (const FedBeat& beat : fed)
        if (beat.rrSec > pauseIntervalSec) pauses.emplace_back(beat.fiducialSec - beat.rrSec, beat.rrSec, beat.rrSec);
    EXPECT_EQ(eventsOf(pause, "PAUSE_EVENTS"), pauses);
    EXPECT_EQ(valueOf(pause, "PAUSE_COUNT"), static_cast<double>(pauses.size()));
    EXPECT_EQ(eventsOf(arrhythmia, "BRADY_EVENTS"), rateEpisodes(fed, false));
    EXPECT_EQ(eventsOf(arrhythmia, "TACHY_EVENTS"), rateEpisodes(fed, true));

    const std::string name = GetParam();
    if (name == "119") {
        EXPECT_GT(valueOf(bigeminy, "BIGEMINY_COUNT"), 0);
        EXPECT_GT(valueOf(trigeminy, "TRIGEMINY_COUNT"), 0);
    } else if (name == "203") {
        EXPECT_GT(valueOf(pvc, "RUN_COUNT"), 0);
        EXPECT_GT(valueOf(pvc, "PAIR_COUNT"), 0);
    } else if (name == "208") {
        EXPECT_GT(valueOf(pvc, "PAIR_COUNT"), 0);
    }

    const auto* maxRun = dynamic_cast<TEvent*>(pvc.getResult("MAX_RUN"));
    ASSERT_NE(maxRun, nullptr);
    std::printf(
        "record %s: PVC %.0f, pairs %.0f, runs %.0f, longest run %.0f; bigeminy %.0f, trigeminy %.0f; "
        "pauses %.0f; bradycardia %zu, tachycardia %zu\n",
        GetParam(), valueOf(pvc, "TOTAL_COUNT"), valueOf(pvc, "PAIR_COUNT"), valueOf(pvc, "RUN_COUNT"),
        maxRun->getValue(), valueOf(bigeminy, "BIGEMINY_COUNT"), valueOf(trigeminy, "TRIGEMINY_COUNT"),
        valueOf(pause, "PAUSE_COUNT"), eventsOf(arrhythmia, "BRADY_EVENTS").size(),
        eventsOf(arrhythmia, "TACHY_EVENTS").size());
}

INSTANTIATE_TEST_SUITE_P(Mitdb, AnalysesOnReferenceRecordsTest,
                         ::testing::Values("119", "201", "203", "207", "208", "223", "232"));

}  // namespace

}  // namespace analyses_on_reference_records_test
