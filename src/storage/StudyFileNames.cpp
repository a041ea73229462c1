#include "storage/StudyFileNames.h"

#include <algorithm>

#include "platform/NumberText.h"

std::string studyFileName(int number, std::string_view extension)
{
    return numbertext::formatC("%08d", number) + std::string(extension);
}

int studyFileNumber(std::string_view name, std::string_view extension)
{
    constexpr std::size_t kDigits = 8;
    if (name.size() != kDigits + extension.size() || !name.ends_with(extension)) return -1;
    const std::string_view digits = name.substr(0, kDigits);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
    return numbertext::leadingInteger(digits);
}
