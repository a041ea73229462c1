/*
 * Loads and writes one XML file while protecting what the disk held before. The result of load
 * stays in lastLoad_, and save consults it to refuse overwriting a file that could not be read.
 * fileBytes_ follows the file's known content, from a load that parsed or a save that worked, and
 * holds compares a document with it.
 */
#include "study/TracedXmlFile.h"

#include <exception>

#include "platform/AtomicFile.h"
#include "platform/Translator.h"
#include "trace/Traza.h"

// kind is copied before it is moved only because kind_ is declared ahead of damagedOriginal_;
// swapping the members would leave kind_ built from a moved-from string.
TracedXmlFile::TracedXmlFile(std::string kind, std::string path, std::shared_ptr<const TrazaClock> clock)
    : kind_(kind), path_(std::move(path)), damagedOriginal_(std::move(kind), std::move(clock))
{
}

tinyxml2::XMLElement* TracedXmlFile::load(tinyxml2::XMLDocument& document)
{
    lastLoad_ = loadXmlFile(path_, document);
    // Cleared on each load, so a failed reload cannot leave holds comparing with older bytes.
    fileBytes_.reset();
    if (lastLoad_.state == XmlFileState::Loaded) fileBytes_ = lastLoad_.bytes;
    switch (lastLoad_.state) {
        case XmlFileState::Missing:
            return nullptr;
        case XmlFileState::Unreadable:
            note("not loaded: it cannot be read: " + lastLoad_.error);
            return nullptr;
        case XmlFileState::DoesNotParse:
            // An empty file has nothing to keep aside, so it is only noted and loadedWhole stays
            // true.
            if (wasEmpty()) {
                note("not loaded: it is empty");
                return nullptr;
            }
            leftOut("not loaded: it does not parse: " + lastLoad_.error);
            return nullptr;
        case XmlFileState::Loaded:
            break;
    }
    tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr) note("holds no element: it loads empty");
    return root;
}

void TracedXmlFile::note(const std::string& problem) const
{
    Traza::instancia()->imprimir(0, kind_ + " " + path_ + " " + problem);
}

void TracedXmlFile::leftOut(const std::string& problem)
{
    note(problem);
    if (!damagedOriginal_.isRemembered()) damagedOriginal_.remember(lastLoad_.bytes);
}

bool TracedXmlFile::save(const tinyxml2::XMLDocument& document)
{
    const auto fail = [this](const std::string& reason) {
        if (saveFailure_ != nullptr) saveFailure_->failed(reason);
        return false;
    };
    if (readOnly_) {
        note("not saved: it is open for reading only");
        return false;
    }
    if (lastLoad_.state == XmlFileState::Unreadable) {
        note("not saved: it could not be read when it was loaded, and what it holds would be lost");
        return fail(fileNotSavedText(path_) + ": " + translated("no se pudo leer al abrirlo") + " (" + lastLoad_.error +
                    ")");
    }
    std::string bytes = xmlFileBytes(document);
    try {
        // The copy must come first: if it throws, the write is not reached and the original stays
        // in place.
        damagedOriginal_.keepAside(path_);
        writeFileAtomically(path_, bytes);
    } catch (const std::exception& failure) {
        note(std::string("not saved: ") + failure.what());
        return fail(failure.what());
    }
    fileBytes_ = std::move(bytes);
    if (saveFailure_ != nullptr) saveFailure_->succeeded();
    return true;
}

bool TracedXmlFile::holds(const tinyxml2::XMLDocument& document) const
{
    return fileBytes_ && *fileBytes_ == xmlFileBytes(document);
}
