#pragma once
// The program's own version, compiled in from the project version.

#include <string>

// "ProductVersion" ("0.1.0") or "FileVersion" ("0.1.0.0"); empty for any other name.
std::string getVersionInfoString(const std::string& name);
