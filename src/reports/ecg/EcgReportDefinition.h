#pragma once
// The resting-ECG report: page 1 (A4 landscape) with the heading, the
// patient, the averaged intervals, twelve or thirteen leads of ECG over a
// rhythm strip and the conclusion; page 2 (US letter), the card, repeating
// the essentials beside a short twelve-lead ECG. Each page holds its objects
// in one body band; the holder replaces the three ECG placeholders
// ("MemoEcgStrip", "MemoECGReference", "MemoEcgCard") by graphic objects.

#include <memory>

#include "reports/layer/ReportDefinition.h"

std::unique_ptr<ReportDefinition> buildEcgReport();
