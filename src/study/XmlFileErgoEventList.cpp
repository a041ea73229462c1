#include "study/XmlFileErgoEventList.h"

#include <cstring>

#include "platform/NumberText.h"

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

}  // namespace

TXmlFileErgoEventList::TXmlFileErgoEventList(TSignal* signal, const char* path, int mode,
                                             std::shared_ptr<const TrazaClock> clock)
    : signal_(signal), file_("event file", path != nullptr ? path : "", std::move(clock))
{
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
    events_.push_back(std::make_unique<TErgoEvent>(getCount(), signal_));
    return events_.back().get();
}

void TXmlFileErgoEventList::deleteEvent(int i)
{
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
    if (root == nullptr) return;
    if (std::strcmp(root->Name(), rootName) != 0)
        file_.note("has the root \"" + std::string(root->Name()) + "\": read as an event list");

    const char* countText = root->Attribute("count");
    int count = numbertext::leadingInteger(countText != nullptr ? countText : "");
    if (count < 0) {
        file_.note("has the count " + std::to_string(count) + ": read as 0");
        count = 0;
    } else if (count > maxCount) {
        file_.leftOut("has the count " + std::to_string(count) + ": cut to " + std::to_string(maxCount));
        count = maxCount;
    }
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
    const int index = numbers.integer("index");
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
    event.setShowReport(numbers.integer("showReport") == 1);
    if (!numbers.allRegular()) ++irregular;
}
