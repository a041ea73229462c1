#pragma once
// The command and frame layer of the USB acquisition unit, over any byte
// transport (the unit on USB, or a recorded stream of it). The unit samples
// its 10 input channels 1000 times a second and sends one 22-byte frame per
// sample instant:
//   byte 0       sync, always 0x00
//   byte 1       status: 0x02 when a pacemaker pulse was detected in the frame
//   bytes 2..21  ten 16-bit words, most significant byte first; word k (from
//                0) carries the channel tag k + 1 in bits 15-12 and the sample
//                in bits 11-0, an unsigned 12-bit code with 2048 as zero,
//                spanning -5.34..5.34 mV
// Commands are single bytes written alone; the unit answers CMD_ID with its
// device id.
//
// Every operation holds the unit's (re-entrant) lock from start to end,
// returns 0 (or a byte count) or a negative code, and traces its failures:
//   -30001  no communication: the transport failed to open, purge, write or
//           read, or a command was not written
//   -30002  the unit answered identify with another device id
//   -30003  no valid frame within one frame's read budget

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "devices/ConnectionBase.h"

struct ErgoDeviceDescription {
    int wordsPerFrame = 11;  // 10 channel words and the sync/status word
    int sampleRate = 1000;   // frames per second
    int bytesPerWord = 2;
    int resolution = 12;  // bits per sample
    double minValue = -5.34;
    double maxValue = 5.34;
};

struct ErgoFrame;

struct ErgoDeviceTiming {
    std::chrono::milliseconds afterStop{200};  // lets the bytes on their way arrive before the purge
};

class ErgoDevice {
public:
    static constexpr int kChannelCount = 10;
    static constexpr int kFrameBytes = 22;
    static constexpr int kBodyBytes = 20;
    static constexpr int kSampleRate = 1000;
    static constexpr int kResolution = 12;
    static constexpr double kMinValue = -5.34;
    static constexpr double kMaxValue = 5.34;
    static constexpr int kZeroCode = 2048;
    static constexpr int kMaxCode = 4095;
    // A channel's electrode is off when its code is at most the low limit or above the high one.
    static constexpr int kElectrodeOffLowCode = 130;
    static constexpr int kElectrodeOffHighCode = 3964;
    static constexpr std::uint8_t kSyncByte = 0x00;
    static constexpr std::uint8_t kPacemakerStatus = 0x02;

    static constexpr std::uint8_t CMD_START = 0x01;
    static constexpr std::uint8_t CMD_BASELINE_RESTORE = 0x05;
    static constexpr std::uint8_t CMD_ID = 0x0A;
    static constexpr std::uint8_t CMD_STOP = 0x0E;
    // The identify reply of this kind of unit; the demonstration recording starts with it.
    static constexpr std::uint8_t DEVICE_ID = 0x45;

    static constexpr int kNoCommunication = -30001;
    static constexpr int kWrongDevice = -30002;
    static constexpr int kNoValidFrame = -30003;

    using Timing = ErgoDeviceTiming;

    // The body words as they came off the wire, each its first byte plus 256
    // times its second: [0] the sync and status bytes, [1 + k] channel word k.
    using RawWords = std::array<std::uint16_t, kChannelCount + 1>;

    static constexpr bool isElectrodeOffCode(int code)
    {
        return code <= kElectrodeOffLowCode || code > kElectrodeOffHighCode;
    }

    // The transport is not owned; neither this nor the destructor closes it.
    explicit ErgoDevice(ConnectionBase* transport, Timing timing = {});
    ErgoDevice(const ErgoDevice&) = delete;
    ErgoDevice& operator=(const ErgoDevice&) = delete;

    // Opens the transport and purges both directions.
    int open();
    int purge();
    // STOP (so a unit left streaming falls quiet), CMD_ID, then one byte
    // within the transport's read time-out, compared with DEVICE_ID.
    int identify();
    // Restarts the frame numbers at 0.
    int start();
    // Waits afterStop whether or not the command was written (unless its
    // transport never has bytes in flight), then purges after a written command.
    int stop();
    int restoreBaseline();
    // n bytes, fewer on a time-out (traced), or -30001.
    int read(void* buf, int n);
    // The next frame, decoded on success; in every case stamped with the
    // frame number, which then advances.
    int readFrame(ErgoFrame& out);

    void getDescription(ErgoDeviceDescription& out) const { out = description_; }
    int getChannelCount() const { return kChannelCount; }
    // Whether its transport waits for a reader that falls behind (see ConnectionBase::canHoldBack).
    bool canHoldBackFrames() const { return transport_->canHoldBack(); }
    // The words of the last body read, good or bad (for the integrity trace).
    RawWords getLastRawWords() const;

private:
    int sendCommand(std::uint8_t command, const char* name);
    int receiveFrame(std::uint8_t& status, std::array<std::uint8_t, kBodyBytes>& body);
    // One byte of the hunt; false on a failed or empty read.
    bool readByte(std::uint8_t& byte);
    void keepRawWords(std::uint8_t status, const std::array<std::uint8_t, kBodyBytes>& body);

    ConnectionBase* transport_;
    int frameCounter_ = 0;
    ErgoDeviceDescription description_;
    mutable std::recursive_mutex lock_;
    Timing timing_;
    RawWords lastRawWords_{};
};

// One decoded frame.
struct ErgoFrame {
    std::array<std::uint16_t, ErgoDevice::kChannelCount> samples{};  // 0..4095, tag order
    std::uint16_t status = 0;  // the sync and status word decoded like a channel word
    bool pacemaker = false;
    std::array<bool, ErgoDevice::kChannelCount> electrodeOff{};
    int frameNumber = 0;
};
