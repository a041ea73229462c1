#pragma once
// The current user's registry file is chosen once per process (the trace log reads it too), so a test program
// that reads settings or port names points it at a temporary file of its own before anything else runs.

#include <cstdlib>
#include <string>

#include "support/TempFolder.h"

inline const std::string& controllerRegistryPath()
{
    static TempFolder folder;
    static const std::string path = folder.file("registry.ini");
    return path;
}

inline const bool controllerRegistryPointed =
    (::setenv("OSTRELINE_REGISTRY", controllerRegistryPath().c_str(), 1), true);
