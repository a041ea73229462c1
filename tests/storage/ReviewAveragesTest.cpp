#include "storage/ReviewAverages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "signal/files/RawFileSignal.h"
#include "storage/StorageSupport.h"
#include "study/DisplayFilterTypes.h"
#include "study/ErgoProtocol.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace review_averages_test {

namespace {

using ::testing::HasSubstr;
using Averages = TRawFileSignal<short>;

// Sample i of a window (i from 0 to the stride) of one lead.
using WindowShape = std::function<short(int lead, int i)>;

TErgoProtocol protocolOf(int stages, int type = TErgoProtocol::TREADMILL)
{
    TErgoProtocol protocol;
    protocol.setType(type);
    for (int j = 0; j < stages; ++j)
        protocol.insertStage(j);
    return protocol;
}

// A ".averages" file as the database opens it: no header, 16-bit samples of
// windows of the stride, every window of the same shape, then the first
// pieceSamples of one more window.
class ReviewAveragesTest : public ::testing::Test {
protected:
    std::unique_ptr<Averages> storedAverages(int channels, int rateHz, int windows, int stride,
                                             const WindowShape& shape, int pieceSamples = 0)
    {
        std::string bytes;
        for (int position = 0; position < windows * stride + pieceSamples; ++position)
            for (int c = 0; c < channels; ++c) {
                const auto value = static_cast<unsigned short>(shape(c, position % stride));
                bytes += static_cast<char>(value & 0xff);
                bytes += static_cast<char>(value >> 8);
            }
        const std::string path = folder_.file("00000001.averages");
        writeBytes(path, bytes);
        auto averages = std::make_unique<Averages>(path.c_str(), channels, rateHz, 0, 0);
        averages->setRange(-5.0, 5.0);
        averages->setBits(12);
        return averages;
    }

    TempFolder folder_;
};

std::vector<double> samplesOf(TSignal& signal, int channel)
{
    std::vector<double> samples(static_cast<std::size_t>(signal.getSampleCount()));
    signal.getSamples(channel, 0, signal.getSampleCount(), samples.data());
    return samples;
}

// A narrow pulse centred on position (the start of the averager's segment
// of the window).
WindowShape markerAt(int position)
{
    return [position](int, int i) {
        const double d = (i - position) / 3.0;
        return static_cast<short>(std::lround(2000 * std::exp(-d * d / 2)));
    };
}

// Every stage's segment holds the first stage's samples, which start at their
// maximum: the marker at each segment start lands at j × segment length.
void expectMarkersAtSegmentStarts(TSignal& cut, int stages, int segment)
{
    ASSERT_EQ(cut.getSampleCount(), stages * segment);
    for (int c = 0; c < cut.getChannelCount(); ++c) {
        const std::vector<double> samples = samplesOf(cut, c);
        const std::vector<double> first(samples.begin(), samples.begin() + segment);
        EXPECT_GT(first[0], 1000.0) << "channel " << c;
        EXPECT_EQ(*std::max_element(first.begin(), first.end()), first[0]) << "channel " << c;
        for (int j = 1; j < stages; ++j) {
            const auto begin = samples.begin() + static_cast<std::ptrdiff_t>(j) * segment;
            ASSERT_EQ(std::vector<double>(begin, begin + segment), first) << "channel " << c << ", stage " << j;
        }
    }
}

TEST_F(ReviewAveragesTest, EachStageKeepsTheSegmentOfItsWindowAtEveryRate)
{
    const struct {
        int rateHz;
        int stride;
        int segmentStart;
        int segment;
    } cases[] = {
        {1000, 3800, 1500, 800},
        {500, 1900, 750, 400},
        {250, 950, 375, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rateHz);
        const auto averages = storedAverages(2, c.rateHz, 5, c.stride, markerAt(c.segmentStart));
        const auto cut = ReviewAverages::filteredCopy(*averages, protocolOf(5), {"50hz", "40hz"});
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->getChannelCount(), 2);
        EXPECT_EQ(cut->getSampleRate(), c.rateHz);
        EXPECT_EQ(cut->getBits(), 12);
        EXPECT_EQ(cut->getMinValue(), -5.0);
        EXPECT_EQ(cut->getMaxValue(), 5.0);
        expectMarkersAtSegmentStarts(*cut, 5, c.segment);
    }
}

TEST_F(ReviewAveragesTest, WindowsOfTheAveragersBareLengthAreCutWithTheirOwnStride)
{
    // 5 × 3799 samples: not a whole number of 3800-sample windows. Read with a
    // stride of 3800, stage j would be cut j samples late.
    const auto averages = storedAverages(2, 1000, 5, 3799, markerAt(1500));
    const auto cut = ReviewAverages::filteredCopy(*averages, protocolOf(5), {"50hz", "40hz"});
    ASSERT_NE(cut, nullptr);
    expectMarkersAtSegmentStarts(*cut, 5, 800);
}

