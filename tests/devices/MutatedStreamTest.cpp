// Damaged unit streams, a few thousand of them from a fixed seed: a recording
// with bytes flipped, dropped, inserted or frames cut, replayed by the
// demonstration transport and streamed by the unit simulator behind the fake
// USB driver. The frame reader never reads outside a buffer (the sanitizer
// trees run this too), never gives a sample beyond 12 bits, and either finds
// its step again or ends with no valid frame, as acquisition then does.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "devices/ErgoDevice.h"
#include "devices/ErgoSimulatorConnection.h"
#include "devices/FTDIConnection.h"
#include "devices/UnitFrames.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "unit-sim/FakeUsbDriver.h"

namespace mutated_stream_test {

namespace {

using namespace std::chrono_literals;

constexpr int kFrames = 120;
// Frames decoded in step, one after another, that count as found again.
constexpr int kInStep = 20;

const ecgsynth::SyntheticEcg& recording()
{
    static const ecgsynth::SyntheticEcg ecg = [] {
        ecgsynth::SynthOptions options;
        options.course = ecgsynth::RateCourse::constant(90, 0.001 * kFrames + 1);
        options.muscle.restRmsUv = 20;
        options.pacedSpans = {{0, 1}};
        return ecgsynth::EcgSynthesizer::synthesize(options);
    }();
    return ecg;
}

Bytes original()
{
    const auto& frames = recording().frames;
    return Bytes(frames.begin(), frames.begin() + kFrames * ErgoDevice::kFrameBytes);
}

// One to three damages in the first half of the recording.
Bytes mutated(std::mt19937& random)
{
    Bytes bytes = original();
    const int damages = std::uniform_int_distribution(1, 3)(random);
    for (int d = 0; d < damages; ++d) {
        const auto at = std::uniform_int_distribution<std::size_t>(0, bytes.size() / 2)(random);
        const auto length = std::uniform_int_distribution<std::size_t>(1, 30)(random);
        switch (std::uniform_int_distribution(0, 3)(random)) {
            case 0:  // bytes flipped
                for (std::size_t i = at; i < std::min(at + length, bytes.size()); i += 3)
                    bytes[i] ^= static_cast<std::uint8_t>(std::uniform_int_distribution(1, 255)(random));
                break;
            case 1:  // bytes dropped
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
                break;
            case 2: {  // bytes inserted
                Bytes noise(length);
                for (std::uint8_t& b : noise)
                    b = static_cast<std::uint8_t>(std::uniform_int_distribution(0, 255)(random));
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), noise.begin(), noise.end());
                break;
            }
            default: {  // a frame cut after some of its bytes
                const std::size_t frameStart = at - at % ErgoDevice::kFrameBytes;
                const std::size_t kept = std::min<std::size_t>(length % ErgoDevice::kFrameBytes, 21);
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(frameStart + kept),
                            bytes.begin() + static_cast<std::ptrdiff_t>(frameStart + ErgoDevice::kFrameBytes));
                break;
            }
        }
    }
    return bytes;
}

enum class Outcome { InStep, NoValidFrame, Other };

// Reads frames until kInStep of them follow each other as in the recording,
// or the reader gives up.
Outcome readUntilInStep(ErgoDevice& unit)
{
    const Bytes frames = original();
    int inStep = 0;
    int expected = -1;
    ErgoFrame frame;
    for (int read = 0; read < 4 * kFrames; ++read) {
        const int result = unit.readFrame(frame);
        if (result == ErgoDevice::kNoValidFrame) return Outcome::NoValidFrame;
        if (result != 0) return Outcome::Other;
        for (std::uint16_t sample : frame.samples)
            EXPECT_LE(sample, ErgoDevice::kMaxCode);
        // Which recording frame is this, if any? The one that should come next, else any.
        auto matches = [&](int k) {
            const Bytes bytes(frames.begin() + k * ErgoDevice::kFrameBytes,
                              frames.begin() + (k + 1) * ErgoDevice::kFrameBytes);
            return frameBytes(frame.samples, frame.pacemaker) == bytes;
        };
        if (expected >= 0 && matches(expected)) {
            ++inStep;
        } else {
            inStep = 0;
            expected = -1;
            for (int k = 0; k < kFrames && expected < 0; ++k)
                if (matches(k)) expected = k;
            if (expected >= 0) inStep = 1;
        }
        if (inStep == kInStep) return Outcome::InStep;
        if (expected >= 0) expected = (expected + 1) % kFrames;
    }
    return Outcome::Other;
}

// Identifies and starts the unit over the transport, then reads its damaged stream.
Outcome readDamagedStream(ConnectionBase& transport)
{
    ErgoDevice unit(&transport, ErgoDeviceTiming{0ms});
    if (unit.open() != 0 || unit.identify() != 0 || unit.start() != 0) return Outcome::Other;
    return readUntilInStep(unit);
}

TEST(MutatedStream, OverTheDemonstrationTransport)
{
    TempFolder folder;
    std::mt19937 random(20240516);
    int realigned = 0;
    for (int stream = 0; stream < 2000; ++stream) {
        const std::string path = folder.file("damaged.bin");
        writeBytes(path, joined({{ErgoDevice::DEVICE_ID}, mutated(random)}));
        ErgoSimulatorConnection connection(path, 1);
        connection.setPace(0);
        const Outcome outcome = readDamagedStream(connection);
        ASSERT_NE(outcome, Outcome::Other) << "stream " << stream;
        realigned += outcome == Outcome::InStep;
    }
    // Most damage is survived; some ends acquisition, as it must.
    EXPECT_GT(realigned, 1000);
    EXPECT_LT(realigned, 2000);
}

TEST(MutatedStream, OverTheUnitSimulator)
{
    std::mt19937 random(16);
    int realigned = 0;
    for (int stream = 0; stream < 1000; ++stream) {
        Bytes bytes = mutated(random);
        bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(bytes.size() % ErgoDevice::kFrameBytes), bytes.end());
        unitsim::SimulatedUnit simulated(bytes);
        simulated.setPace(0);
        unitsim::FakeUsbDriver usb(simulated);
        FTDIConnection connection(usb);
        connection.setReadTimeout(20);
        const Outcome outcome = readDamagedStream(connection);
        ASSERT_NE(outcome, Outcome::Other) << "stream " << stream;
        realigned += outcome == Outcome::InStep;
    }
    EXPECT_GT(realigned, 500);
    EXPECT_LT(realigned, 1000);
}

}  // namespace

}  // namespace mutated_stream_test
