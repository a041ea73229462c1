#include "platform/XmlFile.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Encoding.h"
#include "platform/FileContents.h"
#include "platform/FileTexts.h"

namespace {

// Prints the document, noting where each verbatim text goes instead.
class SplicingPrinter final : public tinyxml2::XMLPrinter {
public:
    explicit SplicingPrinter(const XmlVerbatimTexts& verbatim) : XMLPrinter(nullptr, false), verbatim_(verbatim) {}

    bool Visit(const tinyxml2::XMLText& text) override
    {
        const bool visited = XMLPrinter::Visit(text);
        if (const auto found = verbatim_.find(&text); found != verbatim_.end())
            splices.emplace_back(printed().size(), &found->second);
        return visited;
    }

    std::string_view printed() const { return {CStr(), static_cast<std::size_t>(CStrSize() - 1)}; }

    // Each verbatim text with the length of the printed text it follows, in order.
    std::vector<std::pair<std::size_t, const std::vector<std::string_view>*>> splices;

private:
    const XmlVerbatimTexts& verbatim_;
};

std::string cp1252(std::string_view utf8)
{
    return encoding::utf8ToCp1252(utf8, encoding::Unrepresentable::CharacterReference);
}

}  // namespace

XmlFileLoad loadXmlFile(const std::string& path, tinyxml2::XMLDocument& document)
{
    document.Clear();
    std::optional<std::string> bytes = readFileContents(path);
    if (bytes) return parseXmlBytes(std::move(*bytes), document);
    XmlFileLoad load;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return load;
    load.state = XmlFileState::Unreadable;
    load.error = systemErrorReason(error);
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

namespace {

// The bytes of a document's file in order: the printed text converted, in
// pieces between the verbatim texts, and those as they stand.
class FilePieces {
public:
    FilePieces(const tinyxml2::XMLDocument& document, const XmlVerbatimTexts& verbatim)
    {
        SplicingPrinter printer(verbatim);
        document.Print(&printer);
        const std::string_view printed = printer.printed();
        // Reserved, so that the pieces' views of the converted texts stay valid.
        converted_.reserve(printer.splices.size() + 1);
        std::size_t from = 0;
        for (const auto& [at, texts] : printer.splices) {
            add(printed.substr(from, at - from));
            pieces.insert(pieces.end(), texts->begin(), texts->end());
            from = at;
        }
        add(printed.substr(from));
    }
    FilePieces(const FilePieces&) = delete;
    FilePieces& operator=(const FilePieces&) = delete;

    std::vector<std::string_view> pieces;

private:
    void add(std::string_view utf8) { pieces.push_back(converted_.emplace_back(cp1252(utf8))); }

    std::vector<std::string> converted_;
};

}  // namespace

std::string xmlFileBytes(const tinyxml2::XMLDocument& document, const XmlVerbatimTexts& verbatim)
{
    const FilePieces file(document, verbatim);
    std::size_t length = 0;
    for (const std::string_view piece : file.pieces)
        length += piece.size();
    std::string bytes;
    bytes.reserve(length);
    for (const std::string_view piece : file.pieces)
        bytes += piece;
    return bytes;
}

void saveXmlFile(const std::string& path, const tinyxml2::XMLDocument& document, const XmlVerbatimTexts& verbatim)
{
    const FilePieces file(document, verbatim);
    writeFilePiecesAtomically(path, file.pieces);
}
