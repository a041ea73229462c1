#pragma once
// Whole-file reads for the WFDB readers, with the reason of a failure in the text.

#include <string>

namespace wfdb {

// All bytes of a regular file. Throws Exception("<path>: cannot be read: <reason>").
std::string readWholeFile(const std::string& path);

}  // namespace wfdb
