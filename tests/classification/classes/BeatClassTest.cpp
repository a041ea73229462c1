/*
 * Exercises a single beat class: the sums it builds from its beats, the templates and means
 * derived from them, its label and its changed mark. The fixture supplies a two-lead signal and an
 * in-memory beat list that the classes of a test share. A beat is first stored in the list, then
 * handed to a class by id; the class reads it back, cuts its window from the signal, adds its
 * share to the sums and writes its own code to the list. Expected templates are recomputed here
 * from the raw samples, so they do not lean on the class's own arithmetic.
 */
#include "classification/classes/BeatClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/FailureText.h"
#include "classification/MemoryBeatList.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"

namespace beat_class_test {

namespace {

constexpr int rateHz = 250;
constexpr int leads = 2;
// Half a second at 250 Hz. The class derives its length from the signal's rate, so this has to
// change along with rateHz.
constexpr int templateLength = 125;

class BeatClassTest : public ::testing::Test {
protected:
    BeatClassTest()
    {
        // setLabel fails while the display labels are unset, so they are installed before a test
        // can touch a class.
        installBasicTypeLabels();
        std::vector<double> lead0(seconds * rateHz), lead1(seconds * rateHz);
        for (std::size_t k = 0; k < lead0.size(); ++k) {
            // The uneven terms give windows at different times different shapes; a window cut from
            // the wrong start would not match by accident.
            lead0[k] = 100.0 * std::sin(0.05 * k) + 0.01 * k * (k % 7);
            lead1[k] = 80.0 * std::cos(0.031 * k * (1.0 + k % 3));
        }
        const double* data[] = {lead0.data(), lead1.data()};
        signal.appendChannelData(data, static_cast<int>(lead0.size()));
    }

    // A beat at a fiducial time (both leads) with its RR, mean RR, lead
    // polarity and QRS width (a negative width leaves column 13 absent).
    int addBeat(double timeSec, double rrSec, double meanRRSec, double polarity = 1.0, double widthSec = 0.08)
    {
        TBeat beat(0, &signal);
        beat.setTime(timeSec);
        beat.setBeatValue(0, rrSec);
        beat.setBeatValue(1, meanRRSec);
        for (int lead = 0; lead < leads; ++lead) {
            beat.setLeadValue(lead, 0, timeSec);
            beat.setLeadValue(lead, 6, polarity);
            if (widthSec >= 0.0) beat.setLeadValue(lead, 13, widthSec);
        }
        // The returned id is what classes and tests must use from here on; the local beat is not
        // looked at again.
        return beats.addBeat(beat);
    }

    // The window of a lead from an explicit first sample, mean removed, at unit norm.
    std::vector<double> unitWindow(int lead, int start)
    {
        std::vector<double> window(templateLength);
        signal.getSamples(lead, start, templateLength, window.data());
        double mean = 0.0;
        for (double v : window)
            mean += v;
        mean /= templateLength;
        double energy = 0.0;
        for (double& v : window) {
            v -= mean;
            energy += v * v;
        }
        // Needs a window that is not constant, since the energy would then be 0. The fixture's two
        // leads meet this; the flat signal has a test of its own that does not come through here.
        for (double& v : window)
            v /= std::sqrt(energy);
        return window;
    }

    // A tolerance of 0.0 demands exactly equal elements. The count is asserted first because it
    // bounds the loop over expected; a failed ASSERT leaves this helper only, and the calling test
    // goes on.
    static void expectNear(const VectorPropio& actual, const std::vector<double>& expected, double tolerance)
    {
        ASSERT_EQ(actual.getCount(), static_cast<int>(expected.size()));
        for (int i = 0; i < actual.getCount(); ++i)
            ASSERT_NEAR(*actual.at(i), expected[static_cast<std::size_t>(i)], tolerance) << "element " << i;
    }

