/*
 * Checks the protocol layer of an ECG unit: opening, commands, identification, and the decoding of
 * 22-byte frames out of a byte stream that may start or break anywhere. Most tests feed the device
 * scripted bytes from a memory transport, which can also be told to fail an operation with a given
 * code; others replay a file or go through a USB connection over a simulated unit. Results are
 * judged by return code, by bytes consumed or written, and by the exact trace lines, so a reworded
 * message breaks tests here. TraceLines is created after the setup whose lines should not count.
 */
#include "devices/ErgoDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/ErgoSimulatorConnection.h"
#include "devices/FTDIConnection.h"
#include "devices/UnitFrames.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "unit-sim/FakeUsbDriver.h"
#include "unit-sim/MemoryTransport.h"

namespace ergo_device_test {

namespace {

using namespace std::chrono_literals;
using unitsim::MemoryTransport;
using Operation = MemoryTransport::Operation;

// Takes out the settling wait of stop, and with it that of identify, which sends the stop command
// first.
constexpr ErgoDeviceTiming kNoWait{0ms};

Bytes filled(int count, std::uint8_t byte)
{
    return Bytes(static_cast<std::size_t>(count), byte);
}

TEST(ErgoDevice, DescribesTheUnit)
{
    MemoryTransport transport({});
    ErgoDevice unit(&transport);
    ErgoDeviceDescription d;
    unit.getDescription(d);
    // Eleven words of two bytes make the 22-byte frame: one word for sync and status, then one for
    // each of the ten channels.
    EXPECT_EQ(d.wordsPerFrame, 11);
    EXPECT_EQ(d.sampleRate, 1000);
    EXPECT_EQ(d.bytesPerWord, 2);
    EXPECT_EQ(d.resolution, 12);
    EXPECT_EQ(d.minValue, -5.34);
    EXPECT_EQ(d.maxValue, 5.34);
    EXPECT_EQ(unit.getChannelCount(), 10);
}

TEST(ErgoDevice, DecodesSamplesStatusAndElectrodeFlags)
{
    // Byte 0 is the sync 0x00 and byte 1 the status. Each sample word then has its tag, 1 to 10,
    // in the high nibble of its first byte, followed by the 12-bit code, high bits first: 2048 is
    // 0x800, so channel one is 0x18 0x00 and channel ten 0xA8 0x00.
    const Bytes paced = frameBytes(allCodes(2048), true);
    EXPECT_EQ(paced, (Bytes{0x00, 0x02, 0x18, 0x00, 0x28, 0x00, 0x38, 0x00, 0x48, 0x00, 0x58,
                            0x00, 0x68, 0x00, 0x78, 0x00, 0x88, 0x00, 0x98, 0x00, 0xA8, 0x00}));
    Bytes status3 = frameBytes(allCodes(2048));
    status3[1] = 0x03;
    // The codes sit on both sides of the electrode limits: 130 and below or 3965 and above count
    // as off, while 131 and 3964 still count as connected.
    const Codes edges = {0, 130, 131, 3964, 3965, 4095, 2048, 1, 4094, 2047};
    struct Case {
        const char* what;
        Bytes bytes;
        Codes samples;
        int status;
        bool pacemaker;
        std::array<bool, 10> off;
    };
    // Status 3 has the bit of status 2 set as well, yet must not report a pacemaker: the flag
    // stands for the value 2, not for the bit.
    const Case cases[] = {
        {"pacemaker", paced, allCodes(2048), 2, true, {}},
        {"status 3", status3, allCodes(2048), 3, false, {}},
        {"edges", frameBytes(edges), edges, 0, false, {true, true, false, false, true, true, false, true, true, false}},
    };
    for (const Case& c : cases) {
        MemoryTransport transport(c.bytes);
        ErgoDevice unit(&transport);
        ErgoFrame frame;
        ASSERT_EQ(unit.readFrame(frame), 0) << c.what;
        EXPECT_EQ(frame.samples, c.samples) << c.what;
        EXPECT_EQ(frame.status, c.status) << c.what;
        EXPECT_EQ(frame.pacemaker, c.pacemaker) << c.what;
        EXPECT_EQ(frame.electrodeOff, c.off) << c.what;
    }
}

// How the hunt for the sync byte and the body check treat the stream, within
// one frame's read budget.
TEST(ErgoDevice, RealignsWithinTheBudgetOrGivesUp)
{
    const Bytes good = frameBytes(allCodes(2048));
    Bytes wrongTag = good;
    wrongTag[6] = 0x48;  // the third word carries tag 4
    Bytes goodBody(good.begin() + 2, good.end());
    // Starts at the low byte of the first sample, which is 0x00 for code 2048 and so looks like a
    // sync byte.
    const Bytes midFrame(good.begin() + 3, good.end());
    struct Case {
        const char* what;
        Bytes stream;
        int result;
        int consumed;
        int discardedBytes;
        int discardedBodies;
    };
    // One call may use 44 bytes, two frames' worth, and the hunt ends once 21 of them remain. A
    // sync as the 23rd byte still fits: 22 dropped, 1 sync, 21 of status and samples. Without a
    // sync, 23 are dropped and 20 are tried as a body, 43 in all. After a rejected frame of 22, a
    // single byte can be hunted before the last body: 22 + 1 + 20 = 43. Joined mid-frame, both
    // attempts start on a false sync, 22 bytes apart, and use up the 44.
    const Case cases[] = {
        {"in step", good, 0, 22, 0, 0},
        {"three garbage bytes", joined({{0x01, 0xFF, 0x7E}, good}), 0, 25, 3, 0},
        {"sync as the 23rd byte", joined({filled(22, 0x11), good}), 0, 44, 22, 0},
        {"23 bytes without sync", filled(60, 0x11), ErgoDevice::kNoValidFrame, 43, 23, 1},
        {"wrong tag, then a frame", joined({wrongTag, good}), 0, 44, 0, 1},
        {"wrong tag, then none", joined({wrongTag, filled(30, 0x11)}), ErgoDevice::kNoValidFrame, 43, 1, 2},
        {"joined mid-frame: false syncs", joined({midFrame, good, good}), ErgoDevice::kNoValidFrame, 44, 0, 2},
        {"cut mid-body", Bytes(good.begin(), good.begin() + 10), ErgoDevice::kNoCommunication, 10, 0, 0},
        {"cut after sync", Bytes{0x00}, ErgoDevice::kNoCommunication, 1, 0, 0},
        {"nothing", Bytes{}, ErgoDevice::kNoCommunication, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TraceLines trace;
        MemoryTransport transport(c.stream);
        ErgoDevice unit(&transport);
        ErgoFrame frame;
        EXPECT_EQ(unit.readFrame(frame), c.result) << c.what;
        EXPECT_EQ(transport.position(), c.consumed) << c.what;
        // Each dropped byte has its own line, with its value in unpadded hex, so the count is
        // summed over the garbage values used in the table.
        EXPECT_EQ(
            trace.count("Descartando 1 byte de cabecera [11]") + trace.count("Descartando 1 byte de cabecera [1]") +
                trace.count("Descartando 1 byte de cabecera [ff]") + trace.count("Descartando 1 byte de cabecera [7e]"),
            c.discardedBytes)
            << c.what;
        int bodies = 0;
        for (const std::string& line : trace.texts())
            bodies += line.starts_with("Descartando cuerpo del frame invalido [");
        EXPECT_EQ(bodies, c.discardedBodies) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(frame.samples, allCodes(2048)) << c.what;
        } else {
            // A failed read must not hand out the samples of a rejected body; they stay at zero.
            EXPECT_EQ(frame.samples, Codes{}) << c.what;
        }
    }
}

TEST(ErgoDevice, ABodyAfterAHuntWithoutSyncCarriesNoStatus)
{
    const Bytes good = frameBytes(allCodes(1000), true);
    // These 22 bytes and the 0x02 after them use up the 23 the hunt may read, so what follows is
    // taken as a body without a sync.
    Bytes stream = filled(22, 0x11);
    stream.push_back(0x02);  // would be a pacemaker status after a sync byte
    // Skips the sync and status of the good frame, leaving the 20 sample bytes that the device
    // reads after a failed hunt.
    stream.insert(stream.end(), good.begin() + 2, good.end());
    MemoryTransport transport(stream);
    ErgoDevice unit(&transport);
    ErgoFrame frame;
    ASSERT_EQ(unit.readFrame(frame), 0);
    EXPECT_EQ(frame.samples, allCodes(1000));
    EXPECT_EQ(frame.status, 0);
    EXPECT_FALSE(frame.pacemaker);
}

TEST(ErgoDevice, TracesADiscardedBodyAsItCameOffTheWire)
{
    Bytes bad = frameBytes(allCodes(2048), true);
    bad[6] = 0x48;
    const TraceLines trace;
    MemoryTransport transport(joined({bad, filled(30, 0x11)}));
    ErgoDevice unit(&transport);
    ErgoFrame frame;
    EXPECT_EQ(unit.readFrame(frame), ErgoDevice::kNoValidFrame);
    // Words are printed as little-endian hex without leading zeros: bytes 00 02 give 200 and 18 00
    // gives 18. The altered byte shows as the first of the two 48s, where 38 belongs.
    EXPECT_TRUE(trace.has("Descartando cuerpo del frame invalido [200, 18, 28, 48, 48, 58, 68, 78, 88, 98, a8]"));
    // The second attempt drops one 0x11 and reads twenty more as ten words of 1111. The leading 0
    // stands in for the sync and status word, which was not read.
    EXPECT_TRUE(
        trace.has("Descartando cuerpo del frame invalido [0, 1111, 1111, 1111, 1111, 1111, 1111, 1111, 1111, "
                  "1111, 1111]"));
    // The raw words kept are those of the last body tried, here the second rejected one, and not
    // those of the last valid frame.
    const ErgoDevice::RawWords last = unit.getLastRawWords();
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[1], 0x1111);
}

TEST(ErgoDevice, NumbersFramesFromStartFailuresIncluded)
{
    // With true the transport starts over at its end, so a single frame serves all the reads
    // below.
    MemoryTransport transport(frameBytes(allCodes(2048)), true);
    ErgoDevice unit(&transport, kNoWait);
    ErgoFrame frame;
    ASSERT_EQ(unit.readFrame(frame), 0);
    ASSERT_EQ(unit.readFrame(frame), 0);
    EXPECT_EQ(frame.frameNumber, 1);
    ASSERT_EQ(unit.start(), 0);
    ASSERT_EQ(unit.readFrame(frame), 0);
    EXPECT_EQ(frame.frameNumber, 0);
    transport.fail(Operation::Read, -7);
    const TraceLines trace;
    EXPECT_EQ(unit.readFrame(frame), ErgoDevice::kNoCommunication);
    // The failed read still takes number 1, so the next good frame is 2 and the gap shows where a
    // frame was lost.
    EXPECT_EQ(frame.frameNumber, 1);
    EXPECT_EQ(trace.texts(), std::vector<std::string>{"Error (-7): No se pudo realizar una lectura"});
    // A code of 0 lifts the failure set above.
    transport.fail(Operation::Read, 0);
    ASSERT_EQ(unit.readFrame(frame), 0);
    EXPECT_EQ(frame.frameNumber, 2);
}

TEST(ErgoDevice, ReadTracesAShortRead)
{
    MemoryTransport transport({1, 2, 3});
    ErgoDevice unit(&transport);
    const TraceLines trace;
    std::uint8_t buffer[5];
    EXPECT_EQ(unit.read(buffer, 5), 3);
    // Asking for nothing is not a short read: the single trace line expected below belongs to the
    // call before.
    EXPECT_EQ(unit.read(buffer, 0), 0);
    EXPECT_EQ(trace.texts(), std::vector<std::string>{"Operacion de lectura: 5 bytes esperados, 3 bytes leidos"});
}

TEST(ErgoDevice, OpensAndPurgesTheTransport)
{
    struct Case {
        Operation failing;
        int code;
        int result;
        std::string line;
    };
    // Whatever code the transport gives, a failing open or purge comes back as -30001 and the
    // original code survives in the trace alone. The last row makes writes fail and still expects
    // success, since opening sends no command.
    const Case cases[] = {
        {Operation::Open, -10201, -30001, "Error (-10201): Ocurrio un error intentando abrir el puerto"},
        {Operation::PurgeInput, -10212, -30001,
         "Error (-10212): Ocurrio un error intentando purgar el buffer de entrada del puerto"},
        {Operation::PurgeOutput, -10212, -30001,
         "Error (-10212): Ocurrio un error intentando purgar el buffer de salida del puerto"},
        {Operation::Write, -1, 0, "Puerto abierto correctamente"},
    };
    for (const Case& c : cases) {
        MemoryTransport transport({});
        transport.fail(c.failing, c.code);
        ErgoDevice unit(&transport);
        const TraceLines trace;
        EXPECT_EQ(unit.open(), c.result) << c.line;
        // Comparing the whole list also shows that a failed step is not followed by the success
        // line.
        EXPECT_EQ(trace.texts(), std::vector<std::string>{c.line});
    }
}

TEST(ErgoDevice, SendsEachCommandAloneAndTracesAFailedWrite)
{
    struct Case {
        int (ErgoDevice::*send)();
        std::uint8_t byte;
        std::string name;
    };
    const Case cases[] = {{&ErgoDevice::start, ErgoDevice::CMD_START, "CMD_START"},
                          {&ErgoDevice::stop, ErgoDevice::CMD_STOP, "CMD_STOP"},
                          {&ErgoDevice::restoreBaseline, ErgoDevice::CMD_BASELINE_RESTORE, "CMD_BASELINE_RESTORE"}};
    for (const Case& c : cases) {
        MemoryTransport transport({});
        ErgoDevice unit(&transport, kNoWait);
        EXPECT_EQ((unit.*c.send)(), 0) << c.name;
        // Each command is a single byte on the wire, with nothing before or after it.
        EXPECT_EQ(transport.written(), Bytes{c.byte}) << c.name;

        transport.fail(Operation::Write, -10209);
        const TraceLines trace;
        EXPECT_EQ((unit.*c.send)(), ErgoDevice::kNoCommunication) << c.name;
        const std::string failure = "Error (-10209): No se pudo enviar el comando " + c.name + " - 0 bytes escritos";
        // For stop, the missing third line also matters: a command that could not be written is
        // not followed by another message.
        EXPECT_EQ(trace.texts(), (std::vector<std::string>{"Enviando " + c.name, failure}));
    }
}

TEST(ErgoDevice, StopWaitsInEveryCaseAndPurgesOnlyAfterAWrittenCommand)
{
    MemoryTransport transport({});
    ErgoDevice unit(&transport, ErgoDeviceTiming{60ms});
    // Stays set for both rows, so stop returns the same code in each and the trace has to tell
    // whether the purge was tried.
    transport.fail(Operation::PurgeInput, -10212);
    struct Case {
        int writeFailure;
        bool purgeTraced;
    };
    for (const Case c : {Case{0, true}, Case{-10209, false}}) {
        transport.fail(Operation::Write, c.writeFailure);
        const TraceLines trace;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(unit.stop(), ErgoDevice::kNoCommunication);
        // The wait is due even when the command could not be written, so callers can count on the
        // pause whatever stop returns.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
        EXPECT_EQ(trace.has("Error (-10212): Ocurrio un error intentando purgar el buffer de entrada del puerto"),
                  c.purgeTraced);
    }
}

// Each start and stop of a replay would otherwise wait for bytes that cannot be on their way.
TEST(ErgoDevice, StopOverAReplayPurgesWithoutWaiting)
{
    TempFolder folder;
    const std::string path = folder.file("ecg.bin");
    writeBytes(path, joined({{ErgoDevice::DEVICE_ID}, frameBytes(allCodes(2048))}));
    ErgoSimulatorConnection connection(path, 1);
    // One wait of 60 s would already break the 30 s limit below, and there are two chances for it:
    // stop itself, and the stop that identify sends.
    ErgoDevice unit(&connection, ErgoDeviceTiming{60s});
    ASSERT_EQ(unit.open(), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(unit.stop(), 0);
    EXPECT_EQ(unit.identify(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(ErgoDevice, IdentifiesTheUnitByItsReply)
{
    struct Case {
        const char* what;
        Bytes reply;
        int writeFailure;
        int readFailure;
        int result;
        std::vector<std::string> lines;
    };
    // The rejected id is traced as a signed byte: 0xC8 is 200, printed as 200 - 256 = -56. In the
    // last row the failed stop does not end the identification; CMD_ID is still tried, and its
    // failure is what gives the result.
    const Case cases[] = {
        {"own id",
         {0x45},
         0,
         0,
         0,
         {"Consultando Id del equipo", "Enviando CMD_STOP", "Enviando CMD_ID", "Respuesta OK. Equipo correcto"}},
        {"another id",
         {0xC8},
         0,
         0,
         ErgoDevice::kWrongDevice,
         {"Consultando Id del equipo", "Enviando CMD_STOP", "Enviando CMD_ID", "Error: Equipo incorrecto Id = -56"}},
        {"silence",
         {},
         0,
         0,
         ErgoDevice::kNoCommunication,
         {"Consultando Id del equipo", "Enviando CMD_STOP", "Enviando CMD_ID",
          "Error en operacion de lectura: 1 byte esperado, 0 bytes leidos"}},
        {"read failure",
         {0x45},
         0,
         -10210,
         ErgoDevice::kNoCommunication,
         {"Consultando Id del equipo", "Enviando CMD_STOP", "Enviando CMD_ID",
          "Error (-10210): No se pudo leer la respuesta al comando CMD_ID - 0 bytes leidos"}},
        {"write failure",
         {0x45},
         -10209,
         0,
         ErgoDevice::kNoCommunication,
         {"Consultando Id del equipo", "Enviando CMD_STOP",
          "Error (-10209): No se pudo enviar el comando CMD_STOP - 0 bytes escritos", "Enviando CMD_ID"}},
    };
    for (const Case& c : cases) {
        MemoryTransport transport(c.reply);
        transport.fail(Operation::Write, c.writeFailure);
        transport.fail(Operation::Read, c.readFailure);
        ErgoDevice unit(&transport, kNoWait);
        const TraceLines trace;
        EXPECT_EQ(unit.identify(), c.result) << c.what;
        EXPECT_EQ(trace.texts(), c.lines) << c.what;
        if (c.writeFailure == 0) {
            EXPECT_EQ(transport.written(), (Bytes{ErgoDevice::CMD_STOP, ErgoDevice::CMD_ID})) << c.what;
        } else {
            // With the question unsent no answer is read, so the matching id waiting in the
            // transport must not pass for a reply.
            EXPECT_EQ(transport.position(), 0) << c.what;
        }
    }
}

TEST(ErgoDevice, IdentifiesTheDemonstrationRecordingByItsFirstByte)
{
    TempFolder folder;
    const std::string path = folder.file("ecg.bin");
    const Bytes frame = frameBytes(allCodes(3000), true);
    writeBytes(path, joined({{ErgoDevice::DEVICE_ID}, frame}));
    ErgoSimulatorConnection connection(path, 1);
    ErgoDevice unit(&connection, kNoWait);
    ASSERT_EQ(unit.open(), 0);
    EXPECT_EQ(unit.identify(), 0);
    ASSERT_EQ(unit.start(), 0);
    ErgoFrame read;
    // The file holds one frame, so the second and third reads come from replaying it, and the
    // numbering runs on across the wraps.
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(unit.readFrame(read), 0);
        EXPECT_EQ(read.samples, allCodes(3000));
        EXPECT_EQ(read.frameNumber, n);
    }
}

TEST(ErgoDevice, RefusesAMissingOrEmptyDemonstrationFile)
{
    TempFolder folder;
    writeBytes(folder.file("empty.bin"), {});
    // An empty file is refused at open like an absent one, with the same code, before anything
    // tries to read an id from it.
    for (const std::string name : {"absent.bin", "empty.bin"}) {
        ErgoSimulatorConnection connection(folder.file(name), 1);
        ErgoDevice unit(&connection, kNoWait);
        const TraceLines trace;
        EXPECT_EQ(unit.open(), ErgoDevice::kNoCommunication) << name;
        EXPECT_EQ(trace.texts(), std::vector<std::string>{"Error (-1): Ocurrio un error intentando abrir el puerto"});
    }
}

// A recording whose length is not whole frames is still replayed: the hunt
// drops the part frame at every wrap and finds the first frame again.
TEST(ErgoDevice, RealignsAtTheWrapOfAPartFrame)
{
    TempFolder folder;
    const std::string path = folder.file("ecg.bin");
    Bytes frames;
    for (int n = 0; n < 3; ++n)
        frames = joined({frames, frameBytes(allCodes(static_cast<std::uint16_t>(1000 + n)))});
    // Five stray bytes, none of them 0x00, so the hunt drops each one and cannot take any for a
    // sync.
    writeBytes(path, joined({{ErgoDevice::DEVICE_ID}, frames, {0x98, 0x12, 0xA8, 0x34, 0x77}}));
    ErgoSimulatorConnection connection(path, 1);
    ErgoDevice unit(&connection, kNoWait);
    ASSERT_EQ(unit.open(), 0);
    ASSERT_EQ(unit.identify(), 0);
    const TraceLines trace;
    ErgoFrame frame;
    // Nine reads are three laps of three frames, which cross the stray bytes twice; the third tail
    // is not reached. The id byte is not replayed at a wrap, or six bytes would be dropped each
    // time instead of five.
    for (int n = 0; n < 9; ++n) {
        ASSERT_EQ(unit.readFrame(frame), 0) << n;
        EXPECT_EQ(frame.samples, allCodes(static_cast<std::uint16_t>(1000 + n % 3))) << n;
    }
    EXPECT_EQ(trace.texts().size(), 10u);  // five bytes dropped at each of two wraps
    EXPECT_EQ(trace.count("Descartando 1 byte de cabecera [98]"), 2);
}

class ErgoDeviceOverUsbTest : public ::testing::Test {
protected:
    ErgoDeviceOverUsbTest()
    {
        connection_.setReadTimeout(40);
        connection_.setWriteTimeout(40);
    }

    // The order of these members matters: each is built on the one before it, and they are
    // destroyed in reverse, so the device goes first and the simulated unit last.
    unitsim::SimulatedUnit simulated_{frameBytes(allCodes(2048))};
    unitsim::FakeUsbDriver driver_{simulated_};
    FTDIConnection connection_{driver_};
    ErgoDevice unit_{&connection_, ErgoDeviceTiming{20ms}};
};

TEST_F(ErgoDeviceOverUsbTest, WithNoUnitPluggedInNothingReachesTheDriver)
{
    driver_.setDevices({});
    const TraceLines trace;
    EXPECT_EQ(unit_.open(), ErgoDevice::kNoCommunication);
    // Identifying after a failed open must fail by itself: the connection turns the calls away,
    // and the counts below show that none got through to the driver.
    EXPECT_EQ(unit_.identify(), ErgoDevice::kNoCommunication);
    EXPECT_EQ(trace.texts().front(), "Error (-10201): Ocurrio un error intentando abrir el puerto");
    for (auto call :
         {unitsim::FakeUsbDriver::Call::Write, unitsim::FakeUsbDriver::Call::Read, unitsim::FakeUsbDriver::Call::Purge})
        EXPECT_EQ(driver_.callCount(call), 0);
    EXPECT_EQ(connection_.close(), -10211);
}

TEST_F(ErgoDeviceOverUsbTest, QuietensAUnitStillStreamingBeforeAskingItsId)
{
    simulated_.setPace(0);
    // Five more bytes arrive after the stop command. Unless stop waited for them and then purged,
    // identify would read one of them as the unit's id.
    simulated_.setBytesInFlightAtStop(5);
    simulated_.startStreaming();
    ASSERT_EQ(unit_.open(), 0);
    EXPECT_EQ(unit_.identify(), 0);
    const auto commands = simulated_.commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].byte, ErgoDevice::CMD_STOP);
    EXPECT_EQ(commands[1].byte, ErgoDevice::CMD_ID);
    // The gap is the 20 ms given to the fixture's device, spent between the two commands.
    EXPECT_GE(commands[1].time - commands[0].time, 20ms);
}

TEST_F(ErgoDeviceOverUsbTest, AUnitThatDoesNotAnswerFailsAfterTheReadTimeout)
{
    // The unit receives the question but sends nothing back, so the read ends with no bytes and is
    // traced as a short read, without an error code.
    simulated_.setDeviceId(std::nullopt);
    ASSERT_EQ(unit_.open(), 0);
    const TraceLines trace;
    EXPECT_EQ(unit_.identify(), ErgoDevice::kNoCommunication);
    EXPECT_TRUE(trace.has("Error en operacion de lectura: 1 byte esperado, 0 bytes leidos"));
}

}  // namespace

}  // namespace ergo_device_test
