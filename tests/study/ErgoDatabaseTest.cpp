// The database interface on its own: what its operations with a body do for
// an implementation that supplies only the rest, its tables, and the defaults
// of the records it hands out.

#include "study/ErgoDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"
#include "study/MockErgoDatabase.h"

namespace ergo_database_test {

namespace {

// Checked when compiling: a pure virtual operation added to the interface without a mock method
// for it stops the build here.
static_assert(!std::is_abstract_v<MockErgoDatabase>, "every other operation has a body");

// Starts each test with one row in three of the tables, so that an operation that wrongly cleared
// or changed them would have something to spoil.
class ErgoDatabaseTest : public ::testing::Test {
protected:
    ErgoDatabaseTest()
    {
        database->riskFactors.push_back({"Marcapasos", RiskFactorData::YES, "desde 2019"});
        Ergo::HeadingData heading;
        heading.name = "Hospital Ñandú";
        heading.selected = "true";
        database->headings.push_back(heading);
        Ergo::AcqTemplateData acqTemplate;
        acqTemplate.name = "default";
        acqTemplate.ShowLead_1[0] = true;
        acqTemplate.selected = true;
        database->acqTemplates.push_back(acqTemplate);
    }

    // Held through the interface, so deleting it runs the interface's destructor too.
    std::unique_ptr<TErgoDatabase> database = std::make_unique<::testing::StrictMock<MockErgoDatabase>>();
};

// The strict mock fails the test on a call to a mocked method without an expectation. The
// unqualified calls below therefore pass only because they reach bodies the interface itself
// supplies.
TEST_F(ErgoDatabaseTest, OperationsWithABodyAnswerNullOrTrueAndLeaveTheTablesAlone)
{
    // Plain auto makes copies, not references, so the comparison at the end is with the state
    // before the calls.
    const auto riskFactors = database->riskFactors;
    const auto headings = database->headings;
    const auto acqTemplates = database->acqTemplates;

    database->resetDefaultReportOptions();
    database->rebuildStudyList();
    database->rebuildPatientList();
    database->saveHeadings();
    database->saveAcqTemplates();
    database->saveAuxTables();
    database->savePlansTable();
    database->saveDoctorsTable();
    database->saveRefersTable();
    database->saveTreatmentTable();
    database->saveMedicationTable();
    database->saveCommentsTable();
    database->saveColorTable();
    // The qualified name switches off virtual dispatch, so the interface's own body runs even if a
    // derived class overrides it.
    EXPECT_EQ(database->TErgoDatabase::getDataFolder(), "");
    EXPECT_EQ(database->getLastSaveFailure(), "");
    // The cast is needed because a bare nullptr has a type of its own, and the list's element type
    // could not be deduced.
    for (const char* name : {"default", "Blue", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name != nullptr ? name : "(null)");
        EXPECT_EQ(database->getColorGroup(name), nullptr);
        // True does not mean a group was made: asking for "Copia" afterwards still gives null.
        EXPECT_TRUE(database->copyColorGroup(name, "Copia"));
        EXPECT_TRUE(database->deleteColorGroup(name));
        EXPECT_EQ(database->getColorGroup("Copia"), nullptr);
    }

    // Stops the test if the count is wrong, since the next lines read element 0.
    ASSERT_EQ(database->riskFactors.size(), 1u);
    EXPECT_EQ(database->riskFactors[0].name, riskFactors[0].name);
    EXPECT_EQ(database->riskFactors[0].state, riskFactors[0].state);
    EXPECT_EQ(database->riskFactors[0].comment, riskFactors[0].comment);
    EXPECT_EQ(database->headings, headings);
    EXPECT_EQ(database->acqTemplates, acqTemplates);
}

// The accessors return references, so a change made through them must show in the public members
// without a save.
TEST_F(ErgoDatabaseTest, AccessorsReachTheTablesTheDialogsEditInPlace)
{
    database->getRiskFactorTable().push_back({"Chagas", RiskFactorData::NOT_STATED, ""});
    database->getHeadingTable().clear();
    // 12 is the last valid index, as each row of leads holds 13 flags.
    database->getAcqTemplateTable()[0].ClearLead[12] = true;

    ASSERT_EQ(database->riskFactors.size(), 2u);
    EXPECT_EQ(database->riskFactors[1].name, "Chagas");
    EXPECT_TRUE(database->headings.empty());
    EXPECT_TRUE(database->acqTemplates[0].ClearLead[12]);

    // Pairs each accessor with the member it should return, as pointers to members, so one loop
    // can check them all.
    const std::pair<StringList& (TErgoDatabase::*)(), StringList TErgoDatabase::*> lists[] = {
        {&TErgoDatabase::getPlansTable, &TErgoDatabase::plans},
        {&TErgoDatabase::getDoctorsTable, &TErgoDatabase::doctors},
        {&TErgoDatabase::getRefersTable, &TErgoDatabase::refers},
        {&TErgoDatabase::getTreatmentTable, &TErgoDatabase::treatment},
        {&TErgoDatabase::getMedicationTable, &TErgoDatabase::medication},
        {&TErgoDatabase::getCommentsTable, &TErgoDatabase::comments},
    };
    // Compares addresses, not contents: the fixture fills none of these lists, so an accessor
    // returning the wrong one could still compare equal by value.
    for (const auto& [accessor, member] : lists)
        EXPECT_EQ(&((*database).*accessor)(), &((*database).*member));
}

// Reads a global, so it also relies on no earlier test in the same process leaving the pointer
// set.
TEST(ErgoDatabasePointerTest, IsNullUntilItsOwnerSetsIt)
{
    EXPECT_EQ(ergoDatabase, nullptr);
}

// A status of -1 keeps a record nobody has filled apart from the known states, NEW_STUDY among
// them.
TEST(ErgoRecordsTest, ADefaultStudyRecordHasAnUnknownStatusNeverTakenForANewStudy)
{
    const Ergo::StudyData study;
    EXPECT_EQ(study.status, -1);
    EXPECT_EQ(study.status, Ergo::StudyData::UNKNOWN_STATUS);
    for (const int known : {TErgoStudy::NEW_STUDY, TErgoStudy::ACQUIRED_STUDY, TErgoStudy::PROCESSED_STUDY})
        EXPECT_NE(study.status, known);
    EXPECT_EQ(study.id, 0);
    EXPECT_EQ(study.patientId, 0);
    EXPECT_EQ(study.studyDateTime, "");
    EXPECT_EQ(study.protocolType, "");
}

// The size is asserted as well as the flags, because a loop over an empty row would pass without
// checking anything.
TEST(ErgoRecordsTest, ADefaultTemplateClearsAndShowsNoLeadAndIsNotChosen)
{
    const Ergo::AcqTemplateData acqTemplate;
    for (const auto* row : {&acqTemplate.ClearLead, &acqTemplate.ShowLead_1, &acqTemplate.ShowLead_2}) {
        ASSERT_EQ(row->size(), 13u);
        for (const bool flag : *row)
            EXPECT_FALSE(flag);
    }
    EXPECT_FALSE(acqTemplate.UseMonitor2);
    EXPECT_FALSE(acqTemplate.selected);
}

// A heading keeps its selected mark as text, so unselected is "" there, while a colour record uses
// a bool.
TEST(ErgoRecordsTest, OtherDefaultRecordsAreEmptyAndNotSelected)
{
    EXPECT_EQ(Ergo::PatientData{}.id, 0);
    EXPECT_EQ(Ergo::PatientData{}.name, "");
    EXPECT_EQ(Ergo::HeadingData{}.selected, "");
    const Ergo::EcgColorData colors;
    EXPECT_EQ(colors.name, "");
    EXPECT_FALSE(colors.selected);
}

}  // namespace

}  // namespace ergo_database_test
