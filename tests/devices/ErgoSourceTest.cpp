/*
 * Runs the acquisition source, thread included, over a byte stream in memory, a simulated unit
 * behind a fake USB driver, and a replayed file, and checks the leads, pulses, errors and traces
 * that come out. A test starts the source, waits with eventually() for a state its thread reaches,
 * and in most cases stops it before reading the queue, so that the counts hold still. One sample
 * is 13 leads of two bytes, hence the factor 26 on byte counts and the stride of 13 on drained
 * values. Frames carry raw codes whose zero level is 2048, so code 100 comes out as -1948.
 */
#include "devices/ErgoSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/ErgoSimulatorConnection.h"
#include "devices/Eventually.h"
#include "devices/FTDIConnection.h"
#include "devices/UnitFrames.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "unit-sim/FakeUsbDriver.h"
#include "unit-sim/MemoryTransport.h"

namespace ergo_source_test {

namespace {

using namespace std::chrono_literals;
using unitsim::MemoryTransport;
using unitsim::SimulatedUnit;

constexpr ErgoDeviceTiming kNoWait{0ms};

// Lays the same frame end to end; zero times gives an empty stream.
Bytes repeated(const Bytes& frame, int times)
{
    Bytes all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), frame.begin(), frame.end());
    return all;
}

// Tags count from 1 and the array from 0, so a tag below 1 would index outside it. The codes come
// in by value and go back changed, which lets calls nest to set several channels: withTag(9, 3965,
// withTag(2, 130)).
Codes withTag(int tag, std::uint16_t code, Codes codes = allCodes(2048))
{
    codes[static_cast<std::size_t>(tag - 1)] = code;
    return codes;
}

// Takes what is queued at the moment of the call; samples a running thread adds afterwards stay in
// the source. Values are put together low byte first: bytes 0x9C, 0xFF give 0xFF9C, which is -100.
std::vector<std::int16_t> drain(Source& source)
{
    std::vector<char> bytes(static_cast<std::size_t>(source.available()));
    EXPECT_EQ(source.read(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    std::vector<std::int16_t> values;
    // Testing i + 1 keeps an empty or odd-sized buffer within bounds. The bytes pass through
    // uint8_t because a negative char would spread its sign over the upper byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        values.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                   static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    return values;
}

// Each call to nextPacemakerPulse takes one pulse out, and -1 means none is left, so a second call
// to this helper returns only pulses queued since.
std::vector<int> pulses(Source& source)
{
    std::vector<int> frames;
    for (int frame = source.nextPacemakerPulse(); frame != -1; frame = source.nextPacemakerPulse())
        frames.push_back(frame);
    return frames;
}

// A source over a recorded stream in memory: its thread reads it to the end,
// where the read fails and the thread ends by itself.
struct RecordedSource {
    explicit RecordedSource(Bytes stream) : transport(std::move(stream)) {}

    // The failing read at the stream's end is what sets hasError, so that flag marks that the
    // whole stream was taken. A failed ASSERT returns from this helper alone; the calling test
    // carries on.
    void runToTheEnd()
    {
        ASSERT_EQ(source.start(), 0);
        ASSERT_TRUE(eventually([&] { return source.hasError(); }));
        ASSERT_EQ(source.stop(), 0);
    }

    // Declaration order matters: the unit points to the transport and the source to the unit.
    // Destruction runs backwards, so the source goes while both are still alive.
    MemoryTransport transport;
    ErgoDevice unit{&transport, kNoWait};
    ErgoSource source{&unit};
};

TEST(ErgoSource, DerivesTheLeadsFromTheChannels)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> tagOffsets;  // tag, code - 2048
        int lead;
        int expected;
    };
    // The chest rows pin a channel order that is not the tag order: V3 and V4 come from tags 8 and
    // 7, V5 and V6 from 10 and 9. Clamping differs too: aVR with both inputs at -2048 would be
    // 2048 and is held at 2047, while CM5 of code 0 keeps its 2048.
    const Case cases[] = {
        {"I", {{1, 100}, {2, 300}, {3, 201}}, 0, 201},
        {"II", {{1, 100}, {2, 300}, {3, 201}}, 1, 300},
        {"III", {{1, 100}, {2, 300}, {3, 201}}, 2, 100},
        {"aVR", {{1, 100}, {2, 300}, {3, 201}}, 3, -250},
        {"aVL", {{1, 100}, {2, 300}, {3, 201}}, 4, 50},
        {"aVF", {{1, 100}, {2, 300}, {3, 201}}, 5, 200},
        {"aVR clamped", {{2, -2048}, {3, -2048}}, 3, 2047},
        {"aVR toward zero", {{2, 1}, {3, 2}}, 3, -1},
        {"aVF clamped low", {{1, 2047}, {2, 2047}}, 5, 2047},
        {"V1 is tag 4", {{4, 11}}, 6, 11},
        {"V2 is tag 5", {{5, 12}}, 7, 12},
        {"V3 is tag 8", {{8, 13}}, 8, 13},
        {"V4 is tag 7", {{7, 14}}, 9, 14},
        {"V5 is tag 10", {{10, 15}}, 10, 15},
        {"V6 is tag 9", {{9, 16}}, 11, 16},
        {"CM5 inverted", {{6, 100}}, 12, -100},
        {"CM5 of code 0 is 2048", {{6, -2048}}, 12, 2048},
    };
    for (const Case& c : cases) {
        // Channels a row does not name stay at the zero level and add nothing to the lead under
        // test.
        Codes codes = allCodes(2048);
        for (const auto& [tag, offset] : c.tagOffsets)
            codes = withTag(tag, static_cast<std::uint16_t>(2048 + offset), codes);
        EXPECT_EQ(ErgoSource::deriveLeads(codes)[static_cast<std::size_t>(c.lead)], c.expected) << c.what;
    }
    for (std::int16_t lead : ErgoSource::deriveLeads(allCodes(2048)))
        EXPECT_EQ(lead, 0);
}

