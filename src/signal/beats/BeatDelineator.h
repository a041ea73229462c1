#pragma once
// Finds the QRS onset, the QRS end (J point) and the end of the P wave in one
// averaged beat of one lead sampled at 250 Hz, from the modulus maxima of the
// dyadic quadratic-spline wavelet of the whole beat: scale 2^2 for the QRS,
// scale 2^4 for the P wave. The scales are those of the on-line QRS detector,
// so both see the same waves.
//
// Results are indices into the beat given to the last delineate, 0 when not
// found (the caller reads 0 as "not delineated").

#include <array>

#include "signal/core/VectorPropio.h"

class TBeatDelineator {
public:
    // Builds the four scale filters by the à trous rule.
    TBeatDelineator();

    // beat: the averaged beat; sampleRateHz: its rate, which must be 250;
    // fiducialIndex: its R wave; rrSamples: the beat's RR interval in samples
    // (0 when unknown, which confines the P-wave search to after the R wave).
    // Throws Exception "TBeatDelineator::delineate : expecting 250 hz sampling
    // rate" for any other rate, before a result changes. The scales are read
    // from fiducialIndex - 40 to fiducialIndex + 49: a beat that does not cover
    // that span leaves all three results 0.
    void delineate(const VectorPropio& beat, int sampleRateHz, int fiducialIndex, int rrSamples);

    int getPOffset() const { return pOffset_; }
    int getQRSOnset() const { return qrsOnset_; }
    int getQRSOffset() const { return qrsOffset_; }

    // Scale 2^(index + 1), index 0 to 3: 2, 6, 14 and 30 taps.
    const VectorPropio& getScaleFilter(int index) const;

private:
    static constexpr int kScaleCount = 4;

    void delineateQrs(const VectorPropio& s1, const VectorPropio& s2, int fiducialIndex);
    void delineatePWave(const VectorPropio& s4, int fiducialIndex, int rrSamples);

    std::array<VectorPropio, kScaleCount> scaleFilters_;
    int pOffset_ = 0;
    int qrsOnset_ = 0;
    int qrsOffset_ = 0;
};
