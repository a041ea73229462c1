// The colour dialog's demonstration recording as the build wrote it, opened
// as the dialog opens it: a study signal of 13 leads at 250 Hz, its beat list
// with the wave points marked, and a classification whose first 3 seconds
// hold a beat of every colour the beat and point lists name.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "DemoColours.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/VclErgoDatabase.h"
#include "support/SourceTree.h"
#include "support/TraceInTempFolder.h"

namespace demo_colours_test {

namespace {

TEST(DemoColoursTest, TheBuildsRecordingOpensAsAStudyWithEveryBeatColourInItsFirstSeconds)
{
    const std::string folder = buildTreeFile("bin/DemoColores");
    // The labels the program sets at start-up; a classification is opened with them.
    const char* labels[] = {"Normal", "Ventricular", "Fusión", "Supra ventricular", "Indeterminado"};
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        TBeatClassification::setBasicTypeLabel(type, labels[type]);
    TVclErgoDatabase database;
    Ergo::StudyData layout;
    layout.ECGChannels = "13";
    layout.ECGSamplingRate = "250";
    layout.ECGResolution = "12";
    layout.ECGGainMin = "-15.00";
    layout.ECGGainMax = "15.00";
    std::unique_ptr<TSignal> signal(database.openStudySignal((folder + "/demoColores.ecg").c_str(), layout));
    EXPECT_EQ(signal->getChannelCount(), 13);
    EXPECT_EQ(signal->getSampleRate(), 250);
    EXPECT_EQ(signal->getSampleCount(), democolours::kRateHz * democolours::kSeconds);
    std::unique_ptr<TRawFileBeatList> beats(
        database.openBeatList(signal.get(), (folder + "/demoColores.beats").c_str()));
    std::unique_ptr<TRawFileBeatClassification> classes(
        database.openBeatClassification(signal.get(), beats.get(), (folder + "/demoColores.class").c_str()));

    std::set<int> shownTypes;
    int peakCounts = 0;
    for (int i = 0; i < beats->getCount(); ++i) {
        TBeat beat;
        ASSERT_TRUE(beats->getBeat(i, beat));
        if (beat.getTime() >= 3) break;
        shownTypes.insert(classes->getClass(beat.getClassId())->getBasicType());
        // The R wave stands out of the lead: the trace is there to be coloured.
        const int r = static_cast<int>(beat.getLeadValue(0, TBeat::rWaveColumn) * 250);
        const int p = static_cast<int>(beat.getLeadValue(0, TBeat::pWaveColumn) * 250);
        EXPECT_LT(p, r);
        peakCounts = std::max(peakCounts, std::abs(signal->getSample(0, r)));
    }
    EXPECT_EQ(shownTypes, (std::set<int>{0, 1, 3, 4}));
    // At least half a millivolt in counts of 30 mV / 4096.
    EXPECT_GT(peakCounts, 68);
}

}  // namespace

}  // namespace demo_colours_test
