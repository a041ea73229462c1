/*
 * Checks how a study's event list is loaded from its XML file and written back when the list is
 * closed. Most tests put bytes at the path, open a list, compare its events and then destroy it,
 * because the destructor does the closing write. What the file holds before and after that moment
 * is therefore the heart of the checks, and the scope or reset of a list is part of the test. A
 * fixed clock gives the copy of a damaged file a known name, and the trace text tells why
 * something was left out or not saved.
 */
#include "study/XmlFileErgoEventList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "study/StudyFileInTempFolder.h"
#include "support/CommaLocale.h"
#include "support/SourceTree.h"
#include "support/TraceInTempFolder.h"

namespace xml_file_ergo_event_list_test {

using namespace std::string_literals;

namespace {

// What a test expects of one event.
struct EventValues {
    // The defaults are those of an event just made by a list, so a default EventValues stands for
    // an entry that the file gave no data for.
    double position = 0.0;
    double duration = 0.0;
    std::string description;
    bool showReport = true;
    // Positions and durations are compared exactly, which suits values read from short decimal
    // text.
    bool operator==(const EventValues&) const = default;
};

// Lets a failed comparison print the events as text. It stands in the same namespace as
// EventValues, where GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const EventValues& e)
{
    return out << "{" << e.position << ", " << e.duration << ", \"" << e.description << "\", " << e.showReport << "}";
}

// Copies the events out in list order; the descriptions become strings of their own and stay valid
// once the list is closed.
std::vector<EventValues> valuesOf(const TErgoEventList& list)
{
    std::vector<EventValues> values;
    for (int i = 0; i < list.getCount(); ++i) {
        const TErgoEvent* e = list.getEvent(i);
        values.push_back({e->getPosition(), e->getDuration(), e->getDescription(), e->getShowReport()});
    }
    return values;
}

// An event's index is not always its place in the list: after a deletion the two differ until the
// file is reloaded.
std::vector<int> indexesOf(const TErgoEventList& list)
{
    std::vector<int> indexes;
    for (int i = 0; i < list.getCount(); ++i)
        indexes.push_back(list.getEvent(i)->getIndex());
    return indexes;
}

// A stage's end, a marked moment whose text holds XML specials, Windows-1252
// letters and a character beyond that code page, and a span whose numbers
// "%g" writes in exponent form.
const std::vector<EventValues> goldenEvents = {
    {180.0, 0.0, "Etapa 1", true},
    {1234.5678, 12.25, "Marca <1> & \"ñ€œ\" Ω", false},
    {0.000123456, 1e6, "", true},
};

// The event file of study 12.
class EventFile : protected StudyFileInTempFolder {
protected:
    EventFile() : StudyFileInTempFolder("00000012.events") {}

    // Every list gets the same clock, so the name of a damaged copy is known beforehand. The mode
    // defaults to loading the file. Destroying the returned list writes the file, except in the
    // modes and failures tested below.
    std::unique_ptr<TXmlFileErgoEventList> open(int mode = TXmlFileErgoEventList::openMode)
    {
        return std::make_unique<TXmlFileErgoEventList>(nullptr, path_.c_str(), mode, clock_);
    }

