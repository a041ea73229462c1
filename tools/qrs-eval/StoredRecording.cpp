/*
 * Rearranges a generated recording into one vector per lead, loads such vectors into a single
 * buffered signal, and passes averaged beats on to a beat list.
 */
#include "qrs-eval/StoredRecording.h"

#include <algorithm>

#include "signal/beats/BeatList.h"

namespace qrseval {

namespace {

constexpr int kBlockSize = 4096;

}  // namespace

UnitLeads unitLeads(const ecgsynth::SyntheticEcg& ecg)
{
    UnitLeads leads(ecgsynth::kLeadCount, std::vector<short>(static_cast<std::size_t>(ecg.sampleCount)));
    for (std::int64_t n = 0; n < ecg.sampleCount; ++n)
        for (int l = 0; l < ecgsynth::kLeadCount; ++l)
            leads[static_cast<std::size_t>(l)][static_cast<std::size_t>(n)] =
                ecg.lead(n, static_cast<ecgsynth::Lead>(l));
    return leads;
}

std::unique_ptr<TBufferedSignal<short>> storedRecording(const UnitLeads& leads)
{
    const int channels = static_cast<int>(leads.size());
    // The first lead sets the length for all, so no lead may be shorter.
    const int length = leads.empty() ? 0 : static_cast<int>(leads.front().size());
    // Rounds up to whole blocks so the buffer holds the entire recording: 10000 samples take 3
    // blocks, 12288. An empty recording still gets one block.
    const int buffer = std::max(1, (length + kBlockSize - 1) / kBlockSize) * kBlockSize;
    auto signal = std::make_unique<TBufferedSignal<short>>(kBlockSize, buffer, channels, kUnitRateHz);
    unitFormat(channels).describe(*signal);
    std::vector<const short*> perChannel;
    for (const auto& lead : leads)
        perChannel.push_back(lead.data());
    signal->appendChannelData(perChannel.data(), length);
    return signal;
}

void BeatListFiller::beatAveraged(LiveBeatChain&, const TBeat& beat)
{
    beats_.addBeat(beat);
}

}  // namespace qrseval
