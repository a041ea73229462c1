/*
 * Turns the wave detections of single leads into beats while the signal is still growing. After
 * start, each process call runs detectChannel on the stretch not yet analysed; mergeDetections
 * queues the results and groups those of nearby position across leads, finishBeats rejects, holds
 * or accepts each group, and emitBeat stores the beat and tells the observers. lastBeat_,
 * heldBeat_ and the RR averager carry the rhythm from one group to the next, so groups must come
 * in time order. stop releases the averager, whose absence makes process do nothing until the next
 * start.
 */
#include "signal/detection/OnlineQRSDetector.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "signal/beats/BeatList.h"
#include "signal/core/ExtendedPrecision.h"
#include "signal/detection/OnlineQRSDetectorObserver.h"
#include "trace/Traza.h"

using ExtendedPrecision::offsetPosition;
using ExtendedPrecision::product;
using ExtendedPrecision::truncatedProduct;

namespace {

constexpr int kRRAveragerSize = 8;

// Taps 0 to 23 of the symmetric smoothing kernel; tap k equals tap 47 - k.
constexpr double kSmoothingHalf[TOnlineQRSDetector::kSmoothingTaps / 2] = {
    -0.00416575, -0.00435634, -0.00486754, -0.00561775, -0.0064733, -0.00725617, -0.00775638, -0.00774813,
    -0.00700871, -0.00533848, -0.00258033, 0.00136292,  0.00651498, 0.01281743,  0.02012703,  0.02821945,
    0.03679935,  0.04551617,  0.05398476,  0.06180921,  0.06860835, 0.0740408,   0.07782786,  0.07977242,
};

// A time plus a double constant, summed in extended precision like every
// other time of the detector.
double plus(double seconds, double constant)
{
    return static_cast<double>(static_cast<long double>(seconds) + constant);
}

}  // namespace

// Leaves fiducial alone: checkLeadQuality clears a bad lead, and setBeatSpan still averages the
// shared fiducial over the leads afterwards.
void TOnlineQRSDetector::BeatData::clear()
{
    P = Q = R = S = T = baseline = kAbsent;
    pPolarity = qrsPolarity = tPolarity = 0;
}

TOnlineQRSDetector::TAverager::TAverager(int size) : values_(static_cast<std::size_t>(std::max(size, 1)), 0.0) {}

// Returns the mean of the values held before this one; the new value, which replaces the oldest,
// counts from the next call. Only positive entries enter, so unfilled slots do not pull the mean
// down. Example: holding 0.8, 1.0 and zeros, add(0.6) returns 0.9, and the call after it returns
// 0.8.
double TOnlineQRSDetector::TAverager::add(double value)
{
    double sum = 0.0;
    int positive = 0;
    for (double v : values_) {
        if (v > 0) {
            sum += v;
            ++positive;
        }
    }
    const double mean = positive > 0 ? sum / positive : 0.0;
    values_[static_cast<std::size_t>(position_)] = value;
    position_ = (position_ + 1) % static_cast<int>(values_.size());
    lastMean_ = mean;
    return mean;
}

void TOnlineQRSDetector::TAverager::reset()
{
    std::fill(values_.begin(), values_.end(), 0.0);
    position_ = 0;
    lastMean_ = 0.0;
}

int TOnlineQRSDetector::TAverager::countPositive() const
{
    return static_cast<int>(std::count_if(values_.begin(), values_.end(), [](double v) { return v > 0; }));
}

VectorPropio TOnlineQRSDetector::smoothingKernel()
{
    VectorPropio kernel(kSmoothingTaps);
    for (int k = 0; k < kSmoothingTaps / 2; ++k) {
        *kernel.at(k) = kSmoothingHalf[k];
        *kernel.at(kSmoothingTaps - 1 - k) = kSmoothingHalf[k];
    }
    return kernel;
}

TOnlineQRSDetector::TOnlineQRSDetector() : smoothing_(smoothingKernel()) {}

