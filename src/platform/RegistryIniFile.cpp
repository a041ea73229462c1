#include "platform/RegistryIniFile.h"

#include <cstdint>
#include <utility>

#include "platform/NumberText.h"

RegistryIniFile::RegistryIniFile(std::string key, RegistryFile registry)
    : key_(std::move(key)), registry_(std::move(registry))
{
}

std::string RegistryIniFile::sectionKey(std::string_view section) const
{
    return key_ + "\\" + std::string(section);
}

std::string RegistryIniFile::ReadString(std::string_view section, std::string_view name,
                                        std::string_view defaultValue) const
{
    const auto value = registry_.readValue(sectionKey(section), name);
    if (!value) return std::string(defaultValue);
    if (value->type == RegistryValue::Type::Dword) return std::to_string(static_cast<std::int32_t>(value->number));
    return value->text;
}

int RegistryIniFile::ReadInteger(std::string_view section, std::string_view name, int defaultValue) const
{
    const auto value = registry_.readValue(sectionKey(section), name);
    if (!value) return defaultValue;
    if (value->type == RegistryValue::Type::Dword) return static_cast<std::int32_t>(value->number);
    const auto number = numbertext::parseInt(value->text);
    return number && std::in_range<int>(*number) ? static_cast<int>(*number) : defaultValue;
}

void RegistryIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value)
{
    registry_.writeString(sectionKey(section), name, value);
}

void RegistryIniFile::WriteValues(std::string_view section, const std::vector<NamedRegistryValue>& values)
{
    registry_.writeValues(sectionKey(section), values);
}
