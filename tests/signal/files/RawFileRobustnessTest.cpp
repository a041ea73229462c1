// Randomized checks of the study's signal and beat files against a model:
// reads and writes in random order while a file grows, and beat records of
// random bytes. Fixed seeds, so every run is the same; a failure names its
// seed and step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "signal/FakeSignal.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"
#include "support/Random.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace raw_file_robustness_test {

namespace {

using Signal = TRawFileSignal<short>;

// The samples are copied in the machine's own byte order, so comparing the result with a file
// supposes that the file uses the same order.
std::string bytesOfFrames(const std::vector<short>& frames)
{
    return std::string(reinterpret_cast<const char*>(frames.data()), frames.size() * sizeof(short));
}

// Reads the samples of [start, start + n) every way the signal offers and
// compares them with the model (interleaved frames of channels values).
void expectRange(Signal& signal, const std::vector<short>& model, int channels, int start, int n)
{
    const int count = static_cast<int>(model.size()) / channels;
    // Gives the model's sample, or 0 outside [0, count), as the signal must do too. With 3
    // channels, position 5 of channel 2 is model[17].
    const auto expected = [&](int channel, int position) {
        return position >= 0 && position < count ? model[static_cast<std::size_t>(position * channels + channel)] : 0;
    };
    // The unsigned remainder keeps the channel in [0, channels) when start is negative: with 3
    // channels, -5 gives channel 2, while a signed remainder would give -2.
    const int channel = static_cast<int>(static_cast<unsigned>(start) % static_cast<unsigned>(channels));
    // One guard value stands on each side of the n results, so a write just outside the range
    // shows up, also when n is 0 and nothing may be written.
    std::vector<double> out(static_cast<std::size_t>(std::max(n, 0)) + 2, 12345.0);
    signal.getSamples(channel, start, n, out.data() + 1);
    ASSERT_EQ(out.front(), 12345.0) << "written before the range";
    ASSERT_EQ(out.back(), 12345.0) << "written past the range";
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(out[static_cast<std::size_t>(k) + 1], expected(channel, start + k)) << "getSamples at " << start + k;
        ASSERT_EQ(signal.getSample(channel, start + k), expected(channel, start + k)) << "getSample at " << start + k;
    }
    // The inner max keeps clamp's upper bound from falling below its lower one when the signal is
    // empty; block 0 is then asked for.
    const int block = std::clamp(start, 0, std::max(count - 1, 0)) / Signal::kBlockSize;
    const short* samples = signal.getBlock(channel, block);
    // Only a block the signal counts may be served. With 6000 samples in a growing file the count
    // is 1, so block 1 must come back null and needs no release.
    if (block < signal.getBlockCount()) {
        ASSERT_NE(samples, nullptr);
        for (int i = 0; i < Signal::kBlockSize; ++i)
            ASSERT_EQ(samples[i], expected(channel, block * Signal::kBlockSize + i))
                << "block " << block << " at " << i;
        signal.releaseBlock(channel, block);
    } else {
        ASSERT_EQ(samples, nullptr);
    }
}

class RawFileRobustnessTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder.file("study.ecg");
};

