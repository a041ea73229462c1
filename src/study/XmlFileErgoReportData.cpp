/*
 * Holds user data, set options and built-in defaults in three string maps, and moves the first two
 * to and from XML through a TracedXmlFile. The constructor fills the defaults, then loads or saves
 * depending on the mode. After that, setters and removals change only the maps, until save builds
 * a whole new document from them.
 */
#include "study/XmlFileErgoReportData.h"

#include <filesystem>
#include <string_view>

namespace {

constexpr std::string_view rootName = "ergoReport";

// A null pointer counts as the empty text, so a null key names the same entry as "".
std::string text(const char* value)
{
    return value != nullptr ? value : "";
}

void addEntries(tinyxml2::XMLElement& root, const char* name, const std::map<std::string, std::string>& entries)
{
    for (const auto& [key, value] : entries) {
        tinyxml2::XMLElement* element = root.InsertNewChildElement(name);
        element->SetAttribute("key", key.c_str());
        // An element left without text still keeps its key: on loading, GetText gives null for it
        // and text() turns that back into "".
        if (!value.empty()) element->SetText(value.c_str());
    }
}

}  // namespace

TXmlFileErgoReportData::TXmlFileErgoReportData(const char* path, int mode, std::shared_ptr<const TrazaClock> clock)
    : file_("report file", text(path), std::move(clock))
{
    setDefaults();
    // Must come before load, which writes over an empty file unless the file is already read-only.
    if (mode == inspectMode) file_.keepReadOnly();
    if (mode == openMode || mode == inspectMode)
        load();
    else
        save();
}

bool TXmlFileErgoReportData::hasUserData(const char* key) const
{
    return userData_.contains(text(key));
}

const char* TXmlFileErgoReportData::getUserData(const char* key)
{
    // operator[] adds an empty entry for a missing key, so from then on hasUserData answers true
    // for it and save writes it.
    return userData_[text(key)].c_str();
}

void TXmlFileErgoReportData::setUserData(const char* key, const char* value)
{
    userData_[text(key)] = text(value);
}

void TXmlFileErgoReportData::removeUserData(const char* key)
{
    userData_.erase(text(key));
}

const char* TXmlFileErgoReportData::getDefaultOption(const char* key) const
{
    const auto found = defaults_.find(text(key));
    return found != defaults_.end() ? found->second.c_str() : "";
}

const char* TXmlFileErgoReportData::getOption(const char* key) const
{
    const auto found = options_.find(text(key));
    // An option set to the empty text is found here and hides its default.
    return found != options_.end() ? found->second.c_str() : getDefaultOption(key);
}

void TXmlFileErgoReportData::setOption(const char* key, const char* value)
{
    options_[text(key)] = text(value);
}

bool TXmlFileErgoReportData::save()
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement(rootName.data());
    document.InsertEndChild(root);
    addEntries(*root, "userData", userData_);
    addEntries(*root, "option", options_);
    return file_.save(document);
}

bool TXmlFileErgoReportData::isFileEmpty() const
{
    // The error_code overloads do not throw: a missing file gives false, and a size that cannot be
    // read comes back as the largest value, not 0.
    std::error_code error;
    return std::filesystem::is_regular_file(file_.path(), error) &&
           std::filesystem::file_size(file_.path(), error) == 0;
}

bool TXmlFileErgoReportData::isFileUnparseable() const
{
    return file_.loadState() == XmlFileState::DoesNotParse && !file_.wasEmpty();
}

void TXmlFileErgoReportData::setDefaults()
{
    // Names and defaults are paired by index, so both lists must keep the same order and length.
    for (std::size_t i = 0; i < standardOptions().size(); ++i)
        defaults_[standardOptions()[i]] = standardOptionDefaults()[i];
}

void TXmlFileErgoReportData::load()
{
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = file_.load(document);
    // An empty file is made a document, so that it parses next time.
    if (file_.wasEmpty() && !file_.isReadOnly()) save();
    if (root == nullptr) return;
    if (std::string_view(root->Name()) != rootName)
        file_.note("has the root \"" + std::string(root->Name()) + "\": read as report data");

    int skipped = 0;
    int repeated = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const std::string_view name = element->Name();
        const char* key = element->Attribute("key");
        Entries* entries = name == "userData" ? &userData_ : name == "option" ? &options_ : nullptr;
        if (entries == nullptr || key == nullptr) {
            ++skipped;
            continue;
        }
        // insert_or_assign answers false in second when the key was there. Two "option" elements
        // with key "a" and texts "1" and "2" leave "2" and count one repeat; the same key under
        // "userData" goes to another map and is no repeat.
        if (!entries->insert_or_assign(key, text(element->GetText())).second) ++repeated;
    }
    if (skipped > 0)
        file_.leftOut("has " + std::to_string(skipped) +
                      " elements skipped: only \"userData\" and \"option\" elements with a \"key\" are read");
    if (repeated > 0)
        file_.leftOut("has " + std::to_string(repeated) +
                      " elements whose key an earlier element gave: the last one is read");
}
