// The drawing-data texts of the two strip objects: parsed as each class's
// text; a text that parses writes back to one that parses to the same data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reports/codec/StripData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto ecg = striptext::readEcg(text)) {
        const auto again = striptext::readEcg(striptext::writeEcg(ecg->first, ecg->second));
        if (!again || again->second != ecg->second || again->first.samples != ecg->first.samples) std::abort();
    }
    if (const auto signal = striptext::readSignal(text)) {
        const auto again = striptext::readSignal(striptext::writeSignal(signal->first, signal->second));
        if (!again || again->second != signal->second || again->first.samples != signal->first.samples) std::abort();
    }
    return 0;
}
