#pragma once
// Where the public PhysioNet records are; empty when this machine has none,
// so the tests that need them skip.

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string referenceDataFolder(const std::string& subfolder)
{
    const char* root = std::getenv("OSTRELINE_TEST_DATA");
    if (root == nullptr) return {};
    const std::filesystem::path folder = std::filesystem::path(root) / subfolder;
    return std::filesystem::is_directory(folder) ? folder.string() : std::string();
}
