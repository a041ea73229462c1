/*
 * Turns strip data into drawing-data text and back. Both kinds of strip go through writeCore and
 * readCore for the items they share and then add their own. Values are written without names, so
 * each reader must take them in exactly the writer's order; moving an item on one side alone
 * shifts whatever follows it. The public readers test the reader's ok() once at the end and return
 * nothing after a failure, so half-filled data does not reach the caller.
 */
#include "reports/codec/StripData.h"

#include "reports/codec/DrawingDataReader.h"
#include "reports/codec/DrawingDataWriter.h"

namespace striptext {

namespace {

// Smallest texts of a sample with its flag ("0 0 "), a beat ("0 0 ") and a pulse time ("0 ").
constexpr std::size_t kSampleBytes = 4;
constexpr std::size_t kBeatBytes = 4;
constexpr std::size_t kPulseBytes = 2;
// Below the largest int, so the sample count can be cast to int without loss.
constexpr std::size_t kMaxItems = 100'000'000;

// Items 1 to 8.
void writeCore(DrawingDataWriter& out, const StripData& data)
{
    out.integer(data.channelCount);
    out.integer(data.sampleCount);
    // Precondition: samples and saturated hold channelCount rows of at least sampleCount entries,
    // as the loops index them directly.
    for (int lead = 0; lead < data.channelCount; ++lead) {
        for (int j = 0; j < data.sampleCount; ++j) {
            out.integer(data.samples[lead][j]);
            // Flag and sample alternate, and any nonzero flag is written as true, so it reads back
            // as 1.
            out.boolean(data.saturated[lead][j] != 0);
        }
    }
    out.boolean(data.hasSaturation);
    out.integer(data.beatCount());
    for (const StripBeat& beat : data.beats) {
        out.real(beat.fiducialTime);
        out.real(beat.rr);
    }
    out.integer(static_cast<std::int64_t>(data.pacemakerPulses.size()));
    for (double pulse : data.pacemakerPulses)
        out.real(pulse);
    out.integer(data.sampleRate);
    out.integer(data.bits);
    out.real(data.minValue);
    out.real(data.maxValue);
    // No count goes before the names: readCore takes one per lead, so leadNames must hold exactly
    // channelCount entries or the items after them are misread.
    for (const std::string& name : data.leadNames)
        out.text(name);
    out.real(data.startTime);
    out.real(data.duration);
    out.real(data.baselineShift);
    out.real(data.amplitudeScale);
}

void readCore(DrawingDataReader& in, StripData& data)
{
    const std::size_t channels = in.count(1, StripData::kMaxChannels);
    data.channelCount = static_cast<int>(channels);
    // The samples' room in the text is checked for all leads together: with no lead they take none.
    const auto samples = static_cast<std::size_t>(in.integer(0, kMaxItems));
    data.sampleCount = static_cast<int>(samples);
    // Checked against the text that remains before anything is allocated.
    in.require(channels * samples, kSampleBytes);
    // For example, 12 leads of 5000 samples claim 60,000 samples, for which at least 240,000 bytes
    // must remain.
    data.samples.assign(channels, {});
    data.saturated.assign(channels, {});
    // ok() is tested before each lead is resized, so a text that has already failed gets no room
    // for samples.
    for (std::size_t lead = 0; lead < channels && in.ok(); ++lead) {
        data.samples[lead].resize(samples);
        data.saturated[lead].resize(samples);
        for (std::size_t j = 0; j < samples && in.ok(); ++j) {
            data.samples[lead][j] = in.sample();
            data.saturated[lead][j] = in.boolean();
        }
    }
    data.hasSaturation = in.boolean();
    const std::size_t beats = in.count(kBeatBytes, kMaxItems);
    data.beats.resize(beats);
    for (StripBeat& beat : data.beats) {
        beat.fiducialTime = in.real();
        beat.rr = in.real();
    }
    const std::size_t pulses = in.count(kPulseBytes, kMaxItems);
    data.pacemakerPulses.resize(pulses);
    for (double& pulse : data.pacemakerPulses)
        pulse = in.real();
    data.sampleRate = in.integer();
    data.bits = in.integer();
    data.minValue = in.real();
    data.maxValue = in.real();
    // The number of names is the lead count read at the start, matching writeCore.
    data.leadNames.resize(channels);
    for (std::string& name : data.leadNames)
        name = in.text(StripData::kLeadNameLength);
    data.startTime = in.real();
    data.duration = in.real();
    data.baselineShift = in.real();
    data.amplitudeScale = in.real();
}

}  // namespace

// The shared items come first, then the recording start and the five flags in the order readEcg
// takes them.
std::string writeEcg(const StripData& data, const EcgStripFlags& flags)
{
    DrawingDataWriter out;
    writeCore(out, data);
    out.real(data.timeOrigin);
    out.boolean(flags.singleColumn);
    out.boolean(flags.showTimeStamps);
    out.boolean(flags.showGrid);
    out.boolean(flags.showCalibration);
    out.boolean(flags.showPacemakerMarks);
    return out.bytes();
}

std::optional<std::pair<StripData, EcgStripFlags>> readEcg(std::string_view text)
{
    DrawingDataReader in(text);
    StripData data;
    EcgStripFlags flags;
    readCore(in, data);
    data.timeOrigin = in.real();
    flags.singleColumn = in.boolean();
    flags.showTimeStamps = in.boolean();
    flags.showGrid = in.boolean();
    flags.showCalibration = in.boolean();
    flags.showPacemakerMarks = in.boolean();
    // The values are taken unchecked above; this one test decides whether they are worth
    // returning.
    if (!in.ok()) return std::nullopt;
    return std::pair{std::move(data), flags};
}

std::string writeSignal(const StripData& data, const SignalStripFields& fields)
{
    DrawingDataWriter out;
    writeCore(out, data);
    out.boolean(fields.twoColumns);
    // Here the recording start follows the column flag, while in the ECG text it comes before the
    // flags; the two endings are not interchangeable.
    out.real(data.timeOrigin);
    out.boolean(fields.showPacemakerMarks);
    out.text(fields.saturationLabel);
    return out.bytes();
}

std::optional<std::pair<StripData, SignalStripFields>> readSignal(std::string_view text)
{
    DrawingDataReader in(text);
    StripData data;
    SignalStripFields fields;
    readCore(in, data);
    fields.twoColumns = in.boolean();
    data.timeOrigin = in.real();
    fields.showPacemakerMarks = in.boolean();
    fields.saturationLabel = in.text(SignalStripFields::kLabelLength);
    if (!in.ok()) return std::nullopt;
    return std::pair{std::move(data), std::move(fields)};
}

}  // namespace striptext
