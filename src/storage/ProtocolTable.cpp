/*
 * Moves exercise protocols between memory and XML elements and keeps the in-memory table in step
 * with its document. A read fills the map from the elements; a save rebuilds the whole document
 * from the map, so changing one protocol rewrites them all. An edit copies the old entry, changes
 * the map, saves, and puts the copy back if the save throws. The element reader and writer are
 * static and touch no table state.
 */
#include "storage/ProtocolTable.h"

#include <array>
#include <cstring>
#include <span>
#include <utility>

#include "platform/NumberText.h"
#include "storage/BuiltInProtocols.h"
#include "storage/XmlHelpers.h"

namespace {

const char* const saveDiagnostic = "Error while parsing the protocol list. ";
const char* const loadDiagnostic = "Error while parsing the protocol list.";

// Texts by value: types 0 to 3, modes 0 and 1, phases 0 to 2.
constexpr std::array<const char*, 4> typeTexts = {"TREADMILL", "ERGOMETER", "ECG", "GENERIC"};
constexpr std::array<const char*, 2> modeTexts = {"STAGE", "RAMP"};
constexpr std::array<const char*, 3> phaseTexts = {"REST", "EXERCISE", "RECOVERY"};

// The value's text; null for a value outside the texts.
const char* textOf(std::span<const char* const> texts, int value)
{
    // The range is tested before the index is used: a type of 4 gives null instead of a read past
    // the four texts.
    return value >= 0 && static_cast<std::size_t>(value) < texts.size() ? texts[static_cast<std::size_t>(value)]
                                                                        : nullptr;
}

// The value of a text, exactly as written; fallback for any other text or none.
int valueOf(std::span<const char* const> texts, const char* text, int fallback)
{
    // An attribute the element lacks arrives as null, which strcmp must not be given.
    if (text == nullptr) return fallback;
    // The position in the array is the value, so "RAMP" gives 1. Reordering the texts would change
    // how existing documents are read.
    for (std::size_t value = 0; value < texts.size(); ++value)
        if (std::strcmp(texts[value], text) == 0) return static_cast<int>(value);
    return fallback;
}

// The targets a stage of a protocol of the type carries, in their element order.
std::span<const char* const> targetsOf(int protocolType)
{
    // Static because the returned span only points at the array; a plain local would be gone once
    // the function returns.
    static constexpr std::array<const char*, 3> treadmill = {"speed", "incline", "mets"};
    static constexpr std::array<const char*, 1> ergometer = {"workload"};
    if (protocolType == TErgoProtocol::TREADMILL) return treadmill;
    if (protocolType == TErgoProtocol::ERGOMETER) return ergometer;
    // Other types carry no targets, so the target loops of writeStage and readStage do nothing for
    // them.
    return {};
}

// The files always hold a target in its stored unit, whatever unit the operator works in.
const char* storedUnitsOf(const char* target)
{
    return std::strcmp(target, "mets") == 0 ? "mets" : TErgoProtocolStage::getDefaultUnits(target);
}

// One decimal, as the table has always been written, where that reads back as the value; otherwise the shortest
// text that does, so that a value typed in a working unit comes back as typed (37.5 kgm/min is 6.25 W, which one
// decimal would bring back as 37.2). Every reader of the table reads either.
std::string storedNumber(double value)
{
    // 60 becomes "60.0", reads back equal and is kept; 6.25 loses a digit at one decimal, fails
    // the comparison and takes the longer text.
    std::string text = numbertext::formatC("%.1f", value);
    return numbertext::decimalValue(text) == value ? text : numbertext::formatDouble(value);
}

void writeStage(tinyxml2::XMLElement* element, int protocolType, const TErgoProtocolStage& stage)
{
    // A phase outside 0 to 2 is written as empty text, which readStage matches to nothing, so the
    // stage read back keeps the phase it started with.
    const char* phase = textOf(phaseTexts, stage.getPhase());
    addXmlTextElement(element, "phase", phase != nullptr ? phase : "");
    addXmlTextElement(element, "duration", storedNumber(stage.getDuration()));
    for (const char* target : targetsOf(protocolType))
        addXmlTextElement(element, target, storedNumber(stage.getParameter(target, storedUnitsOf(target))));
    addXmlTextElement(element, "comment", stage.getComment());
    // A cleared flag is written out as 0, since readFlag takes a missing one as set: leaving it
    // out would turn the flag on at the next read.
    addXmlIntElement(element, "printStage", stage.getPrintStage() ? 1 : 0);
    addXmlIntElement(element, "stageVisible", stage.getStageVisible() ? 1 : 0);
    addXmlIntElement(element, "takeBP", stage.getTakeBP() ? 1 : 0);
}

// A flag an older or hand-written document leaves out is set.
bool readFlag(const tinyxml2::XMLElement* element, const char* name)
{
    const std::string text = getXmlChildText(element, name);
    return text.empty() || numbertext::leadingInteger(text) != 0;
}

void readStage(const tinyxml2::XMLElement* element, int protocolType, TErgoProtocolStage& stage)
{
    stage.setPhase(valueOf(phaseTexts, getXmlChildText(element, "phase").c_str(), stage.getPhase()));
    stage.setDuration(numbertext::decimalValue(getXmlChildText(element, "duration")));
    // Uses the same target list and units as writeStage; the two must stay paired or values would
    // come back in another unit.
    for (const char* target : targetsOf(protocolType))
        stage.setParameter(target, numbertext::decimalValue(getXmlChildText(element, target)), storedUnitsOf(target));
    stage.setComment(getXmlChildText(element, "comment").c_str());
    stage.setPrintStage(readFlag(element, "printStage"));
    stage.setStageVisible(readFlag(element, "stageVisible"));
    stage.setTakeBP(readFlag(element, "takeBP"));
}

// A null name is the empty one.
std::string nameText(const char* name)
{
    return name != nullptr ? name : "";
}

}  // namespace