TOnlineQRSDetector::~TOnlineQRSDetector() = default;

void TOnlineQRSDetector::start(TSignal* signal, double startTime, double endTime)
{
    assert(signal != nullptr);
    // Empties the queues too, so detections left from an earlier run cannot join the beats of the
    // new one.
    stop();
    signal_ = signal;
    position_ = signal->timeToSample(startTime);
    beatCounter_ = 0;
    waitCount_ = 0;
    startTime_ = startTime;
    // 0 stands for no end limit: finishBeats tests the end only when endTime_ > 0.
    endTime_ = endTime > startTime ? endTime : 0.0;
    rrAverager_ = std::make_unique<TAverager>(kRRAveragerSize);
    lastAveragerUpdate_ = 0;
    lastBeat_.reset();
    heldBeat_.reset();
    detections_.assign(static_cast<std::size_t>(signal->getChannelCount()),
                       std::vector<BeatData>(static_cast<std::size_t>(signal->getBlockSize())));
}

void TOnlineQRSDetector::stop()
{
    for (auto& queue : queues_)
        queue.clear();
    rrAverager_.reset();
    detections_.clear();
}

void TOnlineQRSDetector::process()
{
    if (!rrAverager_) return;
    // The last delay_ samples are left for a later call.
    const int end = signal_->getSampleCount() - delay_;
    if (end <= position_) return;
    std::vector<int> counts(detections_.size(), 0);
    for (std::size_t c = 0; c < detections_.size(); ++c) {
        const int count = detectChannel(static_cast<int>(c), position_, end, detections_[c]);
        assert(count >= 0 && count <= static_cast<int>(detections_[c].size()));
        // In builds without asserts this clamp is what keeps mergeDetections from copying past the
        // buffer.
        counts[c] = std::clamp(count, 0, static_cast<int>(detections_[c].size()));
    }
    mergeDetections(counts);
    // Moved only after the merge, so getCurrentTime, as read by updateMeanRR during it, gives the
    // start of this stretch, not its end.
    position_ = end;
}

double TOnlineQRSDetector::getCurrentTime() const
{
    return signal_ != nullptr ? signal_->sampleToTime(position_) : 0.0;
}

double TOnlineQRSDetector::getDelay() const
{
    return signal_ != nullptr ? signal_->sampleToTime(delay_) : 0.0;
}

void TOnlineQRSDetector::addObserver(IOnlineQRSDetectorObserver* observer)
{
    observers_.add(observer);
}

void TOnlineQRSDetector::removeObserver(IOnlineQRSDetectorObserver* observer)
{
    observers_.remove(observer);
}

