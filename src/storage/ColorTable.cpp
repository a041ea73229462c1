/*
 * Keeps the ECG colour groups in a map filed by name and carries them to and from the "COLORS"
 * document. Reading turns each group element into a new group and files it through store; when no
 * document loads, the built-in one is generated from a constant table, written and loaded in its
 * place. Callers may rename a group through the pointer they were given, so lookups, the walk,
 * deletion and saving first bring the keys back in line with the names. Edits stay in memory until
 * saveColorTable.
 */
#include "storage/ColorTable.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/NumberText.h"
#include "platform/Translator.h"

namespace {

// The lists of a group, in the order their entries are written.
constexpr std::array<std::pair<const char*, StringList Ergo::EcgColorData::*>, 4> colorLists{{
    {"colorBase", &Ergo::EcgColorData::colorBase},
    {"colorPoint", &Ergo::EcgColorData::colorPoint},
    {"colorClass", &Ergo::EcgColorData::colorClass},
    {"colorMonitor", &Ergo::EcgColorData::colorMonitor},
}};

// The match is exact, case included. Reading finds its list here and writing goes through the same
// table, so a new row in colorLists serves both ways; any other element name gives null and its
// entry is skipped.
StringList* listNamed(Ergo::EcgColorData& group, std::string_view name)
{
    for (const auto& [listName, list] : colorLists)
        if (name == listName) return &(group.*list);
    return nullptr;
}

// An entry name that a list could not find again is no entry at all.
bool isEntryName(const char* name)
{
    return name != nullptr && *name != '\0' && std::strchr(name, '=') == nullptr;
}

// The groups every installation starts with; "Blue" is the one marked selected.
constexpr std::array<const char*, 5> builtInGroupNames{"Blue", "Dark", "default", "Green", "Negative"};

struct BuiltInColor {
    const char* list;
    const char* name;
    std::array<int, builtInGroupNames.size()> values;  // one per built-in group, in their order
};

// A value belongs to the group at the same position in builtInGroupNames: the colorBase
// "Background" is 16775924 in "Blue" and 64 in "Dark". A group added there needs a sixth value in
// every row, since a shorter row still compiles and gives 0.
constexpr BuiltInColor builtInColors[] = {
    {"colorBase", "Signal", {0, 16777215, 0, 0, 16777215}},
    {"colorBase", "Background", {16775924, 64, 16777215, 15329769, 0}},
    {"colorBase", "Grid", {13264386, 8421504, 11184810, 16735838, 128}},
    {"colorBase", "WeakSignal", {16777215, 0, 16777215, 16777215, 0}},
    {"colorBase", "BackSelect", {15000804, 12632256, 15790320, 15000804, 8421504}},
    {"colorBase", "SignalSelect", {8421504, 16777215, 8421504, 8421504, 8421504}},
    {"colorBase", "selGrid", {12632256, 16777215, 12632256, 12632256, 12632256}},
    {"colorBase", "baseline", {0, 16777215, 0, 0, 16777215}},
    {"colorBase", "TimeLabel", {8421504, 12632256, 8421504, 8421504, 12632256}},
    {"colorBase", "NameLabel", {8421504, 12632256, 8421504, 8421504, 12632256}},
    {"colorPoint", "PLabel", {255, 255, 255, 255, 255}},
    {"colorPoint", "QLabel", {16711680, 16711680, 16711680, 16711680, 16711680}},
    {"colorPoint", "RLabel", {32768, 32768, 32768, 32768, 32768}},
    {"colorPoint", "SLabel", {128, 128, 128, 128, 128}},
    {"colorPoint", "TLabel", {8388736, 8388736, 8388736, 8388736, 8388736}},
    {"colorClass", "Normal", {0, 16777215, 0, 0, 16777215}},
    {"colorClass", "Ventricular", {255, 255, 255, 255, 255}},
    {"colorClass", "Supra ventricular", {16711680, 16711680, 16711680, 16711680, 16711680}},
    {"colorClass", "Indeterminado", {0, 16777215, 0, 0, 16777215}},
    {"colorMonitor", "Signal", {16777215, 16777215, 0, 4315449, 16777215}},
    {"colorMonitor", "Background", {8996097, 64, 16777215, 0, 64}},
    {"colorMonitor", "Grid", {13264386, 8421504, 10461671, 8421504, 8421504}},
    {"colorMonitor", "WeakSignal", {16777215, 0, 16777215, 16777215, 0}},
    {"colorMonitor", "BackSelect", {9474192, 12632256, 15329769, 9474192, 12632256}},
    {"colorMonitor", "SignalSelect", {8421504, 16777215, 8421504, 8421504, 16777215}},
    {"colorMonitor", "selGrid", {12632256, 16777215, 12632256, 12632256, 16777215}},
    {"colorMonitor", "baseline", {0, 16777215, 0, 0, 16777215}},
    {"colorMonitor", "TimeLabel", {12632256, 12632256, 12632256, 12632256, 12632256}},
    {"colorMonitor", "NameLabel", {12632256, 12632256, 12632256, 12632256, 12632256}},
};

// The text is assembled by hand with no escaping, so a name added to the tables must not hold an
// apostrophe, an ampersand or a less-than sign.
std::string builtInDocument()
{
    std::string text = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<ecgColorTable version='1'>\n";
    for (std::size_t group = 0; group < builtInGroupNames.size(); ++group) {
        text += "\t<colorGroup name='" + std::string(builtInGroupNames[group]) + "' selected='" +
                (group == 0 ? "1" : "0") + "'>\n";
        for (const BuiltInColor& color : builtInColors)
            text += "\t\t<" + std::string(color.list) + " name='" + color.name + "' value='" +
                    numbertext::formatInt(color.values[group]) + "'></" + color.list + ">\n";
        text += "\t</colorGroup>\n";
    }
    return text + "</ecgColorTable>\n";
}

const std::string recoveryTrace = "Error al cargar La configuración de colores. Se volverá a generar.";
const std::string saveDiagnostic = "Error while parsing the ecg color list. ";

}  // namespace

