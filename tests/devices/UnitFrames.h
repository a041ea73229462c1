/*
 * Builds the byte streams that device tests replay: channel codes become encoded frames, which are
 * strung together with loose bytes and can be put in a file.
 */
#pragma once
// Frames of the acquisition unit for the tests, encoded by the synthetic generator.

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "devices/ErgoDevice.h"
#include "ecgsynth/FrameCodec.h"

using Codes = std::array<std::uint16_t, ErgoDevice::kChannelCount>;
using Bytes = std::vector<std::uint8_t>;

inline Codes allCodes(std::uint16_t code)
{
    Codes codes;
    codes.fill(code);
    return codes;
}

inline Bytes frameBytes(const Codes& codes, bool pacemaker = false)
{
    // Exactly one frame long, as the fixed-size span below requires.
    Bytes bytes(ErgoDevice::kFrameBytes);
    ecgsynth::FrameCodec::encode({codes, pacemaker},
                                 std::span<std::uint8_t, ErgoDevice::kFrameBytes>(bytes.data(), bytes.size()));
    return bytes;
}

inline Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline void writeBytes(const std::string& path, const Bytes& bytes)
{
    // The temporary stream closes at the end of this statement, so a reader can open the file
    // straight after the call.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
