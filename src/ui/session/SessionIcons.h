#pragma once
// The live window's toolbar pictures, drawn by the program itself.

#include <QIcon>

enum class SessionIcon {
    ScreenConfig,
    LineNotch,
    LowPass,
    Baseline,
    RestoreBaseline,
    ElectrodeOff,
    AutoStep,
    ZoomIn,
    ZoomOut,
    Strip,
    Tables,
    Print,
    Pacemaker,
    Sound,
    BeatSound,
    Pause,
    Leads,
    HeightScale,
    TimeScale,
};

QIcon sessionIcon(SessionIcon which);
