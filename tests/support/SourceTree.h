#pragma once
// Files checked into the source tree beside the tests (golden files), found
// through OSTRELINE_SOURCE_DIR, which ctest sets, or else through the cache of
// the build tree the test program was built in, for a test run by hand. Files
// the build writes are found likewise through OSTRELINE_BINARY_DIR: a path in a
// compile definition would differ in every clone and keep the test out of the
// compiler cache.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The build tree that holds the running test program (the folder of its CMakeCache.txt).
inline std::filesystem::path runningBuildTree()
{
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    while (!folder.empty() && folder != folder.root_path() && !std::filesystem::exists(folder / "CMakeCache.txt"))
        folder = folder.parent_path();
    return folder;
}

inline std::string buildTreeFile(const std::string& relativePath)
{
    if (const char* binary = std::getenv("OSTRELINE_BINARY_DIR")) return std::string(binary) + "/" + relativePath;
    return (runningBuildTree() / relativePath).string();
}

inline std::string sourceTreeFile(const std::string& relativePath)
{
    if (const char* source = std::getenv("OSTRELINE_SOURCE_DIR")) return std::string(source) + "/" + relativePath;
    std::ifstream in(runningBuildTree() / "CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size()) + "/" + relativePath;
    return relativePath;
}
