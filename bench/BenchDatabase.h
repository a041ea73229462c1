/*
 * Gives a benchmark a database in a uniquely named folder and deletes that folder afterwards. The
 * folder reaches the database through environment variables, which belong to the whole process, so
 * a second instance redirects them for later readers. Free helpers choose a temporary parent
 * folder and build study file paths.
 */
#pragma once
// A database of the benchmarks over its own data folder, removed at exit.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "storage/VclErgoDatabase.h"

inline std::string localTempFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

inline std::string studyFile(const std::string& dataFolder, int number, const char* extension)
{
    char name[32];
    // Number 42 with ".dat" gives "/00000042.dat"; names beyond 31 characters are cut.
    std::snprintf(name, sizeof name, "/%08d%s", number, extension);
    return dataFolder + name;
}

// A database over its own data folder below parent, removed at exit.
class BenchDatabase {
public:
    explicit BenchDatabase(const std::string& parent)
    {
        std::string pattern = parent + "/ostreline-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        ::setenv("OSTRELINE_COMMON_APPDATA", (root_ + "/").c_str(), 1);
        ::setenv("OSTRELINE_REGISTRY", (root_ + "/registry.ini").c_str(), 1);
        // Built here, not in an initializer, because the variables must be set first.
        database_ = std::make_unique<TVclErgoDatabase>();
    }
    ~BenchDatabase()
    {
        // The database goes before its folder, and the error code keeps a failed removal from
        // throwing.
        database_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    TVclErgoDatabase& database() { return *database_; }
    std::string dataFolder() const { return database_->getDataFolder(); }
    std::string file(int number, const char* extension) const { return studyFile(dataFolder(), number, extension); }

private:
    std::string root_;
    std::unique_ptr<TVclErgoDatabase> database_;
};
