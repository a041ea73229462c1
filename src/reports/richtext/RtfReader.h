#pragma once
// Fills a QTextDocument from rich text (RTF) as the Windows rich-text control
// wrote it; a text that does not start with "{\rtf" is plain text and shown
// as it stands.

#include <string_view>

class QTextDocument;

class RtfReader {
public:
    static void read(std::string_view text, QTextDocument& document);
};
