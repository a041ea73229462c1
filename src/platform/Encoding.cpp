#include "platform/Encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace encoding {

namespace {

// The character of each byte from 0x80 up, as glibc's iconv reads Windows-1252. A table rather
// than iconv: no lock, no module loaded from disk at first use, nothing that can fail. The five
// bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), which iconv refuses, stand
// for the control characters of the same value, as Windows itself reads them; so every byte reads
// as some character and every such character writes back as its byte.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

// The byte that holds the character; nullopt when the code page has none.
std::optional<char> cp1252Byte(std::uint32_t codePoint)
{
    if (codePoint < 0x80) return static_cast<char>(codePoint);
    // Most of the upper half holds the character of the byte's own value: look there first.
    if (codePoint <= 0xFF && kUpperHalf[codePoint - 0x80] == codePoint) return static_cast<char>(codePoint);
    if (codePoint > 0xFFFF) return std::nullopt;
    const auto it = std::find(kUpperHalf.begin(), kUpperHalf.end(), static_cast<char16_t>(codePoint));
    if (it == kUpperHalf.end()) return std::nullopt;
    return static_cast<char>(0x80 + (it - kUpperHalf.begin()));
}

// Every character of the table takes two or three bytes in UTF-8.
void appendUtf8(std::string& out, char16_t codePoint)
{
    if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
}

// Length of the UTF-8 sequence that starts at text[i] and its code point; 0 when invalid.
std::size_t decodeUtf8(std::string_view text, std::size_t i, std::uint32_t& codePoint)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead < 0x80) { codePoint = lead; return 1; }
    if ((lead & 0xE0) == 0xC0) { length = 2; codePoint = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; codePoint = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; codePoint = lead & 0x07; }
    else return 0;
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Where the run of ASCII bytes starting at `from` ends, the same bytes in both
// encodings. Documents are mostly ASCII (a study holds megabytes of numbers),
// so runs are looked for eight bytes at a time and copied whole.
std::size_t asciiRunEnd(std::string_view text, std::size_t from)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::uint64_t eight = 0;
    while (from + sizeof eight <= text.size()) {
        std::memcpy(&eight, text.data() + from, sizeof eight);
        if ((eight & kHighBits) != 0) break;
        from += sizeof eight;
    }
    while (from < text.size() && static_cast<unsigned char>(text[from]) < 0x80)
        ++from;
    return from;
}

}  // namespace

std::string utf8ToCp1252(std::string_view utf8, Unrepresentable policy)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t runEnd = asciiRunEnd(utf8, i);
        out.append(utf8, i, runEnd - i);
        i = runEnd;
        if (i == utf8.size()) break;
        std::uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8(utf8, i, codePoint);
        if (length == 0) {
            out.push_back('?');
            ++i;
            continue;
        }
        i += length;
        if (const std::optional<char> byte = cp1252Byte(codePoint))
            out.push_back(*byte);
        else if (policy == Unrepresentable::CharacterReference)
            out += "&#" + std::to_string(codePoint) + ";";
        else
            out.push_back('?');
    }
    return out;
}

std::string cp1252ToUtf8(std::string_view cp1252)
{
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 8);
    for (std::size_t i = 0; i < cp1252.size(); ++i) {
        const std::size_t runEnd = asciiRunEnd(cp1252, i);
        out.append(cp1252, i, runEnd - i);
        i = runEnd;
        if (i == cp1252.size()) break;
        appendUtf8(out, kUpperHalf[static_cast<unsigned char>(cp1252[i]) - 0x80]);
    }
    return out;
}

}  // namespace encoding