TEST(ErgoSource, DescribesItsSamples)
{
    // The source is not started here: the format, the empty queue and the -1 for no pulse must
    // hold before any thread has run.
    RecordedSource recorded({});
    ErgoSource& s = recorded.source;
    EXPECT_EQ(s.getChannelCount(), 13);
    EXPECT_EQ(s.getSampleRate(), 1000);
    EXPECT_EQ(s.getSampleSize(), 2);
    EXPECT_EQ(s.getResolution(), 12);
    EXPECT_EQ(s.getMinValue(), -5.34);
    EXPECT_EQ(s.getMaxValue(), 5.34);
    EXPECT_FALSE(s.hasError());
    EXPECT_EQ(s.nextPacemakerPulse(), -1);
    EXPECT_EQ(s.available(), 0);
}

// At 1000 samples a second half a second is 500 frames, so 500 off frames in a row leave the lead
// on and the 501st marks it. The count is of consecutive frames: 300 off, one good and 300 off
// again make 600 in all, yet no run passes 500.
TEST(ErgoSource, MarksALeadOffAfterMoreThanHalfASecondOfItsChannelsOff)
{
    const Bytes good = frameBytes(allCodes(2048));
    const Bytes channel1Off = frameBytes(withTag(1, 0));
    struct Case {
        const char* what;
        Bytes stream;
        bool restoreBaseline;
        std::array<bool, 13> off;  // I, II, III, aVR, aVL, aVF, V1..V6, CM5
    };
    const std::array<bool, 13> none{};
    const std::array<bool, 13> fromChannel1 = {false, false, true, false, true, true};
    const Case cases[] = {
        {"500 frames", repeated(channel1Off, 500), false, none},
        {"501 frames", repeated(channel1Off, 501), false, fromChannel1},
        {"one good frame between", joined({repeated(channel1Off, 300), good, repeated(channel1Off, 300)}), false, none},
        {"a baseline restore after the first frame", repeated(channel1Off, 501), true, none},
        {"channel 6",
         repeated(frameBytes(withTag(6, 4000)), 501),
         false,
         {false, false, false, false, false, false, false, false, false, false, false, false, true}},
        {"channels 2 and 9",
         repeated(frameBytes(withTag(9, 3965, withTag(2, 130))), 600),
         false,
         {false, true, false, true, false, true, false, false, false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        RecordedSource recorded(c.stream);
        // Asked for before the start, the request is served once the thread runs. It restarts the
        // count after the first frame, so of 501 off frames just 500 count and no lead is marked.
        if (c.restoreBaseline) recorded.source.requestBaselineRestore();
        recorded.runToTheEnd();
        for (int lead = 0; lead < 13; ++lead)
            EXPECT_EQ(recorded.source.isElectrodeOff(lead), c.off[static_cast<std::size_t>(lead)])
                << c.what << ", lead " << lead;
        // Lead numbers on either side of 0 to 12 answer false and do not reach outside the table.
        EXPECT_FALSE(recorded.source.isElectrodeOff(-1));
        EXPECT_FALSE(recorded.source.isElectrodeOff(13));
        const auto& written = recorded.transport.written();
        EXPECT_EQ(std::count(written.begin(), written.end(), ErgoDevice::CMD_BASELINE_RESTORE),
                  c.restoreBaseline ? 1 : 0)
            << c.what;
    }
}

// Compares the source's derivation with the generator's own leads and pulses over a whole
// recording, sample by sample, so an error in order, scale or frame numbering shows.
TEST(ErgoSource, QueuesTheGeneratorsLeadsAndPulsesFrameForFrame)
{
    ecgsynth::SynthOptions options;
    // A fixed seed makes the recording, and so any failure, repeatable.
    options.seed = 7;
    options.course = ecgsynth::RateCourse::constant(75, 12);
    options.muscle.restRmsUv = 15;
    options.ectopy.ventricularProbability = 0.1;
    options.pacedSpans = {{2, 3}, {8, 1.5}};
    // V1 goes off at second 5 and is back a second later, so it must read as on at the end. LA
    // goes off at second 11 and stays off to the last frame, long enough to pass the half-second
    // limit.
    options.electrodeOff = {{ecgsynth::Electrode::V1, {5, 1}}, {ecgsynth::Electrode::LA, {11, 1}}};
    const ecgsynth::SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(options);
    // Without a pulse in the recording the comparison of pulses below would pass on two empty
    // lists.
    ASSERT_FALSE(ecg.pacemakerSamples.empty());

    RecordedSource recorded(ecg.frames);
    recorded.runToTheEnd();
    EXPECT_EQ(drain(recorded.source), ecg.leads);
    const std::vector<int> expected(ecg.pacemakerSamples.begin(), ecg.pacemakerSamples.end());
    EXPECT_EQ(pulses(recorded.source), expected);
    // The recording ends with LA off for a second: leads I, III and the augmented leads.
    for (int lead : {0, 2, 3, 4, 5})
        EXPECT_TRUE(recorded.source.isElectrodeOff(lead)) << lead;
    // Lead II does not use LA, and V1 has recovered, which shows that the mark is taken back once
    // the channel is good again.
    for (int lead : {1, 6, 7, 8, 9, 10, 11, 12})
        EXPECT_FALSE(recorded.source.isElectrodeOff(lead)) << lead;
}

TEST(ErgoSource, EndsOnAFailureWithItsTraceAndStaysFailed)
{
    const Bytes good = frameBytes(allCodes(2048));
    struct Case {
        const char* what;
        Bytes stream;
        MemoryTransport::Operation failing;
        int samples;
        std::vector<std::string> lines;
    };
    // Both read failures finish with these lines: the thread still sends STOP to the unit before
    // it ends.
    const std::vector<std::string> stopped = {"Finalizando la lectura de datos del equipo", "Enviando CMD_STOP",
                                              "Terminando el cliclo de adquisicion"};
    // Takes the first list by value, so it can be extended and returned without touching the
    // caller's.
    auto with = [](std::vector<std::string> first, const std::vector<std::string>& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    };
    // The first row fails the writes, so the start itself breaks down and no sample is queued. The
    // other two name Open, which is not used on this path, so their failure comes from the stream.
    // In the last row 9 bytes of a frame are left: two are consumed first, then 20 are asked for
    // and 7 arrive.
    const Case cases[] = {
        {"unit does not start",
         good,
         MemoryTransport::Operation::Write,
         0,
         {"Iniciando el proceso de adquisicion", "Enviando CMD_STOP",
          "Error (-10209): No se pudo enviar el comando CMD_STOP - 0 bytes escritos",
          "Report Error: Ocurrio un error intentando iniciar el equipo"}},
        {"more than a frame of garbage", joined({repeated(good, 3), Bytes(60, 0x11)}), MemoryTransport::Operation::Open,
         3,
         with({"Ocurrio un error de integridad de datos intentando leer el frame 3 [1111, 1111, 1111, 1111, 1111, "
               "1111, 1111, 1111, 1111, 1111, 0]",
               "Report Error: Ocurrio un error de conexion y se esta terminando el ciclo de adquisicion"},
              stopped)},
        {"stream cut mid-frame", joined({repeated(good, 2), Bytes(good.begin(), good.begin() + 9)}),
         MemoryTransport::Operation::Open, 2,
         with({"Operacion de lectura: 20 bytes esperados, 7 bytes leidos",
               "Report Error: Ocurrio un error de conexion y se esta terminando el ciclo de adquisicion"},
              stopped)},
    };
    for (const Case& c : cases) {
        RecordedSource recorded(c.stream);
        recorded.transport.fail(c.failing, -10209);
        // Must exist before the start, since the first expected lines are traced by the starting
        // thread.
        const TraceLines trace;
        ASSERT_EQ(recorded.source.start(), 0);
        ASSERT_TRUE(eventually([&] { return recorded.source.hasError(); })) << c.what;
        // The thread ended by itself: stop answers at once and the source stays failed.
        ASSERT_TRUE(eventually([&] { return trace.texts().back() == c.lines.back(); })) << c.what;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(recorded.source.stop(), 0) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << c.what;
        EXPECT_TRUE(recorded.source.hasError()) << c.what;
        std::vector<std::string> lines = trace.texts();
        // stop() adds two lines of its own after the thread's. The expected lines are therefore
        // the ones just before the last two, and this check keeps the iterator arithmetic below
        // within the list.
        ASSERT_GE(lines.size(), c.lines.size() + 2) << c.what;
        EXPECT_EQ(
            std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(c.lines.size()) - 2, lines.end() - 2),
            c.lines)
            << c.what;
        EXPECT_EQ(lines.back(), "Proceso terminado, se finalizo correctamente") << c.what;
        // Whole frames read before the failure stay available; the garbage and the cut frame add
        // nothing.
        EXPECT_EQ(recorded.source.available(), c.samples * 26) << c.what;
    }
}

// The unit simulator behind the fake USB driver and the real transport.
class ErgoSourceOverUsbTest : public ::testing::Test {
protected:
    // Frame i carries code 100 + i on every channel, a pacemaker pulse on frames 5 and 40.
    static Bytes numberedFrames(int count)
    {
        Bytes all;
        for (int i = 0; i < count; ++i) {
            const Bytes frame = frameBytes(allCodes(static_cast<std::uint16_t>(100 + i)), i == 5 || i == 40);
            all.insert(all.end(), frame.begin(), frame.end());
        }
        return all;
    }

    void SetUp() override
    {
        // The time-outs reach the driver during open, so they have to be set before it.
        connection_.setReadTimeout(100);
        connection_.setWriteTimeout(100);
        ASSERT_EQ(unit_.open(), 0);
    }

    // Each of these four holds on to the one above it, so their order is also the order they must
    // be built in.
    SimulatedUnit simulated_{numberedFrames(2000)};
    unitsim::FakeUsbDriver driver_{simulated_};
    FTDIConnection connection_{driver_};
    ErgoDevice unit_{&connection_, ErgoDeviceTiming{5ms}};
};

// The live window restarts the source when it changes manager: what was queued
// before must not become the first samples, nor its pulses the new run's.
TEST_F(ErgoSourceOverUsbTest, ARestartStartsFromEmptyQueues)
{
    simulated_.setPace(20);
    ErgoSource source(&unit_);
    ASSERT_EQ(source.start(), 0);
    // Sixty samples reach past frame 40, so both pulses are queued as well when the first run
    // stops.
    ASSERT_TRUE(eventually([&] { return source.available() >= 60 * 26; }));
    ASSERT_EQ(source.stop(), 0);
    // There must be something left over from the first run, or the restart would have nothing to
    // clear.
    ASSERT_GT(source.available(), 0);

    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(eventually([&] { return source.available() >= 300 * 26; }));
    ASSERT_EQ(source.stop(), 0);
    const std::vector<std::int16_t> values = drain(source);
    // The second run begins again at the recording's first frame, so a leftover sample would shift
    // this count at k = 0.
    for (std::size_t k = 0; k < values.size() / 13; ++k)
        ASSERT_EQ(values[13 * k], 100 + static_cast<int>(k) - 2048) << "sample " << k;
    // Pulses kept from the first run would show up here as a second 5 and 40.
    EXPECT_EQ(pulses(source), (std::vector<int>{5, 40}));
}

TEST_F(ErgoSourceOverUsbTest, AStopThatTimesOutStillWaitsForTheThread)
{
    // The unit stalls within the transport's read time-out, beyond the source's stop wait.
    connection_.setReadTimeout(2000);
    // Opened again so that the longer read time-out reaches the driver; the one from SetUp is 100
    // ms.
    ASSERT_EQ(unit_.open(), 0);
    simulated_.setPace(0);
    // The lengths are graded: stop gives up after 30 ms, the stall lasts 400 ms, and the read
    // would wait 2000 ms. The read therefore survives the stall, and the only thing that fails is
    // the source's stop wait.
    simulated_.addFault({SimulatedUnit::Fault::Kind::Stall, 50, 0, 400ms});
    ErgoSource source(&unit_, ErgoSourceTiming{30ms});
    ASSERT_EQ(source.start(), 0);
    // Equality works because the unit holds at frame 50, counted from zero, with exactly 50 frames
    // sent.
    ASSERT_TRUE(eventually([&] { return source.available() == 50 * 26; }));
    const TraceLines trace;
    // The wait's failure is returned, yet stop comes back only after the thread is gone. The
    // checks below rely on that and need no further waiting. Of the two STOP commands one belongs
    // to the start sequence and one to the thread's end.
    EXPECT_EQ(source.stop(), ErgoSource::kThreadDidNotEnd);
    // The thread has ended: it sent its last STOP and traced its end.
    EXPECT_EQ(simulated_.countOf(ErgoDevice::CMD_STOP), 2);
    EXPECT_TRUE(trace.has("Terminando el cliclo de adquisicion"));
    EXPECT_TRUE(trace.has("Error (258): El thread de adquisicion finalizo en forma incorrecta"));
    EXPECT_TRUE(trace.has("Report Error: Error: No fue posible finalizar correctamente el proceso de adquisicion"));
    EXPECT_FALSE(trace.has("Proceso terminado, se finalizo correctamente"));
    EXPECT_TRUE(source.hasError());
}

TEST_F(ErgoSourceOverUsbTest, DestroyingARunningSourceStopsItsThread)
{
    simulated_.setPace(1);
    {
        ErgoSource source(&unit_);
        ASSERT_EQ(source.start(), 0);
        ASSERT_TRUE(eventually([&] { return source.available() > 0; }));
    }
    // Read right after the scope closes, without waiting: the destructor must have let the thread
    // send its closing STOP. The other STOP was sent while starting.
    EXPECT_EQ(simulated_.countOf(ErgoDevice::CMD_STOP), 2);
    EXPECT_EQ(simulated_.commands().back().byte, ErgoDevice::CMD_STOP);
}

TEST_F(ErgoSourceOverUsbTest, ABaselineRestoreRestartsTheCountsAndAFailedOneEndsAcquisition)
{
    simulated_.setPace(5);
    ErgoSource source(&unit_);
    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(eventually([&] { return source.available() > 0; }));
    source.requestBaselineRestore();
    // Waits for the first restore to reach the unit before the driver is made to fail; otherwise
    // the failure could hit that request instead of the second.
    ASSERT_TRUE(eventually([&] { return simulated_.countOf(ErgoDevice::CMD_BASELINE_RESTORE) == 1; }));

    const TraceLines trace;
    // The failure also hits the STOP the thread sends as it ends, hence two reports: one for the
    // lost connection and one for the unit that could not be stopped.
    driver_.failCall(unitsim::FakeUsbDriver::Call::Write, -1);
    source.requestBaselineRestore();
    ASSERT_TRUE(eventually([&] { return source.hasError(); }));
    EXPECT_EQ(source.stop(), 0);
    EXPECT_TRUE(trace.has("Report Error: Ocurrio un error de conexion en la comunicacion con el equipo"));
    EXPECT_TRUE(trace.has("Report Error: Ocurrio un error intentando detener el equipo"));
}

TEST_F(ErgoSourceOverUsbTest, AnUnpluggedUnitEndsAcquisitionWithEverySampleBeforeIt)
{
    simulated_.setPace(0);
    // Frame numbers start at zero, so a cable pulled at frame 700 leaves 700 samples, 18200 bytes,
    // which must all be kept.
    simulated_.addFault({SimulatedUnit::Fault::Kind::Unplug, 700, 0, 0ms});
    ErgoSource source(&unit_);
    const TraceLines trace;
    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(eventually([&] { return source.hasError(); }));
    EXPECT_EQ(source.stop(), 0);
    EXPECT_EQ(source.available(), 700 * 26);
    EXPECT_TRUE(trace.has("Error (-10210): No se pudo realizar una lectura"));
    EXPECT_TRUE(trace.has("Report Error: Ocurrio un error de conexion y se esta terminando el ciclo de adquisicion"));
    EXPECT_TRUE(trace.has("Report Error: Ocurrio un error intentando detener el equipo"));
}

// An owner tearing the chain down asks before stopping: the source runs from its start to its stop, and a thread
// that a read failure ended says so by itself, with no stop asked for.
TEST_F(ErgoSourceOverUsbTest, SaysWhetherItsThreadStillRunsWithoutBeingStopped)
{
    simulated_.setPace(5);
    ErgoSource source(&unit_);
    EXPECT_FALSE(source.isAcquiring());
    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(eventually([&] { return source.available() > 0; }));
    EXPECT_TRUE(source.isAcquiring());
    ASSERT_EQ(source.stop(), 0);
    EXPECT_FALSE(source.isAcquiring());

    // The last field ties the fault to the second run, the one started below.
    simulated_.addFault({SimulatedUnit::Fault::Kind::Unplug, 10, 0, 0ms, 2});
    const TraceLines trace;
    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(eventually([&] { return !source.isAcquiring(); }));
    EXPECT_TRUE(source.hasError());
    // This line belongs to stop(); its absence shows that the thread ended on its own.
    EXPECT_FALSE(trace.has("Deteniendo el proceso de adquisicion"));
}

// How many of the process's threads have that name, as ps and top show it.
int threadsNamed(const std::string& wanted)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        count += name == wanted ? 1 : 0;
    }
    return count;
}

