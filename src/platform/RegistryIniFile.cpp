/*
 * Turns section and entry names into key paths and passes the work to RegistryFile, while
 * RegistryIniSection converts the values. Each call goes to the file again, so ReadSection suits a
 * caller that needs several values from the same moment.
 */
#include "platform/RegistryIniFile.h"

#include <optional>
#include <utility>

RegistryIniFile::RegistryIniFile(std::string key, RegistryFile registry)
    : key_(std::move(key)), registry_(std::move(registry))
{
}

std::string RegistryIniFile::sectionKey(std::string_view section) const
{
    // Key "A\B" with section "C" gives "A\B\C".
    return key_ + "\\" + std::string(section);
}

RegistryIniSection RegistryIniFile::valueOf(std::string_view section, std::string_view name) const
{
    std::optional<RegistryValue> value = registry_.readValue(sectionKey(section), name);
    if (!value) return RegistryIniSection();
    // The value is filed under the name asked for, not the file's spelling, and the caller then
    // looks it up by that same name.
    return RegistryIniSection({{std::string(name), std::move(*value)}});
}

std::string RegistryIniFile::ReadString(std::string_view section, std::string_view name,
                                        std::string_view defaultValue) const
{
    return valueOf(section, name).ReadString(name, defaultValue);
}

int RegistryIniFile::ReadInteger(std::string_view section, std::string_view name, int defaultValue) const
{
    return valueOf(section, name).ReadInteger(name, defaultValue);
}

RegistryIniSection RegistryIniFile::ReadSection(std::string_view section) const
{
    // Uses readValues, which throws for an unreadable file, where valueOf finds a missing value.
    return RegistryIniSection(registry_.readValues(sectionKey(section)));
}

void RegistryIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value)
{
    registry_.writeString(sectionKey(section), name, value);
}

void RegistryIniFile::WriteValues(std::string_view section, const std::vector<NamedRegistryValue>& values)
{
    registry_.writeValues(sectionKey(section), values);
}
