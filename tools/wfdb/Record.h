#pragma once
// A whole single-segment WFDB record in memory: its header and every sample
// of every signal as the integer ADC value stored in the signal file.

#include <cstdint>
#include <string>
#include <vector>

#include "wfdb/Header.h"

namespace wfdb {

struct Record {
    Header header;
    std::vector<std::vector<int>> samples;  // samples[signal][k], ADC units; time of k is k / fs

    std::size_t signalCount() const { return samples.size(); }
    std::int64_t length() const { return samples.empty() ? header.samplesPerSignal : std::ssize(samples.front()); }

    // (adc - baseline) / gain in the signal's units (mV for ECG); NaN for the
    // format's missing-sample value.
    double toPhysical(std::size_t signal, int adc) const;
    std::vector<double> physicalSamples(std::size_t signal) const;
};

// Reads `recordPath`.hea (e.g. "/data/mitdb/100" reads /data/mitdb/100.hea)
// and the signal files it names, relative to the header's folder.
// When the header does not state the number of samples, the signal files give it.
// Throws Exception with the file's path and the reason for: a header that
// parseHeader refuses, a missing or unreadable signal file, a signal file too
// short for the stated number of samples ("... holds N samples of each of its
// S signals, the header says M"), signal files of different lengths when no
// length is stated, and a checksum or initial value in the header that the
// samples do not match ("... checksum in header X, samples sum to Y").
Record readRecord(const std::string& recordPath);

}  // namespace wfdb
