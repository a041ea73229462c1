// The live path of a test: the acquisition driver appends interleaved 13-lead
// 1000 Hz frames to the raw signal (blocks of 4096, a ring of 81920), and
// readers page the finished blocks back. Counters: x_real_time is seconds of
// signal handled per second of wall time; append_allocs counts heap
// allocations made inside the append calls (there must be none).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "signal/core/BufferedSignal.h"

namespace {

std::int64_t allocationCount = 0;

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;

std::vector<char> interleavedFrames(int frames)
{
    std::vector<char> bytes(static_cast<std::size_t>(frames) * kLeads * sizeof(short));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < kLeads; ++c) {
            const short value = static_cast<short>((f * 31 + c * 977) % 4096 - 2048);
            std::memcpy(bytes.data() + (static_cast<std::size_t>(f) * kLeads + c) * sizeof(short), &value,
                        sizeof(short));
        }
    return bytes;
}

// Each iteration appends one second of signal in calls of state.range(0)
// frames and reads back, block by block, every block that became complete.
void appendAndReadBack(benchmark::State& state)
{
    const int framesPerCall = static_cast<int>(state.range(0));
    const int callsPerSecond = kRateHz / framesPerCall;
    const std::vector<char> bytes = interleavedFrames(framesPerCall);
    TBufferedSignal<short> signal(4096, 81920, kLeads, kRateHz);
    std::int64_t appendAllocations = 0;
    int nextBlock = 0;
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (int call = 0; call < callsPerSecond; ++call) {
            const std::int64_t before = allocationCount;
            signal.appendData(bytes.data(), bytes.size());
            appendAllocations += allocationCount - before;
        }
        for (; nextBlock < signal.getBlockCount(); ++nextBlock)
            for (int c = 0; c < kLeads; ++c) {
                const short* block = signal.getBlock(c, nextBlock);
                for (int i = 0; i < signal.getBlockSize(); ++i)
                    sum += block[i];
                signal.releaseBlock(c, nextBlock);
            }
        benchmark::DoNotOptimize(sum);
    }
    const double signalSeconds = static_cast<double>(signal.getSampleCount()) / kRateHz;
    state.counters["x_real_time"] = benchmark::Counter(signalSeconds, benchmark::Counter::kIsRate);
    state.counters["append_allocs"] = static_cast<double>(appendAllocations);
    state.counters["blocks_read"] = static_cast<double>(nextBlock) * kLeads;
}
BENCHMARK(appendAndReadBack)->UseRealTime()->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

// Counts every allocation of the program, so the benchmark can tell the ones
// made inside appends. The operators stay out of line, so that the compiler
// does not see malloc and free meet new and delete at a call site.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    ++allocationCount;
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