// Appends of every kind and size, header rewrites and reads of any place
// follow each other at random while the file grows; every read gives what
// the appends wrote, and the file holds exactly that.
TEST_F(RawFileRobustnessTest, ASignalReadWhileItGrowsServesWhatWasAppended)
{
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        const int channels = random.between(1, 3);
        const int headerSize = seed == 1 ? 0 : 64;
        std::vector<short> model;
        std::string header(static_cast<std::size_t>(headerSize), '\0');
        {
            // The scope ends the signal's life before the file is compared below, so that
            // comparison sees what is left after its destructor.
            Signal signal(path.c_str(), channels, 1000, headerSize, 1);
            for (int step = 0; step < 400; ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                const int count = static_cast<int>(model.size()) / channels;
                // 0 to 2 append, 3 rewrites the header and 4 to 9 read. The frame count is drawn
                // even when unused; adding or dropping a draw changes the later steps of the seed.
                const int action = random.below(10);
                // Mostly short appends, now and then one of several blocks.
                const int frames = random.below(8) == 0 ? random.between(0, 3 * Signal::kBlockSize) : random.below(300);
                if (action == 0) {
                    std::vector<short> values(static_cast<std::size_t>(frames * channels));
                    for (short& value : values)
                        value = static_cast<short>(random.next());
                    // The extra x bytes stay below one frame of 2 * channels bytes, so appendData
                    // must drop them; the model gets only the whole frames. With 3 channels up to
                    // 5 bytes are added.
                    std::string bytes =
                        bytesOfFrames(values) + std::string(static_cast<std::size_t>(random.below(2 * channels)), 'x');
                    signal.appendData(bytes.data(), bytes.size());
                    model.insert(model.end(), values.begin(), values.end());
                } else if (action == 1 || action == 2) {
                    std::vector<std::vector<short>> perChannel(static_cast<std::size_t>(channels));
                    std::vector<std::vector<double>> asDoubles(static_cast<std::size_t>(channels));
                    std::vector<const short*> shorts;
                    std::vector<const double*> doubles;
                    for (int c = 0; c < channels; ++c) {
                        for (int i = 0; i < frames; ++i) {
                            perChannel[static_cast<std::size_t>(c)].push_back(static_cast<short>(random.next()));
                            // 0.75 is added away from zero, so truncation gives the short back
                            // while rounding would not: 5 becomes 5.75 and -5 becomes -5.75. At
                            // the limits, 32767.75 and -32768.75 still truncate to values a short
                            // can hold.
                            asDoubles[static_cast<std::size_t>(c)].push_back(
                                perChannel[static_cast<std::size_t>(c)].back() +
                                0.75 * (perChannel[static_cast<std::size_t>(c)].back() >= 0 ? 1 : -1));
                        }
                        // Taken only once the channel is filled, since push_back may move the
                        // values. The outer vectors have their final size from the start.
                        shorts.push_back(perChannel[static_cast<std::size_t>(c)].data());
                        doubles.push_back(asDoubles[static_cast<std::size_t>(c)].data());
                    }
                    if (action == 1)
                        signal.appendChannelData(shorts.data(), frames);
                    else
                        signal.appendChannelData(doubles.data(), frames);
                    for (int i = 0; i < frames; ++i)
                        for (int c = 0; c < channels; ++c)
                            model.push_back(perChannel[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]);
                } else if (action == 3) {
                    std::string text(static_cast<std::size_t>(random.below(100)),
                                     static_cast<char>('a' + random.below(26)));
                    signal.writeHeader(text.data(), static_cast<unsigned>(text.size()));
                    // Clearing first mirrors the padding: with a header of 64, a text of 20
                    // characters after one of 90 leaves 44 zeros and no rest of the longer one.
                    header.assign(static_cast<std::size_t>(headerSize), '\0');
                    header.replace(0, std::min(text.size(), header.size()),
                                   text.substr(0, std::min(text.size(), header.size())));
                } else {
                    // Reads near the end, where the window serves, and anywhere.
                    const int start = random.below(3) == 0 ? random.between(-5, count + 5)
                                                           : count - random.below(Signal::kBlockSize + 40);
                    // Ranges may be empty, run past the end or, in a short file, begin far before
                    // 0. The long ones can cross block edges and pass from blocks into the window.
                    const int n = random.between(0, random.below(4) == 0 ? 2 * Signal::kBlockSize : 50);
                    // A failed ASSERT returns only from expectRange; this wrapper ends the test as
                    // well instead of letting the steps go on.
                    ASSERT_NO_FATAL_FAILURE(expectRange(signal, model, channels, start, n));
                }
                ASSERT_EQ(signal.getSampleCount(), static_cast<int>(model.size()) / channels);
                ASSERT_EQ(signal.getBlockCount(), signal.getSampleCount() / Signal::kBlockSize);
            }
            EXPECT_FALSE(signal.hasFileError());
            EXPECT_TRUE(signal.flush());
        }
        EXPECT_EQ(readFileBytes(path), header + bytesOfFrames(model));
    }
}

