#pragma once
// An on-line filter of a growing signal: each process call turns the input
// samples that arrived since the last call into output samples and appends
// them to an output signal. Neither signal is owned; the owner creates the
// output with the input's channel count and rate (or the decimated rate)
// before the first process, and calls process after each append to the input.
//
// Connecting both signals, with channel counts that agree, is a precondition
// of process and processRange (asserted in debug builds).

class TSignal;

class TStreamFilter {
public:
    virtual ~TStreamFilter() = default;
    TStreamFilter(const TStreamFilter&) = delete;
    TStreamFilter& operator=(const TStreamFilter&) = delete;

    // Filters what has arrived.
    virtual void process() = 0;
    // Filters input positions from `from` up to `to` and writes the results
    // at their own positions of the output; returns the position reached.
    virtual int processRange(int from, int to) = 0;

    // The input and the first input sample to process.
    void setInput(TSignal* input, int position);
    void setOutput(TSignal* output);

    TSignal* getInput() const { return input_; }
    TSignal* getOutput() const { return output_; }
    // The next input sample to be turned into output (for a decimating
    // filter the first sample of the next group).
    int getPosition() const { return position_; }

protected:
    TStreamFilter() = default;

    // The connection precondition of process and processRange.
    void assertConnected() const;

    TSignal* input_ = nullptr;
    TSignal* output_ = nullptr;
    int position_ = 0;
    // How many times an input was set: what a filter kept of one input is
    // never taken for another's.
    int inputConnections_ = 0;
};
