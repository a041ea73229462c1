// The whole acquisition chain without windows: a generator recording played
// by the demonstration transport, or streamed by the unit simulator behind the
// fake USB driver and the real USB transport, through the unit, the source
// and the driver thread into the live signal, the test's thread serving as
// the main thread. Every sample that arrives must be the recording's, in
// order, across the loop's seam, and each fault of the outside world must end
// in one notice with both threads gone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/ErgoDriver.h"
#include "devices/ErgoSimulatorConnection.h"
#include "devices/ErgoSource.h"
#include "devices/Eventually.h"
#include "devices/FTDIConnection.h"
#include "devices/UnitFrames.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "signal/core/BufferedSignal.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "unit-sim/FakeUsbDriver.h"

namespace headless_chain_test {

namespace {

using namespace std::chrono_literals;
using unitsim::SimulatedUnit;

constexpr int kLeads = 13;

// 12 s with paced beats, ventricular beats, noise and an electrode off for a moment.
const ecgsynth::SyntheticEcg& recording()
{
    static const ecgsynth::SyntheticEcg ecg = [] {
        ecgsynth::SynthOptions options;
        options.seed = 16;
        options.course = ecgsynth::RateCourse({{0, 70}, {6, 120}, {12, 80}});
        options.muscle = {10, 20};
        options.ectopy.ventricularProbability = 0.1;
        options.pacedSpans = {{1, 2.5}};
        options.electrodeOff = {{ecgsynth::Electrode::V3, {7, 0.8}}};
        return ecgsynth::EcgSynthesizer::synthesize(options);
    }();
    return ecg;
}

// Checks every block as it arrives against the recording, looped.
class VerifyingObserver final : public ErgoDriverObserver {
public:
    explicit VerifyingObserver(TSignal& signal) : signal_(signal) {}

    void newData(ErgoDriver*) override
    {
        onMainThread_ = onMainThread_ && mainThread().isMainThread();
        const ecgsynth::SyntheticEcg& ecg = recording();
        const int count = signal_.getSampleCount();
        largestBlock = std::max(largestBlock, count - checked);
        for (; checked < count; ++checked) {
            const std::int64_t frame = checked % ecg.sampleCount;
            for (int lead = 0; lead < kLeads; ++lead) {
                if (signal_.getSample(lead, checked) != ecg.lead(frame, static_cast<ecgsynth::Lead>(lead)) &&
                    mismatches++ == 0)
                    firstMismatch = checked;
            }
        }
    }
    void pacemakerPulse(ErgoDriver*, int sample) override { pulses.push_back(sample); }
    void communicationError(ErgoDriver*) override
    {
        onMainThread_ = onMainThread_ && mainThread().isMainThread();
        ++communicationErrors;
    }
    void errorMessage(ErgoDriver*, const std::string&) override {}

    // The recording's pulses among the first count samples, looped.
    static std::vector<int> expectedPulses(int count)
    {
        const ecgsynth::SyntheticEcg& ecg = recording();
        std::vector<int> expected;
        for (std::int64_t loop = 0; loop * ecg.sampleCount < count; ++loop) {
            for (std::int64_t sample : ecg.pacemakerSamples) {
                if (loop * ecg.sampleCount + sample < count)
                    expected.push_back(static_cast<int>(loop * ecg.sampleCount + sample));
            }
        }
        return expected;
    }
    std::vector<int> pulsesBefore(int count) const
    {
        std::vector<int> before;
        for (int pulse : pulses)
            if (pulse < count) before.push_back(pulse);
        return before;
    }
    bool onMainThread() const { return onMainThread_; }

    int checked = 0;
    int mismatches = 0;
    int firstMismatch = -1;
    int largestBlock = 0;
    int communicationErrors = 0;
    std::vector<int> pulses;

private:
    TSignal& signal_;
    bool onMainThread_ = true;
};

// The unit, the source and the driver over a transport, as the live window holds them.
class Chain {
public:
    explicit Chain(ConnectionBase& transport)
        : transport_(transport),
          unit_(&transport, ErgoDeviceTiming{10ms}),
          source_(&unit_),
          driver_(&source_, &signal_, ErgoDriverTiming{5ms})
    {
        driver_.addObserver(&observer_);
    }

    void openAndStart()
    {
        ASSERT_EQ(unit_.open(), 0);
        ASSERT_EQ(source_.identify(), 0);
        ASSERT_EQ(driver_.start(), 0);
    }

    // Serves the driver's calls until the signal holds samples or a notice came.
    void serveUntil(int samples)
    {
        const auto limit = std::chrono::steady_clock::now() + 120s;
        mainThread().runPendingUntil(
            [&] {
                return signal_.getSampleCount() >= samples || observer_.communicationErrors > 0 ||
                       std::chrono::steady_clock::now() > limit;
            },
            1ms);
    }

    void serveFor(std::chrono::milliseconds time)
    {
        const auto until = std::chrono::steady_clock::now() + time;
        mainThread().runPendingUntil([&] { return std::chrono::steady_clock::now() > until; }, 1ms);
    }

    void stop()
    {
        EXPECT_EQ(driver_.stop(), 0);
        transport_.close();
    }

