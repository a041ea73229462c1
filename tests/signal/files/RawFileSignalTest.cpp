/*
 * Fixed cases check that the raw signal file holds the expected bytes, serves samples from blocks
 * and from a window near the end, and makes failures known. Files are filled with framesOf or
 * through the signal with appendPositions; both take samples from valueAt, so reads can be checked
 * by position alone. The last constructor argument is the mode: 1 creates a file that takes
 * appends, 0 opens an existing one that ignores them but accepts a header. Failed writes and reads
 * come from /dev/full, a size limit set in a child process and a file cut short while open.
 */
#include "signal/files/RawFileSignal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "platform/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace raw_file_signal_test {

namespace {

constexpr int kHeader = 4096;
constexpr int kLeads = 13;
constexpr int kBlock = TRawFileSignal<short>::kBlockSize;

// The sample every test writes at (position, channel): distinct over channels
// and positions, both signs.
short valueAt(int position, int channel)
{
    // Values run from -30000 to 29999, so they fit a short: position 100 of channel 3 gives 3727 -
    // 30000 = -26273. Within a channel they repeat only after 60000 positions, beyond what the
    // tests write.
    return static_cast<short>((position * 7 + channel * 1009) % 60000 - 30000);
}

// Builds the file's layout without the signal's help: one frame per position, channel 0 first.
// Three positions of 13 channels make 78 bytes.
std::string framesOf(int from, int count, int channels)
{
    std::string bytes;
    for (int p = from; p < from + count; ++p)
        for (int c = 0; c < channels; ++c) {
            const short value = valueAt(p, c);
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    return bytes;
}

// Appends positions [from, from + count) of every channel through the per-channel form.
void appendPositions(TSignal& signal, int from, int count)
{
    std::vector<std::vector<short>> values(static_cast<std::size_t>(signal.getChannelCount()));
    std::vector<const short*> perChannel;
    for (int c = 0; c < signal.getChannelCount(); ++c) {
        for (int p = from; p < from + count; ++p)
            values[static_cast<std::size_t>(c)].push_back(valueAt(p, c));
        perChannel.push_back(values[static_cast<std::size_t>(c)].data());
    }
    signal.appendChannelData(perChannel.data(), count);
}

class CountingObserver : public TSignalObserver {
public:
    void signalUpdated() override { ++calls; }
    int calls = 0;
};

class RawFileSignalTest : public ::testing::Test {
protected:
    // Every position of every channel, read through getSamples with a margin
    // on both sides, against what was written: 0 outside [0, count).
    void expectSamples(TRawFileSignal<short>& signal, int count)
    {
        std::vector<double> out(static_cast<std::size_t>(count) + 6);
        for (int c = 0; c < signal.getChannelCount(); ++c) {
            signal.getSamples(c, -3, count + 6, out.data());
            for (int k = 0; k < count + 6; ++k) {
                // The margin of 3 puts index 0 at position -3 and the last index at count + 2, so
                // one read crosses both ends and what lies between them.
                const int p = k - 3;
                const double expected = p >= 0 && p < count ? valueAt(p, c) : 0.0;
                ASSERT_EQ(out[static_cast<std::size_t>(k)], expected) << "channel " << c << " position " << p;
            }
        }
    }

    TempFolder folder;
    std::string path = folder.file("00000001.ecg");
};

TEST_F(RawFileSignalTest, CreatingWritesAZeroedHeaderAndNoSamples)
{
    TRawFileSignal<short> signal(path.c_str(), kLeads, 1000, kHeader, 1);
    EXPECT_EQ(readFileBytes(path), std::string(kHeader, '\0'));
    EXPECT_EQ(signal.getSampleCount(), 0);
    EXPECT_EQ(signal.getBlockCount(), 0);
    // A literal instead of kBlock, so a change of the block size fails here.
    EXPECT_EQ(signal.getBlockSize(), 4096);
    EXPECT_EQ(signal.getStorageWidth(), 16);
    EXPECT_EQ(signal.getGain(), 2.0 / 65536);
    EXPECT_EQ(signal.getSample(0, 0), 0);
    EXPECT_FALSE(signal.hasFileError());
}

// The bytes on disk: header, then little-endian int16 frames, channel 0 first.
TEST_F(RawFileSignalTest, GoldenLayoutIsWrittenAndReadBack)
{
    // The explicit length is needed because the text contains zero bytes, at which the string
    // would otherwise end: 6 header bytes and 3 frames of 4 make 18. Low bytes come first, so 2c
    // 01 is 0x012c = 300.
    const std::string golden(
        "ab\0\0\0\0"         // header of 6 bytes
        "\x01\x00\x00\x80"   // 1, -32768
        "\xfe\xff\xff\x7f"   // -2, 32767
        "\x2c\x01\x02\x01",  // 300, 258
        18);
    {
        TRawFileSignal<short> signal(path.c_str(), 2, 500, 6, 1);
        signal.writeHeader("ab", 3);
        const short lead0[] = {1, -2, 300};
        const short lead1[] = {-32768, 32767, 258};
        const short* perChannel[] = {lead0, lead1};
        signal.appendChannelData(perChannel, 3);
        EXPECT_TRUE(signal.flush());
        EXPECT_EQ(readFileBytes(path), golden);
    }
    TRawFileSignal<short> reopened(path.c_str(), 2, 500, 6, 0);
    ASSERT_EQ(reopened.getSampleCount(), 3);
    // An opened file counts its partial block too, so 3 samples make 1 block; the same samples in
    // a file being written make none.
    EXPECT_EQ(reopened.getBlockCount(), 1);
    EXPECT_EQ(reopened.getSample(0, 2), 300);
    EXPECT_EQ(reopened.getSample(1, 0), -32768);
    EXPECT_EQ(reopened.getSample(1, 1), 32767);
}

TEST_F(RawFileSignalTest, OpeningPagesEveryBlockAndPadsThePartialLastOne)
{
    // A header of h bytes instead of zeros shows a wrong sample offset, which could otherwise look
    // like padding. 5000 samples are one block of 4096 and 904 samples of the next.
    writeFile(path, std::string(kHeader, 'h') + framesOf(0, 5000, kLeads));
    TRawFileSignal<short> signal(path.c_str(), kLeads, 1000, kHeader, 0);
    ASSERT_EQ(signal.getSampleCount(), 5000);
    ASSERT_EQ(signal.getBlockCount(), 2);

    const short* last = signal.getBlock(12, 1);
    ASSERT_NE(last, nullptr);
    for (int i = 0; i < kBlock; ++i)
        ASSERT_EQ(last[i], i < 904 ? valueAt(kBlock + i, 12) : 0) << i;
    signal.releaseBlock(12, 1);
    expectSamples(signal, 5000);
    EXPECT_FALSE(signal.hasFileError()) << "zeros after the last frame are by design, not a failed read";
}

TEST_F(RawFileSignalTest, APartialTrailingFrameIsNotCounted)
{
    // Five bytes are less than one frame of 26, so they must not add a position.
    writeFile(path, std::string(kHeader, '\0') + framesOf(0, 3, kLeads) + "xxxxx");
    TRawFileSignal<short> signal(path.c_str(), kLeads, 1000, kHeader, 0);
    EXPECT_EQ(signal.getSampleCount(), 3);
    expectSamples(signal, 3);
    EXPECT_NE(TraceInTempFolder::tracedText().find("ends in part of a frame"), std::string::npos);
}

// Only complete blocks are paged while the file grows; the rest comes
// through the window, which follows the end as it moves.
TEST_F(RawFileSignalTest, WhileWritingThePositionsAfterTheLastBlockComeFromTheWindow)
{
    TRawFileSignal<short> signal(path.c_str(), kLeads, 1000, kHeader, 1);
    appendPositions(signal, 0, 1);
    appendPositions(signal, 1, 999);
    // The file grows through both append forms in uneven pieces. Its 5000 samples hold one
    // complete block, so positions 4096 to 4999 lie in the window.
    const std::string bytes = framesOf(1000, 4000, kLeads);
    signal.appendData(bytes.data(), bytes.size());
    ASSERT_EQ(signal.getSampleCount(), 5000);
    EXPECT_EQ(signal.getBlockCount(), 1);
    EXPECT_EQ(signal.getSample(3, 4999), valueAt(4999, 3));
    EXPECT_EQ(signal.getSample(3, 100), valueAt(100, 3));
    EXPECT_EQ(signal.getSample(3, 5000), 0);
    expectSamples(signal, 5000);

    // One append spans several blocks. Of 30000 samples 7 * 4096 = 28672 lie in blocks, so 28672
    // below is the first position after them.
    appendPositions(signal, 5000, 25000);
    ASSERT_EQ(signal.getSampleCount(), 30000);
    EXPECT_EQ(signal.getBlockCount(), 7);
    EXPECT_EQ(signal.getSample(5, 29999), valueAt(29999, 5));
    EXPECT_EQ(signal.getSample(5, 28672), valueAt(28672, 5));
    expectSamples(signal, 30000);
    EXPECT_EQ(readFileBytes(path), std::string(kHeader, '\0') + framesOf(0, 30000, kLeads));
    EXPECT_FALSE(signal.hasFileError());
}

TEST_F(RawFileSignalTest, RangesBeforeTheStartReadZeros)
{
    TRawFileSignal<short> signal(path.c_str(), 2, 1000, 0, 1);
    appendPositions(signal, 0, 3);
    // The nines make sure that a zero was written rather than left over.
    double out[4] = {9, 9, 9, 9};
    signal.getSamples(1, -2, 4, out);
    EXPECT_EQ(std::vector<double>(out, out + 4),
              (std::vector<double>{0.0, 0.0, 1.0 * valueAt(0, 1), 1.0 * valueAt(1, 1)}));
    signal.getSamples(1, 3, 4, out);
    EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(RawFileSignalTest, ObserversAreToldOncePerAppendAlsoOfNothing)
{
    TRawFileSignal<short> signal(path.c_str(), 2, 1000, 0, 1);
    CountingObserver observer;
    signal.addObserver(&observer);
    // One call gives one notice even when it fills a whole block; the two empty appends count as
    // well, hence 3.
    appendPositions(signal, 0, 5000);
    signal.appendData(nullptr, 0);
    appendPositions(signal, 5000, 0);
    EXPECT_EQ(observer.calls, 3);
}

TEST_F(RawFileSignalTest, AnOpenedFileIgnoresAppends)
{
    const std::string bytes = std::string(kHeader, '\0') + framesOf(0, 10, 2);
    writeFile(path, bytes);
    TRawFileSignal<short> signal(path.c_str(), 2, 1000, kHeader, 0);
    CountingObserver observer;
    signal.addObserver(&observer);
    appendPositions(signal, 10, 5);
    // Eight bytes are two whole frames, so the append is ignored because of the mode and not as a
    // partial frame.
    signal.appendData(bytes.data(), 8);
    const double doubles[] = {1.0};
    const double* perChannel[] = {doubles, doubles};
    signal.appendChannelData(perChannel, 1);
    EXPECT_EQ(signal.getSampleCount(), 10);
    EXPECT_EQ(observer.calls, 0);
    EXPECT_EQ(readFileBytes(path), bytes);
}

TEST_F(RawFileSignalTest, DoublesAreTruncatedAndSaturated)
{
    TRawFileSignal<short> signal(path.c_str(), 1, 1000, 0, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Converting a double outside the range of short is undefined in C++, so the signal must limit
    // it first: 70000 gives 32767. NaN gives 0, and 32767.9 is cut toward zero to 32767.
    const double values[] = {1.9, -1.9, 70000.0, -70000.0, nan, 32767.9, -32768.9};
    const double* perChannel[] = {values};
    signal.appendChannelData(perChannel, 7);
    const std::vector<int> expected = {1, -1, 32767, -32768, 0, 32767, -32768};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(signal.getSample(0, i), expected[static_cast<std::size_t>(i)]) << values[i];
}

// A trailing piece of a frame would shift every later frame.
TEST_F(RawFileSignalTest, AppendDataWritesWholeFramesOnly)
{
    TRawFileSignal<short> signal(path.c_str(), 2, 1000, 0, 1);
    const std::string bytes = framesOf(0, 3, 2);
    // Ten bytes are two frames of 4 and half of the third; the half is dropped. The next append
    // therefore starts at byte 8 and sends the third frame whole.
    signal.appendData(bytes.data(), 10);
    EXPECT_EQ(signal.getSampleCount(), 2);
    signal.appendData(bytes.data() + 8, 4);
    EXPECT_EQ(signal.getSampleCount(), 3);
    EXPECT_EQ(readFileBytes(path), bytes);
}

TEST_F(RawFileSignalTest, HeaderIsCutOrPaddedToItsSize)
{
    TRawFileSignal<short> signal(path.c_str(), 2, 1000, kHeader, 1);
    appendPositions(signal, 0, 20);
    // Written uncut, the text would run 904 bytes into the samples. The shorter one after it must
    // also wipe the x bytes it does not cover.
    const std::string longText(5000, 'x');
    signal.writeHeader(longText.data(), 5000);
    EXPECT_EQ(readFileBytes(path), std::string(kHeader, 'x') + framesOf(0, 20, 2));
    const std::string shortText(100, 'y');
    signal.writeHeader(shortText.data(), 100);
    EXPECT_EQ(readFileBytes(path), shortText + std::string(kHeader - 100, '\0') + framesOf(0, 20, 2));

    TRawFileSignal<short> reopened(path.c_str(), 2, 1000, kHeader, 0);
    reopened.writeHeader("z", 1);
    EXPECT_EQ(readFileBytes(path), "z" + std::string(kHeader - 1, '\0') + framesOf(0, 20, 2));
}

TEST_F(RawFileSignalTest, ConstructionFailuresCarryTheirTexts)
{
    writeFile(path, "keep");
    const std::string missing = folder.file("missing.ecg");
    const std::string inMissingFolder = folder.file("none/00000001.ecg");
    // A file of 100 bytes cannot hold the header of 4096, so opening it fails although it exists.
    const std::string shortFile = folder.file("short.ecg");
    writeFile(shortFile, std::string(100, '\0'));
    struct Case {
        const char* name;
        int mode;
        const char* text;
    } cases[] = {
        {path.c_str(), 2, "invalid open mode"},       {path.c_str(), -1, "invalid open mode"},
        {missing.c_str(), 0, "error opening file"},   {nullptr, 0, "error opening file"},
        {shortFile.c_str(), 0, "error opening file"}, {inMissingFolder.c_str(), 1, "error creating file"},
        {nullptr, 1, "error creating file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { TRawFileSignal<short>(c.name, kLeads, 1000, kHeader, c.mode); }), c.text)
            << (c.name ? c.name : "(null)") << " mode " << c.mode;
    EXPECT_EQ(readFileBytes(path), "keep") << "an invalid mode touches no file";
}

TEST_F(RawFileSignalTest, AFailedWriteThrowsAndStaysKnown)
{
    // /dev/full is a Linux device that opens normally but refuses writes as if the disk were full.
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(errorOf([] { TRawFileSignal<short>("/dev/full", kLeads, 1000, kHeader, 1); }), "error creating file");

    // Without a header creation has nothing to write and succeeds, so the first append is what
    // fails; above, the header write already fails the constructor.
    TRawFileSignal<short> signal("/dev/full", kLeads, 1000, 0, 1);
    CountingObserver observer;
    signal.addObserver(&observer);
    EXPECT_EQ(errorOf([&] { appendPositions(signal, 0, 10); }), "error writing file");
    // Frames that did not land are not counted, and observers hear nothing of them. The error
    // stays set, so flush fails too.
    EXPECT_EQ(signal.getSampleCount(), 0);
    EXPECT_EQ(observer.calls, 0);
    EXPECT_TRUE(signal.hasFileError());
    EXPECT_FALSE(signal.flush());
    EXPECT_NE(TraceInTempFolder::tracedText().find("error writing file /dev/full"), std::string::npos);
}

// A write cut off inside a frame counts the frames that landed, and the next
// append overwrites the piece instead of shifting everything after it: the
// file is whole again, and its next save says so.
TEST_F(RawFileSignalTest, AnAppendAfterAPartialWriteOverwritesThePiece)
{
    constexpr int kFrame = 4;  // 2 channels
    // The size limit holds for the whole process, so it is set in a child. The exit code tells
    // which check failed; 0 means success.
    const int code = runInChild([&] {
        TRawFileSignal<short> signal(path.c_str(), 2, 1000, kHeader, 1);
        appendPositions(signal, 0, 10);
        // Room for 12 frames and 2 bytes: after the first 10, an append of 5 gets 2 whole frames
        // and half of another onto the disk.
        setFileSizeLimit(kHeader + 12 * kFrame + 2);
        if (errorOf([&] { appendPositions(signal, 10, 5); }) != "error writing file") return 1;
        if (signal.getSampleCount() != 12 || !signal.hasFileError()) return 2;
        setFileSizeLimit(RLIM_INFINITY);
        // Starts at position 12, the count after the cut write, so its first frame lands on the 2
        // stray bytes.
        appendPositions(signal, 12, 3);
        if (signal.getSampleCount() != 15 || signal.getSample(1, 14) != valueAt(14, 1)) return 3;
        // The frames refused were written again by the append that worked.
        return signal.flush() && !signal.hasFileError() ? 0 : 4;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(readFileBytes(path), std::string(kHeader, '\0') + framesOf(0, 15, 2));
}

// The file promised frames that are no longer there: zeros, and the file is marked.
TEST_F(RawFileSignalTest, AReadShorterThanTheFilePromisedIsAnError)
{
    writeFile(path, std::string(kHeader, '\0') + framesOf(0, 5000, kLeads));
    TRawFileSignal<short> signal(path.c_str(), kLeads, 1000, kHeader, 0);
    ASSERT_EQ(::truncate(path.c_str(), kHeader + 2 * kLeads * 4500), 0);
    // Position 100 lies in block 0, which is still complete, so no error appears yet.
    EXPECT_EQ(signal.getSample(0, 100), valueAt(100, 0));
    EXPECT_FALSE(signal.hasFileError());
    // Position 4800 lies in block 1, whose read now falls short at 4500. The missing part reads as
    // 0, while 4400 in the same block keeps its value.
    EXPECT_EQ(signal.getSample(0, 4800), 0);
    EXPECT_EQ(signal.getSample(0, 4400), valueAt(4400, 0));
    EXPECT_TRUE(signal.hasFileError());
    EXPECT_FALSE(signal.flush());
    EXPECT_NE(TraceInTempFolder::tracedText().find("error reading file " + path), std::string::npos);
}

}  // namespace

}  // namespace raw_file_signal_test
