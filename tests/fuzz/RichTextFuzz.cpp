// The rich text of the conclusion and the phrases: parsed as read from
// another workstation; what it holds, written again, reads back to the same
// paragraphs and texts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reports/codec/RtfComposer.h"
#include "reports/codec/RtfParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const RichText read = rtf::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const RichText again = rtf::parse(rtf::compose(read));
    if (again.paragraphs.size() != read.paragraphs.size()) std::abort();
    for (std::size_t i = 0; i < read.paragraphs.size(); ++i) {
        std::string first, second;
        for (const RichRun& run : read.paragraphs[i].runs)
            first += run.text;
        for (const RichRun& run : again.paragraphs[i].runs)
            second += run.text;
        if (first != second || again.paragraphs[i].bullet != read.paragraphs[i].bullet ||
            again.paragraphs[i].alignment != read.paragraphs[i].alignment)
            std::abort();
    }
    return 0;
}
