#include "platform/XmlFile.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Encoding.h"
#include "platform/FileContents.h"

XmlFileLoad loadXmlFile(const std::string& path, tinyxml2::XMLDocument& document)
{
    document.Clear();
    std::optional<std::string> bytes = readFileContents(path);
    if (bytes) return parseXmlBytes(std::move(*bytes), document);
    XmlFileLoad load;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return load;
    load.state = XmlFileState::Unreadable;
    load.error = std::strerror(error);
    return load;
}

XmlFileLoad parseXmlBytes(std::string bytes, tinyxml2::XMLDocument& document)
{
    document.Clear();
    XmlFileLoad load;
    load.bytes = std::move(bytes);
    load.state = XmlFileState::DoesNotParse;
    // The parser stops at a NUL byte and would take what stands before it for the whole document.
    if (load.bytes.find('\0') != std::string::npos) {
        load.error = "the file holds a NUL byte";
        return load;
    }
    const std::string utf8 = encoding::cp1252ToUtf8(load.bytes);
    if (document.Parse(utf8.data(), utf8.size()) != tinyxml2::XML_SUCCESS) {
        load.error = document.ErrorStr();
        return load;
    }
    load.state = XmlFileState::Loaded;
    return load;
}

std::string xmlFileBytes(const tinyxml2::XMLDocument& document)
{
    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    const std::string_view utf8(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
    return encoding::utf8ToCp1252(utf8, encoding::Unrepresentable::CharacterReference);
}

void saveXmlFile(const std::string& path, const tinyxml2::XMLDocument& document)
{
    writeFileAtomically(path, xmlFileBytes(document));
}
