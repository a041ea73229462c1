#pragma once
// Writes a WFDB record in format 16: RECORD.dat with every signal interleaved
// frame by frame, and RECORD.hea describing it with the initial value and
// checksum of each signal, so that readRecord verifies the pair.

#include <string>
#include <vector>

namespace wfdb {

struct SignalToWrite {
    std::string description;   // e.g. "II"; no line breaks
    std::string units = "mV";  // no blanks, no '(' ')'
    double gain = 200;         // ADC units per unit, finite and not 0
    int baseline = 0;          // ADC value of 0 units
    std::vector<int> samples;  // -32767..32767, or -32768 for a missing sample
};

// The ADC value of `physical` units: rounded, saturated to -32767..32767;
// NaN gives the missing-sample value -32768.
int toAdc(double physical, double gain, int baseline);

// Writes <folder>/<recordName>.dat, then <folder>/<recordName>.hea, each
// whole or not at all. Everything is checked before the first byte is
// written; throws Exception("record <name>: ...") for a record name that is
// not letters, digits and '_', a sampling frequency not above 0, no signals,
// more signals than a header may declare (kMaxSignals), signals of different
// lengths, a sample outside format 16, a gain, units or description out of
// the rules above, or a comment with a line break; and the text of
// writeFileAtomically when a file cannot be written.
void writeRecord(const std::string& folder, const std::string& recordName, double samplingFrequencyHz,
                 const std::vector<SignalToWrite>& signals, const std::vector<std::string>& comments = {});

}  // namespace wfdb
