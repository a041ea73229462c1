#pragma once
// The on-line QRS detector of the live test: finds the QRS complexes of each
// channel on the dyadic wavelet transform of the signal (scales 2^1 to 2^4,
// the shared quadratic-spline filters run as stream filters) and delineates
// every beat on the scales (Q, R, S, P and T, an isoelectric point before the
// QRS, the polarities of P, QRS and T).
//
// Per channel and call (detectLead): thresholds from the energy of the last
// 4 s of each scale; modulus maxima of scale 2^2 confirmed across scales 2^4
// and 2^3 become +1/-1 markers; markers without an opposite neighbour within
// 0.15 s, and the weaker of two same-sign markers within 0.2 s, are erased;
// opposite markers less than 0.15 s apart pair into an R; an R within 0.15 s
// of the previous one is refractory; a gap of more than 1.4 mean RR is
// searched again at 70 % thresholds. A beat is reported one beat late, when
// the next R is accepted, so that its T window ends before the next QRS.
//
// Markers are searched 0.3 s ahead of the processed end, inside the one
// second the detector keeps unprocessed, and each sample is searched once;
// they are judged (isolation, redundancy, pairing) only before the processed
// end. A QRS whose extrema straddle the end of a call is thus judged with all
// its markers present, and the beats found do not depend on how the signal
// is cut into calls. A channel that pairs no marker for 3 s starts afresh,
// reporting first the beat it was holding back.
//
// Positions at the rate's fractions are truncated in extended precision
// (ExtendedPrecision): at 250 Hz b - 0.1 s is b - 26, b + 0.1 s is b + 25 and
// n - 0.02 s is n - 6 at every position.

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "signal/core/BufferedSignal.h"
#include "signal/detection/OnlineQRSDetector.h"
#include "signal/filters/ConvolutionStreamFilter.h"
#include "signal/wavelets/WaveletScaleHistory.h"

template <typename T>
class TOnlineWaveletQRSDetector : public TOnlineQRSDetector {
public:
    static constexpr int kScales = TWaveletScaleHistory::kScales;
    // Per scale 2^1 .. 2^4, the thresholds of one call.
    using Thresholds = std::array<double, kScales>;

    // The QRS markers of one channel over the 10 s before and after the
    // offset: +1 or -1 (the sign of a confirmed modulus maximum of scale 2^2
    // at that sample) or 0. Samples outside the window read 0 and writes
    // there are ignored.
    class TMarker {
    public:
        TMarker(int capacity, int offset);
        int get(int sample) const { return isAddressable(sample) ? values_[slot(sample)] : 0; }
        void set(int sample, int marker);
        // Moves the window n samples later; the samples that enter it read 0.
        void shift(int n);
        int getCapacity() const { return capacity_; }
        int getOffset() const { return offset_; }

    private:
        bool isAddressable(int sample) const
        {
            const long long index = static_cast<long long>(sample) - offset_ + capacity_;
            return index >= 0 && index < 2LL * capacity_;
        }
        std::size_t slot(int sample) const { return static_cast<unsigned>(sample) & mask_; }

        int capacity_;
        int offset_;
        unsigned mask_;
        std::vector<signed char> values_;  // a ring of a power of two >= 2 × capacity: sample s at s mod its size
    };

    struct TChannelState {
        // Markers over 10 s of rate each way of startPosition; pairing from startPosition.
        TChannelState(double rate, int bits, int startPosition);

        TMarker markers;
        double rate;
        double sampleTime;
        int bits;
        double crossScaleWindow = 0.05;  // s
        double sameSignWindow = 0.2;     // s
        double meanRR = 0.75;            // s
        int lastProcessed;               // the last marker the pairing consumed
        bool pairingActive = false;
        int currentMarker = 0;
        bool rPresent = false;
        int previousR = 0;  // the last accepted R: the beat waiting to be reported
        bool endPresent = false;
        int beatEnd = 0;  // end of the last reported beat
        int searchedTo;   // markers have been searched for below this sample
    };

    TOnlineWaveletQRSDetector() = default;
    ~TOnlineWaveletQRSDetector() override = default;

    // The base start, then a delay of one second, the scale filters and
    // signals and a state per channel.
    void start(TSignal* signal, double startTime, double endTime) override;
    // Frees what start built, then the base stop.
    void stop() override;

    // One call's work on one channel over [from, to): thresholds, markers,
    // pairing; writes the reported beats into out and returns how many.
    // The scales must hold values up to 0.45 s past `to`.
    static int detectLead(TChannelState& state, int from, int to, TWaveletScaleHistory& scales,
                          std::span<BeatData> out);
    // Searches [from, to) for markers with thresholds t, then judges them.
    static void findModulusMaxima(TChannelState& state, const TWaveletScaleHistory& scales, int from, int to,
                                  const Thresholds& t);
    // Fills record with the beat at R sample b, the next R at c and mean RR d
    // (s); returns the beat's end, also kept in the state.
    static int delineateBeat(TChannelState& state, const TWaveletScaleHistory& scales, const Thresholds& t, int b,
                             int c, double d, BeatData& record);

protected:
    int detectChannel(int channel, int from, int to, std::span<BeatData> out) override;

private:
    // The three steps of findModulusMaxima.
    static void searchMarkers(TChannelState& state, const TWaveletScaleHistory& scales, int from, int to,
                              const Thresholds& t);
    static void eraseIsolated(TChannelState& state, int from, int to);
    static void eraseRedundant(TChannelState& state, const TWaveletScaleHistory& scales, int from, int to);
    // Pairs the markers before `to`; returns the new count of records in out.
    static int pairMarkers(TChannelState& state, TWaveletScaleHistory& scales, const Thresholds& t, int to,
                           std::span<BeatData> out, int count);

    std::array<std::unique_ptr<TBufferedSignal<double>>, kScales> scaleSignals_;
    std::array<std::unique_ptr<TConvolutionStreamFilter<T, double>>, kScales> scaleFilters_;
    std::vector<TChannelState> states_;
    std::vector<TWaveletScaleHistory> histories_;
};

extern template class TOnlineWaveletQRSDetector<short>;
