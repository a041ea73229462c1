#pragma once
// The drawing data of the two strip objects (the ECG strip and the signal
// strip) and their drawing-data texts. The first eight items are the same for
// both; the items after them differ.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct StripBeat {
    double fiducialTime = 0;  // s from the recording start, lead 0
    double rr = 0;            // s
    bool operator==(const StripBeat&) const = default;
};

struct StripData {
    int channelCount = 0;
    int sampleCount = 0;
    std::vector<std::vector<std::int16_t>> samples;    // per lead
    std::vector<std::vector<std::uint8_t>> saturated;  // per lead, 1 inside a clipped stretch
    bool hasSaturation = false;
    std::vector<StripBeat> beats;         // valid beats only
    std::vector<double> pacemakerPulses;  // s from the recording start
    int sampleRate = 0;
    int bits = 0;
    double minValue = 0;
    double maxValue = 0;
    std::vector<std::string> leadNames;  // at most kLeadNameLength characters each
    double startTime = 0;                // s from the recording start
    double duration = 10;                // s
    double baselineShift = 0;
    double amplitudeScale = 1;
    double timeOrigin = 0;  // the recording start as a date-time; 0: times from the start

    static constexpr std::size_t kLeadNameLength = 31;
    static constexpr std::size_t kMaxChannels = 16;

    int beatCount() const { return static_cast<int>(beats.size()); }
    bool operator==(const StripData&) const = default;
};

struct EcgStripFlags {
    bool singleColumn = false;
    bool showTimeStamps = true;
    bool showGrid = true;
    bool showCalibration = true;
    bool showPacemakerMarks = false;
    bool operator==(const EcgStripFlags&) const = default;
};

struct SignalStripFields {
    bool twoColumns = false;
    bool showPacemakerMarks = false;
    std::string saturationLabel;  // at most kLabelLength characters

    static constexpr std::size_t kLabelLength = 49;
    bool operator==(const SignalStripFields&) const = default;
};

namespace striptext {

std::string writeEcg(const StripData& data, const EcgStripFlags& flags);
// Nothing when the text is malformed (a number that is none, a count beyond the text, an item cut short).
std::optional<std::pair<StripData, EcgStripFlags>> readEcg(std::string_view text);

std::string writeSignal(const StripData& data, const SignalStripFields& fields);
std::optional<std::pair<StripData, SignalStripFields>> readSignal(std::string_view text);

}  // namespace striptext
