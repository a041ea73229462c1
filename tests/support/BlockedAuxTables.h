#pragma once
// A save of the reference tables that fails: a folder stands where the
// database writes its AUXTABLES file. Tests remove the folder afterwards.

#include <filesystem>
#include <string>

#include "platform/Exception.h"
#include "study/ErgoDatabase.h"

// The path of the file; its save now fails.
inline std::string blockAuxTables(TErgoDatabase& database)
{
    const std::string file = database.getDataFolder() + "/AUXTABLES";
    std::filesystem::remove(file);
    std::filesystem::create_directories(file + "/in the way");
    return file;
}

// The text a save of the tables fails with while they are blocked.
inline std::string auxTablesFailure(TErgoDatabase& database)
{
    try {
        database.saveAuxTables();
    } catch (const Exception& error) {
        return error.message();
    }
    return {};
}