    void expectEverySampleInOrder(int atLeast)
    {
        EXPECT_GE(signal_.getSampleCount(), atLeast);
        EXPECT_EQ(observer_.checked, signal_.getSampleCount());
        EXPECT_EQ(observer_.mismatches, 0) << "first at sample " << observer_.firstMismatch;
        EXPECT_EQ(observer_.pulsesBefore(signal_.getSampleCount()),
                  VerifyingObserver::expectedPulses(signal_.getSampleCount()));
        EXPECT_TRUE(observer_.onMainThread());
    }

    VerifyingObserver& observer() { return observer_; }
    ErgoSource& source() { return source_; }

private:
    ConnectionBase& transport_;
    ErgoDevice unit_;
    ErgoSource source_;
    TBufferedSignal<short> signal_{1000, 10000, kLeads, 1000};
    VerifyingObserver observer_{signal_};
    ErgoDriver driver_;
};

class HeadlessChainTest : public ::testing::Test {
protected:
    // Identify, start, that much signal, stop: every sample the recording's.
    static void runFor(ConnectionBase& transport, int seconds)
    {
        Chain chain(transport);
        chain.openAndStart();
        chain.serveUntil(seconds * 1000);
        chain.stop();
        chain.expectEverySampleInOrder(seconds * 1000);
        EXPECT_EQ(chain.observer().communicationErrors, 0);
    }

    void overTheDemonstrationTransport(int seconds)
    {
        const std::string path = folder_.file("recording.bin");
        writeBytes(path, joined({{ErgoDevice::DEVICE_ID}, recording().frames}));
        ErgoSimulatorConnection connection(path, 1);
        connection.setPace(20);
        runFor(connection, seconds);
    }

    void overTheUnitSimulator(int seconds)
    {
        simulated_.setPace(20);
        runFor(connection_, seconds);
        EXPECT_EQ(simulated_.commands().back().byte, ErgoDevice::CMD_STOP);
    }

    // A fault from frame 5000 ends the test: one notice, the samples before it, both threads gone.
    void endsWithOneNotice(SimulatedUnit::Fault fault, const std::vector<std::string>& lines)
    {
        simulated_.setPace(20);
        simulated_.addFault(fault);
        const TraceLines trace;
        auto chain = std::make_unique<Chain>(connection_);
        chain->openAndStart();
        chain->serveUntil(20000);
        EXPECT_EQ(chain->observer().communicationErrors, 1);
        EXPECT_TRUE(chain->source().hasError());
        const auto start = std::chrono::steady_clock::now();
        chain->stop();
        EXPECT_LE(chain->observer().checked, 5000);
        chain->expectEverySampleInOrder(4000);
        EXPECT_EQ(chain->observer().communicationErrors, 1);
        chain.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        std::vector<std::string> seen;
        for (const std::string& line : trace.texts()) {
            if (std::find(lines.begin(), lines.end(), line) != lines.end()) seen.push_back(line);
        }
        EXPECT_EQ(seen, lines);
        EXPECT_TRUE(trace.has("Thread de procesamiento Finalizada"));
    }

    TempFolder folder_;
    SimulatedUnit simulated_{recording().frames};
    unitsim::FakeUsbDriver driver_{simulated_};
    FTDIConnection connection_ = [this] {
        FTDIConnection connection(driver_);
        connection.setBaudRate(312500);
        connection.setReadTimeout(100);
        connection.setWriteTimeout(100);
        return connection;
    }();
};

TEST_F(HeadlessChainTest, TwentySecondsOverTheDemonstrationTransport)
{
    overTheDemonstrationTransport(20);
}

TEST_F(HeadlessChainTest, TwentySecondsOverTheUnitSimulator)
{
    overTheUnitSimulator(20);
}

TEST_F(HeadlessChainTest, TwoMinutesOverTheDemonstrationTransport)
{
    overTheDemonstrationTransport(120);
}

TEST_F(HeadlessChainTest, TwoMinutesOverTheUnitSimulator)
{
    overTheUnitSimulator(120);
}

TEST_F(HeadlessChainTest, AUnitUnpluggedMidTestEndsItWithOneNotice)
{
    endsWithOneNotice({SimulatedUnit::Fault::Kind::Unplug, 5000, 0, 0ms},
                      {"Report Error: Ocurrio un error de conexion y se esta terminando el ciclo de adquisicion",
                       "Report Error: Ocurrio un error intentando detener el equipo", "Deteniendo el Source OK"});
}

TEST_F(HeadlessChainTest, AUnitThatStopsSendingEndsTheTestAfterTheReadTimeout)
{
    endsWithOneNotice({SimulatedUnit::Fault::Kind::Silence, 5000, 0, 0ms},
                      {"Report Error: Ocurrio un error de conexion y se esta terminando el ciclo de adquisicion",
                       "Terminando el cliclo de adquisicion", "Deteniendo el Source OK"});
}

TEST_F(HeadlessChainTest, AStalledMainThreadLosesNothing)
{
    simulated_.setPace(20);
    Chain chain(connection_);
    chain.openAndStart();
    chain.serveUntil(2000);
    // The main thread is held while the unit sends three more seconds: the hand-off fills with its one second and
    // the rest queues in the source, however slowly a busy computer lets the unit send.
    const int heldFrom = simulated_.framesSent();
    ASSERT_TRUE(eventually([&] { return simulated_.framesSent() >= heldFrom + 3000; }, 120s));
    chain.serveUntil(16000);
    chain.stop();
    chain.expectEverySampleInOrder(16000);
    EXPECT_EQ(chain.observer().largestBlock, 1000);
}

}  // namespace

}  // namespace headless_chain_test