// What a measurement of the chain reads: the thread by its name, the queue's
// high-water mark (not its present size) and the thread's CPU time once it ended.
TEST_F(ErgoSourceOverUsbTest, TheThreadIsNamedAndItsQueuePeakAndCpuTimeAreKept)
{
    simulated_.setPace(20);
    ErgoSource source(&unit_);
    EXPECT_EQ(source.peakQueuedBytes(), 0u);
    EXPECT_EQ(source.threadCpuTime().count(), 0);
    ASSERT_EQ(source.start(), 0);
    // The name may be set a moment after start returns, so it is waited for.
    EXPECT_TRUE(eventually([] { return threadsNamed("ergo-source") == 1; }));
    ASSERT_TRUE(eventually([&] { return source.available() >= 300 * 26; }));
    // Drained once stopped: a thread still running could fill the queue past the mark again.
    ASSERT_EQ(source.stop(), 0);
    drain(source);
    EXPECT_EQ(threadsNamed("ergo-source"), 0);

    EXPECT_GE(source.peakQueuedBytes(), 300u * 26);
    EXPECT_LT(source.available(), 300 * 26) << "drained since";
    const auto firstRun = source.threadCpuTime();
    EXPECT_GT(firstRun.count(), 0);
    // A second run adds its own time.
    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(eventually([&] { return source.available() >= 100 * 26; }));
    ASSERT_EQ(source.stop(), 0);
    EXPECT_GT(source.threadCpuTime(), firstRun);
}

