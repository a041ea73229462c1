#pragma once
// The live window's toolbar pictures, drawn by the program itself.

#include <QIcon>
#include <QString>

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
// The letters drawn on the icons that abbreviate a name, in the interface's language; empty for the others.
QString iconLetters(SessionIcon which);
