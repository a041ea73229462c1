// The drawing-data texts of the three plot objects: parsed as each class's
// text; a text that parses writes back to one that parses to the same data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reports/codec/PlotData.h"

namespace {

// NaN values never compare equal: the round trip is checked on the texts written.
template <typename Data>
void roundTrip(std::string_view text, std::optional<Data> (*read)(std::string_view), std::string (*write)(const Data&))
{
    const auto data = read(text);
    if (!data) return;
    const std::string written = write(*data);
    const auto again = read(written);
    if (!again || write(*again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    roundTrip(text, plottext::readHistogram, plottext::writeHistogram);
    roundTrip(text, plottext::readPlot, plottext::writePlot);
    roundTrip(text, plottext::readPlot3D, plottext::writePlot3D);
    return 0;
}
