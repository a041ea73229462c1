/*
 * Checks synthetic ECG recordings against their own description: a test fills a SynthOptions, runs
 * EcgSynthesizer::synthesize, and compares the lead counts or the encoded frames with the beat
 * truth returned beside them. Where the frames matter, decodeAll reads them back through
 * ErgoDevice, so the encoding is tested along with the signal. Noise and ST shifts are judged by
 * difference: two recordings that share a seed and differ in one option are subtracted. Unless a
 * test sets another rate the recordings run at 1000 Hz, so sample indices and milliseconds are
 * used interchangeably. Several tests also count or flag the events they look for, because a loop
 * that met none would otherwise pass.
 */
#include "ecgsynth/EcgSynthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ecgsynth/LeadDerivation.h"
#include "platform/Exception.h"
#include "unit-sim/MemoryTransport.h"

namespace ecg_synthesizer_test {

using namespace ecgsynth;

namespace {

// Sets nothing but the rate course, so the caller gets the default seed, sample rate and every
// other option, and adds just the feature its test is about.
SynthOptions cleanAt(double bpm, double seconds)
{
    SynthOptions options;
    options.course = RateCourse::constant(bpm, seconds);
    return options;
}

// Takes the lead as an int so that loops up to kLeadCount can call it, and returns a double so
// that the differences taken by the callers are scaled to uV without integer arithmetic.
double countsAt(const SyntheticEcg& ecg, std::int64_t sample, int lead)
{
    return ecg.lead(sample, static_cast<Lead>(lead));
}

// The frames as the acquisition unit's reader decodes them.
std::vector<ErgoFrame> decodeAll(const SyntheticEcg& ecg)
{
    // The device reads from the transport through a pointer, so the transport is declared first
    // and outlives it. Frames are read in order, which makes the index in the result the sample
    // number; a failed read is reported but does not stop the loop.
    unitsim::MemoryTransport transport(ecg.frames);
    ErgoDevice unit(&transport);
    std::vector<ErgoFrame> frames(static_cast<std::size_t>(ecg.sampleCount));
    for (ErgoFrame& frame : frames)
        EXPECT_EQ(unit.readFrame(frame), 0) << "frame " << frame.frameNumber;
    return frames;
}

// Amplitude of the component at hz, summed over the leads, of b minus a in uV.
double amplitudeAt(const SyntheticEcg& a, const SyntheticEcg& b, double hz, std::int64_t from, std::int64_t to)
{
    double sum = 0;
    for (int lead = 0; lead < kLeadCount; ++lead) {
        // The accumulator starts afresh for each lead and only its magnitude is added to the sum,
        // so leads carrying the component with opposite signs do not cancel.
        std::complex<double> acc;
        for (std::int64_t n = from; n < to; ++n) {
            const double diff = (countsAt(b, n, lead) - countsAt(a, n, lead)) * kCountUv;
            acc += diff * std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(n) / a.sampleRateHz);
        }
        // A sine of amplitude A over N samples correlates to A * N / 2, hence the factor 2 / N.
        // This is exact only for whole cycles, which a new window should keep: 2000 samples at
        // 1000 Hz hold 100 cycles of 50 Hz and 120 of 60 Hz, and 4000 hold 2 cycles of 0.5 Hz.
        sum += 2 * std::abs(acc) / static_cast<double>(to - from);
    }
    return sum;
}

// RMS over the leads of b minus a in uV.
double rmsDifference(const SyntheticEcg& a, const SyntheticEcg& b, std::int64_t from, std::int64_t to)
{
    double energy = 0;
    for (std::int64_t n = from; n < to; ++n) {
        for (int lead = 0; lead < kLeadCount; ++lead) {
            const double diff = (countsAt(b, n, lead) - countsAt(a, n, lead)) * kCountUv;
            energy += diff * diff;
        }
    }
    // The sample at "to" is excluded, and the mean is over samples times leads, so noise on a few
    // leads is diluted by the quiet ones. The result is exactly 0 only when every count in the
    // window is equal.
    return std::sqrt(energy / static_cast<double>((to - from) * kLeadCount));
}

// Lead 0 stands for the whole beat. Intervals between beats are measured from this onset and not
// from beat.sample, and QRS widths here subtract it from the J point of the same lead.
std::int64_t onsetOf(const BeatTruth& beat)
{
    return beat.leads[0].qrsOnsetSample;
}

// Turns on many features at once, for the tests that must hold whatever the signal contains. The
// course lasts 3 + 4 + 3 = 10 s, and the spans, given as start and length in seconds, lie inside
// it without overlapping: electrode off from 2 to 2.7, burst from 4 to 5, clipping from 6 to 6.3,
// pacing from 8 to 9. Changing the course length changes the 10000 samples one test expects.
SynthOptions eventful()
{
    SynthOptions o;
    o.seed = 42;
    o.course = RateCourse::exerciseTest(3, 4, 3, 70, 170);
    o.rrJitter = 0.02;
    o.amplitudeJitter = 0.03;
    o.st.shifts = {{Lead::V5, -150}};
    o.wander = {0.3, 200};
    o.muscle = {5, 30};
    o.mains = {50, 20};
    o.ectopy = {0.1, 0.1, 0.6, 0.7};
    o.bursts = {{Electrode::LL, {4, 1}, 800}};
    o.pacedSpans = {{8, 1}};
    o.electrodeOff = {{Electrode::V2, {2, 0.7}}};
    o.clipping = {{Electrode::RA, {6, 0.3}, 9000}};
    return o;
}

}  // namespace

