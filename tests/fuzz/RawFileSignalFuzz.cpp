// A signal file from another workstation: the study's recording (".ecg",
// samples behind the 4096-byte header) or its averaged beats (".averages", no
// header), each sample read every way the reviews read them.
//
// Input: one byte for the channel count (1 to 16, as the study document may
// give any), one whose low bit picks the layout, then the file's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Exception.h"
#include "signal/files/RawFileSignal.h"
#include "storage/EcgHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int channels = 1 + data[0] % 16;
    const bool withHeader = (data[1] & 1) == 0;
    const std::string path =
        fuzz::writeScratchFile(withHeader ? "00000012.ecg" : "00000012.averages", data + 2, size - 2);
    try {
        TRawFileSignal<short> signal(path.c_str(), channels, 1000, withHeader ? kEcgHeaderSize : 0, 0);
        const int count = signal.getSampleCount();
        std::vector<double> samples(static_cast<std::size_t>(count) + 4);
        for (int channel = 0; channel < channels; ++channel) {
            signal.getSamples(channel, -2, count + 4, samples.data());
            for (const int index : {-1, 0, count / 2, count - 1, count})
                signal.getSample(channel, index);
            for (int block = 0; block < signal.getBlockCount(); ++block) {
                if (signal.getBlock(channel, block) != nullptr) signal.releaseBlock(channel, block);
            }
        }
    } catch (const Exception&) {
        // A file too short for its header: refused, as it should be.
    }
    return 0;
}
