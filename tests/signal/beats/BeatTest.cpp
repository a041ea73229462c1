/*
 * Checks the values a beat holds and the packed record it is stored as: a 20-byte header followed
 * by 52 bytes per lead. Most tests set values through the accessors, pack the beat and compare
 * bytes, or build a record by hand, unpack it and read the values. A signal must be attached with
 * setSource before lead values can be reached, because its lead count bounds the lead index. Times
 * are seconds in memory and whole milliseconds in the record, so much of the code pins truncation,
 * saturation and the exact double that a stored integer reads back as.
 */
#include "signal/beats/Beat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "signal/core/BufferedSignal.h"
#include "signal/core/ExtendedPrecision.h"

namespace beat_test {

namespace {

using Record = std::vector<unsigned char>;

// Inside this namespace the constant hides the C library function of the same name.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Used both as an out-of-range time and as the direction argument of std::nextafter.
constexpr double inf = std::numeric_limits<double>::infinity();

// Assembles a little-endian field from its highest byte down, so dc 05 00 00 gives 0x05dc, or
// 1500. The shifts work on an unsigned value and the sign appears only in the final cast.
std::int32_t int32At(const Record& record, int offset)
{
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = bits << 8 | record[static_cast<std::size_t>(offset + i)];
    return static_cast<std::int32_t>(bits);
}

// The cast to sixteen bits restores the sign: bytes 18 fc form 0xfc18, which reads as -1000.
std::int16_t int16At(const Record& record, int offset)
{
    const auto bits = static_cast<std::uint16_t>(record[static_cast<std::size_t>(offset)] |
                                                 record[static_cast<std::size_t>(offset + 1)] << 8);
    return static_cast<std::int16_t>(bits);
}

// Converting to unsigned first makes the shifts bring in zeros, and negative values keep their
// two's complement bytes: -1000 is stored as 18 fc ff ff.
void putInt32(Record& record, int offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        record[static_cast<std::size_t>(offset + i)] =
            static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

// Keeps just the low sixteen bits, so callers must pass a value within the signed 16-bit range; a
// larger one would wrap here without notice.
void putInt16(Record& record, int offset, int value)
{
    for (int i = 0; i < 2; ++i)
        record[static_cast<std::size_t>(offset + i)] =
            static_cast<unsigned char>(static_cast<std::uint16_t>(value) >> (8 * i));
}

// The buffer starts as 0xAA rather than zero, so a byte that pack fails to write, reserved ones
// included, differs from the expected record. With leads equal to 0 the result is the 20-byte
// header alone.
Record packed(const TBeat& beat, int leads)
{
    Record record(static_cast<std::size_t>(TBeat::recordSize(leads)), 0xAA);
    beat.pack(record.data(), leads);
    return record;
}

// The two signals differ only in the third argument, the lead count: oneLead admits lead 0,
// twoLeads admits leads 0 and 1.
class BeatTest : public ::testing::Test {
protected:
    TBufferedSignal<short> oneLead{16, 16, 1, 1000};
    TBufferedSignal<short> twoLeads{16, 16, 2, 1000};
};

TEST_F(BeatTest, ResetBeat)
{
    TBeat beat(7, &twoLeads);
    EXPECT_EQ(beat.getId(), 7);
    EXPECT_EQ(beat.getSignal(), &twoLeads);

    // Each value set here differs from its reset state, so a field that reset overlooks is caught
    // below.
    beat.setTime(3.0);
    beat.setDuration(0.5);
    beat.setClassId(4);
    beat.setValid(false);
    beat.setBeatValue(0, 0.8);
    beat.setLeadValue(1, 3, 3.2);
    beat.reset();

    EXPECT_EQ(beat.getId(), 0);
    EXPECT_EQ(beat.getSignal(), nullptr);
    EXPECT_EQ(beat.getTime(), 0.0);
    EXPECT_EQ(beat.getDuration(), 0.0);
    EXPECT_EQ(beat.getClassId(), 0);
    EXPECT_TRUE(beat.isValid());
    for (int i = 0; i < TBeat::beatValueCount; ++i)
        EXPECT_EQ(beat.getBeatValue(i), -1.0);

    // Reset dropped the signal, and without one a lead read is refused and gives 0.0. Attaching it
    // again lets the loop see the real reset state, which is absent and -1.0.
    beat.setSource(1, &twoLeads);
    for (int lead = 0; lead < 2; ++lead) {
        for (int column = 0; column < TBeat::leadColumns; ++column) {
            EXPECT_FALSE(beat.hasLeadValue(lead, column));
            EXPECT_EQ(beat.getLeadValue(lead, column), -1.0);
        }
    }
}

TEST_F(BeatTest, CopyTakesEveryField)
{
    TBeat beat(3, &twoLeads);
    beat.setTime(1.25);
    beat.setClassId(-1);
    beat.setValid(false);
    beat.setBeatValue(2, 72.0);
    beat.setLeadValue(1, 11, -80.0);
    // Assigns over a default-constructed beat, so a field missed by the copy would keep its
    // default. The presence flag is checked beside the lead value because the two are separate
    // answers.
    TBeat copy;
    copy = beat;
    EXPECT_EQ(copy.getId(), 3);
    EXPECT_EQ(copy.getSignal(), &twoLeads);
    EXPECT_EQ(copy.getTime(), 1.25);
    EXPECT_EQ(copy.getClassId(), -1);
    EXPECT_FALSE(copy.isValid());
    EXPECT_EQ(copy.getBeatValue(2), 72.0);
    EXPECT_TRUE(copy.hasLeadValue(1, 11));
    EXPECT_EQ(copy.getLeadValue(1, 11), -80.0);
}

TEST_F(BeatTest, BeatValueIndicesOutsideZeroToTwoAreIgnored)
{
    TBeat beat;
    beat.setBeatValue(1, 0.9);
    beat.setBeatValue(3, 5.0);
    beat.setBeatValue(-1, 5.0);
    EXPECT_EQ(beat.getBeatValue(1), 0.9);
    // A refused index reads 0.0, whereas a valid but unset value reads -1.0, so callers can tell
    // the two apart only by knowing the range.
    EXPECT_EQ(beat.getBeatValue(3), 0.0);
    EXPECT_EQ(beat.getBeatValue(-1), 0.0);
}

TEST_F(BeatTest, LeadIndicesAreCheckedAgainstTheSignal)
{
    struct Case {
        int lead;
        int column;
        bool accepted;
    };
    // Column 16 is the last one accepted. Lead 2 is refused because the signal has two leads, not
    // because of a fixed limit in the beat.
    const Case cases[] = {{0, 0, true},   {1, 16, true},  {2, 0, false}, {-1, 0, false},
                          {0, 17, false}, {0, -1, false}, {16, 0, false}};
    for (const Case& c : cases) {
        // A new beat for each case keeps an accepted write from hiding a refused one.
        TBeat beat(0, &twoLeads);
        beat.setLeadValue(c.lead, c.column, 5.0);
        EXPECT_EQ(beat.hasLeadValue(c.lead, c.column), c.accepted) << c.lead << "," << c.column;
        EXPECT_EQ(beat.getLeadValue(c.lead, c.column), c.accepted ? 5.0 : 0.0) << c.lead << "," << c.column;
    }

    TBeat withoutSignal;
    withoutSignal.setLeadValue(0, 0, 5.0);
    EXPECT_FALSE(withoutSignal.hasLeadValue(0, 0));
    EXPECT_EQ(withoutSignal.getLeadValue(0, 0), 0.0);
    withoutSignal.setSource(0, &twoLeads);
    EXPECT_FALSE(withoutSignal.hasLeadValue(0, 0));  // the earlier set did nothing
}

TEST_F(BeatTest, ShiftTimeMovesTheBeatAndItsPresentWaveTimes)
{
    TBeat beat(0, &twoLeads);
    beat.setTime(1.0);
    beat.setLeadValue(0, 0, 1.1);
    beat.setLeadValue(0, 3, 1.2);
    beat.setLeadValue(0, 6, 1.0);    // polarity: not a time
    beat.setLeadValue(0, 13, 0.09);  // a width: not a time
    beat.setLeadValue(1, 5, 1.4);
    // Columns 0, 3 and 5 hold points in time and move with the beat; column 6 and column 13 must
    // stay as they are.
    beat.shiftTime(-0.5);

    EXPECT_DOUBLE_EQ(beat.getTime(), 0.5);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, 0), 0.6);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(0, 3), 0.7);
    EXPECT_EQ(beat.getLeadValue(0, 6), 1.0);
    EXPECT_EQ(beat.getLeadValue(0, 13), 0.09);
    EXPECT_DOUBLE_EQ(beat.getLeadValue(1, 5), 0.9);
    // An absent time keeps its -1.0 marker. Shifting it blindly by -0.5 would leave -1.5, which no
    // longer reads as absent.
    EXPECT_FALSE(beat.hasLeadValue(1, 1));
    EXPECT_EQ(beat.getLeadValue(1, 1), -1.0);

