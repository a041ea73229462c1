#pragma once
// A cleared lead is recorded flat (zeros) for as long as it stays cleared.
// That is the operator's choice to make, never a side effect of a screen
// layout: before a recording takes a lead flat, the operator is asked, with
// the leads named. Main thread only (the questions are boxes).

#include <array>
#include <string>
#include <vector>

class TErgoManager;

using ClearedLeadFlags = std::array<bool, 13>;

// The names of the leads set in wanted and not in before, in lead order.
std::vector<std::string> newlyClearedLeads(const ClearedLeadFlags& before, const ClearedLeadFlags& wanted);

// Before a layout's cleared flags go to the manager: while it records and the layout clears a lead it does
// not clear yet, asks whether those leads may be recorded flat. True when the layout may be applied.
bool mayClearLeads(const TErgoManager& manager, const ClearedLeadFlags& wanted);

// At the start of a recording, with leads cleared before it (a layout or the last test's settings): asks
// whether they are recorded flat; on No they are recorded as every other lead.
void confirmClearedLeadsAtStart(TErgoManager& manager);
