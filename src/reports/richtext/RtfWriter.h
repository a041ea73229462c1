#pragma once
// Writes a QTextDocument as rich text (RTF) in the form the Windows rich-text
// control writes and reads: fonts, sizes, bold, italic, underline, colours,
// alignment and disc bullets, in 7-bit bytes.

#include <string>

class QTextDocument;

class RtfWriter {
public:
    static std::string write(const QTextDocument& document);
};