    // Without a signal there are no leads to walk, but the beat's own time still moves.
    TBeat withoutSignal;
    withoutSignal.shiftTime(2.0);
    EXPECT_EQ(withoutSignal.getTime(), 2.0);
}

// Byte layout of one lead, pinned: every field, its offset, its truncation and
// the sentinels written for absent values.
TEST_F(BeatTest, PackedRecordLayout)
{
    TBeat beat(0, &oneLead);
    beat.setTime(1.5);
    beat.setDuration(0.8);
    beat.setBeatValue(0, 0.75);  // mean RR left unset
    beat.setBeatValue(2, 80.0);
    beat.setClassId(3);
    beat.setLeadValue(0, 0, 1.6);
    beat.setLeadValue(0, 2, 1.55);
    beat.setLeadValue(0, 3, 1.6);
    beat.setLeadValue(0, 5, 1.9);  // just below 1.9: 1899 ms
    // Columns 6 and 7 are stored in the reverse of their numbering: column 7 is the P polarity at
    // lead offset 24, column 6 the QRS polarity at lead offset 26.
    beat.setLeadValue(0, 7, 1.0);
    beat.setLeadValue(0, 6, -1.0);
    beat.setLeadValue(0, 9, 1.0);
    beat.setLeadValue(0, 12, -1500.0);
    beat.setLeadValue(0, 13, 0.09);  // 89 ms
    beat.setLeadValue(0, 14, 1200.0);
    beat.setLeadValue(0, 16, 0.4);

    // Values are little-endian. The unset mean RR goes through the same conversion as a real one,
    // so -1.0 s becomes -1000, which is fc18 in hexadecimal and appears as 18 fc.
    const Record golden = {
        0xdc, 0x05, 0x00, 0x00,  // time 1500 ms
        0x20, 0x03,              // duration 800 ms
        0xee, 0x02,              // RR 750 ms
        0x18, 0xfc,              // mean RR unset: -1000 ms
        0x00, 0x00,              // reserved
        0x00, 0x00, 0xa0, 0x42,  // heart rate 80.0f
        0x03, 0x00, 0x00, 0x00,  // class code 3
        // lead 0
        0x40, 0x06, 0x00, 0x00,  // fiducial 1600 ms
        0x00, 0x00, 0x00, 0x00,  // P absent
        0x0e, 0x06, 0x00, 0x00,  // Q 1550 ms
        0x40, 0x06, 0x00, 0x00,  // R 1600 ms
        0x00, 0x00, 0x00, 0x00,  // S absent
        0x6b, 0x07, 0x00, 0x00,  // T 1899 ms
        0x01, 0x00,              // P polarity 1
        0xff, 0xff,              // QRS polarity -1
        0xff, 0xff,              // T polarity unset: -1
        0x00, 0x00,              // reserved
        0x00, 0x00, 0x80, 0x3f,  // grouped 1.0f
        0x00, 0x00, 0x80, 0xbf,  // spare unset: -1.0f
        0x18, 0xfc,              // ST level absent: -1000
        0x24, 0xfa,              // ST slope -1500
        0x59, 0x00,              // QRS width 89 ms
        0xb0, 0x04,              // QRS amplitude 1200
        0x00, 0x00,              // PR absent
        0x90, 0x01,              // QT 400 ms
    };
    ASSERT_EQ(golden.size(), 72u);
    EXPECT_EQ(packed(beat, 1), golden);

    TBeat read;
    // The beat has no signal yet, so the number of leads to take comes from the argument alone.
    // The signal is attached afterwards for the lead reads below.
    read.unpack(golden.data(), 1);
    read.setSource(0, &oneLead);
    EXPECT_DOUBLE_EQ(read.getTime(), 1.5);
    EXPECT_DOUBLE_EQ(read.getDuration(), 0.8);
    EXPECT_DOUBLE_EQ(read.getBeatValue(0), 0.75);
    EXPECT_DOUBLE_EQ(read.getBeatValue(1), -1.0);
    EXPECT_EQ(read.getBeatValue(2), 80.0);
    EXPECT_EQ(read.getClassId(), 3);
    EXPECT_TRUE(read.isValid());

    struct Column {
        int column;
        bool present;
        double value;
    };
    // Column 5 was set to 1.9 but reads 1.899, since the record holds 1899 ms. Columns 8 and 10
    // were never set, yet read as present with -1.0: their fields have no value reserved for
    // absence, and -1 is also a real polarity.
    const Column columns[] = {
        {0, true, 1.6},    {1, false, -1.0},  {2, true, 1.55},     {3, true, 1.6},    {4, false, -1.0},
        {5, true, 1.899},  {6, true, -1.0},   {7, true, 1.0},      {8, true, -1.0},   {9, true, 1.0},
        {10, true, -1.0},  {11, false, -1.0}, {12, true, -1500.0}, {13, true, 0.089}, {14, true, 1200.0},
        {15, false, -1.0}, {16, true, 0.4},
    };
    for (const Column& c : columns) {
        EXPECT_EQ(read.hasLeadValue(0, c.column), c.present) << "column " << c.column;
        EXPECT_DOUBLE_EQ(read.getLeadValue(0, c.column), c.value) << "column " << c.column;
    }
}

