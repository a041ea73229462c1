#pragma once
// A wavelet transform of a signal, each scale of it a signal of its own.

class TSignal;

class TWaveletTransform {
public:
    virtual ~TWaveletTransform() = default;

    // The signal of scale index, or null for an index the transform lacks.
    virtual TSignal* getScale(int index) = 0;

protected:
    TWaveletTransform() = default;
    TWaveletTransform(const TWaveletTransform&) = delete;
    TWaveletTransform& operator=(const TWaveletTransform&) = delete;
};
