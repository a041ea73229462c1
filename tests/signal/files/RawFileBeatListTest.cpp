#include "signal/files/RawFileBeatList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "platform/ChildProcess.h"
#include "signal/FakeSignal.h"
#include "signal/beats/Beat.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace raw_file_beat_list_test {

namespace {

constexpr int kRecord13 = 696;

class RawFileBeatListTest : public ::testing::Test {
protected:
    // Beat n of a test: at n seconds, with values in every kind of field,
    // some of them absent.
    TBeat beatNumber(int n)
    {
        TBeat beat(n, &signal);
        beat.setTime(n + 0.25);
        beat.setDuration(0.75);
        beat.setBeatValue(0, 0.8 + n * 0.001);
        beat.setBeatValue(2, 75.5);
        beat.setClassId(n % 3);
        for (int lead = 0; lead < signal.getChannelCount(); lead += 2) {
            beat.setLeadValue(lead, 0, n + 0.3);
            beat.setLeadValue(lead, 3, n + 0.375);
            beat.setLeadValue(lead, 6, lead % 3 - 1);
            beat.setLeadValue(lead, 9, 1.0);
            beat.setLeadValue(lead, 11, -120 + lead);
            beat.setLeadValue(lead, 12, lead == 4 ? -10000 : -1500);
            beat.setLeadValue(lead, 13, 0.096);
            beat.setLeadValue(lead, 14, 1200);
        }
        return beat;
    }

    void addBeats(TRawFileBeatList& list, int count)
    {
        for (int n = 0; n < count; ++n)
            ASSERT_EQ(list.addBeat(beatNumber(n)), n);
    }

