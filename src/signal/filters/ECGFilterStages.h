#pragma once
// Which coefficient table (ECGFilterCoefficients) each stage of the ECG filter
// chains uses, by the setting's text and the signal's rate. An empty span
// means the chain has no table for that stage. Nothing here throws.
//
//   stage                 250 Hz   500 Hz           800 Hz   1000 Hz
//   notch "50hz" off      N50-250  N50-500          N50-800  N50-1000L
//   notch "50hz" on       N50-250  N50-500          N50-800  N50-1000S
//   (and "60hz" alike with the N60 tables)
//   low-pass "25hz" off   LP62     LP12             LP21     LP34
//   low-pass "40hz" off   LP62     LP12             LP21     LP22
//   low-pass "25hz" on    LP62     LP19             LP21     LP34
//   low-pass "40hz" on    LP62     LP12             LP21     LP22
//   baseline              B382     B679             B1103    B1355
//   averaging low-pass    LP62     LP22             LP21     LP22
// At 250 Hz the low-pass table is LP62 whatever the type, and on line at
// 800 Hz LP21 whatever the type; any other type gives no low-pass table.

#include <memory>
#include <span>
#include <string_view>

#include "signal/core/BufferedSignal.h"

namespace ECGFilterStages {

enum class Chain { offLine, onLine };

std::span<const double> notch(std::string_view type, int rateHz, Chain chain);
std::span<const double> lowPass(std::string_view type, int rateHz, Chain chain);
std::span<const double> baseline(int rateHz);
// The low-pass of the averaging path (TECGLowpassStreamFilter).
std::span<const double> averagingLowPass(int rateHz);

// The output signal of an on-line stage over source: a ring of 100 of the
// source's blocks with its channel count and rate, resolution, range and
// channel names.
std::unique_ptr<TBufferedSignal<short>> streamStageOutput(TSignal& source);
// Where an on-line stage starts: the source sample spanSec before the
// source's end when the source is longer than that, else 0.
int streamStart(TSignal& source, double spanSec);
// Traces that a chain leaves out a stage it has no table for.
void traceSkippedStage(const char* operation, const char* stage, std::string_view type, int rateHz);

}  // namespace ECGFilterStages
