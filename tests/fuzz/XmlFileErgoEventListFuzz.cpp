// The event file (".events") of a study from another workstation: every event
// read, then the list written back, as a study's close saves it.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "signal/FakeSignal.h"
#include "study/XmlFileErgoEventList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakeSignal<> signal(13);
    const std::string path = fuzz::writeScratchFile("00000012.events", data, size);
    TXmlFileErgoEventList events(&signal, path.c_str(), TXmlFileErgoEventList::openMode);
    for (int index = 0; index < events.getCount(); ++index) {
        const TErgoEvent& event = *events.getEvent(index);
        event.getPosition();
        event.getDuration();
        event.getDescription();
        event.getShowReport();
    }
    return 0;
}
