// The acquisition unit's byte stream (or a demonstration recording from
// another workstation) through the unit's frame reader: every frame it
// accepts holds 12-bit samples, and a stream it cannot follow ends the read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "devices/ConnectionBase.h"
#include "devices/ErgoDevice.h"

namespace {

// The input as the unit's stream: reads take its bytes in order and come up
// short at its end, as a silent unit does after its time-out.
class InputTransport final : public ConnectionBase {
public:
    InputTransport(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    int write(const void*, int n, int* written) override
    {
        *written = n;
        return 0;
    }
    int read(void* buf, int n, int* read) override
    {
        const std::size_t count = std::min(static_cast<std::size_t>(n), size_ - position_);
        if (count > 0) std::memcpy(buf, data_ + position_, count);
        position_ += count;
        *read = static_cast<int>(count);
        return 0;
    }
    int purgeInput() override { return 0; }
    int purgeOutput() override { return 0; }
    int open() override { return 0; }
    int close() override { return 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::emptyScratchFolder();  // silences the trace log
    InputTransport transport(data, size);
    ErgoDevice unit(&transport);
    ErgoFrame frame;
    while (unit.readFrame(frame) == 0) {
        for (const std::uint16_t sample : frame.samples)
            if (sample > 4095) std::abort();
    }
    return 0;
}
