#pragma once
// A generator recording as a study keeps it, for looking at and timing the
// display controls: its 13 leads in a signal file of 1000-Hz 12-bit counts,
// its beats in a beat file, each beat a member of the class of its true type, and the
// pacemaker pulses and clipped stretches the caller asks for.

#include <memory>
#include <string>
#include <vector>

#include "classification/classes/RawFileBeatClassification.h"
#include "displays/ClippingFinder.h"
#include "displays/PacemakerPulses.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"

namespace displayrecording {

// The counts beyond which the owners take a sample as clipped (about 5 mV).
inline constexpr int clippingLimit = 1916;

struct Options {
    double seconds = 60;
    double bpm = 75;
    double ventricularProbability = 0.08;
    double supraventricularProbability = 0.03;
    // Clipped stretches written into every lead: [start, end) in seconds.
    std::vector<std::pair<double, double>> clipped;
    // Pacemaker pulse times in seconds, ascending.
    std::vector<double> pacemakerPulses;
};

struct Recording {
    std::string signalPath;
    std::unique_ptr<TRawFileSignal<short>> signal;
    std::unique_ptr<TRawFileBeatList> beats;
    std::unique_ptr<TRawFileBeatClassification> classes;
    std::vector<double> pacemakerPulses;
};

// The owners' clipping finder: runs of samples beyond the limit either way.
class LimitClippingFinder final : public IClippingFinder {
public:
    explicit LimitClippingFinder(TSignal& signal) : signal_(signal) {}
    bool find(int channel, int fromSample, int toSample, int& runStart, int& runEnd) override;

private:
    TSignal& signal_;
};

class PulseList final : public IPacemakerPulses {
public:
    explicit PulseList(std::vector<double> times) : times_(std::move(times)) {}
    int count() override { return static_cast<int>(times_.size()); }
    bool isVisible() override { return visible_; }
    void setVisible(bool visible) override { visible_ = visible; }
    double time(int i) override { return times_.at(static_cast<std::size_t>(i)); }

private:
    std::vector<double> times_;
    bool visible_ = true;
};

// Sets the basic type labels that are not set yet to the Spanish catalogue's texts.
void installTypeLabels();

// Opens a recording's signal file for reading, with its scale and lead names.
std::unique_ptr<TRawFileSignal<short>> openSignal(const std::string& path);

// Writes the recording's files into folder (which must exist) and opens them
// for reading, as the review window does. Throws Exception on a file error.
Recording write(const std::string& folder, const Options& options);

}  // namespace displayrecording