TEST(EcgSynthesizer, SameSeedGivesTheSameBytesAndTruth)
{
    const SyntheticEcg a = EcgSynthesizer::synthesize(eventful());
    const SyntheticEcg b = EcgSynthesizer::synthesize(eventful());
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.leads, b.leads);
    // Stops the test on a mismatch, since the loop below indexes both lists by the size of the
    // first.
    ASSERT_EQ(a.beats.size(), b.beats.size());
    for (std::size_t i = 0; i < a.beats.size(); ++i) {
        EXPECT_EQ(a.beats[i].sample, b.beats[i].sample);
        EXPECT_EQ(a.beats[i].type, b.beats[i].type);
        EXPECT_EQ(a.beats[i].leads[10].st80Uv, b.beats[i].leads[10].st80Uv);
    }
    // A generator that ignored its seed would pass everything above; a neighbouring seed must
    // therefore change the frames.
    SynthOptions other = eventful();
    other.seed = 43;
    EXPECT_NE(EcgSynthesizer::synthesize(other).frames, a.frames);
}

TEST(EcgSynthesizer, FramesDecodeToTheLeadsByTheUnitsFormulas)
{
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(eventful());
    // These sizes guard the loops below and fix the layout: one frame per sample, and kLeadCount
    // values per sample in the leads.
    ASSERT_EQ(ecg.sampleCount, 10000);
    ASSERT_EQ(ecg.frames.size(), static_cast<std::size_t>(ecg.sampleCount) * kFrameBytes);
    ASSERT_EQ(ecg.leads.size(), static_cast<std::size_t>(ecg.sampleCount) * kLeadCount);
    const std::vector<ErgoFrame> frames = decodeAll(ecg);
    for (std::int64_t n = 0; n < ecg.sampleCount; ++n) {
        // The leads are derived again from the decoded channel samples and must match to the
        // count, with no tolerance, including where the signal is clipped or an electrode is off.
        // ASSERT ends the test at the first difference instead of reporting thousands.
        const LeadSamples derived = LeadDerivation::derive(frames[static_cast<std::size_t>(n)].samples);
        for (int lead = 0; lead < kLeadCount; ++lead) {
            ASSERT_EQ(derived[static_cast<std::size_t>(lead)], countsAt(ecg, n, lead))
                << "sample " << n << " lead " << lead;
        }
    }
}

