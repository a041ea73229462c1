/*
 * Loads and saves four XML tables of the data folder: risk factors, headings, acquisition
 * templates and auxiliary lists. The constructor is handed the lists and fills them at once. Each
 * table read clears its list before loading; three tables fall back on a built-in text that is
 * written to the file and then read from it, while the headings fall back on an empty table. Saves
 * rebuild a whole document from the current lists. The template walk remembers both a position and
 * a name, so it can go on after the list is edited between steps.
 */
#include "storage/ReferenceTables.h"

#include <algorithm>

#include "platform/NumberText.h"
#include "storage/XmlHelpers.h"

namespace {

const char* const RISK_FACTORS = "RISKFACTORS";
const char* const HEADINGS = "HEADINGS";
const char* const ACQ_TEMPLATES = "ACQTEMPLATES";
const char* const AUX_TABLES = "AUXTABLES";

const char* const RISK_FACTOR_LOAD_FAILED = "Error while parsing the risk factor list.";
const char* const HEADING_SAVE_FAILED = "Error while parsing the heading list. ";
const char* const HEADING_LOAD_FAILED = "Error while parsing the heading list.";
const char* const ACQ_TEMPLATE_SAVE_FAILED = "Error while parsing the Acq template list. ";
const char* const ACQ_TEMPLATE_LOAD_FAILED = "Error while parsing the Acq teamplate list. ";
const char* const AUX_TABLE_SAVE_FAILED = "Error while parsing the aux table list. ";
const char* const AUX_TABLE_LOAD_FAILED = "Error while parsing the auxiliar list. ";

// Goes in front of the built-in tables, which are put together as plain text and not through an
// XMLDocument.
const char* const DECLARATION = "<?xml version='1.0' encoding='ISO-8859-1'?>\n";

// The risk factors a first start offers, in the order the study-data dialog shows them; the fifteenth is the
// pacemaker.
const char* const DEFAULT_RISK_FACTORS[] = {
    "Hipertensión",
    "Tabaquismo",
    "Ex-Tabaquismo",
    "Sedentarismo",
    "Obesidad",
    "Diabetes",
    "Stress",
    "Dislipemia",
    "PTCA",
    "Angor",
    "Infarto Agudo de Miocardio",
    "Gota",
    "Cinecoronariografía",
    "CRM",
    "Marcapasos",
    "Chagas",
};

// The six limb leads on the first monitor and V1 to V6 on the second; or II, V1 and V4 alone.
const char* const DEFAULT_ACQ_TEMPLATES =
    "\t<acqTemplate name='default'>\n"
    "\t\t<ClearLead>0 0 0 0 0 0 0 0 0 0 0 0 0 </ClearLead>\n"
    "\t\t<ShowLead_1>1 1 1 1 1 1 0 0 0 0 0 0 0 </ShowLead_1>\n"
    "\t\t<ShowLead_2>0 0 0 0 0 0 1 1 1 1 1 1 0 </ShowLead_2>\n"
    "\t\t<UseMonitor2>1</UseMonitor2>\n"
    "\t\t<Selected>1</Selected>\n"
    "\t</acqTemplate>\n"
    "\t<acqTemplate name='3 Channels'>\n"
    "\t\t<ClearLead>1 0 1 1 1 1 1 0 1 1 0 1 1 </ClearLead>\n"
    "\t\t<ShowLead_1>0 1 0 0 0 0 0 1 0 0 1 0 0 </ShowLead_1>\n"
    "\t\t<ShowLead_2>0 0 0 0 0 0 0 0 0 0 0 0 0 </ShowLead_2>\n"
    "\t\t<UseMonitor2>0</UseMonitor2>\n"
    "\t\t<Selected>0</Selected>\n"
    "\t</acqTemplate>\n";

// Each flag as "0" or "1" followed by a blank.
std::string flagRow(const Ergo::AcqTemplateData::LeadFlags& flags)
{
    // The flags 1, 0, 1 give "1 0 1 ", with the closing blank that the built-in rows also have.
    std::string row;
    for (const bool flag : flags)
        row += flag ? "1 " : "0 ";
    return row;
}

}  // namespace

