/*
 * Exercises StudyDocument's writing, reading, mending and listing of ergometry study documents,
 * working on real files in a temporary folder. The small helpers turn trends, arrays and XML
 * elements into plain vectors and strings for comparing. Written documents are checked byte for
 * byte against stored golden documents, or against the same study written by a new thread, which
 * holds nothing from earlier saves. Reading is fed golden bytes, hand-made XML, or text cut at
 * chosen places, and is checked through the study or record it fills. The last tests cover failed
 * saves, with their text dump, and the listing of a folder.
 */
#include "storage/StudyDocument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "classification/analyses/EventList.h"
#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/XmlFile.h"
#include "signal/results/Event.h"
#include "storage/SmallStudy.h"
#include "storage/StorageSupport.h"
#include "support/TempFolder.h"
#include "support/ThreadCpuClock.h"
#include "support/TraceInTempFolder.h"

namespace study_document_test {

namespace {

using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Copies the array into a vector so that container matchers can compare it and print it whole on
// failure. The doubles are compared exactly, so expected numbers must already be rounded the way
// the document rounds them.
std::vector<double> valuesOf(const TValueArray& array)
{
    std::vector<double> values;
    for (int i = 0; i < array.getCount(); ++i)
        values.push_back(array.getValue(i));
    return values;
}

// Pairs each time with its value, so that a point read with the wrong partner fails as surely as a
// wrong number.
std::vector<std::pair<double, double>> pointsOf(const TTrend& trend)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < trend.getCount(); ++i)
        points.emplace_back(trend.getTime(i), trend.getValue(i));
    return points;
}

// The numbers as the document shows them: six significant digits.
std::vector<std::string> shown(const TTrend& trend)
{
    std::vector<std::string> points;
    for (int i = 0; i < trend.getCount(); ++i)
        points.push_back(numbertext::formatG(trend.getTime(i)) + " " + numbertext::formatG(trend.getValue(i)));
    return points;
}

// Comparing texts lets a study in memory match the one read back, although the document drops
// digits. It also lets not-a-number match itself, which it never does as a double: fillLongStudy
// puts one in the systolic trend's sixth point.
std::vector<std::string> shown(const TValueArray& array)
{
    std::vector<std::string> values;
    for (int i = 0; i < array.getCount(); ++i)
        values.push_back(numbertext::formatG(array.getValue(i)));
    return values;
}

// The printer's second argument selects compact output, without line breaks or indentation, so an
// expected element can be given as one unbroken string.
std::string printed(const tinyxml2::XMLElement* element)
{
    tinyxml2::XMLPrinter printer(nullptr, true);
    element->Accept(&printer);
    return printer.CStr();
}

// The document of the small study's record and study as a thread that never
// wrote one writes it: every number formatted anew.
std::string freshDocumentBytes(TErgoStudy& study)
{
    std::string bytes;
    // The lambda writes to bytes and reads study by reference, so the join below must come before
    // the return: until then bytes may be incomplete, and the thread must not outlive what it
    // refers to.
    std::thread writer([&] {
        tinyxml2::XMLDocument document;
        XmlVerbatimTexts verbatim;
        StudyDocument::buildStudyDocument(document, smallStudyRecord(), &study, &verbatim);
        bytes = xmlFileBytes(document, verbatim);
    });
    writer.join();
    return bytes;
}

// Whether two documents are the same, saying where they first differ: a
// document of megabytes is not printed whole.
::testing::AssertionResult sameBytes(const std::string& written, const std::string& expected)
{
    if (written == expected) return ::testing::AssertionSuccess();
    // The form of mismatch with four iterators stops at the end of the shorter text, so documents
    // of different length are handled too: if one is the start of the other, the difference is
    // reported at the shorter one's size.
    const auto [at, other] = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    const std::size_t offset = static_cast<std::size_t>(at - written.begin());
    // Shows up to 40 bytes before the difference and about as many after it: offset 100 prints
    // bytes 60 to 139. An offset of 40 or less starts at 0, since the unsigned subtraction would
    // otherwise wrap around to a huge position.
    const std::size_t from = offset > 40 ? offset - 40 : 0;
    return ::testing::AssertionFailure() << written.size() << " bytes written, " << expected.size()
                                         << " expected; first difference at byte " << offset << ": \""
                                         << written.substr(from, 80) << "\" against \"" << expected.substr(from, 80)
                                         << "\"";
}

// A study document whose result set is given as text.
std::string documentWithResults(const std::string& results)
{
    // The id is fixed at 12, matching the default file name of the fixture's path(). The text is
    // inserted unescaped and unchecked, so a caller can pass elements that are cut short or of the
    // wrong kind.
    return "<ergoStudy version=\"1\" id=\"12\"><patientId>12</patientId><resultSet>" + results +
           "</resultSet></ergoStudy>";
}

