/*
 * Gathers the cost of a run while it goes on and prints it at the end. MeasuredSource::read
 * updates its figures on the thread that reads; atomics and a mutex let another thread ask for
 * them meanwhile. ThreadLoad notes both clocks when built, and share() divides what has passed on
 * each. The CPU clock is that of the calling thread, so share() has to be called on the thread
 * that built the object.
 */
#include "session-run/RunStats.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/NumberText.h"

namespace sessionrun {

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    // The second field of statm counts pages: 25600 resident pages of 4096 bytes give 100 MiB.
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

MeasuredSource::MeasuredSource(Source& source, std::function<double()> recordedSeconds)
    : ForwardingSource(source), recordedSeconds_(std::move(recordedSeconds))
{
}

int MeasuredSource::start()
{
    // Leaves the next start's first second out again; largestFrames_ stays, so the largest block
    // is that of all starts together.
    framesRead_ = 0;
    return ForwardingSource::start();
}

int MeasuredSource::read(char* dst, int n)
{
    const int bytes = ForwardingSource::read(dst, n);
    const int frameBytes = std::max(1, sampleBytes());
    const long long frames = bytes / frameBytes;
    // The first second's reads take what queued while the chain started.
    if (framesRead_ >= source().getSampleRate() && frames > largestFrames_) largestFrames_ = frames;
    // Added after the comparison, so a block that begins within the first second is left out
    // whole: at 1000 frames a second, one begun at frame 950 does not count.
    framesRead_ += frames;
    const double recorded = recordedSeconds_();
    std::lock_guard<std::mutex> lock(residentLock_);
    // The list's size gives the next mark: empty 600 s, one entry 1200 s. A read adds one entry at
    // most.
    if (recorded >= 600.0 * static_cast<double>(resident_.size() + 1)) resident_.push_back(residentMiB());
    return bytes;
}

double MeasuredSource::largestBlockSec() const
{
    return static_cast<double>(largestFrames_) / std::max(1, source().getSampleRate());
}

std::vector<double> MeasuredSource::residentEveryTenMinutes() const
{
    std::lock_guard<std::mutex> lock(residentLock_);
    return resident_;
}

ThreadLoad::ThreadLoad() : cpuStart_(cpuSeconds()), wallStart_(std::chrono::steady_clock::now()) {}

double ThreadLoad::cpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ThreadLoad::share() const
{
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    return wall > 0 ? (cpuSeconds() - cpuStart_) / wall : 0;
}

void printStats(std::ostream& err, const ThreadLoad& mainThread, const MeasuredSource& source)
{
    using numbertext::formatC;
    err << formatC("session-run: main thread %.1f %% of a core\n", 100 * mainThread.share());
    err << formatC("session-run: largest block after the first second %.3f s\n", source.largestBlockSec());
    const std::vector<double> resident = source.residentEveryTenMinutes();
    for (std::size_t i = 0; i < resident.size(); ++i)
        err << formatC("session-run: resident at %d min %.1f MiB\n", static_cast<int>(10 * (i + 1)), resident[i]);
}

}  // namespace sessionrun
