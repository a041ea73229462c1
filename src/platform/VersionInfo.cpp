/*
 * Answers two exactly matched names with version texts fixed at compile time.
 */
#include "platform/VersionInfo.h"

#include "platform/Version.h"

std::string getVersionInfoString(const std::string& name)
{
    if (name == "ProductVersion") return OSTRELINE_PRODUCT_VERSION;
    if (name == "FileVersion") return OSTRELINE_FILE_VERSION;
    return {};
}
