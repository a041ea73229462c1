/*
 * Checks the risk factors, headings, acquisition templates and auxiliary lists that a
 * ReferenceTables object reads from a folder into containers its caller owns. The fixture empties
 * those containers and builds a new object over them, so what they hold afterwards comes from the
 * files, or from the built-in tables where a file was missing or damaged. Most tests change the
 * containers directly, call a save, and start again to see what the file kept. Others write
 * documents by hand, or make a save fail in a child process. The containers must outlive the
 * object, because its saves and its walk work on them as they stand.
 */
#include "storage/ReferenceTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "storage/StorageSupport.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace reference_tables_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Opens the risk factor, template and auxiliary documents of a first start. The heading document
// is written without it.
const std::string DECLARATION = "<?xml version='1.0' encoding='ISO-8859-1'?>\n";

// The tables a database keeps as its public members.
struct Members {
    std::vector<RiskFactorData> riskFactors;
    std::vector<Ergo::HeadingData> headings;
    std::vector<Ergo::AcqTemplateData> acqTemplates;
    StringList plans, doctors, refers, treatment, medication, comments;

    // Points into this object. The pointers stay good over a new start, which assigns to the
    // members in place, but the texts in the lists do not.
    std::vector<StringList*> lists() { return {&plans, &doctors, &refers, &treatment, &medication, &comments}; }
};

// One character stands for one lead, and only '1' is true. The row must be at least as long as the
// flag array, since each position is read without a check on the length; the rows in this file
// have 13 characters.
Ergo::AcqTemplateData::LeadFlags flags(const std::string& row)
{
    Ergo::AcqTemplateData::LeadFlags result{};
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = row[i] == '1';
    return result;
}

// A copy in a plain vector, which can be matched and printed entry by entry and which keeps its
// texts when the next start empties the lists.
std::vector<std::string> entriesOf(const StringList& list)
{
    return {list.begin(), list.end()};
}

class ReferenceTablesTest : public ::testing::Test {
protected:
    // What a start of the database reads from the folder.
    ReferenceTables& start()
    {
        // The old object goes first, so that none is left working on the members while they are
        // emptied. Emptying them matters because reading appends: without it a second start would
        // add the entries of the file to those already there.
        tables_.reset();
        members_ = Members{};
        // The constructor does the reading, so a test can look at the members as soon as this
        // returns.
        tables_ = std::make_unique<ReferenceTables>(
            folder_.path(), members_.riskFactors, members_.headings, members_.acqTemplates, members_.plans,
            members_.doctors, members_.refers, members_.treatment, members_.medication, members_.comments);
        return *tables_;
    }

    std::string file(const std::string& name) const { return readFileBytes(folder_.file(name)); }

    // The copy a damaged document was kept as; empty when there is none.
    std::string keptCopyOf(const std::string& name) const
    {
        // Looks for the prefix alone, since the rest of the name is not known here. With several
        // copies of one document it would return whichever the directory lists first, so the
        // caller should leave no more than one.
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            if (entry.path().filename().string().starts_with(name + ".damaged-"))
                return readFileBytes(entry.path().string());
        return {};
    }

    // Takes away the kept copies too, so the next damaged document is the only one with a copy.
    void emptyFolder() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            std::filesystem::remove_all(entry.path());
    }

    // The object is declared last and so destroyed first, while the folder and the members it
    // refers to still exist.
    TempFolder folder_;
    RecordingNotifier notices_;
    Members members_;
    std::unique_ptr<ReferenceTables> tables_;
};

