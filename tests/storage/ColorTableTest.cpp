/*
 * Exercises a table of named colour groups that is kept in one XML file, COLORS, inside a
 * temporary folder. A test starts a table, which reads the file or first writes the built-in
 * groups, then edits groups in memory through the pointers the table hands out. Edits reach the
 * file only through saveColorTable, so tests check them by starting a second table on the same
 * folder or by reading the bytes. Further cases cover damaged files, characters outside ASCII, a
 * save that fails and a walk over names while groups are being deleted.
 */
#include "storage/ColorTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "storage/StorageSupport.h"
#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace color_table_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Opens the built-in file, with single quotes. A saved file starts directly at the root element
// with double quotes, so this prefix tells a freshly generated file from a saved one.
const char* const declaration = "<?xml version='1.0' encoding='ISO-8859-1'?>\n";

// Each call of started() builds a new table on the same folder and clock, so a second call sees
// only what an earlier table wrote to disk, not its unsaved edits.
class ColorTableTest : public ::testing::Test {
protected:
    // The table as a start of the program reads it.
    std::unique_ptr<ColorTable> started()
    {
        auto table = std::make_unique<ColorTable>(folder_.path(), clock_);
        table->readColorTable();
        return table;
    }

    std::string path() const { return folder_.file("COLORS"); }
    // The stamp can be spelled out because the table takes its time from clock_, which is a fake;
    // the name has to match the time that clock gives.
    std::string keptCopy() const { return folder_.file("COLORS.damaged-20240305-090503"); }

    // The position of the walk lives in the table, so calling this in the middle of another walk
    // on the same table would restart that walk.
    static std::vector<std::string> names(ColorTable& table)
    {
        std::vector<std::string> walked;
        for (const char* name = table.getFirstColorGroupName(); name != nullptr; name = table.getNextColorGroupName())
            walked.push_back(name);
        return walked;
    }

    // One colour of a group; "no group" when the table has none of that name.
    static std::string colorOf(ColorTable& table, const char* group, StringList Ergo::EcgColorData::*list,
                               const char* name)
    {
        const Ergo::EcgColorData* found = table.getColorGroup(group);
        return found == nullptr ? "no group" : (found->*list).value(name);
    }

    // The "selected" attribute of every group in the file, in its order.
    std::vector<std::string> selectedInFile() const
    {
        // Parses the file directly, so the attribute is seen as written and not as a table would
        // interpret it. It needs a root element and a selected attribute on every group.
        tinyxml2::XMLDocument document;
        document.Parse(readFileBytes(path()).c_str());
        std::vector<std::string> selected;
        for (const tinyxml2::XMLElement* group = document.RootElement()->FirstChildElement("colorGroup");
             group != nullptr; group = group->NextSiblingElement("colorGroup"))
            selected.push_back(group->Attribute("selected"));
        return selected;
    }

    TempFolder folder_;
    std::shared_ptr<FakeTrazaClock> clock_ = std::make_shared<FakeTrazaClock>();
    RecordingNotifier notices_;
};

