#pragma once
// The name of a stage's phase as the user reads it, in stage titles and the
// events that end stages.

#include <string>

// "Reposo", "Esfuerzo" or "Recuperación" translated; empty for a number that
// is no phase (TErgoProtocolStage::REST, EXERCISE, RECOVERY).
std::string phaseName(int phase);
