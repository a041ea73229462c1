/*
 * Reads and writes one table file so that a damaged one is not lost. load sorts what it finds into
 * missing, loaded or damaged; for a damaged file it traces the reason, keeps the bytes aside and
 * tells the user, in that order, and an exception on the way stops the caller from going on to
 * write. newRoot prepares the document that a caller fills and hands to save.
 */
#include "storage/TableDocument.h"

#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "platform/XmlFile.h"
#include "trace/DamagedOriginal.h"
#include "trace/Traza.h"

namespace {

// A file that parsed but has no root element brings no error from the loader, so its reason is
// given here.
std::string reasonOf(const XmlFileLoad& loaded)
{
    if (loaded.state == XmlFileState::Loaded) return "the document holds no element";
    return loaded.error;
}

}  // namespace

TableDocument::TableDocument(const std::string& folder, std::string name, std::shared_ptr<const TrazaClock> clock)
    : path_(folder + "/" + name), clock_(std::move(clock))
{
}

bool TableDocument::exists() const
{
    // lstat does not follow links: a symbolic link whose target is gone still counts as existing.
    struct stat status {};
    return ::lstat(path_.c_str(), &status) == 0;
}

TableDocument::Load TableDocument::load(tinyxml2::XMLDocument& document, const std::string& diagnostic,
                                        const std::string& notice)
{
    const XmlFileLoad loaded = loadXmlFile(path_, document);
    if (loaded.state == XmlFileState::Missing) return Load::Missing;
    if (loaded.state == XmlFileState::Loaded && document.RootElement() != nullptr) return Load::Loaded;

    // Drops what a failed parse may have left, so the caller finds an empty document both on
    // Damaged and after the exception below.
    document.Clear();
    Traza::instancia()->imprimir(0, diagnostic + " " + path_ + ": " + reasonOf(loaded));
    // A file that cannot even be read may hold a whole table: nothing may be written over it.
    if (loaded.state == XmlFileState::Unreadable) throw Exception(fileNotReadText(path_) + ": " + loaded.error);
    // Without bytes there is nothing to copy, but the user is still told.
    if (!loaded.bytes.empty()) {
        DamagedOriginal original("table document", clock_);
        original.remember(loaded.bytes);
        original.keepAside(path_);
    }
    const std::string text = !notice.empty() ? notice
                                             : fileNotReadText(path_) + ". " +
                                                   translated(
                                                       "Se usarán los valores predefinidos y se conserva una "
                                                       "copia del original.");
    notifier().showMessage(text, MessageType::Error, MessageButtons::Ok);
    return Load::Damaged;
}

void TableDocument::save(const tinyxml2::XMLDocument& document, const std::string& diagnostic) const
{
    try {
        saveXmlFile(path_, document);
    } catch (const Exception& failure) {
        // No blank is put between the two texts, as load does, so the diagnostic given to save has
        // to end in its own separator.
        Traza::instancia()->imprimir(0, diagnostic + failure.message());
        throw;
    }
}

void TableDocument::writeBuiltIn(std::string_view text) const
{
    writeFileAtomically(path_, encoding::utf8ToCp1252(text, encoding::Unrepresentable::CharacterReference));
}

tinyxml2::XMLElement* TableDocument::newRoot(tinyxml2::XMLDocument& document, const char* name)
{
    // Pointers to elements the document held before are invalid from here on. The document owns
    // the new root.
    document.Clear();
    tinyxml2::XMLElement* root = document.NewElement(name);
    document.InsertFirstChild(root);
    root->SetAttribute("version", "1");
    return root;
}
