#pragma once
// Where the public PhysioNet records are: OSTRELINE_TEST_DATA when it is set, else the shared folder beside the
// project. Empty when this machine has no such record set, so the tests that need them skip, with the text of
// referenceDataAbsent: .ci/run fails on that text when the data folder is there.

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string referenceDataFolder(const std::string& subfolder)
{
    std::filesystem::path root;
    if (const char* chosen = std::getenv("OSTRELINE_TEST_DATA")) {
        root = chosen;
    } else if (const char* source = std::getenv("OSTRELINE_SOURCE_DIR")) {
        root = std::filesystem::path(source) / ".." / "shared" / "data";
    } else {
        return {};
    }
    const std::filesystem::path folder = root / subfolder;
    return std::filesystem::is_directory(folder) ? folder.string() : std::string();
}

// The skip message of a test whose record set is absent.
inline std::string referenceDataAbsent(const std::string& subfolder)
{
    return "reference data absent: no " + subfolder + " folder in OSTRELINE_TEST_DATA or ../shared/data";
}