// Leads whose queue front lies within 75 ms of the earliest front form one beat. Each pass removes
// at least that earliest front, so the loop ends. Only fronts are compared, so detections must be
// in ascending position within a lead.
void TOnlineQRSDetector::mergeDetections(const std::vector<int>& counts)
{
    const int channels = static_cast<int>(counts.size());
    for (int c = 0; c < channels; ++c) {
        const auto& out = detections_[static_cast<std::size_t>(c)];
        queues_[c].insert(queues_[c].end(), out.begin(), out.begin() + counts[static_cast<std::size_t>(c)]);
    }

    // Detections within the refractory period of the last beat can never make a beat.
    if (lastBeat_ && lastBeat_->getLeadValue(0, TBeat::fiducialColumn) > 0) {
        const int refractoryEnd = signal_->timeToSample(lastBeat_->getLeadValue(0, TBeat::fiducialColumn) + 0.2);
        for (int c = 0; c < channels; ++c) {
            while (!queues_[c].empty() && queues_[c].front().fiducial < refractoryEnd)
                queues_[c].pop_front();
        }
    }

    const int window = truncatedProduct(0.075, signal_->getSampleRate());
    auto anyQueueHoldsTwo = [&] {
        return std::any_of(queues_.begin(), queues_.begin() + channels, [](const auto& q) { return q.size() >= 2; });
    };
    // A second detection in some lead shows that the signal has moved on, so the group at the
    // fronts can be closed; until then a lone detection waits in its queue.
    while (anyQueueHoldsTwo()) {
        int candidates = 0;
        int earliest = 0;
        for (int c = 0; c < channels; ++c) {
            if (queues_[c].empty()) continue;
            if (candidates == 0 || queues_[c].front().fiducial < earliest) earliest = queues_[c].front().fiducial;
            ++candidates;
        }
        // Few channels have seen this beat yet: give the others up to two more steps to report it.
        if (channels > 4 && candidates <= channels / 2 && waitCount_ < 2) {
            // Returning leaves the queues as they are for the next call to extend. With 12
            // channels, 6 or fewer non-empty queues cause the wait.
            ++waitCount_;
            return;
        }
        waitCount_ = 0;

        std::array<BeatData, TSignal::kMaxChannels> records{};
        std::array<bool, TSignal::kMaxChannels> grouped{};
        std::vector<int> fiducials;
        for (int c = 0; c < channels; ++c) {
            if (queues_[c].empty() || queues_[c].front().fiducial - earliest > window) continue;
            grouped[c] = true;
            records[c] = queues_[c].front();
            fiducials.push_back(queues_[c].front().fiducial);
        }
        std::sort(fiducials.begin(), fiducials.end());
        // The median resists a lead with a stray position; an even count takes the upper middle,
        // so 100, 102, 104, 130 gives 104. The list is never empty, as the earliest front lies
        // within its own window.
        const int fiducial = fiducials[fiducials.size() / 2];
        // Ungrouped leads get it too: finishBeats reads the beat's position from records[0],
        // whether or not lead 0 saw the beat.
        for (int c = 0; c < channels; ++c)
            records[c].fiducial = fiducial;

        finishBeats(records, grouped);

        // Popped whatever finishBeats decided, so a rejected group is not offered again.
        for (int c = 0; c < channels; ++c) {
            if (grouped[c]) queues_[c].pop_front();
        }
    }
}

