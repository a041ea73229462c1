#pragma once
// The system's settings: texts under slash-path keys ("filter/lineNotchType"),
// kept per user in the registry key "Software\Ulvetta\Ostreline Zozodazavu\DB",
// section "Config", one value per key. Stored keys match without regard to
// case; the built-in defaults match exactly.
//
// Reading never fails: a registry file that cannot be read reads as empty,
// hence the defaults. A write that fails throws the registry's Exception.

#include <string>
#include <utility>
#include <vector>

#include "platform/RegistryIniFile.h"

class SettingsStore {
public:
    // On the current user's registry as it is named now.
    SettingsStore();

    // The built-in default of key, matched exactly (case counts); "" for a
    // key that has none.
    static std::string getDefaultConfig(const char* key);
    // The stored text (a number as its decimal text) without the control
    // characters and blanks around it; the default when nothing is left.
    std::string readConfig(const char* key) const;
    void writeConfig(const char* key, const char* value);
    // Every (key, text) pair in one change of the registry file: all or, when it fails, none.
    void writeConfigs(const std::vector<std::pair<std::string, std::string>>& values);
    // True for a stored integer other than 0; absent or no integer is false.
    bool readConfigFlag(const char* key) const;
    // Stored as the text "1" or "0", as the dialogs store their flags.
    void writeConfigFlag(const char* key, bool value);

private:
    RegistryIniFile settings_;
};
