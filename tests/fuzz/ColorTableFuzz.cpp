// The colour groups ("COLORS") of a data folder filled elsewhere: every group
// read and looked up by name, then the table written back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "storage/ColorTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = fuzz::emptyScratchFolder();
    fuzz::writeBytes(folder + "/COLORS", data, size);
    ColorTable table(folder);
    table.readColorTable();
    for (const char* name = table.getFirstColorGroupName(); name != nullptr; name = table.getNextColorGroupName())
        table.getColorGroup(std::string(name).c_str());
    table.saveColorTable();
    return 0;
}
