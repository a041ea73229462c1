#pragma once
// A recording in the unit's byte stream against the signal a test saved from
// it: the leads the source derives from each frame, and the frame from which
// the saved signal is the recording, sample for sample, the replay looping.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/ErgoDevice.h"
#include "devices/ErgoSource.h"
#include "signal/core/Signal.h"

// The 13 leads the source derives from each whole frame of a recording (its byte 0 the identify reply).
inline std::vector<ErgoSource::DerivedSample> derivedLeads(const std::string& recording)
{
    std::vector<ErgoSource::DerivedSample> leads;
    for (std::size_t at = 1; at + ErgoDevice::kFrameBytes <= recording.size(); at += ErgoDevice::kFrameBytes) {
        ErgoSource::UnitSamples samples{};
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const auto high = static_cast<std::uint8_t>(recording[at + 2 + 2 * k]);
            const auto low = static_cast<std::uint8_t>(recording[at + 3 + 2 * k]);
            samples[k] = static_cast<std::uint16_t>((high << 8 | low) & 0x0FFF);
        }
        leads.push_back(ErgoSource::deriveLeads(samples));
    }
    return leads;
}

// The frame at which the signal starts when every sample k of it is frame (start + k), the frames looping; none
// when no frame is.
inline std::optional<int> loopStart(TSignal& signal, const std::vector<ErgoSource::DerivedSample>& frames)
{
    const int samples = signal.getSampleCount();
    if (signal.getChannelCount() != ErgoSource::kLeadCount || frames.empty()) return std::nullopt;
    std::vector<std::vector<double>> saved(ErgoSource::kLeadCount,
                                           std::vector<double>(static_cast<std::size_t>(samples)));
    for (int lead = 0; lead < ErgoSource::kLeadCount; ++lead)
        signal.getSamples(lead, 0, samples, saved[static_cast<std::size_t>(lead)].data());
    const auto frameCount = static_cast<int>(frames.size());
    const auto matches = [&](int start, int k) {
        const ErgoSource::DerivedSample& frame = frames[static_cast<std::size_t>((start + k) % frameCount)];
        for (std::size_t lead = 0; lead < saved.size(); ++lead)
            if (saved[lead][static_cast<std::size_t>(k)] != frame[lead]) return false;
        return true;
    };
    for (int start = 0; start < frameCount; ++start) {
        int k = 0;
        while (k < samples && matches(start, k))
            ++k;
        if (k == samples) return start;
    }
    return std::nullopt;
}