TEST_F(BeatTest, RecordSizeGrowsBy52BytesPerLead)
{
    EXPECT_EQ(TBeat::recordSize(13), 696);
    TBeat beat(0, &twoLeads);
    beat.setLeadValue(1, 3, 2.5);
    const Record record = packed(beat, 2);
    // The R time sits 12 bytes into a lead block, so for lead 1 it is at 20 + 52 + 12 = 84.
    EXPECT_EQ(int32At(record, 20 + 52 + 12), 2500);
    EXPECT_EQ(int32At(record, 20 + 12), 0);  // lead 0 keeps its R time absent
}

TEST_F(BeatTest, PresenceOnReadFollowsEachFieldsSentinel)
{
    struct Case {
        const char* name;
        int offset;  // in lead 0
        int stored;
        int column;
        bool present;
    };
    // Absence is judged per field. A P time must be above 0, a slope must be above -10000, and
    // zero means absent for the amplitude and QT. The fiducial time and the polarity have no
    // sentinel, so -1000 ms is a present fiducial even though it reads as -1.0 s, the same number
    // an absent value gives.
    const Case cases[] = {
        {"P time 0", 4, 0, 1, false},
        {"P time 1 ms", 4, 1, 1, true},
        {"P time negative", 4, -5, 1, false},
        {"ST level -1000", 40, -1000, 11, false},
        {"ST level -999", 40, -999, 11, true},
        {"ST slope -10000", 42, -10000, 12, false},
        {"ST slope -10001", 42, -10001, 12, false},
        {"ST slope -9999", 42, -9999, 12, true},
        {"QRS amplitude 0", 46, 0, 14, false},
        {"QRS amplitude 1", 46, 1, 14, true},
        {"QT 0", 50, 0, 16, false},
        {"fiducial -1000 ms", 0, -1000, 0, true},
        {"QRS polarity 0", 26, 0, 6, true},
    };
    for (const Case& c : cases) {
        Record record(72, 0);
        // The first 24 bytes of a lead are six 32-bit times; the fields tested beyond them are 16
        // bits wide.
        if (c.offset < 24) {
            putInt32(record, 20 + c.offset, c.stored);
        } else {
            putInt16(record, 20 + c.offset, c.stored);
        }
        TBeat beat(0, &oneLead);
        // Marks the column as present beforehand, so unpack has to clear both the value and its
        // presence when the stored field means absent.
        beat.setLeadValue(0, c.column, 123.0);  // whatever the beat held before
        beat.unpack(record.data(), 1);
        beat.setSource(0, &oneLead);
        EXPECT_EQ(beat.hasLeadValue(0, c.column), c.present) << c.name;
        if (!c.present) {
            EXPECT_EQ(beat.getLeadValue(0, c.column), -1.0) << c.name;
        }
    }
}

