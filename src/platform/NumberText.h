#pragma once
// Numbers written to and read from files use the C locale whatever the
// user's locale is, so a study written in Madrid reads back in Buenos Aires.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace numbertext {

// Shortest text that reads back to the same double ("0.1", "1e+300", "nan").
std::string formatDouble(double value);
// Fixed notation with the given number of decimals ("3.50").
std::string formatFixed(double value, int decimals);
std::string formatInt(std::int64_t value);

// The whole text must be the number (surrounding blanks allowed); otherwise nullopt.
std::optional<double> parseDouble(std::string_view text);
std::optional<std::int64_t> parseInt(std::string_view text);

// A number a user typed, with either decimal separator ("80,5" and "80.5"
// both read 80.5): the whole text must be the number as parseDouble takes it,
// a comma standing for the point (surrounding blanks allowed). nullopt for
// anything else: an empty text, text around the number ("80 kg"), more than
// one separator ("1.234,5"), and values that are not finite ("inf", "nan",
// or too large for a double).
std::optional<double> readDecimal(std::string_view text);

// The text of C's "%g": six significant digits, the shorter of fixed and
// exponent notation, trailing zeros dropped ("1234.57", "1e+06", "0.0001").
std::string formatG(double value);
// The same written at out, which has room for kFormatGChars; answers its end.
constexpr std::size_t kFormatGChars = 32;
char* formatGInto(double value, char* out);

// The C library's prefix readings of a number that a user or an older file
// may have followed with other text ("70 kg", "12abc"): leading blanks are
// skipped and the longest prefix that is a number is read; 0 when there is
// none. The decimal value takes a point as its separator whatever the
// locale; the leading integer saturates at the int range instead of
// wrapping.
double decimalValue(std::string_view text);
int leadingInteger(std::string_view text);

// printf in the C locale, for the file formats written with printf formats.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace numbertext
