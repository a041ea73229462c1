#pragma once
// The command line of synth-ecg, turned into the generator's options and the
// files to write.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/ErgoDevice.h"
#include "ecgsynth/SynthOptions.h"
#include "ecgsynth/SyntheticEcg.h"

namespace synthecg {

// The identify reply that starts a frame file unless --device-id says otherwise.
inline constexpr int kDefaultDeviceId = ErgoDevice::DEVICE_ID;

struct CommandLine {
    ecgsynth::SynthOptions options;
    std::string recordPath;  // FOLDER/NAME of the WFDB record; empty for none
    std::string framesPath;  // the byte-stream file; empty for none
    int deviceId = kDefaultDeviceId;
    bool seamlessLoop = false;  // cut so that the frames loop without a seam
};

extern const char* const kUsage;

// Throws Exception "synth-ecg: <what is wrong>" for an unknown option, a
// missing or malformed value, or neither --record nor --frames.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The recording the command line asks for.
ecgsynth::SyntheticEcg synthesize(const CommandLine& line);

}  // namespace synthecg