TEST_F(ReferenceTablesTest, AFirstStartWritesAndReadsTheBuiltInTables)
{
    start();

    ASSERT_EQ(members_.riskFactors.size(), 16u);
    for (const RiskFactorData& factor : members_.riskFactors) {
        // Not stated is a state of its own and is written as -1, which the check on the file text
        // below shows. It is not the 0 that a missing state element reads as.
        EXPECT_EQ(factor.state, RiskFactorData::NOT_STATED) << factor.name;
        EXPECT_EQ(factor.comment, "");
    }
    EXPECT_EQ(members_.riskFactors[0].name, "Hipertensión");
    EXPECT_EQ(members_.riskFactors[12].name, "Cinecoronariografía");
    EXPECT_EQ(members_.riskFactors[14].name, "Marcapasos");
    EXPECT_EQ(members_.riskFactors[15].name, "Chagas");

    ASSERT_EQ(members_.acqTemplates.size(), 2u);
    const Ergo::AcqTemplateData& standard = members_.acqTemplates[0];
    EXPECT_EQ(standard.name, "default");
    EXPECT_EQ(standard.ClearLead, flags("0000000000000"));
    // The 13 flags share out the leads: the first six are in one row, the next six in the other,
    // and the last is in neither.
    EXPECT_EQ(standard.ShowLead_1, flags("1111110000000"));
    EXPECT_EQ(standard.ShowLead_2, flags("0000001111110"));
    EXPECT_TRUE(standard.UseMonitor2);
    EXPECT_TRUE(standard.selected);
    const Ergo::AcqTemplateData& threeChannels = members_.acqTemplates[1];
    EXPECT_EQ(threeChannels.name, "3 Channels");
    // The exact opposite of the row below: the leads at indexes 1, 7 and 10 are shown and not
    // cleared, and the other ten are cleared.
    EXPECT_EQ(threeChannels.ClearLead, flags("1011111011011"));
    EXPECT_EQ(threeChannels.ShowLead_1, flags("0100000100100"));
    EXPECT_EQ(threeChannels.ShowLead_2, flags("0000000000000"));
    EXPECT_FALSE(threeChannels.UseMonitor2);
    EXPECT_FALSE(threeChannels.selected);

    EXPECT_TRUE(members_.headings.empty());
    for (StringList* list : members_.lists())
        EXPECT_TRUE(list->empty());

    const std::string riskFactors = file("RISKFACTORS");
    EXPECT_THAT(riskFactors, StartsWith(DECLARATION + "<riskFactorTable version='1'>\n"));
    EXPECT_THAT(riskFactors, HasSubstr("\t<riskFactor name='Hipertensi\xf3n'>\n\t\t<state>-1</state>\n"));
    const std::string acqTemplates = file("ACQTEMPLATES");
    EXPECT_THAT(acqTemplates, StartsWith(DECLARATION + "<acqTemplateTable version='1'>\n"));
    // Each flag is followed by a blank, the last one included, so the closing tag comes after a
    // blank.
    EXPECT_THAT(acqTemplates, HasSubstr("<ShowLead_1>1 1 1 1 1 1 0 0 0 0 0 0 0 </ShowLead_1>"));
    const std::string auxTables = file("AUXTABLES");
    EXPECT_THAT(auxTables, StartsWith(DECLARATION + "<AuxiliarTables version='1'>\n"));
    for (const char* table :
         {"PlansTable", "DoctorsTable", "RefersTable", "TreatmentTable", "MedicationTable", "CommentsTable"})
        EXPECT_THAT(auxTables, HasSubstr(std::string("\t<") + table + "/>"));
    // There are no built-in headings, so the document is an empty root. It has no declaration and
    // uses double quotes, unlike the other three.
    EXPECT_EQ(file("HEADINGS"), "<headingTable version=\"1\"/>\n");
    EXPECT_TRUE(notices_.messages.empty());
}

TEST_F(ReferenceTablesTest, SavedTemplatesReadBackTheSameAtTheNextStart)
{
    start();
    // A built-in template is changed as well as a new one added, so the test sees both that the
    // edit is kept and that a start does not add the built-in templates to those in the file.
    members_.acqTemplates[0].selected = false;
    Ergo::AcqTemplateData mine;
    mine.name = "Mío <12>";
    mine.ClearLead = flags("1000000000001");
    mine.ShowLead_1 = flags("0110000000010");
    mine.ShowLead_2 = flags("0001111111100");
    mine.UseMonitor2 = true;
    mine.selected = true;
    members_.acqTemplates.push_back(mine);
    // Copied before the save, because the next start empties the members.
    const std::vector<Ergo::AcqTemplateData> saved = members_.acqTemplates;
    tables_->saveAcqTemplates();

    EXPECT_THAT(file("ACQTEMPLATES"), HasSubstr("<ShowLead_1>0 1 1 0 0 0 0 0 0 0 0 1 0 </ShowLead_1>"));
    EXPECT_THAT(file("ACQTEMPLATES"), HasSubstr("<Selected>1</Selected>"));
    start();
    EXPECT_EQ(members_.acqTemplates, saved);
}

