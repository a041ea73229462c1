// Reading a stored study: 30 minutes of 13 leads at 1000 Hz behind a
// 4096-byte header (about 47 MB of samples), paged block by block through
// getBlock, every channel of every block, with the file in the page cache.
// bytes_per_second counts the sample bytes delivered to the reader.
// blockMajor reads the channels of one block before the next block (the
// review and the reports); channelMajor reads one channel to its end before
// the next (a filter or resampler over one lead).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "TempFile.h"
#include "signal/files/RawFileSignal.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kHeader = 4096;
constexpr int kFrames = 30 * 60 * kRateHz;

// The study file, written once through the signal itself and removed at exit.
class StudyFile {
public:
    StudyFile()
    {
        TRawFileSignal<short> signal(file_.path(), kLeads, kRateHz, kHeader, 1);
        std::vector<short> frames(static_cast<std::size_t>(kRateHz) * kLeads);
        for (int second = 0; second < kFrames / kRateHz; ++second) {
            for (std::size_t i = 0; i < frames.size(); ++i)
                frames[i] = static_cast<short>((static_cast<int>(i) * 31 + second * 977) % 4096 - 2048);
            signal.appendData(reinterpret_cast<const char*>(frames.data()), frames.size() * sizeof(short));
        }
    }

    const char* path() const { return file_.path(); }

private:
    TempFile file_;
};

const StudyFile& studyFile()
{
    static const StudyFile file;
    return file;
}

std::int64_t readBlock(TRawFileSignal<short>& signal, int channel, int block)
{
    const short* samples = signal.getBlock(channel, block);
    std::int64_t sum = 0;
    for (int i = 0; i < signal.getBlockSize(); ++i)
        sum += samples[i];
    signal.releaseBlock(channel, block);
    return sum;
}

template <bool blockMajor>
void readStudy(benchmark::State& state)
{
    TRawFileSignal<short> signal(studyFile().path(), kLeads, kRateHz, kHeader, 0);
    const int blocks = signal.getBlockCount();
    for (int block = 0; block < blocks; ++block)  // warms the page cache
        readBlock(signal, 0, block);
    for (auto _ : state) {
        std::int64_t sum = 0;
        if constexpr (blockMajor) {
            for (int block = 0; block < blocks; ++block)
                for (int c = 0; c < kLeads; ++c)
                    sum += readBlock(signal, c, block);
        } else {
            for (int c = 0; c < kLeads; ++c)
                for (int block = 0; block < blocks; ++block)
                    sum += readBlock(signal, c, block);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(signal.getSampleCount()) * kLeads *
                            static_cast<std::int64_t>(sizeof(short)));
    state.counters["file_errors"] = signal.hasFileError() ? 1 : 0;
}

void blockMajor(benchmark::State& state)
{
    readStudy<true>(state);
}
void channelMajor(benchmark::State& state)
{
    readStudy<false>(state);
}
BENCHMARK(blockMajor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(channelMajor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
