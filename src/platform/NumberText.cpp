#include "platform/NumberText.h"

#include "platform/Saturate.h"

#include <locale.h>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace numbertext {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// from_chars takes no '+'; it is dropped here unless a minus follows, so "+-1" stays refused.
std::string_view numberPart(std::string_view text)
{
    text = trimmed(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// "%g" of the values files mostly hold, 0.0001 <= |value| < 1e6 (fixed
// notation), at a fraction of the exact conversion's cost: a study save
// writes a quarter of a million of them. The value times an exact power of
// ten gives its six digits; that product, below 2^20, is off the exact one by
// at most 2^-34, far less than the margin kept around the half-way points,
// so it rounds as the exact value does. Writes the text at out (at most 14
// characters) and answers its end; null, for the exact conversion, outside
// that range and near a half-way point.
char* sixDigitFixed(double value, char* out)
{
    constexpr double kPowersOfTen[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
    constexpr double kScales[] = {1e9, 1e8, 1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1e0};
    constexpr double kHalfWayMargin = 1e-6;
    const double magnitude = std::fabs(value);
    // Each power below 1 is stored a little above its decimal value, so the comparison is exact.
    if (!(magnitude >= kPowersOfTen[0] && magnitude < 1e6)) return nullptr;
    int exponent = 9;
    while (magnitude < kPowersOfTen[exponent])
        --exponent;
    const double scaled = magnitude * kScales[exponent];
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < kHalfWayMargin) return nullptr;
    auto digits = static_cast<std::int64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    exponent -= 4;  // the decimal exponent of the leading digit
    if (digits == 1000000) {
        if (exponent == 5) return nullptr;  // rounds up to 1e+06
        digits = 100000;
        ++exponent;
    }
    char six[8];
    std::to_chars(six, six + sizeof six, digits);
    const int integerDigits = std::max(exponent + 1, 0);
    int significant = 6;
    while (significant > std::max(integerDigits, 1) && six[significant - 1] == '0')
        --significant;
    if (value < 0) *out++ = '-';
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy_n(six, significant, out);
    }
    out = std::copy_n(six, integerDigits, out);
    if (significant == integerDigits) return out;
    *out++ = '.';
    return std::copy(six + integerDigits, six + significant, out);
}

}  // namespace

std::string formatDouble(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatFixed(double value, int decimals)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return formatDouble(value);
    return std::string(buffer, result.ptr);
}

std::string formatInt(std::int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatG(double value)
{
    char buffer[kFormatGChars];
    return std::string(buffer, formatGInto(value, buffer));
}

char* formatGInto(double value, char* out)
{
    char* end = sixDigitFixed(value, out);
    return end != nullptr ? end : std::to_chars(out, out + kFormatGChars, value, std::chars_format::general, 6).ptr;
}

double decimalValue(std::string_view text)
{
    const std::string terminated(text);
    return strtod_l(terminated.c_str(), nullptr, cLocale());
}

int leadingInteger(std::string_view text)
{
    const std::string terminated(text);
    return saturatingCast<int>(strtoll_l(terminated.c_str(), nullptr, 10, cLocale()));
}

std::optional<double> parseDouble(std::string_view text)
{
    text = numberPart(text);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInt(std::string_view text)
{
    text = numberPart(text);
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> readDecimal(std::string_view text)
{
    if (std::count(text.begin(), text.end(), ',') + std::count(text.begin(), text.end(), '.') > 1) return std::nullopt;
    std::string withPoint(text);
    std::replace(withPoint.begin(), withPoint.end(), ',', '.');
    const std::optional<double> value = parseDouble(withPoint);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string formatC(const char* format, ...)
{
    const locale_t previous = uselocale(cLocale());
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    uselocale(previous);
    return text;
}

}  // namespace numbertext
