#pragma once
// Which records of a WFDB folder the evaluators run, and which MIT-BIH
// records come from patients with a pacemaker (left out of a second total).

#include <filesystem>
#include <string>
#include <vector>

namespace qrseval {

// The records of folder that have reference annotations (a .hea with an .atr
// beside it), as paths without extension, in name order.
std::vector<std::string> annotatedRecordsIn(const std::filesystem::path& folder);

// A command-line argument: a folder names its annotated records, anything
// else is one record's path without extension.
std::vector<std::string> recordsNamedBy(const std::string& argument);

bool isPacedMitBihRecord(const std::string& name);

}  // namespace qrseval
