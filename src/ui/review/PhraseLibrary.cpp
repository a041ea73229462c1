#include "ui/review/PhraseLibrary.h"

#include <tinyxml2.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileContents.h"
#include "platform/FileTexts.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "platform/XmlFile.h"
#include "study/ErgoDatabase.h"
#include "trace/DamagedOriginal.h"
#include "trace/Traza.h"
#include "trace/TrazaClock.h"

namespace {

// Deeper nodes than this are not read: a file nested beyond any tree a user builds is damaged.
constexpr int kMaxDepth = 64;

void trace(const std::string& text)
{
    Traza::instancia()->imprimir(0, text);
}

void show(const std::string& text)
{
    notifier().showMessage(text, MessageType::Error, MessageButtons::Ok, translated("Atención"));
}

bool isUtf8WithMultiByte(std::string_view bytes)
{
    bool multiByte = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
        if (length == 0 || (length == 2 && lead < 0xC2) || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        multiByte = multiByte || length > 1;
        i += length;
    }
    return multiByte;
}

enum class FileEncoding { Utf8, Windows1252, Unsupported };

// Files come from other workstations and from text editors: a byte-order mark or the declaration says the
// encoding; without either, bytes that are valid UTF-8 with a character beyond ASCII are UTF-8.
FileEncoding encodingOf(std::string& bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
        return FileEncoding::Utf8;
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return FileEncoding::Unsupported;
    if (bytes.starts_with("<?xml")) {
        std::string declaration = bytes.substr(0, bytes.find("?>"));
        for (char& c : declaration)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = declaration.find("encoding");
        if (at != std::string::npos) {
            if (declaration.find("utf-8", at) != std::string::npos) return FileEncoding::Utf8;
            if (declaration.find("iso-8859-1", at) != std::string::npos ||
                declaration.find("windows-1252", at) != std::string::npos)
                return FileEncoding::Windows1252;
        }
    }
    return isUtf8WithMultiByte(bytes) ? FileEncoding::Utf8 : FileEncoding::Windows1252;
}

// A file that is there but cannot be read (a folder, a permission, a failing disk); errno tells why.
bool unreadable(const std::string& path)
{
    return !readFileContents(path) && errno != ENOENT;
}

}  // namespace

PhraseLibrary::PhraseLibrary(std::shared_ptr<const TrazaClock> clock)
    : clock(clock ? std::move(clock) : std::make_shared<SystemTrazaClock>())
{
}

PhraseLibrary& phraseLibrary()
{
    static PhraseLibrary library;
    return library;
}

QStandardItem* PhraseLibrary::addNode(QStandardItem* parent)
{
    auto* node = new QStandardItem(QString());
    node->setData(0, ImageIndexRole);
    node->setDropEnabled(false);
    if (parent) {
        node->setData(QByteArray(), PhraseRole);
        parent->appendRow(node);
    } else {
        appendRow(node);
    }
    return node;
}

bool PhraseLibrary::carriesPhrase(const QStandardItem* node)
{
    return node && node->data(PhraseRole).isValid();
}

void PhraseLibrary::loadPhrases()
{
    loaded = true;
    languageCode = ergoDatabase->readConfig("language/application");
    if (languageCode.empty()) languageCode = "ES";
    const std::string folder = ergoDatabase->getDataFolder();
    library = folder + "/SENTENCES." + languageCode;
    backup = folder + "/SENTENCESBACKUP." + languageCode;
    try {
        std::error_code error;
        if (!std::filesystem::exists(library, error)) {
            // The program told at its start that it runs read-only: the tree starts empty, in memory only.
            if (const std::string readOnly = ergoDatabase->getReadOnlyReason(); !readOnly.empty()) {
                removeRows(0, rowCount());
                trace("Conclusiones.No se crea el árbol de frases " + library + ": " + readOnly);
                return;
            }
            trace("Creará el archivo. No encontró el arbol de frases: " + library);
            createEmptyPhraseFile();
        }
        if (readPhraseFile(library)) {
            copyOver(library, backup);
            trace("Conclusiones.Archivo de frases cargado con éxito.");
            return;
        }
        recover();
    } catch (const Exception& e) {
        trace(e.message());
        show(e.message());
    }
}

void PhraseLibrary::recover()
{
    trace("Conclusiones.Error al cargar el árbol de frases. Se intenta restaurar backup.");
    show(translated("Error al recuperar la lista de frases. Se intenta restaurar backup."));
    const bool libraryKept = keepAside(library);
    if (libraryKept) copyOver(backup, library);
    // A library that could not be kept aside stays as it is; the backup is read where it lies.
    if (readPhraseFile(libraryKept ? library : backup)) return;
    trace("Conclusiones.Error recuperar backup. Se restaura a original.");
    show(translated("Error al recuperar restaurar backup. Se vuelve a configuración original."));
    // A backup that cannot be read is never written over (copyOver), so the empty library cannot cost it.
    if (libraryKept && (keepAside(backup) || unreadable(backup))) createEmptyPhraseFile();
}

