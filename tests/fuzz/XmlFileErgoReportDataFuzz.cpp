// The report file (".report") of a study from another workstation: its user
// data and options read, then written back, as the report's save does.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "study/XmlFileErgoReportData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeScratchFile("00000012.report", data, size);
    TXmlFileErgoReportData report(path.c_str(), TXmlFileErgoReportData::openMode);
    report.getUserData("MAX_BPM");
    report.getOption("printCompleteEvent");
    report.save();
    return 0;
}