TEST_F(BeatTest, ClassCodeDecidesValidityOnRead)
{
    for (const auto& [classId, valid] : {std::pair{-1, false}, std::pair{0, true}, std::pair{7, true}}) {
        TBeat beat;
        beat.setClassId(classId);
        // The flag is set to contradict the class, so the validity read back can only come from
        // the class code: -1 gives invalid, 0 and 7 give valid.
        beat.setValid(!valid);  // the flag itself is not stored
        TBeat read;
        read.unpack(packed(beat, 0).data(), 0);
        EXPECT_EQ(read.getClassId(), classId);
        EXPECT_EQ(read.isValid(), valid) << "class " << classId;
    }
}

TEST_F(BeatTest, FieldsSaturateInsteadOfWrapping)
{
    constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* name;
        std::function<void(TBeat&)> set;
        // Counted from the start of the record, so the P time is at 20 + 4 = 24.
        int offset;
        int size;
        std::int32_t expected;
    };
    // Values are scaled to milliseconds before they are limited: 40 s is 40000 ms, above the
    // 16-bit maximum, and is stored as 32767. NaN has no nearest limit and is stored as 0.
    const Case cases[] = {
        {"time 1e10 s", [](TBeat& b) { b.setTime(1e10); }, 0, 4, int32Max},
        {"time -1e10 s", [](TBeat& b) { b.setTime(-1e10); }, 0, 4, int32Min},
        {"time +inf", [](TBeat& b) { b.setTime(inf); }, 0, 4, int32Max},
        {"time NaN", [](TBeat& b) { b.setTime(nan); }, 0, 4, 0},
        {"duration 40 s", [](TBeat& b) { b.setDuration(40.0); }, 4, 2, 32767},
        {"duration -40 s", [](TBeat& b) { b.setDuration(-40.0); }, 4, 2, -32768},
        {"RR NaN", [](TBeat& b) { b.setBeatValue(0, nan); }, 6, 2, 0},
        {"mean RR 1e6 s", [](TBeat& b) { b.setBeatValue(1, 1e6); }, 8, 2, 32767},
        {"fiducial 3e6 s", [](TBeat& b) { b.setLeadValue(0, 0, 3e6); }, 20, 4, int32Max},
        {"P time -1e12 s", [](TBeat& b) { b.setLeadValue(0, 1, -1e12); }, 24, 4, int32Min},
        {"QRS polarity 1e9", [](TBeat& b) { b.setLeadValue(0, 6, 1e9); }, 46, 2, 32767},
        {"T polarity NaN", [](TBeat& b) { b.setLeadValue(0, 8, nan); }, 48, 2, 0},
        {"ST level 40000", [](TBeat& b) { b.setLeadValue(0, 11, 40000.0); }, 60, 2, 32767},
        {"ST slope -40000", [](TBeat& b) { b.setLeadValue(0, 12, -40000.0); }, 62, 2, -32768},
        {"QRS width NaN", [](TBeat& b) { b.setLeadValue(0, 13, nan); }, 64, 2, 0},
        {"QRS amplitude 70000", [](TBeat& b) { b.setLeadValue(0, 14, 70000.0); }, 66, 2, 32767},
        {"QT 1e300 s", [](TBeat& b) { b.setLeadValue(0, 16, 1e300); }, 70, 2, 32767},
    };
    for (const Case& c : cases) {
        TBeat beat(0, &oneLead);
        c.set(beat);
        const Record record = packed(beat, 1);
        EXPECT_EQ(c.size == 4 ? int32At(record, c.offset) : int16At(record, c.offset), c.expected) << c.name;
    }
}