// A template's rows are read in turn, and each can take no more flags than the row before it gave.
// Positions not read stay false.
TEST_F(ReferenceTablesTest, ShorterFlagRowsLimitTheRowsAfterThemAndMissingValuesAreFalse)
{
    writeBytes(folder_.file("ACQTEMPLATES"),
               "<acqTemplateTable>"
               "<acqTemplate name='five'><ClearLead>1 0 1 0 1</ClearLead>"
               "<ShowLead_1>1 1 1 1 1 1 1 1 1 1 1 1 1 </ShowLead_1><ShowLead_2>1 1 1 1 1 1 1 1 1 1 1 1 1 </ShowLead_2>"
               "<UseMonitor2>1</UseMonitor2><Selected>2</Selected></acqTemplate>"
               "<acqTemplate name='three'><ClearLead>0 0 0 0 0 0 0 0 0 0 0 0 0 1 1</ClearLead>"
               "<ShowLead_1>1 1 1</ShowLead_1><ShowLead_2>1 1 1 1 1 1 1 1 1 1 1 1 1</ShowLead_2>"
               "<selected>1</selected></acqTemplate>"
               "<template name='not one'/>"
               "</acqTemplateTable>");
    ReferenceTables& tables = start();

    ASSERT_EQ(members_.acqTemplates.size(), 2u);
    const Ergo::AcqTemplateData& five = members_.acqTemplates[0];
    // Five values are given, so five is the limit for the two rows after it: of their thirteen
    // ones only the first five are taken.
    EXPECT_EQ(five.ClearLead, flags("1010100000000"));
    EXPECT_EQ(five.ShowLead_1, flags("1111100000000"));
    EXPECT_EQ(five.ShowLead_2, flags("1111100000000"));
    EXPECT_TRUE(five.UseMonitor2);
    // The text is 2, and a number other than 0 counts as true.
    EXPECT_TRUE(five.selected);
    const Ergo::AcqTemplateData& three = members_.acqTemplates[1];
    // Fifteen values are given but only thirteen fit, so the two ones at the end are dropped. The
    // limit of five from the template before does not carry over; here it falls to three only with
    // the next row.
    EXPECT_EQ(three.ClearLead, flags("0000000000000"));
    EXPECT_EQ(three.ShowLead_1, flags("1110000000000"));
    EXPECT_EQ(three.ShowLead_2, flags("1110000000000"));
    // "Selected" is spelt with a capital S.
    EXPECT_FALSE(three.UseMonitor2);
    EXPECT_FALSE(three.selected);
    EXPECT_STREQ(tables.getFirstAcqTemplate(), "five");
}

// A document that can be read replaces the built-in factors, so only its own two are expected.
// Elements with another name are skipped, and a missing name becomes an empty text.
TEST_F(ReferenceTablesTest, RiskFactorElementsAreAppendedAndAMissingStateReadsZero)
{
    writeBytes(folder_.file("RISKFACTORS"),
               "<riskFactorTable><riskFactor name='Gota'><comment>leve</comment></riskFactor>"
               "<riskFactor><state>1 (no)</state></riskFactor><factor name='not one'/></riskFactorTable>");
    start();
    ASSERT_EQ(members_.riskFactors.size(), 2u);
    EXPECT_EQ(members_.riskFactors[0].name, "Gota");
    EXPECT_EQ(members_.riskFactors[0].state, 0);
    EXPECT_EQ(members_.riskFactors[0].comment, "leve");
    EXPECT_EQ(members_.riskFactors[1].name, "");
    // Only the number at the start of "1 (no)" is read, and 1 is the value of NO.
    EXPECT_EQ(members_.riskFactors[1].state, RiskFactorData::NO);

    // A study document keeps its own copy in the same form.
    tinyxml2::XMLDocument study;
    tinyxml2::XMLElement* element = study.NewElement("riskFactorTable");
    study.InsertEndChild(element);
    ReferenceTables::writeRiskFactors(element, {{"Diabetes", RiskFactorData::YES, "tipo 2 & <dieta>"}});
    // One factor is there before the reading. It must stay first, since reading adds to the vector
    // and does not clear it; a caller that wants only the document's factors has to pass an empty
    // one.
    std::vector<RiskFactorData> read = {{"already there", RiskFactorData::NO, ""}};
    ReferenceTables::readRiskFactors(element, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "already there");
    EXPECT_EQ(read[1].name, "Diabetes");
    EXPECT_EQ(read[1].state, RiskFactorData::YES);
    EXPECT_EQ(read[1].comment, "tipo 2 & <dieta>");
}

