/*
 * Turns numbers into text with a decimal separator chosen by the caller, in two independent ways.
 * formatFloat has parsePicture split a pattern into literal text and digit counts, then builds the
 * number from the digits of a scaled whole number. formatPrintf walks a printf format, has
 * formatOne convert one directive at a time, and swaps the point in floating results.
 */
#include "platform/NumberFormat.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace numberformat {

namespace {

// The literals and digit counts of a pattern. requiredDecimals never exceeds decimals, since it is
// a copy of an earlier or equal count.
struct Picture {
    std::string prefix;
    std::string suffix;
    int integerZeros = 0;  // "0" placeholders before the point
    int requiredDecimals = 0;
    int decimals = 0;  // every placeholder after the point
};

Picture parsePicture(std::string_view pattern)
{
    Picture picture;
    bool seenPlaceholder = false;
    bool afterPoint = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Text after the first placeholder or point goes to the suffix, even when more digits
        // follow it: "0-0" gives two integer zeros and the suffix "-".
        std::string& literal = seenPlaceholder ? picture.suffix : picture.prefix;
        if (c == '\'' || c == '"') {
            const std::size_t close = pattern.find(c, i + 1);
            // An unclosed quote takes the rest of the pattern as text.
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            literal.append(pattern.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '0' || c == '#') {
            seenPlaceholder = true;
            if (!afterPoint) {
                picture.integerZeros += c == '0' ? 1 : 0;
            } else {
                ++picture.decimals;
                // The last "0" decides, so a "#" before it is required too: "0.#0#" has three
                // decimals, two of them required.
                if (c == '0') picture.requiredDecimals = picture.decimals;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            seenPlaceholder = true;
        } else {
            literal.push_back(c);
        }
    }
    return picture;
}

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::string vformatC(const char* format, va_list args)
{
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // real pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    // One more character for the terminating zero that vsnprintf writes; the resize drops it
    // again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The directive is a plain pointer: va_start after a reference parameter is undefined.
std::string formatOne(const char* directive, ...)
{
    va_list args;
    va_start(args, directive);
    std::string text = vformatC(directive, args);
    va_end(args);
    return text;
}

}  // namespace

std::string formatFloat(double value, std::string_view pattern, std::string_view decimalSeparator)
{
    const Picture picture = parsePicture(pattern);
    // Only the prefix is kept here; the suffix is not written.
    if (!std::isfinite(value)) return picture.prefix + (std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF");
    // The sign is left out so the digits can be cut by position; it returns at the end. For 1.5
    // with "0.0#" this is 150, cut into "1" and "50", and the optional last zero goes, leaving
    // "1.5".
    const long double scaled = std::round(std::fabs(static_cast<long double>(value)) *
                                          std::pow(10.0L, static_cast<long double>(picture.decimals)));
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0Lf", scaled);
    std::string all = digits;
    // Pads so at least one digit stands before the decimals: 0.05 with two decimals is "5", then
    // "005", cut into "0" and "05".
    if (all.size() <= static_cast<std::size_t>(picture.decimals))
        all.insert(0, static_cast<std::size_t>(picture.decimals) + 1 - all.size(), '0');
    std::string integer = all.substr(0, all.size() - static_cast<std::size_t>(picture.decimals));
    std::string fraction = all.substr(integer.size());
    while (fraction.size() > static_cast<std::size_t>(picture.requiredDecimals) && fraction.back() == '0')
        fraction.pop_back();
    // A lone "0" disappears entirely, so only the pattern's zeros bring it back: 0.05 is ".05"
    // with "#.00" and "0.05" with "0.00".
    integer.erase(0, integer.find_first_not_of('0'));
    if (integer.size() < static_cast<std::size_t>(picture.integerZeros))
        integer.insert(0, static_cast<std::size_t>(picture.integerZeros) - integer.size(), '0');
    std::string text = picture.prefix;
    if (value < 0 && scaled != 0) text += '-';
    text += integer;
    if (!fraction.empty()) text.append(decimalSeparator).append(fraction);
    return text + picture.suffix;
}

std::string formatPrintf(std::string_view decimalSeparator, const char* format, ...)
{
    // uselocale changes the calling thread alone. It makes the "." searched for below certain, and
    // the previous locale is put back at the end.
    const locale_t previous = uselocale(cLocale());
    va_list args;
    va_start(args, format);
    std::string text;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            text.push_back(*p++);
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            text.push_back('%');
            ++p;
            continue;
        }
        // strchr also finds the terminating zero, so the end of the format must be tested first.
        while (*p != '\0' && std::strchr("-+ #0123456789.", *p) != nullptr)
            ++p;
        int longs = 0;
        while (*p == 'l' || *p == 'h') {
            // "h" is skipped uncounted, because a short argument arrives promoted to int.
            longs += *p == 'l' ? 1 : 0;
            ++p;
        }
        // A format that ends inside a directive drops that directive.
        if (*p == '\0') break;
        const char conversion = *p++;
        const std::string directive(start, p);
        if (std::strchr("fFeEgGaA", conversion) != nullptr) {
            // Each va_arg must name the type the caller passed, or the later arguments are
            // misread. A float arrives as double, so "%f" and "%lf" read alike.
            std::string number = formatOne(directive.c_str(), va_arg(args, double));
            const std::size_t point = number.find('.');
            // Replaced after the width was applied, so a separator longer than one byte lengthens
            // the text. "inf" and "%.0f" results have no point and stay as they are.
            if (point != std::string::npos) number.replace(point, 1, decimalSeparator);
            text += number;
        } else if (conversion == 's') {
            text += formatOne(directive.c_str(), va_arg(args, const char*));
        } else if (longs >= 2) {
            text += formatOne(directive.c_str(), va_arg(args, long long));
        } else if (longs == 1) {
            text += formatOne(directive.c_str(), va_arg(args, long));
        } else {
            // Takes the remaining conversions without "l", such as "%d", "%x" and "%c", whose
            // arguments all arrive int-sized.
            text += formatOne(directive.c_str(), va_arg(args, int));
        }
    }
    va_end(args);
    uselocale(previous);
    return text;
}

}  // namespace numberformat
