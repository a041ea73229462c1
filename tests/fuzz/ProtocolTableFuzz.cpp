// The protocol table ("PROTOCOLS") of a data folder filled elsewhere: every
// protocol of every type read, then the table written back.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "storage/ProtocolTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = fuzz::emptyScratchFolder();
    fuzz::writeBytes(folder + "/PROTOCOLS", data, size);
    ProtocolTable table(folder);
    table.readProtocolTable();
    for (const int type :
         {TErgoProtocol::TREADMILL, TErgoProtocol::ERGOMETER, TErgoProtocol::ECG, TErgoProtocol::GENERIC}) {
        for (const char* name = table.getFirstProtocolName(type); name != nullptr;
             name = table.getNextProtocolName(type)) {
            TErgoProtocol protocol;
            table.getProtocol(name, protocol);
        }
    }
    table.saveProtocolTable();
    return 0;
}