// ---------------------------------------------------------------- beat file

// A beat with random values in every field the record keeps.
TBeat randomBeat(Random& random, TSignal* signal, int n)
{
    // Skipped fields keep what the constructor gave them, so records mix set and unset values. The
    // fractions need not fit a record exactly, so the tests compare packed records, not doubles.
    TBeat beat(n, signal);
    beat.setTime(n * 0.8 + random.below(1000) / 1000.0);
    beat.setDuration(random.below(2000) / 1000.0);
    for (int i = 0; i < TBeat::beatValueCount; ++i)
        if (random.below(4) != 0) beat.setBeatValue(i, random.between(-3000, 3000) / 7.0);
    beat.setClassId(random.between(-1, 40));
    for (int lead = 0; lead < signal->getChannelCount(); ++lead)
        for (int column = 0; column < TBeat::leadColumns; ++column)
            if (random.below(3) != 0) beat.setLeadValue(lead, column, random.between(-20000, 20000) / 9.0);
    return beat;
}

std::string packed(const TBeat& beat, int leads)
{
    std::string record(static_cast<std::size_t>(TBeat::recordSize(leads)), '\0');
    beat.pack(reinterpret_cast<unsigned char*>(record.data()), leads);
    return record;
}

// What a beat read from these record bytes packs to (a value outside its
// field's range reads back absent, so it need not be the bytes themselves).
std::string reread(const std::string& record, int leads)
{
    TBeat beat;
    beat.unpack(reinterpret_cast<const unsigned char*>(record.data()), leads);
    return packed(beat, leads);
}

// Adds, rewrites, discards, restores and reads in runs forward, backward and
// at random, as the classification and the review mix them; every read
// gives what the list last wrote there, and the file holds exactly that.
TEST_F(RawFileRobustnessTest, BeatReadsAndWritesInAnyOrderAgreeWithTheFile)
{
    for (const std::uint64_t seed : {11u, 12u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        const int leads = seed == 11 ? 13 : 2;
        FakeSignal<> signal(leads);
        std::vector<std::string> model;
        TRawFileBeatList list(&signal, path.c_str(), 1);
        int cursor = 0;
        int direction = 1;
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int count = static_cast<int>(model.size());
            // 0 adds, 1 rewrites, 2 discards, 3 restores, 4 jumps and reads, and 5 to 19 read one
            // place further on. An empty list forces an add, so later draws up to count - 1 have a
            // valid range.
            const int action = random.below(20);
            if (action == 0 || count == 0) {
                const TBeat beat = randomBeat(random, &signal, count);
                ASSERT_EQ(list.addBeat(beat), count);
                model.push_back(packed(beat, leads));
            } else if (action == 1) {
                // The draw includes -1 and count, one place outside at each end; such a rewrite
                // must change nothing, so the model is left alone.
                const int n = random.between(-1, count);
                const TBeat beat = randomBeat(random, &signal, n);
                list.updateBeat(beat);
                if (n >= 0 && n < count) model[static_cast<std::size_t>(n)] = packed(beat, leads);
            } else if (action == 2 || action == 3) {
                const int n = random.between(-1, count);
                // Restoring does not bring back the former class: a beat of class 25 that is
                // discarded and restored ends with code 0. Only these four bytes of the record
                // change.
                const std::int32_t code = action == 2 ? -1 : 0;
                action == 2 ? list.discardBeat(n) : list.restoreBeat(n);
                if (n >= 0 && n < count)
                    std::memcpy(model[static_cast<std::size_t>(n)].data() + TBeat::recordClassIdOffset, &code, 4);
            } else {
                if (action == 4) {
                    cursor = random.between(-1, count);
                    direction = random.below(2) == 0 ? 1 : -1;
                } else {
                    cursor += direction;
                }
                // The target starts with random contents: a read that succeeds must replace them,
                // and one outside the list must return false and leave them as they were.
                TBeat out = randomBeat(random, &signal, 0);
                const std::string before = packed(out, leads);
                const bool inside = cursor >= 0 && cursor < count;
                ASSERT_EQ(list.getBeat(cursor, out), inside) << cursor;
                ASSERT_EQ(packed(out, leads), inside ? reread(model[static_cast<std::size_t>(cursor)], leads) : before)
                    << cursor;
                // After a step off either end the cursor goes back to a random existing beat;
                // otherwise the run would move ever further outside. The direction stays.
                if (inside)
                    ASSERT_EQ(out.getId(), cursor);
                else
                    cursor = random.between(0, count - 1);
            }
        }
        EXPECT_FALSE(list.hasFileError());
        std::string expected;
        for (const std::string& record : model)
            expected += record;
        // The list is still open here, so its writes must have reached the file without waiting
        // for its destructor.
        EXPECT_EQ(readFileBytes(path), expected);
    }
}

