#include "signal/detection/OnlineWaveletQRSDetector.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "signal/core/ExtendedPrecision.h"
#include "signal/wavelets/WaveletFilters.h"

using ExtendedPrecision::offsetPosition;
using ExtendedPrecision::PositionOffset;
using ExtendedPrecision::product;
using ExtendedPrecision::truncatedProduct;

namespace {

// Scale indices: scale 2^(k + 1).
constexpr int kW2 = 1;
constexpr int kW3 = 2;
constexpr int kW4 = 3;

// Threshold factors of scales 2^1 .. 2^4 on the RMS of the last 4 s.
constexpr double kThresholdFactors[4] = {1.0, 1.25, 1.25, 0.5};
constexpr double kThresholdWindowSec = 4.0;
// Markers are searched this far past the processed end, inside the one second
// the detector keeps unprocessed; the scales exist there.
constexpr double kMarkerLookaheadSec = 0.3;
constexpr double kIsolationWindowSec = 0.15;
constexpr double kPairingLimitSec = 0.15;
constexpr double kRefractorySec = 0.15;
constexpr double kSearchBackRRFactor = 1.4;
constexpr double kSearchBackThresholdFactor = 0.7;
constexpr double kRestartSec = 3.0;
constexpr double kMarkerWindowSec = 10.0;
// The scale values kept per channel: the threshold window, the unprocessed
// second, the longest step and the delineation of the previous beat.
constexpr double kScaleHistorySec = 16.0;

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// The scale values of one channel as the detector reads them.
class Scale {
public:
    Scale(const TWaveletScaleHistory& history, int scale) : history_(history), scale_(scale) {}

    int operator()(int n) const { return history_.value(scale_, n); }

    // (w(n-d) < w(n) > w(n+d)) or (w(n-d) > w(n) < w(n+d)).
    bool isExtremum(int n, int d) const
    {
        const int before = (*this)(n - d);
        const int here = (*this)(n);
        const int after = (*this)(n + d);
        return (before < here && here > after) || (before > here && here < after);
    }
    bool isExtremum(int n, int d1, int d2) const { return isExtremum(n, d1) || isExtremum(n, d2); }

private:
    const TWaveletScaleHistory& history_;
    int scale_;
};

// The first sample from `from` to `to` (either direction, both included)
// that satisfies test, or nothing.
template <typename Test>
std::optional<int> firstFrom(int from, int to, Test test)
{
    const int step = to >= from ? 1 : -1;
    for (int n = from;; n += step) {
        if (test(n)) return n;
        if (n == to) return std::nullopt;
    }
}

// The sample, between `from` and `to` in scan order, of the largest extremum
// above level (positive) or the most negative below -level (negative): each
// extremum that beats the best so far (which starts at the level) is kept.
std::optional<int> strongestExtremum(const Scale& w, int from, int to, double level, bool positive)
{
    std::optional<int> best;
    double bestValue = positive ? level : -level;
    firstFrom(from, to, [&](int n) {
        if (!w.isExtremum(n, 2, 3)) return false;
        const int v = w(n);
        if (positive ? v > bestValue : v < bestValue) {
            bestValue = v;
            best = n;
        }
        return false;
    });
    return best;
}

// Of two samples either side of a zero crossing of w, the one nearer zero
// (the later one on equal magnitudes): z - 1 when |w(z)| >= |w(z - 1)|, else z.
int nearerZero(const Scale& w, int z)
{
    return std::abs(static_cast<long long>(w(z))) >= std::abs(static_cast<long long>(w(z - 1))) ? z - 1 : z;
}

// The largest positive and most negative extremum (distance 2) of scale 2^4
// whose magnitude is above level, from `from` to `to` included.
struct WaveExtrema {
    std::optional<int> positive;
    std::optional<int> negative;
};

WaveExtrema waveExtrema(const Scale& w4, int from, int to, long double level)
{
    WaveExtrema found;
    int largest = 0;
    int smallest = 0;
    for (int m = from; m <= to; ++m) {
        const int v = w4(m);
        if (std::abs(static_cast<long double>(v)) <= level || !w4.isExtremum(m, 2)) continue;
        if (v > largest) {
            largest = v;
            found.positive = m;
        }
        if (v < smallest) {
            smallest = v;
            found.negative = m;
        }
    }
    return found;
}

}  // namespace

