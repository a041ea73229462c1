/*
 * Turns the operator's display choices into named registry values and back. Reading asks the
 * section for each entry and hands over the caller's default with it; writing only returns a list
 * and stores nothing itself. Both directions share the three per-lead name formats, but the other
 * names are spelled out in each of them and must be kept equal by hand.
 */
#include "ui/session/SessionSettings.h"

#include <cstdio>

#include "platform/RegistryIniSection.h"

namespace {

// The format must take exactly one int. The longest name built here, "ShowLead_1[12]", has 14
// characters, well within the 32 bytes; a longer one would be cut, not overrun the buffer.
std::string leadName(const char* format, int lead)
{
    char name[32];
    std::snprintf(name, sizeof name, format, lead);
    return name;
}

// The three per-lead lists, in the order in which each lead's values are read and written.
constexpr const char* kShowLead1 = "ShowLead_1[%d]";
constexpr const char* kShowLead2 = "ShowLead_2[%d]";
constexpr const char* kClearLead = "ClearLead[%d]";

}  // namespace

SessionSettings SessionSettings::read(const RegistryIniSection& section, const SessionSettings& defaults)
{
    SessionSettings s;
    s.useMonitor2 = section.ReadBool("UseMonitor2", defaults.useMonitor2);
    s.filterLineNotch = section.ReadBool("FilterLineNotch", defaults.filterLineNotch);
    s.filterLowPass = section.ReadBool("FilterLowPass", defaults.filterLowPass);
    s.filterBaseline = section.ReadBool("FilterBaseline", defaults.filterBaseline);
    s.autoStep = section.ReadBool("AutoStep", defaults.autoStep);
    s.beepBeat = section.ReadBool("BeepBeat", defaults.beepBeat);
    s.beepEndStage = section.ReadBool("BeepEndStage", defaults.beepEndStage);
    s.showStrip = section.ReadBool("ShowStrip", defaults.showStrip);
    s.showTables = section.ReadBool("ShowTables", defaults.showTables);
    s.ecgDisplayChannel = section.ReadInteger("EcgDisplayChannel", defaults.ecgDisplayChannel);
    // All 13 leads are read, even when the test does not show CM5.
    for (int lead = 0; lead < kLeadCount; ++lead) {
        s.showLead1[lead] = section.ReadBool(leadName(kShowLead1, lead), defaults.showLead1[lead]);
        s.showLead2[lead] = section.ReadBool(leadName(kShowLead2, lead), defaults.showLead2[lead]);
        s.clearLead[lead] = section.ReadBool(leadName(kClearLead, lead), defaults.clearLead[lead]);
    }
    return s;
}

std::vector<NamedRegistryValue> SessionSettings::values(bool ecgProtocol, bool showCM5) const
{
    const auto flag = [](bool value) { return RegistryValue::dword(value ? 1 : 0); };
    std::vector<NamedRegistryValue> out = {
        {"UseMonitor2", flag(useMonitor2)},     {"FilterLineNotch", flag(filterLineNotch)},
        {"FilterLowPass", flag(filterLowPass)}, {"FilterBaseline", flag(filterBaseline)},
        {"AutoStep", flag(autoStep)},           {"BeepBeat", flag(beepBeat)},
        {"BeepEndStage", flag(beepEndStage)},
    };
    if (!ecgProtocol) {
        out.push_back({"ShowStrip", flag(showStrip)});
        out.push_back({"ShowTables", flag(showTables)});
    }
    // The cast wraps a negative channel: -1 is stored as 4294967295.
    out.push_back({"EcgDisplayChannel", RegistryValue::dword(static_cast<std::uint32_t>(ecgDisplayChannel))});
    // kCM5 serves as the bound because CM5 is the last lead: the loop then ends after lead 11 and
    // gives 36 entries, not 39.
    for (int lead = 0; lead < (showCM5 ? kLeadCount : kCM5); ++lead) {
        out.push_back({leadName(kShowLead1, lead), flag(showLead1[lead])});
        out.push_back({leadName(kShowLead2, lead), flag(showLead2[lead])});
        out.push_back({leadName(kClearLead, lead), flag(clearLead[lead])});
    }
    return out;
}
