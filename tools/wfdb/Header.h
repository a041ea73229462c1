#pragma once
// The header file of a single-segment WFDB record (RECORD.hea): the record
// line, one line per signal, and '#' comment lines. Lines may end in CR LF or
// LF, the last one may lack its end.
//
// Record line:  name nsig [fs[/counterfreq[(basecounter)]] [nsamp [basetime [basedate]]]]
// Signal line:  file format[xspf][:skew][+offset] [gain[(baseline)][/units] [adcres [adczero
//               [initval [checksum [blocksize [description...]]]]]]]

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wfdb {

// The most signals a header may declare.
inline constexpr int kMaxSignals = 4096;

struct SignalDescription {
    std::string fileName;         // relative to the header's folder
    int format = 16;              // 16 or 212
    std::int64_t byteOffset = 0;  // bytes before the first sample of the file
    double gain = 200;            // ADC units per physical unit; an uncalibrated signal (0 in the file) gets 200
    int baseline = 0;             // ADC value of 0 physical units; adcZero when the file gives none
    std::string units = "mV";
    int adcResolution = 16;  // bits; 12 for format 212 and 16 for format 16 when not given
    int adcZero = 0;
    std::optional<int> initialValue;  // the first sample, when the header states it
    std::optional<int> checksum;      // sum of all samples modulo 65536, when the header states it
    int blockSize = 0;
    std::string description;
};

struct Header {
    std::string recordName;
    double samplingFrequencyHz = 250;
    std::int64_t samplesPerSignal = 0;  // 0 when not stated: the signal files tell
    std::vector<SignalDescription> signals;
    std::vector<std::string> comments;  // the text after '#', in file order
};

// Parses a header's text; `sourceName` (the file's path) starts every error
// text. Throws Exception("<sourceName> line <n>: <what is wrong>") for a
// missing or malformed field, a number out of range (more than 4096 signals,
// a sampling frequency not above 0, a negative length, ...), fewer or more signal
// lines than declared, a multi-segment record, a format other than 16 and 212,
// several samples per frame, a skew, and signals of one file that are not on
// consecutive lines or differ in format or byte offset.
Header parseHeader(std::string_view text, const std::string& sourceName);

}  // namespace wfdb