TEST_F(ReviewAveragesTest, EveryStageOfALongTestIsKept)
{
    // 240 × 800 samples, beyond a buffer of 190000 that would lose the first stages.
    const auto averages = storedAverages(1, 1000, 240, 3800, markerAt(1500));
    const auto cut = ReviewAverages::filteredCopy(*averages, protocolOf(240), {"50hz", "40hz"});
    ASSERT_NE(cut, nullptr);
    expectMarkersAtSegmentStarts(*cut, 240, 800);
}

TEST_F(ReviewAveragesTest, AStageWhoseWindowIsNotStoredWholeReadsZeros)
{
    // Three whole windows and 41 % of the fourth, the piece a failed stage
    // change leaves: it holds the first 58 samples of the fourth segment.
    const auto averages = storedAverages(2, 1000, 3, 3800, markerAt(1500), 1558);
    const auto cut = ReviewAverages::filteredCopy(*averages, protocolOf(4), {"50hz", "40hz"});
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(cut->getSampleCount(), 4 * 800);
    for (int c = 0; c < 2; ++c) {
        const std::vector<double> samples = samplesOf(*cut, c);
        for (int j = 0; j < 3; ++j)
            EXPECT_GT(samples[static_cast<std::size_t>(j) * 800], 1000.0) << "channel " << c << ", stage " << j;
        EXPECT_EQ(std::vector<double>(samples.begin() + 3 * 800, samples.end()), std::vector<double>(800, 0.0))
            << "channel " << c;
    }
}

TEST_F(ReviewAveragesTest, OnlyACutCopyOrNoAveragesStayAsStored)
{
    // For 5 stages: stored windows qualify, however few a test that ended
    // early left; 4000 samples (one cut segment a stage) or none do not.
    const struct {
        int samples;
        bool filtered;
    } cases[] = {{19000, true}, {5000, true}, {3800, true}, {7600, true}, {2000, true}, {4000, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const auto averages = storedAverages(2, 1000, 1, c.samples, markerAt(1500));
        const auto cut = ReviewAverages::filteredCopy(*averages, protocolOf(5), {"50hz", "40hz"});
        EXPECT_EQ(cut != nullptr, c.filtered);
        if (cut != nullptr) {
            EXPECT_EQ(cut->getSampleCount(), 4000);
        }
    }
}

// A test ended after two of its ten stages stored two windows: they are the
// first two stages' segments, and the stages never reached read zeros.
TEST_F(ReviewAveragesTest, FewerWindowsThanStagesAreCutByTheirStride)
{
    for (const int stride : {3800, 3799}) {
        SCOPED_TRACE(stride);
        const auto averages = storedAverages(2, 1000, 2, stride, markerAt(1500));
        EXPECT_TRUE(ReviewAverages::holdsStoredWindows(*averages, 10));
        const auto cut = ReviewAverages::filteredCopy(*averages, protocolOf(10), {"50hz", "40hz"});
        ASSERT_NE(cut, nullptr);
        ASSERT_EQ(cut->getSampleCount(), 10 * 800);
        for (int c = 0; c < 2; ++c) {
            const std::vector<double> samples = samplesOf(*cut, c);
            for (int j = 0; j < 2; ++j)
                EXPECT_GT(samples[static_cast<std::size_t>(j) * 800], 1000.0) << "channel " << c << ", stage " << j;
            EXPECT_EQ(std::vector<double>(samples.begin() + 2 * 800, samples.end()), std::vector<double>(8 * 800, 0.0))
                << "channel " << c;
        }
    }
}

TEST_F(ReviewAveragesTest, ARateTheChainRefusesOrAProtocolWithoutStagesLeavesThemAsStoredTraced)
{
    const struct {
        int rateHz;
        int stages;
        const char* lowPass;
        const char* traced;
    } cases[] = {
        {500, 5, "AdaptiveGaussian", "unsupported input signal sampling rate"},
        {300, 5, "40hz", "Error: Frecuencia de muestreo no soportada"},
        {1000, 0, "40hz", "the protocol has no stages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.traced);
        const auto averages = storedAverages(2, c.rateHz, 5, c.rateHz * 38 / 10, markerAt(0));
        EXPECT_EQ(ReviewAverages::filteredCopy(*averages, protocolOf(c.stages), {"50hz", c.lowPass}), nullptr);
        EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr(c.traced));
    }
}

// The R wave's height in lead 0; lead 1 has half of it.
constexpr double kRWaveHeight = 1500;

double rWaveHeight(int lead)
{
    return lead == 0 ? kRWaveHeight : kRWaveHeight / 2;
}

// An averaged beat with the QRS at the window's fiducial point (1.8 s), a T
// wave and seeded noise.
short averagedBeat(int lead, int i)
{
    static std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-60, 60);
    const double p = (i - 1800) / 1000.0;
    const double qrs = std::exp(-p * p / (2 * 0.008 * 0.008));
    const double tWave = 0.25 * std::exp(-(p - 0.3) * (p - 0.3) / (2 * 0.04 * 0.04));
    return static_cast<short>(std::lround(rWaveHeight(lead) * (qrs + tWave) + noise(random)));
}