TEST_F(ReferenceTablesTest, HeadingsReadBackAsSaved)
{
    start();
    // The yes or no fields of a heading are texts, "true" and "false", and must come back as the
    // same texts. The two headings leave different fields empty, so a value read into the wrong
    // field would show.
    members_.headings.push_back(
        {"Clínica Ñandú", "Cardiología", "/logos/logo.bmp", "", "false", "Tel. 555", "", "true"});
    members_.headings.push_back({"Otra", "", "", "firma.bmp", "true", "", "Línea 2", "false"});
    const std::vector<Ergo::HeadingData> saved = members_.headings;
    tables_->saveHeadings();

    // An empty field is written as an element with no text and must read back as empty.
    EXPECT_THAT(file("HEADINGS"), HasSubstr("<sign></sign>"));
    start();
    EXPECT_EQ(members_.headings, saved);
}

TEST_F(ReferenceTablesTest, AuxiliaryEntriesAreTakenByTheirTableAndOnlyPlansAskForTheirElementName)
{
    writeBytes(folder_.file("AUXTABLES"),
               "<AuxiliarTables version='1'>"
               "<PlansTable><Plan>OSDE</Plan><Doctors>not a plan</Doctors><Plan/></PlansTable>"
               "<DoctorsTable><Doctors>Dr. P\xe9rez</Doctors><Other>Dra. G\xf3mez</Other>text<!-- c --></DoctorsTable>"
               "<CommentsTable><Comments> con blancos </Comments></CommentsTable>"
               "<PlansTable><Plan>Swiss</Plan></PlansTable>"
               "<plansTable><Plan>wrong case</Plan></plansTable>"
               "</AuxiliarTables>");
    start();
    // The empty <Plan/> is an entry like the others, and a second <PlansTable> adds to the first.
    // <Doctors> inside the plans and the table spelt with a small p are both ignored.
    EXPECT_THAT(entriesOf(members_.plans), ElementsAre("OSDE", "", "Swiss"));
    // In this table an element of any name gives an entry, while the loose text and the comment
    // between elements give none. The single bytes 0xe9 and 0xf3 are read as é and ó.
    EXPECT_THAT(entriesOf(members_.doctors), ElementsAre("Dr. Pérez", "Dra. Gómez"));
    EXPECT_THAT(entriesOf(members_.comments), ElementsAre(" con blancos "));
    EXPECT_TRUE(members_.refers.empty());
}

// Whichever editor saves, the document holds all six lists as they stand.
TEST_F(ReferenceTablesTest, EverySaveOfOneAuxiliaryTableWritesAllSix)
{
    // Pointers to the member functions, so that the same steps run for the general save and for
    // the six that are named after one table.
    const std::vector<void (ReferenceTables::*)() const> saves = {
        &ReferenceTables::saveAuxTables,    &ReferenceTables::savePlansTable,     &ReferenceTables::saveDoctorsTable,
        &ReferenceTables::saveRefersTable,  &ReferenceTables::saveTreatmentTable, &ReferenceTables::saveMedicationTable,
        &ReferenceTables::saveCommentsTable};
    for (std::size_t i = 0; i < saves.size(); ++i) {
        SCOPED_TRACE(i);
        // This start also reads what the round before saved, so the lists are not empty from the
        // second round on. For that reason the expected entries are copied from the lists after
        // the additions and not written out.
        start();
        std::vector<std::vector<std::string>> expected;
        for (StringList* list : members_.lists()) {
            // The number of the round is in the text, so a save that wrote nothing would leave the
            // entry of the round before and fail the comparison.
            list->add("entry " + std::to_string(i));
            list->add("second");
            expected.push_back(entriesOf(*list));
        }
        (*tables_.*saves[i])();

        start();
        std::vector<std::vector<std::string>> read;
        for (StringList* list : members_.lists())
            read.push_back(entriesOf(*list));
        EXPECT_EQ(read, expected);
    }
    const std::string written = file("AUXTABLES");
    for (const char* entry : {"<Plan>", "<Doctors>", "<Refers>", "<Treatment>", "<Medication>", "<Comments>"})
        EXPECT_THAT(written, HasSubstr(entry));
}

