/*
 * Turns a set of options into a complete recording. Beats are scheduled and shaped first, and
 * their waves are pooled into one noise-free signal that serves both the per-beat measurements and
 * the rendering. Rendering goes block by block: signal and disturbances are summed as electrode
 * potentials, then each sample becomes channel values, codes, an encoded frame and a set of leads.
 * Muscle noise carries its state from block to block, so the blocks must run in ascending order
 * without gaps.
 */
#include "ecgsynth/EcgSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ecgsynth/BeatScheduler.h"
#include "ecgsynth/BeatShaper.h"
#include "ecgsynth/HeartSignal.h"
#include "ecgsynth/MotionBursts.h"
#include "ecgsynth/MuscleNoise.h"
#include "ecgsynth/SinusoidalInterference.h"
#include "ecgsynth/TorsoModel.h"
#include "ecgsynth/TruthMeasurer.h"
#include "platform/Exception.h"
#include "platform/Saturate.h"

namespace ecgsynth {

namespace {

// Stream numbers must stay distinct from those of MuscleNoise (3) and MotionBursts (4); two parts
// sharing one would draw the same sequence from the same seed.
constexpr std::uint64_t kShapeStream = 2;
constexpr std::uint64_t kInterferenceStream = 5;
// Bounds the electrode potentials held in memory at once, whatever the length of the recording.
constexpr std::size_t kBlockSamples = 4096;

bool spansValid(const std::vector<Span>& spans)
{
    return std::all_of(spans.begin(), spans.end(), [](const Span& s) { return s.durationSec >= 0; });
}

template <typename Run>
bool runsValid(const std::vector<Run>& runs)
{
    return std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.span.durationSec >= 0; });
}

void validate(const SynthOptions& o)
{
    const EctopyOptions& e = o.ectopy;
    // The conditions state what must hold, so a NaN in a checked floating-point option fails its
    // comparison and is rejected as well.
    const bool valid = o.sampleRateHz >= 250 && o.course.durationSec() >= 1 && o.qrsMs > 0 && o.qtcMs > 0 &&
                       e.ventricularProbability >= 0 && e.supraventricularProbability >= 0 &&
                       e.ventricularProbability + e.supraventricularProbability <= 1 && e.ventricularCoupling > 0 &&
                       e.ventricularCoupling <= 1 && e.supraventricularCoupling > 0 &&
                       e.supraventricularCoupling <= 1 && spansValid(o.pacedSpans) && spansValid(o.pauses) &&
                       runsValid(o.bursts) && runsValid(o.electrodeOff) && runsValid(o.clipping);
    if (!valid) throw Exception("EcgSynthesizer: invalid options");
    for (const StShift& shift : o.st.shifts) {
        if (!isIndependentLead(shift.lead)) {
            throw Exception("EcgSynthesizer: ST shifts need a lead with electrodes of its own");
        }
    }
}

// Rounds to the nearest count and shifts by the zero code, so 0 uV becomes kZeroCode. The clamp is
// what flattens a signal that runs past the range.
std::uint16_t quantise(double uv)
{
    return static_cast<std::uint16_t>(
        std::clamp(kZeroCode + saturatingCast<int>(std::round(uv / kCountUv)), 0, kMaxCode));
}

// The span is half-open, and both ends are rounded from seconds: a start of 1 s and a duration of
// 0.5 s at 500 Hz cover samples 500 to 749. A zero duration covers nothing.
bool inRun(std::int64_t sample, int sampleRateHz, const Span& span)
{
    return sample >= std::llround(span.startSec * sampleRateHz) &&
           sample < std::llround((span.startSec + span.durationSec) * sampleRateHz);
}

// Wander and mains: every electrode gets its own seeded share or phase.
struct Interference {
    SinusoidalInterference wander;
    SinusoidalInterference mains;
};

// Wander has one phase for the whole body but a random signed share per electrode, while mains has
// one amplitude but a random phase per electrode. The order of the draws is part of the result:
// moving or adding one changes the interference a given seed produces.
Interference makeInterference(const SynthOptions& o)
{
    Random random(o.seed, kInterferenceStream);
    ElectrodeValues wanderUv{};
    ElectrodeValues wanderPhase{};
    ElectrodeValues mainsUv{};
    ElectrodeValues mainsPhase{};
    const double commonPhase = random.uniform(0, 2 * std::numbers::pi);
    for (int e = 0; e < kElectrodeCount; ++e) {
        const auto i = static_cast<std::size_t>(e);
        wanderUv[i] = o.wander.amplitudeUv * random.uniform(-1, 1);
        wanderPhase[i] = commonPhase;
        mainsUv[i] = o.mains.amplitudeUv;
        mainsPhase[i] = random.uniform(0, 2 * std::numbers::pi);
    }
    return {SinusoidalInterference(o.wander.frequencyHz, o.sampleRateHz, wanderUv, wanderPhase),
            SinusoidalInterference(o.mains.frequencyHz, o.sampleRateHz, mainsUv, mainsPhase)};
}

}  // namespace

