#pragma once
// The similarity of two beat templates of one length: the largest value of
// their full cross-correlation, max(VectorPropio::convolve(first.reverse(),
// second)), at most 1 for templates of unit energy. Labelling compares
// hundreds of classes on every lead, so each template is transformed once
// (spectrum) and every comparison is a product of two spectra and one
// inverse transform (FFTW, zero-padded so that the circular correlation holds
// every lag of the linear one). The result stays within 1e-9 of the direct
// sum for templates of unit energy.
//
// One object per thread: its transform buffers are its own. Objects on
// different threads may work at once: they make and destroy their FFTW plans
// under one process-wide lock, since FFTW's planner is not reentrant.

#include <complex>
#include <vector>

#include "signal/core/VectorPropio.h"

struct fftw_plan_s;

class TemplateCorrelator {
public:
    using Spectrum = std::vector<std::complex<double>>;

    // templateLength > 0.
    explicit TemplateCorrelator(int templateLength);
    ~TemplateCorrelator();
    TemplateCorrelator(const TemplateCorrelator&) = delete;
    TemplateCorrelator& operator=(const TemplateCorrelator&) = delete;

    int getTemplateLength() const { return length_; }

    // The spectrum of a template of the correlator's length.
    Spectrum transform(const VectorPropio& beatTemplate);
    // The similarity of the templates whose spectra are given, in the order
    // of the definition (first reversed).
    double similarity(const Spectrum& first, const Spectrum& second);

    // The definition, summed directly.
    static double directSimilarity(const VectorPropio& first, const VectorPropio& second);

private:
    int length_;
    int size_;                        // transform length: a power of two of at least 2 × length - 1
    double* samples_;                 // size values
    std::complex<double>* bins_;      // size / 2 + 1 values, laid out as FFTW's complex
    fftw_plan_s* forward_ = nullptr;  // samples to bins
    fftw_plan_s* inverse_ = nullptr;  // bins to samples
};