// Characters with a byte in Windows-1252 are written as that byte, such as 0x80 for the euro sign.
// Others become a numeric reference, so nothing is lost: ć is U+0107, which is 263 in decimal.
TEST_F(ReferenceTablesTest, AuxiliaryTextsKeepEveryCharacter)
{
    start();
    const std::vector<std::string> texts = {"Plan €", "œuvre", "Dr. Šimić", "Ω resistencia", "Ñandú ámbar"};
    for (const std::string& text : texts) {
        // The same texts go into two lists, because plans are read by their element name and
        // medication need not be, yet both must keep the characters.
        members_.plans.add(text);
        members_.medication.add(text);
    }
    tables_->saveAuxTables();

    const std::string written = file("AUXTABLES");
    EXPECT_THAT(written, HasSubstr("<Plan>Plan \x80</Plan>"));
    EXPECT_THAT(written, HasSubstr("<Plan>Dr. \x8aimi&#263;</Plan>"));
    EXPECT_THAT(written, HasSubstr("<Plan>&#937; resistencia</Plan>"));
    start();
    EXPECT_EQ(entriesOf(members_.plans), texts);
    EXPECT_EQ(entriesOf(members_.medication), texts);
}

// A walk over the names goes on from the next one whatever was deleted since its last step.
TEST_F(ReferenceTablesTest, TheTemplateWalkSurvivesADeletionBetweenTwoSteps)
{
    ReferenceTables& tables = start();
    auto named = [](std::initializer_list<const char*> names) {
        std::vector<Ergo::AcqTemplateData> records;
        for (const char* name : names)
            records.push_back({.name = name});
        return records;
    };
    // Removes the record from the vector directly, without telling the object. The walk has to
    // find its place again from what is left.
    auto erase = [&](const char* name) {
        std::erase_if(members_.acqTemplates, [&](const auto& record) { return record.name == name; });
    };

    members_.acqTemplates = named({"A", "B", "C", "D", "E"});
    EXPECT_STREQ(tables.getFirstAcqTemplate(), "A");
    erase("A");  // the one just answered
    EXPECT_STREQ(tables.getNextAcqTemplate(), "B");
    erase("A");
    erase("B");  // an earlier one and the one just answered
    EXPECT_STREQ(tables.getNextAcqTemplate(), "C");
    erase("D");  // the next one
    EXPECT_STREQ(tables.getNextAcqTemplate(), "E");
    // Once at the end the walk stays there, however often the next name is asked for.
    EXPECT_EQ(tables.getNextAcqTemplate(), nullptr);
    EXPECT_EQ(tables.getNextAcqTemplate(), nullptr);

    members_.acqTemplates = named({"A", "B"});
    EXPECT_STREQ(tables.getFirstAcqTemplate(), "A");
    // With "A" gone, "B" is at index 0. A walk that only counted positions would go on to index 1,
    // find the end and leave "B" out.
    erase("A");  // the next one moves down to where the walk stands
    EXPECT_STREQ(tables.getNextAcqTemplate(), "B");
    erase("B");
    EXPECT_EQ(tables.getNextAcqTemplate(), nullptr);
    EXPECT_EQ(tables.getFirstAcqTemplate(), nullptr);
}

struct DamagedCase {
    const char* file;
    // Must match the traced text exactly, blanks at the end included, because the test joins the
    // file's path straight to it.
    const char* diagnostic;
};

