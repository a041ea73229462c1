#pragma once
// session-run --stats: what a run cost the machine. The source the driver
// reads is measured on its way (the largest block handed over once the first
// second of signal of a start has gone, the resident size at every 10 minutes of
// recording) and the main thread's CPU time is set against the wall time.

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

#include "devices/ForwardingSource.h"

namespace sessionrun {

// The process's resident size in MiB, as /proc/self/statm gives it; 0 when unreadable.
double residentMiB();

// Forwards everything to the source it wraps, and weighs each read as the driver's thread makes it.
class MeasuredSource final : public ForwardingSource {
public:
    // recordedSeconds tells the recording's length; it is called on the driver's thread, the one that records.
    MeasuredSource(Source& source, std::function<double()> recordedSeconds);

    // Each start (the monitoring's, the test's) begins with the queue that built up while the chain started.
    int start() override;
    int read(char* dst, int n) override;

    // Seconds of signal in the largest read after the first second of signal of each start.
    double largestBlockSec() const;
    // The resident size (MiB) when the recording passed 10, 20, ... minutes.
    std::vector<double> residentEveryTenMinutes() const;

private:
    std::function<double()> recordedSeconds_;
    std::atomic<long long> framesRead_{0};
    std::atomic<long long> largestFrames_{0};
    mutable std::mutex residentLock_;
    std::vector<double> resident_;
};

// The calling thread's CPU time and the wall time from construction on.
class ThreadLoad {
public:
    ThreadLoad();
    // CPU time over wall time so far, 1 for a whole core.
    double share() const;

private:
    static double cpuSeconds();
    double cpuStart_;
    std::chrono::steady_clock::time_point wallStart_;
};

// The lines --stats prints on err.
void printStats(std::ostream& err, const ThreadLoad& mainThread, const MeasuredSource& source);

}  // namespace sessionrun
