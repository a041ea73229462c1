#pragma once
// What every fuzz target shares: a scratch folder of its own for the files a
// reader takes only by path, and a process that never reaches the user's
// folders. The trace log is silenced: a fuzzer traces millions of damaged
// files, and the lines would fill the disk.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The folder the targets write their files in: empty at every call, so each
// input starts from nothing (the copies a reader keeps of a damaged file are
// gone too). Made on the first call, in memory where the system offers it.
const std::string& emptyScratchFolder();

// Writes the bytes as the file at path.
void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size);

// Empties the scratch folder and writes the bytes there as name; answers the path.
std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
