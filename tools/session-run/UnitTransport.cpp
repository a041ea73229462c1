/*
 * Turns the command line's choice into one of three transports behind a common interface: a file
 * replay, the simulated unit fed with the recording's frames, or a USB unit. Both recording kinds
 * read the file alike: byte 0 is the identify reply and whole frames follow, with any remainder
 * left out. Their checks run during construction, so an unusable recording ends in an exception
 * and no transport is returned. Each transport owns its connection and whatever that connection
 * refers to, so the reference it hands out is good only while the transport lives.
 */
#include "session-run/UnitTransport.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "devices/ErgoDevice.h"
#include "devices/ErgoSimulatorConnection.h"
#include "devices/FTDIConnection.h"
#include "platform/Exception.h"
#include "platform/FileContents.h"
#include "platform/ftdi/LibFtdiDriver.h"
#include "session-run/CommandLine.h"
#include "unit-sim/FakeUsbDriver.h"
#include "unit-sim/SimulatedUnit.h"

namespace sessionrun {

namespace {

// The replay goes on from byte 1, after the identify reply.
constexpr int kLoopOffset = 1;

Exception unplayable(const std::string& path)
{
    return Exception("the recording " + path + " is missing, unreadable or empty");
}

// Its size; throws when there is nothing to play. The demonstration transport reads the file as it goes.
std::uintmax_t playableSize(const std::string& path)
{
    // With an error code the file system calls report failure by value instead of throwing their
    // own exception, so every failure here ends in the same message.
    std::error_code unreadable;
    if (!std::filesystem::is_regular_file(path, unreadable)) throw unplayable(path);
    const std::uintmax_t size = std::filesystem::file_size(path, unreadable);
    if (unreadable || size == 0) throw unplayable(path);
    return size;
}

std::string recordingBytes(const std::string& path)
{
    std::optional<std::string> bytes = readFileContents(path);
    if (!bytes || bytes->empty()) throw unplayable(path);
    // The move takes the text out of the optional without copying the whole recording.
    return std::move(*bytes);
}

class DemonstrationTransport final : public UnitTransport {
public:
    DemonstrationTransport(const CommandLine& line, std::ostream& notices)
        : connection_(line.recordingPath, kLoopOffset, ErgoDevice::kFrameBytes)
    {
        const std::uintmax_t size = playableSize(line.recordingPath);
        if (size - 1 < ErgoDevice::kFrameBytes)
            throw Exception("the recording " + line.recordingPath + " holds no whole frame");
        // Bytes past the last whole frame, not counting the identify byte: a file of 1 + 3 *
        // kFrameBytes + 5 bytes gives 5. This is only a notice, since the whole frames can still
        // be played.
        const std::uintmax_t cut = (size - 1) % ErgoDevice::kFrameBytes;
        if (cut != 0)
            notices << "session-run: the recording " << line.recordingPath << " ends in a frame cut short (" << cut
                    << " of " << ErgoDevice::kFrameBytes << " bytes): the replay loops back before it\n";
        connection_.setPace(line.speed);
    }
    ConnectionBase& connection() override { return connection_; }
    // The replay goes on from where the last run left it.
    std::optional<long long> recordingFrame(int runSample) const override
    {
        // The sum wraps at the loop's end: a start at frame 90 of a 100-frame loop puts sample 25
        // at frame 15.
        return (connection_.lastStartFrame() + runSample) % connection_.loopFrames();
    }

private:
    ErgoSimulatorConnection connection_;
};

// The recording's identify reply and its whole frames.
struct UnitRecording {
    explicit UnitRecording(const std::string& path)
    {
        playableSize(path);  // a device or a pipe is no recording: it would be read without end
        const std::string bytes = recordingBytes(path);
        // Integer division drops a frame cut short, here without a notice. The size cannot be 0,
        // as recordingBytes throws on an empty file, so the subtraction does not wrap.
        const std::size_t frameBytes = (bytes.size() - 1) / ErgoDevice::kFrameBytes * ErgoDevice::kFrameBytes;
        if (frameBytes == 0) throw Exception("the recording " + path + " holds no whole frame");
        deviceId = static_cast<std::uint8_t>(bytes[0]);
        frames.assign(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(frameBytes));
    }
    std::uint8_t deviceId = 0;
    std::vector<std::uint8_t> frames;
};

class SimulatedUnitTransport final : public UnitTransport {
public:
    SimulatedUnitTransport(UnitRecording recording, int speed, const SimulatedUnitHook& hook)
        : frameCount_(static_cast<long long>(recording.frames.size() / ErgoDevice::kFrameBytes)),
          unit_(std::move(recording.frames)),
          driver_(unit_),
          connection_(driver_)
    {
        unit_.setDeviceId(recording.deviceId);
        unit_.setPace(speed);
        configureAsTheMainWindowDoes(connection_);
        // Comes last, so that the hook's changes are not overwritten by the settings above. An
        // empty hook must be skipped, because calling one throws.
        if (hook) hook(unit_);
    }
    ConnectionBase& connection() override { return connection_; }
    // The simulated unit plays from the first frame at every start.
    std::optional<long long> recordingFrame(int runSample) const override { return runSample % frameCount_; }

private:
    // The order of these members matters: the count is taken before the frames are moved into the
    // unit, and the connection, which uses the driver, which uses the unit, is destroyed first.
    long long frameCount_;
    unitsim::SimulatedUnit unit_;
    unitsim::FakeUsbDriver driver_;
    FTDIConnection connection_;
};

class UsbTransport final : public UnitTransport {
public:
    UsbTransport() : connection_(driver_) { configureAsTheMainWindowDoes(connection_); }
    ConnectionBase& connection() override { return connection_; }
    std::optional<long long> recordingFrame(int) const override { return std::nullopt; }

private:
    // Declared before the connection that refers to it, so it is built earlier and destroyed
    // later.
    LibFtdiDriver driver_;
    FTDIConnection connection_;
};

}  // namespace

std::unique_ptr<UnitTransport> makeUnitTransport(const CommandLine& line, const SimulatedUnitHook& hook,
                                                 std::ostream& notices)
{
    // USB is tested first and wins if both flags are set; the recording is then not looked at.
    if (line.usb) return std::make_unique<UsbTransport>();
    if (line.unitSimulator)
        return std::make_unique<SimulatedUnitTransport>(UnitRecording(line.recordingPath), line.speed, hook);
    return std::make_unique<DemonstrationTransport>(line, notices);
}

}  // namespace sessionrun