TEST(EcgSynthesizer, BeatsFollowTheRateCourse)
{
    struct Case {
        const char* what;
        RateCourse course;
    };
    const Case cases[] = {
        {"rest", RateCourse::constant(60, 8)},
        {"peak", RateCourse::constant(180, 5)},
        {"exercise test", RateCourse::exerciseTest(3, 6, 3, 70, 180)},
    };
    for (const Case& c : cases) {
        SynthOptions options;
        options.course = c.course;
        const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
        ASSERT_GT(ecg.beats.size(), 4u) << c.what;
        for (std::size_t i = 1; i < ecg.beats.size(); ++i) {
            const double startSec = static_cast<double>(onsetOf(ecg.beats[i - 1])) / ecg.sampleRateHz;
            // The interval to the next beat is set by the rate at the onset of the beat before it:
            // 60 bpm gives 1000 ms, 180 bpm gives 333.3 ms. The 1 ms tolerance leaves room for
            // onsets falling on whole samples.
            const double expectedMs = 60000.0 / c.course.bpmAt(startSec);
            EXPECT_NEAR(static_cast<double>(onsetOf(ecg.beats[i]) - onsetOf(ecg.beats[i - 1])), expectedMs, 1.0)
                << c.what << " beat " << i;
            // A beat's rrMs describes the interval that ends at it, whereas its bpm is the rate at
            // its own onset, so on a ramp the two do not belong to the same instant.
            EXPECT_NEAR(ecg.beats[i].rrMs, expectedMs, 1.0) << c.what << " beat " << i;
            EXPECT_NEAR(ecg.beats[i].bpm, c.course.bpmAt(static_cast<double>(onsetOf(ecg.beats[i])) / 1000), 0.5);
        }
        // Beats cover the recording: none missing at the start or the end.
        EXPECT_LT(onsetOf(ecg.beats.front()), 400);
        // The last onset may lie at most one final cycle plus 600 ms before the end. For the 8 s
        // at 60 bpm that means later than 8000 - 1000 - 600 = 6400.
        EXPECT_GT(onsetOf(ecg.beats.back()) + 60000.0 / c.course.bpmAt(c.course.durationSec()) + 600,
                  static_cast<double>(ecg.sampleCount))
            << c.what;
    }
}

TEST(EcgSynthesizer, WavesHavePlausibleSizesAndDurations)
{
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(cleanAt(60, 5));
    // The third beat has complete neighbours on both sides, so the windows before its QRS and
    // after its J point stay inside the recording.
    const BeatTruth& beat = ecg.beats[2];
    // Finds the highest value in a window with both ends included. It starts from 0, so a wave
    // that stays below zero yields 0 and fails the lower limits, and heights are measured from
    // zero rather than from the baseline.
    auto extreme = [&](Lead lead, std::int64_t from, std::int64_t to) {
        double most = 0;
        for (std::int64_t n = from; n <= to; ++n)
            most = std::max(most, ecg.lead(n, lead) * kCountUv);
        return most;
    };
    const LeadTruth& v5 = beat.leads[static_cast<std::size_t>(leadIndex(Lead::V5))];
    const LeadTruth& ii = beat.leads[static_cast<std::size_t>(leadIndex(Lead::II))];
    const double rUv = extreme(Lead::V5, v5.qrsOnsetSample, v5.jPointSample);
    const double tUv = extreme(Lead::V5, v5.jPointSample, v5.jPointSample + 400);
    // The P wave is sought in the 200 ms that lead up to the QRS onset, in lead II; the T wave
    // above in the 400 ms after the J point of V5.
    const double pUv = extreme(Lead::II, ii.qrsOnsetSample - 200, ii.qrsOnsetSample);
    EXPECT_GE(rUv, 500);
    EXPECT_LE(rUv, 2000);
    EXPECT_GE(tUv, 100);
    EXPECT_LE(tUv, 500);
    EXPECT_GE(pUv, 100);
    EXPECT_LE(pUv, 220);
    EXPECT_GE(v5.jPointSample - v5.qrsOnsetSample, 80);
    EXPECT_LE(v5.jPointSample - v5.qrsOnsetSample, 100);
}

