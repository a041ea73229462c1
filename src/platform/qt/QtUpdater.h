#pragma once
// The update check over the network. The feed is fetched in the background;
// a newer version is offered through the notifier and opened in the browser
// when the user accepts. The registry key given by setRegistryPath holds the
// updater's state: "CheckForUpdates" (0 turns the automatic check off),
// "LastCheckTime" (seconds since 1970) and, when present, "AppcastURL", which
// replaces the built-in feed address (used to point a test at a local server).

#include <QNetworkAccessManager>
#include <functional>

#include "platform/Updater.h"

class QNetworkReply;
class Notifier;
class RegistryFile;

class QtUpdater : public Updater {
public:
    using Log = std::function<void(const std::string&)>;
    using OpenLink = std::function<void(const std::string&)>;

    QtUpdater(RegistryFile& registry, Notifier& notifier, std::string currentVersion, Log log,
              OpenLink openLink = {});

    void init() override;
    void checkUpdateWithUi() override;

    bool isChecking() const { return checking_; }
    // Called on the main thread when a check has ended, whatever its outcome.
    void setCheckFinishedCallback(std::function<void()> callback) { checkFinished_ = std::move(callback); }

private:
    std::string feedUrl() const;
    void startCheck(bool showEveryOutcome);
    void finishCheck(QNetworkReply* reply, bool showEveryOutcome);

    RegistryFile& registry_;
    Notifier& notifier_;
    std::string currentVersion_;
    Log log_;
    OpenLink openLink_;
    QNetworkAccessManager network_;
    bool checking_ = false;
    std::function<void()> checkFinished_;
};
