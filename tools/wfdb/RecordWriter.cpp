/*
 * Turns integer samples into a format 16 signal file and its matching header. writeRecord first
 * runs checkInput, whose guarantees the other helpers rely on: at least one signal, equal lengths
 * and samples that fit 16 bits. signalBytes then builds the interleaved data, and headerText
 * computes the initial values and checksums from the same samples, so both texts must come from
 * the same signals. toAdc stands apart, for callers that start from physical values.
 */
#include "wfdb/RecordWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/Saturate.h"
#include "wfdb/Header.h"
#include "wfdb/SampleFormat.h"

namespace wfdb {

namespace {

constexpr int kFormat = 16;

// The name becomes both a file name and the first blank-separated field of the header, so path
// separators, dots and blanks are kept out. Explicit ranges do not depend on the locale.
bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void checkInput(const std::string& recordName, double samplingFrequencyHz, const std::vector<SignalToWrite>& signals,
                const std::vector<std::string>& comments)
{
    // Throws, so each check may rely on those before it; the loop over signals, for one, knows
    // that the list is not empty.
    const auto fail = [&](const std::string& what) { throw Exception("record " + recordName + ": " + what); };
    if (recordName.empty() || !std::all_of(recordName.begin(), recordName.end(), isNameCharacter)) {
        fail("the name may only hold letters, digits and '_'");
    }
    // NaN compares false with everything, so the test against 0 alone would let it through.
    if (!std::isfinite(samplingFrequencyHz) || samplingFrequencyHz <= 0) {
        fail("sampling frequency " + numbertext::formatDouble(samplingFrequencyHz) + " is not above 0");
    }
    if (signals.empty()) fail("no signals");
    if (signals.size() > static_cast<std::size_t>(kMaxSignals)) {
        fail(std::to_string(signals.size()) + " signals, more than the " + std::to_string(kMaxSignals) +
             " a header may declare");
    }
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const SignalToWrite& signal = signals[i];
        const std::string name = "signal " + std::to_string(i) + ": ";
        if (signal.samples.size() != signals.front().samples.size()) {
            fail(name + std::to_string(signal.samples.size()) + " samples, signal 0 has " +
                 std::to_string(signals.front().samples.size()));
        }
        if (!std::isfinite(signal.gain) || signal.gain == 0) {
            fail(name + "gain " + numbertext::formatDouble(signal.gain) + " is not a finite non-zero number");
        }
        // Units are written between ")/" and the next blank, so a blank inside them would shift
        // every later field of the signal line.
        if (signal.units.empty() || signal.units.find_first_of(" \t\r\n()") != std::string::npos) {
            fail(name + "units '" + signal.units + "' are empty or hold a blank or a parenthesis");
        }
        if (signal.description.find_first_of("\r\n") != std::string::npos) {
            fail(name + "the description holds a line break");
        }
        for (std::size_t k = 0; k < signal.samples.size(); ++k) {
            // -32768 passes, as it is the missing-sample value that toAdc gives for NaN.
            if (signal.samples[k] < INT16_MIN || signal.samples[k] > INT16_MAX) {
                fail(name + "sample " + std::to_string(k) + " is " + std::to_string(signal.samples[k]) +
                     ", outside format 16's -32768..32767");
            }
        }
    }
    for (const std::string& comment : comments) {
        if (comment.find_first_of("\r\n") != std::string::npos) fail("a comment holds a line break");
    }
}

std::string signalBytes(const std::vector<SignalToWrite>& signals)
{
    const std::size_t length = signals.front().samples.size();
    std::string bytes;
    bytes.reserve(2 * length * signals.size());
    for (std::size_t k = 0; k < length; ++k) {
        for (const SignalToWrite& signal : signals) {
            // The conversion keeps the two's complement bits, and shifting fixes the byte order
            // whatever the machine: -2 becomes 0xFFFE, stored as FE FF.
            const auto value = static_cast<std::uint16_t>(signal.samples[k]);
            bytes.push_back(static_cast<char>(value & 0xFF));
            bytes.push_back(static_cast<char>(value >> 8));
        }
    }
    return bytes;
}

// The header lines end in CR LF, as PhysioNet's own headers do.
std::string headerText(const std::string& recordName, double samplingFrequencyHz,
                       const std::vector<SignalToWrite>& signals, const std::vector<std::string>& comments)
{
    const std::size_t length = signals.front().samples.size();
    std::string text = recordName + " " + std::to_string(signals.size()) + " " +
                       numbertext::formatDouble(samplingFrequencyHz) + " " + std::to_string(length) + "\r\n";
    for (const SignalToWrite& signal : signals) {
        std::int64_t sum = 0;
        for (const int value : signal.samples)
            sum += value;
        // Wraps the sum to a signed 16-bit number, the same reduction verify applies on reading: a
        // sum of 40000 is written as -25536.
        const int checksum = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum));
        const int initialValue = length > 0 ? signal.samples.front() : 0;
        // Gives a line such as "rec.dat 16 200(0)/mV 16 0 5 -3 0 II". The baseline is always
        // written out, because a reader would otherwise take the ADC zero, fixed at 0 here. The
        // description comes last since it may hold blanks.
        text += recordName + ".dat " + std::to_string(kFormat) + " " + numbertext::formatDouble(signal.gain) + "(" +
                std::to_string(signal.baseline) + ")/" + signal.units + " 16 0 " + std::to_string(initialValue) + " " +
                std::to_string(checksum) + " 0";
        if (!signal.description.empty()) text += " " + signal.description;
        text += "\r\n";
    }
    for (const std::string& comment : comments)
        text += "# " + comment + "\r\n";
    return text;
}

}  // namespace

int toAdc(double physical, double gain, int baseline)
{
    if (std::isnan(physical)) return invalidSample(kFormat);
    // Rounds halves away from zero: 0.0125 units at gain 200 and baseline 0 is 2.5 and becomes 3.
    const long long adc = saturatingCast<long long>(std::round(physical * gain + baseline));
    // The lower bound is one above -32768, so a very low value is not read back as missing: -200
    // units at gain 200 would be -40000 and becomes -32767.
    return static_cast<int>(std::clamp<long long>(adc, INT16_MIN + 1, INT16_MAX));
}

void writeRecord(const std::string& folder, const std::string& recordName, double samplingFrequencyHz,
                 const std::vector<SignalToWrite>& signals, const std::vector<std::string>& comments)
{
    // Must come first, since a failed check then leaves both files untouched.
    checkInput(recordName, samplingFrequencyHz, signals, comments);
    const std::filesystem::path base = std::filesystem::path(folder) / recordName;
    // The signal file goes first, so a header never names a file that is not there yet.
    writeFileAtomically(base.string() + ".dat", signalBytes(signals));
    writeFileAtomically(base.string() + ".hea", headerText(recordName, samplingFrequencyHz, signals, comments));
}

}  // namespace wfdb
