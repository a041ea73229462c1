/*
 * Parses an ini text once, in the constructor, into a vector of sections, each with its entry
 * lines in normal form. The text is cut line by line, trimmed, and sorted into headers and
 * entries. Each later read searches that vector in order through find and then the section's
 * entries, so the first match wins; nothing is written after construction.
 */
#include "platform/MemoryIniFile.h"

#include <algorithm>
#include <utility>

#include "platform/AsciiCase.h"
#include "platform/NumberText.h"

namespace {

// Blanks and control characters.
std::string_view trimmed(std::string_view text)
{
    // Compared as unsigned, since bytes from 0x80 up are negative where char is signed and would
    // be trimmed like blanks.
    const auto isText = [](char c) { return static_cast<unsigned char>(c) > ' '; };
    const auto first = std::find_if(text.begin(), text.end(), isText);
    // base() points one past the last text character. In an all-blank text, first is the end and
    // last the beginning, so the test below gives an empty view.
    const auto last = std::find_if(text.rbegin(), text.rend(), isText).base();
    return first < last ? std::string_view(first, last) : std::string_view();
}

// The next line of text and the rest after its end (CR, LF or CR LF).
std::string_view takeLine(std::string_view& text)
{
    const auto end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
        text = {};
        return line;
    }
    // CR LF is taken as one line end; a CR that is the last byte must not look past the text.
    const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crLf ? 2 : 1));
    return line;
}

// Splits at the first "=" only: "a = b = c" becomes "a=b = c".
std::string entryOf(std::string_view line)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::string(line);
    return std::string(trimmed(line.substr(0, equals))) + "=" + std::string(trimmed(line.substr(equals + 1)));
}

}  // namespace

MemoryIniFile::MemoryIniFile(std::string_view text)
{
    Section* current = nullptr;
    while (!text.empty()) {
        const std::string_view line = trimmed(takeLine(text));
        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back({std::string(trimmed(line.substr(1, line.size() - 2))), {}});
            // Taken again after every push_back, because a growing vector moves its sections. Null
            // until the first header, which is how earlier lines are dropped.
            current = &sections_.back();
        } else if (current != nullptr) {
            current->entries.add(entryOf(line));
        }
    }
}

const MemoryIniFile::Section* MemoryIniFile::find(std::string_view section) const
{
    const auto found = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const Section& s) { return equalsIgnoringAsciiCase(s.name, section); });
    // The pointer leads into sections_ and is valid as long as this object is.
    return found != sections_.end() ? &*found : nullptr;
}

StringList MemoryIniFile::ReadSectionValues(std::string_view section) const
{
    const Section* found = find(section);
    return found != nullptr ? found->entries : StringList();
}

std::string MemoryIniFile::ReadString(std::string_view section, std::string_view name,
                                      std::string_view defaultValue) const
{
    if (const Section* found = find(section))
        for (std::size_t i = 0; i < found->entries.count(); ++i)
            if (found->entries.entry(i).find('=') != std::string::npos &&
                equalsIgnoringAsciiCase(found->entries.name(i), name))
                return found->entries.valueFromIndex(i);
    return std::string(defaultValue);
}

int MemoryIniFile::ReadInteger(std::string_view section, std::string_view name, int defaultValue) const
{
    // An absent entry reads as empty text, which parseInt refuses, so it takes the default just as
    // "abc" or 3000000000 does.
    const std::string text = ReadString(section, name, "");
    const auto number = numbertext::parseInt(text);
    return number && std::in_range<int>(*number) ? static_cast<int>(*number) : defaultValue;
}