// The small study after a long test: every trend and per-stage array of the
// result set filled, with numbers of every form the document writes (exponent
// forms, negative zero, not-a-number, infinities, halfway roundings).
void fillLongStudy(TErgoStudy& study)
{
    // The trends below are appended to whatever the small study already holds, while the stage
    // values overwrite stages 0 to 11. The long golden document depends on every number here, so a
    // change to this function also changes the expected bytes.
    fillSmallStudy(study);
    TErgoResultSet& results = *study.getResultSet();
    std::vector<TTrend*> trends{&results.bpmTrend(), &results.sysBpTrend(), &results.diaBpTrend(), &results.metsTrend(),
                                &results.dpTrend()};
    std::vector<TValueArray*> arrays{&results.bpmPerStage(),  &results.sysBpPerStage(), &results.diaBpPerStage(),
                                     &results.metsPerStage(), &results.dpPerStage(),    &results.pacemakerPulses()};
    // The lead's two trends and two arrays are added in a fixed order, because a list's position
    // is the series number that decides its values.
    for (int lead = 0; lead < TErgoResultSet::leadCount; ++lead) {
        trends.push_back(&results.stLevelTrend(lead));
        trends.push_back(&results.stSlopeTrend(lead));
        arrays.push_back(&results.stLevelPerStage(lead));
        arrays.push_back(&results.stSlopePerStage(lead));
    }
    const double odd[] = {-0.0,
                          1e-7,
                          -2.5e-5,
                          123456.5,
                          999999.5,
                          1e15,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          0.125};
    // Every seventeenth number from index 5 is an odd one: points 5, 22 and 39 of a trend, and
    // stage 5 of an array. Adding the series number rotates the choice, so trend 0 gets 1e15 at
    // point 5 and trend 1 gets not-a-number there. The other numbers follow a sine, between about
    // 63 and 137 in even series and between about -1.37 and -0.63 in odd ones.
    const auto number = [&](std::size_t series, int i) {
        return i % 17 == 5 ? odd[(series + static_cast<std::size_t>(i)) % std::size(odd)]
                           : (series % 2 == 0 ? 1.0 : -0.01) * (100.0 + 37.3 * std::sin(0.1 * i + series));
    };
    // Each trend's times are shifted by a thousandth per trend, so no two trends share a list of
    // times and a list written under the wrong trend would show in the bytes.
    for (std::size_t t = 0; t < trends.size(); ++t)
        for (int i = 0; i < 40; ++i)
            trends[t]->add(0.2 + i * 0.353 + 0.001 * static_cast<double>(t), number(t, i));
    // The offset of 3 gives an array a different series from the trend at the same list position.
    // The first array, the heart rate per stage, thus gets odd[(3 + 5) % 10], negative infinity,
    // at stage 5.
    for (std::size_t a = 0; a < arrays.size(); ++a)
        for (int stage = 0; stage < 12; ++stage)
            arrays[a]->setValue(stage, number(a + 3, stage));
}

// GoogleTest builds a new fixture object for each test, so every test starts with a folder of its
// own and can reuse the same file name.
class StudyDocumentTest : public ::testing::Test {
protected:
    // The default name carries number 12, the id in the small study's record and in
    // documentWithResults.
    std::string path(const std::string& name = "00000012.study") const { return folder.file(name); }

    // The result element text parsed, read into result.
    static void readElement(const std::string& text, TResult& result)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // with result as it was. ASSERT macros also require the function to return void, which is
        // why the result comes back through a parameter.
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
        StudyDocument::readResultSet(document.RootElement(), result);
    }

    TempFolder folder;
};

// Pins the whole format at once: element order, attributes, whitespace, escaping and number texts.
// Any change in the writer's output fails here, even one the reader would accept.
TEST_F(StudyDocumentTest, TheSmallStudyIsWrittenAsTheGoldenDocument)
{
    TErgoStudy study;
    fillSmallStudy(study);
    ASSERT_TRUE(StudyDocument::writeStudyFile(path(), smallStudyRecord(), &study));
    EXPECT_EQ(readFileBytes(path()), goldenBytes("00000012.study"));
}

// Adds the number forms that the small study lacks, such as exponents, infinities and values that
// round at the sixth digit.
TEST_F(StudyDocumentTest, TheLongStudyIsWrittenAsTheGoldenDocument)
{
    TErgoStudy study;
    fillLongStudy(study);
    ASSERT_TRUE(StudyDocument::writeStudyFile(path(), smallStudyRecord(), &study));
    EXPECT_EQ(readFileBytes(path()), goldenBytes("long.study"));
}