// The auxiliary table rows hold pointers to the caller's lists, so those lists must outlive this
// object. The true or false in each row decides which children count as entries: "PlansTable"
// takes only "Plan" elements, the other tables take a child of any name. The element names are the
// ones in the document, so changing one here would leave the existing entries unread.
ReferenceTables::ReferenceTables(std::string dataFolder, std::vector<RiskFactorData>& riskFactors,
                                 std::vector<Ergo::HeadingData>& headings,
                                 std::vector<Ergo::AcqTemplateData>& acqTemplates, StringList& plans,
                                 StringList& doctors, StringList& refers, StringList& treatment, StringList& medication,
                                 StringList& comments, std::shared_ptr<const TrazaClock> clock)
    : dataFolder_(std::move(dataFolder)),
      clock_(std::move(clock)),
      riskFactors_(riskFactors),
      headings_(headings),
      acqTemplates_(acqTemplates),
      auxTables_{{"PlansTable", "Plan", true, &plans},
                 {"DoctorsTable", "Doctors", false, &doctors},
                 {"RefersTable", "Refers", false, &refers},
                 {"TreatmentTable", "Treatment", false, &treatment},
                 {"MedicationTable", "Medication", false, &medication},
                 {"CommentsTable", "Comments", false, &comments}}
{
    // An exception from one of these reads ends the construction, and the tables after it are not
    // read.
    readRiskFactorTable();
    readHeadingTable();
    readAcqTemplateTable();
    readAuxTables();
}

TableDocument ReferenceTables::document(const char* name) const
{
    return TableDocument(dataFolder_, name, clock_);
}

// Tries the document and, when it does not load, has writeDefault put the built-in table in the
// file and loads once more. True means xml is ready to be walked; on false the callers return with
// their lists still empty. The member pointer lets each table supply its own built-in text.
bool ReferenceTables::loadOrBuiltIn(const char* name, tinyxml2::XMLDocument& xml, const char* diagnostic,
                                    void (ReferenceTables::*writeDefault)() const) const
{
    TableDocument file = document(name);
    if (file.load(xml, diagnostic) == TableDocument::Load::Loaded) return true;
    (this->*writeDefault)();
    // Reads the built-in table back from the file, so first use and later starts go through the
    // same parsing.
    return file.load(xml, diagnostic) == TableDocument::Load::Loaded;
}

// ---- Risk factors

void ReferenceTables::writeRiskFactors(tinyxml2::XMLElement* element, const std::vector<RiskFactorData>& factors)
{
    // Adds to whatever the element already holds, so writing twice into one element would double
    // the factors.
    for (const RiskFactorData& factor : factors) {
        tinyxml2::XMLElement* child = element->InsertNewChildElement("riskFactor");
        child->SetAttribute("name", factor.name.c_str());
        addXmlIntElement(child, "state", factor.state);
        addXmlTextElement(child, "comment", factor.comment);
    }
}

// Appends without clearing, so a caller that wants only the element's factors must pass an empty
// list, as readRiskFactorTable does.
void ReferenceTables::readRiskFactors(const tinyxml2::XMLElement* element, std::vector<RiskFactorData>& factors)
{
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("riskFactor"); child != nullptr;
         child = child->NextSiblingElement("riskFactor"))
        factors.push_back({getXmlAttribute(child, "name"), numbertext::leadingInteger(getXmlChildText(child, "state")),
                           getXmlChildText(child, "comment")});
}

void ReferenceTables::readRiskFactorTable()
{
    // Cleared before the load, so a table that cannot be loaded leaves an empty list and not the
    // old one.
    riskFactors_.clear();
    tinyxml2::XMLDocument xml;
    if (loadOrBuiltIn(RISK_FACTORS, xml, RISK_FACTOR_LOAD_FAILED, &ReferenceTables::writeDefaultRiskFactorTable))
        readRiskFactors(xml.RootElement(), riskFactors_);
}

