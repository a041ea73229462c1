#include "signal/beats/BeatDelineator.h"

#include <cassert>
#include <cmath>

#include "platform/Exception.h"
#include "signal/core/ExtendedPrecision.h"

namespace {

constexpr int kRateHz = 250;
// The span of the beat around its R wave that the QRS search reads.
constexpr int kSamplesReadBefore = 40;
constexpr int kSamplesReadAfter = 49;

// Bounds of the searches, in seconds (each taken times the rate in extended precision).
constexpr double kQrsSearchSec = 0.1;
constexpr double kEdgeSearchSec = 0.05;
constexpr double kMainWaveMarginSec = 0.02;
constexpr double kEdgeMarginSec = 0.01;
constexpr double kPSearchSec = 0.2;
constexpr double kPSearchRrShare = 0.4;
constexpr double kPSearchGapSec = 0.005;
constexpr double kPEndMarginSec = 0.02;
constexpr int kFirstPSearchIndex = 2;

constexpr double kQrsThresholdFactor = 1.25;
constexpr double kEdgeLevelShare = 0.1;
constexpr double kPThresholdFactor = 0.5;
constexpr double kPLevelShare = 0.15;
constexpr double kSEdgeReturnShare = 0.5;

double value(const VectorPropio& s, int i)
{
    return *s.at(i);
}

// s rises to a peak or falls to a trough at i, seen d samples either side.
bool isExtremum(const VectorPropio& s, int i, int d)
{
    const double before = value(s, i - d);
    const double at = value(s, i);
    const double after = value(s, i + d);
    return (before < at && at > after) || (before > at && at < after);
}

// Where the QRS searches accept a modulus maximum: an extremum of scale 2^1,
// or else of scale 2^2.
bool isQrsExtremum(const VectorPropio& s1, const VectorPropio& s2, int i)
{
    return isExtremum(s1, i, 1) || isExtremum(s2, i, 2);
}

// Whether a distance of k samples lies within, or strictly within, seconds × rate.
bool within(int k, double seconds)
{
    return static_cast<long double>(k) <= ExtendedPrecision::product(seconds, kRateHz);
}

bool strictlyWithin(int k, double seconds)
{
    return static_cast<long double>(k) < ExtendedPrecision::product(seconds, kRateHz);
}

// trunc(position + seconds × rate).
int offset(int position, double seconds)
{
    return ExtendedPrecision::offsetPosition(position, seconds, kRateHz);
}

double rms(const VectorPropio& s)
{
    return std::sqrt(s.energy() / s.getCount());
}

// The scale's filter by the à trous rule: g dilated to the scale, smoothed by
// h dilated to every finer scale.
VectorPropio scaleFilter(int index)
{
    const double h[] = {0.125, 0.375, 0.375, 0.125};
    const double g[] = {-2, 2};
    VectorPropio smoothing(h, 4);
    VectorPropio highPass(g, 2);
    VectorPropio smoothings[3];
    for (int k = 0; k < index; ++k) {
        smoothings[k] = smoothing;
        smoothing = VectorPropio::upsample(smoothing);
        highPass = VectorPropio::upsample(highPass);
    }
    // G = h * (h1 * (h2 * g_k)), innermost first.
    VectorPropio filter = highPass;
    for (int k = index - 1; k >= 0; --k)
        filter = VectorPropio::convolve(smoothings[k], filter);
    return filter;
}

// The scale of the whole beat: s[i] = sum_j G[j] x[i + L / 2 - j], zeros past
// the beat, N + L - 1 values of which the last L / 2 are 0.
VectorPropio scaleOf(const VectorPropio& filter, const VectorPropio& beat)
{
    return VectorPropio::shift(VectorPropio::convolve(filter, beat), -(filter.getCount() / 2));
}

// The index, in scan order from `from` with step ±1 while `inSpan(i)`, whose
// s2 value passes level (below it for a negative edge, above for a positive
// one) and improves on the best so far, where the QRS searches accept a
// maximum; -1 when none does.
template <typename InSpan>
int findEdge(const VectorPropio& s1, const VectorPropio& s2, int from, int step, InSpan inSpan, double level,
             bool negative)
{
    int found = -1;
    double best = level;
    for (int i = from; inSpan(i); i += step) {
        if (!isQrsExtremum(s1, s2, i)) continue;
        const double v = value(s2, i);
        if (negative ? v < best : v > best) {
            best = v;
            found = i;
        }
    }
    return found;
}

}  // namespace

TBeatDelineator::TBeatDelineator()
{
    for (int k = 0; k < kScaleCount; ++k)
        scaleFilters_[static_cast<std::size_t>(k)] = scaleFilter(k);
}

const VectorPropio& TBeatDelineator::getScaleFilter(int index) const
{
    assert(index >= 0 && index < kScaleCount);
    return scaleFilters_[static_cast<std::size_t>(index)];
}

