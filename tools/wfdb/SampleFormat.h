#pragma once
// The two signal-file formats read here. Samples of the signals that share a
// file are interleaved frame by frame (signal 0, 1, ... of time 0, then of
// time 1, ...), so a file is one stream of samples.
//   16:  16-bit two's complement, low byte first.
//   212: 12-bit two's complement, two samples in three bytes: the first is
//        byte 0 plus the low nibble of byte 1 as bits 8..11, the second is
//        byte 2 plus the high nibble of byte 1. A final odd sample takes two bytes.

#include <cstdint>
#include <string_view>

namespace wfdb {

// How many whole samples `byteCount` bytes hold in `format`.
std::int64_t samplesInBytes(int format, std::int64_t byteCount);

// Sample `index` of the stream in `bytes`; the bytes must hold it.
int decodeSample(int format, std::string_view bytes, std::int64_t index);

// The value that marks a missing sample: -32768 in format 16, -2048 in 212.
int invalidSample(int format);

}  // namespace wfdb
