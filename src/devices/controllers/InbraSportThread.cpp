#include "devices/controllers/InbraSportThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "devices/controllers/TargetEncoding.h"
#include "platform/AsciiCase.h"
#include "platform/Saturate.h"

namespace {

constexpr int kBaudRate = 9600;
constexpr int kByteMax = 255;

// A value the frame's byte cannot hold is sent as the nearest one it can, never wrapped: a wrapped 17 km/h
// would ask the treadmill for 0 km/h.
int withinByte(double value)
{
    return std::clamp(saturatingCast<int>(value), 0, kByteMax);
}

}  // namespace

TInbraSportThread::TInbraSportThread(const char* port, const ControllerTiming& timing)
    : timing_(timing), port_(port ? port : "", kBaudRate, PortTraceStyle::FrameSender, timing.timeouts)
{
    port_.openPort();
}

TInbraSportThread::~TInbraSportThread()
{
    endSender();
    port_.closePort();
}

int TInbraSportThread::speedValue(double kmPerHour, int model)
{
    // The machines' own limit of 40 km/h (400 or 600) lies beyond the byte.
    const int factor = model == 0 ? 10 : 15;
    return withinByte(std::trunc(nonNegativeTarget(kmPerHour) * factor) + 1);
}

int TInbraSportThread::elevationValue(double percent)
{
    return withinByte(nonNegativeTarget(percent) * 2);
}

void TInbraSportThread::start()
{
    if (sender_.joinable()) return;
    ending_ = false;
    sender_ = std::thread([this] { Execute(); });
}

bool TInbraSportThread::setParam(const char* name, double value, int, int model)
{
    if (lastFrameFailed_) return false;
    const std::string_view target = name ? name : "";
    if (equalsIgnoringAsciiCase(target, "speed")) {
        speedValue_ = speedValue(value, model);
        return true;
    }
    if (equalsIgnoringAsciiCase(target, "incline")) {
        elevationValue_ = elevationValue(value);
        return true;
    }
    return false;
}

void TInbraSportThread::Execute()
{
    std::unique_lock lock(senderMutex_);
    while (!ending_) {
        lock.unlock();
        sendFrame();
        lock.lock();
        senderWake_.wait_for(lock, std::chrono::milliseconds(timing_.framePeriodMs), [this] { return ending_; });
    }
}

void TInbraSportThread::sendFrame()
{
    int written = 0;
    int speed = 0;
    int elevation = 0;
    {
        std::lock_guard lock(portMutex_);
        // Read under the lock: a frame built before stop's standstill values must not leave after them.
        speed = speedValue_;
        elevation = elevationValue_;
        const std::uint8_t frame[kFrameBytes] = {kFrameStart, static_cast<std::uint8_t>(speed),
                                                 static_cast<std::uint8_t>(elevation)};
        port_.purge();
        written = port_.writeBytes(frame, kFrameBytes);
        // Held until the frame has left, so no later discard drops it; one that has not left in time is
        // repeated a period later anyway.
        port_.drain();
    }
    lastFrameFailed_ = written != kFrameBytes;
    // A failed write has traced its own line.
    if (written >= 0 && written < kFrameBytes) {
        char line[96];
        std::snprintf(line, sizeof line, "Fallo el envio de comando [0xA0]. speed: %d, elevation: %d", speed,
                      elevation);
        ControllerPort::trace(line);
    }
}

bool TInbraSportThread::sendStopByte()
{
    std::lock_guard lock(portMutex_);
    return port_.writeBytes(&kStopByte, 1) == 1 && port_.drain();
}

bool TInbraSportThread::stop()
{
    // Frames sent after the stop byte ask for standstill, never for the last running speed.
    speedValue_ = kStandstillSpeed;
    elevationValue_ = kStandstillElevation;
    sendFrame();
    bool sent = false;
    for (int attempt = 0; attempt < kStopTries && !sent; ++attempt) {
        sent = sendStopByte();
        if (sent) ControllerPort::trace("Envio comando [0xAA]. OK");
        std::this_thread::sleep_for(std::chrono::milliseconds(timing_.pauseMs));
    }
    endSender();
    if (!sent) ControllerPort::trace("Envio comando [0xAA]. Error");
    return sent;
}

void TInbraSportThread::endSender()
{
    if (!sender_.joinable()) return;
    {
        std::lock_guard lock(senderMutex_);
        ending_ = true;
    }
    senderWake_.notify_all();
    sender_.join();
}