TEST(EcgSynthesizer, JPointIsWhereTheQrsEnds)
{
    for (double bpm : {60.0, 120.0, 180.0}) {
        SynthOptions options = cleanAt(bpm, 5);
        // The ST shift starts at the first rate and is complete at the second, so the three
        // recordings have none, half and all of it: at 120 bpm V5 is shifted by -200 * (120 - 60)
        // / 120 = -100 uV. The J point has to be right in each case.
        options.st = {60, 180, {{Lead::V5, -200}, {Lead::II, 150}, {Lead::V2, 100}}};
        const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
        for (const BeatTruth& beat : ecg.beats) {
            for (int lead = 0; lead < kLeadCount; ++lead) {
                const LeadTruth& t = beat.leads[static_cast<std::size_t>(lead)];
                // The two measures bracket the J point. A marker set too early leaves QRS movement
                // in the 10 samples after it and breaks the 3-count limit; one set at the very
                // start of the QRS leaves too little swing before it.
                double qrsSwing = 0;
                for (std::int64_t n = t.qrsOnsetSample; n < t.jPointSample; ++n) {
                    qrsSwing =
                        std::max(qrsSwing, std::abs(countsAt(ecg, n, lead) - countsAt(ecg, t.qrsOnsetSample, lead)));
                }
                double stDrift = 0;
                for (std::int64_t n = t.jPointSample + 1; n <= t.jPointSample + 10; ++n) {
                    stDrift = std::max(stDrift, std::abs(countsAt(ecg, n, lead) - countsAt(ecg, t.jPointSample, lead)));
                }
                EXPECT_GT(qrsSwing, 30) << bpm << " bpm, lead " << lead;
                EXPECT_LE(stDrift, 3) << bpm << " bpm, lead " << lead;
            }
        }
    }
}

TEST(EcgSynthesizer, StTruthIsTheNoiseFreeLevelAfterJAgainstThePrPoint)
{
    SynthOptions options;
    options.course = RateCourse::exerciseTest(2, 5, 2, 70, 180);
    options.st = {90, 170, {{Lead::V5, -200}, {Lead::I, -80}, {Lead::II, -120}, {Lead::CM5, -250}, {Lead::V1, 100}}};
    // Premature beats are mixed in so that the truth is also checked for wide beats and for beats
    // that follow a short or long interval.
    options.ectopy = {0.15, 0.15, 0.6, 0.7};
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    // Each channel is rounded to a count and the augmented leads halve sums of two.
    const double toleranceUv = 2.5 * kCountUv;
    for (const BeatTruth& beat : ecg.beats) {
        for (int lead = 0; lead < kLeadCount; ++lead) {
            const LeadTruth& t = beat.leads[static_cast<std::size_t>(lead)];
            // The reference level is read 20 ms before the QRS onset. The ST levels below are
            // differences from this measured value, so the reads rely on each beat having 20
            // samples before its onset and 80 after its J point within the recording.
            const double isoUv = countsAt(ecg, t.qrsOnsetSample - 20, lead) * kCountUv;
            EXPECT_NEAR(isoUv, t.isoUv, toleranceUv);
            EXPECT_NEAR(countsAt(ecg, t.jPointSample + 60, lead) * kCountUv - isoUv, t.st60Uv, toleranceUv);
            EXPECT_NEAR(countsAt(ecg, t.jPointSample + 80, lead) * kCountUv - isoUv, t.st80Uv, toleranceUv);
        }
    }
}

