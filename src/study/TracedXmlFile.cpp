#include "study/TracedXmlFile.h"

#include <exception>

#include "trace/Traza.h"

TracedXmlFile::TracedXmlFile(std::string kind, std::string path, std::shared_ptr<const TrazaClock> clock)
    : kind_(kind), path_(std::move(path)), damagedOriginal_(std::move(kind), std::move(clock))
{
}

tinyxml2::XMLElement* TracedXmlFile::load(tinyxml2::XMLDocument& document)
{
    lastLoad_ = loadXmlFile(path_, document);
    switch (lastLoad_.state) {
        case XmlFileState::Missing:
            return nullptr;
        case XmlFileState::Unreadable:
            note("not loaded: it cannot be read: " + lastLoad_.error);
            return nullptr;
        case XmlFileState::DoesNotParse:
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
    if (lastLoad_.state == XmlFileState::Unreadable) {
        note("not saved: it could not be read when it was loaded, and what it holds would be lost");
        return false;
    }
    try {
        damagedOriginal_.keepAside(path_);
        saveXmlFile(path_, document);
        return true;
    } catch (const std::exception& failure) {
        note(std::string("not saved: ") + failure.what());
        return false;
    }
}
