// The study document (".study") of a study from another workstation: its
// record and then the study itself read, as an import reads them, and a study
// read whole written again, as the import rewrites it under its new number.

#include <cstddef>
#include <cstdint>

#include <tinyxml2.h>

#include "FuzzSupport.h"
#include "platform/XmlFile.h"
#include "storage/StudyDocument.h"
#include "study/ErgoStudy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeScratchFile("00000012.study", data, size);
    Ergo::StudyData record;
    StudyDocument::loadStudyFile(path, record);
    TErgoStudy study;
    if (StudyDocument::readStudyXml(path, &study)) {
        tinyxml2::XMLDocument document;
        StudyDocument::buildStudyDocument(document, record, &study);
        xmlFileBytes(document);
    }
    return 0;
}