TEST(EcgSynthesizer, StShiftGrowsWithRateAndReachesTheDerivedLeads)
{
    SynthOptions flat;
    flat.course = RateCourse::exerciseTest(2, 8, 0, 60, 180);
    // Copied before the shift is set, so both recordings have the same seed and course and their
    // beats pair up one to one. Subtracting the truths then leaves the shift alone.
    SynthOptions shifted = flat;
    shifted.st = {100, 160, {{Lead::V5, -200}, {Lead::II, -100}}};
    const SyntheticEcg a = EcgSynthesizer::synthesize(flat);
    const SyntheticEcg b = EcgSynthesizer::synthesize(shifted);
    ASSERT_EQ(a.beats.size(), b.beats.size());
    struct Case {
        Lead lead;
        double fullUv;
    };
    // III = II - I, aVR = -(I + II) / 2, aVF = (II + III) / 2.
    const Case cases[] = {{Lead::V5, -200},  {Lead::II, -100}, {Lead::III, -100}, {Lead::aVR, 50},
                          {Lead::aVF, -100}, {Lead::I, 0},     {Lead::V2, 0}};
    bool sawFull = false;
    for (std::size_t i = 0; i < a.beats.size(); ++i) {
        // The share of the shift rises linearly from 100 to 160 bpm and is held at 0 and 1
        // outside. At 130 bpm it is 0.5, so V5 should differ by -100 uV and aVR, which moves
        // against lead II, by +25 uV.
        const double share = std::clamp((b.beats[i].bpm - 100) / 60, 0.0, 1.0);
        sawFull = sawFull || share == 1.0;
        for (const Case& c : cases) {
            const auto l = static_cast<std::size_t>(leadIndex(c.lead));
            // The truth is held in uV and not rounded to counts, which is why the tolerance can be
            // this tight.
            EXPECT_NEAR(b.beats[i].leads[l].st80Uv - a.beats[i].leads[l].st80Uv, c.fullUv * share, 1e-6)
                << leadName(c.lead) << " beat " << i;
            EXPECT_NEAR(b.beats[i].leads[l].st60Uv - a.beats[i].leads[l].st60Uv, c.fullUv * share, 1e-6);
        }
    }
    // Without a beat at 160 bpm or more the full shift would never have been compared.
    EXPECT_TRUE(sawFull);
}

TEST(EcgSynthesizer, VentricularBeatsAreWideWithACompensatoryPauseAndSupraventricularOnesResetTheRhythm)
{
    SynthOptions options = cleanAt(75, 30);
    // The probabilities of ventricular and supraventricular beats come first, then their
    // couplings: the fraction of the normal cycle after which each arrives.
    options.ectopy = {0.2, 0.2, 0.6, 0.7};
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    // 60000 / 75 bpm = 800 ms.
    const double cycle = 800;
    int ventricular = 0;
    int supraventricular = 0;
    // The first and last beats are left out because each check needs a neighbour on both sides.
    for (std::size_t i = 1; i + 1 < ecg.beats.size(); ++i) {
        const BeatTruth& beat = ecg.beats[i];
        const std::int64_t width = beat.leads[0].jPointSample - onsetOf(beat);
        const std::int64_t before = onsetOf(beat) - onsetOf(ecg.beats[i - 1]);
        const std::int64_t after = onsetOf(ecg.beats[i + 1]) - onsetOf(beat);
        if (beat.type == BeatType::Ventricular) {
            ++ventricular;
            EXPECT_GE(width, 130);
            EXPECT_EQ(ecg.beats[i - 1].type, BeatType::Normal);
            EXPECT_EQ(ecg.beats[i + 1].type, BeatType::Normal);
            EXPECT_NEAR(static_cast<double>(before), 0.6 * cycle, 1);
            // The early beat does not move the rhythm: it comes 480 ms after the previous one and
            // the next follows 1120 ms later, so the two intervals add up to two full cycles of
            // 1600 ms.
            EXPECT_NEAR(static_cast<double>(before + after), 2 * cycle, 1);
        } else if (beat.type == BeatType::Supraventricular) {
            ++supraventricular;
            EXPECT_EQ(width, 90);
            EXPECT_NEAR(static_cast<double>(before), 0.7 * cycle, 1);
            // Here the rhythm restarts from the early beat: 560 ms before it, then a plain 800 ms
            // cycle with no compensating pause.
            EXPECT_NEAR(static_cast<double>(after), cycle, 1);
        } else {
            EXPECT_EQ(width, 90);
        }
    }
    EXPECT_GT(ventricular, 2);
    EXPECT_GT(supraventricular, 2);
}

