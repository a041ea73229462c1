#pragma once
// The system's own vector of doubles: a count and an owned array, copied
// deeply, with the few numeric operations that beat averaging, templates,
// clustering, wavelet construction, delineation and the filters need.
// Operations that combine vectors return a new vector; subtract, +=, -= and
// normalize change the vector they are called on.

#include <vector>

class VectorPropio {
public:
    VectorPropio();  // 10 zeros
    explicit VectorPropio(int n);
    VectorPropio(const double* values, int n);

    int getCount() const { return static_cast<int>(data_.size()); }
    // i must lie in [0, getCount()); checked by assert only.
    double* at(int i);
    const double* at(int i) const;
    double* getData() { return data_.data(); }
    const double* getData() const { return data_.data(); }

    void subtract(double x);
    // other must have at least getCount() elements.
    VectorPropio& operator+=(const VectorPropio& other);
    VectorPropio& operator-=(const VectorPropio& other);
    // Scales to unit Euclidean norm; a norm below 1e-6 leaves the vector as it is.
    void normalize();

    double mean() const;  // 0 for an empty vector
    double energy() const;
    // max and minMax need a non-empty vector.
    double max() const;
    void minMax(double& min, double& max) const;
    // Whether a stretch of `length` samples of a `bits`-bit converter shows
    // flat runs at its extremes near full scale.
    bool isClipped(int length, int bits) const;

    VectorPropio reverse() const;
    // b must be at least as long as a.
    static VectorPropio add(const VectorPropio& a, const VectorPropio& b);
    static VectorPropio scale(double x, const VectorPropio& v);
    // Full convolution: a.count + b.count - 1 elements.
    static VectorPropio convolve(const VectorPropio& a, const VectorPropio& b);
    // Elements [begin, end) of convolve(a, b), the same numbers, into part (end - begin elements), for a caller
    // that may not need them all. 0 <= begin <= end <= a.count + b.count - 1, both vectors non-empty.
    static void convolvePart(const VectorPropio& a, const VectorPropio& b, int begin, int end, double* part);
    // Element i = v[i - k], zero outside v: a positive k delays, a negative one advances.
    static VectorPropio shift(const VectorPropio& v, int k);
    // A zero between neighbouring elements: 2 * count - 1 elements.
    static VectorPropio upsample(const VectorPropio& v);
    // Keeps the elements of even index: (count + 1) / 2 elements.
    static VectorPropio downsample(const VectorPropio& v);

private:
    std::vector<double> data_;
};
