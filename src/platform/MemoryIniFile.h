#pragma once
// An ini text read in memory, as other workstations write it (an archive's
// comment, for one): a line "[name]" opens a section, and the lines after it
// are that section's entries until the next one. Every line is trimmed of
// blanks and control characters; blank lines and lines beginning with ";" are
// skipped, and so are the lines before the first section. An entry line
// "name = value" is kept as "name=value"; one without "=" is kept as it is.
// Lines end with CR, LF or CR LF, and the last one may end with none.
//
// Section and entry names match without regard to case (A to Z); when a
// section or an entry name is there twice, the first one counts. Any bytes
// are accepted: the reader never fails.

#include <string>
#include <string_view>
#include <vector>

#include "platform/StringList.h"

class MemoryIniFile {
public:
    explicit MemoryIniFile(std::string_view text);

    // The entry lines of the section, in order; empty when there is no such section.
    StringList ReadSectionValues(std::string_view section) const;
    // The value of the section's entry; the default when there is none.
    std::string ReadString(std::string_view section, std::string_view name, std::string_view defaultValue) const;
    // The value read as a decimal integer (a sign allowed); the default when
    // there is no entry or its value is not a number in the int range.
    int ReadInteger(std::string_view section, std::string_view name, int defaultValue) const;

private:
    struct Section {
        std::string name;
        StringList entries;
    };

    const Section* find(std::string_view section) const;

    std::vector<Section> sections_;
};
