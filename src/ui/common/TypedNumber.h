#pragma once
// The one reader of numbers a person types into a field: a point or a comma
// as the decimal separator, whatever the locale, blanks before and after, and
// nothing else; only finite values. "3,5" reads 3.5; "", "abc", "1,2.3",
// "3 5", "1e400", "nan" and "inf" read as nothing.

#include <optional>
#include <string_view>

std::optional<double> readTypedNumber(std::string_view text);
