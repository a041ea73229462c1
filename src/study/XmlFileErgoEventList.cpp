/*
 * Keeps a study's events in memory and converts them to and from XML. Loading first creates as
 * many default events as the count names, then fills them by index, so the elements may come in
 * any order. If the file does not parse, its longest usable beginning is read instead. Both save
 * and isSaved go through build, which lets the destructor tell whether the file already holds the
 * list.
 */
#include "study/XmlFileErgoEventList.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/NumberText.h"
#include "platform/XmlFile.h"

namespace {

constexpr const char* rootName = "ergoEventList";

// Reads an element's number attributes as the C library does (0 when there
// is no number); notes whether each was there and wholly a number.
class NumberAttributes {
public:
    explicit NumberAttributes(const tinyxml2::XMLElement& element) : element_(element) {}

    int integer(const char* name)
    {
        const char* text = element_.Attribute(name);
        if (text == nullptr || !numbertext::parseInt(text)) regular_ = false;
        // The value is returned even when the text is irregular: "12x" reads as 12 but clears
        // regular_ for the whole element.
        return numbertext::leadingInteger(text != nullptr ? text : "");
    }

    double decimal(const char* name)
    {
        const char* text = element_.Attribute(name);
        if (text == nullptr || !numbertext::parseDouble(text)) regular_ = false;
        return numbertext::decimalValue(text != nullptr ? text : "");
    }

    bool allRegular() const { return regular_; }

private:
    const tinyxml2::XMLElement& element_;
    bool regular_ = true;
};

// The name of the document's first element; empty when the bytes hold no
// whole one.
std::string firstElementName(std::string_view bytes)
{
    for (std::size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
        const std::size_t begin = at + 1;
        // Steps over the XML declaration, comments and a document type, whose tags begin with "?"
        // or "!".
        if (begin < bytes.size() && (bytes[begin] == '?' || bytes[begin] == '!')) continue;
        const std::size_t end = bytes.find_first_of(" \t\r\n/>", begin);
        // A name running to the end of the bytes may be cut short, so it is refused: "<ergoEv"
        // alone gives an empty name.
        if (end == std::string_view::npos) return {};
        return std::string(bytes.substr(begin, end - begin));
    }
    return {};
}

// Loads into document the longest beginning of bytes that ends with a tag
// and parses once the first element is closed after it: what a damaged file
// holds whole before the damage. Null, the document empty, when no beginning
// does. The tries halve the tags left each time, so a long file costs a few
// dozen parses.
tinyxml2::XMLElement* loadUpToTheDamage(const std::string& bytes, tinyxml2::XMLDocument& document)
{
    const std::string root = firstElementName(bytes);
    if (root.empty()) return nullptr;
    std::vector<std::size_t> tagEnds;
    // Only the ends of tags are tried as cutting points, since a beginning cut inside a tag could
    // not parse.
    for (std::size_t at = bytes.find('>'); at != std::string::npos; at = bytes.find('>', at + 1))
        tagEnds.push_back(at + 1);
    const auto parses = [&](std::size_t end) {
        // The added end tag closes the root that the cut left open: a beginning that stops after a
        // whole event element becomes a complete document. Each try also replaces what document
        // holds.
        return parseXmlBytes(bytes.substr(0, end) + "</" + root + ">", document).state == XmlFileState::Loaded;
    };
    std::size_t low = 0;
    std::size_t high = tagEnds.size();
    std::optional<std::size_t> longest;
    // Looks for the last tag end that parses. With five tag ends and damage after the third, it
    // tries index 2 (parses), 4 (fails) and 3 (fails), and longest stays 2.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (parses(tagEnds[middle])) {
            longest = middle;
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // Parsed once more because the search's last try may have been a failing one, which leaves
    // document without the content of the longest beginning.
    if (!longest || !parses(tagEnds[*longest])) {
        document.Clear();
        return nullptr;
    }
    return document.RootElement();
}

}  // namespace

TXmlFileErgoEventList::TXmlFileErgoEventList(TSignal* signal, const char* path, int mode,
                                             std::shared_ptr<const TrazaClock> clock)
    : signal_(signal), file_("event file", path != nullptr ? path : "", std::move(clock))
{
    // Set before any mode is acted on, so the destructor finds the list read-only and leaves an
    // inspected file alone.
    if (mode == inspectMode) file_.keepReadOnly();
    if (mode == openMode || mode == inspectMode)
        load();
    else if (mode == createMode)
        save();
}

TXmlFileErgoEventList::~TXmlFileErgoEventList()
{
    // A close that has just saved the list does not write it again.
    if (!file_.isReadOnly() && !isSaved()) save();
}

bool TXmlFileErgoEventList::isSaved() const
{
    // Compares freshly built content rather than a flag, so a change made directly through a
    // pointer from getEvent is noticed too.
    tinyxml2::XMLDocument document;
    build(document);
    return file_.holds(document);
}

TErgoEvent* TXmlFileErgoEventList::getEvent(int i) const
{
    return i >= 0 && i < getCount() ? events_[static_cast<std::size_t>(i)].get() : nullptr;
}