// The order matters: checkLeadQuality clears bad leads before detectionRatio counts detections,
// and a held beat is settled before the new one is emitted, so beats reach the list in time order.
// A rejected candidate returns early and leaves lastBeat_ as it was.
void TOnlineQRSDetector::finishBeats(std::array<BeatData, TSignal::kMaxChannels>& records,
                                     const std::array<bool, TSignal::kMaxChannels>& grouped)
{
    if (beatList_ == nullptr) return;
    const double rate = signal_->getSampleRate();
    const int fiducial = records[0].fiducial;
    const double t = timeOf(fiducial);

    if (t < startTime_ || (endTime_ > 0 && t > endTime_)) return;
    // The refractory and held-beat limits are taken between sample positions
    // (L + 0.2 >= t with both times on the sample grid), so a candidate
    // exactly 0.2 s after the last beat is dropped at every position.
    if (lastBeat_ && lastBeat_->getLeadValue(0, TBeat::fiducialColumn) > 0) {
        const int last = signal_->timeToSample(lastBeat_->getLeadValue(0, TBeat::fiducialColumn));
        if (fiducial <= offsetPosition(last, 0.2, rate)) return;
    }
    if (heldBeat_ && heldBeat_->getLeadValue(0, TBeat::fiducialColumn) > 0) {
        const int held = signal_->timeToSample(heldBeat_->getLeadValue(0, TBeat::fiducialColumn));
        if (fiducial <= offsetPosition(held, 0.15, rate)) heldBeat_.reset();
    }

    const auto good = checkLeadQuality(records);
    const double r = detectionRatio(records, good);
    const bool manyChannels = signal_->getChannelCount() >= 12;
    if (r < (manyChannels ? 0.3 : 0.2)) return;

    std::vector<double> leadRRs;
    TBeat beat = measureBeat(fiducial, records, grouped, leadRRs);
    // leadRRs is sorted, so this is the median, which one lead with a misplaced R hardly moves; 0
    // when no lead gave a positive interval.
    const double rr = leadRRs.empty() ? 0.0 : leadRRs[leadRRs.size() / 2];
    beat.setBeatValue(TBeat::rrValue, rr);
    beat.setBeatValue(TBeat::meanRRValue, rr);
    beat.setBeatValue(TBeat::heartRateValue, rr > 0 ? 60.0 / rr : 0.0);

    if (beatCounter_ == 0) {
        emitBeat(beat);
        lastBeat_ = beat;
        return;
    }

    // An early beat seen by few leads is dropped, or held until the next beat tells whether it was real.
    const double lastMeanRR = lastBeat_ ? lastBeat_->getBeatValue(TBeat::meanRRValue) : 0.0;
    bool held = false;
    if (r < 0.6 && rr > 0 && rr < 1 && lastMeanRR > 0 && lastMeanRR < 2) {
        const bool fewLeads = r < 0.4;
        // With a mean of 0.8 s and r = 0.5, an RR under 0.40 s is dropped, one from 0.40 to under
        // 0.60 s is held and a longer one accepted. With r = 0.35 the limits rise to 0.48 and 0.68
        // s.
        if (rr < product(fewLeads ? 0.6 : 0.5, lastMeanRR)) return;
        held = rr < product(fewLeads ? 0.85 : 0.75, lastMeanRR);
    }

    if (heldBeat_) {
        TBeat previous = *heldBeat_;
        heldBeat_.reset();
        // lastBeat_ was not moved to the held beat, so rr spans both intervals. Example: mean 0.8
        // s, held beat 0.5 s and this one 1.5 s after lastBeat_: q = 1.875, the held beat is
        // confirmed and this beat's rrValue becomes 1.0 s.
        const double q = rr > 0 && lastMeanRR > 0 ? rr / lastMeanRR : 0.0;
        if (q > 1.7 && q < 4) {
            // The held beat split a long interval: it was real.
            emitBeat(previous);
            beat.setBeatValue(TBeat::rrValue, rr - previous.getBeatValue(TBeat::rrValue));
            lastBeat_ = previous;
        } else {
            // Still emitted, though marked with class -1 and invalid, so it can take a beat number
            // like the others; lastBeat_ is not moved to it.
            previous.setClassId(-1);
            previous.setValid(false);
            emitBeat(previous);
        }
    }

    updateMeanRR(beat, rr, !held);

    if (held) {
        heldBeat_ = beat;
    } else {
        emitBeat(beat);
        lastBeat_ = beat;
    }
}

// Judges each lead around the fiducial and empties the waves of one that is clipped or nearly
// flat, so that it counts neither as detected nor as usable. Positions outside the signal read as
// 0, so windows at its start need no special case.
std::array<bool, TSignal::kMaxChannels> TOnlineQRSDetector::checkLeadQuality(
    std::array<BeatData, TSignal::kMaxChannels>& records)
{
    std::array<bool, TSignal::kMaxChannels> good{};
    const int channels = signal_->getChannelCount();
    if (channels <= 1) return good;
    const int rate = signal_->getSampleRate();
    // The clamp keeps the shift below defined for stores of doubles, whose 64 bits would exceed
    // it.
    const int bits = std::clamp(signal_->getBits(), 0, 62);
    // 1/32 of the converter's span: 2048 counts for 16 bits, 128 for 12.
    const long long lowLimit = (1LL << bits) >> 5;
    const int fiducial = records[0].fiducial;

    // At 500 Hz the clipping test reads the 500 samples from fiducial - 250, and the level test
    // the 1500 samples from fiducial - 1000.
    const int clipLength = truncatedProduct(1.0, rate);
    const int clipStart = offsetPosition(fiducial, -0.5, rate);
    const int levelLength = truncatedProduct(3.0, rate);
    const int levelStart = offsetPosition(fiducial, -2.0, rate);
    const int kernelHalf = kSmoothingTaps / 2;
    for (int c = 0; c < channels; ++c) {
        VectorPropio second(clipLength);
        signal_->getSamples(c, clipStart, clipLength, second.getData());
        if (second.isClipped(rate, bits)) {
            records[c].clear();
            continue;
        }
        VectorPropio window(levelLength);
        signal_->getSamples(c, levelStart, levelLength, window.getData());
        if (!smoothedSpanReaches(window, kernelHalf, static_cast<double>(lowLimit))) {
            records[c].clear();
            continue;
        }
        good[c] = true;
    }
    return good;
}

