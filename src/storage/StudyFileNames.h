#pragma once
// A study's files are named by its number in eight digits and an extension
// ("00000042.ecg"); scans of the data folder take exactly such names, never
// the temporary copies of a write in progress or kept damaged files.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Study numbers lie below this; the temporary signal files of no study are
// numbered from it on.
inline constexpr int kFirstTemporaryNumber = 10000000;

// The seven files of a study, in the order they are exported.
inline constexpr std::array<const char*, 7> kStudyFileExtensions{".study",    ".ecg",    ".beats", ".class",
                                                                 ".averages", ".events", ".report"};

// "%08d" and the extension.
std::string studyFileName(int number, std::string_view extension);
// The number of a name made of eight digits and the extension, nothing
// more ("00000042.ecg" gives 42 for ".ecg"); -1 for any other name.
int studyFileNumber(std::string_view name, std::string_view extension);

// A number a study may have: 1 up to the temporary signal files' first.
bool isStudyNumber(int number);

struct StudyFile {
    int number;
    std::string path;
};

// The files of folder named as a study's file with one of the extensions,
// whose number is a study number, in ascending name order. Every list rebuild
// and every new number looks through the folder here. Throws Exception naming
// the folder when it cannot be listed: a list or a number made from part of
// the folder would lose studies or give a number twice.
std::vector<StudyFile> studyFilesIn(const std::string& folder, std::span<const char* const> extensions);
