/*
 * Runs a protocol table on a temporary folder and compares three views of it: the bytes in its
 * file, the protocols it gives by name, and what a second table reads from that same file. The
 * fixture reads the table before each test, so its tests begin with the built-in protocols both in
 * memory and on disk. A test then saves, deletes or overwrites the file, and builds another table
 * on the folder to stand for a later start. Conversion of one protocol to and from its XML element
 * is also checked alone, through static functions that need no folder. The walk over names keeps
 * its place inside the table, so the order of first and next calls matters.
 */
#include "storage/ProtocolTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "storage/StorageSupport.h"
#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace protocol_table_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// In the order the walk gives them, a name before the longer names that begin with it. The failed
// save test compares against this list too, so a name left over from a save that failed would
// show.
const std::vector<std::string> treadmillNames = {
    "Balke-Ware", "Bruce", "Bruce modificado", "Deportes recreativos", "Naughton", "Naughton Modificado", "Ramp"};

// The reference is not const because the walk's place is kept in the table: calling this moves a
// walk the caller had under way. Names are copied into strings at once, so the result does not
// depend on how long the returned pointers stay good.
std::vector<std::string> walk(ProtocolTable& table, int protocolType)
{
    std::vector<std::string> names;
    for (const char* name = table.getFirstProtocolName(protocolType); name != nullptr;
         name = table.getNextProtocolName(protocolType))
        names.emplace_back(name);
    return names;
}

// Goes through the type numbers one by one, so it needs TREADMILL to GENERIC to follow each other
// without a gap. For the built-in table the sum is 7 treadmill, 8 ergometer, 1 ECG and 2 generic
// protocols, 18 in all. A protocol with a type outside that range would not be counted.
std::size_t protocolCount(ProtocolTable& table)
{
    std::size_t count = 0;
    for (int protocolType = TErgoProtocol::TREADMILL; protocolType <= TErgoProtocol::GENERIC; ++protocolType)
        count += walk(table, protocolType).size();
    return count;
}

// The protocol is taken by value: a test can pass one that already has a type, a mode and stages,
// and see in the result which of them the reading kept, while its own object stays as it was.
TErgoProtocol readFrom(const char* xml, TErgoProtocol protocol = {})
{
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(xml), tinyxml2::XML_SUCCESS);
    ProtocolTable::readProtocol(document.RootElement(), protocol);
    return protocol;
}

// The printer's compact mode adds no line breaks or indentation, so a test can compare the whole
// text with one literal. The element has to be inserted into the document, or Print would not
// reach it.
std::string writtenText(const TErgoProtocol& protocol)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* element = document.NewElement("protocol");
    document.InsertFirstChild(element);
    ProtocolTable::writeProtocol(element, protocol);
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    return printer.CStr();
}

class ProtocolTableTest : public ::testing::Test {
protected:
    // The folder is new and holds no file yet, so this read is a first start: it writes the
    // built-in document and loads it.
    void SetUp() override { table_.readProtocolTable(); }

    std::string path() const { return folder_.file("PROTOCOLS"); }
    // What a later start reads from the file.
    ProtocolTable readAgain() const
    {
        // Built on the same folder but sharing no protocols with table_, so a value found here
        // must have gone through the file.
        ProtocolTable table(folder_.path(), clock_);
        table.readProtocolTable();
        return table;
    }
    TErgoProtocol protocol(const char* name, const ProtocolTable& table) const
    {
        // Returns a copy, so changing it does not touch the table. An absent name fails the test
        // with that name in the message and gives a default protocol, and the checks after it
        // still run.
        TErgoProtocol found;
        EXPECT_TRUE(table.getProtocol(name, found)) << name;
        return found;
    }

    // Declared before table_, whose initializer uses the folder's path and the clock. Members are
    // destroyed in reverse order, so the folder also outlives the table.
    TempFolder folder_;
    std::shared_ptr<FakeTrazaClock> clock_ = std::make_shared<FakeTrazaClock>();
    RecordingNotifier notices_;
    ProtocolTable table_{folder_.path(), clock_};
};

