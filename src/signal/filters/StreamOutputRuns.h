#pragma once
// The output buffers of a stream filter: one run of samples of type Out for
// each of the 16 channels a signal may have, laid out so that the table of
// runs goes straight to TSignal::appendChannelData or writeChannelData.
// Every channel has a run, so an output signal is never handed a missing one.

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "signal/core/Signal.h"

template <typename Out>
class TStreamOutputRuns {
public:
    // Outputs per run: bounds the buffers (and a filter's scratch) whatever
    // backlog one call has to work off.
    static constexpr int kRun = 1024;

    // count outputs per channel, in runs of at most kRun: fill(c, first, run,
    // out) writes outputs first … first + run − 1 of channel c to out, for
    // each of the first `channels` channels; then store(table, first, run)
    // hands the run of every channel on.
    template <typename Fill, typename Store>
    void produce(int channels, int count, Fill fill, Store store)
    {
        if (values_.empty()) allocate();
        for (int first = 0; first < count; first += kRun) {
            const int run = std::min(count - first, kRun);
            for (int c = 0; c < channels; ++c)
                fill(c, first, run, values_.data() + static_cast<std::size_t>(c) * kRun);
            store(table_.data(), first, run);
        }
    }

private:
    void allocate()
    {
        values_.assign(static_cast<std::size_t>(kRun) * TSignal::kMaxChannels, Out{});
        for (std::size_t c = 0; c < table_.size(); ++c)
            table_[c] = values_.data() + c * kRun;
    }

    std::vector<Out> values_;
    std::array<const Out*, TSignal::kMaxChannels> table_{};
};
