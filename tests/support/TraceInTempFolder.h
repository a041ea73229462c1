#pragma once
// Points the process's trace log into a temporary folder before anything is
// traced, so that the file errors a test provokes never reach the user's
// folders, and lets a test read back what was traced. Including this header
// registers it for the whole test program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TempFolder.h"
#include "trace/Traza.h"

class TraceInTempFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::setenv("OSTRELINE_COMMON_APPDATA", folder_.path().c_str(), 1);
        ::setenv("OSTRELINE_REGISTRY", folder_.file("registry.ini").c_str(), 1);
    }

    // Everything traced so far by this program.
    static std::string tracedText() { return readFileBytes(Traza::instancia()->nombreArchivo()); }

private:
    TempFolder folder_;
};

inline ::testing::Environment* const traceInTempFolder = ::testing::AddGlobalTestEnvironment(new TraceInTempFolder);
