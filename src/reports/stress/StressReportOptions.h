#pragma once
// The per-study report options as one preparation of the stress-test report
// uses them, read from the study's report data.

#include <array>
#include <cstdint>

class TErgoReportData;

struct StressReportOptions {
    bool printProtocolTable = false;
    bool printSTLevelTable = false;
    bool printSTSlopeTable = false;
    bool printProtocolGraphic = false;
    bool printSTLevelGraphic = false;
    bool printSTSlopeGraphic = false;
    bool printAveragedBeats = false;
    bool printCompleteEvent = false;
    bool printTwoColumns = false;
    bool printFullDisclosure = false;
    // Byte i is 1 when lead i prints; only the signal's channels are read.
    std::array<std::uint8_t, 16> leadMask{};
    double fullDisclosureStart = 0;   // s
    double fullDisclosureLength = 0;  // s, the recording's duration
    int fullDisclosureChannel = 0;
    int fullDisclosureRows = 30;
    double fullDisclosureRowSeconds = 10;
    double fullDisclosureHeightFactor = 2.5;
    bool filterLineNotch = false;
    bool filterLowPass = false;
    bool filterBaseline = false;

    // The selected leads among the first `channels`.
    int selectedLeads(int channels) const;
};

// Flags are "true" ignoring case and nothing else. A full-disclosure page is 30 rows of 10 s, or 40 of
// 15 s when "fullDisclosureMinutesPerPage" is the integer 10. A channel index outside the signal's
// channels (or not above 0) is lead 0; a height factor that is not a number above 0 is 2.5.
StressReportOptions readReportOptions(const TErgoReportData& data, int channels, double durationSeconds);

// The rhythm strip's lead, option "rhythmIndex": a lead another workstation chose beyond the
// recording's `channels` (at most 16) is lead 0, like a value not above 0 or no report data.
int rhythmLeadOf(const TErgoReportData* data, int channels);