// What a damaged document held stays beside it; the user is told, and the table starts as on a first start.
TEST_F(ReferenceTablesTest, ADamagedDocumentIsKeptAsideToldAndTheDefaultsLoaded)
{
    const DamagedCase cases[] = {
        {"RISKFACTORS", "Error while parsing the risk factor list. "},
        {"HEADINGS", "Error while parsing the heading list. "},
        {"ACQTEMPLATES", "Error while parsing the Acq teamplate list.  "},
        {"AUXTABLES", "Error while parsing the auxiliar list.  "},
    };
    for (const DamagedCase& damaged : cases) {
        SCOPED_TRACE(damaged.file);
        // Each case starts with one damaged document and the other three missing. Missing files
        // cause no notice, so exactly one is expected.
        emptyFolder();
        // An unfinished tag makes the parse fail. The two bytes at the end lie outside ASCII and
        // show that the copy is kept byte for byte, with no change of encoding.
        const std::string bytes = std::string("<") + damaged.file + "><cut short \x81\x9f";
        writeBytes(folder_.file(damaged.file), bytes);
        notices_.messages.clear();
        start();

        EXPECT_EQ(keptCopyOf(damaged.file), bytes);
        ASSERT_EQ(notices_.messages.size(), 1u);
        EXPECT_THAT(notices_.messages[0], HasSubstr(folder_.file(damaged.file)));
        EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr(damaged.diagnostic + folder_.file(damaged.file)));
        // Checked for all the tables in each case, so one damaged document must not keep the
        // others from loading.
        EXPECT_EQ(members_.riskFactors.size(), 16u);
        EXPECT_EQ(members_.acqTemplates.size(), 2u);
        EXPECT_TRUE(members_.headings.empty());
        EXPECT_TRUE(members_.plans.empty());

        // Replaced by what a first start writes, so the next start reads it quietly.
        notices_.messages.clear();
        start();
        EXPECT_TRUE(notices_.messages.empty());
    }
}

struct FailedSaveCase {
    const char* file;
    const char* diagnostic;
    // Makes the edit whose save has to fail. It runs in the child, so the members of the test
    // process stay as they were read.
    std::function<void(Members&)> change;
    void (ReferenceTables::*save)() const;
};

// The save is made to fail in a child process: the old file must stay, and the tables as the dialog left them.
TEST_F(ReferenceTablesTest, AFailedSaveIsRaisedWithTheOldFileAndTheTablesIntact)
{
    const std::string big(1024 * 1024, 'x');
    const FailedSaveCase cases[] = {
        {"HEADINGS", "Error while parsing the heading list. ",
         [&](Members& members) {
             members.headings.push_back({big, "", "", "", "false", "", "", "true"});
         },
         &ReferenceTables::saveHeadings},
        {"ACQTEMPLATES", "Error while parsing the Acq template list. ",
         [&](Members& members) { members.acqTemplates.push_back({.name = big}); }, &ReferenceTables::saveAcqTemplates},
        {"AUXTABLES", "Error while parsing the aux table list. ", [&](Members& members) { members.doctors.add(big); },
         &ReferenceTables::saveDoctorsTable},
    };
    for (const FailedSaveCase& failing : cases) {
        SCOPED_TRACE(failing.file);
        start();
        // Read before the child starts; this is what the file must still hold once the save has
        // failed.
        const std::string old = file(failing.file);
        const int code = runInChild([&] {
            failing.change(members_);
            // Copied after the change: a failed save must leave the edited tables, not go back to
            // what the file holds. Otherwise the user's edit would be lost with the save.
            const std::vector<Ergo::HeadingData> headings = members_.headings;
            const std::vector<Ergo::AcqTemplateData> acqTemplates = members_.acqTemplates;
            const StringList doctors = members_.doctors;
            // Room for the trace line, none for the document.
            limitFileSize(TraceInTempFolder::tracedText().size() + 64 * 1024);
            try {
                (*tables_.*failing.save)();
            } catch (const Exception& failure) {
                // The trace must hold the diagnostic directly followed by the message of the
                // exception, so the caller and the trace report the same failure. Code 2 means
                // this was not found, and 3 that a table changed.
                if (TraceInTempFolder::tracedText().find(failing.diagnostic + failure.message()) == std::string::npos)
                    return 2;
                const bool unchanged = members_.headings == headings && members_.acqTemplates == acqTemplates &&
                                       members_.doctors == doctors;
                return unchanged ? 0 : 3;
            }
            // Reached only when the save returned without raising anything, which is a failure
            // here.
            return 1;
        });
        EXPECT_EQ(code, 0);
        // Read by the test process, which sees the file exactly as the child left it.
        EXPECT_EQ(file(failing.file), old);
    }
}

}  // namespace

}  // namespace reference_tables_test
