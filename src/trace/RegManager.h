#pragma once
// One key of the registry file: a root (the registry file) and a key path fixed
// at construction. The trace log reads and first writes its settings through it.
//
// Nothing here throws or reports a failure except through its result: open
// answers false, create returns a status, reads return their defaults, writes
// and close return nothing. A key obtained through create carries write access
// only, as the registry gives it: reads through that same object return their
// defaults until the key is opened again.

#include <cstdint>
#include <string>

class RegistryFile;

class RegManager {
public:
    static constexpr long kSuccess = 0;
    static constexpr long kWriteFault = 29;

    RegManager(RegistryFile& root, std::string subKey);

    bool open();
    long create();  // kSuccess, or kWriteFault when the file cannot be written
    void writeString(const std::string& name, const std::string& value);
    void writeDword(const std::string& name, std::uint32_t value);
    // A text longer than largestSize bytes reads as the default, not cut short.
    std::string readString(const std::string& name, std::size_t largestSize, const std::string& defaultValue);
    std::uint32_t readDword(const std::string& name, std::uint32_t defaultValue);
    void close();

private:
    enum class Access { None, ReadWrite, WriteOnly };
    RegistryFile& root_;
    std::string subKey_;
    Access access_ = Access::None;
};