ProtocolTable::ProtocolTable(std::string dataFolder, std::shared_ptr<const TrazaClock> clock)
    : file_(dataFolder, "PROTOCOLS", std::move(clock))
{
}

void ProtocolTable::writeProtocol(tinyxml2::XMLElement* element, const TErgoProtocol& protocol)
{
    // A type or mode without a text leaves its attribute out, and readProtocol then keeps the
    // value the protocol already has.
    if (const char* type = textOf(typeTexts, protocol.getType())) element->SetAttribute("type", type);
    if (const char* mode = textOf(modeTexts, protocol.getMode())) element->SetAttribute("mode", mode);
    addXmlIntElement(element, "autoPrint", protocol.getAutoPrint() ? 1 : 0);
    element->SetAttribute("name", protocol.getName());
    element->SetAttribute("stageCount", protocol.getStageCount());
    for (int index = 0; index < protocol.getStageCount(); ++index) {
        tinyxml2::XMLElement* stage = element->InsertNewChildElement("stage");
        // Counts from 1, so the stage at index 0 gets 1. readProtocol goes by the sequence of the
        // elements and uses neither this number nor "stageCount".
        stage->SetAttribute("order", index + 1);
        writeStage(stage, protocol.getType(), protocol.getStage(index));
    }
}

void ProtocolTable::readProtocol(const tinyxml2::XMLElement* element, TErgoProtocol& protocol)
{
    // The type has to be set before the stages are read, because it decides which targets
    // readStage looks for.
    protocol.setType(valueOf(typeTexts, element->Attribute("type"), protocol.getType()));
    protocol.setMode(valueOf(modeTexts, element->Attribute("mode"), protocol.getMode()));
    protocol.setAutoPrint(numbertext::leadingInteger(getXmlChildText(element, "autoPrint")) != 0);
    protocol.setName(element->Attribute("name"));
    // Each stage read is inserted at the end, so without this the protocol's earlier stages would
    // stay in front of the new ones.
    protocol.clearStages();
    for (const tinyxml2::XMLElement* stage = element->FirstChildElement("stage"); stage != nullptr;
         stage = stage->NextSiblingElement("stage"))
        readStage(stage, protocol.getType(), protocol.insertStage(protocol.getStageCount()));
}

