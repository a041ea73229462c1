/*
 * Reads whole records, a header with its signal files, and checks the decoded samples, their
 * physical values and the refusals. Reference records test the reader on real data and are skipped
 * when absent; the other tests write small files into a temporary folder with bytes chosen by
 * hand. readRecord takes the path without an extension and adds .hea itself, and the header then
 * names the signal files. Formats 16 and 212 are both covered, as are records whose length has to
 * be worked out from the file size.
 */
#include "wfdb/Record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "platform/Exception.h"
#include "support/TempFolder.h"
#include "tools/wfdb/ReferenceData.h"

namespace record_test {

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// count must not exceed the size of samples, since the end iterator is formed without a check.
std::vector<int> firstSamples(const std::vector<int>& samples, std::size_t count)
{
    return std::vector<int>(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(count));
}

// Binary mode keeps line ends and sample bytes as given. The stream is a temporary, so it is
// flushed and closed at the end of the statement, before a test reads the file.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(RecordTest, ReadsMitdbRecord100InFormat212AndMatchesItsChecksums)
{
    const std::string folder = referenceDataFolder("mitdb");
    if (folder.empty()) GTEST_SKIP() << referenceDataAbsent("mitdb");
    const wfdb::Record record = wfdb::readRecord(folder + "/100");

    EXPECT_EQ(record.header.samplingFrequencyHz, 360);
    ASSERT_EQ(record.signalCount(), 2u);
    EXPECT_EQ(record.length(), 650000);
    EXPECT_EQ(record.samples[1].size(), 650000u);
    EXPECT_EQ(record.header.signals[0].description, "MLII");
    EXPECT_EQ(record.header.signals[1].description, "V5");
    EXPECT_THAT(firstSamples(record.samples[0], 10), ElementsAre(995, 995, 995, 995, 995, 995, 995, 995, 1000, 997));
    EXPECT_THAT(firstSamples(record.samples[1], 10),
                ElementsAre(1011, 1011, 1011, 1011, 1011, 1011, 1011, 1011, 1008, 1008));
    // The reader refuses a checksum mismatch; recompute here as well so a reader
    // that skipped the check would still fail.
    for (std::size_t s = 0; s < 2; ++s) {
        long long sum = 0;
        for (const int value : record.samples[s])
            sum += value;
        // A header checksum is the sum of the signal's samples cut to 16 bits and read as signed,
        // which is why it can be negative.
        EXPECT_EQ(static_cast<std::int16_t>(sum & 0xFFFF), *record.header.signals[s].checksum) << "signal " << s;
    }
    // Physical value is (sample - baseline) / gain: (995 - 1024) / 200 = -0.145, and below (1008 -
    // 1024) / 200 = -0.08.
    EXPECT_DOUBLE_EQ(record.toPhysical(0, 995), -0.145);
    EXPECT_DOUBLE_EQ(record.physicalSamples(1)[8], -0.08);
}

TEST(RecordTest, ReadsAPtbRecordWhoseFifteenSignalsLieInTwoFiles)
{
    const std::string folder = referenceDataFolder("ptb");
    if (folder.empty()) GTEST_SKIP() << referenceDataAbsent("ptb");
    const wfdb::Record record = wfdb::readRecord(folder + "/s0010_re");

    EXPECT_EQ(record.header.samplingFrequencyHz, 1000);
    ASSERT_EQ(record.signalCount(), 15u);
    EXPECT_EQ(record.length(), 38400);
    // First sample of each signal in header order. The first twelve lie in the .dat file and the
    // last three in the .xyz file, so a reader that ran on in the first file would fail from
    // signal 12 on.
    const int initialValues[15] = {-489, -458, 31, 474, -260, -214, -88, -241, -112, 212, 393, 390, -3, 120, -18};
    const char* leads[15] = {"i",  "ii", "iii", "avr", "avl", "avf", "v1", "v2",
                             "v3", "v4", "v5",  "v6",  "vx",  "vy",  "vz"};
    for (std::size_t s = 0; s < 15; ++s) {
        EXPECT_EQ(record.samples[s].front(), initialValues[s]) << s;
        EXPECT_EQ(record.header.signals[s].description, leads[s]);
        EXPECT_EQ(record.header.signals[s].fileName, s < 12 ? "s0010_re.dat" : "s0010_re.xyz");
    }
    EXPECT_DOUBLE_EQ(record.toPhysical(0, -489), -0.2445);
}

// A header with LF lines and no final line end, as this PTB copy was stored.
TEST(RecordTest, ReadsAPtbRecordWithLfLinesAndNoFinalLineEnd)
{
    const std::string folder = referenceDataFolder("ptb");
    if (folder.empty()) GTEST_SKIP() << referenceDataAbsent("ptb");
    const wfdb::Record record = wfdb::readRecord(folder + "/s0015lre");
    EXPECT_EQ(record.signalCount(), 15u);
    EXPECT_EQ(record.length(), 115200);
    EXPECT_FALSE(record.header.comments.empty());
}

// Three signals in format 212 with an odd number of samples, so the last
// sample stands alone in two bytes; sample values cover sign and nibble edges.
TEST(RecordTest, DecodesFormat212AcrossFramesAndAnOddLastSample)
{
    TempFolder folder;
    // Samples in file order: 1, -1, 2047, -2048, 0x123, -0x123, 5, 6, 7.
    const std::string bytes = {'\x01', '\xF0', '\xFF', '\xFF', '\x87', '\x00', '\x23',
                               '\xE1', '\xDD', '\x05', '\x00', '\x06', '\x07', '\x00'};
    // Three bytes hold two samples: the low bytes are the first and third, and the middle byte
    // gives its low nibble to the first sample and its high nibble to the second. FF 87 00 is thus
    // 0x7FF = 2047 and 0x800 = -2048. With three signals per frame, the frame boundary falls
    // inside this group.
    writeFile(folder.file("t.dat"), bytes);
    // The checksums match the samples: 1 - 2048 + 5 = -2042 and 2047 - 291 + 7 = 1763. The middle
    // signal states neither initial value nor checksum, so those checks do not apply to it.
    writeFile(folder.file("t.hea"),
              "t 3 100 3\nt.dat 212 100 12 0 1 -2042\nt.dat 212 100 12 0\nt.dat 212 100 12 0 2047 1763\n");
    const wfdb::Record record = wfdb::readRecord(folder.file("t"));
    EXPECT_THAT(record.samples[0], ElementsAre(1, -2048, 5));
    EXPECT_THAT(record.samples[1], ElementsAre(-1, 0x123, 6));
    EXPECT_THAT(record.samples[2], ElementsAre(2047, -0x123, 7)) << "the last sample is read from the two final bytes";
    // The lowest value of the format marks a missing sample: -2048 in 212, and -32768 in 16.
    EXPECT_TRUE(std::isnan(record.toPhysical(0, -2048)));
}

TEST(RecordTest, LengthComesFromTheSignalFileWhenTheHeaderStatesNone)
{
    TempFolder folder;
    // Nine bytes are four 16-bit samples and one byte over. Two signals share the four samples, so
    // the length is 2 and the odd byte is left out.
    writeFile(folder.file("t.dat"), std::string("\x01\x00\x02\x00\x03\x00\x04\x00\x05", 9));
    writeFile(folder.file("t.hea"), "t 2 500\nt.dat 16 1000(2)/uV\nt.dat 16 1000(2)/uV\n");
    const wfdb::Record record = wfdb::readRecord(folder.file("t"));
    EXPECT_EQ(record.length(), 2);
    EXPECT_THAT(record.samples[0], ElementsAre(1, 3));
    EXPECT_THAT(record.samples[1], ElementsAre(2, 4));
    // The baseline of 2 is taken off before dividing by the gain: (3 - 2) / 1000 = 0.001.
    EXPECT_DOUBLE_EQ(record.toPhysical(0, 3), 0.001);
    EXPECT_TRUE(std::isnan(record.toPhysical(0, -32768)));
}

TEST(RecordTest, RefusesBadRecordsWithAClearReason)
{
    struct Case {
        const char* name;
        std::string header;
        std::string dat;
        const char* message;
    };
    const std::string fourSamples("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
    // Each case has one defect, so that no other check can answer first. The checksum case has the
    // right initial value 1 but states 11 for 1 + 2 + 3 + 4 = 10; the initial value case has the
    // right checksum, 2 + 4 = 6. In format 212, 8 bytes hold 5 samples, which is 2 whole frames of
    // two signals where the header wants 3. The absurd length must be refused by comparing it with
    // the file.
    const Case cases[] = {
        {"truncated format 16", "t 2 360 4\nt.dat 16\nt.dat 16\n", fourSamples,
         "t.dat: holds 2 samples of each of its 2 signals, the header says 4"},
        {"truncated format 212", "t 2 360 3\nt.dat 212\nt.dat 212\n", std::string(8, '\0'),
         "t.dat: holds 2 samples of each of its 2 signals, the header says 3"},
        {"absurd length", "t 1 360 4000000000000000000\nt.dat 16\n", fourSamples,
         "holds 4 samples of each of its 1 signals, the header says 4000000000000000000"},
        {"offset past the end", "t 1 360\nt.dat 16+100\n", fourSamples,
         "t.dat: byte offset 100 is past the end of its 8 bytes"},
        {"checksum", "t 1 360 4\nt.dat 16 200 16 0 1 11 0 lead\n", fourSamples,
         "t.hea: signal 0 (lead): checksum in header 11, samples in t.dat sum to 10 (modulo 65536)"},
        {"initial value", "t 2 360 2\nt.dat 16 200 16 0 1\nt.dat 16 200 16 0 3 6\n", fourSamples,
         "t.hea: signal 1: initial value in header 3, first sample in t.dat is 2"},
        {"missing signal file", "t 1 360 4\nother.dat 16\n", fourSamples, "other.dat: cannot be read: No such file"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so no file of an earlier case can be read by mistake.
        TempFolder folder;
        writeFile(folder.file("t.hea"), c.header);
        writeFile(folder.file("t.dat"), c.dat);
        try {
            wfdb::readRecord(folder.file("t"));
            ADD_FAILURE() << c.name << " accepted";
        } catch (const Exception& e) {
            EXPECT_THAT(e.message(), HasSubstr(c.message)) << c.name;
        }
    }
}

TEST(RecordTest, RefusesSignalFilesOfDifferentLengthsWhenNoLengthIsStated)
{
    TempFolder folder;
    // Each signal has a file of its own and no length is stated, so the files must agree: 8 bytes
    // give 4 samples, 6 bytes give 3.
    writeFile(folder.file("t.hea"), "t 2 360\nt.dat 16\nu.dat 16\n");
    writeFile(folder.file("t.dat"), std::string(8, '\0'));
    writeFile(folder.file("u.dat"), std::string(6, '\0'));
    try {
        wfdb::readRecord(folder.file("t"));
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_THAT(e.message(),
                    HasSubstr("u.dat: holds 3 samples per signal, t.dat holds 4, and the header states no length"));
    }
}

TEST(RecordTest, AMissingHeaderNamesItsPath)
{
    TempFolder folder;
    try {
        wfdb::readRecord(folder.file("absent"));
        FAIL() << "accepted";
    } catch (const Exception& e) {
        // The whole message is compared, which fixes both the added .hea extension and the
        // system's error text.
        EXPECT_EQ(e.message(), folder.file("absent.hea") + ": cannot be read: No such file or directory");
    }
}

}  // namespace

}  // namespace record_test
