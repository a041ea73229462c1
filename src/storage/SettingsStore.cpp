/*
 * Stores settings as registry strings and backs text reads with a table of built-in defaults. A
 * text read fetches the stored string, trims it and turns to the table only when nothing is left.
 * Flags skip both the trimming and the table, since their fallback is simply false. Writes pass
 * key and value on as given, so a key missing from the table can still be stored and read back.
 */
#include "storage/SettingsStore.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/NumberText.h"

namespace {

constexpr const char* kDatabaseKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB";
constexpr const char* kSection = "Config";

struct KeyDefault {
    const char* key;
    std::string value;
};

// Every key the system reads, with its default; "" for none. Flags ("show/CM5",
// "show/resWarning") are false when absent and have no text default.
const std::vector<KeyDefault>& keyDefaults()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const std::vector<KeyDefault> defaults{
        {"adquisition/source", ""},
        {"controller/type", ""},
        {"controller/port", ""},
        {"port/name", ""},
        {"filter/lineNotchType", "50hz"},
        {"filter/lowPassTypeTreadmill", "AdaptiveGaussian"},
        {"filter/lowPassTypeErgometer", "AdaptiveGaussian"},
        {"process/STCalc", "manual"},
        {"workingUnits/treadmillSpeed", "km/h"},
        {"workingUnits/treadmillIncline", "%"},
        {"workingUnits/ergometerWorkload", "kgm/min"},
        {"analysis/ST/depressionLimit", "1.0"},
        {"analysis/ST/elevationLimit", "1.0"},
        {"analysis/arrhythmia/pauseInterval", "2.0"},
        {"analysis/arrhythmia/tachycardiaBPMLimit", "120"},
        {"analysis/arrhythmia/bradycardiaBPMLimit", "60"},
        {"analysis/HRV/awakeStartTime", "12:00"},
        {"analysis/HRV/awakeEndTime", "18:00"},
        {"analysis/HRV/asleepStartTime", "00:00"},
        {"analysis/HRV/asleepEndTime", "06:00"},
        {"show/classification", "0"},
        {"show/CM5", ""},
        {"show/resWarning", ""},
        // Colour references, red in the low byte.
        {"colorCode/Normal", numbertext::formatC("%i", 0)},
        {"colorCode/Ventricular", numbertext::formatC("%i", 8388736)},
        {"colorCode/Supra ventricular", numbertext::formatC("%i", 32896)},
        {"colorCode/Indeterminado", numbertext::formatC("%i", 0)},
        {"colorGroup/name", "default"},
        {"institution/name", ""},
        {"institution/department", ""},
        {"institution/data[0]", ""},
        {"institution/data[1]", ""},
        {"institution/logo", ""},
        {"institution/sign", ""},
        {"institution/printSign", ""},
        {"language/application", ""},
        {"language/report", ""},
        {"protocol/name", ""},
        {"protocol/type", ""},
    };
    return defaults;
}

// Control characters and blanks; compared as unsigned bytes, so no byte of a
// UTF-8 letter is one.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string trimmed(const std::string& text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    // The base of the reverse iterator is one past the last character kept: for " 50hz " first is
    // at 1 and last at 5, which leaves "50hz".
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    // In a text of blanks alone first reaches the end and last the beginning; the comparison keeps
    // that reversed range from reaching the string constructor.
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

SettingsStore::SettingsStore() : settings_(kDatabaseKey) {}

std::string SettingsStore::getDefaultConfig(const char* key)
{
    const auto& defaults = keyDefaults();
    // Compares the characters with strcmp, as == on two const char pointers would compare
    // addresses.
    const auto found = std::find_if(defaults.begin(), defaults.end(),
                                    [&](const KeyDefault& entry) { return std::strcmp(entry.key, key) == 0; });
    return found != defaults.end() ? found->value : std::string();
}

std::string SettingsStore::readConfig(const char* key) const
{
    std::string value = trimmed(settings_.ReadString(kSection, key, ""));
    // A stored "" or " " counts as absent, so writing "" to "filter/lineNotchType" makes the next
    // read give "50hz" again.
    return value.empty() ? getDefaultConfig(key) : value;
}

void SettingsStore::writeConfig(const char* key, const char* value)
{
    settings_.WriteString(kSection, key, value);
}

void SettingsStore::writeConfigs(const std::vector<std::pair<std::string, std::string>>& values)
{
    // The pairs are gathered first so that a single WriteValues call carries them all; a
    // WriteString for each could stop half way with some keys changed.
    std::vector<NamedRegistryValue> named;
    named.reserve(values.size());
    for (const auto& [key, value] : values)
        named.push_back({key, RegistryValue::string(value)});
    settings_.WriteValues(kSection, named);
}

bool SettingsStore::readConfigFlag(const char* key) const
{
    // The fallback 0 makes an absent flag false.
    return settings_.ReadInteger(kSection, key, 0) != 0;
}

void SettingsStore::writeConfigFlag(const char* key, bool value)
{
    settings_.WriteString(kSection, key, value ? "1" : "0");
}