TEST_F(BeatTest, FirstWritesTruncateTheExtendedProduct)
{
    struct Case {
        double seconds;
        std::int32_t ms;
    };
    // The double nearest 0.3 lies slightly below it, so its product with 1000 is just under 300
    // and truncates to 299. Rounding that product to double first would give 300. Truncation goes
    // toward zero, hence -299 for -0.3.
    for (const Case& c : {Case{0.3, 299}, Case{0.299, 298}, Case{2.0, 2000}, Case{-0.3, -299}, Case{0.0009, 0}}) {
        TBeat beat;
        beat.setTime(c.seconds);
        EXPECT_EQ(int32At(packed(beat, 0), 0), c.ms) << c.seconds;
    }
    // The value read for 299 is close to 0.299 but cannot be that literal, which the table above
    // shows writing 298. EXPECT_DOUBLE_EQ allows the small difference.
    TBeat read;
    Record record = packed(TBeat(), 0);
    putInt32(record, 0, 299);
    read.unpack(record.data(), 0);
    EXPECT_DOUBLE_EQ(read.getTime(), 0.299);
}

// Every millisecond field of a record, read and written back five times, keeps
// its integer: rewriting a beat (classification, class edits) never moves it.
TEST_F(BeatTest, MillisecondFieldsSurviveRewrites)
{
    Record record(72, 0);
    Record rewritten(72, 0);
    TBeat beat;
    for (int k = 0; k <= 100000; ++k) {
        // Keeps the 16-bit fields within 0 to 32767 while k runs on to 100000, so saturation never
        // interferes with the comparison.
        const int k16 = k % 32768;
        putInt32(record, 0, k);     // time
        putInt16(record, 4, k16);   // duration
        putInt16(record, 6, -k16);  // RR
        putInt16(record, 8, k16);   // mean RR
        // The fiducial time can be negative here because it has no sentinel; a negative P time
        // would read as absent and would not be written back unchanged.
        putInt32(record, 20, -k);   // fiducial time
        for (int offset = 24; offset <= 40; offset += 4)
            putInt32(record, offset, k);  // P, Q, R, S, T
        // The ST fields are not times, so they stay at their sentinels. An absent value must be
        // packed as that same sentinel for the records to match.
        putInt16(record, 60, -1000);      // ST level absent
        putInt16(record, 62, -10000);     // ST slope absent
        putInt16(record, 64, k16);        // QRS width
        putInt16(record, 68, k16);        // PR
        putInt16(record, 70, k16);        // QT
        for (int rewrite = 0; rewrite < 5; ++rewrite) {
            // The beat is reused for each record, so a value left over from an earlier one would
            // also break the equality.
            beat.unpack(record.data(), 1);
            beat.setSource(0, &oneLead);
            beat.pack(rewritten.data(), 1);
            ASSERT_EQ(rewritten, record) << "k = " << k << ", rewrite " << rewrite + 1;
        }
    }
}

