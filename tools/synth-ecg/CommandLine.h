#pragma once
// The command line of synth-ecg, turned into the generator's options and the
// files to write.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/ErgoDevice.h"
#include "ecgsynth/SynthOptions.h"

namespace synthecg {

// The identify reply that starts a frame file unless --device-id says otherwise.
inline constexpr int kDefaultDeviceId = ErgoDevice::DEVICE_ID;

struct CommandLine {
    ecgsynth::SynthOptions options;
    std::string recordPath;  // FOLDER/NAME of the WFDB record; empty for none
    std::string framesPath;  // the byte-stream file; empty for none
    int deviceId = kDefaultDeviceId;
};

extern const char* const kUsage;

// Throws Exception "synth-ecg: <what is wrong>" for an unknown option, a
// missing or malformed value, or neither --record nor --frames.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace synthecg
