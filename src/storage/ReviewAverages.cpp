#include "storage/ReviewAverages.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/Exception.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/ExtendedPrecision.h"
#include "signal/filters/ECGFilter.h"
#include "study/DisplayFilterTypes.h"
#include "study/ErgoProtocol.h"
#include "trace/Traza.h"

namespace {

// The windows of the file stand 3.8 s apart, an interval no rhythm has; the
// averager takes only regular beats with an RR between 0.2 and 2 s, so each
// window's beat says a steady one-second RR.
constexpr double kWindowBeatRrSec = 1.0;

// Where the windows and their segments lie in the averages file, in samples.
struct WindowLayout {
    int stride;
    int segmentStart;
    int segmentLength;
    int preFiducial;
    // Windows the file holds whole; a stage change whose write failed part
    // way may have left a piece of the next one.
    int wholeWindows;
};

WindowLayout layoutOf(const TSignal& averages)
{
    const int rateHz = averages.getSampleRate();
    const int count = averages.getSampleCount();
    const auto samplesOf = [rateHz](double seconds) { return ExtendedPrecision::truncatedProduct(seconds, rateHz); };
    const int padded = static_cast<int>(std::lround(TBeatAverager::kWindowSec * rateHz));
    const int bare = samplesOf(TBeatAverager::kWindowSec);
    const bool bareWindows = count % bare == 0 && count % padded != 0;
    const int stride = bareWindows ? bare : padded;
    return {stride, samplesOf(TBeatAverager::kSegmentStartSec), samplesOf(TBeatAverager::kSegmentSec),
            samplesOf(TBeatAverager::kPreFiducialSec), count / stride};
}

ReviewAverages::Segment segmentOf(const WindowLayout& layout, int stage)
{
    return {stage * layout.stride + layout.segmentStart, layout.segmentLength};
}

// One valid beat per whole stored window: upright, its R wave and fiducial
// point at the window's fiducial point in every lead, so that the adaptive
// filter's QRS regions and reference powers fall on the averaged complexes.
// The beat spans the window's segment: the filter looks for the beats of a
// stretch from 1 s before it on, and would miss one starting with its window,
// 1.8 s before its QRS.
std::unique_ptr<TBufferedBeatList> windowBeats(TSignal& averages, const WindowLayout& layout)
{
    auto beats = std::make_unique<TBufferedBeatList>(&averages, std::max(1, layout.wholeWindows));
    for (int w = 0; w < layout.wholeWindows; ++w) {
        const int windowStart = w * layout.stride;
        TBeat beat(w, &averages);
        beat.setTime(averages.sampleToTime(windowStart + layout.segmentStart));
        beat.setDuration(averages.sampleToTime(layout.segmentLength));
        beat.setBeatValue(TBeat::rrValue, kWindowBeatRrSec);
        beat.setBeatValue(TBeat::meanRRValue, kWindowBeatRrSec);
        beat.setBeatValue(TBeat::heartRateValue, 60.0 / kWindowBeatRrSec);
        const double fiducialSec = averages.sampleToTime(windowStart + layout.preFiducial);
        for (int lead = 0; lead < averages.getChannelCount(); ++lead) {
            beat.setLeadValue(lead, TBeat::fiducialColumn, fiducialSec);
            beat.setLeadValue(lead, TBeat::rWaveColumn, fiducialSec);
            beat.setLeadValue(lead, TBeat::qrsPolarityColumn, 1);
        }
        beats->addBeat(beat);
    }
    return beats;
}

// Stage j's segment of the filtered windows at j × segment length; zeros for
// a stage whose window is not stored whole.
std::unique_ptr<TBufferedSignal<double>> cutSegments(TSignal& filtered, int stages, const WindowLayout& layout)
{
    const int channels = filtered.getChannelCount();
    const int segment = layout.segmentLength;
    auto cut = std::make_unique<TBufferedSignal<double>>(segment, stages * segment, channels, filtered.getSampleRate());
    cut->setRange(filtered.getMinValue(), filtered.getMaxValue());
    cut->setBits(filtered.getBits());
    std::vector<double> samples(static_cast<std::size_t>(channels) * segment);
    std::vector<const double*> perChannel;
    for (int c = 0; c < channels; ++c)
        perChannel.push_back(samples.data() + static_cast<std::size_t>(c) * segment);
    for (int j = 0; j < stages; ++j) {
        for (int c = 0; c < channels; ++c) {
            double* out = samples.data() + static_cast<std::size_t>(c) * segment;
            if (j < layout.wholeWindows)
                filtered.getSamples(c, segmentOf(layout, j).start, segment, out);
            else
                std::fill_n(out, segment, 0.0);
        }
        cut->appendChannelData(perChannel.data(), segment);
    }
    return cut;
}

}  // namespace

bool ReviewAverages::holdsStoredWindows(const TSignal& averages, int stageCount)
{
    const int count = averages.getSampleCount();
    return count > 0 && count != stageCount * layoutOf(averages).segmentLength;
}

ReviewAverages::Segment ReviewAverages::storedSegment(const TSignal& averages, int stage)
{
    return segmentOf(layoutOf(averages), stage);
}

std::unique_ptr<TBufferedSignal<double>> ReviewAverages::filteredCopy(TSignal& averages, const TErgoProtocol& protocol,
                                                                      const DisplayFilterTypes& types)
{
    const int stages = protocol.getStageCount();
    if (!holdsStoredWindows(averages, stages)) return nullptr;
    if (stages == 0) {
        Traza::instancia()->imprimir(0, "ReviewAverages : the protocol has no stages, the averages stay as stored");
        return nullptr;
    }
    const WindowLayout layout = layoutOf(averages);
    const std::unique_ptr<TBufferedBeatList> beats = windowBeats(averages, layout);
    const std::unique_ptr<TECGFilter> chain = types.recordedChain(&averages, beats.get());
    try {
        chain->configure(true, true, true);
    } catch (const Exception& e) {
        Traza::instancia()->imprimir(0, "ReviewAverages : %s, the averages at %d Hz stay as stored", e.what(),
                                     averages.getSampleRate());
        return nullptr;
    }
    return cutSegments(*chain->getOutputSignal(), stages, layout);
}