bool PhraseLibrary::keepAside(const std::string& path) const
{
    const std::optional<std::string> bytes = readFileContents(path);
    // Only a missing file has nothing a write could lose.
    if (!bytes) return errno == ENOENT;
    try {
        const std::string copy = DamagedOriginal::keepCopy(path, *bytes, *clock);
        trace("Conclusiones.El archivo de frases dañado se conserva como " + copy);
        return true;
    } catch (const Exception& e) {
        trace(e.message());
        return false;
    }
}

void PhraseLibrary::copyOver(const std::string& from, const std::string& to) const
{
    // As the original: a copy that fails only makes a later recovery find less.
    const std::optional<std::string> bytes = readFileContents(from);
    if (!bytes) return;
    // A file there that cannot be read (a folder, a permission, a failing disk) may hold the only copy of the
    // phrases, and cannot be kept aside: it is left for the user to mend.
    if (unreadable(to)) {
        const int error = errno;
        trace("Conclusiones.No se reemplaza el archivo de frases que no se puede leer: " + to + ": " +
              systemErrorReason(error));
        return;
    }
    try {
        writeFileAtomically(to, *bytes);
    } catch (const Exception& e) {
        trace(e.message());
    }
}

bool PhraseLibrary::readPhraseFile(const std::string& path)
{
    removeRows(0, rowCount());
    try {
        std::optional<std::string> bytes = readFileContents(path);
        if (!bytes) return false;
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        switch (encodingOf(*bytes)) {
            case FileEncoding::Unsupported:
                return false;
            case FileEncoding::Utf8:
                document.Parse(bytes->data(), bytes->size());
                break;
            case FileEncoding::Windows1252:
                parseXmlBytes(std::move(*bytes), document);
                break;
        }
        const tinyxml2::XMLElement* root = document.RootElement();
        if (document.Error() || !root) return false;
        for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
            readPhraseNodes(e, nullptr, 0);
        return true;
    } catch (const std::exception& e) {
        trace(std::string("Conclusiones.Error al leer el árbol de frases: ") + e.what());
        return false;
    }
}

void PhraseLibrary::readPhraseNodes(const tinyxml2::XMLElement* element, QStandardItem* parent, int depth)
{
    if (!element || std::string_view(element->Name()) != "item") return;
    if (depth >= kMaxDepth) {
        trace("Conclusiones.El árbol de frases anida más de " + std::to_string(kMaxDepth) +
              " niveles: no se leen los más profundos");
        return;
    }
    QStandardItem* node = addNode(parent);
    const char* label = element->Attribute("label");
    node->setText(QString::fromUtf8(label ? label : ""));
    node->setData(element->IntAttribute("imageIndex", 0), ImageIndexRole);
    if (parent) {
        const char* phrase = element->Attribute("phrase");
        node->setData(QByteArray(phrase ? phrase : ""), PhraseRole);
    }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        readPhraseNodes(child, node, depth + 1);
}

void PhraseLibrary::createEmptyPhraseFile()
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("sentences");
    root->SetAttribute("version", "1");
    document.InsertEndChild(root);
    saveXmlFile(library, document);
}

void PhraseLibrary::savePhrases()
{
    if (rowCount() == 0) return;
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("sentences");
    root->SetAttribute("version", "1");
    document.InsertEndChild(root);
    writtenNodeCount = 0;
    for (int row = 0; row < rowCount(); ++row)
        writePhraseNode(item(row), root);
    Traza::instancia()->imprimir(0, "Guardando el arbol de frases. Cantidad de nodos: %d", writtenNodeCount);
    try {
        saveXmlFile(library, document);
    } catch (const Exception& e) {
        trace(e.message());
        show(e.message());
    }
}

void PhraseLibrary::writePhraseNode(const QStandardItem* node, tinyxml2::XMLElement* parent)
{
    tinyxml2::XMLElement* element = parent->GetDocument()->NewElement("item");
    // The label as it stands: the XML writer escapes markup characters itself.
    element->SetAttribute("label", node->text().toStdString().c_str());
    element->SetAttribute("imageIndex", node->data(ImageIndexRole).toInt());
    ++writtenNodeCount;
    if (carriesPhrase(node)) element->SetAttribute("phrase", node->data(PhraseRole).toByteArray().constData());
    parent->InsertEndChild(element);
    for (int row = 0; row < node->rowCount(); ++row)
        writePhraseNode(node->child(row), element);
}
