#pragma once
// A study's files are named by its number in eight digits and an extension
// ("00000042.ecg"); scans of the data folder take exactly such names, never
// the temporary copies of a write in progress or kept damaged files.

#include <array>
#include <string>
#include <string_view>

// The seven files of a study, in the order they are exported.
inline constexpr std::array<const char*, 7> kStudyFileExtensions{".study",    ".ecg",    ".beats", ".class",
                                                                 ".averages", ".events", ".report"};

// "%08d" and the extension.
std::string studyFileName(int number, std::string_view extension);
// The number of a name made of eight digits and the extension, nothing
// more ("00000042.ecg" gives 42 for ".ecg"); -1 for any other name.
int studyFileNumber(std::string_view name, std::string_view extension);