// Mean squared difference of neighbouring samples: noise, on a flat stretch.
double roughness(const std::vector<double>& samples, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        sum += (samples[i] - samples[i - 1]) * (samples[i] - samples[i - 1]);
    return sum / static_cast<double>(to - from - 1);
}

TEST_F(ReviewAveragesTest, TheAdaptiveLowPassSmoothsTheNoiseAndKeepsTheAveragedComplexes)
{
    // Without beats of the averages the filter leaves every lead as it is;
    // with beats whose QRS regions miss the complexes it halves the R waves.
    const auto averages = storedAverages(2, 1000, 6, 3800, averagedBeat);
    const auto cut = ReviewAverages::filteredCopy(*averages, protocolOf(6), {"50hz", "AdaptiveGaussian"});
    ASSERT_NE(cut, nullptr);
    for (int lead = 0; lead < 2; ++lead) {
        const std::vector<double> stored = samplesOf(*averages, lead);
        const std::vector<double> filtered = samplesOf(*cut, lead);
        for (int j = 0; j < 6; ++j) {
            SCOPED_TRACE("lead " + std::to_string(lead) + ", stage " + std::to_string(j));
            const auto window = static_cast<std::size_t>(j) * 3800;
            const auto segment = static_cast<std::size_t>(j) * 800;
            EXPECT_GT(filtered[segment + 300], 0.75 * rWaveHeight(lead));
            EXPECT_LT(roughness(filtered, segment, segment + 200),
                      0.1 * roughness(stored, window + 1500, window + 1700));
        }
    }
}

TEST_F(ReviewAveragesTest, TheSegmentOfAStageInStoredWindowsFollowsTheFilesStride)
{
    // Padded windows at each rate, the bare 3799-sample windows of older
    // workstations, and a file that holds fewer windows than the stage asked.
    const struct {
        int rateHz;
        int windows;
        int stride;
        int stage;
        int start;
        int length;
    } cases[] = {
        {1000, 3, 3800, 0, 1500, 800}, {1000, 3, 3800, 2, 9100, 800}, {1000, 3, 3799, 2, 9098, 800},
        {500, 3, 1900, 1, 2650, 400},  {250, 3, 950, 2, 2275, 200},   {1000, 1, 3800, 4, 16700, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rateHz) + " Hz, stride " + std::to_string(c.stride) + ", stage " +
                     std::to_string(c.stage));
        const auto averages = storedAverages(1, c.rateHz, c.windows, c.stride, markerAt(0));
        const ReviewAverages::Segment segment = ReviewAverages::storedSegment(*averages, c.stage);
        EXPECT_EQ(segment.start, c.start);
        EXPECT_EQ(segment.length, c.length);
    }
}

TEST_F(ReviewAveragesTest, StoredWindowsAreToldFromACutCopyByTheirDuration)
{
    const auto stored = storedAverages(1, 1000, 3, 3800, markerAt(0));
    EXPECT_TRUE(ReviewAverages::holdsStoredWindows(*stored, 3));
    EXPECT_TRUE(ReviewAverages::holdsStoredWindows(*stored, 0));
    const auto cut = storedAverages(1, 1000, 3, 800, markerAt(0));
    EXPECT_FALSE(ReviewAverages::holdsStoredWindows(*cut, 3));
    const auto empty = storedAverages(1, 1000, 0, 800, markerAt(0));
    EXPECT_FALSE(ReviewAverages::holdsStoredWindows(*empty, 0));
}

TEST_F(ReviewAveragesTest, EveryStagesSegmentOfDamagedStoredAveragesReadsWhatTheFileHoldsAndZerosBeyond)
{
    // An empty file, and one window with the first 58 samples of the next
    // segment that a failed stage change left, each read for four stages.
    const struct {
        int windows;
        int pieceSamples;
        std::vector<int> heldPerStage;
    } cases[] = {{0, 0, {0, 0, 0, 0}}, {1, 1558, {800, 58, 0, 0}}};
    const WindowShape level = [](int, int) { return short{7}; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        const auto averages = storedAverages(2, 1000, c.windows, 3800, level, c.pieceSamples);
        for (int stage = 0; stage < 4; ++stage) {
            const ReviewAverages::Segment segment = ReviewAverages::storedSegment(*averages, stage);
            std::vector<double> samples(static_cast<std::size_t>(segment.length), -1.0);
            averages->getSamples(1, segment.start, segment.length, samples.data());
            const auto held = samples.begin() + c.heldPerStage[static_cast<std::size_t>(stage)];
            EXPECT_EQ(std::count(samples.begin(), held, 7.0), held - samples.begin()) << "stage " << stage;
            EXPECT_EQ(std::count(held, samples.end(), 0.0), samples.end() - held) << "stage " << stage;
        }
    }
}

}  // namespace

}  // namespace review_averages_test
