#pragma once
// Splits rich text (RTF) into its tokens: group braces, control words with
// their optional parameter, control symbols, hexadecimal bytes, runs of plain
// text and the binary data of "\binN". It never fails: a text cut anywhere
// ends with the tokens read so far, and what cannot be a token is dropped.

#include <cstdint>
#include <string_view>

struct RtfToken {
    enum class Kind {
        End,
        GroupStart,
        GroupEnd,
        ControlWord,    // word, hasParameter, parameter
        ControlSymbol,  // symbol: the character after the backslash
        HexByte,        // byte: "\'hh"
        Text,           // text: bytes of plain text, line breaks left out
        Binary,         // text: the bytes that follow "\binN"
    };
    Kind kind = Kind::End;
    std::string_view word;
    bool hasParameter = false;
    std::int32_t parameter = 0;
    char symbol = 0;
    std::uint8_t byte = 0;
    std::string_view text;
};

class RtfTokenizer {
public:
    explicit RtfTokenizer(std::string_view rtf) : rest(rtf) {}

    RtfToken next();

private:
    RtfToken controlWord();
    RtfToken afterBackslash();

    std::string_view rest;
    std::size_t pendingBinary = 0;
};