// --- TMarker ---------------------------------------------------------------

template <typename T>
TOnlineWaveletQRSDetector<T>::TMarker::TMarker(int capacity, int offset)
    : capacity_(std::max(capacity, 1)),
      offset_(offset),
      mask_(std::bit_ceil(2 * static_cast<unsigned>(capacity_)) - 1),
      values_(static_cast<std::size_t>(mask_) + 1, 0)
{
}

template <typename T>
void TOnlineWaveletQRSDetector<T>::TMarker::set(int sample, int marker)
{
    if (isAddressable(sample)) values_[slot(sample)] = static_cast<signed char>(sign(marker));
}

template <typename T>
void TOnlineWaveletQRSDetector<T>::TMarker::shift(int n)
{
    if (n <= 0) return;
    // The samples that enter the window take the slots of samples that left it long ago or just now.
    const long long cleared = std::min<long long>(n, static_cast<long long>(mask_) + 1);
    for (long long k = 0; k < cleared; ++k)
        values_[slot(static_cast<int>(offset_ + capacity_ + k))] = 0;
    offset_ += n;
}

template <typename T>
TOnlineWaveletQRSDetector<T>::TChannelState::TChannelState(double rate, int bits, int startPosition)
    : markers(truncatedProduct(kMarkerWindowSec, rate), startPosition),
      rate(rate),
      sampleTime(1.0 / rate),
      bits(bits),
      lastProcessed(startPosition),
      searchedTo(startPosition)
{
}

// --- life cycle ----------------------------------------------------------------

template <typename T>
void TOnlineWaveletQRSDetector<T>::start(TSignal* signal, double startTime, double endTime)
{
    TOnlineQRSDetector::start(signal, startTime, endTime);
    const int rate = signal->getSampleRate();
    const int channels = signal->getChannelCount();
    const int blockSize = signal->getBlockSize();
    setDelay(rate);
    std::array<TSignal*, kScales> scales{};
    for (int k = 0; k < kScales; ++k) {
        scaleSignals_[k] = std::make_unique<TBufferedSignal<double>>(blockSize, 10 * blockSize, channels, rate);
        const WaveletFilters::Filter& filter = WaveletFilters::kFilters[static_cast<std::size_t>(k)];
        scaleFilters_[k] =
            std::make_unique<TConvolutionStreamFilter<T, double>>(filter.coefficients, filter.length, filter.delay);
        scaleFilters_[k]->setInput(signal, 0);
        scaleFilters_[k]->setOutput(scaleSignals_[k].get());
        scales[k] = scaleSignals_[k].get();
    }
    const int startPosition = signal->timeToSample(startTime);
    states_.clear();
    histories_.clear();
    for (int c = 0; c < channels; ++c) {
        states_.emplace_back(rate, signal->getBits(), startPosition);
        histories_.emplace_back(truncatedProduct(kScaleHistorySec, rate));
        histories_.back().setSource(scales, c);
    }
}

template <typename T>
void TOnlineWaveletQRSDetector<T>::stop()
{
    states_.clear();
    histories_.clear();
    for (auto& filter : scaleFilters_)
        filter.reset();
    for (auto& scale : scaleSignals_)
        scale.reset();
    TOnlineQRSDetector::stop();
}

template <typename T>
int TOnlineWaveletQRSDetector<T>::detectChannel(int channel, int from, int to, std::span<BeatData> out)
{
    // Only the first channel of a step finds new input to filter.
    for (auto& filter : scaleFilters_)
        filter->process();
    TWaveletScaleHistory& scales = histories_[static_cast<std::size_t>(channel)];
    scales.update();
    return detectLead(states_[static_cast<std::size_t>(channel)], from, to, scales, out);
}

