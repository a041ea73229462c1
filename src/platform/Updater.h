#pragma once
// The update check: the program tells it its language, the feed address, where
// it keeps its state in the registry and whether to check by itself, then
// starts it. It checks in the background and offers a newer version; a failed
// check is traced, never shown at start. The Qt updater does the download.

#include <string>

class Updater {
public:
    virtual ~Updater() = default;
    void setLang(const std::string& language) { language_ = language; }
    void setAppcastUrl(const std::string& url) { appcastUrl_ = url; }
    void setRegistryPath(const std::string& path) { registryPath_ = path; }
    void setAutomaticCheckForUpdates(bool automatic) { automatic_ = automatic; }

    // Starts the updater (and the automatic check when it is due).
    // Throws Exception when it cannot start (e.g. a feed address that is no http(s) address).
    virtual void init() = 0;
    // The user's own "look for updates": every outcome is shown.
    virtual void checkUpdateWithUi() = 0;

protected:
    std::string language_ = "es";
    std::string appcastUrl_;
    std::string registryPath_;
    bool automatic_ = false;
};
