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

// printf in the C locale, for the file formats written with printf formats.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace numbertext
