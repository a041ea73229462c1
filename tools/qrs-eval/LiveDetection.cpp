/*
 * Converts a recording to the acquisition unit's rate and scale, then plays it through the live
 * beat chain in driver-sized blocks. A collector registered with the chain records each averaged
 * beat as it is reported, before passing it on to the caller's observer. Detection is started
 * before the first block and stopped after the last, and only then are the beats handed over.
 */
#include "qrs-eval/LiveDetection.h"

#include <algorithm>
#include <cmath>

#include "ecgsynth/FrameCodec.h"
#include "platform/Saturate.h"
#include "signal/beats/Beat.h"

namespace qrseval {

namespace {

// The full range of 10.68 mV over 4096 counts, about 0.0026 mV each.
constexpr double kUnitMvPerCount = 2 * ecgsynth::kRangeMv / (1 << ecgsynth::kResolutionBits);

class BeatCollector final : public LiveBeatObserver {
public:
    explicit BeatCollector(LiveBeatObserver* observer) : observer_(observer) {}

    void beatAveraged(LiveBeatChain& chain, const TBeat& beat) override
    {
        beats.push_back({beat.getLeadValue(0, TBeat::fiducialColumn), beat.isValid()});
        if (observer_ != nullptr) observer_->beatAveraged(chain, beat);
    }

    std::vector<DetectedBeat> beats;

private:
    LiveBeatObserver* observer_;
};

}  // namespace

LiveSignalFormat unitFormat(int channels)
{
    LiveSignalFormat format;
    format.channelCount = channels;
    format.sampleRateHz = kUnitRateHz;
    format.bits = ecgsynth::kResolutionBits;
    format.minValue = -ecgsynth::kRangeMv;
    format.maxValue = ecgsynth::kRangeMv;
    return format;
}

UnitLeads unitLeads(const wfdb::Record& record)
{
    const double rate = record.header.samplingFrequencyHz;
    const std::int64_t length = record.length();
    UnitLeads leads;
    // Without samples or a usable rate there is nothing to interpolate; the leads are still there,
    // each empty.
    if (length <= 0 || rate <= 0) {
        leads.resize(record.signalCount());
        return leads;
    }
    // Counts the output instants up to the last input sample: 361 samples at 360 Hz span 1 s and
    // give 1001 values.
    const auto count = static_cast<std::size_t>(std::floor(static_cast<double>(length - 1) * kUnitRateHz / rate)) + 1;
    const int lowest = -(1 << (ecgsynth::kResolutionBits - 1));
    const int highest = (1 << (ecgsynth::kResolutionBits - 1)) - 1;
    for (std::size_t s = 0; s < record.signalCount(); ++s) {
        const std::vector<double> mv = record.physicalSamples(s);
        auto at = [&](std::int64_t i) {
            // When an output falls exactly on the last sample, i + 1 lies past the end; the index
            // is held there, where its weight is 0.
            const double v = mv[static_cast<std::size_t>(std::min(i, length - 1))];
            // Replaced before interpolating, as a NaN neighbour would make the whole value NaN
            // even at weight 0.
            return std::isnan(v) ? 0.0 : v;
        };
        std::vector<short> lead(count);
        for (std::size_t j = 0; j < count; ++j) {
            // The output index expressed in input samples: at 360 Hz, j = 10 gives 3.6, so 0.4 of
            // sample 3 plus 0.6 of sample 4.
            const double x = static_cast<double>(j) * rate / kUnitRateHz;
            const auto i = static_cast<std::int64_t>(x);
            const double frac = x - static_cast<double>(i);
            const double value = (1 - frac) * at(i) + frac * at(i + 1);
            // The positive limit is one count short: 5.34 mV rounds to 2048 and is stored as 2047.
            lead[j] = static_cast<short>(
                std::clamp(saturatingCast<int>(std::round(value / kUnitMvPerCount)), lowest, highest));
        }
        leads.push_back(std::move(lead));
    }
    return leads;
}

LiveRun runLive(const UnitLeads& leads, const LiveOptions& options)
{
    const int channels = static_cast<int>(leads.size());
    LiveRun run;
    if (channels < 1 || channels > TSignal::kMaxChannels) return run;
    // The first lead sets the length for all, so no other lead may be shorter.
    const auto length = static_cast<int>(leads.front().size());

    // Declared before the chain, which holds its address, so that it is destroyed after it.
    BeatCollector collector(options.observer);
    LiveBeatChain chain(unitFormat(channels), &collector);
    chain.setDetectionStep(options.stepSec);
    chain.startDetection();

    std::vector<const short*> block(static_cast<std::size_t>(channels));
    // blockSamples must be above 0 for the loop to advance; the last block may be shorter, as 1050
    // samples make ten blocks of 100 and one of 50.
    for (int first = 0; first < length; first += options.blockSamples) {
        const int count = std::min(options.blockSamples, length - first);
        for (int c = 0; c < channels; ++c)
            block[static_cast<std::size_t>(c)] = leads[static_cast<std::size_t>(c)].data() + first;
        chain.append(block.data(), count);
    }
    run.processedSec = chain.getDetector().getCurrentTime();
    chain.stopDetection();
    run.beats = std::move(collector.beats);
    return run;
}

}  // namespace qrseval
