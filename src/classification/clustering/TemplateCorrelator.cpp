#include "classification/clustering/TemplateCorrelator.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <mutex>

#include "signal/filters/FftConvolution.h"

namespace {

int transformSize(int length)
{
    int size = 1;
    while (size < 2 * length - 1)
        size *= 2;
    return size;
}

// std::complex<double> and fftw_complex share their layout (both are two doubles, real first).
fftw_complex* fftwArray(std::complex<double>* bins) { return reinterpret_cast<fftw_complex*>(bins); }

}  // namespace

TemplateCorrelator::TemplateCorrelator(int templateLength)
    : length_(templateLength),
      size_(transformSize(templateLength)),
      samples_(fftw_alloc_real(static_cast<std::size_t>(size_))),
      bins_(reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(static_cast<std::size_t>(size_ / 2 + 1))))
{
    assert(templateLength > 0);
    const std::lock_guard planner(fftwPlannerMutex());
    forward_ = fftw_plan_dft_r2c_1d(size_, samples_, fftwArray(bins_), FFTW_ESTIMATE);
    inverse_ = fftw_plan_dft_c2r_1d(size_, fftwArray(bins_), samples_, FFTW_ESTIMATE);
}

TemplateCorrelator::~TemplateCorrelator()
{
    const std::lock_guard planner(fftwPlannerMutex());
    fftw_destroy_plan(inverse_);
    fftw_destroy_plan(forward_);
    fftw_free(bins_);
    fftw_free(samples_);
}

TemplateCorrelator::Spectrum TemplateCorrelator::transform(const VectorPropio& beatTemplate)
{
    assert(beatTemplate.getCount() == length_);
    std::copy(beatTemplate.getData(), beatTemplate.getData() + length_, samples_);
    std::fill(samples_ + length_, samples_ + size_, 0.0);
    fftw_execute(forward_);
    return Spectrum(bins_, bins_ + size_ / 2 + 1);
}

double TemplateCorrelator::similarity(const Spectrum& first, const Spectrum& second)
{
    // The correlation at lag t, the sum over j of first[j] × second[j + t],
    // is the inverse transform of conj(first) × second. Lags 0..length-1
    // land at 0..length-1 and lags -(length-1)..-1 at the end; the slots
    // between them hold no lag.
    for (std::size_t k = 0; k < first.size(); ++k)
        bins_[k] = std::conj(first[k]) * second[k];
    fftw_execute(inverse_);
    double best = samples_[0];
    for (int t = 1; t < length_; ++t)
        best = std::max(best, samples_[t]);
    for (int t = size_ - length_ + 1; t < size_; ++t)
        best = std::max(best, samples_[t]);
    return best / size_;
}

double TemplateCorrelator::directSimilarity(const VectorPropio& first, const VectorPropio& second)
{
    return VectorPropio::convolve(first.reverse(), second).max();
}