// --- detection --------------------------------------------------------------------

template <typename T>
int TOnlineWaveletQRSDetector<T>::detectLead(TChannelState& state, int from, int to, TWaveletScaleHistory& scales,
                                             std::span<BeatData> out)
{
    const double rate = state.rate;
    const auto& energy = scales.energies(offsetPosition(to, -kThresholdWindowSec, rate), to);
    Thresholds t{};
    const double windowSamples = static_cast<double>(product(kThresholdWindowSec, rate));
    for (int k = 0; k < kScales; ++k)
        t[k] = std::sqrt(static_cast<double>(energy[k]) / windowSamples) * kThresholdFactors[k];

    const int searchEnd = offsetPosition(to, kMarkerLookaheadSec, rate);
    const long double flatLimit = product(0.005, std::ldexp(1.0, state.bits));
    const bool flat = std::all_of(t.begin(), t.end(), [&](double v) { return v <= flatLimit; });
    if (to > product(kThresholdWindowSec, rate) && flat) {
        // The call's own samples go unsearched; those ahead of it wait for a call with a signal.
        state.markers.shift(to - from);
        state.searchedTo = std::max(state.searchedTo, to);
        return 0;
    }

    searchMarkers(state, scales, std::max(from, state.searchedTo), searchEnd, t);
    state.searchedTo = std::max(state.searchedTo, searchEnd);
    eraseIsolated(state, from, to);
    eraseRedundant(state, scales, from, to);

    int count = 0;
    if (from - state.lastProcessed > product(kRestartSec, rate)) {
        // The channel starts afresh after a long silence; the beat it was
        // holding back is reported first, delineated as before a late next beat.
        if (state.rPresent && count < static_cast<int>(out.size()))
            delineateBeat(state, scales, t, state.previousR, from, state.meanRR, out[count++]);
        state.lastProcessed = from;
        state.pairingActive = false;
        state.rPresent = false;
        state.endPresent = false;
    }

    count = pairMarkers(state, scales, t, to, out, count);
    state.markers.shift(to - from);
    return count;
}

template <typename T>
int TOnlineWaveletQRSDetector<T>::pairMarkers(TChannelState& state, TWaveletScaleHistory& scales, const Thresholds& t,
                                              int to, std::span<BeatData> out, int count)
{
    TMarker& markers = state.markers;
    const double rate = state.rate;
    const Scale w2(scales, kW2);
    // The first marked sample after x and before to; to when none.
    auto nextMarker = [&](int x) {
        for (int y = x + 1; y < to; ++y) {
            if (markers.get(y) != 0) return y;
        }
        return to;
    };

    if (!state.pairingActive) {
        const int first = nextMarker(state.lastProcessed);
        if (first >= to) return count;
        state.currentMarker = first;
        state.pairingActive = true;
    }
    const long double pairingLimit = product(kPairingLimitSec, rate);
    bool searchedBack = false;
    while (state.pairingActive) {
        const int j = state.currentMarker;
        int i = nextMarker(j);
        if (i >= to) break;  // j stays current for the next call
        if (markers.get(i) == markers.get(j) || i - j >= pairingLimit) {
            markers.set(j, 0);
            state.currentMarker = i;
            continue;
        }

        // j and i pair: the R lies at the zero crossing of scale 2^2 between them.
        int r = (j + i) / 2;
        const bool falling = markers.get(j) > markers.get(i);
        int w = j;
        while (w <= i && (falling ? w2(w) >= 0 : w2(w) <= 0))
            ++w;
        if (falling ? w2(w) < 0 : w2(w) > 0) r = w;

        const double rr = state.rPresent ? (r - state.previousR) / rate : 0.0;
        if (rr > 0 && rr < kRefractorySec) {
            markers.set(j, 0);
            markers.set(i, 0);
        } else if (!searchedBack && rr > product(kSearchBackRRFactor, state.meanRR)) {
            // A long gap: search it again with lower thresholds, then pair afresh after the previous beat.
            Thresholds lower = t;
            for (double& v : lower)
                v = static_cast<double>(product(kSearchBackThresholdFactor, v));
            findModulusMaxima(state, scales, offsetPosition(state.previousR, kRefractorySec, rate),
                              offsetPosition(r, -kRefractorySec, rate), lower);
            i = state.previousR;
            while (i < to && markers.get(i) == 0)
                ++i;
            searchedBack = true;
        } else {
            if (state.rPresent && count < static_cast<int>(out.size()))
                delineateBeat(state, scales, t, state.previousR, r, state.meanRR, out[count++]);
            state.previousR = r;
            state.rPresent = true;
            searchedBack = false;
            if (rr > 0.15 && rr < 2) state.meanRR = static_cast<double>(product(0.8, state.meanRR) + product(0.2, rr));
        }

        state.lastProcessed = i;
        state.currentMarker = nextMarker(i);
        if (state.currentMarker >= to) state.pairingActive = false;
    }
    return count;
}