void ReferenceTables::writeDefaultRiskFactorTable() const
{
    std::string text = std::string(DECLARATION) + "<riskFactorTable version='1'>\n";
    // The names go into the text unescaped between single quotes, so a default name must not
    // contain an apostrophe, "&" or "<", or the table would no longer parse.
    for (const char* name : DEFAULT_RISK_FACTORS)
        text += std::string("\t<riskFactor name='") + name +
                "'>\n"
                "\t\t<state>-1</state>\n"
                "\t\t<comment></comment>\n"
                "\t</riskFactor>\n";
    document(RISK_FACTORS).writeBuiltIn(text + "</riskFactorTable>\n");
}

// ---- Headings

void ReferenceTables::saveHeadings() const
{
    tinyxml2::XMLDocument xml;
    tinyxml2::XMLElement* root = TableDocument::newRoot(xml, "headingTable");
    for (const Ergo::HeadingData& heading : headings_) {
        tinyxml2::XMLElement* child = root->InsertNewChildElement("heading");
        // The name is a child element here, unlike the risk factors and templates, which carry
        // theirs as an attribute.
        addXmlTextElement(child, "name", heading.name);
        addXmlTextElement(child, "department", heading.department);
        addXmlTextElement(child, "logo", heading.logo);
        addXmlTextElement(child, "sign", heading.sign);
        addXmlTextElement(child, "printSign", heading.printSign);
        addXmlTextElement(child, "data0", heading.data0);
        addXmlTextElement(child, "data1", heading.data1);
        addXmlTextElement(child, "selected", heading.selected);
    }
    document(HEADINGS).save(xml, HEADING_SAVE_FAILED);
}

void ReferenceTables::readHeadingTable()
{
    headings_.clear();
    tinyxml2::XMLDocument xml;
    // There are no built-in headings, so loadOrBuiltIn is not used: an empty table is saved, and
    // nothing needs reading back.
    if (document(HEADINGS).load(xml, HEADING_LOAD_FAILED) != TableDocument::Load::Loaded) {
        createHeadingTable();
        return;
    }
    for (const tinyxml2::XMLElement* heading = xml.RootElement()->FirstChildElement("heading"); heading != nullptr;
         heading = heading->NextSiblingElement("heading"))
        headings_.push_back(readHeading(heading));
}

// Drops the headings in memory and then saves, so the document is overwritten with a table that
// has no headings.
void ReferenceTables::createHeadingTable()
{
    headings_.clear();
    saveHeadings();
}

Ergo::HeadingData ReferenceTables::readHeading(const tinyxml2::XMLElement* heading)
{
    // The values fill the record by position. They are all texts, so two swapped lines would still
    // compile and put, say, the logo in the sign; the order must follow the members of
    // HeadingData.
    return {getXmlChildText(heading, "name"),      getXmlChildText(heading, "department"),
            getXmlChildText(heading, "logo"),      getXmlChildText(heading, "sign"),
            getXmlChildText(heading, "printSign"), getXmlChildText(heading, "data0"),
            getXmlChildText(heading, "data1"),     getXmlChildText(heading, "selected")};
}

// ---- Acquisition templates

void ReferenceTables::saveAcqTemplates() const
{
    tinyxml2::XMLDocument xml;
    tinyxml2::XMLElement* root = TableDocument::newRoot(xml, "acqTemplateTable");
    // The list order becomes the document order, and so the order in which the template walk gives
    // the names after the next read.
    for (const Ergo::AcqTemplateData& acqTemplate : acqTemplates_)
        writeAcqTemplate(root, acqTemplate);
    document(ACQ_TEMPLATES).save(xml, ACQ_TEMPLATE_SAVE_FAILED);
}