TEST(EcgSynthesizer, PacedBeatsCarryASpikeFlaggedInItsFrame)
{
    SynthOptions options = cleanAt(70, 8);
    options.pacedSpans = {{2, 3}};
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    std::vector<std::int64_t> pacedOnsets;
    for (const BeatTruth& beat : ecg.beats) {
        // The span of 3 s from second 2 is half open and decided by the QRS onset: an onset at
        // 2000 is paced, one at 5000 is not.
        const bool inSpan = onsetOf(beat) >= 2000 && onsetOf(beat) < 5000;
        EXPECT_EQ(beat.type == BeatType::Paced, inSpan) << beat.sample;
        if (beat.type == BeatType::Paced) {
            pacedOnsets.push_back(onsetOf(beat));
            EXPECT_EQ(beat.leads[0].jPointSample - onsetOf(beat), 150);
        }
    }
    // At 70 bpm a beat comes about every 857 ms, so 3 s must hold at least three.
    ASSERT_GE(pacedOnsets.size(), 3u);
    std::vector<std::int64_t> flagged;
    const std::vector<ErgoFrame> frames = decodeAll(ecg);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        if (frames[n].pacemaker) flagged.push_back(static_cast<std::int64_t>(n));
    }
    // The flags come from the decoded frames and must equal the recorded list exactly, so a flag
    // outside the paced span fails as surely as a missing one.
    EXPECT_EQ(flagged, ecg.pacemakerSamples);
    ASSERT_EQ(flagged.size(), pacedOnsets.size());
    for (std::size_t i = 0; i < flagged.size(); ++i) {
        // The spike comes 3 ms before the QRS onset it triggers, one for each paced beat.
        EXPECT_EQ(flagged[i], pacedOnsets[i] - 3);
        // The spike stands out of the baseline in lead II.
        EXPECT_GT(ecg.lead(flagged[i], Lead::II) * kCountUv, 1500);
    }
}

TEST(EcgSynthesizer, ElectrodeOffFlagsItsChannelsDuringTheRunOnly)
{
    struct Case {
        Electrode electrode;
        std::vector<int> channels;  // tag - 1
    };
    // Some channels depend on more than one electrode: channel 2 is flagged for LA as well as for
    // RA. A case must list all the channels of its electrode, because any flag not listed is a
    // failure.
    const Case cases[] = {
        {Electrode::LA, {0, 2}}, {Electrode::RA, {1, 2}}, {Electrode::V5, {5, 9}}, {Electrode::V3, {7}}};
    for (const Case& c : cases) {
        SynthOptions options = cleanAt(80, 4);
        options.electrodeOff = {{c.electrode, {1.5, 1}}};
        const std::vector<ErgoFrame> frames = decodeAll(EcgSynthesizer::synthesize(options));
        for (std::size_t n = 0; n < frames.size(); ++n) {
            for (int k = 0; k < kUnitChannelCount; ++k) {
                const bool expected =
                    n >= 1500 && n < 2500 && std::find(c.channels.begin(), c.channels.end(), k) != c.channels.end();
                // Every channel of every frame is compared, inside the run and outside it. The run
                // from 1.5 s lasting 1 s covers samples 1500 to 2499.
                ASSERT_EQ(frames[n].electrodeOff[static_cast<std::size_t>(k)], expected)
                    << electrodeName(c.electrode) << " sample " << n << " channel " << k;
            }
        }
    }
}