// Measures the truth before any disturbance is created, then renders the samples in a single
// forward pass.
SyntheticEcg EcgSynthesizer::synthesize(const SynthOptions& options)
{
    validate(options);
    const int fs = options.sampleRateHz;
    SyntheticEcg ecg;
    ecg.sampleRateHz = fs;
    ecg.sampleCount = std::llround(options.course.durationSec() * fs);

    const std::vector<ScheduledBeat> schedule = BeatScheduler::schedule(options);
    const BeatShaper shaper(options);
    Random shapeRandom(options.seed, kShapeStream);
    std::vector<ShapedBeat> shaped;
    std::vector<Wave> waves;
    for (const ScheduledBeat& beat : schedule) {
        shaped.push_back(shaper.shape(beat, shapeRandom));
        // The waves are copied, not moved, because the measurer still needs each shaped beat after
        // the pool has gone to the heart signal.
        waves.insert(waves.end(), shaped.back().waves.begin(), shaped.back().waves.end());
        if (shaped.back().spikeSample) ecg.pacemakerSamples.push_back(*shaped.back().spikeSample);
    }
    const HeartSignal heart(std::move(waves));

    const TruthMeasurer measurer(heart, fs);
    for (std::size_t i = 0; i < schedule.size(); ++i) {
        BeatTruth truth = measurer.measure(schedule[i], shaped[i]);
        // The interval runs back to the previous beat, so the first beat has none to set. Samples
        // 1000 and 1400 at 500 Hz give 800 ms.
        if (i > 0) truth.rrMs = 1000.0 * static_cast<double>(truth.sample - ecg.beats.back().sample) / fs;
        ecg.beats.push_back(truth);
    }

    const Interference interference = makeInterference(options);
    // Created once outside the block loop, since its filters and random draws must continue across
    // block borders.
    MuscleNoise muscle(options.muscle, options.course, fs, options.seed);
    const MotionBursts bursts(options.bursts, fs, options.seed);

    ecg.leads.reserve(static_cast<std::size_t>(ecg.sampleCount) * kLeadCount);
    ecg.frames.reserve(static_cast<std::size_t>(ecg.sampleCount) * kFrameBytes);
    std::vector<ElectrodeValues> block;
    auto pulse = ecg.pacemakerSamples.begin();
    for (std::int64_t first = 0; first < ecg.sampleCount; first += static_cast<std::int64_t>(kBlockSamples)) {
        // Clears the potentials to zero, because the sources below add to what is there. The last
        // block is shorter when the sample count is no multiple of the block size.
        block.assign(std::min<std::size_t>(kBlockSamples, static_cast<std::size_t>(ecg.sampleCount - first)), {});
        heart.addTo(first, block);
        interference.wander.addTo(first, block);
        interference.mains.addTo(first, block);
        muscle.addTo(first, block);
        bursts.addTo(first, block);
        for (std::size_t i = 0; i < block.size(); ++i) {
            const std::int64_t n = first + static_cast<std::int64_t>(i);
            // The offset goes onto the electrode before the channels are formed, so it reaches the
            // codes through the same combination as the signal and saturates in quantise.
            for (const ClippingRun& run : options.clipping) {
                if (inRun(n, fs, run.span))
                    block[i][static_cast<std::size_t>(electrodeIndex(run.electrode))] += run.offsetUv;
            }
            const ChannelValues channels = TorsoModel::channels(block[i]);
            UnitFrame frame;
            for (int k = 0; k < kUnitChannelCount; ++k) {
                frame.codes[static_cast<std::size_t>(k)] = quantise(channels[static_cast<std::size_t>(k)]);
            }
            // Applied after quantisation, so the channels that depend on the electrode read
            // exactly code 0 whatever signal or clipping offset they carried.
            for (const ElectrodeOffRun& run : options.electrodeOff) {
                if (!inRun(n, fs, run.span)) continue;
                for (int k : TorsoModel::channelsOfElectrode(run.electrode))
                    frame.codes[static_cast<std::size_t>(k)] = 0;
            }
            // The iterator only moves forward, so this relies on pacemakerSamples being in
            // ascending order. Two pulses on the same sample mark one frame, and both are passed
            // over at the next sample.
            while (pulse != ecg.pacemakerSamples.end() && *pulse < n)
                ++pulse;
            frame.pacemaker = pulse != ecg.pacemakerSamples.end() && *pulse == n;
            const std::size_t at = ecg.frames.size();
            ecg.frames.resize(at + kFrameBytes);
            FrameCodec::encode(frame, std::span<std::uint8_t, kFrameBytes>(ecg.frames.data() + at, kFrameBytes));
            // Derived from the final codes, so the leads carry the same rounding, clipping and
            // electrode-off zeros as the frame.
            const LeadSamples leads = LeadDerivation::derive(frame.codes);
            ecg.leads.insert(ecg.leads.end(), leads.begin(), leads.end());
        }
    }
    return ecg;
}

}  // namespace ecgsynth
