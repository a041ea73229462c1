/*
 * Renders a study as indented plain text by building its XML document in memory and walking the
 * elements, then writes the text as Windows-1252 bytes. dumpStudy picks a walker by the name of
 * each child of the root: the protocol, the risk factors and the results have their own, and other
 * elements become one line each. The walkers share one TextDump, whose indentation only
 * GroupElement objects move, so the nesting of the text follows the scopes of the code.
 */
#include "storage/StudyTextDump.h"

#include <tinyxml2.h>

#include "platform/AtomicFile.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "storage/StudyDocument.h"
#include "storage/XmlHelpers.h"
#include "trace/Traza.h"

// The dump renders the elements the study document is built of, so every
// number reads as the document would have written it.
namespace {

constexpr int kIndentStep = 4;

void dumpProtocol(TextDump& dump, const tinyxml2::XMLElement* protocol)
{
    // Lives to the end of the function, so all that follows is indented one step deeper. With an
    // empty label and value its own line reads "protocol:" and two blanks.
    GroupElement group(dump, "protocol");
    // A type or mode the system does not know is not written.
    for (const char* name : {"type", "mode"})
        if (protocol->Attribute(name) != nullptr) dump.textLine(name, getXmlAttribute(protocol, name));
    dump.numberLine("autoPrint", getXmlChildText(protocol, "autoPrint"));
    dump.textLine("name", getXmlAttribute(protocol, "name"));
    dump.numberLine("stageCount", getXmlAttribute(protocol, "stageCount"));
    for (const tinyxml2::XMLElement* stage = protocol->FirstChildElement("stage"); stage != nullptr;
         stage = stage->NextSiblingElement("stage")) {
        // The label starts with a blank and groupLine adds one after the colon, which gives the
        // two blanks of "stageCount:  order: 1". The object dies at the end of each turn, so the
        // next stage's line is back at the depth of this one.
        GroupElement stageGroup(dump, "stageCount", " order:", getXmlAttribute(stage, "order"));
        // A treadmill stage's METs follow from its speed and incline: the
        // dump keeps what the machine was set to.
        for (const tinyxml2::XMLElement* item = stage->FirstChildElement(); item != nullptr;
             item = item->NextSiblingElement())
            if (std::string(item->Name()) != "mets") dump.textLine(item->Name(), getXmlText(item));
    }
}

void dumpRiskFactors(TextDump& dump, const tinyxml2::XMLElement* riskFactors)
{
    // textLine opens no group, so the "riskFactor" group below stands at the same depth as this
    // line, not under it.
    dump.textLine("riskFactorTable", "");
    GroupElement group(dump, "riskFactor");
    for (const tinyxml2::XMLElement* factor = riskFactors->FirstChildElement("riskFactor"); factor != nullptr;
         factor = factor->NextSiblingElement("riskFactor")) {
        // Only a line: the state and comment of a factor stand at the same depth as its name.
        dump.groupLine("riskFactor", "name", getXmlAttribute(factor, "name"));
        dump.numberLine("state", getXmlChildText(factor, "state"));
        dump.textLine("comment", getXmlChildText(factor, "comment"));
    }
}

// Each result as its element holds it: the attributes after "name", then the number lists.
void dumpResults(TextDump& dump, const tinyxml2::XMLElement* results)
{
    GroupElement group(dump, "resultSet");
    for (const tinyxml2::XMLElement* result = results->FirstChildElement(); result != nullptr;
         result = result->NextSiblingElement()) {
        GroupElement resultGroup(dump, result->Name(), "name", getXmlAttribute(result, "name"));
        for (const tinyxml2::XMLAttribute* attribute = result->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            // The name already stands on the group's line and is skipped here.
            const std::string name = attribute->Name();
            if (name == "count")
                dump.numberLine(name, attribute->Value());
            else if (name != "name")
                dump.textLine(name, attribute->Value());
        }
        for (const tinyxml2::XMLElement* list = result->FirstChildElement(); list != nullptr;
             list = list->NextSiblingElement())
            dump.textLine(list->Name(), getXmlText(list));
    }
}

void dumpStudy(TextDump& dump, const tinyxml2::XMLElement* root)
{
    GroupElement group(dump, "study");
    dump.numberLine("id", getXmlAttribute(root, "id"));
    for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Lines come out in the order of the document's elements. A name without a case of its own
        // is not dropped: it reaches the last branch and is written with its text.
        const std::string name = child->Name();
        if (name == "protocol")
            dumpProtocol(dump, child);
        else if (name == "riskFactorTable")
            dumpRiskFactors(dump, child);
        else if (name == "resultSet")
            dumpResults(dump, child);
        else if (name == "patientId")
            dump.numberLine(name, getXmlText(child));
        else
            dump.textLine(name, getXmlText(child));
    }
}

}  // namespace

void TextDump::textLine(const std::string& name, const std::string& value)
{
    line(name + ":" + value);
}

void TextDump::numberLine(const std::string& name, const std::string& value)
{
    line(name + ": " + value);
}

void TextDump::groupLine(const std::string& name, const std::string& label, const std::string& value)
{
    line(name + ": " + label + " " + value);
}

void TextDump::line(const std::string& content)
{
    // The depth is counted in blanks, not in groups: inside two open groups it is 8.
    text_.append(static_cast<std::size_t>(indentation_), ' ');
    text_ += content;
    text_ += "\r\n";
}

GroupElement::GroupElement(TextDump& dump, const std::string& name, const std::string& label, const std::string& value)
    : dump_(dump)
{
    // The line goes out before the depth grows, so a group's own line stays at the depth of what
    // surrounds it.
    dump_.groupLine(name, label, value);
    dump_.indentation_ += kIndentStep;
}

GroupElement::~GroupElement()
{
    // Runs when the scope ends, by an exception too, so the depth returns to what it was before
    // the group. The dump must outlive its groups.
    dump_.indentation_ -= kIndentStep;
}

bool dumpStudyText(const std::string& path, const Ergo::StudyData& record, TErgoStudy* study)
{
    tinyxml2::XMLDocument document;
    StudyDocument::buildStudyDocument(document, record, study);
    TextDump dump;
    dumpStudy(dump, document.RootElement());
    // Only the encoding and the writing are covered: an exception raised while the document is
    // built or walked goes on to the caller. A character that Windows-1252 lacks is written as a
    // character reference.
    try {
        writeFileAtomically(path, encoding::utf8ToCp1252(dump.text(), encoding::Unrepresentable::CharacterReference));
        return true;
    } catch (const Exception& failure) {
        Traza::instancia()->imprimir(0, "The study dump could not be written: " + failure.message());
        return false;
    }
}
