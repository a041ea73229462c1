// session-run through a real unit's path: the recording played by the
// simulated unit behind the fake USB driver and the real USB transport, the
// unit's faults injected in process, and the real USB driver without a unit.

#include "session-run/UnitTransport.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ftdi/LibFtdiDriver.h"
#include "session/ErgoManager.h"
#include "support/TraceLines.h"
#include "tools/sessionrun/SessionRunFixture.h"
#include "unit-sim/SimulatedUnit.h"

namespace unit_transport_test {

namespace {

using ::testing::HasSubstr;
using Fault = unitsim::SimulatedUnit::Fault;

// Faults come at this frame of the test's run of the unit, the one after the monitoring's.
constexpr int kTestRun = 2;
constexpr int kFaultFrame = 10000;

class UnitTransportTest : public SessionRunFixture {
protected:
    // The simulated unit with this fault at kFaultFrame of the test's run.
    static sessionrun::SimulatedUnitHook withFault(Fault::Kind kind, int bytes = 0)
    {
        return [=](unitsim::SimulatedUnit& unit) {
            unit.addFault({.kind = kind, .frame = kFaultFrame, .bytes = bytes, .run = kTestRun});
        };
    }

    // The frames of the build's recording a fault run reaches (it does not loop).
    const std::vector<ErgoSource::DerivedSample> frames_ = derivedLeads(recordingStart(2 * kFaultFrame));
};

// Two and a half minutes of signal: out of the sanitizer trees, where the fault runs below take the same path.
TEST_F(UnitTransportTest, WholeProtocolRunsToItsEndOnTheRecordingFromTheUnitsFirstFrame)
{
    saveShortProtocol();
    const ToolRun result = runOnSimulatedUnit({"--protocol", "Corta", "--bp", "150/85,130/80"});
    ASSERT_EQ(result.status, 0) << result.err;

    const Printed printed(result.out);
    const double planned[] = {45, 60, 45};
    ASSERT_EQ(printed.stages.size(), 3u) << result.out;
    for (int stage = 0; stage < 3; ++stage)
        EXPECT_NEAR(std::stod(printed.stages[stage][3]), planned[stage], 1) << "stage " << stage;
    ASSERT_EQ(printed.readings.size(), 3u) << result.out;
    EXPECT_EQ(printed.readings[1][1], "150");
    EXPECT_EQ(printed.readings[2][2], "80");
    EXPECT_EQ(printed.values.at("STAGES"), "3");

    // The unit starts again at its frame 0 for the test, which begins at the first beat with a heart rate.
    const std::optional<int> start = savedSignalStart(derivedLeads(recordingStart(200000)));
    ASSERT_TRUE(start.has_value()) << "the saved signal is not the recording frame for frame";
    EXPECT_LT(*start, 10000);
    EXPECT_EQ(printed.values.at("start_frame"), std::to_string(*start)) << "where the test began";
    EXPECT_NEAR(recordedSamples_, 150000, 1000);
}

TEST_F(UnitTransportTest, TheUnitUnpluggedMidTestEndsItWithEverySampleReadBeforehandSaved)
{
    saveShortProtocol();
    const int threadsBefore = threadCount();
    const ToolRun result = runOnSimulatedUnit({"--protocol", "Corta"}, withFault(Fault::Kind::Unplug));
    EXPECT_TRUE(threadsBackTo(threadsBefore)) << "a thread of the run is left";
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(occurrences(result.err, TErgoManager::kCommunicationErrorText), 1) << result.err;

    // The rest stage closed at the failure.
    const Printed printed(result.out);
    EXPECT_EQ(printed.values.at("STAGES"), "1") << result.out;
    const std::optional<int> start = savedSignalStart(frames_);
    ASSERT_TRUE(start.has_value()) << "the saved signal is not the recording frame for frame";
    EXPECT_EQ(*start + recordedSamples_, kFaultFrame) << "every frame the unit sent before it vanished is saved";
}

// Garbage before a frame: a few bytes the frame layer steps over, losing nothing; more than one frame's read
// budget ends the test like a lost unit.
TEST_F(UnitTransportTest, GarbageOnTheUnitsLineIsSkippedOrEndsTheTest)
{
    saveShortProtocol();
    const struct {
        int bytes;
        bool endsTheTest;
        int skippedLines;
    } cases[] = {
        {5, false, 5},
        {40, true, 23},
    };
    int studyNumber = 0;
    for (const auto& c : cases) {
        ++studyNumber;
        const int threadsBefore = threadCount();
        const TraceLines trace;
        const ToolRun result =
            runOnSimulatedUnit({"--protocol", "Corta", "--at", "8:end"}, withFault(Fault::Kind::Garbage, c.bytes));
        EXPECT_TRUE(threadsBackTo(threadsBefore)) << c.bytes;
        EXPECT_EQ(result.status, c.endsTheTest ? 1 : 0) << c.bytes << "\n" << result.err;
        EXPECT_EQ(trace.count("Descartando 1 byte de cabecera [5a]"), c.skippedLines) << c.bytes;
        EXPECT_EQ(occurrences(result.err, TErgoManager::kCommunicationErrorText), c.endsTheTest ? 1 : 0) << c.bytes;

        const Printed printed(result.out);
        EXPECT_EQ(printed.values.at("STAGES"), "1") << c.bytes;
        const std::optional<int> start = savedSignalStart(frames_, studyNumber);
        ASSERT_TRUE(start.has_value()) << c.bytes << ": the saved signal is not the recording frame for frame";
        if (c.endsTheTest)
            EXPECT_EQ(*start + recordedSamples_, kFaultFrame) << "every frame before the garbage is saved";
        else
            EXPECT_GT(*start + recordedSamples_, kFaultFrame + 1000) << "the test went on past the garbage";
    }
}

// The unit takes its identify reply from the recording's first byte and its frames from the rest.
TEST_F(UnitTransportTest, RecordingsTheUnitCannotPlayGiveTheirReason)
{
    std::string otherUnit = recordingStart(200);
    otherUnit[0] = static_cast<char>(ErgoDevice::DEVICE_ID + 1);
    // A device and a pipe would be read without end.
    const std::string pipe = home_.file("pipe.bin");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::map<std::string, std::string> reasons = {
        {home_.file("none.bin"), "is missing, unreadable or empty"},
        {"/dev/zero", "is missing, unreadable or empty"},
        {pipe, "is missing, unreadable or empty"},
        {recordingFile("short.bin", recordingStart(0) + std::string(21, '\x10')), "holds no whole frame"},
        {recordingFile("other.bin", otherUnit),
         "El dispositivo de adquisición no se corresponde con el software que está ejecutando."},
    };
    for (const auto& [recording, reason] : reasons) {
        const ToolRun result = runOnSimulatedUnit({}, {}, recording);
        EXPECT_EQ(result.status, 2) << recording;
        EXPECT_THAT(result.err, HasSubstr(reason)) << recording;
        EXPECT_EQ(result.out, "") << recording;
    }
}

TEST_F(UnitTransportTest, WithoutAUnitOnUsbTheRunGivesTheMainWindowsMessageAndDoesNotStart)
{
    LibFtdiDriver driver;
    int devices = 0;
    if (driver.createDeviceList(devices) == 0 && devices > 0) GTEST_SKIP() << "an FTDI device is attached";
    database_ = nullptr;  // the tool opens the folder itself
    const ToolRun result = runTool({"--data", home_.path(), "--usb"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("No se pudo establecer la comunicación con el equipo. Verifique que se "
                                      "encuentre correctamente conectado"));
    EXPECT_EQ(result.out, "");
}

}  // namespace

}  // namespace unit_transport_test
