#pragma once
// The short tone the live window sounds at each beat, behind a seam: the
// program sounds the desktop's, headless runs and tests record the tones
// asked for. The process-wide beeper is the recording one until one is set.

#include <mutex>
#include <vector>

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep(int frequencyHz, int durationMs) = 0;
};

// Keeps every tone asked for, in order; any thread may ask.
class RecordingBeeper final : public Beeper {
public:
    struct Tone {
        int frequencyHz = 0;
        int durationMs = 0;
        bool operator==(const Tone&) const = default;
    };

    void beep(int frequencyHz, int durationMs) override;
    std::vector<Tone> tones() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Tone> tones_;
};

// The process's beeper; nullptr sets the recording one back. The one set must
// outlive its users.
Beeper& beeper();
void setBeeper(Beeper* beeper);