TEST_F(ColorTableTest, AFirstStartWritesTheBuiltInGroupsAndReadsThem)
{
    auto table = started();

    const std::string written = readFileBytes(path());
    EXPECT_THAT(written, StartsWith(std::string(declaration) + "<ecgColorTable version='1'>\n"));
    EXPECT_THAT(written, HasSubstr("\t<colorGroup name='Blue' selected='1'>\n"
                                   "\t\t<colorBase name='Signal' value='0'></colorBase>\n"));
    // The order is by byte value, not alphabetical regardless of case: capitals come before small
    // letters, which puts "default" after "Negative".
    EXPECT_THAT(names(*table), ElementsAre("Blue", "Dark", "Green", "Negative", "default"));
    EXPECT_TRUE(notices_.messages.empty());

    EXPECT_EQ(colorOf(*table, "default", &Ergo::EcgColorData::colorBase, "Grid"), "11184810");
    // Group names are matched with their case, unlike the names of the entries inside a group's
    // colour lists.
    EXPECT_EQ(table->getColorGroup("Default"), nullptr);
    EXPECT_TRUE(table->getColorGroup("Blue")->selected);
    EXPECT_FALSE(table->getColorGroup("Dark")->selected);

    for (const char* name : {"Blue", "Dark", "default", "Green", "Negative"}) {
        const Ergo::EcgColorData* group = table->getColorGroup(name);
        EXPECT_EQ(group->colorBase.count(), 10u) << name;
        EXPECT_EQ(group->colorPoint.count(), 5u) << name;
        EXPECT_EQ(group->colorClass.count(), 4u) << name;
        EXPECT_EQ(group->colorMonitor.count(), 10u) << name;
    }
    // The member pointer picks which of a group's four colour lists to look in, so a single loop
    // can check samples from all of them.
    struct Color {
        const char* group;
        StringList Ergo::EcgColorData::*list;
        const char* name;
        const char* value;
    };
    const Color colors[] = {
        {"Blue", &Ergo::EcgColorData::colorPoint, "TLabel", "8388736"},
        {"Dark", &Ergo::EcgColorData::colorClass, "Indeterminado", "16777215"},
        {"Green", &Ergo::EcgColorData::colorMonitor, "Signal", "4315449"},
        {"Negative", &Ergo::EcgColorData::colorBase, "Grid", "128"},
        {"default", &Ergo::EcgColorData::colorMonitor, "Grid", "10461671"},
        {"default", &Ergo::EcgColorData::colorClass, "Supra ventricular", "16711680"},
        {"Blue", &Ergo::EcgColorData::colorMonitor, "BackSelect", "9474192"},
    };
    for (const Color& color : colors)
        EXPECT_EQ(colorOf(*table, color.group, color.list, color.name), color.value)
            << color.group << " " << color.name;
}

TEST_F(ColorTableTest, ACopySavedWithTheOthersHoldsItsSourcesColoursAndNoGroupStaysSelected)
{
    auto table = started();
    EXPECT_TRUE(table->copyColorGroup("Blue", "Celeste"));
    // Changes the copy only: if the two groups shared their lists, Blue would also read 42 below
    // instead of 13264386.
    table->getColorGroup("Celeste")->colorBase.setValue("Grid", "42");
    table->saveColorTable();

    // Six groups are the five built-in ones plus the copy. Blue was selected when the table was
    // read, so its 0 shows that saving writes the selection off.
    EXPECT_THAT(selectedInFile(), ElementsAre("0", "0", "0", "0", "0", "0"));
    EXPECT_THAT(readFileBytes(path()), StartsWith("<ecgColorTable version=\"1\">"));
    auto read = started();
    const Ergo::EcgColorData* blue = read->getColorGroup("Blue");
    const Ergo::EcgColorData* copy = read->getColorGroup("Celeste");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->colorBase.value("Grid"), "42");
    EXPECT_EQ(blue->colorBase.value("Grid"), "13264386");
    EXPECT_EQ(copy->colorPoint, blue->colorPoint);
    EXPECT_EQ(copy->colorClass, blue->colorClass);
    EXPECT_EQ(copy->colorMonitor, blue->colorMonitor);
    EXPECT_FALSE(blue->selected);
}

TEST_F(ColorTableTest, CopiesAndDeletionsAnswerTrueAndReachTheFileOnlyWhenSaved)
{
    auto table = started();
    const std::string before = readFileBytes(path());

    // The source does not exist, yet the answer is true and no group appears. The return value
    // therefore does not tell a caller whether anything was changed.
    EXPECT_TRUE(table->copyColorGroup("Nada", "Otro"));
    EXPECT_TRUE(table->deleteColorGroup("Nada"));
    EXPECT_THAT(names(*table), ElementsAre("Blue", "Dark", "Green", "Negative", "default"));

    EXPECT_TRUE(table->copyColorGroup("Blue", "Otro"));
    EXPECT_TRUE(table->deleteColorGroup("Dark"));
    // The copy and the deletion have so far changed only the table in memory; the file must be
    // byte for byte what the first start wrote.
    EXPECT_EQ(readFileBytes(path()), before);

    table->saveColorTable();
    EXPECT_THAT(names(*started()), ElementsAre("Blue", "Green", "Negative", "Otro", "default"));
}

