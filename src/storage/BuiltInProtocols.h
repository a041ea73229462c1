#pragma once
// The protocols a first start offers: the text of the "PROTOCOLS" document
// written when the data folder has none.

#include <string>

// The whole document, declaration line included (ASCII, so its UTF-8 and
// Windows-1252 forms are the same bytes).
std::string builtInProtocolTableText();
