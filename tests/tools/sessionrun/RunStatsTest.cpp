// session-run --stats: the source the driver reads, weighed on its way.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "session-run/RunStats.h"
#include "support/IdleSource.h"

namespace run_stats_test {

namespace {

using sessionrun::MeasuredSource;

// Hands over the scripted blocks of the unit's frames at 1000 Hz, one a read.
class BlockSource final : public IdleSource {
public:
    explicit BlockSource(std::deque<int> frames) : frames_(std::move(frames)) {}

    int available() override { return frames_.empty() ? 0 : frames_.front() * frameBytes(); }
    int read(char*, int n) override
    {
        if (frames_.empty()) return 0;
        const int bytes = std::min(n, frames_.front() * frameBytes());
        frames_.pop_front();
        return bytes;
    }

private:
    int frameBytes() { return getChannelCount() * getSampleSize(); }

    std::deque<int> frames_;
};

// Reads every block as the driver does.
void drain(MeasuredSource& source)
{
    std::vector<char> buffer(1 << 20);
    while (source.available() > 0)
        source.read(buffer.data(), source.available());
}

TEST(RunStatsTest, TheLargestBlockLeavesOutTheQueueOfEachStartsFirstSecond)
{
    BlockSource blocks({1500, 100, 100, 300, 100, 250});
    MeasuredSource measured(blocks, [] { return 0.0; });
    measured.start();
    drain(measured);
    EXPECT_DOUBLE_EQ(measured.largestBlockSec(), 0.3);

    // The test's manager starts the source again after the monitoring's: its first second is left out too.
    BlockSource restarted({500, 600, 900, 200, 300, 100});
    MeasuredSource again(restarted, [] { return 0.0; });
    again.start();
    std::vector<char> buffer(1 << 20);
    for (int read = 0; read < 2; ++read)
        again.read(buffer.data(), again.available());
    again.start();
    drain(again);
    EXPECT_DOUBLE_EQ(again.largestBlockSec(), 0.3);
}

TEST(RunStatsTest, TheResidentSizeIsTakenOnceAtEveryTenMinutesOfRecording)
{
    BlockSource blocks(std::deque<int>(40, 100));
    double recorded = 0;
    MeasuredSource measured(blocks, [&] { return recorded += 59.5; });  // 40 reads pass 39 minutes
    drain(measured);
    const std::vector<double> resident = measured.residentEveryTenMinutes();
    ASSERT_EQ(resident.size(), 3u);
    for (double mib : resident)
        EXPECT_GT(mib, 1);
}

}  // namespace

}  // namespace run_stats_test