    // Writes the golden events through a new list and closes it.
    void writeGoldenEvents()
    {
        // The list is destroyed at the end of the function, and that writes the events; a caller
        // can read the file straight afterwards.
        auto list = open(TXmlFileErgoEventList::createMode);
        for (const EventValues& values : goldenEvents) {
            TErgoEvent* event = list->addEvent();
            event->setPosition(values.position);
            event->setDuration(values.duration);
            event->setDescription(values.description.c_str());
            event->setShowReport(values.showReport);
        }
    }
};

class XmlFileErgoEventListTest : public ::testing::Test, protected EventFile {};

// Comparing bytes pins the layout, the escapes and the number format as well as the values. Only
// the position 1234.5678 changes on the way back; the other numbers fit into the digits written.
TEST_F(XmlFileErgoEventListTest, WritesTheGoldenFileAndReadsItBack)
{
    writeGoldenEvents();
    EXPECT_EQ(readFileBytes(path_), readFileBytes(sourceTreeFile("tests/study/EventList.events")));

    auto list = open();
    std::vector<EventValues> expected = goldenEvents;
    expected[1].position = 1234.57;  // six significant digits
    EXPECT_EQ(valuesOf(*list), expected);
    EXPECT_EQ(indexesOf(*list), (std::vector<int>{0, 1, 2}));
}

class XmlFileErgoEventListCommaLocaleTest : public CommaLocaleTest, protected EventFile {};

// A user whose locale writes decimal commas still writes the file other
// workstations read, and reads it back.
TEST_F(XmlFileErgoEventListCommaLocaleTest, WritesAndReadsTheGoldenFile)
{
    writeGoldenEvents();
    EXPECT_EQ(readFileBytes(path_), readFileBytes(sourceTreeFile("tests/study/EventList.events")));
    auto list = open();
    // The count is asserted first because getEvent answers null outside the list, and the lines
    // below use its result directly.
    ASSERT_EQ(list->getCount(), 3);
    EXPECT_EQ(list->getEvent(1)->getPosition(), 1234.57);
    EXPECT_EQ(list->getEvent(2)->getPosition(), 0.000123456);
    EXPECT_STREQ(list->getEvent(1)->getDescription(), goldenEvents[1].description.c_str());
}

// Files as this system, another workstation or damage leave them. Whatever
// loading could not take whole is kept aside before the file is rewritten.
TEST_F(XmlFileErgoEventListTest, LoadsWhatTheFileHolds)
{
    // Expected wherever the count promises an event for which no element gives values.
    const EventValues fresh{};
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<EventValues> events;
        bool keptAside;
    };
    // The last field tells whether the original must survive as a copy. Elements left out or
    // repeated, attributes not in the expected form and text that does not parse all count as
    // damage. A gap in the indexes does not, nor does a file without elements. Numbers are read as
    // far as they go: "12.5 s" gives 12.5, "abc" gives 0 and "2abc" counts two events. In a file
    // cut off, the list ends with the last whole event, so a count of 4 with elements 0 and 2
    // gives three events.
    const Case cases[] = {
        {"a missing index is a new event",
         R"(<ergoEventList count="3"><event index="0" position="1.5" duration="2" description="a" showReport="1"/>)"
         R"(<event index="2" position="3" duration="4" description="c" showReport="1"/></ergoEventList>)",
         {{1.5, 2, "a", true}, fresh, {3, 4, "c", true}},
         false},
        {"an index outside the count",
         R"(<ergoEventList count="2"><event index="5" position="1" duration="1" description="x" showReport="1"/>)"
         R"(<event index="-1" position="1" duration="1" description="y" showReport="1"/></ergoEventList>)",
         {fresh, fresh},
         true},
        {"no count",
         R"(<ergoEventList><event index="0" position="1" duration="1" description="x" showReport="1"/></ergoEventList>)",
         {},
         true},
        {"a negative count",
         R"(<ergoEventList count="-4"><event index="0" position="1" duration="1" description="x" showReport="1"/>)"
         R"(</ergoEventList>)",
         {},
         true},
        {"a later element of the same index wins",
         R"(<ergoEventList count="1"><event index="0" position="1" duration="1" description="x" showReport="1"/>)"
         R"(<event index="0" position="2" duration="3" description="y" showReport="1"/></ergoEventList>)",
         {{2, 3, "y", true}},
         true},
        {"showReport other than 1",
         R"(<ergoEventList count="3"><event index="0" position="1" duration="1" description="" showReport="2"/>)"
         R"(<event index="1" position="1" duration="1" description="" showReport="0"/>)"
         R"(<event index="2" position="1" duration="1" description=""/></ergoEventList>)",
         {{1, 1, "", false}, {1, 1, "", false}, {1, 1, "", false}},
         true},
        {"numbers with text after them or none",
         R"(<ergoEventList count="2abc"><event index="1x" position="12.5 s" duration="abc" description="d" )"
         R"(showReport="1"/><event index="0"/></ergoEventList>)",
         {{0, 0, "", false}, {12.5, 0, "d", true}},
         true},
        {"a root of another name",
         R"(<list count="1"><event index="0" position="7"/></list>)",
         {{7, 0, "", false}},
         true},
        {"an element of another name",
         "<ergoEventList count=\"1\">text<!-- note --><other index=\"0\"/>"
         "<event index=\"0\" position=\"1\" duration=\"2\" description=\"d\" showReport=\"1\"/></ergoEventList>",
         {{1, 2, "d", true}},
         true},
        {"the bytes 0x80 to 0x9F",
         "<ergoEventList count=\"1\"><event index=\"0\" position=\"1\" duration=\"2\" description=\"\x80\x8C\x9C\x81\" "
         "showReport=\"1\"/></ergoEventList>",
         {{1, 2, "€Œœ\xC2\x81", true}},
         false},
        {"no element at all", "<!-- nothing -->", {}, false},
        {"empty", "", {}, false},
        {"cut short", R"(<ergoEventList count="2"><event index="0" position="1" duration="2" descri)", {}, true},
        {"cut after whole events: they are kept, the list ends with them",
         R"(<ergoEventList count="4"><event index="0" position="1" duration="2" description="a" showReport="1"/>)"
         R"(<event index="2" position="3" duration="4" description="c" showReport="0"/><event index="3" posi)",
         {{1, 2, "a", true}, fresh, {3, 4, "c", false}},
         true},
        {"zeros after the events, as a crash leaves",
         R"(<ergoEventList count="2"><event index="0" position="1" duration="2" description="a" showReport="1"/>)"s +
             std::string(64, '\0'),
         {{1, 2, "a", true}},
         true},
        {"the root cut in its name", "<ergoEventL", {}, true},
        {"no XML", "\x80\x9F\xFF garbage", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands still, so each case would use the same copy name; a copy left by the
        // case before would make the check below pass or fail wrongly.
        std::filesystem::remove(damagedCopy_);
        write(c.bytes);
        auto list = open();
        EXPECT_EQ(valuesOf(*list), c.events);
        EXPECT_EQ(readFileBytes(path_), c.bytes) << "loading writes nothing";
        // Closing is what keeps the copy and rewrites the file, so both are checked only after the
        // reset.
        list.reset();
        EXPECT_EQ(std::filesystem::exists(damagedCopy_), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(readFileBytes(damagedCopy_), c.bytes);
        }
        // A second load shows that the rewritten file holds as many events as the first load gave,
        // gaps included.
        EXPECT_EQ(open()->getCount(), static_cast<int>(c.events.size())) << "the close wrote the list";
    }
}

// The two files fail in different ways: the first parses but has an event at index 5 with a count
// of 2, the second breaks off inside an element. Each is opened and closed at once, and the trace
// is read after both.
TEST_F(XmlFileErgoEventListTest, TracesWhatItCouldNotTake)
{
    write("<ergoEventList count=\"2\"><event index=\"5\"/></ergoEventList>");
    open().reset();
    write("<ergoEventList count=\"2\"><event ");
    open().reset();
    const std::string traced = TraceInTempFolder::tracedText();
    const std::string file = "event file " + path_;
    EXPECT_NE(
        traced.find(file +
                    " has 1 elements left out: other than \"event\", or with an index outside the count or repeated"),
        std::string::npos)
        << traced;
    EXPECT_NE(traced.find(file + " not loaded: it does not parse: Error=XML_ERROR"), std::string::npos);
    EXPECT_NE(traced.find(file + " loaded with damage: its original is kept as " + damagedCopy_), std::string::npos);
}

// A count too large for any study is cut, the events within it kept.
TEST_F(XmlFileErgoEventListTest, CutsAHugeCount)
{
    // The count is 2 to the power 32, more than an int holds. It is taken as the largest int,
    // 2147483647, which is the number the trace reports, and then cut to maxCount.
    std::string bytes = R"(<ergoEventList count="4294967296">)";
    for (int i = 0; i < 40; ++i)
        bytes += "<event index=\"" + std::to_string(i) + "\" position=\"" + std::to_string(i * 10) +
                 "\" duration=\"1\" description=\"e\" showReport=\"1\"/>";
    bytes += "</ergoEventList>";
    write(bytes);
    {
        // The block closes the list before the copy is looked for, since the original is set aside
        // at the close. Events 0 to 39 come from the file, so the last is at 39 * 10 = 390, and
        // from 40 on the entries are new events.
        auto list = open();
        ASSERT_EQ(list->getCount(), TXmlFileErgoEventList::maxCount);
        EXPECT_EQ(list->getEvent(39)->getPosition(), 390.0);
        EXPECT_EQ(list->getEvent(40)->getPosition(), 0.0);
        EXPECT_EQ(list->getEvent(TXmlFileErgoEventList::maxCount - 1)->getIndex(), TXmlFileErgoEventList::maxCount - 1);
    }
    EXPECT_EQ(readFileBytes(damagedCopy_), bytes);
    EXPECT_NE(TraceInTempFolder::tracedText().find("event file " + path_ + " has the count 2147483647: cut to 100000"),
              std::string::npos);
}

TEST_F(XmlFileErgoEventListTest, KeepsTheIndexOfDeletedEventsUntilReloaded)
{
    {
        auto list = open(TXmlFileErgoEventList::createMode);
        for (int i = 0; i < 3; ++i)
            list->addEvent()->setPosition(10.0 * i);
        // Deleting goes by place in the list, not by index. Once the first event is gone two
        // remain, so the calls with -1 and 2 are both out of range and change nothing.
        list->deleteEvent(0);
        list->deleteEvent(-1);
        list->deleteEvent(2);
        EXPECT_EQ(indexesOf(*list), (std::vector<int>{1, 2}));
        EXPECT_EQ(list->getEvent(0)->getPosition(), 10.0);
        EXPECT_EQ(list->getEvent(-1), nullptr);
        EXPECT_EQ(list->getEvent(2), nullptr);
        // The new event gets the number of events before it, 2, which the last remaining event
        // already has. Places still tell them apart, and the next line removes the new one.
        EXPECT_EQ(list->addEvent()->getIndex(), 2) << "a new event takes the old count";
        list->deleteEvent(2);
    }
    auto list = open();
    // The file numbers events by their place, so the old indexes 1 and 2 come back as 0 and 1,
    // with positions 10 and 20.
    EXPECT_EQ(indexesOf(*list), (std::vector<int>{0, 1}));
    EXPECT_EQ(list->getEvent(1)->getPosition(), 20.0);
}

// Mode 1 empties the file at once, mode 0 loads it, any other mode does
// neither; closing rewrites the file in every case.
TEST_F(XmlFileErgoEventListTest, OpensByModeAndRewritesAtTheClose)
{
    const std::string emptyList = "<ergoEventList count=\"0\"/>\n";
    const std::string handWritten =
        "<ergoEventList count='1'><event index='0' position='5' duration='0' description='' showReport='0'/>"
        "</ergoEventList>";
    write(handWritten);
    // Mode 7 leaves the file alone on opening and loads nothing. The list is therefore empty, and
    // its close replaces the one event on disk with an empty list.
    auto list = open(7);
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_EQ(readFileBytes(path_), handWritten);
    list.reset();
    EXPECT_EQ(readFileBytes(path_), emptyList);

    write(handWritten);
    // Here the file is already empty while the list is still open, so the check comes before the
    // reset.
    list = open(TXmlFileErgoEventList::createMode);
    EXPECT_EQ(readFileBytes(path_), emptyList);
    list.reset();

    write(handWritten);
    // Loading and closing keeps the event but not the hand-written form: single quotes become
    // double and each event gets a line of its own.
    open().reset();
    EXPECT_EQ(readFileBytes(path_),
              "<ergoEventList count=\"1\">\n"
              "    <event index=\"0\" position=\"5\" duration=\"0\" description=\"\" showReport=\"0\"/>\n"
              "</ergoEventList>\n");
    // None of these closes kept a copy: the hand-written file was sound, and the modes that drop
    // its event do not treat it as damaged.
    EXPECT_EQ(folderContents(), std::set<std::string>{"00000012.events"});
}

// A list opened for inspection reads what it can and never writes: not at the
// close, not on save, not even to mend a damaged file or make a missing one.
TEST_F(XmlFileErgoEventListTest, AnInspectedListIsOnlyRead)
{
    // The last field is what loadedWhole must answer. A missing file counts as whole with no
    // events, while an event outside the count does not, although the list then has its one
    // promised entry.
    const struct {
        const char* name;
        std::optional<std::string> bytes;
        int count;
        bool whole;
    } cases[] = {
        {"sound",
         "<ergoEventList count='1'><event index='0' position='5' duration='0' description='' "
         "showReport='0'/></ergoEventList>",
         1, true},
        {"damaged",
         "<ergoEventList count='2'><event index='0' position='5' duration='0' description='' "
         "showReport='0'/><event index='1' posi",
         1, false},
        {"left out", "<ergoEventList count='1'><event index='3'/></ergoEventList>", 1, false},
        {"missing", std::nullopt, 0, true},
    };
    for (const auto& c : cases) {
        // Each case starts without a file, so that the missing one is truly missing and no case
        // sees the bytes of another.
        std::filesystem::remove(path_);
        if (c.bytes) write(*c.bytes);
        auto list = open(TXmlFileErgoEventList::inspectMode);
        EXPECT_EQ(list->getCount(), c.count) << c.name;
        EXPECT_EQ(list->loadedWhole(), c.whole) << c.name;
        // Events can still be added in memory. That gives the list a change to write, so the
        // refused save and the untouched bytes mean something.
        list->addEvent()->setDescription("nueva");
        EXPECT_FALSE(list->save()) << c.name;
        list.reset();
        if (c.bytes)
            EXPECT_EQ(readFileBytes(path_), *c.bytes) << c.name;
        else
            EXPECT_FALSE(std::filesystem::exists(path_)) << c.name;
        // The folder holds the file that was put there or nothing, so a damaged file gets no copy
        // in this mode.
        EXPECT_EQ(folderContents().size(), c.bytes ? 1u : 0u) << c.name << ": nothing is kept aside or made";
    }
}

// The disk fills up while the file is written: save answers false, the close
// traces its own failure, and the file holds what it held.
TEST_F(XmlFileErgoEventListTest, AFailedSaveLeavesTheFileAsItWas)
{
    writeGoldenEvents();
    const std::string before = readFileBytes(path_);
    // The size limit is set in a child process so that it cannot hinder the writes of later tests.
    // The child turns the answer of save into its exit code, 0 for the expected false.
    const int code = runInChild([&] {
        auto list = open();
        list->addEvent()->setDescription(std::string(4096, 'x').c_str());
        // The limit comes after the load and allows 100 bytes more than the old file, far less
        // than the added description of 4096 characters, so the write must break off partway.
        limitFileSize(before.size() + 100);
        return list->save() ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "the failed save answered true";
    EXPECT_EQ(readFileBytes(path_), before);
    // The failed write must not leave a partial or temporary file beside the old one.
    EXPECT_EQ(folderContents(), std::set<std::string>{"00000012.events"});
}

TEST_F(XmlFileErgoEventListTest, TheCloseTracesAFailedSave)
{
    auto list = open(TXmlFileErgoEventList::createMode);
    // Opening in createMode has already made the file, and no folder can be created under a
    // regular file, so it is removed first. A folder with something in it then stands at the path,
    // where a file can neither be opened for writing nor take its place.
    std::filesystem::remove(path_);
    std::filesystem::create_directories(path_ + "/in-the-way");
    EXPECT_FALSE(list->save());
    list.reset();
    EXPECT_NE(TraceInTempFolder::tracedText().find("event file " + path_ + " not saved: No se pudo guardar el archivo"),
              std::string::npos);
}

// A file the list could not read may hold every event of the study: nothing is written over it.
TEST_F(XmlFileErgoEventListTest, AFileThatCouldNotBeReadIsNeverWrittenOver)
{
    // The folder is there before the list is opened, so here it is the load that fails. The list
    // remembers this and refuses to save for that reason, which the trace words differently from a
    // write that failed.
    std::filesystem::create_directories(path_ + "/in-the-way");
    auto list = open();
    list->addEvent()->setDescription("nueva");
    EXPECT_FALSE(list->save());
    EXPECT_NE(TraceInTempFolder::tracedText().find("event file " + path_ +
                                                   " not saved: it could not be read when it was loaded"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(path_ + "/in-the-way"));
}

}  // namespace

}  // namespace xml_file_ergo_event_list_test