TEST(EcgSynthesizer, ClippingHoldsTheChannelsAtTheTwelveBitLimits)
{
    struct Case {
        double offsetUv;
        std::uint16_t code;
        std::int16_t leadI;
        std::int16_t aVR;
    };
    // RA rises: I = LA - RA and II = LL - RA fall to the bottom and aVR = -(I + II) / 2 saturates at
    // the top; RA falls: I and II stop at 2047, so aVR only reaches -2047.
    for (const Case c : {Case{9000, 0, -2048, 2047}, Case{-9000, 4095, 2047, -2047}}) {
        // The offset acts on RA during the second from 1000 to 1999 and is large enough to hold
        // both channels at the limit through the whole beat, whichever way the QRS points.
        SynthOptions options = cleanAt(80, 4);
        options.clipping = {{Electrode::RA, {1, 1}, c.offsetUv}};
        const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
        const std::vector<ErgoFrame> frames = decodeAll(ecg);
        for (std::int64_t n = 1000; n < 2000; ++n) {
            const ErgoFrame& f = frames[static_cast<std::size_t>(n)];
            // The unit's codes are offset by 2048: code 0 is read as -2048 and code 4095 as 2047.
            // The range is not symmetric, so the two directions give different aVR values.
            ASSERT_EQ(f.samples[1], c.code) << n;
            ASSERT_EQ(f.samples[2], c.code) << n;
            ASSERT_EQ(ecg.lead(n, Lead::I), c.leadI);
            ASSERT_EQ(ecg.lead(n, Lead::II), c.leadI);
            ASSERT_EQ(ecg.lead(n, Lead::aVR), c.aVR);
        }
        // The samples on either side of the span must be off the limit, which pins its first and
        // last sample.
        EXPECT_NE(frames[999].samples[1], c.code);
        EXPECT_NE(frames[2000].samples[1], c.code);
    }
}

TEST(EcgSynthesizer, PausesHoldTheNextBeatBack)
{
    SynthOptions options = cleanAt(75, 10);
    options.pauses = {{3, 2.5}};
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    bool sawPause = false;
    for (std::size_t i = 1; i < ecg.beats.size(); ++i) {
        // No onset may fall from 3000 up to 5500, the end of the pause, and one must fall exactly
        // there. As the previous beat lies before 3000, its interval is at least 2500 ms.
        EXPECT_FALSE(onsetOf(ecg.beats[i]) >= 3000 && onsetOf(ecg.beats[i]) < 5500) << onsetOf(ecg.beats[i]);
        if (onsetOf(ecg.beats[i]) == 5500) {
            sawPause = true;
            EXPECT_GE(ecg.beats[i].rrMs, 2500);
        }
    }
    // If the beats simply stopped at the pause the loop would find nothing wrong, so the beat that
    // ends it must have been seen.
    EXPECT_TRUE(sawPause);
}

TEST(EcgSynthesizer, EachNoiseSourceAddsWhatItShould)
{
    struct Case {
        const char* what;
        std::function<void(SynthOptions&)> set;
        std::function<void(const SyntheticEcg& clean, const SyntheticEcg& noisy)> check;
    };
    const Case cases[] = {
        {"50 Hz mains",
         [](SynthOptions& o) {
             o.mains = {50, 30};
         },
         [](const SyntheticEcg& a, const SyntheticEcg& b) {
             EXPECT_GT(amplitudeAt(a, b, 50, 0, 2000), 100 * amplitudeAt(a, b, 60, 0, 2000));
             // amplitudeAt adds up 13 leads, so 13 * 10.0 asks for an average of 10 uV per lead.
             // The comparison with the other mains frequency shows that the energy sits at the
             // chosen one.
             EXPECT_GT(amplitudeAt(a, b, 50, 0, 2000), 13 * 10.0);
         }},
        {"60 Hz mains",
         [](SynthOptions& o) {
             o.mains = {60, 30};
         },
         [](const SyntheticEcg& a, const SyntheticEcg& b) {
             EXPECT_GT(amplitudeAt(a, b, 60, 0, 2000), 100 * amplitudeAt(a, b, 50, 0, 2000));
         }},
        {"respiration",
         [](SynthOptions& o) {
             o.wander = {0.5, 300};
         },
         [](const SyntheticEcg& a, const SyntheticEcg& b) {
             EXPECT_GT(amplitudeAt(a, b, 0.5, 0, 4000), 13 * 50.0);
             // The slow wander must not leak into the mains frequency: on average less than 2 uV
             // per lead.
             EXPECT_LT(amplitudeAt(a, b, 50, 0, 4000), 13 * 2.0);
         }},
        {"muscle noise grows with exercise",
         [](SynthOptions& o) {
             o.muscle = {4, 40};
         },
         [](const SyntheticEcg& a, const SyntheticEcg& b) {
             // Compares a window within the first 2 s, at the resting rate, with the last half
             // second, where the rate nears its peak.
             const double rest = rmsDifference(a, b, 200, 1800);
             const double peak = rmsDifference(a, b, 3500, 4000);
             EXPECT_GT(rest, 2);
             EXPECT_GT(peak, 5 * rest);
         }},
        {"motion burst",
         [](SynthOptions& o) {
             o.bursts = {{Electrode::LL, {1, 1}, 1000}};
         },
         [](const SyntheticEcg& a, const SyntheticEcg& b) {
             // Outside the burst the recordings must be identical to the count, so a burst may not
             // disturb the beats or any other random draw. Sample 2000, where the burst ends,
             // belongs to neither window.
             EXPECT_EQ(rmsDifference(a, b, 0, 1000), 0);
             EXPECT_GT(rmsDifference(a, b, 1000, 2000), 100);
             EXPECT_EQ(rmsDifference(a, b, 2001, 4000), 0);
         }},
    };
    SynthOptions base;
    base.course = RateCourse::exerciseTest(2, 2, 0, 60, 180);
    const SyntheticEcg clean = EcgSynthesizer::synthesize(base);
    for (const Case& c : cases) {
        // The checks run inside lambdas that do not know their case, so the trace puts its name in
        // their failure messages.
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the base, so noise set by one does not carry over
        // into the next.
        SynthOptions noisy = base;
        c.set(noisy);
        c.check(clean, EcgSynthesizer::synthesize(noisy));
    }
}