ColorTable::ColorTable(std::string dataFolder, std::shared_ptr<const TrazaClock> clock)
    : file_(dataFolder, "COLORS", std::move(clock))
{
}

void ColorTable::readColorTable()
{
    // Emptied before loading, so an exception from load leaves the table without groups, and
    // pointers given earlier are dead from here on.
    groups_.clear();
    const std::string notice =
        translated("Error al recuperar la configuración de colores. Se reestablece la configuración.");
    tinyxml2::XMLDocument document;
    // A damaged document is already kept aside, traced and told when load answers.
    if (file_.load(document, recoveryTrace, notice) == TableDocument::Load::Loaded) {
        readGroups(document);
        return;
    }
    writeDefaultColorTable();
    if (file_.load(document, recoveryTrace, notice) == TableDocument::Load::Loaded) readGroups(document);
}

// A later group of the same name replaces an earlier one, as store does. The document must have a
// root element, which is used without a test.
void ColorTable::readGroups(const tinyxml2::XMLDocument& document)
{
    for (const tinyxml2::XMLElement* element = document.RootElement()->FirstChildElement("colorGroup");
         element != nullptr; element = element->NextSiblingElement("colorGroup")) {
        auto group = std::make_unique<Ergo::EcgColorData>();
        readColorGroup(element, *group);
        store(std::move(group));
    }
}

void ColorTable::writeDefaultColorTable() const
{
    file_.writeBuiltIn(builtInDocument());
}

void ColorTable::readColorGroup(const tinyxml2::XMLElement* element, Ergo::EcgColorData& group)
{
    const char* name = element->Attribute("name");
    group.name = name != nullptr ? name : "";
    // This form of Attribute gives the value only when it equals "1", so "0", any other text and a
    // missing attribute all leave the group unselected.
    group.selected = element->Attribute("selected", "1") != nullptr;
    for (const tinyxml2::XMLElement* entry = element->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        StringList* list = listNamed(group, entry->Name());
        const char* entryName = entry->Attribute("name");
        if (list == nullptr || !isEntryName(entryName)) continue;
        const char* value = entry->Attribute("value");
        list->setValue(entryName, value != nullptr ? value : "");
    }
}

