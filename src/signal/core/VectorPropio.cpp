/*
 * Does elementwise arithmetic, statistics, a saturation test and convolution over an owned array
 * of doubles. Operations that return a new vector of a given size start from the zeros of the
 * sizing constructor; shift and upsample rely on them for the positions they do not write.
 * convolve is convolvePart over the full range, so whole and partial results come from the same
 * code. Size preconditions are checked by assert only, so callers must meet them in release
 * builds.
 */
#include "VectorPropio.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "signal/filters/FilterKernel.h"

VectorPropio::VectorPropio() : VectorPropio(10) {}

VectorPropio::VectorPropio(int n) : data_(static_cast<std::size_t>(n), 0.0)
{
    assert(n >= 0);
}

VectorPropio::VectorPropio(const double* values, int n) : data_(values, values + n)
{
    assert(n >= 0);
}

double* VectorPropio::at(int i)
{
    assert(i >= 0 && i < getCount());
    return &data_[static_cast<std::size_t>(i)];
}

const double* VectorPropio::at(int i) const
{
    assert(i >= 0 && i < getCount());
    return &data_[static_cast<std::size_t>(i)];
}

void VectorPropio::subtract(double x)
{
    for (double& value : data_)
        value -= x;
}

// Walks this vector's length only: elements of other past it are ignored, and a shorter other
// would be read past its end.
VectorPropio& VectorPropio::operator+=(const VectorPropio& other)
{
    assert(other.getCount() >= getCount());
    for (std::size_t i = 0; i < data_.size(); ++i)
        data_[i] += other.data_[i];
    return *this;
}

VectorPropio& VectorPropio::operator-=(const VectorPropio& other)
{
    assert(other.getCount() >= getCount());
    for (std::size_t i = 0; i < data_.size(); ++i)
        data_[i] -= other.data_[i];
    return *this;
}

void VectorPropio::normalize()
{
    const double norm = std::sqrt(energy());
    // Scaling by the inverse of a norm near zero would blow the values up. Example: {3, 4} has
    // norm 5 and becomes {0.6, 0.8}.
    if (norm < 1e-6) return;
    const double factor = 1.0 / norm;
    for (double& value : data_)
        value *= factor;
}

double VectorPropio::mean() const
{
    if (data_.empty()) return 0.0;
    double sum = 0.0;
    for (double value : data_)
        sum += value;
    return sum / getCount();
}

double VectorPropio::energy() const
{
    double sum = 0.0;
    for (double value : data_)
        sum += value * value;
    return sum;
}

double VectorPropio::max() const
{
    double min = 0.0;
    double max = 0.0;
    minMax(min, max);
    return max;
}

void VectorPropio::minMax(double& min, double& max) const
{
    assert(!data_.empty());
    min = max = data_[0];
    for (std::size_t i = 1; i < data_.size(); ++i) {
        if (data_[i] > max) {
            max = data_[i];
        } else if (data_[i] < min) {
            min = data_[i];
        }
    }
}

namespace {

// Flat runs of at least two samples on one side of the stretch.
struct FlatRuns {
    int count = 0;
    int total = 0;
    int open = 0;

    void step(bool inside)
    {
        if (inside) {
            ++open;
        } else {
            close();
        }
    }
    // Also called once after the last sample, because a run that reaches the end of the stretch
    // meets no outside sample to close it. A run of 1 is discarded.
    void close()
    {
        if (open >= 2) {
            ++count;
            total += open;
        }
        open = 0;
    }
};

}  // namespace

bool VectorPropio::isClipped(int length, int bits) const
{
    double min = 0.0;
    double max = 0.0;
    minMax(min, max);
    const double low = min + 2;
    const double high = max - 2;
    // For 16 bits the limit is 16384: a stretch whose extremes, moved in by 2 counts, both stay
    // inside ±16384 is too small to be clipped and is not scanned.
    const double limit = std::ldexp(1.0, bits - 2);
    if (high < limit && low > -limit) return false;

    FlatRuns lowRuns;
    FlatRuns highRuns;
    for (double value : data_) {
        lowRuns.step(value <= low);
        highRuns.step(value >= high);
    }
    lowRuns.close();
    highRuns.close();

    const int allowed = (length * 35) / 100;
    // Clipped when either side has 4 runs or more, or its runs hold over 35% of length: with
    // length 500, more than 175 samples.
    return !(lowRuns.count < 4 && highRuns.count < 4 && lowRuns.total <= allowed && highRuns.total <= allowed);
}