void TBeatDelineator::delineate(const VectorPropio& beat, int sampleRateHz, int fiducialIndex, int rrSamples)
{
    if (sampleRateHz != kRateHz) throw Exception("TBeatDelineator::delineate : expecting 250 hz sampling rate");
    pOffset_ = 0;
    qrsOnset_ = 0;
    qrsOffset_ = 0;
    // A beat too short for the searches would be read outside its scales.
    if (fiducialIndex - kSamplesReadBefore < 0 || fiducialIndex + kSamplesReadAfter >= beat.getCount()) return;

    const VectorPropio s1 = scaleOf(scaleFilters_[0], beat);
    const VectorPropio s2 = scaleOf(scaleFilters_[1], beat);
    const VectorPropio s4 = scaleOf(scaleFilters_[3], beat);
    delineateQrs(s1, s2, fiducialIndex);
    delineatePWave(s4, fiducialIndex, rrSamples);
}

void TBeatDelineator::delineateQrs(const VectorPropio& s1, const VectorPropio& s2, int fiducialIndex)
{
    const double edgeLevel = kEdgeLevelShare * (kQrsThresholdFactor * rms(s2));

    // The largest positive and negative modulus maxima of scale 2^2 around the R wave.
    int positive = -1;
    int negative = -1;
    double largest = 0;
    double smallest = 0;
    for (int i = offset(fiducialIndex, -kQrsSearchSec); within(i - fiducialIndex, kQrsSearchSec); ++i) {
        if (!isQrsExtremum(s1, s2, i)) continue;
        const double v = value(s2, i);
        if (v > largest) {
            largest = v;
            positive = i;
        } else if (v < smallest) {
            smallest = v;
            negative = i;
        }
    }
    if (positive < 0 || negative < 0) return;

    auto after = [](int from) { return [from](int i) { return within(i - from, kEdgeSearchSec); }; };
    auto before = [](int from) { return [from](int i) { return within(from - i, kEdgeSearchSec); }; };
    if (negative < positive) {
        // Upright main wave: scale 2^2 falls to its negative maximum on the
        // upstroke and rises to its positive one on the downstroke.
        qrsOnset_ = offset(negative, -kMainWaveMarginSec);
        qrsOffset_ = offset(positive, kMainWaveMarginSec);
        const int sEdge = findEdge(s1, s2, positive, 1, after(positive), -edgeLevel, true);
        if (sEdge > positive) {
            qrsOffset_ = offset(sEdge, kEdgeMarginSec);
            // The QRS ends where scale 2^2 has come back over half of the S edge.
            const double half = kSEdgeReturnShare * value(s2, sEdge);
            for (int i = sEdge; strictlyWithin(i - sEdge, kEdgeSearchSec); ++i) {
                if (!(value(s2, i) < half)) {
                    qrsOffset_ = i;
                    break;
                }
            }
        }
        const int qEdge = findEdge(s1, s2, negative, -1, before(negative), edgeLevel, false);
        if (qEdge >= 0 && qEdge < negative) qrsOnset_ = offset(qEdge, -kEdgeMarginSec);
    } else {
        qrsOnset_ = offset(positive, -kMainWaveMarginSec);
        qrsOffset_ = offset(negative, kMainWaveMarginSec);
        const int onsetEdge = findEdge(s1, s2, positive, -1, before(positive), -edgeLevel, true);
        if (onsetEdge >= 0 && onsetEdge < positive) qrsOnset_ = offset(onsetEdge, -kEdgeMarginSec);
        const int endEdge = findEdge(s1, s2, negative, 1, after(negative), edgeLevel, false);
        if (endEdge > negative) qrsOffset_ = offset(endEdge, kEdgeMarginSec);
    }
}

void TBeatDelineator::delineatePWave(const VectorPropio& s4, int fiducialIndex, int rrSamples)
{
    if (qrsOnset_ == 0) return;
    const double level = kPLevelShare * (kPThresholdFactor * rms(s4));
    int start = offset(qrsOnset_, -kPSearchSec);
    // Not further back than 0.4 RR before the R wave. A start below
    // F - 0.4 × RR becomes its truncation, which only moves a start that lies
    // below the truncation itself.
    const int rrBound = ExtendedPrecision::offsetPosition(fiducialIndex, -kPSearchRrShare, rrSamples);
    if (start < rrBound) start = rrBound;
    if (start < kFirstPSearchIndex) start = kFirstPSearchIndex;
    const int end = offset(qrsOnset_, -kPSearchGapSec);

    int positive = -1;
    int negative = -1;
    double largest = 0;
    double smallest = 0;
    for (int i = start; i <= end; ++i) {
        const double v = value(s4, i);
        if (!(std::abs(v) > level) || !isExtremum(s4, i, 2)) continue;
        if (v > largest) {
            largest = v;
            positive = i;
        }
        if (v < smallest) {
            smallest = v;
            negative = i;
        }
    }
    if (positive < 0 || negative < 0) return;
    pOffset_ = offset(negative < positive ? positive : negative, kPEndMarginSec);
    if (pOffset_ >= qrsOnset_) pOffset_ = qrsOnset_ - 1;
}