TErgoEvent* TXmlFileErgoEventList::addEvent()
{
    // getCount() is taken before the event joins the list, so the new event receives its own
    // position as its number.
    events_.push_back(std::make_unique<TErgoEvent>(getCount(), signal_));
    return events_.back().get();
}

void TXmlFileErgoEventList::deleteEvent(int i)
{
    // Later events move down one place and are written with their new indexes at the next save.
    // Pointers to them stay valid, but one to the deleted event does not.
    if (i >= 0 && i < getCount()) events_.erase(events_.begin() + i);
}

bool TXmlFileErgoEventList::save()
{
    tinyxml2::XMLDocument document;
    build(document);
    return file_.save(document);
}

void TXmlFileErgoEventList::build(tinyxml2::XMLDocument& document) const
{
    tinyxml2::XMLElement* root = document.NewElement(rootName);
    document.InsertEndChild(root);
    root->SetAttribute("count", numbertext::formatInt(getCount()).c_str());
    for (int i = 0; i < getCount(); ++i) {
        const TErgoEvent& event = *events_[static_cast<std::size_t>(i)];
        tinyxml2::XMLElement* element = root->InsertNewChildElement("event");
        element->SetAttribute("index", numbertext::formatInt(i).c_str());
        element->SetAttribute("position", numbertext::formatG(event.getPosition()).c_str());
        element->SetAttribute("duration", numbertext::formatG(event.getDuration()).c_str());
        element->SetAttribute("description", event.getDescription());
        element->SetAttribute("showReport", event.getShowReport() ? "1" : "0");
    }
}

void TXmlFileErgoEventList::load()
{
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = file_.load(document);
    // An empty file is in this state too; no element name is found in it, so it leaves at the null
    // root check below with an empty list.
    const bool damaged = root == nullptr && file_.loadState() == XmlFileState::DoesNotParse;
    if (damaged) root = loadUpToTheDamage(file_.loadedBytes(), document);
    if (root == nullptr) return;
    if (std::strcmp(root->Name(), rootName) != 0)
        file_.note("has the root \"" + std::string(root->Name()) + "\": read as an event list");

    const char* countText = root->Attribute("count");
    int count = numbertext::leadingInteger(countText != nullptr ? countText : "");
    if (count < 0) {
        file_.note("has the count " + std::to_string(count) + ": read as 0");
        count = 0;
    } else if (count > maxCount) {
        // Goes through leftOut rather than note, because events past the limit are dropped and the
        // original must be kept before a save replaces it.
        file_.leftOut("has the count " + std::to_string(count) + ": cut to " + std::to_string(maxCount));
        count = maxCount;
    }
    // All events must exist before any element is read, since readEvent rejects an index at or
    // beyond getCount().
    for (int i = 0; i < count; ++i)
        addEvent();

    std::vector<bool> filled(static_cast<std::size_t>(count), false);
    int leftOut = 0;
    int irregular = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        if (std::strcmp(element->Name(), "event") == 0)
            readEvent(*element, filled, leftOut, irregular);
        else
            ++leftOut;
    }
    if (damaged) {
        // The events the count promised past the damage were never read: the list ends with the last one that was.
        const auto last = std::find(filled.rbegin(), filled.rend(), true);
        // With a count of 5 and only events 0 and 2 read, the distance is 3: events 0 to 2 stay,
        // event 1 with its defaults. If none was read, the distance is 0 and the list becomes
        // empty.
        events_.resize(static_cast<std::size_t>(filled.rend() - last));
        file_.note("read up to its damage: " + std::to_string(getCount()) + " events");
    }
    if (leftOut > 0)
        file_.leftOut("has " + std::to_string(leftOut) +
                      " elements left out: other than \"event\", or with an index outside the count or repeated");
    if (irregular > 0)
        file_.leftOut("has " + std::to_string(irregular) +
                      " event elements with attributes missing or not numbers: read as 0");
}

void TXmlFileErgoEventList::readEvent(const tinyxml2::XMLElement& element, std::vector<bool>& filled, int& leftOut,
                                      int& irregular)
{
    NumberAttributes numbers(element);
    // A missing index reads as 0, so such an element fills event 0 and is counted as irregular.
    const int index = numbers.integer("index");
    // Returns before the other attributes are looked at, so a rejected element is counted as left
    // out but not also as irregular.
    if (index < 0 || index >= getCount()) {
        ++leftOut;
        return;
    }
    // A later element of the same index wins; the earlier one is lost.
    if (filled[static_cast<std::size_t>(index)]) ++leftOut;
    filled[static_cast<std::size_t>(index)] = true;

    TErgoEvent& event = *events_[static_cast<std::size_t>(index)];
    event.setPosition(numbers.decimal("position"));
    event.setDuration(numbers.decimal("duration"));
    event.setDescription(element.Attribute("description"));
    // Only 1 turns the flag on; any other number reads as not shown without making the element
    // irregular.
    event.setShowReport(numbers.integer("showReport") == 1);
    if (!numbers.allRegular()) ++irregular;
}