TEST_F(ColorTableTest, AGroupRenamedInPlaceIsFoundCopiedAndSavedUnderItsNewName)
{
    auto table = started();
    Ergo::EcgColorData* green = table->getColorGroup("Green");
    // The name is written straight into the record, without telling the table, so later lookups
    // and walks must go by the record's current name and not by the one it was stored under.
    green->name = "Verde";

    // The same address must come back, so a pointer obtained before the rename still refers to the
    // group afterwards.
    EXPECT_EQ(table->getColorGroup("Verde"), green);
    EXPECT_EQ(table->getColorGroup("Green"), nullptr);
    EXPECT_THAT(names(*table), ElementsAre("Blue", "Dark", "Negative", "Verde", "default"));
    table->copyColorGroup("Verde", "Verde claro");
    table->saveColorTable();

    auto read = started();
    EXPECT_THAT(names(*read), ElementsAre("Blue", "Dark", "Negative", "Verde", "Verde claro", "default"));
    // This is the value Green had among the built-in groups, carried through the rename and, on
    // the next line, through the copy as well.
    EXPECT_EQ(colorOf(*read, "Verde", &Ergo::EcgColorData::colorMonitor, "Signal"), "4315449");
    EXPECT_EQ(colorOf(*read, "Verde claro", &Ergo::EcgColorData::colorMonitor, "Signal"), "4315449");
}

TEST_F(ColorTableTest, ReplacingEveryGroupPutsBackASnapshotTakenBeforeCopiesRenamesAndDeletions)
{
    auto table = started();
    std::vector<Ergo::EcgColorData> snapshot;
    // Stores whole records by value, so later edits through the table's pointers cannot alter the
    // snapshot. The name is copied first, so the lookup does not read through the walk's own
    // pointer.
    for (const char* name = table->getFirstColorGroupName(); name != nullptr; name = table->getNextColorGroupName())
        snapshot.push_back(*table->getColorGroup(std::string(name).c_str()));
    // Saving before the comparison matters: the first start's file has another form and a selected
    // group, so only two saved files can be equal byte for byte.
    table->saveColorTable();
    const std::string before = readFileBytes(path());

    table->copyColorGroup("Blue", "Celeste");
    table->getColorGroup("Celeste")->colorBase.setValue("Grid", "42");
    table->getColorGroup("Green")->name = "Verde";
    table->getColorGroup("default")->colorClass.setValue("Ventricular", "255");
    table->deleteColorGroup("Dark");
    // Has to undo four kinds of change at once: Celeste goes, Dark returns, Verde is Green again
    // and the edited colour in default is restored.
    table->replaceColorGroups(snapshot);

    EXPECT_THAT(names(*table), ElementsAre("Blue", "Dark", "Green", "Negative", "default"));
    for (const Ergo::EcgColorData& group : snapshot) {
        const Ergo::EcgColorData* now = table->getColorGroup(group.name.c_str());
        ASSERT_NE(now, nullptr) << group.name;
        EXPECT_EQ(now->colorBase, group.colorBase);
        EXPECT_EQ(now->colorClass, group.colorClass);
        EXPECT_EQ(now->colorPoint, group.colorPoint);
        EXPECT_EQ(now->colorMonitor, group.colorMonitor);
    }
    table->saveColorTable();
    EXPECT_EQ(readFileBytes(path()), before);

    // Copies, not the caller's records; a name given twice keeps its last group.
    Ergo::EcgColorData second = snapshot.front();
    // The front record is Blue, as the walk gave it first. The list now has six records, two of
    // them Blue, and Grid must read 7 from the last while the table still has five groups.
    second.colorBase.setValue("Grid", "7");
    snapshot.push_back(second);
    table->replaceColorGroups(snapshot);
    snapshot.clear();
    EXPECT_EQ(colorOf(*table, "Blue", &Ergo::EcgColorData::colorBase, "Grid"), "7");
    EXPECT_THAT(names(*table), ElementsAre("Blue", "Dark", "Green", "Negative", "default"));
}