bool TOnlineQRSDetector::smoothedSpanReaches(const VectorPropio& window, int kernelHalf, double limit) const
{
    // The smoothed window is the convolution advanced by kernelHalf, its last kernelHalf elements zeros: its
    // extremes are those of the convolution from kernelHalf on and of a zero. The convolution is formed a stretch
    // at a time and the answer given once the extremes so far span the limit: the whole window's extremes lie
    // outside them, and a span, rounded, cannot shrink as its ends move apart. A lead with a beat in its window
    // answers at that beat, long before the window's end.
    constexpr int kStretch = 64;
    const int count = window.getCount() + smoothing_.getCount() - 1;
    double stretch[kStretch];
    double min = 0.0;
    double max = 0.0;
    for (int begin = kernelHalf; begin < count; begin += kStretch) {
        const int end = std::min(count, begin + kStretch);
        VectorPropio::convolvePart(window, smoothing_, begin, end, stretch);
        // A first element that is not a number leaves both extremes so, and the span reaches any limit.
        if (begin == kernelHalf && std::isnan(stretch[0])) return true;
        for (int k = 0; k < end - begin; ++k) {
            min = std::min(min, stretch[k]);
            max = std::max(max, stretch[k]);
        }
        if (!(max - min < limit)) return true;
    }
    return false;
}

// The weight of the detecting leads over that of the good ones, 0 when none is good. With 12 good
// leads the total is 6 + 15 + 30 = 51: a beat in leads 0 to 5 alone gives 6 / 51 = 0.12, under the
// 0.3 finishBeats asks for, while leads 9 to 11 alone give 0.59.
double TOnlineQRSDetector::detectionRatio(const std::array<BeatData, TSignal::kMaxChannels>& records,
                                          const std::array<bool, TSignal::kMaxChannels>& good) const
{
    const int channels = signal_->getChannelCount();
    // With the 12 leads, the precordial leads count for more than the limb leads.
    auto weight = [&](int c) {
        if (channels < 12) return 1;
        if (c < 6) return 1;
        if (c < 9) return 5;
        if (c < 12) return 10;
        return 0;
    };
    int detected = 0;
    int usable = 0;
    for (int c = 0; c < channels; ++c) {
        if (records[c].qrsPolarity != 0) detected += weight(c);
        if (good[c]) usable += weight(c);
    }
    return usable > 0 ? static_cast<double>(detected) / usable : 0.0;
}

