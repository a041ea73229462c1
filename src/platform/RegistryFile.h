#pragma once
// The current user's registry, kept as one INI file. A section header is a
// full key path ("[Software\Ulvetta\Ostreline Zozodazavu\DB\Config]"); a value
// is a text or a 32-bit number. Key paths and value names match without
// regard to case, as the registry's do; texts are kept byte for byte. Lines
// that hold no value (comments, lines typed by hand that cannot be read) are
// written back as they were, in their section.
//
// Every change is a read-modify-write under an exclusive flock on "<file>.lock",
// and the file is replaced through a temporary file and a rename, so two
// processes never lose each other's values and a crash never leaves half a file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RegistryValue {
    enum class Type { String, Dword };
    Type type = Type::String;
    std::string text;          // Type::String
    std::uint32_t number = 0;  // Type::Dword

    static RegistryValue string(std::string_view text) { return {Type::String, std::string(text), 0}; }
    static RegistryValue dword(std::uint32_t number) { return {Type::Dword, {}, number}; }
};

struct NamedRegistryValue {
    std::string name;
    RegistryValue value;
};

class RegistryFile {
public:
    explicit RegistryFile(std::string path);

    // The process's own file: $OSTRELINE_REGISTRY, else
    // $XDG_CONFIG_HOME/Ulvetta/registry.ini (default ~/.config).
    static RegistryFile& currentUser();
    static std::string currentUserPath();

    const std::string& path() const { return path_; }

    bool keyExists(std::string_view key) const;
    std::optional<RegistryValue> readValue(std::string_view key, std::string_view name) const;
    std::vector<std::string> valueNames(std::string_view key) const;
    // Every value of the key, in the file's order, from one read of the file: empty when the file or
    // the key is missing. Throws Exception when the file is there but cannot be read.
    std::vector<NamedRegistryValue> readValues(std::string_view key) const;

    // Writers throw Exception when the file cannot be read or written, or the key holds a line
    // feed; the old file is then intact.
    void createKey(std::string_view key);
    void writeString(std::string_view key, std::string_view name, std::string_view text);
    void writeDword(std::string_view key, std::string_view name, std::uint32_t number);
    // Several values of one key in one change of the file: all of them are written or, when the
    // write fails, none. A name given twice keeps its last value.
    void writeValues(std::string_view key, const std::vector<NamedRegistryValue>& values);
    void deleteValue(std::string_view key, std::string_view name);

private:
    std::string path_;
};