void ReferenceTables::writeAcqTemplate(tinyxml2::XMLElement* parent, const Ergo::AcqTemplateData& acqTemplate)
{
    tinyxml2::XMLElement* element = parent->InsertNewChildElement("acqTemplate");
    element->SetAttribute("name", acqTemplate.name.c_str());
    addXmlTextElement(element, "ClearLead", flagRow(acqTemplate.ClearLead));
    addXmlTextElement(element, "ShowLead_1", flagRow(acqTemplate.ShowLead_1));
    addXmlTextElement(element, "ShowLead_2", flagRow(acqTemplate.ShowLead_2));
    // Written as 1 or 0; readAcqTemplate takes a number other than zero as set.
    addXmlIntElement(element, "UseMonitor2", acqTemplate.UseMonitor2 ? 1 : 0);
    addXmlIntElement(element, "Selected", acqTemplate.selected ? 1 : 0);
}

Ergo::AcqTemplateData ReferenceTables::readAcqTemplate(const tinyxml2::XMLElement* acqTemplate)
{
    Ergo::AcqTemplateData data;
    data.name = getXmlAttribute(acqTemplate, "name");
    // The number each parse returns is the count handed to the next, so the three calls must stay
    // in this order. If the "ClearLead" row gives 6, "ShowLead_1" is parsed with 6 instead of
    // LEAD_COUNT, and "ShowLead_2" with what "ShowLead_1" returned.
    const int cleared = parseFlagList(getXmlChildText(acqTemplate, "ClearLead"), Ergo::AcqTemplateData::LEAD_COUNT,
                                      data.ClearLead.data());
    const int shownFirst = parseFlagList(getXmlChildText(acqTemplate, "ShowLead_1"), cleared, data.ShowLead_1.data());
    parseFlagList(getXmlChildText(acqTemplate, "ShowLead_2"), shownFirst, data.ShowLead_2.data());
    // Compared as a decimal number, so "1" and "1.0" both set the flag and "0.0" does not.
    data.UseMonitor2 = numbertext::decimalValue(getXmlChildText(acqTemplate, "UseMonitor2")) != 0.0;
    data.selected = numbertext::decimalValue(getXmlChildText(acqTemplate, "Selected")) != 0.0;
    return data;
}

void ReferenceTables::readAcqTemplateTable()
{
    acqTemplates_.clear();
    tinyxml2::XMLDocument xml;
    if (!loadOrBuiltIn(ACQ_TEMPLATES, xml, ACQ_TEMPLATE_LOAD_FAILED, &ReferenceTables::writeDefaultAcqTemplateTable))
        return;
    // Templates are kept in document order, and two of the same name both stay in the list.
    for (const tinyxml2::XMLElement* acqTemplate = xml.RootElement()->FirstChildElement("acqTemplate");
         acqTemplate != nullptr; acqTemplate = acqTemplate->NextSiblingElement("acqTemplate"))
        acqTemplates_.push_back(readAcqTemplate(acqTemplate));
}

void ReferenceTables::writeDefaultAcqTemplateTable() const
{
    // The first piece has to be a std::string, since two plain character pointers cannot be joined
    // with "+".
    document(ACQ_TEMPLATES)
        .writeBuiltIn(std::string(DECLARATION) + "<acqTemplateTable version='1'>\n" + DEFAULT_ACQ_TEMPLATES +
                      "</acqTemplateTable>\n");
}

const char* ReferenceTables::getFirstAcqTemplate()
{
    // Sets up the look-ahead that getNextAcqTemplate expects, then lets it do the step. With an
    // empty list no name is set, and the result is null.
    nextTemplateIndex_ = 0;
    nextTemplateName_.reset();
    if (!acqTemplates_.empty()) nextTemplateName_ = acqTemplates_.front().name;
    return getNextAcqTemplate();
}

