#pragma once
// A stage as the windows name it: its place among the stages of its phase and
// the phase ("1º Esfuerzo" in Spanish, "1. Exercise" in English), or the
// phase alone for a ramp protocol's stage (ordinal 0).

#include <QString>

QString stageTitle(int ordinal, int phase);