VectorPropio VectorPropio::reverse() const
{
    VectorPropio result(getCount());
    for (std::size_t i = 0; i < data_.size(); ++i)
        result.data_[i] = data_[data_.size() - 1 - i];
    return result;
}

VectorPropio VectorPropio::add(const VectorPropio& a, const VectorPropio& b)
{
    VectorPropio result(a);
    result += b;
    return result;
}

VectorPropio VectorPropio::scale(double x, const VectorPropio& v)
{
    VectorPropio result(v.getCount());
    for (std::size_t i = 0; i < v.data_.size(); ++i)
        result.data_[i] = x * v.data_[i];
    return result;
}

VectorPropio VectorPropio::convolve(const VectorPropio& a, const VectorPropio& b)
{
    const int n = a.getCount();
    const int m = b.getCount();
    if (n == 0 || m == 0) return VectorPropio(0);
    VectorPropio result(n + m - 1);
    convolvePart(a, b, 0, n + m - 1, result.data_.data());
    return result;
}

void VectorPropio::convolvePart(const VectorPropio& a, const VectorPropio& b, int begin, int end, double* part)
{
    if (begin >= end) return;
    const int n = a.getCount();
    const int m = b.getCount();
    const double* x = a.data_.data();
    const double* taps = b.data_.data();
    // Lets the code below index by position in the whole convolution while part[0] receives
    // element begin.
    double* out = part - begin;
    // Every output sums b[j] * a[i - j] with j ascending over the taps that
    // meet an element of a. Where all taps meet (m - 1 <= i <= n - 1), the
    // filters' kernel sums many outputs side by side in vector registers,
    // each in that same order: the same numbers, several times faster.
    const auto direct = [&](int i) {
        double sum = 0.0;
        for (int j = std::max(0, i - n + 1); j <= std::min(m - 1, i); ++j)
            sum += taps[j] * x[i - j];
        return sum;
    };
    // With n = 5, m = 3 and the whole range 0 to 7, outputs 0, 1, 5 and 6 are summed one by one
    // and 2 to 4 go through the kernel. When a is shorter than b the clamp makes fullEnd equal
    // fullFirst and the kernel is skipped.
    const int fullFirst = std::clamp(m - 1, begin, end);
    const int fullEnd = std::clamp(n, fullFirst, end);
    for (int i = begin; i < fullFirst; ++i)
        out[i] = direct(i);
    if (fullEnd > fullFirst)
        FilterKernel::convolve(taps, m, x + (fullFirst - (m - 1)), fullEnd - fullFirst, 1, out + fullFirst);
    for (int i = fullEnd; i < end; ++i)
        out[i] = direct(i);
}

VectorPropio VectorPropio::shift(const VectorPropio& v, int k)
{
    const int n = v.getCount();
    VectorPropio result(n);
    for (int i = 0; i < n; ++i) {
        // Computed as long long because i - k overflows int for a k near the bottom of its range.
        // With k = 2, {a, b, c} becomes {0, 0, a}.
        const long long source = static_cast<long long>(i) - k;
        if (source >= 0 && source < n) {
            result.data_[static_cast<std::size_t>(i)] = v.data_[static_cast<std::size_t>(source)];
        }
    }
    return result;
}

VectorPropio VectorPropio::upsample(const VectorPropio& v)
{
    if (v.data_.empty()) return VectorPropio(0);
    VectorPropio result(2 * v.getCount() - 1);
    for (std::size_t i = 0; i < v.data_.size(); ++i)
        result.data_[2 * i] = v.data_[i];
    return result;
}

// Undoes upsample: {a, 0, b, 0, c} gives {a, b, c}. Rounding the size up keeps the last element of
// an odd count, and 2 * i stays below the count.
VectorPropio VectorPropio::downsample(const VectorPropio& v)
{
    VectorPropio result((v.getCount() + 1) / 2);
    for (std::size_t i = 0; i < result.data_.size(); ++i)
        result.data_[i] = v.data_[2 * i];
    return result;
}