// A study saved again and again holds what its results hold at each save,
// whatever changed between them, byte for byte as a document written fresh,
// and another study saved to the same place holds its own.
TEST_F(StudyDocumentTest, EverySaveWritesTheResultsAsTheyStandThen)
{
    TErgoStudy study;
    fillLongStudy(study);
    ASSERT_TRUE(StudyDocument::writeStudyFile(path(), smallStudyRecord(), &study));
    TErgoResultSet& results = *study.getResultSet();
    // The changes run in order on one study and build on each other, with a save after each.
    // Negative zero and zero stand next to each other because they compare equal as doubles yet
    // are written differently: a writer that looked for changes with == would keep the old text.
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"a middle value", [&] { results.bpmTrend().setValue(20, 77.0); }},
        {"a negative zero", [&] { results.sysBpTrend().setValue(0, -0.0); }},
        {"a zero for that negative zero", [&] { results.sysBpTrend().setValue(0, 0.0); }},
        {"a point appended", [&] { results.metsTrend().add(99.0, 8.5); }},
        {"a point sorted in before the last ones", [&] { results.stLevelTrend(2).addSorted(1.0, 0.5); }},
        {"a point sorted in at the end", [&] { results.stLevelTrend(2).addSorted(99.0, 0.25); }},
        {"a trend cleared", [&] { results.dpTrend().clear(); }},
        {"a trend copied over another", [&] { results.diaBpTrend() = results.sysBpTrend(); }},
        {"a stage value", [&] { results.bpmPerStage().setValue(11, 150.0); }},
        {"a stage array cut and grown back to its length",
         [&] {
             // Cutting to 8 and setting stage 11 brings the array back to 12 stages, so its length
             // is the same as at the previous save although its contents are not. An unchanged
             // length therefore must not be taken for unchanged numbers.
             results.bpmPerStage().resize(8);
             results.bpmPerStage().setValue(11, 140.0);
         }},
        {"a stage array set past its end", [&] { results.metsPerStage().setValue(14, 9.5); }},
        {"a stage array grown", [&] { results.stSlopePerStage(0).resize(13); }},
        {"nothing", [] {}},
    };
    for (const auto& change : changes) {
        change.make();
        ASSERT_TRUE(StudyDocument::writeStudyFile(path(), smallStudyRecord(), &study)) << change.change;
        // The file was written on this thread, which has saved the study before; the expected
        // bytes come from a new thread. A number text kept from an earlier save and no longer
        // valid would show up as a difference.
        EXPECT_TRUE(sameBytes(readFileBytes(path()), freshDocumentBytes(study))) << change.change;
        TErgoStudy read;
        ASSERT_TRUE(StudyDocument::readStudyXml(path(), &read)) << change.change;
        TErgoResultSet& readResults = *read.getResultSet();
        // Pointers to the accessors let one loop take the same trend from the study in memory and
        // from the one read back. They are compared as shown texts, since the file holds six
        // digits.
        for (const auto trend : {&TErgoResultSet::bpmTrend, &TErgoResultSet::sysBpTrend, &TErgoResultSet::metsTrend,
                                 &TErgoResultSet::dpTrend})
            EXPECT_EQ(shown((readResults.*trend)()), shown((results.*trend)())) << change.change;
        EXPECT_EQ(shown(readResults.bpmPerStage()), shown(results.bpmPerStage())) << change.change;
    }
    // Saves a second, freshly filled study on the thread that has just written many states of the
    // first one. Matching the golden bytes shows that nothing of the first study leaks into it.
    TErgoStudy another;
    fillLongStudy(another);
    ASSERT_TRUE(StudyDocument::writeStudyFile(path(), smallStudyRecord(), &another));
    EXPECT_EQ(readFileBytes(path()), goldenBytes("long.study"));

    // A trend copied from the first study's, each grown otherwise since: the copy is a list of its own.
    TTrend& copied = another.getResultSet()->bpmTrend();
    copied = results.bpmTrend();
    ASSERT_TRUE(StudyDocument::writeStudyFile(path(), smallStudyRecord(), &another));
    // The two trends now share all points but the last, and even those agree in time: 101 in the
    // original, 99 in the copy. Length, times and the shared beginning cannot tell them apart, so
    // the original is saved between the copy's two saves to try to mix them up.
    results.bpmTrend().add(500.0, 101.0);
    ASSERT_TRUE(StudyDocument::writeStudyFile(path(), smallStudyRecord(), &study));
    copied.add(500.0, 99.0);
    ASSERT_TRUE(StudyDocument::writeStudyFile(path(), smallStudyRecord(), &another));
    EXPECT_TRUE(sameBytes(readFileBytes(path()), freshDocumentBytes(another)));
}

// An hour's test at a rate climbing from 90 to 170 bpm, saved at every 3-min
// stage change as the live test saves it: each beat appends to the heart-rate,
// METs and per-lead ST trends; each stage closes with its per-stage values and
// a reading. Each save is the document written fresh, byte for byte, though it
// formats only what the stage added.
TEST_F(StudyDocumentTest, AnHourLongTestSavedAtEveryStageChangeIsTheDocumentWrittenFresh)
{
    // Twenty stages of 180 s make 3,600 s, the hour over which the rate climbs.
    constexpr int kLeads = 13;
    constexpr int kStages = 20;
    constexpr double kStageSec = 180;
    TErgoStudy study;
    fillSmallStudy(study);
    TErgoResultSet& results = *study.getResultSet();
    double timeSec = 0;
    for (int stage = 0; stage < kStages; ++stage) {
        const double mets = 1.0 + 0.6 * stage;
        // The last beat of a stage may land just past its end. Time is not set back to the
        // boundary, so the next stage goes on from that beat and none is lost or doubled.
        for (; timeSec < (stage + 1) * kStageSec;) {
            // The rate is linear in time, 90 at the start and 130 halfway. Averaging 130 beats a
            // minute over 60 minutes gives the 7,800 points expected at the end.
            const double rate = 90.0 + 80.0 * timeSec / (kStages * kStageSec);
            timeSec += 60.0 / rate;
            results.bpmTrend().add(timeSec, rate);
            results.metsTrend().add(timeSec, mets);
            for (int lead = 0; lead < kLeads; ++lead) {
                // Lead 0's level stays a negative zero.
                results.stLevelTrend(lead).add(timeSec, -0.01 * lead * (1.0 + std::sin(timeSec)));
                results.stSlopeTrend(lead).add(timeSec, 0.3 * std::cos(timeSec * (lead + 1)));
            }
        }
        // Resizing before setting keeps the array exactly as long as the number of closed stages.
        // It matters at stage 0, where the arrays may still hold the small study's values: the
        // heart rate's three are cut to one.
        results.metsPerStage().resize(stage + 1);
        results.metsPerStage().setValue(stage, mets);
        for (int lead = 0; lead < kLeads; ++lead)
            for (TValueArray* perStage : {&results.stLevelPerStage(lead), &results.stSlopePerStage(lead)}) {
                perStage->resize(stage + 1);
                perStage->setValue(stage, -0.05 * lead + 0.001 * stage);
            }
        const double systolic = 120.0 + 3.0 * stage;
        // The heart rate of the stage is the trend's last value. Index count - 1 is valid because
        // the loop above has already added beats.
        for (auto [perStage, value] :
             {std::pair{&results.sysBpPerStage(), systolic}, std::pair{&results.diaBpPerStage(), 80.0},
              std::pair{&results.bpmPerStage(), results.bpmTrend().getValue(results.bpmTrend().getCount() - 1)}}) {
            perStage->resize(stage + 1);
            perStage->setValue(stage, value);
        }
        // The pressure trends gain one point per stage, unlike the beat-by-beat trends, so a save
        // meets both long and short additions.
        results.sysBpTrend().add(timeSec, systolic);
        results.diaBpTrend().add(timeSec, 80.0);
        // Inserting at the current count appends the stage. The protocol therefore changes between
        // saves as well, not just the results.
        TErgoProtocolStage& stored = study.getProtocol()->insertStage(study.getProtocol()->getStageCount());
        stored.setPhase(TErgoProtocolStage::EXERCISE);
        stored.setDuration(kStageSec);

        // ASSERT stops at the first stage that differs. Later documents contain the same points,
        // so going on would mostly repeat the failure with ever larger files.
        ASSERT_TRUE(StudyDocument::writeStudyFile(path(), smallStudyRecord(), &study)) << "stage " << stage;
        ASSERT_TRUE(sameBytes(readFileBytes(path()), freshDocumentBytes(study))) << "stage " << stage;
    }
    // An hour's beats: 7,800 points in each of the 28 trends.
    EXPECT_EQ(results.stSlopeTrend(kLeads - 1).getCount(), 7800);
}

