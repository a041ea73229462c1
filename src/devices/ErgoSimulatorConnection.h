#pragma once
// Demonstration transport: replays a recorded byte stream of the acquisition
// unit from a file and swallows everything written. The file's first byte is
// the unit's identify reply and the frames follow; the replay wraps to the
// loop offset (1 for the supplied recording), so the reply is read once and
// the frames loop. Every failure is -1.
//
// The replay is paced: the reading thread sleeps 1 ms after every k-th read
// of more than one byte (k = 1 by default, about the unit's 1000 frames per
// second; 0 never sleeps), so k speeds a replay up k times.

#include <atomic>
#include <chrono>
#include <string>

#include "devices/ConnectionBase.h"

struct ErgoSimulatorConnectionTiming {
    std::chrono::microseconds replaySleep{1000};
};

class ErgoSimulatorConnection final : public ConnectionBase {
public:
    using Timing = ErgoSimulatorConnectionTiming;

    ErgoSimulatorConnection(const std::string& fileName, int loopOffset, Timing timing = {});

    // Any thread, at any time: k reads of more than one byte per sleep, 0 for none.
    void setPace(int readsPerSleep) { readsPerSleep_ = readsPerSleep; }

    int write(const void* buf, int n, int* written) override;
    int read(void* buf, int n, int* read) override;
    int purgeInput() override { return 0; }
    int purgeOutput() override { return 0; }
    // Refuses (-1) a missing, unreadable or empty file, one larger than the
    // int range, and one the replay could not loop in: no longer than the
    // loop offset, or a negative offset.
    int open() override;
    int close() override;

private:
    std::string fileName_;
    int loopOffset_;
    int position_ = 0;
    std::string bytes_;
    int size_ = 0;
    bool open_ = false;
    Timing timing_;
    std::atomic<int> readsPerSleep_{1};
    int multiByteReads_ = 0;
};
