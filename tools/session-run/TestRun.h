#pragma once
// session-run's test: the recording replayed through the demonstration
// transport, the unit opened and identified, its source, a patient and a
// processed study with the source's signal format, the headless operator
// running the protocol, the study saved, closed, opened again and printed.

#include <functional>
#include <ostream>

class ErgoSource;

namespace sessionrun {

struct CommandLine;

// Called once the test has run, while its source still stands: how a
// benchmark reads the acquisition's figures.
using SourceProbe = std::function<void(ErgoSource&)>;

// The exit status: 0 the protocol ran to its end and the study was saved, 1
// the test ended on a failure (the tables still printed from what was
// saved), 2 the test could not start.
int runTest(const CommandLine& line, std::ostream& out, std::ostream& err, const SourceProbe& afterRun = {});

}  // namespace sessionrun