// A column whose waves are absent in a lead is left unset. leadRRs receives the positive intervals
// since lastBeat_ in ascending order, ready for the median in finishBeats.
TBeat TOnlineQRSDetector::measureBeat(int fiducial, const std::array<BeatData, TSignal::kMaxChannels>& records,
                                      const std::array<bool, TSignal::kMaxChannels>& grouped,
                                      std::vector<double>& leadRRs)
{
    const double t = timeOf(fiducial);
    TBeat beat(beatCounter_, signal_);
    const int channels = signal_->getChannelCount();
    auto present = [](int sample) { return BeatData::isPresent(sample); };
    // The difference of two wave times, each moved by its own margin.
    auto span = [&](int later, double laterMargin, int earlier, double earlierMargin) {
        return static_cast<double>((static_cast<long double>(timeOf(later)) + laterMargin) -
                                   (static_cast<long double>(timeOf(earlier)) + earlierMargin));
    };

    for (int i = 0; i < channels; ++i) {
        const BeatData& d = records[i];
        beat.setLeadValue(i, TBeat::fiducialColumn, t);
        const int waves[] = {d.P, d.Q, d.R, d.S, d.T};
        for (int w = 0; w < 5; ++w) {
            // Relies on the columns of P, Q, R, S and T being consecutive, in the order of waves.
            if (present(waves[w])) beat.setLeadValue(i, TBeat::pWaveColumn + w, timeOf(waves[w]));
        }
        beat.setLeadValue(i, TBeat::pPolarityColumn, d.pPolarity);
        beat.setLeadValue(i, TBeat::qrsPolarityColumn, d.qrsPolarity);
        beat.setLeadValue(i, TBeat::tPolarityColumn, d.tPolarity);
        beat.setLeadValue(i, TBeat::groupedColumn, grouped[i] ? 1 : 0);

        if (present(d.Q) && present(d.S)) {
            // The margins move the start earlier and the end later: Q at 5.00 s and S at 5.06 s
            // give 5.08 - 4.99 = 0.09 s. Without Q, R stands in with a wider margin.
            beat.setLeadValue(i, TBeat::qrsWidthColumn, span(d.S, 0.02, d.Q, -0.01));
        } else if (present(d.R) && present(d.S)) {
            beat.setLeadValue(i, TBeat::qrsWidthColumn, span(d.S, 0.02, d.R, -0.02));
        } else if (present(d.Q) && present(d.R)) {
            beat.setLeadValue(i, TBeat::qrsWidthColumn, span(d.R, 0.02, d.Q, -0.01));
        }
        if (present(d.R)) {
            // An absent baseline reads as a position outside the signal: 0.
            const int base = present(d.baseline) ? signal_->getSample(i, d.baseline) : 0;
            beat.setLeadValue(i, TBeat::qrsAmplitudeColumn, std::abs(signal_->getSample(i, d.R) - base));
        }
        if (present(d.P) && present(d.Q)) beat.setLeadValue(i, TBeat::prColumn, span(d.Q, -0.01, d.P, 0.01));
        if (present(d.Q) && present(d.T)) {
            beat.setLeadValue(i, TBeat::qtColumn, span(d.T, 0.1, d.Q, -0.01));
        } else if (present(d.R) && present(d.T)) {
            beat.setLeadValue(i, TBeat::qtColumn, span(d.T, 0.1, d.R, -0.02));
        }

        if (lastBeat_) {
            double rr = 0.0;
            // R to R when both beats have an R in this lead, otherwise fiducial to fiducial, which
            // measureBeat sets for all leads.
            if (present(d.R) && timeOf(d.R) > 0 && lastBeat_->hasLeadValue(i, TBeat::rWaveColumn)) {
                rr = timeOf(d.R) - lastBeat_->getLeadValue(i, TBeat::rWaveColumn);
            } else {
                rr = t - lastBeat_->getLeadValue(i, TBeat::fiducialColumn);
            }
            if (rr > 0) leadRRs.insert(std::lower_bound(leadRRs.begin(), leadRRs.end(), rr), rr);
        }
    }
    setBeatSpan(beat, records);
    return beat;
}