// A fault meant for the test's run leaves the monitoring run before it whole, however far that one reads.
TEST_F(ErgoSourceOverUsbTest, AFaultOfOneRunComesInThatRunOnly)
{
    simulated_.setPace(0);
    simulated_.addFault({.kind = SimulatedUnit::Fault::Kind::Unplug, .frame = 700, .run = 2});
    ErgoSource source(&unit_);
    ASSERT_EQ(source.start(), 0);
    // Reads well past frame 700, so a fault that ignored its run number would have ended this run.
    ASSERT_TRUE(eventually([&] { return source.available() >= 1500 * 26; }));
    ASSERT_EQ(source.stop(), 0);
    EXPECT_FALSE(source.hasError());

    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(eventually([&] { return source.hasError(); }));
    EXPECT_EQ(source.stop(), 0);
    // Exactly 700 also shows that the 1500 or more samples left from the first run were dropped at
    // the start.
    EXPECT_EQ(source.available(), 700 * 26);
}

// Frames numbered by their tag-3 code (lead I), so a gap or repeat shows in the drained samples.
std::vector<int> leadIOf(const std::vector<std::int16_t>& values)
{
    std::vector<int> leadI;
    for (std::size_t k = 0; k < values.size() / ErgoSource::kLeadCount; ++k)
        leadI.push_back(values[ErgoSource::kLeadCount * k]);
    return leadI;
}