template <typename T>
void TOnlineWaveletQRSDetector<T>::findModulusMaxima(TChannelState& state, const TWaveletScaleHistory& scales, int from,
                                                     int to, const Thresholds& t)
{
    searchMarkers(state, scales, from, to, t);
    eraseIsolated(state, from, to);
    eraseRedundant(state, scales, from, to);
}

template <typename T>
void TOnlineWaveletQRSDetector<T>::searchMarkers(TChannelState& state, const TWaveletScaleHistory& scales, int from,
                                                 int to, const Thresholds& t)
{
    const Scale w2(scales, kW2);
    const Scale w3(scales, kW3);
    const Scale w4(scales, kW4);
    const PositionOffset after(state.crossScaleWindow, state.rate);
    const PositionOffset before(-state.crossScaleWindow, state.rate);
    // A modulus maximum of scale 2^4, confirmed by one of scale 2^3 of the
    // same sign near it, and that by one of scale 2^2 near it: a marker.
    for (int i = from; i < to; ++i) {
        const int v4 = w4(i);
        if (std::abs(static_cast<double>(v4)) < t[kW4] || !w4.isExtremum(i, 2)) continue;
        const int last3 = after.from(i);
        for (int f = before.from(i); f <= last3; ++f) {
            const int v3 = w3(f);
            if (sign(v3) != sign(v4) || std::abs(static_cast<double>(v3)) < t[kW3] || !w3.isExtremum(f, 2, 3)) continue;
            const int last2 = after.from(f);
            for (int j = before.from(f); j <= last2; ++j) {
                const int v2 = w2(j);
                if (sign(v2) != sign(v3) || std::abs(static_cast<double>(v2)) < t[kW2]) continue;
                if (w2.isExtremum(j, 2, 3) || w2.isExtremum(j, 4)) state.markers.set(j, sign(v2));
            }
        }
    }
}

template <typename T>
void TOnlineWaveletQRSDetector<T>::eraseIsolated(TChannelState& state, int from, int to)
{
    TMarker& markers = state.markers;
    const PositionOffset after(kIsolationWindowSec, state.rate);
    const PositionOffset before(-kIsolationWindowSec, state.rate);
    for (int i = from; i < to; ++i) {
        const int marker = markers.get(i);
        if (marker == 0) continue;
        const int last = after.from(i);
        bool opposed = false;
        for (int k = before.from(i); k <= last && !opposed; ++k)
            opposed = markers.get(k) == -marker;
        if (!opposed) markers.set(i, 0);
    }
}