TEST_F(StudyDocumentTest, TheGoldenDocumentReadsBackWhole)
{
    // Starts from the stored bytes and not from a document just written, so an error that writer
    // and reader share cannot cancel itself out.
    writeBytes(path(), goldenBytes("00000012.study"));

    TErgoStudy study;
    ASSERT_TRUE(StudyDocument::readStudyXml(path(), &study));
    const TErgoProtocol& protocol = *study.getProtocol();
    EXPECT_EQ(protocol.getType(), TErgoProtocol::TREADMILL);
    EXPECT_STREQ(protocol.getName(), "Bruce modificado");
    ASSERT_EQ(protocol.getStageCount(), 2);
    EXPECT_DOUBLE_EQ(protocol.getStage(1).getDuration(), 183.4);
    EXPECT_DOUBLE_EQ(protocol.getStage(1).getParameter("speed", "km/h"), 2.7);
    EXPECT_STREQ(protocol.getStage(1).getComment(), "Primera etapa");
    ASSERT_EQ(study.getRiskFactors().size(), 2u);
    EXPECT_EQ(study.getRiskFactors()[0].name, "Hipertensión");
    EXPECT_EQ(study.getRiskFactors()[1].comment, "Dejó");
    TErgoResultSet& results = *study.getResultSet();
    EXPECT_EQ(results.maxBpm().getValue(), 172.0);
    // Six significant digits, as "%g" writes them.
    EXPECT_EQ(results.maxMets().getValue(), 10.1235);
    EXPECT_THAT(valuesOf(results.bpmPerStage()), ElementsAre(120.0, 130.0, 140.0));
    EXPECT_THAT(valuesOf(results.stLevelPerStage(1)), ElementsAre(-0.05, 1.23457));
    EXPECT_THAT(pointsOf(results.bpmTrend()), ElementsAre(std::pair(0.5, 88.0), std::pair(1.25, 91.5)));
    EXPECT_THAT(valuesOf(results.dpPerStage()), IsEmpty());

    // loadStudyFile fills the record of study fields, while readStudyXml above fills the study's
    // protocol, risk factors and results. Both read the same file, and neither needs the other to
    // have run first.
    Ergo::StudyData record;
    ASSERT_TRUE(StudyDocument::loadStudyFile(path(), record));
    EXPECT_EQ(record, smallStudyRecord());
}

TEST_F(StudyDocumentTest, ADocumentWrittenWithoutAStudyHoldsTheFieldsOnly)
{
    Ergo::StudyData created = smallStudyRecord();
    ASSERT_TRUE(StudyDocument::writeStudyFile(path(), created, nullptr));

    tinyxml2::XMLDocument document;
    ASSERT_EQ(loadXmlFile(path(), document).state, XmlFileState::Loaded);
    EXPECT_EQ(document.RootElement()->FirstChildElement("protocol"), nullptr);
    EXPECT_EQ(document.RootElement()->FirstChildElement("resultSet"), nullptr);
    Ergo::StudyData record;
    ASSERT_TRUE(StudyDocument::loadStudyFile(path(), record));
    // Without a study there is no protocol element, and the record's protocol type comes back
    // empty. Clearing it in the expected record lets one comparison cover all the other fields.
    created.protocolType.clear();
    EXPECT_EQ(record, created);
}

