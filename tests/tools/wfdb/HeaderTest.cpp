/*
 * Feeds header texts to parseHeader and checks the fields, the defaults and the refusals. No files
 * are touched: the second argument is just the name that error messages begin with. The first
 * three tests go from a complete header through unusual but valid layouts to one with nearly all
 * optional fields left out. The last runs a table of malformed texts and looks for the reason in
 * the exception's message.
 */
#include "wfdb/Header.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Exception.h"

namespace header_test {

namespace {

using testing::HasSubstr;
using wfdb::parseHeader;

TEST(HeaderTest, ReadsEveryFieldOfAnMitdbHeaderWithCrLfLines)
{
    // The gain field is a bare 200, with neither baseline nor units, so the baseline of 1024 comes
    // from the ADC zero and the units fall back to mV. A carriage return left on the line would
    // show up in the descriptions and comments.
    const wfdb::Header header = parseHeader(
        "100 2 360 650000\r\n"
        "100.dat 212 200 11 1024 995 -22131 0 MLII\r\n"
        "100.dat 212 200 11 1024 1011 20052 0 V5\r\n"
        "# 69 M 1085 1629 x1\r\n"
        "# Aldomet, Inderal\r\n",
        "100.hea");
    EXPECT_EQ(header.recordName, "100");
    EXPECT_EQ(header.samplingFrequencyHz, 360);
    EXPECT_EQ(header.samplesPerSignal, 650000);
    ASSERT_EQ(header.signals.size(), 2u);
    const wfdb::SignalDescription& first = header.signals[0];
    EXPECT_EQ(first.fileName, "100.dat");
    EXPECT_EQ(first.format, 212);
    EXPECT_EQ(first.byteOffset, 0);
    EXPECT_EQ(first.gain, 200);
    EXPECT_EQ(first.baseline, 1024);
    EXPECT_EQ(first.units, "mV");
    EXPECT_EQ(first.adcResolution, 11);
    EXPECT_EQ(first.adcZero, 1024);
    EXPECT_EQ(first.initialValue, 995);
    EXPECT_EQ(first.checksum, -22131);
    EXPECT_EQ(first.blockSize, 0);
    EXPECT_EQ(first.description, "MLII");
    EXPECT_EQ(header.signals[1].description, "V5");
    EXPECT_EQ(header.signals[1].checksum, 20052);
    EXPECT_THAT(header.comments, testing::ElementsAre("69 M 1085 1629 x1", "Aldomet, Inderal"));
}

TEST(HeaderTest, AcceptsLfLinesNoFinalLineEndBlankLinesAndDescriptionsWithBlanks)
{
    // The frequency field 1000/100(3) must yield 1000, with the part from the slash on left out.
    // The second signal line stops after the ADC zero, so initial value and checksum stay unset
    // instead of becoming 0, which would be a value to check the samples against.
    const wfdb::Header header = parseHeader(
        "# leading comment\n"
        "\n"
        "rec 2 1000/100(3) 38400 10:11:12 01/02/2003\n"
        "   \n"
        "rec.dat 16 2000(-5)/uV 16 0 -489 -8337 0 lead  one\t\n"
        "# between the signal lines\n"
        "rec.xyz 16+512 2000 16 7",
        "rec.hea");
    EXPECT_EQ(header.samplingFrequencyHz, 1000);
    EXPECT_EQ(header.samplesPerSignal, 38400);
    ASSERT_EQ(header.signals.size(), 2u);
    EXPECT_EQ(header.signals[0].baseline, -5);
    EXPECT_EQ(header.signals[0].units, "uV");
    // Blanks inside a description are kept, here two in a row, while the tab at its end is
    // dropped.
    EXPECT_EQ(header.signals[0].description, "lead  one");
    EXPECT_EQ(header.signals[1].byteOffset, 512);
    EXPECT_EQ(header.signals[1].baseline, 7) << "baseline defaults to ADC zero";
    EXPECT_FALSE(header.signals[1].initialValue.has_value());
    EXPECT_FALSE(header.signals[1].checksum.has_value());
    EXPECT_EQ(header.signals[1].description, "");
    EXPECT_THAT(header.comments, testing::ElementsAre("leading comment", "between the signal lines"));
}

TEST(HeaderTest, MissingOptionalFieldsTakeTheirDefaults)
{
    // The gain field 0/ has an empty unit after the slash, and both parts take their defaults.
    // 16x1:0 spells out one sample per frame and no skew, so it is accepted, whereas 16x2 and
    // 212:3 are refused below.
    const wfdb::Header header = parseHeader("rec 3\na.dat 212\na.dat 212 0/\nb.dat 16x1:0 100.5\n", "rec.hea");
    EXPECT_EQ(header.samplingFrequencyHz, 250);
    EXPECT_EQ(header.samplesPerSignal, 0);
    const wfdb::SignalDescription& bare = header.signals[0];
    EXPECT_EQ(bare.gain, 200);
    EXPECT_EQ(bare.units, "mV");
    // The default resolution follows the format: 12 bits for 212, and 16 bits for the third signal
    // in format 16.
    EXPECT_EQ(bare.adcResolution, 12);
    EXPECT_EQ(bare.adcZero, 0);
    EXPECT_EQ(bare.baseline, 0);
    EXPECT_EQ(header.signals[1].gain, 200) << "gain 0 means uncalibrated";
    EXPECT_EQ(header.signals[1].units, "mV");
    EXPECT_EQ(header.signals[2].gain, 100.5);
    EXPECT_EQ(header.signals[2].adcResolution, 16);
}

TEST(HeaderTest, RefusesMalformedHeadersWithTheFileLineAndReason)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Lines are counted from 1 and signals from 0. A number too long for the integer type, such as
    // 99999999999999999999, is reported as not an integer, while 99999999999 is read and then
    // found out of range. Too many signal lines are refused at the first surplus one, but too few
    // can only be noticed at the end, so that message has no line number. Signals that share a
    // file must be consecutive and agree in format and byte offset.
    const Case cases[] = {
        {"", "h.hea: no record line"},
        {"# only a comment\n", "h.hea: no record line"},
        {"rec\n", "h.hea line 1: record line has no number of signals"},
        {"rec two\n", "h.hea line 1: number of signals 'two' is not an integer"},
        {"rec -1\n", "h.hea line 1: number of signals -1 is outside 0..4096"},
        {"rec 99999999999999999999\n", "number of signals '99999999999999999999' is not an integer"},
        {"rec 1 0\n", "h.hea line 1: sampling frequency 0 is not above 0"},
        {"rec 1 -360\n", "sampling frequency -360 is not above 0"},
        {"rec 1 nan\n", "sampling frequency 'nan' is not a number"},
        {"rec 1 fast\n", "sampling frequency 'fast' is not a number"},
        {"rec 1 360 -5\n", "number of samples -5 is outside"},
        {"rec/3 1 360\n", "multi-segment record 'rec/3' is not supported"},
        {"rec 2 360 10\na.dat 16\n", "h.hea: the record line declares 2 signals but there are 1 signal lines"},
        {"rec 1 360 10\na.dat\n", "h.hea line 2: signal line has no format"},
        {"rec 1\na.dat 80\n", "h.hea line 2: signal format 80 is not supported (only 16 and 212)"},
        {"rec 1\na.dat abc\n", "signal format 'abc' is not understood"},
        {"rec 1\na.dat 16y2\n", "signal format '16y2' is not understood"},
        {"rec 1\na.dat 16+\n", "signal format '16+' is not understood"},
        {"rec 1\na.dat 16+-4\n", "signal format '16+-4' is not understood"},
        {"rec 1\na.dat 16x2\n", "several samples per frame are not supported"},
        {"rec 1\na.dat 212:3\n", "a skew is not supported"},
        {"rec 1\n- 16\n", "signals read from standard input ('-') are not supported"},
        {"rec 1\na.dat 16 200(1024\n", "gain field '200(1024' has no ')' after its baseline"},
        {"rec 1\na.dat 16 200(x)/mV\n", "baseline 'x' is not an integer"},
        {"rec 1\na.dat 16 200(0)mV\n", "gain field '200(0)mV' is not understood"},
        {"rec 1\na.dat 16 inf\n", "gain 'inf' is not a number"},
        {"rec 1\na.dat 16 200 40\n", "ADC resolution 40 is outside 0..32"},
        {"rec 1\na.dat 16 200 16 0 99999999999\n", "initial value 99999999999 is outside"},
        {"rec 1\na.dat 16 200 16 0 0 1.5\n", "checksum '1.5' is not an integer"},
        {"rec 1\na.dat 16 200 16 0 0 0 -1\n", "block size -1 is outside"},
        {"rec 1\na.dat 16\nb.dat 16\n", "h.hea line 3: more signal lines than the 1 signals the record line declares"},
        {"rec 3\na.dat 16\nb.dat 16\na.dat 16\n",
         "signal 2 names a.dat again after other files; the signals of one file must be on consecutive lines"},
        {"rec 2\na.dat 16\na.dat 212\n", "h.hea: signals 0 and 1 share a.dat but differ in format or byte offset"},
        {"rec 2\na.dat 16\na.dat 16+2\n", "signals 0 and 1 share a.dat but differ in format or byte offset"},
    };
    for (const Case& c : cases) {
        try {
            parseHeader(c.text, "h.hea");
            // Reached when parseHeader did not throw. ADD_FAILURE records this and lets the loop
            // go on, so one run reports all the cases that fail.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Exception& e) {
            EXPECT_THAT(e.message(), HasSubstr(c.message)) << c.text;
        }
    }
}

}  // namespace

}  // namespace header_test
