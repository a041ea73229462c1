/*
 * Checks writeRecord byte for byte against an expected header and sample file, then by reading its
 * output back with readRecord. Most tests start from the small signals of twoSignals(), whose
 * values touch the limits of format 16. Refusals are tried on a folder that already holds a good
 * record, which must come through unchanged. The last test covers toAdc, which turns physical
 * values into the integers a signal is written with.
 */
#include "wfdb/RecordWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Exception.h"
#include "support/TempFolder.h"
#include "wfdb/Record.h"

namespace record_writer_test {

namespace {

using testing::HasSubstr;

std::vector<wfdb::SignalToWrite> twoSignals()
{
    // The samples include 32767, -32767 and -32768, the last being the mark for a missing sample,
    // which the writer must accept and store as it is.
    return {{"II", "mV", 1000, 0, {100, -200, 32767}}, {"V5 chest", "uV", 2.5, 10, {-32767, 0, -32768}}};
}

TEST(RecordWriterTest, WritesTheExpectedHeaderAndInterleavedLittleEndianSamples)
{
    TempFolder folder;
    wfdb::writeRecord(folder.path(), "syn", 500, twoSignals(), {"generated"});
    // Initial value and checksum are worked out from the samples: 100 - 200 + 32767 = 32667, and
    // -32767 + 0 - 32768 = -65535, which is 1 modulo 65536. The ADC zero stays 0, and the baseline
    // goes in parentheses after the gain.
    EXPECT_EQ(readFileBytes(folder.file("syn.hea")),
              "syn 2 500 3\r\n"
              "syn.dat 16 1000(0)/mV 16 0 100 32667 0 II\r\n"
              "syn.dat 16 2.5(10)/uV 16 0 -32767 1 0 V5 chest\r\n"
              "# generated\r\n");
    // Samples go frame by frame, one of each signal in turn: 100, -32767, -200, 0, 32767, -32768.
    // The length of 12 is given because the literal holds NUL bytes.
    EXPECT_EQ(readFileBytes(folder.file("syn.dat")),
              std::string("\x64\x00\x01\x80\x38\xFF\x00\x00\xFF\x7F\x00\x80", 12));
}

TEST(RecordWriterTest, ReadsBackWhatItWrote)
{
    TempFolder folder;
    std::vector<wfdb::SignalToWrite> signals = twoSignals();
    signals[0].samples.resize(5000);
    signals[1].samples.resize(5000);
    // The first three samples stay those of twoSignals(). The formula wraps at 65535 and so stays
    // within -32767..32767, sweeping that range more than twice over the 5000 samples.
    for (int k = 3; k < 5000; ++k) {
        signals[0].samples[static_cast<std::size_t>(k)] = (k * 37) % 65535 - 32767;
        signals[1].samples[static_cast<std::size_t>(k)] = -k;
    }
    wfdb::writeRecord(folder.path(), "syn", 257.5, signals);

    const wfdb::Record record = wfdb::readRecord(folder.file("syn"));
    EXPECT_EQ(record.header.recordName, "syn");
    EXPECT_EQ(record.header.samplingFrequencyHz, 257.5);
    EXPECT_EQ(record.length(), 5000);
    ASSERT_EQ(record.signalCount(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        EXPECT_EQ(record.samples[s], signals[s].samples) << s;
        EXPECT_EQ(record.header.signals[s].gain, signals[s].gain);
        EXPECT_EQ(record.header.signals[s].baseline, signals[s].baseline);
        EXPECT_EQ(record.header.signals[s].units, signals[s].units);
        EXPECT_EQ(record.header.signals[s].description, signals[s].description);
    }
    // The second signal has gain 2.5 and baseline 10, so 35 becomes (35 - 10) / 2.5 = 10.
    EXPECT_DOUBLE_EQ(record.toPhysical(1, 35), 10.0);
    EXPECT_TRUE(std::isnan(record.toPhysical(1, -32768)));
}

TEST(RecordWriterTest, RefusesBadInputBeforeWritingAndKeepsTheOldRecord)
{
    struct Case {
        const char* name;
        std::string recordName;
        double frequencyHz;
        void (*spoil)(std::vector<wfdb::SignalToWrite>&);
        const char* message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each spoil function makes one change to a fresh copy of the good signals; nullptr means that
    // the record name or frequency is the bad input. The lambdas capture nothing, which is what
    // lets them convert to a plain function pointer. The limit of 4096 signals matches the one
    // parseHeader enforces, so the writer does not produce a header that its own reader would
    // refuse.
    const Case cases[] = {
        {"name with a slash", "../syn", 500, nullptr, "record ../syn: the name may only hold letters, digits and '_'"},
        {"empty name", "", 500, nullptr, "the name may only hold letters, digits and '_'"},
        {"zero frequency", "syn", 0, nullptr, "record syn: sampling frequency 0 is not above 0"},
        {"NaN frequency", "syn", nan, nullptr, "sampling frequency nan is not above 0"},
        {"no signals", "syn", 500, [](auto& s) { s.clear(); }, "record syn: no signals"},
        {"different lengths", "syn", 500, [](auto& s) { s[1].samples.pop_back(); },
         "record syn: signal 1: 2 samples, signal 0 has 3"},
        {"sample too large", "syn", 500, [](auto& s) { s[1].samples[2] = 32768; },
         "signal 1: sample 2 is 32768, outside format 16's -32768..32767"},
        {"sample too small", "syn", 500, [](auto& s) { s[0].samples[0] = -40000; }, "sample 0 is -40000"},
        {"zero gain", "syn", 500, [](auto& s) { s[0].gain = 0; }, "signal 0: gain 0 is not a finite non-zero number"},
        {"infinite gain", "syn", 500, [](auto& s) { s[0].gain = HUGE_VAL; }, "gain inf is not"},
        {"units with a blank", "syn", 500, [](auto& s) { s[0].units = "m V"; },
         "signal 0: units 'm V' are empty or hold a blank or a parenthesis"},
        {"empty units", "syn", 500, [](auto& s) { s[0].units.clear(); }, "units '' are empty"},
        {"description with a line break", "syn", 500, [](auto& s) { s[1].description = "a\nb"; },
         "signal 1: the description holds a line break"},
        {"more signals than a header may declare", "syn", 500, [](auto& s) { s.resize(4097, s[0]); },
         "record syn: 4097 signals, more than the 4096 a header may declare"},
    };
    TempFolder folder;
    // A good record is stored first and its bytes kept. Nearly all cases then write under the same
    // name, so a refusal that came after a file had been opened for writing would show in the
    // comparison at the end.
    wfdb::writeRecord(folder.path(), "syn", 500, twoSignals());
    const std::string header = readFileBytes(folder.file("syn.hea"));
    const std::string samples = readFileBytes(folder.file("syn.dat"));
    for (const Case& c : cases) {
        std::vector<wfdb::SignalToWrite> signals = twoSignals();
        if (c.spoil) c.spoil(signals);
        try {
            wfdb::writeRecord(folder.path(), c.recordName, c.frequencyHz, signals);
            ADD_FAILURE() << c.name << " accepted";
        } catch (const Exception& e) {
            EXPECT_THAT(e.message(), HasSubstr(c.message)) << c.name;
        }
    }
    // Tried apart from the table because Case has no field for comments. A line break would make
    // the rest of the comment a header line of its own.
    try {
        wfdb::writeRecord(folder.path(), "syn", 500, twoSignals(), {"two\nlines"});
        ADD_FAILURE() << "comment with a line break accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "record syn: a comment holds a line break");
    }
    EXPECT_EQ(readFileBytes(folder.file("syn.hea")), header);
    EXPECT_EQ(readFileBytes(folder.file("syn.dat")), samples);
}

TEST(RecordWriterTest, AFolderThatIsNotThereIsReported)
{
    TempFolder folder;
    EXPECT_THROW(wfdb::writeRecord(folder.file("absent"), "syn", 500, twoSignals()), Exception);
}

TEST(RecordWriterTest, ToAdcRoundsAndSaturatesAndKeepsTheMissingValueForNaN)
{
    EXPECT_EQ(wfdb::toAdc(1.0, 200, 0), 200);
    EXPECT_EQ(wfdb::toAdc(0.001, 1000, 5), 6);
    // -0.0026 * 1000 is -2.6, which rounds to -3; cutting off the fraction would give -2.
    EXPECT_EQ(wfdb::toAdc(-0.0026, 1000, 0), -3);
    EXPECT_EQ(wfdb::toAdc(1e9, 200, 0), 32767);
    EXPECT_EQ(wfdb::toAdc(-1e9, 200, 0), -32767) << "-32768 is kept for missing samples";
    // The product overflows to infinity, which must be clamped like any other value that is too
    // large.
    EXPECT_EQ(wfdb::toAdc(1e300, 1e300, 0), 32767);
    // NaN is the one input here that gives -32768, so a missing sample reads back as NaN through
    // toPhysical.
    EXPECT_EQ(wfdb::toAdc(std::numeric_limits<double>::quiet_NaN(), 200, 0), -32768);
}

}  // namespace

}  // namespace record_writer_test