TEST_F(StudyDocumentTest, ResultElementsCarryTheNameFirstThenTheirNumbers)
{
    TValue value(0, "");
    value.setValue(0.000123456789);
    TValueArray array(0, "");
    for (const double number : {120.0, 130.5, 1e7})
        array.setValue(array.getCount(), number);
    TEvent event(0, "");
    event.set(12.5, 3.0, -1.0);
    TEventList list(0, "");
    list.addEvent(event);
    // The same event object is reused. The expected texts show that the list keeps the first event
    // as it was when added, 12.5 with 3 and -1, while the event's own case below shows its last
    // state, 20 with 0.25 and 7.
    event.set(20.0, 0.25, 7.0);
    list.addEvent(event);
    TTrend trend(0, "");
    trend.add(1.0, 2.0);
    const TTrend emptyTrend(0, "");

    // The cases hold references to the results above, so they see each object as it stands when
    // the loop runs, and the virtual kind of each is kept behind TResult.
    const struct {
        const TResult& result;
        const char* expected;
    } cases[] = {
        {value, "<valueResult name=\"R\" value=\"0.000123457\"/>"},
        {array, "<valueArrayResult name=\"R\" count=\"3\"><values>120 130.5 1e+07 </values></valueArrayResult>"},
        {event, "<eventResult name=\"R\" timestamp=\"20\" duration=\"0.25\" value=\"7\"/>"},
        {list,
         "<eventListResult name=\"R\" count=\"2\"><timestamps>12.5 20 </timestamps>"
         "<durations>3 0.25 </durations><values>-1 7 </values></eventListResult>"},
        {trend, "<trendResult name=\"R\" count=\"1\"><timestamps>1 </timestamps><values>2 </values></trendResult>"},
        {emptyTrend, "<trendResult name=\"R\" count=\"0\"><timestamps></timestamps><values></values></trendResult>"},
    };
    for (const auto& writing : cases) {
        tinyxml2::XMLDocument document;
        tinyxml2::XMLElement* element = document.NewElement(StudyDocument::resultElementName(writing.result));
        document.InsertEndChild(element);
        // The name is set by the caller before writeResultSet adds its own attributes. tinyxml2
        // keeps attributes in the order they were added, so swapping the two calls would put the
        // name last and change the document's bytes.
        element->SetAttribute("name", "R");
        StudyDocument::writeResultSet(element, writing.result);
        EXPECT_EQ(printed(element), writing.expected);
    }
}

TEST_F(StudyDocumentTest, ValueArraysTakeTheirCountWithinBounds)
{
    // A count up to the maximum decides the length, cutting surplus values or leaving zeros. A
    // negative, unreadable or missing count gives an empty array. A count above the maximum is not
    // believed, and the length is the number of values present: 2000000 with three values gives
    // three.
    const struct {
        const char* element;
        std::vector<double> expected;
    } cases[] = {
        {"<valueArrayResult count='3'><values>120 130 140 </values></valueArrayResult>", {120, 130, 140}},
        // Elements the values lack read 0, as after a repaired cut.
        {"<valueArrayResult count='5'><values>120 130 140</values></valueArrayResult>", {120, 130, 140, 0, 0}},
        {"<valueArrayResult count='2'><values>120 130 140</values></valueArrayResult>", {120, 130}},
        {"<valueArrayResult count='-4'><values>120 130 140</values></valueArrayResult>", {}},
        {"<valueArrayResult count='x'><values>120</values></valueArrayResult>", {}},
        {"<valueArrayResult><values>120</values></valueArrayResult>", {}},
        {"<valueArrayResult count='2000000'><values>1 2 3</values></valueArrayResult>", {1, 2, 3}},
        {"<valueArrayResult count='99999999999999'><values>1 2</values></valueArrayResult>", {1, 2}},
    };
    for (const auto& reading : cases) {
        // The array starts with eight nines, more than any case expects, so an old element that
        // survived the reading would show either in the length or as a 9.
        TValueArray array(0, "");
        // What the array held before is replaced.
        for (int i = 0; i < 8; ++i)
            array.setValue(i, 9.0);
        readElement(reading.element, array);
        EXPECT_EQ(valuesOf(array), reading.expected) << reading.element;
    }

    // The maximum itself still counts as a valid count, so the single value is followed by zeros
    // up to the full length. This is the boundary next to the 2000000 case above.
    TValueArray full(0, "");
    readElement("<valueArrayResult count='1000000'><values>7</values></valueArrayResult>", full);
    EXPECT_EQ(full.getCount(), StudyDocument::MAX_VALUE_ARRAY_COUNT);
    EXPECT_EQ(full.getValue(0), 7.0);
}

