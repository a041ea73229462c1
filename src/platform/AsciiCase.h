#pragma once
// Names that the system matches without regard to case (registry keys and value
// names, the names of name=value entries) fold the letters A to Z only: every
// other byte, UTF-8 included, compares unchanged, whatever the process's locale.

#include <cstddef>
#include <string_view>

inline char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}