    static constexpr int seconds = 10;
    // Declared before beats, which takes its address, and so also destroyed after it.
    TBufferedSignal<double> signal{250, seconds* rateHz, leads, rateHz};
    MemoryBeatList beats{&signal};
};

TEST_F(BeatClassTest, ANewClassIsEmptyAndUnlabelled)
{
    TBeatClass beatClass(3, &signal, &beats);
    EXPECT_EQ(beatClass.getCode(), 3);
    EXPECT_EQ(beatClass.getBeatCount(), 0);
    EXPECT_EQ(beatClass.getBasicType(), -1);
    EXPECT_EQ(beatClass.getLabel(), "");
    EXPECT_EQ(beatClass.getSubtype(), "");
    EXPECT_EQ(beatClass.getTemplateLength(), templateLength);
    EXPECT_EQ(beatClass.getLeadCount(), leads);
    for (int lead = 0; lead < leads; ++lead) {
        // Exact zeros, here and in the means below, show that a class without beats divides
        // neither by its count nor by the norm of its sum; 0/0 would give NaN, which equals
        // nothing.
        expectNear(beatClass.getTemplate(lead), std::vector<double>(templateLength, 0.0), 0.0);
        EXPECT_EQ(beatClass.getLeadSign(lead), 0);
        EXPECT_EQ(beatClass.getLeadMean(lead), 0.0);
    }
    EXPECT_EQ(beatClass.getMeanRR(), 0.0);
    EXPECT_EQ(beatClass.getMeanRRDifference(), 0.0);

    TBufferedSignal<double> study(1000, 1000, 13, 1000);
    // Half a second again, now at 1000 Hz: 500 samples.
    EXPECT_EQ(TBeatClass(1, &study, &beats).getTemplateLength(), 500);
}

// The first sample is (t - 0.1) × rate truncated in extended precision: at
// 250 Hz, t = 1.0 s starts at 224 (0.9 s lies just below its decimal value),
// t = 0.05 s at -12, and samples before the start of the recording read as 0.
TEST_F(BeatClassTest, TheBeatWindowStartsATenthOfASecondBeforeTheFiducialTime)
{
    TBufferedSignal<double> impulses(250, 2500, 1, rateHz);
    std::vector<double> samples(2500, 0.0);
    // Each window catches one impulse. From 224 it runs to sample 348 and holds 250 at index 26;
    // from -12 it runs to 112 and holds 3 at index 15.
    samples[3] = 1.0;
    samples[250] = 1.0;
    const double* data[] = {samples.data()};
    impulses.appendChannelData(data, 2500);
    MemoryBeatList list(&impulses);
    TBeatClass beatClass(1, &impulses, &list);

    struct Case {
        double timeSec;
        int impulseIndex;  // where the impulse lands in the window
    };
    for (const Case c : {Case{1.0, 250 - 224}, Case{0.05, 3 + 12}}) {
        TBeat beat(0, &impulses);
        beat.setLeadValue(0, 0, c.timeSec);
        const VectorPropio window = beatClass.getBeatVector(beat, 0);
        ASSERT_EQ(window.getCount(), templateLength);
        // A single 1 among 125 samples has the mean 0.008, so the impulse reads 0.992 and the rest
        // -0.008. getBeatVector thus removes the mean but does not scale to unit norm; that
        // scaling happens when the window enters the template sum.
        for (int i = 0; i < templateLength; ++i)
            EXPECT_DOUBLE_EQ(*window.at(i), (i == c.impulseIndex ? 1.0 : 0.0) - 1.0 / templateLength)
                << "t " << c.timeSec << " element " << i;
    }
}

TEST_F(BeatClassTest, AddingABeatSumsItsWindowsAndWritesTheCode)
{
    const int first = addBeat(1.0, 0.8, 0.9, 1.0, 0.08);
    const int second = addBeat(2.0, 1.0, 0.9, -1.0, 0.12);
    const int third = addBeat(3.0, 0.9, 0.9, -1.0, 0.10);
    TBeatClass beatClass(4, &signal, &beats);
    for (int id : {first, second, third})
        beatClass.addBeat(id);

    EXPECT_EQ(beatClass.getBeatCount(), 3);
    EXPECT_EQ(beatClass.getBeatIds(), (std::vector<int>{first, second, third}));
    // writes logs the ids stored back to the list, so each beat is written once, in the order of
    // adding.
    EXPECT_EQ(beats.writes, (std::vector<int>{first, second, third}));
    for (int id : {first, second, third})
        EXPECT_EQ(beats.classIdOf(id), 4);

    // (0.8 + 1.0 + 0.9) / 3 = 0.9. The differences keep their sign: each is the RR less the mean
    // RR, and -0.1, 0.1 and 0 cancel out.
    EXPECT_DOUBLE_EQ(beatClass.getMeanRR(), 0.9);
    EXPECT_DOUBLE_EQ(beatClass.getMeanRRDifference(), 0.0);
    for (int lead = 0; lead < leads; ++lead) {
        // The polarities 1, -1 and -1 add up to -1, which makes the sign negative; the widths
        // 0.08, 0.12 and 0.10 average 0.1.
        EXPECT_EQ(beatClass.getLeadSign(lead), -1);
        EXPECT_DOUBLE_EQ(beatClass.getLeadMean(lead), 0.1);
        // The first samples of 1.0, 2.0 and 3.0 s are 224, 474 and 724.
        std::vector<double> average(templateLength, 0.0);
        for (int start : {224, 474, 724}) {
            // Windows are scaled before they are summed, so a beat of large amplitude weighs no
            // more than a small one.
            const std::vector<double> window = unitWindow(lead, start);
            for (int i = 0; i < templateLength; ++i)
                average[static_cast<std::size_t>(i)] += window[static_cast<std::size_t>(i)] / 3.0;
        }
        double norm = 0.0;
        for (double v : average)
            norm += v * v;
        // The average of unit vectors is generally shorter than 1, and getTemplate returns it at
        // unit norm, so the expected vector is scaled once more.
        for (double& v : average)
            v /= std::sqrt(norm);
        expectNear(beatClass.getTemplate(lead), average, 1e-12);
    }

    TBeat out;
    ASSERT_TRUE(beatClass.getBeat(1, out));
    EXPECT_EQ(out.getId(), second);
    // 42.0 marks the beat: a failed getBeat must leave its output argument alone. With three
    // members, 3 is the first index past the end.
    out.setTime(42.0);
    EXPECT_FALSE(beatClass.getBeat(3, out));
    EXPECT_FALSE(beatClass.getBeat(-1, out));
    EXPECT_EQ(out.getTime(), 42.0);
}

TEST_F(BeatClassTest, AFlatWindowAddsNothingButCountsInEveryMean)
{
    TBufferedSignal<double> flat(250, 2500, 1, rateHz);
    // Removing the mean from constant samples leaves zeros with no energy, and scaling those would
    // divide by 0. The window has to be left out of the sum while the beat still counts, giving a
    // mean RR of (0.8 + 0.8) / 2.
    const std::vector<double> samples(2500, 7.0);
    const double* data[] = {samples.data()};
    flat.appendChannelData(data, 2500);
    MemoryBeatList list(&flat);
    TBeat beat(0, &flat);
    beat.setLeadValue(0, 0, 1.0);
    beat.setLeadValue(0, 6, 1.0);
    beat.setBeatValue(0, 0.8);
    beat.setBeatValue(1, 0.8);
    TBeatClass beatClass(1, &flat, &list);
    beatClass.addBeat(list.addBeat(beat));
    beatClass.addBeat(list.addBeat(beat));  // the same beat once more, without lead value 13

    EXPECT_EQ(beatClass.getBeatCount(), 2);
    expectNear(beatClass.getTemplateSum(0), std::vector<double>(templateLength, 0.0), 0.0);
    expectNear(beatClass.getTemplate(0), std::vector<double>(templateLength, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(beatClass.getMeanRR(), 0.8);
    EXPECT_EQ(beatClass.getLeadMean(0), 0.0);
}

TEST_F(BeatClassTest, AnAbsentQrsWidthStillCountsInTheDivisor)
{
    TBeatClass beatClass(1, &signal, &beats);
    beatClass.addBeat(addBeat(1.0, 0.8, 0.8, 1.0, 0.12));
    beatClass.addBeat(addBeat(2.0, 0.8, 0.8, 1.0, -1.0));
    // Only the first beat has a width, but both divide: 0.12 / 2 = 0.06. Averaging over the widths
    // present would give 0.12.
    EXPECT_DOUBLE_EQ(beatClass.getLeadMean(0), 0.06);
    EXPECT_DOUBLE_EQ(beatClass.getLeadSum(1), 0.12);
}

TEST_F(BeatClassTest, RemovingTakesTheFirstEntryAndItsContributionWithoutWriting)
{
    const int a = addBeat(1.0, 0.8, 0.7);
    const int b = addBeat(2.0, 1.0, 0.9);
    TBeatClass once(1, &signal, &beats);
    once.addBeat(b);
    TBeatClass twice(2, &signal, &beats);
    // Adding does not look for the id among the members, so a is held twice and counted twice: 0.8
    // + 1.0 + 0.8 = 2.6.
    for (int id : {a, b, a})
        twice.addBeat(id);
    EXPECT_EQ(twice.getBeatCount(), 3);
    EXPECT_DOUBLE_EQ(twice.getRRSum(), 2.6);

    const std::size_t writes = beats.writes.size();
    // Each call takes out one entry of a; a removal that dropped all equal ids would also have to
    // subtract the beat twice to keep the sums in step.
    twice.removeBeat(a);
    twice.removeBeat(a);
    EXPECT_EQ(twice.getBeatIds(), std::vector<int>{b});
    EXPECT_EQ(beats.writes.size(), writes);
    EXPECT_EQ(beats.classIdOf(a), 2);  // the beat keeps its code until its next class takes it
    // After both removals the class must equal one that only ever held b. Adding and then
    // subtracting doubles can leave a rounding remainder, hence the tolerance; the integer sums
    // must match exactly.
    EXPECT_NEAR(twice.getRRSum(), once.getRRSum(), 1e-12);
    EXPECT_NEAR(twice.getRRDifferenceSum(), once.getRRDifferenceSum(), 1e-12);
    for (int lead = 0; lead < leads; ++lead) {
        EXPECT_EQ(twice.getLeadIntegerSum(lead), once.getLeadIntegerSum(lead));
        EXPECT_NEAR(twice.getLeadSum(lead), once.getLeadSum(lead), 1e-12);
        const VectorPropio expected = once.getTemplateSum(lead);
        expectNear(twice.getTemplateSum(lead),
                   std::vector<double>(expected.getData(), expected.getData() + expected.getCount()), 1e-12);
    }

    twice.removeBeat(a);  // no longer a member
    EXPECT_EQ(twice.getBeatIds(), std::vector<int>{b});
}

TEST_F(BeatClassTest, IdsTheBeatListCannotReadAreNeitherAddedNorRemoved)
{
    const int a = addBeat(1.0, 0.8, 0.8);
    TBeatClass beatClass(1, &signal, &beats);
    beatClass.addBeat(a);
    // Nothing was stored under 99, whereas a turns unreadable only after it has joined. Adding it
    // again must not list it twice, and removing it must not drop the id alone: the members would
    // then no longer agree with sums that still hold its share.
    beatClass.addBeat(99);
    beats.unreadable.insert(a);
    beatClass.addBeat(a);
    beatClass.removeBeat(a);
    EXPECT_EQ(beatClass.getBeatIds(), std::vector<int>{a});
    EXPECT_EQ(beats.writes, std::vector<int>{a});
    EXPECT_DOUBLE_EQ(beatClass.getRRSum(), 0.8);
}

TEST_F(BeatClassTest, MergingMovesEveryMemberAndAddsTheSums)
{
    const int a = addBeat(1.0, 0.8, 0.8, 1.0, 0.08);
    const int b = addBeat(2.0, 0.9, 0.8, 1.0, 0.09);
    const int c = addBeat(3.0, 1.0, 0.8, -1.0, 0.10);
    const int d = addBeat(4.0, 1.1, 0.8, -1.0, 0.11);
    TBeatClass target(1, &signal, &beats);
    target.addBeat(a);
    target.addBeat(b);
    TBeatClass source(2, &signal, &beats);
    source.addBeat(c);
    source.addBeat(d);
    std::vector<VectorPropio> expectedSums;
    // Taken before the merge, which changes the target's sums.
    for (int lead = 0; lead < leads; ++lead)
        expectedSums.push_back(VectorPropio::add(target.getTemplateSum(lead), source.getTemplateSum(lead)));

    // By now d is already part of the source's sums, so the merge can count it without reading it;
    // only writing its new code needs the beat.
    beats.unreadable.insert(d);
    beats.writes.clear();
    target.merge(source);

    EXPECT_EQ(target.getBeatIds(), (std::vector<int>{a, b, c, d}));
    EXPECT_EQ(beats.writes, std::vector<int>{c});  // d cannot be read, so it is not written either
    EXPECT_EQ(beats.classIdOf(c), 1);
    EXPECT_EQ(beats.classIdOf(d), 2);
    // (0.8 + 0.9 + 1.0 + 1.1) / 4 = 0.95, with d included. Rebuilding from the readable beats
    // would give 2.7 / 3 = 0.9.
    EXPECT_DOUBLE_EQ(target.getMeanRR(), 0.95);
    for (int lead = 0; lead < leads; ++lead) {
        // Polarities 1 + 1 - 1 - 1 = 0, and widths 0.08 + 0.09 + 0.10 + 0.11 = 0.38.
        EXPECT_EQ(target.getLeadIntegerSum(lead), 0);
        EXPECT_DOUBLE_EQ(target.getLeadSum(lead), 0.38);
        const VectorPropio& sum = expectedSums[static_cast<std::size_t>(lead)];
        // Exact equality is possible because the merge adds the two sums once instead of adding
        // the source's windows one by one.
        expectNear(target.getTemplateSum(lead), std::vector<double>(sum.getData(), sum.getData() + sum.getCount()),
                   0.0);
    }
    // The source keeps its members and sums, although c now carries the target's code; deleting
    // the emptied-out class is left to the classification's mergeClasses.
    EXPECT_EQ(source.getBeatIds(), (std::vector<int>{c, d}));
    EXPECT_DOUBLE_EQ(source.getRRSum(), 2.1);

    // A class merged with itself stays as it was.
    beats.writes.clear();
    // Without a guard, the member list would be appended to itself and the count and sums would
    // double to 8 and 7.6.
    target.merge(target);
    EXPECT_EQ(target.getBeatCount(), 4);
    EXPECT_DOUBLE_EQ(target.getRRSum(), 3.8);
    EXPECT_TRUE(beats.writes.empty());
}

TEST_F(BeatClassTest, RecomputingRRReadsTheBeatsAsStoredNowAndSkipsUnreadableOnes)
{
    const int a = addBeat(1.0, 0.8, 0.8);
    const int b = addBeat(2.0, 0.9, 0.8);
    const int c = addBeat(3.0, 1.0, 0.8);
    TBeatClass beatClass(1, &signal, &beats);
    for (int id : {a, b, c})
        beatClass.addBeat(id);
    const VectorPropio templateBefore = beatClass.getTemplateSum(0);

    TBeat beat;
    ASSERT_TRUE(beats.getBeat(a, beat));
    beat.setBeatValue(0, 0.5);
    beat.setBeatValue(1, 0.6);
    // The edited beat is a local object, so it has to be stored for recomputeRR to find the new
    // values.
    beats.updateBeat(beat);
    beats.unreadable.insert(b);
    beatClass.recomputeRR();

    EXPECT_DOUBLE_EQ(beatClass.getRRSum(), 1.5);  // a and c only; b is not counted from a stale beat
    // (0.5 - 0.6) + (1.0 - 0.8) = 0.1.
    EXPECT_DOUBLE_EQ(beatClass.getRRDifferenceSum(), 0.1);
    // Only the RR sums are rebuilt; the template sum must keep its exact values, with b's window
    // still in it.
    expectNear(beatClass.getTemplateSum(0),
               std::vector<double>(templateBefore.getData(), templateBefore.getData() + templateLength), 0.0);
}

// Whatever the class file would hold differently marks the class changed;
// reads and calls that take nothing leave it unchanged.
TEST_F(BeatClassTest, TheClassRemembersEveryChange)
{
    // In the rows below, member belongs to the class under test and other to the source, so
    // removing other is a removal of a non-member.
    const int member = addBeat(1.0, 0.8, 0.9);
    const int other = addBeat(2.0, 1.0, 0.9);
    const int unreadable = addBeat(3.0, 0.9, 0.9);
    beats.unreadable.insert(unreadable);
    const std::vector<double> values(templateLength, 0.5);

    struct Case {
        const char* name;
        // The first argument is the class whose mark is checked; the second is there for the merge
        // and ignored by the other rows.
        std::function<void(TBeatClass&, TBeatClass& source)> call;
        bool changes;
    };
    const Case cases[] = {
        {"beat added", [&](TBeatClass& c, TBeatClass&) { c.addBeat(other); }, true},
        {"beat removed", [&](TBeatClass& c, TBeatClass&) { c.removeBeat(member); }, true},
        {"class merged in", [](TBeatClass& c, TBeatClass& source) { c.merge(source); }, true},
        {"RR recomputed", [](TBeatClass& c, TBeatClass&) { c.recomputeRR(); }, true},
        {"labelled", [](TBeatClass& c, TBeatClass&) { c.setLabel(1, "RR normal"); }, true},
        {"member ids set", [&](TBeatClass& c, TBeatClass&) { c.setBeatIds({other}); }, true},
        {"template sum set", [&](TBeatClass& c, TBeatClass&) { c.setTemplateSum(1, values); }, true},
        {"RR sum set", [](TBeatClass& c, TBeatClass&) { c.setRRSum(3.0); }, true},
        {"RR-difference sum set", [](TBeatClass& c, TBeatClass&) { c.setRRDifferenceSum(0.3); }, true},
        {"lead integer sum set", [](TBeatClass& c, TBeatClass&) { c.setLeadIntegerSum(0, 7); }, true},
        {"lead sum set", [](TBeatClass& c, TBeatClass&) { c.setLeadSum(1, 0.2); }, true},
        {"unreadable beat added", [&](TBeatClass& c, TBeatClass&) { c.addBeat(unreadable); }, false},
        {"non-member removed", [&](TBeatClass& c, TBeatClass&) { c.removeBeat(other); }, false},
        {"merged with itself", [](TBeatClass& c, TBeatClass&) { c.merge(c); }, false},
        {"label refused", [](TBeatClass& c, TBeatClass&) { failureOf([&] { c.setLabel(7, nullptr); }); }, false},
        {"template sum of another length",
         [](TBeatClass& c, TBeatClass&) { c.setTemplateSum(0, std::vector<double>(3, 1.0)); }, false},
        {"sums of no lead",
         [&](TBeatClass& c, TBeatClass&) {
             // Leads run from 0 to 1, so leads itself is one past the last and -1 one before the
             // first; both are ignored without failing.
             c.setTemplateSum(leads, values);
             c.setLeadIntegerSum(-1, 7);
             c.setLeadSum(leads, 0.2);
         },
         false},
        {"reads",
         [](TBeatClass& c, TBeatClass&) {
             TBeat beat;
             c.getBeat(0, beat);
             c.getTemplate(0);
             c.getMeanRR();
             c.getBeatVector(beat, 1);
         },
         false},
    };
    for (const Case& c : cases) {
        // New classes for each row keep one call's effect from reaching the next; the beat list is
        // shared, but the rows do not alter its readable ids.
        TBeatClass beatClass(1, &signal, &beats);
        TBeatClass source(2, &signal, &beats);
        beatClass.addBeat(member);
        source.addBeat(other);
        EXPECT_TRUE(beatClass.isChanged()) << c.name;
        // Adding the member has set the mark, so without this reset the rows that expect false
        // could not pass, and those that expect true would prove nothing.
        beatClass.clearChanged();
        c.call(beatClass, source);
        EXPECT_EQ(beatClass.isChanged(), c.changes) << c.name;
    }
    EXPECT_FALSE(TBeatClass(3, &signal, &beats).isChanged());
}

TEST_F(BeatClassTest, LabelsAreTheDisplayLabelAndTheSubtype)
{
    TBeatClass beatClass(1, &signal, &beats);
    // A null subtype and an empty one both mean none: the label is then the type's text without a
    // slash.
    beatClass.setLabel(0, nullptr);
    EXPECT_EQ(beatClass.getLabel(), "Normal");
    beatClass.setLabel(4, "RR prematuro");
    EXPECT_EQ(beatClass.getBasicType(), 4);
    EXPECT_EQ(beatClass.getSubtype(), "RR prematuro");
    EXPECT_EQ(beatClass.getLabel(), "Otro/RR prematuro");
    beatClass.setLabel(0, "");
    EXPECT_EQ(beatClass.getBasicType(), 0);
    EXPECT_EQ(beatClass.getSubtype(), "");
    EXPECT_EQ(beatClass.getLabel(), "Normal");
    beatClass.setLabel(2, std::string(60, 'x').c_str());
    // The limit of 60 is for the subtype alone; the type's text and the slash come on top.
    EXPECT_EQ(beatClass.getLabel(), "Fusión/" + std::string(60, 'x'));
    // 60 characters that take one byte each in Windows-1252 but two in UTF-8.
    std::string accented;
    for (int i = 0; i < 60; ++i)
        accented += "é";
    beatClass.setLabel(3, accented.c_str());
    EXPECT_EQ(beatClass.getSubtype(), accented);
}

TEST_F(BeatClassTest, ARefusedLabelLeavesTheClassAsItWas)
{
    TBeatClass beatClass(1, &signal, &beats);
    // Differs from the refused labels in both type and subtype, so even a half-applied change
    // would show.
    beatClass.setLabel(1, "RR normal");
    const std::string prefix = "TBeatClass::setLabel : ";
    const std::string tooLong = prefix + "el subtipo es demasiado largo";
    const std::string unstorable = prefix + "el subtipo tiene caracteres que no se pueden guardar";
    std::string accented61;
    // One over the limit when counted as stored, one byte per character; counted in UTF-8 it would
    // be 122 bytes.
    for (int i = 0; i < 61; ++i)
        accented61 += "é";
    struct Case {
        int type;
        std::string subtype;
        std::string failure;
    };
    const Case cases[] = {
        {-1, "", prefix + "el código de tipo no es válido"},
        {5, "", prefix + "el código de tipo no es válido"},
        {0, std::string(61, 'x'), tooLong},
        {0, accented61, tooLong},
        {0, "RR \xce\xa9", unstorable},  // Greek omega: not in Windows-1252
        {0, "RR \xff", unstorable},      // not UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf([&] { beatClass.setLabel(c.type, c.subtype.c_str()); }), c.failure) << c.subtype;
        EXPECT_EQ(beatClass.getBasicType(), 1);
        EXPECT_EQ(beatClass.getSubtype(), "RR normal");
        EXPECT_EQ(beatClass.getLabel(), "Ventricular/RR normal");
    }
    // Three bytes in UTF-8 but one in Windows-1252. Latin-1 has no euro sign, so a check against
    // that set would wrongly refuse it.
    beatClass.setLabel(0, "RR \xe2\x82\xac");  // the euro sign is in the code page
    EXPECT_EQ(beatClass.getLabel(), "Normal/RR \xe2\x82\xac");
}

}  // namespace

}  // namespace beat_class_test
