/*
 * Reads and writes the values under one registry key, with access_ deciding what gets through.
 * Opening grants both directions, creating grants writing only, and closing takes both away; a
 * read without access gives the default and a write without it does nothing.
 */
#include "trace/RegManager.h"

#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/RegistryFile.h"

RegManager::RegManager(RegistryFile& root, std::string subKey) : root_(root), subKey_(std::move(subKey)) {}

bool RegManager::open()
{
    if (!root_.keyExists(subKey_)) return false;
    access_ = Access::ReadWrite;
    return true;
}

long RegManager::create()
{
    try {
        root_.createKey(subKey_);
    } catch (const Exception&) {
        // access_ stays as it was, so on a fresh object the writes that follow are dropped.
        return kWriteFault;
    }
    access_ = Access::WriteOnly;
    return kSuccess;
}

void RegManager::writeString(const std::string& name, const std::string& value)
{
    if (access_ == Access::None) return;
    try {
        root_.writeString(subKey_, name, value);
    } catch (const Exception&) {
    }
}

void RegManager::writeDword(const std::string& name, std::uint32_t value)
{
    if (access_ == Access::None) return;
    try {
        root_.writeDword(subKey_, name, value);
    } catch (const Exception&) {
    }
}

std::string RegManager::readString(const std::string& name, std::size_t largestSize, const std::string& defaultValue)
{
    if (access_ != Access::ReadWrite) return defaultValue;
    const auto value = root_.readValue(subKey_, name);
    // The limit applies to the whole stored text, before the cut at the zero byte: "ab\0cd" is 5
    // bytes, so a largestSize of 4 gives the default, not "ab".
    if (!value || value->type != RegistryValue::Type::String || value->text.size() > largestSize) return defaultValue;
    // What the caller sees ends at the first zero byte, as a C string would.
    return value->text.substr(0, value->text.find('\0'));
}

std::uint32_t RegManager::readDword(const std::string& name, std::uint32_t defaultValue)
{
    if (access_ != Access::ReadWrite) return defaultValue;
    const auto value = root_.readValue(subKey_, name);
    if (!value) return defaultValue;
    if (value->type == RegistryValue::Type::Dword) return value->number;
    // A number typed by hand as text is taken when it is a whole 32-bit number.
    const auto parsed = numbertext::parseInt(value->text);
    // Signed and unsigned 32-bit numbers both pass: -1 becomes 4294967295 in the cast, while
    // 4294967296 gives the default.
    if (!parsed || *parsed < INT32_MIN || *parsed > UINT32_MAX) return defaultValue;
    return static_cast<std::uint32_t>(*parsed);
}

void RegManager::close() { access_ = Access::None; }
