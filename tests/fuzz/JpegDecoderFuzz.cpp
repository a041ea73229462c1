// Logos and signature pictures named by headings that came from elsewhere:
// decoded whole and at the reduced scale of a preview.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/Exception.h"
#include "platform/JpegDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (JpegTargetSize target : {JpegTargetSize{}, JpegTargetSize{32, 32}}) {
        try {
            decodeJpeg(data, size, target);
        } catch (const Exception&) {
            // A clear error is the expected answer to a damaged picture.
        }
    }
    return 0;
}
