/*
 * Turns study numbers into file names and back, and lists the study files of a folder. The scan
 * puts each entry name through the same parser that undoes the name builder, so a file is listed
 * only when its name has the exact form and its number lies in the study range.
 */
#include "storage/StudyFileNames.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Exception.h"
#include "platform/FileTexts.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"

std::string studyFileName(int number, std::string_view extension)
{
    // Eight digits is a minimum width: a nine-digit number would give a longer name, which
    // studyFileNumber refuses.
    return numbertext::formatC("%08d", number) + std::string(extension);
}

int studyFileNumber(std::string_view name, std::string_view extension)
{
    constexpr std::size_t kDigits = 8;
    // The length is compared as well as the ending, so "42.ecg" and "00000042.ecg.tmp" both give
    // -1 for ".ecg".
    if (name.size() != kDigits + extension.size() || !name.ends_with(extension)) return -1;
    const std::string_view digits = name.substr(0, kDigits);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
    return numbertext::leadingInteger(digits);
}

bool isStudyNumber(int number)
{
    return number > 0 && number < kFirstTemporaryNumber;
}

std::vector<StudyFile> studyFilesIn(const std::string& folder, std::span<const char* const> extensions)
{
    std::vector<StudyFile> files;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        for (const char* extension : extensions)
            if (const int number = studyFileNumber(name, extension); isStudyNumber(number))
                files.push_back({number, folder + "/" + name});
    }
    // An error ends the loop above with the list half filled, so it must be thrown here before
    // anything is returned.
    if (error)
        throw Exception(filledIn(translated("No se pudo leer la carpeta de datos '%s'"), {folder}) + ": " +
                        systemErrorReason(error.value()));
    // With the zero padding, path order is number order too, and the files of one study stand
    // together.
    std::sort(files.begin(), files.end(), [](const StudyFile& a, const StudyFile& b) { return a.path < b.path; });
    return files;
}
