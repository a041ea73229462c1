/*
 * Plays a recording held wholly in memory in place of a live unit. Opening loads and trims it;
 * each read copies from a position that wraps to the loop offset, then holds the caller until the
 * frame is due. Writes are discarded, except that a start command records which frame the replay
 * stands at. Only the pace is atomic, so the position and the deadlines rely on a single reading
 * thread.
 */
#include "devices/ErgoSimulatorConnection.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <utility>

#include "devices/ErgoDevice.h"
#include "platform/FileContents.h"

namespace {
constexpr int kFailure = -1;
}

ErgoSimulatorConnection::ErgoSimulatorConnection(const std::string& fileName, int loopOffset, int frameBytes,
                                                 Timing timing)
    : fileName_(fileName), loopOffset_(loopOffset), frameBytes_(std::max(frameBytes, 1)), timing_(std::move(timing))
{
}

int ErgoSimulatorConnection::open()
{
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(fileName_, error);
    if (error || fileSize == 0 || fileSize > static_cast<std::uintmax_t>(INT_MAX)) return kFailure;
    std::optional<std::string> contents = readFileContents(fileName_);
    if (!contents || contents->size() > static_cast<std::size_t>(INT_MAX)) return kFailure;
    if (loopOffset_ < 0 || static_cast<std::size_t>(loopOffset_) >= contents->size()) return kFailure;
    const auto frameBytes = static_cast<std::size_t>(frameBytes_);
    const std::size_t frames = (contents->size() - static_cast<std::size_t>(loopOffset_)) / frameBytes;
    if (frames == 0) return kFailure;
    // With a loop offset of 1 and 33-byte frames, a 105-byte file holds 104 / 33 = 3 whole frames
    // and is cut to 100 bytes.
    contents->resize(static_cast<std::size_t>(loopOffset_) + frames * frameBytes);
    bytes_ = std::move(*contents);
    size_ = static_cast<int>(bytes_.size());
    position_ = 0;
    pacedFrames_ = 0;
    lastStartFrame_ = 0;
    open_ = true;
    return 0;
}

int ErgoSimulatorConnection::read(void* buf, int n, int* read)
{
    if (!open_ || n < 0) return kFailure;
    auto* out = static_cast<char*>(buf);
    for (int copied = 0; copied < n;) {
        // At least one byte remains here, since open guarantees a frame past the loop offset and
        // reaching the end wraps at once. The loop therefore advances on each pass.
        const int chunk = std::min(n - copied, size_ - position_);
        std::memcpy(out + copied, bytes_.data() + position_, static_cast<std::size_t>(chunk));
        copied += chunk;
        position_ += chunk;
        if (position_ == size_) position_ = loopOffset_;
    }
    if (read) *read = n;
    if (n > 1) waitForFrameDeadline();
    return 0;
}

void ErgoSimulatorConnection::waitForFrameDeadline()
{
    const int pace = pace_;
    // An unpaced read leaves the count at 0, so the first paced read after it takes a fresh
    // starting time.
    if (pace != pacedAt_ || pacedFrames_ == 0) {
        pacedAt_ = pace;
        pacedSince_ = timing_.clock->now();
        pacedFrames_ = 0;
    }
    if (pace <= 0) return;
    ++pacedFrames_;
    // Multiplying before dividing keeps rounding from accumulating: at pace 4 and 1000-microsecond
    // frames, frame 10 is due after 2500 microseconds.
    const auto due =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(timing_.framePeriod) * pacedFrames_ / pace;
    timing_.clock->sleepUntil(pacedSince_ + due);
}

long long ErgoSimulatorConnection::loopFrames() const
{
    return (size_ - loopOffset_) / frameBytes_;
}

int ErgoSimulatorConnection::write(const void* buf, int n, int* written)
{
    if (!open_) return kFailure;
    if (n == 1 && *static_cast<const std::uint8_t*>(buf) == ErgoDevice::CMD_START) {
        // Frames start at the loop offset; a position before it (the identify reply) is the loop's first frame.
        lastStartFrame_ = position_ < loopOffset_ ? 0 : (position_ - loopOffset_) / frameBytes_;
    }
    if (written) *written = n;
    return 0;
}

int ErgoSimulatorConnection::close()
{
    if (!open_) return kFailure;
    bytes_.clear();
    bytes_.shrink_to_fit();
    position_ = 0;
    size_ = 0;
    open_ = false;
    return 0;
}
