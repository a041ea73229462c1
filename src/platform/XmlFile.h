#pragma once
// The XML documents the system keeps are files of Windows-1252 bytes, as
// other workstations exchange them; in memory a document is UTF-8, as
// tinyxml2 reads and writes it. A character that code page lacks is written as
// a character reference, so nothing is lost on the way to the disk.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tinyxml2.h>

enum class XmlFileState {
    Loaded,        // the document holds what the file holds
    Missing,       // there is no such file
    Unreadable,    // the file is there but cannot be read (a folder, no permission, an I/O error)
    DoesNotParse,  // the bytes are no XML document; an empty file is one of these
};

struct XmlFileLoad {
    XmlFileState state = XmlFileState::Missing;
    // The bytes read, whatever they hold: a caller keeps a damaged file's
    // original from them and tells an empty file apart. Empty when the file is
    // missing or unreadable.
    std::string bytes;
    // Why the file could not be read, or the parser's error text; empty when loaded.
    std::string error;
};

// Reads the file into the document, which is emptied first and stays empty
// unless the file loads. The document keeps the white space mode it was
// created with.
XmlFileLoad loadXmlFile(const std::string& path, tinyxml2::XMLDocument& document);
// The same for bytes as a file holds them, read or mended in memory: answers
// Loaded or DoesNotParse, with the bytes.
XmlFileLoad parseXmlBytes(std::string bytes, tinyxml2::XMLDocument& document);

// Texts printed in place of the empty text nodes they are keyed by, as they
// stand, each in pieces written one after another: each is ASCII without "&",
// "<" or ">", and so its own escaped Windows-1252 form. A long text given this
// way is not copied into the document, scanned by its printer nor converted.
using XmlVerbatimTexts = std::unordered_map<const tinyxml2::XMLText*, std::vector<std::string_view>>;

// The document as it stands, indented (no declaration is added), as the
// Windows-1252 bytes of its file, with the verbatim texts in their places.
std::string xmlFileBytes(const tinyxml2::XMLDocument& document, const XmlVerbatimTexts& verbatim = {});

// Writes xmlFileBytes of the document through writeFileAtomically: throws its Exception when the file cannot be
// written whole, the old file being left as it was.
void saveXmlFile(const std::string& path, const tinyxml2::XMLDocument& document, const XmlVerbatimTexts& verbatim = {});
