#pragma once
// The Markete treadmill's driver: short ASCII commands closed by CR, speeds
// in miles per hour and inclines in percent as four digits of hundredths.
// The machine must hear from the system regularly, so Start runs a worker
// that every cycle sends a keep-alive, moves the belt speed toward its target
// by at most 1 mph, and traces whatever the treadmill sent.
//
// Two locks: the value lock guards the current and target speed, the
// exchange lock every command exchange; whoever needs both takes the value
// lock first. Every operation returns 0 or an exchange's error code.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devices/ComConnection.h"
#include "devices/controllers/Command.h"
#include "devices/controllers/ControllerBase.h"
#include "devices/controllers/ControllerTiming.h"

class MarketeTreadmillController : public ControllerBase {
public:
    static constexpr int kWorkerNotEnded = -2;
    static constexpr int kWorkerNotStarted = -1;
    static constexpr int kSpeedFailed = -3;
    // The most four digits of hundredths carry with the last digit 0.
    static constexpr double kHighestValue = 99.99;
    static constexpr double kLowestSpeed = 0.1;

    // The connection is not owned and outlives the driver.
    explicit MarketeTreadmillController(ComConnection* connection, const MarketeTiming& timing = {});
    // Ends a worker that still runs.
    ~MarketeTreadmillController() override;

    // Builds the five commands.
    void Initialize() override;

    int Start();
    int Stop();
    int SetSpeed(double mph);
    int SetIncline(double percent);
    int SendSpeedAndIncline(double mph);
    int SendKeepAlive();
    // Traces what the treadmill sent and nobody read yet.
    void ReadPendingInput();

    // Hundredths of x, last digit 0, as four digits; x below 0 or not a number counts as 0, above 99.99 as 99.99.
    static std::string FormatValue(double x);

private:
    void Process();
    // One ramp step toward the target and the trace of what came in, under the value lock.
    void RampAndRead();
    int SendValue(Command& command, const char* name, const std::string& value);
    // The speed command, then the incline command (also when the first failed): the second's result. The caller
    // holds the exchange lock.
    int SendBoth(double mph, double percent);
    void EndWorker();

    ComConnection* port_;
    const MarketeTiming timing_;
    std::unique_ptr<Command> startCommand_;
    std::unique_ptr<Command> stopCommand_;
    std::unique_ptr<Command> speedCommand_;
    std::unique_ptr<Command> inclineCommand_;
    std::unique_ptr<Command> keepAliveCommand_;
    std::mutex exchangeLock_;
    std::mutex valueLock_;

    // The worker's life: the stop flag is written under workerLock_, so the wait of a cycle wakes at once.
    std::mutex workerLock_;
    std::condition_variable workerWake_;
    std::thread worker_;
    bool workerRunning_ = false;
    std::atomic<bool> stopFlag_{true};

    std::atomic<double> currentSpeed_{0.0};
    std::atomic<double> targetSpeed_{0.0};
    std::atomic<double> incline_{0.0};
};
