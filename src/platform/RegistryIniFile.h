#pragma once
// The settings of one registry key read and written as an ini file: a section
// is a sub-key of the key ("<key>\<section>"), an entry one of its values.
// Names match without regard to case, as the registry's do.
//
// Readers never fail: a value that is missing, of no use, or in a registry
// file that cannot be read gives the default. Writers throw RegistryFile's
// Exception when the file cannot be read or written, and then change nothing.

#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryFile.h"
#include "platform/RegistryIniSection.h"

class RegistryIniFile {
public:
    // The registry is the current user's unless another file is given.
    explicit RegistryIniFile(std::string key, RegistryFile registry = RegistryFile(RegistryFile::currentUserPath()));

    // A number value reads as its decimal text.
    std::string ReadString(std::string_view section, std::string_view name, std::string_view defaultValue) const;
    // A number value as itself (its 32 bits as a signed int); a text that is a decimal integer
    // in the int range, blanks around it allowed; otherwise the default.
    int ReadInteger(std::string_view section, std::string_view name, int defaultValue) const;
    // Every value of the section from one read of the file; an empty section when the file or the
    // section is missing. Unlike the single readers it throws Exception when the file is there but
    // cannot be read, so that its caller can tell the user's lost settings from a first run.
    RegistryIniSection ReadSection(std::string_view section) const;

    void WriteString(std::string_view section, std::string_view name, std::string_view value);
    // Every value at once, in one change of the file.
    void WriteValues(std::string_view section, const std::vector<NamedRegistryValue>& values);

private:
    std::string sectionKey(std::string_view section) const;
    // The one value as a section of its own, so that every reader converts values in one way.
    RegistryIniSection valueOf(std::string_view section, std::string_view name) const;

    std::string key_;
    RegistryFile registry_;
};