TEST(EcgSynthesizer, RefusesOptionsItCannotHonour)
{
    struct Case {
        const char* what;
        std::function<void(SynthOptions&)> set;
        const char* message;
    };
    const char* invalid = "EcgSynthesizer: invalid options";
    const Case cases[] = {
        {"rate too low", [](SynthOptions& o) { o.sampleRateHz = 200; }, invalid},
        {"recording too short", [](SynthOptions& o) { o.course = RateCourse::constant(60, 0.5); }, invalid},
        {"probabilities above 1",
         [](SynthOptions& o) {
             // Each probability is valid alone; it is their sum, 0.6 + 0.5 = 1.1, that exceeds 1.
             o.ectopy = {0.6, 0.5, 0.6, 0.7};
         },
         invalid},
        {"coupling 0", [](SynthOptions& o) { o.ectopy.ventricularCoupling = 0; }, invalid},
        {"negative span",
         [](SynthOptions& o) {
             o.pauses = {{1, -1}};
         },
         invalid},
        {"ST on a derived lead",
         [](SynthOptions& o) {
             // aVF is computed from the limb leads, so it can only follow a shift given to one of
             // those and cannot have its own.
             o.st.shifts = {{Lead::aVF, -100}};
         },
         "EcgSynthesizer: ST shifts need a lead with electrodes of its own"},
    };
    for (const Case& c : cases) {
        SynthOptions options;
        c.set(options);
        try {
            EcgSynthesizer::synthesize(options);
            // Reached only when the options were accepted. The catch takes Exception alone, so
            // anything else thrown escapes it and fails the test too.
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

TEST(EcgSynthesizer, OtherSampleRatesKeepTheTimingInMilliseconds)
{
    SynthOptions options = cleanAt(60, 5);
    options.sampleRateHz = 500;
    const SyntheticEcg ecg = EcgSynthesizer::synthesize(options);
    EXPECT_EQ(ecg.sampleCount, 2500);
    // The normal QRS of 90 ms spans 45 samples at 500 Hz. A width kept in samples instead of time
    // would still give 90.
    EXPECT_EQ(ecg.beats[2].leads[0].jPointSample - onsetOf(ecg.beats[2]), 45);
    // rrMs stays in milliseconds at any rate; the tolerance is 2 because one sample now lasts 2
    // ms.
    EXPECT_NEAR(ecg.beats[2].rrMs, 1000, 2);
}

}  // namespace ecg_synthesizer_test
