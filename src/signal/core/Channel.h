#pragma once
// One channel of a signal: its index, its name, two integer attributes that
// travel with the channel from a study's signal to the live signals of a
// test, and the reads the display controls and report views make of it.
// A channel is created and owned by its signal. Nothing here throws.

#include <array>
#include <string>

class TSignal;

class TChannel {
public:
    static constexpr int kAttributeCount = 2;

    TChannel(int index, TSignal* signal);
    virtual ~TChannel() = default;
    TChannel(const TChannel&) = delete;
    TChannel& operator=(const TChannel&) = delete;

    int getIndex() const { return index_; }
    TSignal* getSignal() const { return signal_; }

    // Empty after construction; a null name sets the empty name.
    const char* getName() const { return name_.c_str(); }
    void setName(const char* name);

    // which is 0 or 1 (asserted); both are 0 after construction.
    int getAttribute(int which) const;
    void setAttribute(int which, int value);
    void copyAttributes(const TChannel& from);

    // The owning signal's getSamples for this channel: out[k] is sample
    // start + k, 0 where the signal cannot serve it.
    void getSamples(int start, int count, double* out);

    // Envelope of the length samples from start on `points` output columns,
    // for drawing a long span on few pixels: mins[offset + i] and
    // maxs[offset + i] receive the extremes of column i. Column i covers its
    // share of the span plus the last sample of the previous column (column 0
    // starts from start + 1), and within a share at most 16 samples are read
    // (every ((length / points - 1) / 16 + 1)-th). Nothing is written when
    // length or points is not above 0 or length < points.
    void getMinMax(int start, int length, int* mins, int* maxs, int offset, int points);

    // As getMinMax; with wrap set, a column that ends at or past the signal's
    // sample count continues length samples earlier (a display of a ring that
    // sweeps over the last length samples).
    void getMinMaxCircular(int start, int length, int* mins, int* maxs, int offset, int points, bool wrap);

    // The first run of samples in [from, to) outside [low, high]: true with
    // *runStart at its first sample and *runEnd just after its last one (to
    // when the run reaches the end of the stretch); false, outputs untouched,
    // when every sample is in range or from >= to.
    bool findOutOfRange(int from, int to, int low, int high, int* runStart, int* runEnd);

private:
    void scanEnvelope(int start, int length, int* mins, int* maxs, int offset, int points, bool wrap);

    int index_;
    TSignal* signal_;
    std::string name_;
    std::array<int, kAttributeCount> attributes_{};
};
