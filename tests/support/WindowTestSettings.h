#pragma once
// The settings every window test starts from, written to the temporary
// registry that TraceInTempFolder points the program at: the resolution
// warning is off (the offscreen screen is 800 × 600) and the language is
// Spanish.

#include "storage/SettingsStore.h"
#include "support/TraceInTempFolder.h"

inline void writeWindowTestSettings()
{
    SettingsStore settings;
    settings.writeConfig("show/resWarning", "1");
    settings.writeConfig("language/application", "es");
}
