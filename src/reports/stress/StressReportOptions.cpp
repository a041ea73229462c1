/*
 * Turns the study's textual options into typed settings, replacing missing or unusable values with
 * defaults so that callers get no parse errors. readReportOptions does this for the whole set
 * through the small text helpers. rhythmLeadOf reads its single option separately and also accepts
 * a null data pointer.
 */
#include "reports/stress/StressReportOptions.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/NumberText.h"
#include "study/ErgoReportData.h"

namespace {

std::string optionOf(const TErgoReportData& data, const char* key)
{
    // A null text becomes an empty string, which the parsers then treat as false or as no number.
    const char* text = data.getOption(key);
    return text ? text : "";
}

bool flagOf(const TErgoReportData& data, const char* key)
{
    return QString::fromStdString(optionOf(data, key)).compare("true", Qt::CaseInsensitive) == 0;
}

// The whole text as an integer, or nothing.
std::optional<int> integerOf(const std::string& text)
{
    // from_chars skips no leading blanks and takes no plus sign, so " 10" and "+10" give nothing,
    // as do "10 min", an empty text and an overflowing number.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

int StressReportOptions::selectedLeads(int channels) const
{
    // Clamping keeps the count inside the 16-byte mask: 20 channels count 16 bytes, a negative
    // number none.
    const int m = std::clamp(channels, 0, static_cast<int>(leadMask.size()));
    return static_cast<int>(std::count_if(leadMask.begin(), leadMask.begin() + m, [](auto byte) { return byte != 0; }));
}

StressReportOptions readReportOptions(const TErgoReportData& data, int channels, double durationSeconds)
{
    StressReportOptions o;
    o.printProtocolTable = flagOf(data, "printProtocolTable");
    o.printSTLevelTable = flagOf(data, "printSTLevelTable");
    o.printSTSlopeTable = flagOf(data, "printSTSlopeTable");
    o.printProtocolGraphic = flagOf(data, "printProtocolGraphic");
    o.printSTLevelGraphic = flagOf(data, "printSTLevelGraphic");
    o.printSTSlopeGraphic = flagOf(data, "printSTSlopeGraphic");
    o.printAveragedBeats = flagOf(data, "printAveragedBeats");
    o.printCompleteEvent = flagOf(data, "printCompleteEvent");
    o.printTwoColumns = flagOf(data, "printTwoColumns");
    o.printFullDisclosure = flagOf(data, "printFullDisclosure");
    const int leads = std::clamp(channels, 0, static_cast<int>(o.leadMask.size()));
    for (int i = 0; i < leads; ++i)
        o.leadMask[i] = flagOf(data, ("printLead(" + std::to_string(i) + ")").c_str()) ? 1 : 0;

    o.fullDisclosureStart = 0;
    o.fullDisclosureLength = durationSeconds;
    // Ten minutes are 40 * 15 = 600 s; otherwise the struct's defaults stand, 30 * 10 = 300 s.
    if (integerOf(optionOf(data, "fullDisclosureMinutesPerPage")) == 10) {
        o.fullDisclosureRows = 40;
        o.fullDisclosureRowSeconds = 15;
    }
    // An index written by a workstation with more leads selects lead 0, as a negative one does.
    const std::optional<int> channel = integerOf(optionOf(data, "fullDisclosurePrintChannelIndex"));
    o.fullDisclosureChannel = channel && *channel > 0 && *channel < channels ? *channel : 0;
    const std::optional<double> factor = numbertext::readDecimal(optionOf(data, "fullDisclosureHeightFactor"));
    o.fullDisclosureHeightFactor = factor && *factor > 0 ? *factor : 2.5;
    o.filterLineNotch = flagOf(data, "filterLineNotch");
    o.filterLowPass = flagOf(data, "filterLowPass");
    o.filterBaseline = flagOf(data, "filterBaseline");
    return o;
}

int rhythmLeadOf(const TErgoReportData* data, int channels)
{
    // Unlike integerOf, atoi accepts trailing text, so "3x" is lead 3.
    const int lead = data ? std::atoi(optionOf(*data, "rhythmIndex").c_str()) : 0;
    return lead > 0 && lead < std::min(channels, 16) ? lead : 0;
}
