#pragma once
// The operator's display choices in the live window, kept from one test to
// the next in the current user's registry under
// "Software\Ulvetta\Ostreline Zozodazavu", section "FormSession". Booleans are
// stored as the numbers 1 and 0; any number but 0, or a text that reads as
// one, reads as true.
//
// The record holds no widget: the window fills it from its controls and
// applies it to them, so reading and writing the section are checked alone.

#include <array>
#include <string>
#include <vector>

#include "platform/RegistryFile.h"

class RegistryIniSection;

struct SessionSettings {
    static constexpr const char* kRegistryKey = "Software\\Ulvetta\\Ostreline Zozodazavu";
    static constexpr const char* kSection = "FormSession";
    static constexpr int kLeadCount = 13;  // I, II, III, aVR, aVL, aVF, V1 to V6, CM5
    static constexpr int kCM5 = 12;
    using LeadFlags = std::array<bool, kLeadCount>;

    bool useMonitor2 = true;
    bool filterLineNotch = false;
    bool filterLowPass = false;
    bool filterBaseline = false;
    bool autoStep = true;
    bool beepBeat = true;
    bool beepEndStage = true;
    bool showStrip = true;
    bool showTables = true;
    int ecgDisplayChannel = 0;
    LeadFlags showLead1{};
    LeadFlags showLead2{};
    LeadFlags clearLead{};

    // The stored values over the given defaults; a value that is missing or reads as no
    // number keeps its default. "EcgDisplayChannel" is taken as it is stored, in range or not.
    static SessionSettings read(const RegistryIniSection& section, const SessionSettings& defaults);

    // The values to store, in the order of the section. An ECG test leaves "ShowStrip" and
    // "ShowTables" as they were stored (it hides both panels whatever they hold); without the
    // CM5 lead nothing is written for lead 12.
    std::vector<NamedRegistryValue> values(bool ecgProtocol, bool showCM5) const;
};