// The built-in document can be told from a saved one by its first bytes: it has an XML declaration
// and version 2, while a save writes version 1 with no declaration. Later tests use this to see
// which of the two is on disk.
TEST_F(ProtocolTableTest, AFirstStartWritesTheBuiltInProtocolsAndReadsThemAll)
{
    const std::string bytes = readFileBytes(path());
    EXPECT_THAT(bytes, StartsWith("<?xml version='1.0' encoding='ISO-8859-1'?>\n"));
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(bytes.c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_STREQ(document.RootElement()->Name(), "protocolTable");
    EXPECT_STREQ(document.RootElement()->Attribute("version"), "2");
    // Values the built-in document keeps exactly as they were always written.
    EXPECT_THAT(bytes, HasSubstr("<speed>5.44</speed>"));
    EXPECT_THAT(bytes, HasSubstr("<speed>6.72</speed>"));
    EXPECT_THAT(bytes, HasSubstr("<comment>Pre-infusi?n</comment>"));
    // The built-in protocols leave this element out, and a missing one reads as false, as the
    // check on "Bruce" in the next test shows.
    EXPECT_THAT(bytes, Not(HasSubstr("autoPrint")));

    EXPECT_EQ(protocolCount(table_), 18u);
    EXPECT_EQ(walk(table_, TErgoProtocol::TREADMILL), treadmillNames);
    EXPECT_THAT(walk(table_, TErgoProtocol::ERGOMETER),
                ElementsAre("Astrand", "Astrand (hombre)", "Astrand (mujer)", "Astrand Modificado", "Balke (Femenino)",
                            "Balke (Masculino)", "Escaleriforme deportista", "Who"));
    EXPECT_THAT(walk(table_, TErgoProtocol::ECG), ElementsAre("ECG"));
    EXPECT_THAT(walk(table_, TErgoProtocol::GENERIC), ElementsAre("Dipiridamol", "Dobutamina"));
    // A missing file is the normal first start and not damage, so the user is told nothing.
    EXPECT_TRUE(notices_.messages.empty());
}

TEST_F(ProtocolTableTest, TheBuiltInProtocolsHoldTheirStages)
{
    // One row for each of the 18 built-in protocols, so a stage lost or added anywhere in the
    // built-in document is noticed, even where no single stage is checked below.
    const std::pair<const char*, int> stageCounts[] = {{"Bruce", 13},
                                                       {"Balke-Ware", 29},
                                                       {"Bruce modificado", 15},
                                                       {"Naughton", 12},
                                                       {"Naughton Modificado", 14},
                                                       {"Deportes recreativos", 15},
                                                       {"Ramp", 2},
                                                       {"Who", 12},
                                                       {"Astrand", 12},
                                                       {"Astrand Modificado", 12},
                                                       {"Astrand (hombre)", 9},
                                                       {"Astrand (mujer)", 9},
                                                       {"Balke (Femenino)", 12},
                                                       {"Balke (Masculino)", 12},
                                                       {"Escaleriforme deportista", 11},
                                                       {"ECG", 1},
                                                       {"Dipiridamol", 12},
                                                       {"Dobutamina", 12}};
    for (const auto& [name, count] : stageCounts)
        EXPECT_EQ(protocol(name, table_).getStageCount(), count) << name;

    // A row checks one target only, so a stage with several targets takes several rows, as stage 1
    // of "Bruce" does for speed, incline and mets. Indexes count from 0, with the rest stage first
    // where there is one.
    struct StageCase {
        const char* protocol;
        int index;
        int phase;
        double seconds;
        const char* target;
        double value;
    };
    const StageCase stages[] = {
        {"Bruce", 0, TErgoProtocolStage::REST, 300, "mets", 1.0},
        {"Bruce", 1, TErgoProtocolStage::EXERCISE, 180, "speed", 2.7},
        {"Bruce", 1, TErgoProtocolStage::EXERCISE, 180, "incline", 10.0},
        {"Bruce", 1, TErgoProtocolStage::EXERCISE, 180, "mets", 4.5},
        {"Bruce", 5, TErgoProtocolStage::EXERCISE, 180, "mets", 16.0},
        {"Bruce", 12, TErgoProtocolStage::RECOVERY, 300, "speed", 0.0},
        {"Balke-Ware", 1, TErgoProtocolStage::EXERCISE, 120, "speed", 5.4},
        {"Balke-Ware", 2, TErgoProtocolStage::EXERCISE, 60, "incline", 2.0},
        {"Balke-Ware", 25, TErgoProtocolStage::EXERCISE, 60, "incline", 25.0},
        {"Balke-Ware", 25, TErgoProtocolStage::EXERCISE, 60, "mets", 0.0},
        {"Balke-Ware", 26, TErgoProtocolStage::RECOVERY, 60, "incline", 0.0},
        {"Naughton Modificado", 5, TErgoProtocolStage::EXERCISE, 120, "speed", 5.44},
        {"Naughton Modificado", 9, TErgoProtocolStage::EXERCISE, 120, "incline", 2.0},
        {"Deportes recreativos", 14, TErgoProtocolStage::RECOVERY, 180, "mets", 1.0},
        {"Ramp", 1, TErgoProtocolStage::RECOVERY, 180, "speed", 0.0},
        {"Astrand", 8, TErgoProtocolStage::EXERCISE, 180, "workload", 200.0},
        {"Balke (Masculino)", 0, TErgoProtocolStage::REST, 120, "workload", 0.0},
        {"Escaleriforme deportista", 5, TErgoProtocolStage::EXERCISE, 180, "workload", 300.0},
        {"Escaleriforme deportista", 7, TErgoProtocolStage::EXERCISE, 120, "workload", 400.0},
        {"Escaleriforme deportista", 10, TErgoProtocolStage::RECOVERY, 180, "workload", 0.0},
    };
    for (const StageCase& expected : stages) {
        SCOPED_TRACE(std::string(expected.protocol) + " " + std::to_string(expected.index) + " " + expected.target);
        // The stage is copied, because the protocol it belongs to is a temporary that ends with
        // this statement.
        const TErgoProtocolStage stage = protocol(expected.protocol, table_).getStage(expected.index);
        EXPECT_EQ(stage.getPhase(), expected.phase);
        EXPECT_DOUBLE_EQ(stage.getDuration(), expected.seconds);
        // Speed, incline and workload are asked for in the units the stage class names as their
        // default, so the expected values can be written as the document has them. For "mets" the
        // unit is given here directly.
        const char* units =
            std::string(expected.target) == "mets" ? "mets" : TErgoProtocolStage::getDefaultUnits(expected.target);
        EXPECT_DOUBLE_EQ(stage.getParameter(expected.target, units), expected.value);
    }

    const TErgoProtocol bruce = protocol("Bruce", table_);
    EXPECT_FALSE(bruce.getAutoPrint());
    EXPECT_TRUE(bruce.getStage(0).getPrintStage());
    EXPECT_TRUE(bruce.getStage(0).getStageVisible());
    EXPECT_TRUE(bruce.getStage(0).getTakeBP());
    EXPECT_EQ(protocol("Ramp", table_).getMode(), TErgoProtocol::RAMP);

    const TErgoProtocolStage ecg = protocol("ECG", table_).getStage(0);
    EXPECT_STREQ(ecg.getComment(), "ECG - paciente en reposo");
    EXPECT_TRUE(ecg.getPrintStage());
    EXPECT_FALSE(ecg.getStageVisible());
    EXPECT_FALSE(ecg.getTakeBP());
    // An ECG protocol has no targets, so its stage must hold no parameters at all, not parameters
    // of value 0.
    EXPECT_TRUE(ecg.getParameters().empty());

    const TErgoProtocol dobutamina = protocol("Dobutamina", table_);
    EXPECT_STREQ(dobutamina.getStage(0).getComment(), "Pre-infusi?n");
    EXPECT_STREQ(dobutamina.getStage(10).getComment(), "Dosis 10");
    EXPECT_DOUBLE_EQ(dobutamina.getStage(10).getDuration(), 180.0);
    EXPECT_STREQ(dobutamina.getStage(11).getComment(), "Post-infusi?n");
    // The type decides which walk lists the protocol and which targets are read for its stages.
    EXPECT_EQ(dobutamina.getType(), TErgoProtocol::GENERIC);
}

// Saving a protocol unchanged changes none of its values: the built-in speeds of two decimals stay so.
TEST_F(ProtocolTableTest, ASavedProtocolKeepsItsValues)
{
    // Takes the protocol out and saves it under its own name, so it replaces itself and the count
    // of protocols stays the same.
    table_.saveProtocol("Naughton Modificado", protocol("Naughton Modificado", table_));

    const std::string bytes = readFileBytes(path());
    // One save rewrites the whole document, which is why the opening bytes change although a
    // single protocol was saved.
    EXPECT_THAT(bytes, StartsWith("<protocolTable version=\"1\">"));
    EXPECT_THAT(bytes, HasSubstr("<speed>5.44</speed>"));
    // Both forms must appear: a speed that one decimal holds is written with one, as 3.2, and 5.44
    // keeps its second decimal because 5.4 would read back as another value.
    EXPECT_THAT(bytes, HasSubstr("<speed>3.2</speed>"));
    const TErgoProtocol read = protocol("Naughton Modificado", readAgain());
    EXPECT_DOUBLE_EQ(read.getStage(5).getParameter("speed", "km/h"), 5.44);
    EXPECT_DOUBLE_EQ(read.getStage(7).getParameter("speed", "km/h"), 6.72);
    EXPECT_EQ(read.getStageCount(), 14);
}

// Compares whole texts, so the order of attributes and child elements is checked along with the
// values.
TEST_F(ProtocolTableTest, TheElementCarriesTheProtocolInItsStoredUnits)
{
    TErgoProtocol ramp;
    ramp.setMode(TErgoProtocol::RAMP);
    ramp.setAutoPrint(true);
    ramp.setName("Rampa <1>");
    TErgoProtocolStage& stage = ramp.insertStage(0);
    stage.setPhase(TErgoProtocolStage::EXERCISE);
    stage.setDuration(90.0);
    // One mile per hour is 1.609344 km/h. The text must carry all six decimals, since 1.6 would
    // not come back as 1 mph.
    stage.setParameter("speed", 1.0, "mph");
    stage.setParameter("incline", 12.5, "%");
    stage.setComment("subida");
    stage.setStageVisible(true);

    // The stage inserted at index 0 is written as order 1. The mets target was never set, yet it
    // is written as 0.0, because a treadmill stage writes its three targets whether they were
    // given or not.
    EXPECT_EQ(writtenText(ramp),
              "<protocol type=\"TREADMILL\" mode=\"RAMP\" name=\"Rampa &lt;1&gt;\" stageCount=\"1\">"
              "<autoPrint>1</autoPrint>"
              "<stage order=\"1\"><phase>EXERCISE</phase><duration>90.0</duration>"
              "<speed>1.609344</speed><incline>12.5</incline><mets>0.0</mets><comment>subida</comment>"
              "<printStage>0</printStage><stageVisible>1</stageVisible><takeBP>0</takeBP></stage>"
              "</protocol>");

    // Values outside the known ones leave their texts out, and a protocol without targets writes none.
    TErgoProtocol odd;
    // Type 7 and mode -1 have no text, so both attributes are missing from the result, and phase 5
    // gives an empty element instead. The duration of 180.0 is what a new stage starts with, as
    // none is set here.
    odd.setType(7);
    odd.setMode(-1);
    odd.insertStage(0).setPhase(5);
    EXPECT_EQ(writtenText(odd),
              "<protocol name=\"\" stageCount=\"1\"><autoPrint>0</autoPrint>"
              "<stage order=\"1\"><phase></phase><duration>180.0</duration><comment></comment>"
              "<printStage>0</printStage><stageVisible>0</stageVisible><takeBP>0</takeBP></stage>"
              "</protocol>");
}

// Needs no fixture, because readProtocol works on an XML element alone. The documents here are
// irregular on purpose, and each check states what a missing, empty or unknown text turns into.
TEST(ProtocolElementTest, ReadsWhatItKnowsAndKeepsTheRest)
{
    // No type: the fresh protocol's treadmill, so the treadmill targets are read; missing ones store 0.
    const TErgoProtocol untyped = readFrom(
        "<protocol name='Sin tipo'><stage order='9'><phase>EXERCISE</phase><duration>60.5</duration>"
        "<speed>4.2</speed><incline>3</incline><workload>80</workload></stage></protocol>");
    EXPECT_EQ(untyped.getType(), TErgoProtocol::TREADMILL);
    EXPECT_STREQ(untyped.getName(), "Sin tipo");
    // The order attribute of 9 has no say in where the stage goes: it becomes stage 0, by its
    // place in the document.
    ASSERT_EQ(untyped.getStageCount(), 1);
    const TErgoProtocolStage& stage = untyped.getStage(0);
    EXPECT_DOUBLE_EQ(stage.getDuration(), 60.5);
    EXPECT_DOUBLE_EQ(stage.getParameter("speed", "km/h"), 4.2);
    EXPECT_DOUBLE_EQ(stage.getParameter("incline", "%"), 3.0);
    EXPECT_EQ(stage.getParameters().count("mets"), 1u);
    // The document does have a workload, but that is no treadmill target, so it must not enter the
    // parameters.
    EXPECT_EQ(stage.getParameters().count("workload"), 0u);

    // Texts it does not know keep the protocol's own type and mode; its stages are replaced.
    TErgoProtocol ergometer;
    // Two stages are put in beforehand. The document brings two more, so a reading that appended
    // to the old ones would give four instead of the two expected below.
    ergometer.setType(TErgoProtocol::ERGOMETER);
    ergometer.setMode(TErgoProtocol::RAMP);
    ergometer.insertStage(0);
    ergometer.insertStage(0);
    const TErgoProtocol kept = readFrom(
        "<protocol type='treadmill' mode='Stage'><autoPrint> 3x</autoPrint>"
        "<stage><phase>PAUSE</phase><workload>75.5</workload><printStage>0</printStage>"
        "<stageVisible></stageVisible><takeBP>2</takeBP></stage>"
        "<etapa/><stage><phase>RECOVERY</phase></stage></protocol>",
        ergometer);
    // The type and mode texts are compared with their case: "treadmill" and "Stage" are not
    // recognised, and the values set above remain.
    EXPECT_EQ(kept.getType(), TErgoProtocol::ERGOMETER);
    EXPECT_EQ(kept.getMode(), TErgoProtocol::RAMP);
    // The text " 3x" is read as the number at its start, 3, and a number other than 0 is true.
    EXPECT_TRUE(kept.getAutoPrint());
    // Unlike the type and the mode, a missing name is not kept from before but becomes empty.
    EXPECT_STREQ(kept.getName(), "");
    // The <etapa/> between the two stages is skipped and takes no index.
    ASSERT_EQ(kept.getStageCount(), 2);
    EXPECT_EQ(kept.getStage(0).getPhase(), TErgoProtocolStage::REST);
    // A missing duration reads as 0 and not as the 180 seconds a new stage has. The unknown phase
    // "PAUSE" just above ends as REST.
    EXPECT_DOUBLE_EQ(kept.getStage(0).getDuration(), 0.0);
    EXPECT_DOUBLE_EQ(kept.getStage(0).getParameter("workload", "watts"), 75.5);
    EXPECT_FALSE(kept.getStage(0).getPrintStage());
    // An empty flag element reads as true here. Of the three flags of this stage only the one with
    // the text 0 is false, and takeBP with 2 is true like any number other than 0.
    EXPECT_TRUE(kept.getStage(0).getStageVisible());
    EXPECT_TRUE(kept.getStage(0).getTakeBP());
    EXPECT_EQ(kept.getStage(1).getPhase(), TErgoProtocolStage::RECOVERY);
}

// Sets values that differ from those of a new protocol, so that one the file did not carry would
// show in what the later start reads.
TEST_F(ProtocolTableTest, AnErgometerProtocolRoundTrips)
{
    TErgoProtocol ergometer;
    ergometer.setType(TErgoProtocol::ERGOMETER);
    ergometer.setMode(TErgoProtocol::RAMP);
    ergometer.setAutoPrint(true);
    ergometer.setName("otro nombre");
    TErgoProtocolStage& rest = ergometer.insertStage(0);
    rest.setDuration(120.0);
    rest.setComment("reposo");
    rest.setTakeBP(true);
    TErgoProtocolStage& load = ergometer.insertStage(1);
    load.setPhase(TErgoProtocolStage::EXERCISE);
    // Given in kgm/min but kept in watts, at 6 kgm/min to the watt: 600 becomes 100, the value
    // checked at the end in watts.
    load.setParameter("workload", 600.0, "kgm/min");
    load.setPrintStage(true);

    // The name passed to the save wins over the one inside the protocol: "otro nombre" must be
    // gone both from the table in memory and from the file.
    table_.saveProtocol("Cicloergómetro", ergometer);

    EXPECT_STREQ(protocol("Cicloergómetro", table_).getName(), "Cicloergómetro");
    const TErgoProtocol read = protocol("Cicloergómetro", readAgain());
    EXPECT_EQ(read.getType(), TErgoProtocol::ERGOMETER);
    EXPECT_EQ(read.getMode(), TErgoProtocol::RAMP);
    EXPECT_TRUE(read.getAutoPrint());
    EXPECT_STREQ(read.getName(), "Cicloergómetro");
    ASSERT_EQ(read.getStageCount(), 2);
    EXPECT_DOUBLE_EQ(read.getStage(0).getDuration(), 120.0);
    EXPECT_STREQ(read.getStage(0).getComment(), "reposo");
    EXPECT_FALSE(read.getStage(0).getPrintStage());
    EXPECT_TRUE(read.getStage(0).getTakeBP());
    EXPECT_EQ(read.getStage(1).getPhase(), TErgoProtocolStage::EXERCISE);
    EXPECT_DOUBLE_EQ(read.getStage(1).getParameter("workload", "watts"), 100.0);
    EXPECT_TRUE(read.getStage(1).getPrintStage());
    EXPECT_FALSE(read.getStage(1).getStageVisible());
    // Workload is the one target of an ergometer stage. Speed, incline or mets stored as 0 beside
    // it would make this count larger.
    EXPECT_EQ(read.getStage(1).getParameters().size(), 1u);
}

// A value typed in a working unit other than the stored one comes back as typed: 37.5 kgm/min is 6.25 W, which
// one decimal would store as 6.2 W, 37.2 kgm/min; 1.7 mph is 2.7358848 km/h; 4.25 METs would read 4.2.
TEST_F(ProtocolTableTest, ValuesTypedInOtherUnitsComeBackAsTyped)
{
    TErgoProtocol ergometer;
    ergometer.setType(TErgoProtocol::ERGOMETER);
    TErgoProtocolStage& load = ergometer.insertStage(0);
    load.setParameter("workload", 37.5, "kgm/min");
    TErgoProtocol treadmill;
    TErgoProtocolStage& walk = treadmill.insertStage(0);
    walk.setParameter("speed", 1.7, "mph");
    walk.setParameter("incline", 12.5, "%");
    walk.setParameter("mets", 4.25, "mets");
    // Two saves in a row: the second writes the whole table again and must keep the protocol the
    // first one added, since both are read back below.
    table_.saveProtocol("Carga fina", ergometer);
    table_.saveProtocol("Millas", treadmill);

    const ProtocolTable table = readAgain();
    const TErgoProtocolStage readLoad = protocol("Carga fina", table).getStage(0);
    // Asked for in the unit it was typed in, so the value passes through conversion, text and
    // conversion back. EXPECT_DOUBLE_EQ lets only the last few bits differ.
    EXPECT_DOUBLE_EQ(readLoad.getParameter("workload", "kgm/min"), 37.5);
    const TErgoProtocolStage readWalk = protocol("Millas", table).getStage(0);
    EXPECT_DOUBLE_EQ(readWalk.getParameter("speed", "mph"), 1.7);
    EXPECT_DOUBLE_EQ(readWalk.getParameter("incline", "%"), 12.5);
    EXPECT_DOUBLE_EQ(readWalk.getParameter("mets", "mets"), 4.25);
    // Values one decimal holds are written as they always were.
    EXPECT_THAT(readFileBytes(path()), HasSubstr("<incline>12.5</incline>"));
}

// Text is UTF-8 in memory and one byte a character on disk, with markup characters escaped. The
// names serve as keys too, so each must be found again by the very text it was saved under.
TEST_F(ProtocolTableTest, NamesBeyondAsciiAndMarkupRoundTrip)
{
    const char* const names[] = {"Prueba €", "Año", "<&>"};
    TErgoProtocol generic;
    generic.setType(TErgoProtocol::GENERIC);
    generic.insertStage(0).setComment("café & <té>");
    for (const char* name : names)
        table_.saveProtocol(name, generic);

    const std::string bytes = readFileBytes(path());
    // The euro sign is the byte 0x80, its place in Windows-1252; ISO-8859-1 has no euro sign. In
    // the next literal the escape ends before the o, which is no hexadecimal digit.
    EXPECT_THAT(bytes, HasSubstr("name=\"Prueba \x80\""));
    EXPECT_THAT(bytes, HasSubstr("name=\"A\xf1o\""));
    EXPECT_THAT(bytes, HasSubstr("name=\"&lt;&amp;&gt;\""));
    ProtocolTable read = readAgain();
    // The new names take their sorted place among the built-in ones: "<" comes before the letters,
    // and "Año" before "Dipiridamol".
    EXPECT_THAT(walk(read, TErgoProtocol::GENERIC), ElementsAre("<&>", "Año", "Dipiridamol", "Dobutamina", "Prueba €"));
    for (const char* name : names) {
        EXPECT_STREQ(protocol(name, read).getName(), name);
        EXPECT_STREQ(protocol(name, read).getStage(0).getComment(), "café & <té>");
    }
}

// A lookup that finds nothing returns false and leaves the caller's protocol alone, so its earlier
// name must still be there. Deleting an absent name raises nothing, and the file is written again
// all the same, which the change of its opening bytes shows.
TEST_F(ProtocolTableTest, AnAbsentNameIsNotFoundAndItsDeleteStillRewrites)
{
    TErgoProtocol untouched;
    untouched.setName("mío");
    EXPECT_FALSE(table_.getProtocol("Nadie", untouched));
    EXPECT_STREQ(untouched.getName(), "mío");

    table_.deleteProtocol("Nadie");
    EXPECT_THAT(readFileBytes(path()), StartsWith("<protocolTable version=\"1\">"));
    ProtocolTable read = readAgain();
    EXPECT_EQ(protocolCount(read), 18u);
}

// No protocol has type 7, so both calls give null. After the last name of a type the next call
// also goes on giving null and does not begin again at the first.
TEST_F(ProtocolTableTest, AWalkOfATypeWithNoProtocolEndsAtOnce)
{
    EXPECT_EQ(table_.getFirstProtocolName(7), nullptr);
    EXPECT_EQ(table_.getNextProtocolName(7), nullptr);
    EXPECT_STREQ(table_.getFirstProtocolName(TErgoProtocol::ECG), "ECG");
    EXPECT_EQ(table_.getNextProtocolName(TErgoProtocol::ECG), nullptr);
    EXPECT_EQ(table_.getNextProtocolName(TErgoProtocol::ECG), nullptr);
}

// The walk goes on by name and not by position. After "Bruce" the next name is the first treadmill
// one that sorts after it, whether or not "Bruce" itself is still in the table.
TEST_F(ProtocolTableTest, AWalkGoesOnFromTheNextNameAfterDeletions)
{
    EXPECT_STREQ(table_.getFirstProtocolName(TErgoProtocol::TREADMILL), "Balke-Ware");
    EXPECT_STREQ(table_.getNextProtocolName(TErgoProtocol::TREADMILL), "Bruce");
    // The name just given and the one after it go.
    table_.deleteProtocol("Bruce");
    table_.deleteProtocol("Bruce modificado");
    EXPECT_STREQ(table_.getNextProtocolName(TErgoProtocol::TREADMILL), "Deportes recreativos");
    // A protocol saved behind the walk is not given; one ahead of it is.
    table_.saveProtocol("Astrand 2", protocol("Ramp", table_));
    // Both copies of "Ramp" are treadmill protocols and so belong to this walk. "Astrand 2" sorts
    // before "Deportes recreativos", the name last given, and is passed over; "Naughton 2" sorts
    // after it and comes between "Naughton" and "Naughton Modificado".
    table_.saveProtocol("Naughton 2", protocol("Ramp", table_));
    std::vector<std::string> rest;
    for (const char* name = table_.getNextProtocolName(TErgoProtocol::TREADMILL); name != nullptr;
         name = table_.getNextProtocolName(TErgoProtocol::TREADMILL))
        rest.emplace_back(name);
    EXPECT_THAT(rest, ElementsAre("Naughton", "Naughton 2", "Naughton Modificado", "Ramp"));
}

TEST_F(ProtocolTableTest, ADamagedDocumentIsKeptAsideToldAndTheBuiltInProtocolsTakeItsPlace)
{
    // The elements are never closed, so the parse fails although the start of the text is well
    // formed. None of it may reach the table, which must hold the 18 built-in protocols and no "Mi
    // protocolo".
    const std::string damaged = "<protocolTable version=\"1\"><protocol name=\"Mi protocolo\" type=\"ECG\">";
    writeBytes(path(), damaged);
    ProtocolTable table(folder_.path(), clock_);
    table.readProtocolTable();

    // The suffix is the date and time of the fake clock, which is why the whole file name can be
    // written out here.
    EXPECT_EQ(readFileBytes(folder_.file("PROTOCOLS.damaged-20240305-090503")), damaged);
    ASSERT_EQ(notices_.messages.size(), 1u);
    EXPECT_THAT(notices_.messages[0], HasSubstr(path()));
    EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr("Error while parsing the protocol list. " + path()));
    EXPECT_EQ(protocolCount(table), 18u);
    // The built-in document is written in place of the damaged one, so the next start finds a file
    // it can read.
    EXPECT_THAT(readFileBytes(path()), StartsWith("<?xml version='1.0' encoding='ISO-8859-1'?>\n"));
}

