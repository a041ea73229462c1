#include "signal/filters/FftConvolution.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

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

fftw_complex* fftwArray(std::complex<double>* bins)
{
    return reinterpret_cast<fftw_complex*>(bins);
}

}  // namespace

std::mutex& fftwPlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

TFftConvolution::TFftConvolution(const double* coefficients, int length)
    : coefficients_(coefficients, coefficients + length),
      size_(transformSize(length)),
      samples_(fftw_alloc_real(static_cast<std::size_t>(size_))),
      bins_(reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(static_cast<std::size_t>(size_ / 2 + 1))))
{
    assert(length >= 1);
    for (double c : coefficients_)
        absoluteSum_ += std::abs(c);
    {
        const std::lock_guard planner(fftwPlannerMutex());
        forward_ = fftw_plan_dft_r2c_1d(size_, samples_, fftwArray(bins_), FFTW_ESTIMATE);
        inverse_ = fftw_plan_dft_c2r_1d(size_, fftwArray(bins_), samples_, FFTW_ESTIMATE);
    }
    std::fill(samples_, samples_ + size_, 0.0);
    std::copy(coefficients_.begin(), coefficients_.end(), samples_);
    fftw_execute(forward_);
    response_.assign(bins_, bins_ + size_ / 2 + 1);
    for (auto& bin : response_)
        bin /= size_;
}

TFftConvolution::~TFftConvolution()
{
    const std::lock_guard planner(fftwPlannerMutex());
    fftw_destroy_plan(inverse_);
    fftw_destroy_plan(forward_);
    fftw_free(bins_);
    fftw_free(samples_);
}

bool TFftConvolution::pays(int count) const
{
    // A transform pair costs about 5 N log2 N operations, a direct output 2 per tap.
    const double transform = 5.0 * size_ * std::log2(size_);
    return 2.0 * count * static_cast<double>(coefficients_.size()) > transform;
}

void TFftConvolution::convolve(const double* x, int count, short* out)
{
    const int length = static_cast<int>(coefficients_.size());
    const int step = size_ - length + 1;  // outputs per transform
    const int available = count + length - 1;
    for (int first = 0; first < count; first += step) {
        const int outputs = std::min(step, count - first);
        const int taken = std::min(size_, available - first);
        double largest = 0.0;
        for (int t = 0; t < taken; ++t) {
            samples_[t] = x[first + t];
            largest = std::max(largest, std::abs(samples_[t]));
        }
        std::fill(samples_ + taken, samples_ + size_, 0.0);
        fftw_execute_dft_r2c(forward_, samples_, fftwArray(bins_));
        for (int b = 0; b <= size_ / 2; ++b)
            bins_[b] *= response_[static_cast<std::size_t>(b)];
        fftw_execute_dft_c2r(inverse_, fftwArray(bins_), samples_);
        // Circular sums from point length − 1 on wrap nothing around.
        const double guard = kGuard * absoluteSum_ * std::max(largest, 1.0);
        const double* sums = samples_ + length - 1;
        for (int k = 0; k < outputs; ++k) {
            const short low = saturatingCast<short>(sums[k] - guard);
            const short high = saturatingCast<short>(sums[k] + guard);
            out[first + k] = low == high ? low : exactOutput(x + first + k);
        }
    }
}

short TFftConvolution::exactOutput(const double* x) const
{
    double sum = 0.0;
    FilterKernel::convolve(coefficients_.data(), static_cast<int>(coefficients_.size()), x, 1, 1, &sum);
    return saturatingCast<short>(sum);
}
