// The drawing-data texts of the strip objects: the items as written, a round
// trip of every field, and malformed texts refused whole.

#include <gtest/gtest.h>

#include <cmath>

#include "reports/codec/DrawingDataReader.h"
#include "reports/codec/DrawingDataWriter.h"
#include "reports/codec/StripData.h"

namespace strip_data_test {

namespace {

using namespace std::string_literals;

// Checks the text form of strip data at two levels: single items through DrawingDataWriter and
// DrawingDataReader, then whole strips through the striptext functions. Items follow one another,
// each closed by a blank, and texts also by the byte A8, so a reader depends on order and on
// counts given ahead. filledStrip supplies the strip that most of the round trips start from and
// that the malformed texts are cut from; a read gives an optional pair of the strip and its
// class's own fields, empty when refused.
TEST(DrawingDataWriterTest, ItemsAreWrittenAsTheTextsRulesSay)
{
    struct Case {
        std::function<void(DrawingDataWriter&)> write;
        std::string expected;
    };
    // Reals carry up to 20 significant digits without trailing zeros, so 10.0 is "10" while 0.1
    // shows the double's exact neighbour. Texts go from UTF-8 to one byte a character: ñ becomes
    // F1. The expected literal is split after \xF1 because the following a would be read as
    // another hex digit.
    const Case cases[] = {
        {[](DrawingDataWriter& w) { w.integer(-1916); }, "-1916 "},
        {[](DrawingDataWriter& w) { w.boolean(true), w.boolean(false); }, "1 0 "},
        {[](DrawingDataWriter& w) { w.real(10.0); }, "10 "},
        {[](DrawingDataWriter& w) { w.real(0.5); }, "0.5 "},
        {[](DrawingDataWriter& w) { w.real(0.1); }, "0.10000000000000000555 "},
        {[](DrawingDataWriter& w) { w.real(-1e300); }, "-1.0000000000000000525e+300 "},
        {[](DrawingDataWriter& w) { w.text("aVR con blancos"); }, "aVR con blancos\xA8 "},
        {[](DrawingDataWriter& w) { w.text("Presencia de señal"); },
         "Presencia de se\xF1"
         "al\xA8 "},
        {[](DrawingDataWriter& w) { w.text(""); }, "\xA8 "},
        // The item's own end byte written as a blank, or it would end the item early.
        {[](DrawingDataWriter& w) { w.text("V¨1"); }, "V 1\xA8 "},
    };
    for (const Case& c : cases) {
        DrawingDataWriter writer;
        c.write(writer);
        EXPECT_EQ(writer.bytes(), c.expected);
    }
}

TEST(DrawingDataReaderTest, CountsMustFitTheTextThatRemainsAndTheirCap)
{
    struct Case {
        std::string text;
        std::size_t bytesPerItem, cap;
        bool ok;
    };
    // After "3 " six bytes remain, room for 3 × 2, but not for the 4 × 2 of the next case. The 34
    // blanks hold 17 items of 2 bytes exactly, so there the cap alone refuses. 2147483648 is one
    // past the largest 32-bit int, and a cap of SIZE_MAX would let it through.
    const Case cases[] = {
        {"3 1 2 3 ", 2, 16, true},
        {"4 1 2 3 ", 2, 16, false},                    // one item more than the text holds
        {"17 " + std::string(34, ' '), 2, 16, false},  // beyond the cap
        {"-1 ", 1, 16, false},
        {"2147483648 ", 1, SIZE_MAX, false},
        {"x ", 1, 16, false},
    };
    for (const Case& c : cases) {
        DrawingDataReader reader(c.text);
        const std::size_t count = reader.count(c.bytesPerItem, c.cap);
        EXPECT_EQ(reader.ok(), c.ok) << c.text;
        if (!c.ok) {
            // A refused count gives 0, so a container sized from it before ok() is checked stays
            // empty.
            EXPECT_EQ(count, 0u) << c.text;
        }
    }
}

StripData filledStrip()
{
    StripData data;
    data.channelCount = 2;
    data.sampleCount = 3;
    // The extremes of 16 bits. MalformedTextsAreRefusedWhole cuts off the leading "-32768 0 ",
    // this first sample and its flag, by length, so both must stay first.
    data.samples = {{-32768, 0, 32767}, {5, -6, 7}};
    data.saturated = {{0, 1, 1}, {0, 0, 0}};
    data.hasSaturation = true;
    data.beats = {{1.25, 0.75}, {2.0, 0.1}};
    data.pacemakerPulses = {0.5, 1.5, 2.5};
    data.sampleRate = 1000;
    data.bits = 12;
    data.minValue = -5.12;
    data.maxValue = 5.12;
    data.leadNames = {"Derivación con blancos de 31 ch", "V¨5"};
    data.startTime = 65.0;
    data.duration = 7.45;
    data.baselineShift = -0.5;
    data.amplitudeScale = 2;
    data.timeOrigin = 46086.395;
    return data;
}

TEST(StripDataTest, EveryFieldSurvivesTheTextOfEachClass)
{
    const StripData data = filledStrip();
    // The limit of 31 counts characters as written, one byte each, so this name must come back
    // whole despite its 32 bytes in memory.
    ASSERT_EQ(data.leadNames[0].size(), 32u);  // 31 characters, "ó" two bytes
    StripData expected = data;
    // The ¨ would be written as the end byte A8, so it goes out as a blank: the one expected
    // difference.
    expected.leadNames[1] = "V 5";

    // Alternating values make a swap of two neighbouring flags show.
    const EcgStripFlags flags{true, false, true, false, true};
    const auto ecg = striptext::readEcg(striptext::writeEcg(data, flags));
    ASSERT_TRUE(ecg);
    EXPECT_EQ(ecg->first, expected);
    EXPECT_EQ(ecg->second, flags);

    const SignalStripFields fields{true, true, "Presencia de señal saturada"};
    const auto signal = striptext::readSignal(striptext::writeSignal(data, fields));
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->first, expected);
    EXPECT_EQ(signal->second, fields);
}

TEST(StripDataTest, LongTextItemsAreCutToTheirFieldsLength)
{
    StripData data = filledStrip();
    data.leadNames[0] = std::string(40, 'a');
    const SignalStripFields fields{false, false, std::string(60, 'b')};
    const auto read = striptext::readSignal(striptext::writeSignal(data, fields));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->first.leadNames[0], std::string(31, 'a'));
    EXPECT_EQ(read->first.leadNames[1], "V 5");
    EXPECT_EQ(read->second.saturationLabel, std::string(49, 'b'));
    // A number still in its place shows that the cuts did not put the reader out of step.
    EXPECT_EQ(read->first.startTime, 65.0);
}

