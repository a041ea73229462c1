#pragma once
// Writes a formatted text as the Windows rich-text control writes it: a font
// table, a colour table, "\viewkind4\uc1", paragraphs with their alignment,
// bullets as "{\pntext ...}" plus "{\*\pn ...\pnlvlblt ...}", and character
// runs. Only 7-bit bytes: Windows-1252 characters as "\'hh", any other as
// "\uN?", so nothing is lost and the Windows control reads it back.

#include <string>

#include "reports/codec/RichText.h"

namespace rtf {

std::string compose(const RichText& text);

}  // namespace rtf
