/*
 * Loads a record into memory: readRecord parses the header, reads each signal file, splits its
 * interleaved samples into one vector per signal and checks every vector against the header.
 * Consecutive signals that share a file are handled as one group, because their samples form a
 * single stream. The samples stay integer ADC values, and the conversion to physical units happens
 * on request from the gain and baseline in the same header.
 */
#include "wfdb/Record.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/Exception.h"
#include "wfdb/FileBytes.h"
#include "wfdb/SampleFormat.h"

namespace wfdb {

namespace {

// The consecutive signals [first, first + count) that one file holds.
struct FileGroup {
    std::size_t first;
    std::size_t count;
};

// Comparing with the previous signal is enough because parseHeader refuses signals of one file on
// non-consecutive lines. Files a, a, b give the groups {0, 2} and {2, 1}.
std::vector<FileGroup> fileGroups(const Header& header)
{
    std::vector<FileGroup> groups;
    for (std::size_t i = 0; i < header.signals.size(); ++i) {
        if (i > 0 && header.signals[i].fileName == header.signals[i - 1].fileName) {
            ++groups.back().count;
        } else {
            groups.push_back({i, 1});
        }
    }
    return groups;
}

std::string signalName(const Header& header, std::size_t signal)
{
    const std::string& description = header.signals[signal].description;
    return "signal " + std::to_string(signal) + (description.empty() ? "" : " (" + description + ")");
}

// Both checks use the stored values, as the header's writer summed them.
void verify(const Header& header, std::size_t signal, const std::vector<int>& samples, const std::string& where)
{
    const SignalDescription& description = header.signals[signal];
    // Without samples there is no first value to compare, and front() on an empty vector would be
    // undefined.
    if (description.initialValue && !samples.empty() && samples.front() != *description.initialValue) {
        throw Exception(where + ": " + signalName(header, signal) + ": initial value in header " +
                        std::to_string(*description.initialValue) + ", first sample in " + description.fileName +
                        " is " + std::to_string(samples.front()));
    }
    if (description.checksum) {
        std::int64_t sum = 0;
        for (const int value : samples)
            sum += value;
        // Both sides are reduced to 16 bits, so a header may state the checksum signed or
        // unsigned: 65535 and -1 compare equal.
        const auto sum16 = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum));
        if (sum16 != static_cast<std::int16_t>(static_cast<std::uint16_t>(*description.checksum))) {
            throw Exception(where + ": " + signalName(header, signal) + ": checksum in header " +
                            std::to_string(*description.checksum) + ", samples in " + description.fileName +
                            " sum to " + std::to_string(sum16) + " (modulo 65536)");
        }
    }
}

}  // namespace

double Record::toPhysical(std::size_t signal, int adc) const
{
    const SignalDescription& description = header.signals.at(signal);
    // The missing-sample value must be caught before scaling, or it would come out as a large
    // negative reading. With baseline 1024 and gain 200, an ADC value of 1224 gives 1.0.
    if (adc == invalidSample(description.format)) return std::numeric_limits<double>::quiet_NaN();
    return (adc - static_cast<double>(description.baseline)) / description.gain;
}

std::vector<double> Record::physicalSamples(std::size_t signal) const
{
    std::vector<double> values;
    // at() throws for a signal index out of range, which lets the loop below index without a
    // check.
    values.reserve(samples.at(signal).size());
    for (const int adc : samples[signal])
        values.push_back(toPhysical(signal, adc));
    return values;
}

Record readRecord(const std::string& recordPath)
{
    const std::string headerPath = recordPath + ".hea";
    Record record;
    record.header = parseHeader(readWholeFile(headerPath), headerPath);
    Header& header = record.header;
    const std::filesystem::path folder = std::filesystem::path(recordPath).parent_path();
    // Taken before the loop, since the first group fills in samplesPerSignal when the header gives
    // no length.
    const bool lengthStated = header.samplesPerSignal > 0;
    record.samples.resize(header.signals.size());

    for (const FileGroup& group : fileGroups(header)) {
        const SignalDescription& first = header.signals[group.first];
        const std::string path = (folder / first.fileName).string();
        const std::string bytes = readWholeFile(path);
        const auto size = static_cast<std::int64_t>(bytes.size());
        if (first.byteOffset > size) {
            throw Exception(path + ": byte offset " + std::to_string(first.byteOffset) + " is past the end of its " +
                            std::to_string(size) + " bytes");
        }
        // A view into bytes, valid only within this pass of the loop. An offset equal to the file
        // size gives an empty stream.
        const std::string_view stream = std::string_view(bytes).substr(static_cast<std::size_t>(first.byteOffset));
        const auto signals = static_cast<std::int64_t>(group.count);
        // The division drops an incomplete last frame: 7 samples of 2 signals make 3 frames.
        const std::int64_t frames = samplesInBytes(first.format, std::ssize(stream)) / signals;
        // The first group has nothing to be compared with; it sets the length that later files
        // must match.
        if (!lengthStated && group.first > 0 && frames != header.samplesPerSignal) {
            throw Exception(path + ": holds " + std::to_string(frames) + " samples per signal, " +
                            header.signals.front().fileName + " holds " + std::to_string(header.samplesPerSignal) +
                            ", and the header states no length");
        }
        if (!lengthStated) header.samplesPerSignal = frames;
        // Can only fail for a stated length. A longer file is accepted and its extra frames are
        // not decoded.
        if (frames < header.samplesPerSignal) {
            throw Exception(path + ": holds " + std::to_string(frames) + " samples of each of its " +
                            std::to_string(signals) + " signals, the header says " +
                            std::to_string(header.samplesPerSignal));
        }

        for (std::int64_t s = 0; s < signals; ++s) {
            std::vector<int>& samples = record.samples[group.first + static_cast<std::size_t>(s)];
            samples.resize(static_cast<std::size_t>(header.samplesPerSignal));
            for (std::int64_t k = 0; k < header.samplesPerSignal; ++k) {
                // Frame k starts at sample k * signals: with 2 signals, sample 3 of signal 1 is at
                // index 7. As k stays below frames, the index is within what decodeSample
                // requires.
                samples[static_cast<std::size_t>(k)] = decodeSample(first.format, stream, k * signals + s);
            }
            verify(header, group.first + static_cast<std::size_t>(s), samples, headerPath);
        }
    }
    return record;
}

}  // namespace wfdb