// The time read back is the plain product ms x 0.001 or one ulp above it, and
// the smallest double that writes back as the same integer.
TEST_F(BeatTest, MillisecondsReadAsTheSmallestDoubleThatWritesBack)
{
    Record record(20, 0);
    TBeat beat;
    // Zero is left out because it has no double nearer to zero, which the second check below
    // needs.
    for (int k = 1; k <= 100000; ++k) {
        for (const int ms : {k, -k}) {
            putInt32(record, 0, ms);
            beat.unpack(record.data(), 0);
            const double seconds = beat.getTime();
            const auto plain = static_cast<double>(ExtendedPrecision::product(0.001, ms));
            // The extra step goes away from zero, upward for positive times and downward for
            // negative ones.
            ASSERT_TRUE(seconds == plain || seconds == std::nextafter(plain, ms > 0 ? inf : -inf)) << ms;

            // The neighbouring double on the side of zero must lose a whole millisecond when
            // written, which proves that the value read is the smallest in magnitude that works.
            beat.setTime(std::nextafter(seconds, 0.0));
            ASSERT_EQ(int32At(packed(beat, 0), 0), ms > 0 ? ms - 1 : ms + 1) << ms;
        }
    }
}

// The conversion as first written: the extended product ms x 0.001, stepped up
// one ulp at a time until it writes back as ms.
double stepUpMsToSeconds(std::int32_t ms)
{
    // Widening to long long lets the magnitude of the lowest 32-bit value, 2147483648, be
    // represented.
    const long long magnitudeMs = std::llabs(ms);
    double seconds = static_cast<double>(ExtendedPrecision::product(0.001, static_cast<double>(magnitudeMs)));
    // For 299 the product rounds to the double just below 0.299, which writes back 298, so the
    // loop takes one step up and stops at 299. For 0 it does not run.
    while (static_cast<long long>(ExtendedPrecision::product(seconds, 1000)) < magnitudeMs)
        seconds = std::nextafter(seconds, inf);
    return ms < 0 ? -seconds : seconds;
}