// Records of random bytes (a damaged file) are read without harm, and a
// discard or restore still changes only their class code.
TEST_F(RawFileRobustnessTest, BeatRecordsOfRandomBytesAreReadSafely)
{
    Random random(21);
    for (const int leads : {1, 13, 16}) {
        SCOPED_TRACE("leads " + std::to_string(leads));
        FakeSignal<> signal(leads);
        const int recordBytes = TBeat::recordSize(leads);
        std::string bytes(static_cast<std::size_t>(recordBytes) * 200, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The bytes of the fields' extreme values (0, 0x80, 0xFF) among random ones.
            const int kind = random.below(4);
            // Each fixed byte has a chance of one in four, so whole fields of equal bytes occur;
            // four 0xFF bytes in the class code read as -1, the discarded code.
            bytes[i] = static_cast<char>(kind == 0 ? 0x00 : kind == 1 ? 0xFF : kind == 2 ? 0x80 : random.below(256));
        }
        writeFile(path, bytes);
        TRawFileBeatList list(&signal, path.c_str(), 0);
        ASSERT_EQ(list.getCount(), 200);
        for (int n = 0; n < 200; ++n) {
            TBeat out;
            ASSERT_TRUE(list.getBeat(n, out));
            // The values are thrown away: the calls only have to survive whatever the bytes decode
            // to.
            for (int i = 0; i < TBeat::beatValueCount; ++i)
                out.getBeatValue(i);
            for (int lead = 0; lead < leads; ++lead)
                for (int column = 0; column < TBeat::leadColumns; ++column)
                    out.getLeadValue(lead, column);
            EXPECT_EQ(out.isValid(), out.getClassId() >= 0);
            // Compared before the class code of record n changes, so the expected side still
            // starts from its random bytes.
            EXPECT_EQ(packed(out, leads), reread(bytes.substr(static_cast<std::size_t>(n) * recordBytes,
                                                              static_cast<std::size_t>(recordBytes)),
                                                 leads));
            // Records 0, 3, 6 stay untouched, 1, 4, 7 are discarded and 2, 5, 8 restored. The same
            // change goes into bytes, so the final comparison also shows that neighbouring records
            // kept theirs.
            if (n % 3 != 0) {
                const std::int32_t code = n % 3 == 1 ? -1 : 0;
                code == -1 ? list.discardBeat(n) : list.restoreBeat(n);
                std::memcpy(bytes.data() + static_cast<std::size_t>(n) * recordBytes + TBeat::recordClassIdOffset,
                            &code, 4);
            }
        }
        EXPECT_FALSE(list.hasFileError());
        EXPECT_EQ(readFileBytes(path), bytes);
    }
}

}  // namespace

}  // namespace raw_file_robustness_test
