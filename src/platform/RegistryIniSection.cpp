/*
 * Serves typed reads from a list of named values held in memory. Each lookup goes through find,
 * and ReadBool builds on ReadInteger, so both share one rule for what counts as a number.
 */
#include "platform/RegistryIniSection.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/AsciiCase.h"
#include "platform/NumberText.h"

RegistryIniSection::RegistryIniSection(std::vector<NamedRegistryValue> values) : values_(std::move(values)) {}

const RegistryValue* RegistryIniSection::find(std::string_view name) const
{
    // The scan stops at the first match, so an earlier duplicate hides later ones. The pointer
    // returned points into values_.
    const auto it = std::find_if(values_.begin(), values_.end(), [&](const NamedRegistryValue& value) {
        return equalsIgnoringAsciiCase(value.name, name);
    });
    return it == values_.end() ? nullptr : &it->value;
}

bool RegistryIniSection::ValueExists(std::string_view name) const
{
    return find(name) != nullptr;
}

std::string RegistryIniSection::ReadString(std::string_view name, std::string_view defaultValue) const
{
    const RegistryValue* value = find(name);
    if (!value) return std::string(defaultValue);
    // The signed cast keeps this in step with ReadInteger: 0xFFFFFFFF reads as "-1".
    if (value->type == RegistryValue::Type::Dword) return std::to_string(static_cast<std::int32_t>(value->number));
    return value->text;
}

int RegistryIniSection::ReadInteger(std::string_view name, int defaultValue) const
{
    const RegistryValue* value = find(name);
    if (!value) return defaultValue;
    if (value->type == RegistryValue::Type::Dword) return static_cast<std::int32_t>(value->number);
    const auto number = numbertext::parseInt(value->text);
    // A number outside int, such as 2147483648, gives the default instead of wrapping.
    return number && std::in_range<int>(*number) ? static_cast<int>(*number) : defaultValue;
}

bool RegistryIniSection::ReadBool(std::string_view name, bool defaultValue) const
{
    return ReadInteger(name, defaultValue ? 1 : 0) != 0;
}