// Every stored time must read back as the very double it always did, for
// every millisecond count of a day and more, and a sample of the whole range.
TEST_F(BeatTest, MillisecondsReadAsTheStepUpConversionGaveThem)
{
    Record record(20, 0);
    TBeat beat;
    // Returns false after recording a failure so that the asserting loops stop at the first
    // mismatch instead of reporting millions of them.
    const auto expectSame = [&](std::int32_t ms) {
        putInt32(record, 0, ms);
        beat.unpack(record.data(), 0);
        const double expected = stepUpMsToSeconds(ms);
        // Compares bit patterns because == treats 0.0 and -0.0 as equal.
        if (std::bit_cast<std::uint64_t>(beat.getTime()) != std::bit_cast<std::uint64_t>(expected)) {
            ADD_FAILURE() << ms << " ms read as " << beat.getTime() << ", not " << expected;
            return false;
        }
        return true;
    };
    for (std::int32_t k = 0; k <= 10'000'000; ++k)
        ASSERT_TRUE(expectSame(k) && expectSame(-k));

    constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
    // The lowest value is listed by itself, since its negation does not fit in 32 bits and the
    // loops that test ms and -ms together cannot reach it.
    for (const std::int32_t ms : {int32Max, int32Max - 1, -int32Max, std::numeric_limits<std::int32_t>::min()})
        ASSERT_TRUE(expectSame(ms));
    // The fixed seed repeats the same generator sequence on every run. The range starts just above
    // the last value of the loop before, so no draw repeats its work.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<std::int32_t> anyMs(10'000'001, int32Max);
    for (int i = 0; i < 2'000'000; ++i) {
        const std::int32_t ms = anyMs(random);
        ASSERT_TRUE(expectSame(ms) && expectSame(-ms));
    }
}

