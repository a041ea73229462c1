/*
 * Makes, opens, moves and deletes signal files that are known by a number alone. A new number is
 * drawn at random and tried against the folder until one is free; the other methods turn the
 * number back into a path and keep no record of the files.
 */
#include "storage/TempSignalFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "platform/NumberText.h"
#include "signal/files/RawFileSignal.h"
#include "storage/EcgHeader.h"
#include "storage/StudyFileNames.h"
#include "storage/StudyPatientLists.h"
#include "study/ErgoStudy.h"

TempSignalFiles::TempSignalFiles(std::string dataFolder)
    : dataFolder_(std::move(dataFolder)), numbers_(static_cast<std::mt19937::result_type>(std::time(nullptr)))
{
}

std::string TempSignalFiles::path(int fileNumber) const
{
    return dataFolder_ + "/" + studyFileName(fileNumber, ".ecg");
}

int TempSignalFiles::createTempSignalFile(TErgoStudy* study)
{
    // With 10000000 as the first number the offsets run from 0 to 9999999, so numbers end at
    // 19999999 and keep eight digits.
    constexpr int kFirst = StudyPatientLists::FIRST_TEMPORARY_NUMBER;
    std::uniform_int_distribution<int> offset(0, kFirst - 1);
    int number = 0;
    struct stat status {};
    // A number whose file exists is drawn again.
    do {
        number = kFirst + offset(numbers_);
    } while (::stat(path(number).c_str(), &status) == 0);
    TSignal* studySignal = study->getSignal();
    // The signal object lives only in this function: the caller gets the number and opens the file
    // by it.
    TRawFileSignal<short> file(path(number).c_str(), studySignal->getChannelCount(), studySignal->getSampleRate(),
                               kEcgHeaderSize, 1);
    const std::string header = buildEcgHeader(study);
    file.writeHeader(header.data(), static_cast<unsigned>(header.size()));
    return number;
}

TRawFileSignal<short>* TempSignalFiles::openSignalFile(int fileNumber) const
{
    return new TRawFileSignal<short>(path(fileNumber).c_str(), 13, 1000, kEcgHeaderSize, 0);
}

void TempSignalFiles::releaseSignal(TSignal* signal)
{
    delete signal;
}

int TempSignalFiles::deleteSignalFile(int fileNumber) const
{
    // std::remove answers 0 on success, so the result is turned round; a missing file gives 0.
    return std::remove(path(fileNumber).c_str()) == 0 ? 1 : 0;
}

int TempSignalFiles::moveSignalFile(int fromNumber, int toNumber) const
{
    // rename replaces the target in one step; nothing to delete first.
    return std::rename(path(fromNumber).c_str(), path(toNumber).c_str()) == 0 ? 1 : 0;
}
