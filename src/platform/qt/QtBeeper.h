#pragma once
// The windowed program's beat tone: the desktop's own beep, whose pitch and
// length are the desktop's, so the frequency and duration asked for are not
// heard as such.

#include "platform/Beep.h"

class QtBeeper final : public Beeper {
public:
    void beep(int frequencyHz, int durationMs) override;
};
