#pragma once
// session-run --window: the live session window as the test's operator, as
// the main window's new-study command shows it. Only in a build with the
// windows.

#include "session-run/TestRun.h"

namespace sessionrun {

// Shows the window maximised and modal over the study until it is closed or
// a termination is requested, then deletes it. A QApplication must exist.
void runWindowOperator(Source& source, TErgoStudy& study, const TErgoProtocol& protocol, TErgoDatabase& database,
                       std::unique_ptr<MachineWorker> machine, const std::atomic<bool>& interruption);

}  // namespace sessionrun
