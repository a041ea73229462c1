#pragma once
// Long FIR sums truncated to 16 bits, computed through the fast Fourier
// transform (overlap-save) and yet equal bit for bit to the truncated sums of
// the direct form (FilterKernel::convolve: taps ascending, one multiply and
// one add each).
//
// The transform's value of a sum and the direct form's both lie within a
// rounding error of the exact sum; for transforms of up to 2^16 points and
// up to 2^12 taps both errors stay below 1e-12 × S, S = Σ|c| × the largest
// |x| of the transformed segment. An output is taken from the transform only
// when no whole number other than 0 lies within 1e-9 × S of it, so that the
// truncation toward zero (and the saturation at the 16-bit bounds, both whole
// numbers) of any value in reach gives the same output; any other output,
// about one in ten thousand of an ECG's, is summed in the direct form.
//
// A run is transformed whole when it fits the largest transform, in the
// smallest size of a ladder of four per octave that holds it (a block of a
// recording, read again and again, costs no more points than it needs);
// longer runs go in segments of the largest size.
//
// Not copyable: it owns the transforms' plans and buffers. Nothing here
// throws beyond memory exhaustion.

#include <complex>
#include <memory>
#include <mutex>
#include <vector>

// FFTW's planner keeps process-wide tables: every library of the program
// makes and destroys its plans under this one lock (running a plan needs none).
std::mutex& fftwPlannerMutex();

class TFftConvolution {
public:
    // length >= 1 coefficients, copied.
    TFftConvolution(const double* coefficients, int length);
    ~TFftConvolution();
    TFftConvolution(const TFftConvolution&) = delete;
    TFftConvolution& operator=(const TFftConvolution&) = delete;

    // Whether count outputs cost less here than in the direct form.
    bool pays(int count) const;

    // out[k] = the 16-bit saturating truncation of
    // Σ over j = 0 … length − 1 of c[j] × x[k + length − 1 − j], k < count;
    // x holds count + length − 1 values.
    void convolve(const double* x, int count, short* out);

    // The largest transform's points.
    int getSize() const { return size_; }

private:
    class Transform;
    // The transform of the ladder's smallest size of at least `points`
    // (at most size_), made at its first use.
    Transform& transformFor(int points);
    short exactOutput(const double* x) const;

    std::vector<double> coefficients_;
    int size_;
    double absoluteSum_ = 0.0;
    std::vector<std::unique_ptr<Transform>> transforms_;
};
