#pragma once
// A window benchmark's own data folder and registry, in Spanish as the program starts, with the beat types'
// labels installed: nothing of the user's settings or studies is read or changed.

#include <QTemporaryDir>
#include <cstdlib>

#include "../BasicTypeLabels.h"
#include "storage/SettingsStore.h"

inline void useBenchFolder(const QTemporaryDir& folder)
{
    ::setenv("OSTRELINE_COMMON_APPDATA", folder.filePath("appdata").toUtf8().constData(), 1);
    ::setenv("OSTRELINE_REGISTRY", folder.filePath("registry.ini").toUtf8().constData(), 1);
    SettingsStore settings;
    settings.writeConfig("language/application", "es");
    settings.writeConfig("show/resWarning", "1");
    installBasicTypeLabels();
}