void ProtocolTable::readProtocolTable()
{
    tinyxml2::XMLDocument document;
    if (file_.load(document, loadDiagnostic) != TableDocument::Load::Loaded) {
        // A damaged document is already kept aside: the built-in protocols take its place.
        writeDefaultProtocolTable();
        file_.load(document, loadDiagnostic);
    }
    // Cleared only after the loading, so an exception from it leaves the previous table in place.
    protocols_.clear();
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr) return;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("protocol"); element != nullptr;
         element = element->NextSiblingElement("protocol")) {
        TErgoProtocol protocol;
        readProtocol(element, protocol);
        // The name becomes the key; when two elements share a name, the later one replaces the
        // earlier.
        const std::string name = protocol.getName();
        protocols_.insert_or_assign(name, std::move(protocol));
    }
}

void ProtocolTable::saveProtocolTable() const
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = TableDocument::newRoot(document, "protocolTable");
    // The map gives the protocols in byte order of their names, whatever order the document had
    // before.
    for (const auto& entry : protocols_)
        writeProtocol(root->InsertNewChildElement("protocol"), entry.second);
    file_.save(document, saveDiagnostic);
}

void ProtocolTable::writeDefaultProtocolTable() const
{
    // Changes the file only; the table in memory stays as it is until readProtocolTable runs.
    file_.writeBuiltIn(builtInProtocolTableText());
}

bool ProtocolTable::getProtocol(const char* name, TErgoProtocol& out) const
{
    std::optional<TErgoProtocol> found = entryOf(nameText(name));
    if (!found) return false;
    out = std::move(*found);
    return true;
}

void ProtocolTable::saveProtocol(const char* name, const TErgoProtocol& protocol)
{
    const std::string key = nameText(name);
    const std::optional<TErgoProtocol> previous = entryOf(key);
    // The stored copy takes the key as its name, while the caller's protocol keeps its own: "A"
    // saved under "B" is stored as "B".
    protocols_.insert_or_assign(key, protocol).first->second.setName(key.c_str());
    saveOrRestore(key, previous);
}

void ProtocolTable::deleteProtocol(const char* name)
{
    // The name may be a pointer from the walk, into the very key that erase destroys, so a copy is
    // needed for the restore.
    const std::string key = nameText(name);
    const std::optional<TErgoProtocol> previous = entryOf(key);
    protocols_.erase(key);
    saveOrRestore(key, previous);
}

const char* ProtocolTable::getFirstProtocolName(int protocolType)
{
    // The table has one walk position, so starting a walk for one type ends a walk under way for
    // another.
    walkedPast_.reset();
    return getNextProtocolName(protocolType);
}

const char* ProtocolTable::getNextProtocolName(int protocolType)
{
    // Searches by name, so the last one given may be gone: after "B" is deleted from "A", "B",
    // "C", the walk still goes on at "C".
    auto entry = walkedPast_ ? protocols_.upper_bound(*walkedPast_) : protocols_.begin();
    for (; entry != protocols_.end(); ++entry) {
        if (entry->second.getType() != protocolType) continue;
        walkedPast_ = entry->first;
        return entry->first.c_str();
    }
    return nullptr;
}

std::optional<TErgoProtocol> ProtocolTable::entryOf(const std::string& name) const
{
    const auto found = protocols_.find(name);
    if (found == protocols_.end()) return std::nullopt;
    return found->second;
}

void ProtocolTable::saveOrRestore(const std::string& name, const std::optional<TErgoProtocol>& previous)
{
    try {
        saveProtocolTable();
    } catch (...) {
        // A previous entry covers a failed overwrite or delete; without one the name was not in
        // the table before, so it is taken out again.
        if (previous)
            protocols_.insert_or_assign(name, *previous);
        else
            protocols_.erase(name);
        throw;
    }
}
