/*
 * Builds the folder's path from environment variables, read afresh on each call, without touching
 * the disk.
 */
#include "platform/ApplicationDataFolder.h"

#include <cstdlib>

namespace {

// Unset and empty variables both give empty text, so either one passes on to the next choice.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string getSpecialFolderPath(int csidl)
{
    if (csidl != CSIDL_COMMON_APPDATA) return {};
    std::string folder = environment("OSTRELINE_COMMON_APPDATA");
    if (folder.empty()) folder = environment("XDG_DATA_HOME");
    if (folder.empty()) {
        const std::string home = environment("HOME");
        if (home.empty()) return {};
        folder = home + "/.local/share";
    }
    if (folder.back() != '/') folder += '/';
    return folder;
}
