#pragma once
// Reads the rich text (RTF) that the Windows rich-text control writes, and
// what other word processors write of the same subset: text, fonts, sizes,
// bold, italic, underline, colours, alignment and bullets. Whatever else the
// text holds (style sheets, pictures, list tables, unknown destinations and
// control words) is skipped; broken or cut texts keep all the text read.

#include <string_view>

#include "reports/codec/RichText.h"

namespace rtf {

// The text as held in memory: raw bytes of plain text beyond ASCII are taken
// as UTF-8 when they form UTF-8, else in the text's code page.
RichText parse(std::string_view rtf);

}  // namespace rtf