template <typename T>
void TOnlineWaveletQRSDetector<T>::eraseRedundant(TChannelState& state, const TWaveletScaleHistory& scales, int from,
                                                  int to)
{
    TMarker& markers = state.markers;
    const Scale w3(scales, kW3);
    const PositionOffset after(state.sameSignWindow, state.rate);
    const PositionOffset before(-state.sameSignWindow, state.rate);
    for (int l = from; l < to; ++l) {
        const int marker = markers.get(l);
        if (marker == 0) continue;
        // Of two same-sign markers within the window the one with the larger scale 2^3 value stays.
        const int last = after.from(l);
        for (int i = before.from(l); i <= last; ++i) {
            if (i == l || markers.get(i) != marker) continue;
            if (std::abs(static_cast<long long>(w3(l))) < std::abs(static_cast<long long>(w3(i)))) {
                markers.set(l, 0);
                break;
            }
            markers.set(i, 0);
        }
    }
}

// --- delineation ---------------------------------------------------------------------

template <typename T>
int TOnlineWaveletQRSDetector<T>::delineateBeat(TChannelState& state, const TWaveletScaleHistory& scales,
                                                const Thresholds& t, int b, int c, double d, BeatData& record)
{
    const double rate = state.rate;
    const Scale w2(scales, kW2);
    const Scale w3(scales, kW3);
    const Scale w4(scales, kW4);
    const double k2 = static_cast<double>(product(0.1, t[kW2]));
    auto at = [&](int position, double seconds) { return offsetPosition(position, seconds, rate); };
    // position + a × rate + b × rate, both products in extended precision.
    auto at2 = [&](int position, double a, double b2) {
        return offsetPosition(position, product(a, rate) + product(b2, rate));
    };

    record = BeatData{};
    record.fiducial = b;

    // QRS: the largest positive and negative modulus maxima of scale 2^2 within 0.1 s of b.
    std::optional<int> p;
    std::optional<int> n;
    int largest = 0;
    int smallest = 0;
    for (int m = at(b, -0.1), last = at(b, 0.1); m <= last; ++m) {
        if (!w2.isExtremum(m, 2, 3)) continue;
        const int v = w2(m);
        if (v > largest) {
            largest = v;
            p = m;
        } else if (v < smallest) {
            smallest = v;
            n = m;
        }
    }

    const bool delineated = p && n;
    int qrsOnset = 0;
    int qrsEnd = 0;
    if (delineated && *n < *p) {
        // Main deflection positive: falling slope after rising slope.
        record.qrsPolarity = 1;
        const int z = firstFrom(*n, *p, [&](int s) { return w2(s) > 0; }).value_or(*p + 1);
        record.R = nearerZero(w2, z);
        const auto g = strongestExtremum(w2, *p, at(*p, 0.05), k2, false);
        if (g && *g > *p) {
            qrsEnd = at(*g, 0.005);
            if (const auto s = firstFrom(*p, *g, [&](int x) { return w2(x) < 0; })) record.S = *s - 1;
        } else {
            qrsEnd = at2(*p, 0.05, -0.01);
        }
        const auto q = strongestExtremum(w2, *n, at(*n, -0.05), k2, true);
        if (q && *q < *n) {
            qrsOnset = at(*q, -0.005);
            if (const auto s = firstFrom(*n, *q, [&](int x) { return w2(x) > 0; })) record.Q = *s + 1;
        } else {
            qrsOnset = at2(*n, -0.05, 0.01);
        }
    } else if (delineated) {
        // Main deflection negative.
        record.qrsPolarity = -1;
        const int z = firstFrom(*p, *n, [&](int s) { return w2(s) < 0; }).value_or(*n + 1);
        const int main = nearerZero(w2, z);
        std::optional<int> rBefore;
        std::optional<int> rAfter;
        const auto o = strongestExtremum(w2, *p, at(*p, -0.05), k2, false);
        if (o && *o < *p) {
            qrsOnset = at(*o, -0.005);
            if (const auto s = firstFrom(*p, *o, [&](int x) { return w2(x) < 0; })) rBefore = *s + 1;
        } else {
            qrsOnset = at2(*p, -0.05, 0.01);
        }
        const auto h = strongestExtremum(w2, *n, at(*n, 0.05), k2, true);
        if (h && *h > *n) {
            qrsEnd = at(*h, 0.005);
            if (const auto s = firstFrom(*n, *h, [&](int x) { return w2(x) > 0; })) rAfter = *s - 1;
        } else {
            qrsEnd = at2(*n, 0.05, -0.01);
        }
        if (rBefore) {
            record.R = *rBefore;
            record.S = main;
        } else if (rAfter) {
            record.Q = main;
            record.R = *rAfter;
        } else {
            record.Q = record.S = main;  // a QS complex
        }
    }

    // P wave on scale 2^4, between the end of the previous beat (or 0.25 s before the QRS) and the QRS onset.
    int pFrom = 0;
    if (state.endPresent && state.beatEnd - b > -product(0.3, rate)) {
        pFrom = at(state.beatEnd, 0.05);
    } else if (delineated) {
        pFrom = at(qrsOnset, -0.25);
    } else {
        pFrom = at(b, -0.3);
    }
    const int pTo = delineated ? at(qrsOnset, -0.005) : at(b, -0.05);
    const WaveExtrema pWave = waveExtrema(w4, pFrom, pTo, product(0.3, t[kW4]));
    if (pWave.positive && pWave.negative) {
        const bool upright = *pWave.negative < *pWave.positive;
        record.pPolarity = upright ? 1 : -1;
        const int e = upright ? firstFrom(*pWave.positive, *pWave.negative, [&](int x) { return w4(x) < 0; }).value()
                              : firstFrom(*pWave.negative, *pWave.positive, [&](int x) { return w4(x) > 0; }).value();
        record.P = std::abs(static_cast<long long>(w4(e))) >= std::abs(static_cast<long long>(w4(e + 1))) ? e + 1 : e;
    }

    // T wave on scale 2^4, ending before the last 0.1 s ahead of the next R.
    const int tFrom = at(b, 0.1);
    const int beforeNext = at(c, -0.1);
    int tTo = 0;
    if (c - b < product(0.1, rate) + product(0.35, rate)) {
        tTo = beforeNext;
    } else {
        tTo = std::min(d >= 0.7 ? at(b, 0.4) : at(b, 0.5 * d), beforeNext);
    }
    const WaveExtrema tWave = waveExtrema(w4, tFrom, tTo, product(0.5, t[kW4]));
    std::optional<int> tEnd;
    if (tWave.positive && tWave.negative) {
        const bool upright = *tWave.negative < *tWave.positive;
        const int first = upright ? *tWave.negative : *tWave.positive;
        const int second = upright ? *tWave.positive : *tWave.negative;
        record.tPolarity = upright ? 1 : -1;
        if (const auto z = firstFrom(first, second, [&](int x) { return upright ? w4(x) > 0 : w4(x) < 0; })) {
            record.T = nearerZero(w4, *z);
            tEnd = at(second, 0.02);
        }
    }

    // Isoelectric point: walking back from the Q (or R) until scales 2^4 and 2^3 are flat.
    if (BeatData::isPresent(record.R)) {
        const bool hasQ = BeatData::isPresent(record.Q);
        const int x = hasQ ? record.Q : record.R;
        const int lower = at(x, hasQ ? -0.1 : -0.2);
        int s = at(x, hasQ ? -0.01 : -0.02);
        while (s > lower) {
            if (std::abs(static_cast<long long>(w4(s - 1)) - w4(s + 1)) / 2 == 0) break;
            if (std::abs(static_cast<long long>(w3(s - 1)) - w3(s + 1)) / 2 == 0) break;
            --s;
        }
        if (s > lower) record.baseline = s;
    }

    int end = 0;
    if (tEnd) {
        end = *tEnd;
    } else if (delineated) {
        end = at(qrsEnd, 0.3);
    } else {
        end = at(b, 0.4);
    }
    state.beatEnd = end;
    state.endPresent = true;
    return end;
}

template class TOnlineWaveletQRSDetector<short>;
