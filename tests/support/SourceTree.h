#pragma once
// Files checked into the source tree beside the tests (golden files), found
// through OSTRELINE_SOURCE_DIR, which ctest sets, or else through the cache of
// the build tree the test program was built in, for a test run by hand.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline std::string sourceTreeFile(const std::string& relativePath)
{
    if (const char* source = std::getenv("OSTRELINE_SOURCE_DIR")) return std::string(source) + "/" + relativePath;
    // Test programs are built into <build>/tests.
    const std::filesystem::path cache =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "CMakeCache.txt";
    std::ifstream in(cache);
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size()) + "/" + relativePath;
    return relativePath;
}
