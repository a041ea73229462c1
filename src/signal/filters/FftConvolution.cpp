#include "signal/filters/FftConvolution.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <memory>

#include "platform/Saturate.h"
#include "signal/filters/FilterKernel.h"

namespace {

constexpr double kGuard = 1e-9;

// Four times the taps, so that each transform yields at least three quarters
// of its points as outputs.
int transformSize(int length)
{
    int size = 1;
    while (size < 4 * length)
        size *= 2;
    return size;
}

// The largest |v[i]|, i < count, in four running maxima side by side.
double largestMagnitude(const double* v, int count)
{
    std::array<double, 4> largest{};
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (std::size_t lane = 0; lane < largest.size(); ++lane)
            largest[lane] = std::max(largest[lane], std::abs(v[i + static_cast<int>(lane)]));
    for (; i < count; ++i)
        largest[0] = std::max(largest[0], std::abs(v[i]));
    return *std::max_element(largest.begin(), largest.end());
}

// saturatingCast<short> of a finite value, as an int.
int saturatedTruncation(double value)
{
    return static_cast<int>(std::clamp(value, -32768.0, 32767.0));
}

// The smallest of 2^k, 5 × 2^(k−2), 3 × 2^(k−1) and 7 × 2^(k−2) (sizes the
// transform library handles fast) at or above points, at most `largest`.
int ladderSize(int points, int largest)
{
    int octave = 8;
    while (octave * 2 < points)
        octave *= 2;
    for (const int size : {octave, octave / 4 * 5, octave / 2 * 3, octave / 4 * 7})
        if (size >= points) return std::min(size, largest);
    return std::min(2 * octave, largest);
}

fftw_complex* fftwArray(std::complex<double>* bins)
{
    return reinterpret_cast<fftw_complex*>(bins);
}

}  // namespace

// One size's plans and FFTW's aligned buffers (a segment of the input, later
// the sums; its bins), with the coefficients' transform divided by the size
// (FFTW does not scale).
class TFftConvolution::Transform {
public:
    Transform(const std::vector<double>& coefficients, int size)
        : size_(size),
          samples_(fftw_alloc_real(static_cast<std::size_t>(size))),
          bins_(reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(static_cast<std::size_t>(size / 2 + 1))))
    {
        {
            const std::lock_guard planner(fftwPlannerMutex());
            forward_ = fftw_plan_dft_r2c_1d(size_, samples_, fftwArray(bins_), FFTW_ESTIMATE);
            inverse_ = fftw_plan_dft_c2r_1d(size_, fftwArray(bins_), samples_, FFTW_ESTIMATE);
        }
        std::fill(samples_, samples_ + size_, 0.0);
        std::copy(coefficients.begin(), coefficients.end(), samples_);
        fftw_execute(forward_);
        response_.assign(bins_, bins_ + size_ / 2 + 1);
        for (auto& bin : response_)
            bin /= size_;
    }

    ~Transform()
    {
        const std::lock_guard planner(fftwPlannerMutex());
        fftw_destroy_plan(inverse_);
        fftw_destroy_plan(forward_);
        fftw_free(bins_);
        fftw_free(samples_);
    }

    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    int size() const { return size_; }

    // The circular convolution of the taken values (the rest of the points
    // zero) with the coefficients.
    const double* convolve(const double* x, int taken)
    {
        std::copy_n(x, taken, samples_);
        std::fill(samples_ + taken, samples_ + size_, 0.0);
        fftw_execute_dft_r2c(forward_, samples_, fftwArray(bins_));
        // The complex products written out: the library's operator checks
        // every product for NaN, which the finite transforms never give.
        auto* bins = reinterpret_cast<double*>(bins_);
        const auto* response = reinterpret_cast<const double*>(response_.data());
        for (int b = 0; b <= size_; b += 2) {
            const double re = bins[b];
            const double im = bins[b + 1];
            bins[b] = re * response[b] - im * response[b + 1];
            bins[b + 1] = re * response[b + 1] + im * response[b];
        }
        fftw_execute_dft_c2r(inverse_, fftwArray(bins_), samples_);
        return samples_;
    }

private:
    int size_;
    double* samples_;
    std::complex<double>* bins_;
    std::vector<std::complex<double>> response_;
    fftw_plan_s* forward_;
    fftw_plan_s* inverse_;
};

std::mutex& fftwPlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

TFftConvolution::TFftConvolution(const double* coefficients, int length)
    : coefficients_(coefficients, coefficients + length), size_(transformSize(length))
{
    assert(length >= 1);
    for (double c : coefficients_)
        absoluteSum_ += std::abs(c);
}

TFftConvolution::~TFftConvolution() = default;

bool TFftConvolution::pays(int count) const
{
    // A transform pair costs about 5 N log2 N operations, a direct output 2 per tap.
    const double transform = 5.0 * size_ * std::log2(size_);
    return 2.0 * count * static_cast<double>(coefficients_.size()) > transform;
}

TFftConvolution::Transform& TFftConvolution::transformFor(int points)
{
    const int size = ladderSize(points, size_);
    for (const auto& transform : transforms_)
        if (transform->size() == size) return *transform;
    return *transforms_.emplace_back(std::make_unique<Transform>(coefficients_, size));
}

void TFftConvolution::convolve(const double* x, int count, short* out)
{
    const int length = static_cast<int>(coefficients_.size());
    const int available = count + length - 1;
    Transform& transform = transformFor(available);
    const int step = transform.size() - length + 1;  // outputs per transform
    for (int first = 0; first < count; first += step) {
        const int outputs = std::min(step, count - first);
        const int taken = std::min(transform.size(), available - first);
        const double largest = largestMagnitude(x + first, taken);
        // Circular sums from point length − 1 on wrap nothing around.
        const double* sums = transform.convolve(x + first, taken) + length - 1;
        const double guard = kGuard * absoluteSum_ * std::max(largest, 1.0);
        for (int k = 0; k < outputs; ++k) {
            const int low = saturatedTruncation(sums[k] - guard);
            const int high = saturatedTruncation(sums[k] + guard);
            out[first + k] = low == high ? static_cast<short>(low) : exactOutput(x + first + k);
        }
    }
}

short TFftConvolution::exactOutput(const double* x) const
{
    double sum = 0.0;
    FilterKernel::convolve(coefficients_.data(), static_cast<int>(coefficients_.size()), x, 1, 1, &sum);
    return saturatingCast<short>(sum);
}