void ColorTable::writeColorGroup(tinyxml2::XMLElement* element, const Ergo::EcgColorData& group)
{
    for (const auto& [listName, member] : colorLists) {
        const StringList& list = group.*member;
        for (std::size_t index = 0; index < list.count(); ++index) {
            const std::string name = list.name(index);
            if (name.empty()) continue;
            tinyxml2::XMLElement* entry = element->InsertNewChildElement(listName);
            entry->SetAttribute("name", name.c_str());
            entry->SetAttribute("value", list.value(name).c_str());
        }
    }
}

Ergo::EcgColorData* ColorTable::getColorGroup(const char* name)
{
    if (name == nullptr) return nullptr;
    fileUnderCurrentNames();
    const auto found = groups_.find(name);
    return found == groups_.end() ? nullptr : found->second.get();
}

bool ColorTable::copyColorGroup(const char* sourceName, const char* newName)
{
    // A copy over its own source would free the group its caller holds, and change nothing.
    const Ergo::EcgColorData* source = getColorGroup(sourceName);
    if (source == nullptr || newName == nullptr || source->name == newName) return true;
    auto copy = std::make_unique<Ergo::EcgColorData>(*source);
    copy->name = newName;
    store(std::move(copy));
    return true;
}

bool ColorTable::deleteColorGroup(const char* name)
{
    if (name == nullptr) return true;
    // Without this a group renamed from "Dark" to "Night" would still sit under "Dark": deleting
    // "Night" would miss it, and deleting "Dark" would remove it.
    fileUnderCurrentNames();
    groups_.erase(name);
    return true;
}

void ColorTable::saveColorTable()
{
    fileUnderCurrentNames();
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = TableDocument::newRoot(document, "ecgColorTable");
    for (const auto& [name, group] : groups_) {
        tinyxml2::XMLElement* element = root->InsertNewChildElement("colorGroup");
        element->SetAttribute("name", name.c_str());
        element->SetAttribute("selected", "0");
        writeColorGroup(element, *group);
    }
    file_.save(document, saveDiagnostic);
}

const char* ColorTable::getFirstColorGroupName()
{
    walkAtStart_ = true;
    return getNextColorGroupName();
}

const char* ColorTable::getNextColorGroupName()
{
    fileUnderCurrentNames();
    // The walk resumes by name, not by iterator, so it survives erased groups: after "Dark",
    // deleting "Dark" still leads to "Green". Byte order puts capitals first, so "default" comes
    // last of the built-in names. A group renamed from "Dark" to "Olive" in mid-walk is met again
    // after "Negative".
    const auto next = walkAtStart_ ? groups_.begin() : groups_.upper_bound(walkName_);
    if (next == groups_.end()) return nullptr;
    walkAtStart_ = false;
    // A copy of the key, so the returned text outlives the deletion of its group; the next
    // successful step overwrites it.
    walkName_ = next->first;
    return walkName_.c_str();
}

void ColorTable::replaceColorGroups(const std::vector<Ergo::EcgColorData>& groups)
{
    groups_.clear();
    for (const Ergo::EcgColorData& group : groups)
        store(std::make_unique<Ergo::EcgColorData>(group));
}

void ColorTable::fileUnderCurrentNames()
{
    // Renamed groups are all taken out before any is filed again. With "Blue" and "Dark" renamed
    // to each other's names, filing one at once would destroy the other; collected first, both
    // survive. If two take the same new name, the one with the later old key stays.
    std::vector<std::unique_ptr<Ergo::EcgColorData>> renamed;
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (it->first == it->second->name) {
            ++it;
            continue;
        }
        // Only the owning pointer moves, so the address a caller got from getColorGroup stays good
        // through a rename.
        renamed.push_back(std::move(it->second));
        it = groups_.erase(it);
    }
    for (auto& group : renamed)
        store(std::move(group));
}

void ColorTable::store(std::unique_ptr<Ergo::EcgColorData> group)
{
    const std::string name = group->name;
    // Assigning over an existing entry destroys the group it held, so pointers to that group end
    // here.
    groups_[name] = std::move(group);
}