TEST(StripDataTest, MalformedTextsAreRefusedWhole)
{
    const std::string good = striptext::writeSignal(filledStrip(), {false, false, "x"});
    // Without this check the refusals below could all come from a bad starting text.
    ASSERT_TRUE(striptext::readSignal(good));
    // Drops the lead and sample counts by length, which holds while filledStrip has 2 leads and 3
    // samples. The cases then put other counts in front.
    const std::string tail = good.substr(std::string("2 3 ").size());
    const std::string cases[] = {
        "",
        "-1 3 " + tail,                                                  // a negative count
        "2 2147483647 " + tail,                                          // more samples than the text holds
        "10000 3 " + tail,                                               // ten thousand leads
        "2 3 -32769 0 " + tail.substr(std::string("-32768 0 ").size()),  // a sample beyond 16 bits
        "2 3 -32768 2 " + tail.substr(std::string("-32768 0 ").size()),  // a Boolean that is none
        "2 x " + tail,                                                   // letters for a number
        good.substr(0, good.size() / 2),                                 // cut in the middle
        good.substr(0, good.size() - 3),                                 // the label's end byte missing
        good.substr(0, good.find('\xA8')) + " " + good.substr(good.find('\xA8') + 1),  // a lead name never ends
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(striptext::readSignal(text)) << text.substr(0, 60);
    EXPECT_FALSE(striptext::readEcg(good));  // another class's text
}

TEST(StripDataTest, ASampleCountWithoutLeadsNeedsNoRoomInTheText)
{
    StripData data;
    // With no leads there are 0 × 90 samples to write, so the count must be accepted although no
    // items follow for it.
    data.sampleCount = 90;
    const auto read = striptext::readSignal(striptext::writeSignal(data, {}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->first, data);
}

TEST(StripDataTest, NonFiniteNumbersReadBackAsTheyWereWritten)
{
    StripData data = filledStrip();
    data.startTime = std::nan("");
    data.duration = INFINITY;
    data.amplitudeScale = 1e300;
    const auto read = striptext::readEcg(striptext::writeEcg(data, {}));
    ASSERT_TRUE(read);
    // NaN is unequal to itself, so comparing the whole strips would fail even after a correct
    // read; the fields are checked one by one.
    EXPECT_TRUE(std::isnan(read->first.startTime));
    EXPECT_EQ(read->first.duration, INFINITY);
    EXPECT_EQ(read->first.amplitudeScale, 1e300);
}

}  // namespace

}  // namespace strip_data_test