// Gives the template that the step before looked ahead to, then looks ahead to the one after it.
// The position is trusted only while the remembered name still stands there; otherwise the name is
// searched for.
const char* ReferenceTables::getNextAcqTemplate()
{
    // No name means that the walk has ended or was never started.
    if (!nextTemplateName_) return nullptr;
    std::size_t index = nextTemplateIndex_;
    // With A, B, C and A just given, the walk holds position 1 and the name B. If A is then
    // deleted, position 1 is C, so the search finds B at 0 and B is not skipped.
    if (index >= acqTemplates_.size() || acqTemplates_[index].name != *nextTemplateName_) {
        const auto found =
            std::find_if(acqTemplates_.begin(), acqTemplates_.end(),
                         [&](const Ergo::AcqTemplateData& record) { return record.name == *nextTemplateName_; });
        // If the name is gone too, the position stays: deleting B from A, B, C moves C to position
        // 1, and C is given next.
        if (found != acqTemplates_.end()) index = static_cast<std::size_t>(found - acqTemplates_.begin());
    }
    // Reached when the awaited template was deleted and nothing moved into its place.
    if (index >= acqTemplates_.size()) {
        nextTemplateName_.reset();
        return nullptr;
    }
    nextTemplateIndex_ = index + 1;
    nextTemplateName_.reset();
    // After the last template no name is set, so the walk is over even if another template is
    // appended before the next call.
    if (nextTemplateIndex_ < acqTemplates_.size()) nextTemplateName_ = acqTemplates_[nextTemplateIndex_].name;
    // Points into the record in the list, so it holds only until the list or that name changes; a
    // caller that edits the list must copy it first.
    return acqTemplates_[index].name.c_str();
}

// ---- Auxiliary lists

void ReferenceTables::saveAuxTables() const
{
    tinyxml2::XMLDocument xml;
    tinyxml2::XMLElement* root = TableDocument::newRoot(xml, "AuxiliarTables");
    // The lists share one document, so a change to one of them rewrites them all. An empty list
    // still gets its own element.
    for (const AuxTable& table : auxTables_) {
        tinyxml2::XMLElement* element = root->InsertNewChildElement(table.tableElement);
        for (const std::string& entry : *table.list)
            addXmlTextElement(element, table.entryElement, entry);
    }
    document(AUX_TABLES).save(xml, AUX_TABLE_SAVE_FAILED);
}

void ReferenceTables::readAuxTables()
{
    // Every list is emptied before the load, so a failure leaves none of them with old entries.
    for (const AuxTable& table : auxTables_)
        table.list->clear();
    tinyxml2::XMLDocument xml;
    if (!loadOrBuiltIn(AUX_TABLES, xml, AUX_TABLE_LOAD_FAILED, &ReferenceTables::writeDefaultAuxTables)) return;
    // Looks for the known table elements by name, so their order in the document does not matter,
    // and the entries of a repeated table element are added to the same list.
    for (const AuxTable& table : auxTables_)
        for (const tinyxml2::XMLElement* element = xml.RootElement()->FirstChildElement(table.tableElement);
             element != nullptr; element = element->NextSiblingElement(table.tableElement)) {
            // A null name makes tinyxml2 match an element of any name. Entries read that way are
            // written under the table's own entry name at the next save.
            const char* entryName = table.onlyEntryElements ? table.entryElement : nullptr;
            for (const tinyxml2::XMLElement* entry = element->FirstChildElement(entryName); entry != nullptr;
                 entry = entry->NextSiblingElement(entryName))
                table.list->add(getXmlText(entry));
        }
}

void ReferenceTables::writeDefaultAuxTables() const
{
    std::string text = std::string(DECLARATION) + "<AuxiliarTables version='1'>\n";
    // Every list starts as an empty element. The names come from the same rows that the reader
    // uses, so a list added there appears here as well.
    for (const AuxTable& table : auxTables_)
        text += std::string("\t<") + table.tableElement + "/>\n";
    document(AUX_TABLES).writeBuiltIn(text + "</AuxiliarTables>\n");
}