// The name of the root is not checked, and children other than <protocol> are skipped without a
// notice. Of two protocols with one name the later replaces the earlier, so "Doble" counts once
// and is GENERIC. The built-in protocols are not added to a document that could be read.
TEST_F(ProtocolTableTest, AnotherRootAndOtherElementsAreReadForWhatTheyHold)
{
    writeBytes(path(),
               "<tabla><protocolo name='No'/><protocol name='Doble' type='ECG'/>"
               "<protocol name='Doble' type='GENERIC'/></tabla>");
    ProtocolTable table = readAgain();
    EXPECT_EQ(protocolCount(table), 1u);
    EXPECT_EQ(protocol("Doble", table).getType(), TErgoProtocol::GENERIC);
    EXPECT_TRUE(notices_.messages.empty());
}

// The user's table and file stay as they were when a save cannot be written.
TEST_F(ProtocolTableTest, AFailedSaveIsRaisedWithTheFileAndTheTableUnchanged)
{
    // Saved once first, so the file already has the form a save gives it before its bytes are kept
    // for the comparison at the end.
    table_.saveProtocolTable();
    const std::string old = readFileBytes(path());
    TErgoProtocol big = protocol("Ramp", table_);
    big.getStage(0).setComment(std::string(1024 * 1024, 'x').c_str());

    // The limit on file size holds for a whole process, so it is set in a child and the test
    // process can go on writing. The returned number tells which check failed, and 0 means that
    // all held.
    const int code = runInChild([&] {
        const std::size_t tracedBefore = TraceInTempFolder::tracedText().size();
        const std::size_t limit = tracedBefore + 4096;
        // Deleting "Ramp" writes the table without the long comment, so the ordinary table must
        // already be larger than the limit or that save would succeed. Code 10 says that this
        // condition of the test was not met.
        if (old.size() < 2 * limit) return 10;  // the table alone must not fit
        limitFileSize(limit);
        const auto fails = [](const std::function<void()>& save) {
            try {
                save();
            } catch (const Exception&) {
                return true;
            }
            return false;
        };
        if (!fails([&] { table_.saveProtocol("Bruce", big); })) return 1;
        if (!fails([&] { table_.saveProtocol("Nuevo", big); })) return 2;
        if (!fails([&] { table_.deleteProtocol("Ramp"); })) return 3;
        TErgoProtocol found;
        if (table_.getProtocol("Nuevo", found)) return 4;
        // The long comment was set on a copy, and no save of it succeeded, so the "Ramp" in the
        // table must still have an empty one.
        if (!table_.getProtocol("Ramp", found) || std::string(found.getStage(0).getComment()) != "") return 5;
        // The failed save would have put the two stages of "Ramp" under the name "Bruce"; the 13
        // stages show that the old protocol is still there.
        if (!table_.getProtocol("Bruce", found) || found.getStageCount() != 13 ||
            std::string(found.getStage(0).getComment()) != "")
            return 6;
        if (walk(table_, TErgoProtocol::TREADMILL) != treadmillNames) return 7;
        // Searched from the length the trace had before the saves, so the same message written
        // earlier cannot satisfy the check.
        const bool traced = TraceInTempFolder::tracedText().find("Error while parsing the protocol list. ",
                                                                 tracedBefore) != std::string::npos;
        return traced ? 0 : 8;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFileBytes(path()), old);
}

}  // namespace

}  // namespace protocol_table_test