    FakeSignal<> signal{13};
    TempFolder folder;
    std::string path = folder.file("00000001.beats");
};

// One record of a one-lead signal, byte by byte.
TEST_F(RawFileBeatListTest, GoldenRecordIsWrittenAndReadBack)
{
    const std::string golden(
        "\x5c\x05\x00\x00"  // time 1.372 s as 1372 ms
        "\x20\x03"          // duration 800 ms
        "\xee\x02"          // RR 750 ms
        "\x18\xfc"          // mean RR unset: -1000 ms
        "\x00\x00"          // reserved
        "\x00\x00\xa0\x42"  // heart rate 80.0f
        "\x03\x00\x00\x00"  // class 3
        // lead 0
        "\x59\x06\x00\x00"  // fiducial 1625 ms
        "\x00\x00\x00\x00"  // P absent
        "\x00\x00\x00\x00"  // Q absent
        "\xd6\x06\x00\x00"  // R 1750 ms
        "\x00\x00\x00\x00"  // S absent
        "\x00\x00\x00\x00"  // T absent
        "\xff\xff"          // P polarity unset: -1
        "\x01\x00"          // QRS polarity 1
        "\xff\xff"          // T polarity unset: -1
        "\x00\x00"          // reserved
        "\x00\x00\x80\x3f"  // grouped 1.0f
        "\x00\x00\x80\xbf"  // spare unset: -1.0f
        "\x0c\x00"          // ST level 12
        "\xf0\xd8"          // ST slope absent: -10000
        "\x7d\x00"          // QRS width 125 ms
        "\xf4\x01"          // QRS amplitude 500
        "\x00\x00"          // PR absent
        "\x77\x01",         // QT 375 ms
        72);
    FakeSignal<> oneLead(1);
    TBeat beat(0, &oneLead);
    beat.setTime(1.372);
    beat.setDuration(0.8);
    beat.setBeatValue(0, 0.75);
    beat.setBeatValue(2, 80.0);
    beat.setClassId(3);
    beat.setLeadValue(0, 0, 1.625);
    beat.setLeadValue(0, 3, 1.75);
    beat.setLeadValue(0, 6, 1);
    beat.setLeadValue(0, 9, 1.0);
    beat.setLeadValue(0, 11, 12);
    beat.setLeadValue(0, 13, 0.125);
    beat.setLeadValue(0, 14, 500);
    beat.setLeadValue(0, 16, 0.375);
    {
        TRawFileBeatList list(&oneLead, path.c_str(), 1);
        EXPECT_EQ(list.addBeat(beat), 0);
        EXPECT_TRUE(list.flush());
        EXPECT_EQ(readFileBytes(path), golden);
    }
    TRawFileBeatList reopened(&oneLead, path.c_str(), 0);
    ASSERT_EQ(reopened.getCount(), 1);
    TBeat out;
    ASSERT_TRUE(reopened.getBeat(0, out));
    EXPECT_EQ(out.getSignal(), &oneLead);
    EXPECT_EQ(out.getTime(), 1.372);
    EXPECT_EQ(out.getClassId(), 3);
    EXPECT_TRUE(out.isValid());
    EXPECT_EQ(out.getBeatValue(1), -1.0);
    EXPECT_EQ(out.getLeadValue(0, 3), 1.75);
    EXPECT_FALSE(out.hasLeadValue(0, 1));
    EXPECT_FALSE(out.hasLeadValue(0, 12));
    EXPECT_EQ(out.getLeadValue(0, 16), 0.375);
}

// What a first write stored reads back and, written again, gives the same bytes.
TEST_F(RawFileBeatListTest, RecordsSurviveReopeningAndRewriting)
{
    {
        TRawFileBeatList list(&signal, path.c_str(), 1);
        addBeats(list, 5);
    }
    const std::string written = readFileBytes(path);
    ASSERT_EQ(written.size(), 5u * kRecord13);

    TRawFileBeatList list(&signal, path.c_str(), 0);
    ASSERT_EQ(list.getCount(), 5);
    for (int n = 0; n < 5; ++n) {
        TBeat out;
        ASSERT_TRUE(list.getBeat(n, out));
        EXPECT_EQ(out.getId(), n);
        EXPECT_EQ(out.getSignal(), &signal);
        EXPECT_EQ(out.getTime(), n + 0.25);
        EXPECT_EQ(out.getClassId(), n % 3);
        EXPECT_EQ(out.getLeadValue(12, 3), n + 0.375);
        EXPECT_EQ(out.getLeadValue(2, 12), -1500);
        EXPECT_FALSE(out.hasLeadValue(4, 12)) << "a slope of -10000 reads back absent";
        EXPECT_EQ(out.getLeadValue(1, 0), -1.0) << "an unset fiducial time is stored as -1000 ms";
        list.updateBeat(out);
    }
    TBeat last;
    EXPECT_TRUE(list.getLastBeat(last));
    EXPECT_EQ(last.getId(), 4);
    EXPECT_TRUE(list.flush());
    EXPECT_EQ(readFileBytes(path), written);
    EXPECT_FALSE(list.hasFileError());
}

TEST_F(RawFileBeatListTest, CreatingEmptiesAnExistingFile)
{
    writeFile(path, std::string(3 * kRecord13, 'b'));
    TRawFileBeatList list(&signal, path.c_str(), 1);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(readFileBytes(path), "");
}

// A crash left part of a record: the whole ones are read, and the next beat
// takes the place of the piece.
TEST_F(RawFileBeatListTest, APartialLastRecordIsIgnoredAndOverwritten)
{
    {
        TRawFileBeatList list(&signal, path.c_str(), 1);
        addBeats(list, 2);
    }
    const std::string whole = readFileBytes(path);
    writeFile(path, whole + "12345678");

    TRawFileBeatList list(&signal, path.c_str(), 0);
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_NE(TraceInTempFolder::tracedText().find("ends in part of a record"), std::string::npos);
    EXPECT_EQ(list.addBeat(beatNumber(2)), 2);
    TBeat out;
    ASSERT_TRUE(list.getBeat(2, out));
    EXPECT_EQ(out.getTime(), 2.25);
    const std::string bytes = readFileBytes(path);
    ASSERT_EQ(bytes.size(), 3u * kRecord13);
    EXPECT_EQ(bytes.substr(0, whole.size()), whole);
    EXPECT_FALSE(list.hasFileError());
}

TEST_F(RawFileBeatListTest, DiscardAndRestoreChangeOnlyTheClassCode)
{
    TRawFileBeatList list(&signal, path.c_str(), 1);
    addBeats(list, 3);
    const std::string before = readFileBytes(path);
    const std::size_t classAt = kRecord13 + TBeat::recordClassIdOffset;

    list.discardBeat(1);
    std::string expected = before;
    expected.replace(classAt, 4, "\xff\xff\xff\xff");
    EXPECT_EQ(readFileBytes(path), expected);
    TBeat out;
    ASSERT_TRUE(list.getBeat(1, out));
    EXPECT_EQ(out.getClassId(), -1);
    EXPECT_FALSE(out.isValid());

    list.restoreBeat(1);
    expected.replace(classAt, 4, std::string(4, '\0'));
    EXPECT_EQ(readFileBytes(path), expected);
    ASSERT_TRUE(list.getBeat(1, out));
    EXPECT_EQ(out.getClassId(), 0);
    EXPECT_TRUE(out.isValid());
}

TEST_F(RawFileBeatListTest, IndexesOutsideTheListChangeNothing)
{
    TRawFileBeatList list(&signal, path.c_str(), 1);
    addBeats(list, 2);
    const std::string before = readFileBytes(path);
    TBeat outside = beatNumber(7);
    outside.setSource(2, &signal);
    list.updateBeat(outside);
    outside.setSource(-1, &signal);
    list.updateBeat(outside);
    list.discardBeat(-1);
    list.discardBeat(2);
    list.restoreBeat(2);
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(list.getCount(), 2);

    TBeat out = beatNumber(9);
    EXPECT_FALSE(list.getBeat(-1, out));
    EXPECT_FALSE(list.getBeat(2, out));
    EXPECT_EQ(out.getTime(), 9.25);
}

TEST_F(RawFileBeatListTest, ConstructionFailuresCarryTheirTexts)
{
    writeFile(path, "keep");
    const std::string missing = folder.file("missing.beats");
    const std::string inMissingFolder = folder.file("none/00000001.beats");
    struct Case {
        const char* name;
        int mode;
        const char* text;
    } cases[] = {
        {path.c_str(), 2, "invalid open mode"},
        {path.c_str(), -1, "invalid open mode"},
        {missing.c_str(), 0, "error opening file"},
        {nullptr, 0, "error opening file"},
        {inMissingFolder.c_str(), 1, "error creating file"},
        {nullptr, 1, "error creating file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { TRawFileBeatList(&signal, c.name, c.mode); }), c.text)
            << (c.name ? c.name : "(null)") << " mode " << c.mode;
    EXPECT_EQ(readFileBytes(path), "keep") << "an invalid mode touches no file";
}

TEST_F(RawFileBeatListTest, AFailedAddIsNotCountedAndStaysKnown)
{
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    TRawFileBeatList list(&signal, "/dev/full", 1);
    EXPECT_EQ(list.addBeat(beatNumber(0)), -1);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_TRUE(list.hasFileError());
    EXPECT_FALSE(list.flush());
    EXPECT_NE(TraceInTempFolder::tracedText().find("error writing file /dev/full"), std::string::npos);
}

// Once space is back, writing again what a full disk refused (the live test
// keeps refused beats and adds them again; an edit is made again) leaves the
// file whole, and the next save says so.
TEST_F(RawFileBeatListTest, WritingAgainWhatAFullDiskRefusedHealsTheFile)
{
    const int code = runInChild([&] {
        TRawFileBeatList list(&signal, path.c_str(), 1);
        list.addBeat(beatNumber(0));
        setFileSizeLimit(kRecord13 / 2);
        TBeat changed = beatNumber(0);
        changed.setTime(99.0);
        list.updateBeat(changed);
        setFileSizeLimit(kRecord13 + 50);  // record 1 lands in part
        if (list.addBeat(beatNumber(1)) != -1 || !list.hasFileError()) return 1;
        setFileSizeLimit(RLIM_INFINITY);
        if (list.flush()) return 2;
        if (list.addBeat(beatNumber(1)) != 1) return 3;
        if (list.flush()) return 4;  // record 0 still holds its old time
        list.updateBeat(changed);
        return list.flush() && !list.hasFileError() ? 0 : 5;
    });
    ASSERT_EQ(code, 0);

    TRawFileBeatList list(&signal, path.c_str(), 0);
    ASSERT_EQ(list.getCount(), 2);
    EXPECT_EQ(readFileBytes(path).size(), 2u * kRecord13);
    TBeat out;
    ASSERT_TRUE(list.getBeat(0, out));
    EXPECT_EQ(out.getTime(), 99.0);
    ASSERT_TRUE(list.getBeat(1, out));
    EXPECT_EQ(out.getTime(), 1.25);
    EXPECT_EQ(out.getClassId(), 1);
}

// Rewrites that fail leave the records as they were; an add cut off inside a
// record is not counted, and the next one overwrites the piece.
TEST_F(RawFileBeatListTest, FailedWritesKeepTheRecordsAligned)
{
    const int code = runInChild([&] {
        TRawFileBeatList list(&signal, path.c_str(), 1);
        for (int n = 0; n < 3; ++n)
            list.addBeat(beatNumber(n));
        setFileSizeLimit(kRecord13);  // no write from record 1 on
        TBeat changed = beatNumber(1);
        changed.setTime(99.0);
        list.updateBeat(changed);
        list.discardBeat(2);
        if (!list.hasFileError()) return 1;
        setFileSizeLimit(3 * kRecord13 + 100);
        if (list.addBeat(beatNumber(3)) != -1 || list.getCount() != 3) return 2;
        setFileSizeLimit(RLIM_INFINITY);
        if (list.addBeat(beatNumber(3)) != 3) return 3;
        return list.flush() ? 4 : 0;  // records 1 and 2 were never written again
    });
    ASSERT_EQ(code, 0);

    TRawFileBeatList list(&signal, path.c_str(), 0);
    ASSERT_EQ(list.getCount(), 4);
    EXPECT_EQ(readFileBytes(path).size(), 4u * kRecord13);
    for (int n = 0; n < 4; ++n) {
        TBeat out;
        ASSERT_TRUE(list.getBeat(n, out));
        EXPECT_EQ(out.getTime(), n + 0.25);
        EXPECT_EQ(out.getClassId(), n % 3);
    }
}

// The file lost records under an open list: the read answers false. Reading
// in order must not read ahead into the missing part and fail early.
TEST_F(RawFileBeatListTest, ARecordThatCannotBeReadIsNotServed)
{
    TRawFileBeatList list(&signal, path.c_str(), 1);
    addBeats(list, 5);
    ASSERT_EQ(::truncate(path.c_str(), 2 * kRecord13 + 10), 0);
    TBeat out = beatNumber(9);
    EXPECT_TRUE(list.getBeat(0, out));
    EXPECT_TRUE(list.getBeat(1, out));
    EXPECT_EQ(out.getTime(), 1.25);
    EXPECT_FALSE(list.hasFileError());
    out = beatNumber(9);
    EXPECT_FALSE(list.getBeat(2, out));
    EXPECT_EQ(out.getTime(), 9.25) << "out untouched";
    EXPECT_TRUE(list.hasFileError());
    EXPECT_NE(TraceInTempFolder::tracedText().find("error reading file " + path), std::string::npos);
    EXPECT_TRUE(list.getBeat(1, out));
}

// Reads that jump among records read the records around them: near the end
// of a file cut short, only the whole records come along.
TEST_F(RawFileBeatListTest, AJumpNearAShortEndReadsOnlyTheWholeRecords)
{
    TRawFileBeatList list(&signal, path.c_str(), 1);
    addBeats(list, 100);
    ASSERT_EQ(::truncate(path.c_str(), 60 * kRecord13 + 10), 0);
    TBeat out;
    ASSERT_TRUE(list.getBeat(0, out));
    ASSERT_TRUE(list.getBeat(1, out));
    for (int n : {58, 50, 59}) {
        ASSERT_TRUE(list.getBeat(n, out)) << n;
        EXPECT_EQ(out.getTime(), n + 0.25) << n;
    }
    EXPECT_FALSE(list.hasFileError());
    EXPECT_FALSE(list.getBeat(60, out));
    EXPECT_TRUE(list.hasFileError());
    ASSERT_TRUE(list.getBeat(20, out));
    EXPECT_EQ(out.getTime(), 20.25);
}

class RawFileBeatListReadAheadTest : public RawFileBeatListTest {
protected:
    static constexpr int kBeats = 300;  // more than three read-aheads of 13-lead records

    void SetUp() override
    {
        addBeats(list, kBeats);
        for (int n = 0; n < kBeats; ++n) {
            times.push_back(n + 0.25);
            classIds.push_back(n % 3);
        }
    }

    // Reads first, first + step, ... up to but not including end, each as expected.
    void expectReads(int first, int end, int step)
    {
        for (int n = first; n != end; n += step) {
            TBeat out;
            ASSERT_TRUE(list.getBeat(n, out)) << n;
            ASSERT_EQ(out.getId(), n);
            ASSERT_EQ(out.getTime(), times[static_cast<std::size_t>(n)]) << n;
            ASSERT_EQ(out.getClassId(), classIds[static_cast<std::size_t>(n)]) << n;
            ASSERT_EQ(out.getLeadValue(12, 3), n + 0.375) << n;
        }
    }

    TRawFileBeatList list{&signal, path.c_str(), 1};
    std::vector<double> times;
    std::vector<int> classIds;
};

TEST_F(RawFileBeatListReadAheadTest, ReadsInAnyOrderGiveTheirOwnRecords)
{
    expectReads(0, kBeats, 1);
    expectReads(kBeats - 1, -1, -1);
    expectReads(0, 150, 1);
    expectReads(149, 90, -1);
    expectReads(91, 200, 1);
    for (int i = 0; i < kBeats; ++i) {
        const int n = i * 37 % kBeats;
        expectReads(n, n + 1, 1);
    }
    TBeat out;
    EXPECT_TRUE(list.getLastBeat(out));
    EXPECT_EQ(out.getId(), kBeats - 1);
    EXPECT_FALSE(list.getNextBeat(kBeats - 1, out));
    EXPECT_FALSE(list.hasFileError());
}

// Each write lands among records read ahead, past the last one read, and the
// reads that continue in the same direction must see it.
TEST_F(RawFileBeatListReadAheadTest, AWriteIsSeenByTheNextRead)
{
    struct Write {
        const char* name;
        std::function<void(int)> apply;  // at record n
    };
    const Write writes[] = {
        {"update",
         [&](int n) {
             TBeat changed = beatNumber(n);
             changed.setTime(n + 0.5);
             list.updateBeat(changed);
             times[static_cast<std::size_t>(n)] = n + 0.5;
         }},
        {"discard",
         [&](int n) {
             list.discardBeat(n);
             classIds[static_cast<std::size_t>(n)] = -1;
         }},
        {"restore",
         [&](int n) {
             list.restoreBeat(n);
             classIds[static_cast<std::size_t>(n)] = 0;
         }},
        {"add",
         [&](int) {
             const int n = list.getCount();
             ASSERT_EQ(list.addBeat(beatNumber(n)), n);
             times.push_back(n + 0.25);
             classIds.push_back(n % 3);
         }},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.name);
        expectReads(0, 40, 1);
        write.apply(45);
        expectReads(40, list.getCount(), 1);

        const int last = list.getCount() - 1;
        expectReads(last, last - 40, -1);
        write.apply(last - 45);
        expectReads(last - 40, -1, -1);
    }
    EXPECT_FALSE(list.hasFileError());
}

}  // namespace

}  // namespace raw_file_beat_list_test
