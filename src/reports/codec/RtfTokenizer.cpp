/*
 * Cuts RTF text into tokens on demand: each call to next() takes bytes off the front of rest and
 * returns one token. It chooses by the first byte and hands a backslash to afterBackslash(), which
 * passes a letter on to controlWord(). A token's word and text are views, not copies, so the
 * parsed text must outlive them. Besides rest the only state is pendingBinary, set by
 * controlWord() and used up by the following next(), so raw data is not searched for braces or
 * backslashes. Once rest is empty and no binary data is due, next() returns End.
 */
#include "reports/codec/RtfTokenizer.h"

#include <algorithm>

namespace {

// A control word has at most 32 letters; a longer one is cut there and its
// remaining letters read as text, as the format allows no more.
constexpr std::size_t kMaxWordLength = 32;
constexpr std::size_t kMaxParameterDigits = 10;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

RtfToken RtfTokenizer::next()
{
    RtfToken token;
    if (pendingBinary > 0) {
        // The length comes from the text and may exceed what is left: after "\bin10" with 4 bytes
        // remaining, the token holds those 4.
        const std::size_t size = std::min(pendingBinary, rest.size());
        pendingBinary = 0;
        token.kind = RtfToken::Kind::Binary;
        token.text = rest.substr(0, size);
        rest.remove_prefix(size);
        return token;
    }
    while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n'))
        rest.remove_prefix(1);
    if (rest.empty()) return token;
    switch (rest.front()) {
        case '{':
            rest.remove_prefix(1);
            token.kind = RtfToken::Kind::GroupStart;
            return token;
        case '}':
            rest.remove_prefix(1);
            token.kind = RtfToken::Kind::GroupEnd;
            return token;
        case '\\':
            rest.remove_prefix(1);
            return afterBackslash();
        default: {
            // With no delimiter left, end is npos and substr takes the whole remainder, hence the
            // removal by the token's size and not by end. The first byte is no delimiter here, so
            // the run is never empty and each call moves on.
            const std::size_t end = rest.find_first_of("\\{}\r\n");
            token.kind = RtfToken::Kind::Text;
            token.text = rest.substr(0, end);
            rest.remove_prefix(token.text.size());
            return token;
        }
    }
}

RtfToken RtfTokenizer::afterBackslash()
{
    if (rest.empty()) return {};
    const char first = rest.front();
    if (isLetter(first)) return controlWord();
    rest.remove_prefix(1);
    RtfToken token;
    if (first == '\'') {
        const int high = rest.size() >= 1 ? hexValue(rest[0]) : -1;
        const int low = rest.size() >= 2 ? hexValue(rest[1]) : -1;
        // Missing digits at the end of the text count as -1 too, so a cut "\'" ends up here.
        if (high < 0 || low < 0) {
            // A broken "\'" is dropped with its one hexadecimal digit.
            if (high >= 0) rest.remove_prefix(1);
            return next();
        }
        rest.remove_prefix(2);
        token.kind = RtfToken::Kind::HexByte;
        // "\'e9" gives 14 * 16 + 9 = 233.
        token.byte = static_cast<std::uint8_t>(high * 16 + low);
        return token;
    }
    if (first == '\r' || first == '\n') {
        // A backslash before a line break is a paragraph mark.
        token.kind = RtfToken::Kind::ControlWord;
        token.word = "par";
        return token;
    }
    token.kind = RtfToken::Kind::ControlSymbol;
    token.symbol = first;
    return token;
}

RtfToken RtfTokenizer::controlWord()
{
    RtfToken token;
    token.kind = RtfToken::Kind::ControlWord;
    std::size_t length = 0;
    while (length < rest.size() && length < kMaxWordLength && isLetter(rest[length]))
        ++length;
    token.word = rest.substr(0, length);
    rest.remove_prefix(length);

    std::size_t digitsAt = 0;
    // A minus belongs to the word only when a digit follows; otherwise it stays in rest and is
    // read as text.
    const bool negative = !rest.empty() && rest.front() == '-' && rest.size() > 1 && isDigit(rest[1]);
    if (negative) digitsAt = 1;
    std::size_t digits = 0;
    while (digitsAt + digits < rest.size() && isDigit(rest[digitsAt + digits]))
        ++digits;
    if (digits > 0) {
        // Parameters beyond the format's range saturate instead of wrapping.
        std::int64_t value = 0;
        // Ten digits reach at most 9,999,999,999, which a 64-bit value holds, so the limit can be
        // applied after the loop.
        for (std::size_t i = 0; i < digits && i < kMaxParameterDigits; ++i)
            value = value * 10 + (rest[digitsAt + i] - '0');
        if (digits > kMaxParameterDigits) value = INT32_MAX;
        value = std::min<std::int64_t>(value, INT32_MAX);
        token.hasParameter = true;
        token.parameter = static_cast<std::int32_t>(negative ? -value : value);
        rest.remove_prefix(digitsAt + digits);
    }
    // One space ends the word and is not text; a second one is. It must go before binary data is
    // taken, or it would count as the first data byte.
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (token.word == "bin" && token.hasParameter && token.parameter > 0)
        pendingBinary = static_cast<std::size_t>(token.parameter);
    return token;
}