TEST_F(ColorTableTest, AGroupRenamedToAnotherGroupsNameTakesItsPlace)
{
    auto table = started();
    Ergo::EcgColorData* green = table->getColorGroup("Green");
    // Two records now claim the name Dark. The renamed one wins and the former Dark disappears,
    // which leaves four names in the walk.
    green->name = "Dark";

    EXPECT_EQ(table->getColorGroup("Dark"), green);
    EXPECT_THAT(names(*table), ElementsAre("Blue", "Dark", "Negative", "default"));
}

TEST_F(ColorTableTest, AMalformedDocumentIsKeptAsideAndTheBuiltInGroupsRestored)
{
    const std::string cases[] = {"<ecgColorTable version='1'><colorGroup name='Mine'>", "not xml \x80\x9f", ""};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        // The clock gives the same stamp in each pass, so a copy left by the previous case would
        // carry the very name checked below and spoil the check for the empty file.
        std::filesystem::remove(keptCopy());
        writeBytes(path(), bytes);
        notices_.messages.clear();
        // The trace grows from pass to pass; remembering its length lets the check below look only
        // at what this start added, and not at the same message from an earlier case.
        const std::size_t tracedBefore = TraceInTempFolder::tracedText().size();

        auto table = started();

        EXPECT_THAT(names(*table), ElementsAre("Blue", "Dark", "Green", "Negative", "default"));
        // The file has been generated anew, not merely the groups in memory, so the next start
        // would find a readable document.
        EXPECT_THAT(readFileBytes(path()), StartsWith(declaration));
        EXPECT_THAT(notices_.messages,
                    ElementsAre("Error al recuperar la configuración de colores. Se reestablece la configuración."));
        // The trace log is kept in Windows-1252.
        EXPECT_THAT(TraceInTempFolder::tracedText().substr(tracedBefore),
                    HasSubstr(encoding::utf8ToCp1252(
                        "Error al cargar La configuración de colores. Se volverá a generar. " + path() + ": ")));
        // A file without bytes leaves no copy behind; the other two must be kept exactly as they
        // were, including bytes that are not valid text.
        if (bytes.empty())
            EXPECT_FALSE(std::filesystem::exists(keptCopy()));
        else
            EXPECT_EQ(readFileBytes(keptCopy()), bytes);
    }
}

// What a list cannot hold as a name=value entry leaves it as it was, and sets off no recovery.
TEST_F(ColorTableTest, EntriesAreSetInDocumentOrderAndAMissingValueLeavesNoEntry)
{
    writeBytes(path(),
               "<ecgColorTable version='1'><colorGroup name='Mine' selected='1'>"
               "<colorBase name='Grid' value='5'/><colorBase name='Signal' value='7'/><colorBase name='grid'/>"
               "<colorPoint name='PLabel'/><colorPoint name='QLabel' value=''/>"
               "<colorClass name='Normal' value='1'/><colorClass name='normal' value='2'/>"
               "<colorMonitor name='a=b' value='3'/><colorMonitor value='4'/><colorMonitor name='' value='5'/>"
               "<colorOther name='Grid' value='9'/>"
               "</colorGroup></ecgColorTable>");

    auto table = started();

    const Ergo::EcgColorData* mine = table->getColorGroup("Mine");
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->selected);
    // Grid was set to 5 first, then the entry named grid, without a value, removed it. Entry names
    // are thus compared regardless of case, and only Signal is left.
    ASSERT_EQ(mine->colorBase.count(), 1u);
    EXPECT_EQ(mine->colorBase.entry(0), "Signal=7");
    // A missing value and an empty one come to the same: neither leaves an entry.
    EXPECT_TRUE(mine->colorPoint.empty());
    EXPECT_EQ(mine->colorClass.count(), 1u);
    // Normal and normal are one entry, so the later element replaces the value 1 with 2 and the
    // count stays at 1.
    EXPECT_EQ(mine->colorClass.value("Normal"), "2");
    // None of the three can be stored as name=value: one name contains the separator itself, one
    // is missing and one is empty.
    EXPECT_TRUE(mine->colorMonitor.empty());
    EXPECT_TRUE(notices_.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(keptCopy()));
}

