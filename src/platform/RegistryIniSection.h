#pragma once
// The values of one section of a RegistryIniFile as they stood when the
// section was read: every reader looks them up in memory, so a window that
// reads forty values reads its file once. Names match without regard to case.
// The readers follow RegistryIniFile's rules and never fail.

#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryFile.h"

class RegistryIniSection {
public:
    explicit RegistryIniSection(std::vector<NamedRegistryValue> values = {});

    bool ValueExists(std::string_view name) const;
    // A number value reads as its decimal text.
    std::string ReadString(std::string_view name, std::string_view defaultValue) const;
    // A number value as itself (its 32 bits as a signed int); a text that is a decimal integer
    // in the int range, blanks around it allowed; otherwise the default.
    int ReadInteger(std::string_view name, int defaultValue) const;
    // Any integer but 0 is true, as ReadInteger reads it; a value that reads as no integer gives the default.
    bool ReadBool(std::string_view name, bool defaultValue) const;

private:
    const RegistryValue* find(std::string_view name) const;

    std::vector<NamedRegistryValue> values_;
};