// Starts from the first of P, Q, R and fiducial that is known and ends from the first of T, S, R
// and fiducial, with a margin that grows as the wave lies further inside the beat. Example: P at
// 4.90 s and T at 5.30 s give 4.85 to 5.40 s, a duration of 0.55 s.
void TOnlineQRSDetector::setBeatSpan(TBeat& beat, const std::array<BeatData, TSignal::kMaxChannels>& records) const
{
    const int channels = signal_->getChannelCount();
    // The mean of one sample field over the channels where it is present; 0 when none.
    auto mean = [&](int BeatData::*field) {
        // 64 bits, as the positions of up to 16 leads can add up past the int range.
        std::int64_t sum = 0;
        int n = 0;
        for (int c = 0; c < channels; ++c) {
            const int sample = records[c].*field;
            if (!BeatData::isPresent(sample)) continue;
            sum += sample;
            ++n;
        }
        return n > 0 ? static_cast<int>(sum / n) : 0;
    };
    const int fiducial = mean(&BeatData::fiducial);
    const int p = mean(&BeatData::P);
    const int q = mean(&BeatData::Q);
    const int r = mean(&BeatData::R);
    const int s = mean(&BeatData::S);
    const int t = mean(&BeatData::T);

    double start = 0.0;
    if (p != 0) {
        start = plus(timeOf(p), -0.05);
    } else if (q != 0) {
        start = plus(timeOf(q), -0.1);
    } else if (r != 0) {
        start = plus(timeOf(r), -0.15);
    } else {
        start = plus(timeOf(fiducial), -0.2);
    }
    double end = 0.0;
    if (t != 0) {
        end = plus(timeOf(t), 0.1);
    } else if (s != 0) {
        end = plus(timeOf(s), 0.15);
    } else if (r != 0) {
        end = plus(timeOf(r), 0.2);
    } else {
        end = plus(timeOf(fiducial), 0.25);
    }
    beat.setTime(start);
    beat.setDuration(end - start);
}

// Once 8 beats are counted and the averager was fed within the last 3, an RR enters only when
// accepted and between 0.7 and 1.4 times the mean: for 0.8 s, between 0.56 and 1.12 s. Otherwise
// an RR between 0 and 2 s enters, held or not. The beat's own RR is not part of the mean it gets.
void TOnlineQRSDetector::updateMeanRR(TBeat& beat, double rr, bool accepted)
{
    double mean = 0.0;
    if (beatCounter_ >= 8 && beatCounter_ - lastAveragerUpdate_ <= 3) {
        mean = rrAverager_->getLastMean();
        const bool plausible = rr > 0 && rr < 2 && product(0.7, mean) < rr && rr < product(1.4, mean);
        if (accepted && (mean == 0 || plausible)) {
            mean = rrAverager_->add(rr);
            lastAveragerUpdate_ = beatCounter_;
        }
    } else {
        // Starting, or the rhythm was lost for more than three beats: start the mean afresh.
        if (beatCounter_ - lastAveragerUpdate_ > 3) rrAverager_->reset();
        if (rr > 0 && rr < 2) {
            mean = rrAverager_->add(rr);
            lastAveragerUpdate_ = beatCounter_;
        }
    }
    beat.setBeatValue(TBeat::meanRRValue, mean);
    // Until 5 s have been analysed and 4 intervals are held the rate stays 0; a mean of 0.8 s then
    // gives 75 beats per minute.
    const bool rateKnown = getCurrentTime() > 5 && rrAverager_->countPositive() >= 4 && mean > 0;
    beat.setBeatValue(TBeat::heartRateValue, rateKnown ? 60.0 / mean : 0.0);
}

void TOnlineQRSDetector::emitBeat(TBeat& beat)
{
    // measureBeat numbered the beat before a held one was emitted; numbering it again here keeps
    // the two from sharing a number.
    beat.setSource(beatCounter_, signal_);
    // A beat the list did not take keeps its number for the next one, so ids
    // stay the beats' indices in a file list and no observer holds a beat
    // the list cannot give back.
    if (beatList_->addBeat(beat) < 0) {
        Traza::instancia()->imprimir(0, "beat %d at %.3f s not stored in the beat list, not announced", beatCounter_,
                                     beat.getLeadValue(0, TBeat::fiducialColumn));
        return;
    }
    ++beatCounter_;
    observers_.notify([&](IOnlineQRSDetectorObserver& observer) { observer.beatDetected(this, beat); });
}