TEST_F(ColorTableTest, NamesBeyondAsciiGoThroughTheFileUnchanged)
{
    const std::string name = "Azul € œ Š ñ Ω";
    auto table = started();
    table->copyColorGroup("Blue", name.c_str());
    table->getColorGroup(name.c_str())->colorClass.setValue("Fusión €", "123");
    table->saveColorTable();

    const std::string bytes = readFileBytes(path());
    // The characters that Windows-1252 has are written as single bytes, such as \xf1 for ñ. Ω is
    // not among them, so it becomes a numeric reference, 937 being its code point.
    EXPECT_THAT(bytes, HasSubstr("Azul \x80 \x9c \x8a \xf1 &#937;"));
    // The escape \xf3 ends there only because n is not a hexadecimal digit; a letter from a to f
    // right after it would be read as part of the escape.
    EXPECT_THAT(bytes, HasSubstr("Fusi\xf3n \x80"));
    auto read = started();
    const Ergo::EcgColorData* copy = read->getColorGroup(name.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, name);
    EXPECT_EQ(copy->colorClass.value("Fusión €"), "123");
}

TEST_F(ColorTableTest, AFailedSaveIsTracedAndRaisedWithTheOldFileAndTheGroupsIntact)
{
    auto table = started();
    const std::string old = readFileBytes(path());
    // The size limit is set inside the child, so it does not hold back the files of the process
    // running the tests. The exit code carries the outcome: 0 as expected, 1 when the save raised
    // nothing, 2 when it raised but the trace or the groups were wrong.
    const int code = runInChild([&] {
        // Room for the trace line, none for the document.
        limitFileSize(TraceInTempFolder::tracedText().size() + 64 * 1024);
        table->copyColorGroup("Blue", "Grande");
        // A value of 1 MiB takes the document past the limit, which is the trace's length plus 64
        // KiB, as long as the trace is shorter than 960 KiB.
        table->getColorGroup("Grande")->colorBase.setValue("Grid", std::string(1024 * 1024, '9'));
        table->deleteColorGroup("Dark");
        try {
            table->saveColorTable();
        } catch (const Exception& failure) {
            const bool traced = TraceInTempFolder::tracedText().find("Error while parsing the ecg color list. " +
                                                                     failure.message()) != std::string::npos;
            // The unsaved edits must survive the failure: Grande is still there and Dark still
            // gone, so the user's changes could be saved again later.
            const bool kept =
                names(*table) == std::vector<std::string>{"Blue", "Grande", "Green", "Negative", "default"};
            return traced && kept ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFileBytes(path()), old);
}

TEST_F(ColorTableTest, AWalkGoesOnPastGroupsDeletedBetweenItsSteps)
{
    auto table = started();
    EXPECT_STREQ(table->getFirstColorGroupName(), "Blue");
    table->deleteColorGroup("Dark");
    EXPECT_STREQ(table->getNextColorGroupName(), "Green");
    // Green is the name the walk has just handed out, so the walk must be able to go on even when
    // the group it stands on is removed.
    table->deleteColorGroup("Green");
    EXPECT_STREQ(table->getNextColorGroupName(), "Negative");
    table->deleteColorGroup("default");
    // Deleting default took away the only name after Negative, so the walk ends. Asking again
    // keeps giving null until getFirstColorGroupName starts a new walk.
    EXPECT_EQ(table->getNextColorGroupName(), nullptr);
    EXPECT_EQ(table->getNextColorGroupName(), nullptr);
    EXPECT_STREQ(table->getFirstColorGroupName(), "Blue");
}

}  // namespace

}  // namespace color_table_test
