#pragma once
// Texts live in memory as UTF-8; the files the system keeps as 8-bit text are
// Windows-1252 on disk. These convert between the two from a fixed table:
// no lock, no state, nothing loaded at first use, so any thread may call them
// at any time, the trace log included.

#include <string>
#include <string_view>

namespace encoding {

// What to write for a character that Windows-1252 cannot hold.
enum class Unrepresentable {
    QuestionMark,         // "?" (trace lines, labels)
    CharacterReference,   // "&#NNNN;" so an XML document loses nothing
};

// Invalid UTF-8 bytes are written as "?".
std::string utf8ToCp1252(std::string_view utf8, Unrepresentable policy = Unrepresentable::QuestionMark);

// Every byte has a meaning: the five bytes Windows-1252 leaves undefined map to
// the control characters of the same value, as Windows itself does.
std::string cp1252ToUtf8(std::string_view cp1252);

}  // namespace encoding
