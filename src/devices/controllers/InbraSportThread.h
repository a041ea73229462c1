#pragma once
// The sender of the InbraSport machines. They answer nothing: they follow a
// 3-byte frame (0xA0, speed value, elevation value) repeated every frame period
// while they run, and stop on the stop byte 0xAA. A thread of its own sends the
// frames while the caller's stop writes the stop byte on the same port, so each
// discard-and-write holds the port until its bytes have left it: neither
// side's discard can drop the other's bytes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "devices/controllers/ControllerPort.h"
#include "devices/controllers/ControllerTiming.h"

class TInbraSportThread {
public:
    static constexpr std::uint8_t kFrameStart = 0xA0;
    static constexpr int kFrameBytes = 3;
    static constexpr std::uint8_t kStopByte = 0xAA;
    static constexpr int kStopTries = 3;
    // The values of a frame that asks for 0 km/h and no elevation.
    static constexpr int kStandstillSpeed = 1;
    static constexpr int kStandstillElevation = 0;

    // Opens the port (9600 baud); throws the port error when it cannot. The sender does not run yet.
    TInbraSportThread(const char* port, const ControllerTiming& timing);
    // Ends the sender and waits for it, then closes the port.
    ~TInbraSportThread();
    TInbraSportThread(const TInbraSportThread&) = delete;
    TInbraSportThread& operator=(const TInbraSportThread&) = delete;

    // Runs the sender; nothing while it runs. After stop, a new sender runs on the still-open port.
    void start();
    // "speed" in km/h or "incline" in percent (any capitals), sent from the next frame on; any other name changes
    // nothing and gives false. The type is the machine's, the model chooses the speed factor. False too, nothing
    // changed, while the last frame could not be written (an adapter unplugged): the machine answers nothing, so
    // a frame that does not leave is the only sign that it no longer follows.
    bool setParam(const char* name, double value, int type, int model);
    // Sets the standstill values and sends their frame, writes the stop byte (up to three tries, a pause after
    // each), then ends the sender. True when the stop byte left the port.
    bool stop();
    // The machine takes its targets frame by frame: nothing to apply.
    void apply() {}

    // trunc(km/h x f) + 1, f 10 for model 0 and 15 for the others; below 0 or not a number as 0 km/h; at most 255.
    static int speedValue(double kmPerHour, int model);
    // trunc(percent x 2), half-percent steps; below 0 or not a number as 0; at most 255.
    static int elevationValue(double percent);

private:
    // The sender's body: a frame of the current values every frame period until it is told to end.
    void Execute();
    void sendFrame();
    bool sendStopByte();
    void endSender();

    ControllerTiming timing_;
    ControllerPort port_;
    // Held by each discard-and-write until its bytes have left the port.
    std::mutex portMutex_;
    std::atomic<int> speedValue_{0};
    std::atomic<int> elevationValue_{0};
    std::atomic<bool> lastFrameFailed_{false};
    std::mutex senderMutex_;
    std::condition_variable senderWake_;
    bool ending_ = false;
    std::thread sender_;
};