// A record's leads are decoded on first use; whatever the order of use, the
// beat must answer as if it had decoded all of them at once.
TEST_F(BeatTest, LeadsReadFromARecordAnswerAsDecodedAtOnce)
{
    TBeat source(0, &twoLeads);
    source.setTime(2.0);
    // Times and ST levels differ between the leads, so decoding the wrong lead's bytes would be
    // noticed.
    for (int lead = 0; lead < 2; ++lead) {
        source.setLeadValue(lead, 0, 2.1 + lead);
        source.setLeadValue(lead, 3, 2.125 + lead);
        source.setLeadValue(lead, 11, -40.0 - lead);
        source.setLeadValue(lead, 13, 0.09);
    }
    Record record = packed(source, 2);
    const Record original = record;

    TBeat beat(0, &twoLeads);
    beat.setLeadValue(1, 4, 9.0);  // decoded before: must not leak into the record's lead 1
    beat.unpack(record.data(), 2);
    std::fill(record.begin(), record.end(), 0xEE);  // the beat keeps its own copy
    beat.setSource(0, &twoLeads);
    // Copied before any lead of this record is read, so the copy must carry the stored bytes with
    // it. It then serves as the reference while beat is changed.
    TBeat untouched = beat;

    // Writing one column first keeps the lead's other stored columns.
    beat.setLeadValue(1, 5, 2.5);
    EXPECT_EQ(beat.getLeadValue(1, 3), untouched.getLeadValue(1, 3));
    // The record holds 0 for this S time, which means absent, so the 9.0 set before unpack must be
    // gone.
    EXPECT_FALSE(beat.hasLeadValue(1, 4));
    Record expected = original;
    // Column 5 is the T time, 20 bytes into the lead block, so the write may change only the four
    // bytes from 92 on.
    putInt32(expected, 20 + 52 + 20, 2500);
    EXPECT_EQ(packed(beat, 2), expected);

    // Packing, shifting and reading a beat whose leads are all still undecoded.
    EXPECT_EQ(packed(untouched, 2), original);
    TBeat shifted = untouched;
    shifted.shiftTime(1.0);
    for (int lead = 0; lead < 2; ++lead) {
        // Exact equality is right here, since both sides add 1.0 to the same double.
        EXPECT_EQ(shifted.getLeadValue(lead, 0), untouched.getLeadValue(lead, 0) + 1.0) << lead;
        EXPECT_EQ(shifted.getLeadValue(lead, 3), untouched.getLeadValue(lead, 3) + 1.0) << lead;
        EXPECT_EQ(shifted.getLeadValue(lead, 13), untouched.getLeadValue(lead, 13)) << lead;
        EXPECT_EQ(untouched.getLeadValue(lead, 11), -40.0 - lead) << lead;
    }

    // A record of fewer leads leaves the others in their reset state, even
    // those the beat had decoded from the record before.
    beat.unpack(original.data(), 1);
    // Attaching the two-lead signal makes lead 1 reachable again, although the record was unpacked
    // with one lead.
    beat.setSource(0, &twoLeads);
    EXPECT_EQ(beat.getLeadValue(0, 11), -40.0);
    for (int column = 0; column < TBeat::leadColumns; ++column) {
        EXPECT_FALSE(beat.hasLeadValue(1, column)) << column;
        EXPECT_EQ(beat.getLeadValue(1, column), -1.0) << column;
    }
}

#ifndef NDEBUG
// Built only without NDEBUG, because that macro removes assert and the calls would then not end
// the process.
TEST_F(BeatTest, MoreLeadsThanABeatHoldsIsAsserted)
{
    // The buffer has room for the extra lead, so the calls do not depend on overrunning it to
    // fail. The empty pattern accepts any message.
    Record record(static_cast<std::size_t>(TBeat::recordSize(TBeat::maxLeads + 1)), 0);
    TBeat beat;
    EXPECT_DEATH(beat.pack(record.data(), TBeat::maxLeads + 1), "");
    EXPECT_DEATH(beat.unpack(record.data(), TBeat::maxLeads + 1), "");
}
#endif

}  // namespace

}  // namespace beat_test
