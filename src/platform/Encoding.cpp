#include "platform/Encoding.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <mutex>

#include "platform/Exception.h"

namespace encoding {

namespace {

// One converter per direction; iconv descriptors are not thread-safe, so each use locks.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw Exception(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one unit (a byte or a UTF-8 sequence); false when iconv refuses it.
    bool convert(std::string_view in, std::string& out)
    {
        std::lock_guard lock(mutex_);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return false;
        out.append(buffer, outPtr);
        return true;
    }

private:
    iconv_t cd_;
    std::mutex mutex_;
};

Converter& toCp1252()
{
    static Converter converter("CP1252", "UTF-8");
    return converter;
}

Converter& fromCp1252()
{
    static Converter converter("UTF-8", "CP1252");
    return converter;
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

}  // namespace

std::string utf8ToCp1252(std::string_view utf8, Unrepresentable policy)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8(utf8, i, codePoint);
        if (length == 0) {
            out.push_back('?');
            ++i;
            continue;
        }
        const std::string_view unit = utf8.substr(i, length);
        i += length;
        // The five undefined bytes round-trip as the control characters of the same value.
        if (codePoint == 0x81 || codePoint == 0x8D || codePoint == 0x8F || codePoint == 0x90 || codePoint == 0x9D) {
            out.push_back(static_cast<char>(codePoint));
            continue;
        }
        if (toCp1252().convert(unit, out)) continue;
        if (policy == Unrepresentable::CharacterReference)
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
    for (const char c : cp1252) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else if (!fromCp1252().convert(std::string_view(&c, 1), out)) {
            // Undefined in Windows-1252: keep the byte's value as a code point (U+0081 ...).
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

}  // namespace encoding
