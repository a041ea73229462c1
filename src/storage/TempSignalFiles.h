#pragma once
// Signal files that belong to no study: numbered from 10000000 up, in the
// data folder beside the study files and laid out as a study's ".ecg" (the
// 4096-byte header, then 16-bit samples).

#include <random>
#include <string>

class TErgoStudy;
class TSignal;
template <typename T>
class TRawFileSignal;

class TempSignalFiles {
public:
    // dataFolder has no trailing "/".
    explicit TempSignalFiles(std::string dataFolder);

    // A new file under a free number, with the study signal's channels, rate
    // and header and no samples; answers its number. Throws Exception when
    // the file cannot be made.
    int createTempSignalFile(TErgoStudy* study);
    // 13 channels at 1000 Hz whatever the header says; the caller owns it and
    // gives it back with releaseSignal. Throws Exception "error opening file".
    TRawFileSignal<short>* openSignalFile(int fileNumber) const;
    // Null is allowed.
    static void releaseSignal(TSignal* signal);
    // Non-zero on success.
    int deleteSignalFile(int fileNumber) const;
    // Replaces a file under toNumber; non-zero on success. A missing source
    // changes nothing (its target is never deleted).
    int moveSignalFile(int fromNumber, int toNumber) const;

    std::string path(int fileNumber) const;

private:
    std::string dataFolder_;
    std::mt19937 numbers_;
};