// A document naming one long array again and again with a value each takes
// time for its values, not for the zeros its counts name (before, each
// element filled the whole count: seconds per megabyte).
TEST_F(StudyDocumentTest, RepeatedLongValueArraysCostTheirValuesOnly)
{
    std::string results;
    const std::string element =
        "<valueArrayResult name='BPM_PER_STAGE' count='1000000'><values>7 </values></valueArrayResult>";
    // Each element is 93 bytes long, so 2 MiB hold about 22,500 of them, all naming the same
    // array. Filling each one's count would write over 22 billion elements.
    while (results.size() < (2u << 20))
        results += element;
    writeBytes(path(), documentWithResults(results));
    TErgoStudy study;
    // The clock measures this thread's processor time, so the measurement holds as long as the
    // reading is done on the calling thread.
    const auto start = ThreadCpuClock::now();
    ASSERT_TRUE(StudyDocument::readStudyXml(path(), &study));
    const auto used = ThreadCpuClock::now() - start;
    // Processor time, which a busy computer does not stretch: about 0.2 s, and 10 s with every element filling
    // its count.
    EXPECT_LT(used, std::chrono::seconds(2));
    const TValueArray& array = study.getResultSet()->bpmPerStage();
    EXPECT_EQ(array.getCount(), StudyDocument::MAX_VALUE_ARRAY_COUNT);
    EXPECT_EQ(array.getValue(0), 7.0);
    // The last element of the full length must still read 0: the saving in time may not shorten
    // the array or leave its tail unset.
    EXPECT_EQ(array.getValue(999'999), 0.0);
}

TEST_F(StudyDocumentTest, EventListsAndTrendsTakeCompleteEntriesOfTheirCount)
{
    // The number of events read is the smallest of the count and the lengths of the three lists,
    // with a negative count taken as 0. Three timestamps, two durations and three values give two
    // events, since the third would lack its duration.
    const struct {
        const char* count;
        const char* timestamps;
        const char* durations;
        const char* values;
        std::size_t events;
    } cases[] = {
        {"3", "1 2 3", "10 20 30", "5 6 7", 3},
        {"3", "1 2 3", "10 20", "5 6 7", 2},
        {"3", "1 2 3", "10 20 30", "5", 1},
        {"2", "1 2 3", "10 20 30", "5 6 7", 2},
        {"2147483647", "1 2 3", "10 20 30", "5 6 7", 3},
        {"-1", "1 2 3", "10 20 30", "5 6 7", 0},
        {"3", "", "10 20 30", "5 6 7", 0},
    };
    for (const auto& reading : cases) {
        TEventList list(0, "");
        TEvent earlier(0, "");
        // One event is in the list beforehand, so appending can be told from replacing. It also
        // moves the first event read to index 1, where the checks below look for it.
        list.addEvent(earlier);
        readElement(std::string("<eventListResult count='") + reading.count + "'><timestamps>" + reading.timestamps +
                        "</timestamps><durations>" + reading.durations + "</durations><values>" + reading.values +
                        "</values></eventListResult>",
                    list);
        // Appended after what the list held.
        ASSERT_EQ(list.getCount(), static_cast<int>(reading.events) + 1) << reading.durations << reading.values;
        if (reading.events > 0) {
            EXPECT_EQ(list.getEvent(1)->getTimestamp(), 1.0);
            EXPECT_EQ(list.getEvent(1)->getDuration(), 10.0);
            EXPECT_EQ(list.getEvent(1)->getValue(), 5.0);
        }
    }

    TTrend trend(0, "");
    trend.add(0.0, 1.0);
    // The huge count is merely an upper limit. Three timestamps and two values make two complete
    // points, added after the one the trend already held.
    readElement("<trendResult count='2147483647'><timestamps>1 2 3</timestamps><values>4 5</values></trendResult>",
                trend);
    EXPECT_THAT(pointsOf(trend), ElementsAre(std::pair(0.0, 1.0), std::pair(1.0, 4.0), std::pair(2.0, 5.0)));

    // A missing duration and a value that is not a number both read as 0, and the valid timestamp
    // beside them is kept.
    TEvent event(0, "");
    readElement("<eventResult timestamp='1.5' value='abc'/>", event);
    EXPECT_EQ(event.getTimestamp(), 1.5);
    EXPECT_EQ(event.getDuration(), 0.0);
    EXPECT_EQ(event.getValue(), 0.0);
}

TEST_F(StudyDocumentTest, ResultsOfOtherNamesOrKindsAreSkippedAndTheRestRead)
{
    // The entries to be skipped come first: an unknown name, then two known names under the wrong
    // kind of element. The valid ones after them show that skipping an entry does not end the
    // reading.
    writeBytes(path(), documentWithResults("<valueResult name='NO_SUCH_RESULT' value='1'/>"
                                           "<trendResult name='MAX_BPM' count='1'><timestamps>1</timestamps>"
                                           "<values>2</values></trendResult>"
                                           "<valueResult name='BPM_TREND' value='3'/>"
                                           "<valueResult name='MAX_SYS_BP' value='181'/>"
                                           "<valueArrayResult name='BPM_PER_STAGE' count='3'>"
                                           "<values>120 130 140 </values></valueArrayResult>"));
    TErgoStudy study;
    ASSERT_TRUE(StudyDocument::readStudyXml(path(), &study));
    TErgoResultSet& results = *study.getResultSet();
    EXPECT_EQ(results.maxBpm().getValue(), 0.0);
    EXPECT_EQ(results.bpmTrend().getCount(), 0);
    EXPECT_EQ(results.maxSysBp().getValue(), 181.0);
    EXPECT_THAT(valuesOf(results.bpmPerStage()), ElementsAre(120.0, 130.0, 140.0));
    // A document without protocol and risk factors leaves the study's own.
    EXPECT_EQ(study.getProtocol()->getStageCount(), 0);
    EXPECT_THAT(study.getRiskFactors(), IsEmpty());
}

// What the cut left stays on disk until the study is saved: a look at the
// study, or a rebuild of the list, never rewrites it.
TEST_F(StudyDocumentTest, ADocumentCutInsideItsLastValuesIsMendedInMemoryAndLeftAsItWas)
{
    const std::string whole = documentWithResults(
        "<valueResult name='MAX_BPM' value='172'/>"
        "<valueArrayResult name='BPM_PER_STAGE' count='5'><values>120 130 140 150 160 </values></valueArrayResult>");
    // The cut falls between two numbers inside the last values element, leaving 120, 130 and 140
    // with no closing tags at all. The count of 5 survives in the attribute, so the mended array
    // is read with two zeros at its end.
    const std::string cut = whole.substr(0, whole.find("150"));
    writeBytes(path(), cut);

    Ergo::StudyData record;
    ASSERT_TRUE(StudyDocument::loadStudyFile(path(), record));
    EXPECT_EQ(record.id, 12);
    EXPECT_EQ(readFileBytes(path()), cut);
    EXPECT_THAT(TraceInTempFolder::tracedText(),
                HasSubstr(": Error detected while parsing the study " + path() + ". Trying to fix the xml file."));

    TErgoStudy study;
    // Filled in when the document had to be mended: length is the size of the text up to the cut,
    // here the whole file, and resultName is the result in which it ended.
    std::optional<StudyDocumentCut> where;
    ASSERT_TRUE(StudyDocument::readStudyXml(path(), &study, &where));
    EXPECT_EQ(study.getResultSet()->maxBpm().getValue(), 172.0);
    EXPECT_THAT(valuesOf(study.getResultSet()->bpmPerStage()), ElementsAre(120.0, 130.0, 140.0, 0.0, 0.0));
    ASSERT_TRUE(where.has_value());
    EXPECT_EQ(where->length, cut.size());
    EXPECT_EQ(where->resultName, "BPM_PER_STAGE");
    EXPECT_EQ(readFileBytes(path()), cut);

    // Uses the whole text and empties where first, so that the cut found above cannot be mistaken
    // for a finding about this document.
    writeBytes(path(), whole);
    where.reset();
    ASSERT_TRUE(StudyDocument::readStudyXml(path(), &study, &where));
    EXPECT_FALSE(where.has_value()) << "a whole document is not cut";
}

TEST_F(StudyDocumentTest, ADocumentCutElsewhereFailsAndStaysByteForByte)
{
    const std::string golden = goldenBytes("00000012.study");
    // The cuts fall before an element, inside a tag, before an attribute's value, and just before
    // the final closing tag. None lies within the numbers of a last result, so even the document
    // that lacks nothing but its closing tag is refused. A text not found would leave the golden
    // document whole, and the checks would then fail.
    for (const char* cutBefore : {"<riskFactorTable", "ionName>", "\"BPM_TREND\"", "</ergoStudy>"}) {
        const std::string cut = golden.substr(0, golden.find(cutBefore));
        writeBytes(path(), cut);
        Ergo::StudyData record;
        EXPECT_FALSE(StudyDocument::loadStudyFile(path(), record)) << cutBefore;
        TErgoStudy study;
        EXPECT_FALSE(StudyDocument::readStudyXml(path(), &study)) << cutBefore;
        EXPECT_EQ(readFileBytes(path()), cut) << cutBefore;
    }
    // The trace gathers the messages of all four rounds, with separate wordings for loading the
    // record and for parsing the study.
    const std::string traced = TraceInTempFolder::tracedText();
    EXPECT_THAT(traced, HasSubstr(": Could not fix the study: " + path()));
    EXPECT_THAT(traced, HasSubstr("Error while loading the study " + path() + "."));
    EXPECT_THAT(traced, HasSubstr("Error while parsing the study " + path() + "."));
}

TEST_F(StudyDocumentTest, TruncatedDocumentsNeverCrashAndAreLeftAsTheyWereUnlessMended)
{
    const std::string golden = goldenBytes("00000012.study");
    // Steps of seven bytes, starting with the empty file, place cuts in tags, attributes and
    // numbers alike. Which cuts can be mended is not listed here; the test requires that both
    // readers agree on it and that a refused document keeps its bytes.
    for (std::size_t length = 0; length < golden.size(); length += 7) {
        const std::string cut = golden.substr(0, length);
        writeBytes(path(), cut);
        Ergo::StudyData record;
        TErgoStudy study;
        const bool loaded = StudyDocument::loadStudyFile(path(), record);
        EXPECT_EQ(StudyDocument::readStudyXml(path(), &study), loaded) << length;
        if (!loaded) {
            EXPECT_EQ(readFileBytes(path()), cut) << length;
        }
    }
}

TEST_F(StudyDocumentTest, DamagedAndForeignDocumentsAreRefused)
{
    // The contents are std::string because one of them has a NUL in the middle: it is inserted at
    // index 10, right after the root element's name, and a plain C string would end there. The
    // last case is well-formed XML that has no root element.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a NUL byte", documentWithResults("").insert(10, 1, '\0')},
        {"no XML", "\x89PNG\r\n\x1a\n binary"},
        {"another document", "<studyTable version='1'><study id='12'/></studyTable>"},
        {"no element", "<!-- nothing -->"},
    };
    for (const auto& damaged : cases) {
        writeBytes(path(), damaged.bytes);
        Ergo::StudyData record;
        TErgoStudy study;
        EXPECT_FALSE(StudyDocument::loadStudyFile(path(), record)) << damaged.what;
        EXPECT_FALSE(StudyDocument::readStudyXml(path(), &study)) << damaged.what;
        EXPECT_EQ(readFileBytes(path()), damaged.bytes) << damaged.what;
    }

    // Refusals that do not come from the contents: no such file, a folder in the file's place, and
    // a null study, even though the document is a good one.
    Ergo::StudyData record;
    TErgoStudy study;
    EXPECT_FALSE(StudyDocument::loadStudyFile(path("00000013.study"), record));
    std::filesystem::create_directory(path("00000014.study"));
    EXPECT_FALSE(StudyDocument::readStudyXml(path("00000014.study"), &study));
    writeBytes(path(), goldenBytes("00000012.study"));
    EXPECT_FALSE(StudyDocument::readStudyXml(path(), nullptr));
}

TEST_F(StudyDocumentTest, AFailedSaveAnswersFalseKeepsTheOldDocumentAndWritesTheDump)
{
    const std::string old = goldenBytes("00000012.study");
    writeBytes(path(), old);
    // Each "&" takes five bytes in the document and one in the dump: a size
    // limit with room for the trace and twice the comments fails the document only.
    const std::size_t traced = TraceInTempFolder::tracedText().size();
    Ergo::StudyData record = smallStudyRecord();
    // Making the comments at least as long as the trace keeps the limit between the two sizes.
    // With an empty trace they are 262,144 characters and the limit is 524,288 bytes; the document
    // needs over 1,310,720 and fails, while the dump needs little more than 262,144 and fits.
    record.comments = std::string(std::max<std::size_t>(traced, 256 * 1024), '&');
    // The size limit is set in the child, so the test itself can go on writing files. The child
    // reports by number: 1 if the save succeeded after all, 2 if it failed without a trace
    // message, 0 if all went as expected.
    const int code = runInChild([&] {
        limitFileSize(traced + 2 * record.comments.size());
        TErgoStudy study;
        fillSmallStudy(study);
        if (StudyDocument::writeStudyFile(path(), record, &study)) return 1;
        const bool diagnosed =
            TraceInTempFolder::tracedText().find(": Error while saving study: " + path()) != std::string::npos;
        return diagnosed ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(readFileBytes(path()) == old);
    const std::string dump = readFileBytes(path() + ".raw");
    EXPECT_THAT(dump.substr(0, 22), Eq("study:  \r\n    id: 12\r\n"));
    // The dump holds the comments unescaped, each "&" as one byte, which is what lets it fit where
    // the document did not.
    EXPECT_NE(dump.find("\r\n    comments:" + record.comments + "\r\n"), std::string::npos);
    EXPECT_NE(dump.find("values:120 130 140 \r\n"), std::string::npos);
    // Listing the folder shows that the failed save left no partial file beside the old document
    // and the dump. The names are sorted because directory iteration has no defined order.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("00000012.study", "00000012.study.raw"));
}

// The reason of a failed save names the dump where one was written, so the user knows where the study was kept,
// and only then.
TEST_F(StudyDocumentTest, AFailedSavesReasonNamesTheDumpOnlyWhenItWasWritten)
{
    const struct {
        const char* name;
        bool withStudy;
        bool dumpBlocked;
        bool dumpNamed;
    } cases[] = {
        {"the dump written", true, false, true},
        {"the dump's place taken by a folder", true, true, false},
        {"no study to dump", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so a dump written by one case cannot be taken for
        // that of the next.
        TempFolder place;
        const std::string document = place.file("00000012.study");
        const std::string dump = document + ".raw";
        // A folder in the document's place: the new file cannot be renamed over it, not even by root.
        std::filesystem::create_directories(document + "/in the way");
        // A folder with something in it blocks the dump in the same way as the document.
        if (c.dumpBlocked) std::filesystem::create_directories(dump + "/in the way");
        TErgoStudy study;
        fillSmallStudy(study);
        std::string failure;
        EXPECT_FALSE(
            StudyDocument::writeStudyFile(document, smallStudyRecord(), c.withStudy ? &study : nullptr, &failure));
        EXPECT_THAT(failure, HasSubstr(document));
        const std::string named = "\nEl estudio se ha guardado como texto en '" + dump + "'.";
        // Comparing the two booleans checks both directions: the sentence must end the reason when
        // a dump exists and must be absent otherwise. The next check confirms that the dump really
        // is, or is not, a regular file.
        EXPECT_EQ(failure.ends_with(named), c.dumpNamed) << failure;
        EXPECT_EQ(std::filesystem::is_regular_file(dump), c.dumpNamed);
        if (!c.dumpNamed) {
            EXPECT_THAT(failure, Not(HasSubstr(".raw")));
        }
    }
}

TEST_F(StudyDocumentTest, StudiesComeFromTheStudyDocumentsInNameOrder)
{
    const auto study = [](int id, int patientId) {
        Ergo::StudyData record = smallStudyRecord();
        record.id = id;
        record.patientId = patientId;
        return record;
    };
    // Study 3 is written before study 1, so the order of creation differs from the expected order
    // by name. Study 1 holds patient 7, yet must be listed with patient 1, as its file name says.
    ASSERT_TRUE(StudyDocument::writeStudyFile(path("00000003.study"), study(3, 3), nullptr));
    ASSERT_TRUE(StudyDocument::writeStudyFile(path("00000001.study"), study(1, 7), nullptr));
    // Holding another number, it is listed as named, or its record would lead to another study's files.
    ASSERT_TRUE(StudyDocument::writeStudyFile(path("00000010.study"), study(4, 4), nullptr));
    // Cut inside its last values, this document can be mended and is therefore listed. Number 2
    // below ends inside a tag, is refused, and is missing from the list.
    const std::string inValues =
        documentWithResults("<valueArrayResult name='BPM_PER_STAGE' count='3'><values>120 130 </values>");
    writeBytes(path("00000012.study"), inValues.substr(0, inValues.find("130")));
    const std::string damaged = "<ergoStudy version='1' id='2'><patientId>2</pat";
    writeBytes(path("00000002.study"), damaged);
    std::filesystem::create_directory(path("00000011.study"));
    // All of these are copies of a valid document, so their names alone keep them out. A name
    // counts when it is exactly eight digits followed by a lower-case ".study"; seven or nine
    // digits, letters, other endings and added suffixes do not.
    for (const char* stray : {"00000004.study.tmp.AbC123", "00000005.study.damaged-20240101-000000", "0000006.study",
                              "000000007.study", "abcdefgh.study", "00000008.STUDY", "00000009.ecg", "STUDIES"})
        std::filesystem::copy_file(path("00000003.study"), path(stray));

    std::vector<int> ids;
    for (const Ergo::StudyData& listed : StudyDocument::studiesFromStudyFiles(folder.path())) {
        ids.push_back(listed.id);
        EXPECT_EQ(listed.patientId, listed.id);
    }
    EXPECT_THAT(ids, ElementsAre(1, 3, 10, 12));
    EXPECT_EQ(readFileBytes(path("00000002.study")), damaged);

    // A folder that does not exist raises an exception, so a caller can tell it from a folder
    // without studies.
    EXPECT_THROW(StudyDocument::studiesFromStudyFiles(folder.file("missing")), Exception);
}

}  // namespace

}  // namespace study_document_test
