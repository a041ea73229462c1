#pragma once
// The display filter chain's types as the settings choose them for a test:
// the mains notch ("filter/lineNotchType") and the muscle-noise low-pass of
// the protocol's type ("filter/lowPassTypeTreadmill" for a treadmill, else
// "filter/lowPassTypeErgometer"). The live window, the review's ECG pane, the
// report strips and the reviewed averages all take their chains from here,
// so that one setting filters every view of a test alike.

#include <memory>
#include <string>

class TBeatAverager;
class TBeatList;
class TECGFilter;
class TECGStreamFilter;
class TErgoDatabase;
class TSignal;

class DisplayFilterTypes {
public:
    // No types: empty texts, a chain without notch or low-pass tables.
    DisplayFilterTypes() = default;
    // Reads both settings now.
    DisplayFilterTypes(TErgoDatabase& database, int protocolType);
    // Given types (null is the empty text).
    DisplayFilterTypes(const char* lineNotch, const char* lowPass);

    static const char* lowPassSettingKey(int protocolType);

    const std::string& lineNotch() const { return lineNotch_; }
    const std::string& lowPass() const { return lowPass_; }
    // The low-pass as the user reads it, in the interface's language ("25hz", "adaptive Gaussian"); the
    // setting keeps its key.
    std::string shownLowPass() const;

    // The off-line chain over a recorded signal and its beats, and the
    // on-line chain over the live display input, its beats and averager, each
    // with these types and every stage off until its configure. Nothing is
    // owned.
    std::unique_ptr<TECGFilter> recordedChain(TSignal* signal, TBeatList* beats) const;
    std::unique_ptr<TECGStreamFilter> liveChain(TSignal* input, TBeatList* beats, TBeatAverager* averager) const;

private:
    std::string lineNotch_;
    std::string lowPass_;
};
