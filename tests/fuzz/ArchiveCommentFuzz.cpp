// The comment of a study archive from another workstation, read as the
// import reads it: the "ergoArchive" section's lines, each old study number
// read through an "[ergoNumber]" text of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/MemoryIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view comment(reinterpret_cast<const char*>(data), size);
    const StringList lines = MemoryIniFile(comment).ReadSectionValues("ergoArchive");
    for (std::size_t i = 0; i < lines.count(); ++i)
        MemoryIniFile("[ergoNumber]\n" + lines.entry(i)).ReadInteger("ergoNumber", "StudyID", 0);
    return 0;
}