// An empty or one-element list counts as consecutive, so the tests also check the first value.
bool consecutive(const std::vector<int>& values)
{
    for (std::size_t k = 1; k < values.size(); ++k)
        if (values[k] != values[k - 1] + 1) return false;
    return true;
}

// An unpaced replay waits at a full queue for the driver instead of reading
// the whole recording ahead; it loses nothing and stops at once even while it waits.
TEST(ErgoSourceQueue, AReplayWaitsAtAFullQueueAndLosesNoFrame)
{
    TempFolder folder;
    const std::string path = folder.file("numbered.bin");
    {
        // A recording file starts with the unit's identification byte, ahead of the frames. The
        // codes run from 100 to 3099 without repeating, so one lost or doubled frame breaks the
        // sequence.
        Bytes stream{ErgoDevice::DEVICE_ID};
        for (int i = 0; i < 3000; ++i) {
            const Bytes frame = frameBytes(withTag(3, static_cast<std::uint16_t>(100 + i)));
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }
    ErgoSimulatorConnection replay(path, 1);
    replay.setPace(0);
    ErgoDevice unit(&replay, kNoWait);
    ASSERT_EQ(unit.open(), 0);
    ErgoSource source(&unit, {.queueSamples = 200});
    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(eventually([&] { return source.available() == 200 * 26; }));
    // Gives an unpaced reader time to run on; if the full queue did not hold it, the size would
    // have grown by now.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(source.available(), 200 * 26) << "read ahead past the queue's room";

    std::vector<int> leadI;
    // With room for 200 samples, 1000 of them need at least five fillings, so the thread must be
    // woken each time space is made.
    while (leadI.size() < 1000) {
        ASSERT_TRUE(eventually([&] { return source.available() > 0; }));
        const std::vector<int> more = leadIOf(drain(source));
        leadI.insert(leadI.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(consecutive(leadI));
    EXPECT_EQ(leadI.front(), 100 - 2048);
    // The peak equals the room exactly: the queue was filled and at no time exceeded.
    EXPECT_EQ(source.peakQueuedBytes(), 200u * 26);

    // A full queue means the thread has no room to go on, which is the state in which stop must
    // still end it promptly.
    ASSERT_TRUE(eventually([&] { return source.available() == 200 * 26; }));
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(source.stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s);
}

// A real unit cannot be held back: its queue grows past the room and every frame is kept.
TEST_F(ErgoSourceOverUsbTest, AUnitsQueueGrowsPastItsRoomAndKeepsEveryFrame)
{
    simulated_.setPace(0);
    const TraceLines trace;
    // Room for 100 samples against the 1000 awaited below forces the queue to grow more than once;
    // the first step, from 100 to 200, is the one looked for in the trace.
    ErgoSource source(&unit_, {.queueSamples = 100});
    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(eventually([&] { return source.available() >= 1000 * 26; }));
    ASSERT_EQ(source.stop(), 0);
    std::vector<int> leadI = leadIOf(drain(source));
    // At the loop the code falls from 2099 back to 100, which consecutive() would take for a gap.
    leadI.resize(std::min<std::size_t>(leadI.size(), 2000));  // the unit's recording loops after 2000 frames
    EXPECT_TRUE(consecutive(leadI));
    EXPECT_EQ(leadI.front(), 100 - 2048);
    EXPECT_TRUE(trace.has("Cola de adquisicion llena: se amplia a 200 muestras"));
}

}  // namespace

}  // namespace ergo_source_test
