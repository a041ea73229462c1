/*
 * Runs one update check at a time as a background download. init starts it quietly when one is
 * due, checkUpdateWithUi starts it with its outcome shown. Both go through startCheck, whose reply
 * comes back through the event loop to finishCheck, where the feed is parsed, the time stored and
 * an offer put to the user. checking_ is set from the one to the other and keeps a second download
 * from starting.
 */
#include "platform/qt/QtUpdater.h"

#include <QDesktopServices>
#include <QNetworkReply>
#include <QUrl>
#include <ctime>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/NumberText.h"
#include "platform/RegistryFile.h"
#include "platform/Translator.h"
#include "platform/UpdateFeed.h"

namespace {

constexpr std::int64_t kSecondsBetweenAutomaticChecks = 24 * 3600;
constexpr int kTransferTimeoutMs = 30000;

// A scheme without a host is refused, as is a host without a scheme.
bool isWebAddress(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && (parsed.scheme() == "http" || parsed.scheme() == "https") && !parsed.host().isEmpty();
}

}  // namespace

QtUpdater::QtUpdater(RegistryFile& registry, Notifier& notifier, std::string currentVersion, Log log,
                     OpenLink openLink)
    : registry_(registry),
      notifier_(notifier),
      currentVersion_(std::move(currentVersion)),
      log_(std::move(log)),
      openLink_(std::move(openLink))
{
    if (!openLink_)
        openLink_ = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
}

std::string QtUpdater::feedUrl() const
{
    // Looked up at each call rather than kept, so init's test and the later request both ask the
    // registry. An empty value or one that is not a string falls back to the built-in address.
    const auto configured = registry_.readValue(registryPath_, "AppcastURL");
    if (configured && configured->type == RegistryValue::Type::String && !configured->text.empty())
        return configured->text;
    return appcastUrl_;
}

void QtUpdater::init()
{
    if (!isWebAddress(feedUrl())) throw Exception("Dirección de actualizaciones inválida: '" + feedUrl() + "'");

    const auto stored = registry_.readValue(registryPath_, "CheckForUpdates");
    bool automatic = automatic_;
    // A missing setting, or one that is not a number, is written with the default, so the user
    // finds an entry to change.
    if (stored && stored->type == RegistryValue::Type::Dword)
        automatic = stored->number != 0;
    else
        registry_.writeDword(registryPath_, "CheckForUpdates", automatic_ ? 1 : 0);
    if (!automatic) return;

    const auto last = registry_.readValue(registryPath_, "LastCheckTime");
    const auto lastTime = last ? numbertext::parseInt(last->text) : std::nullopt;
    // A last check in the future (a clock once set ahead, a hand-edited value) does not count.
    const std::int64_t now = std::time(nullptr);
    // With now at 1,000,000, a last check at 950,000 is less than 86,400 seconds old and nothing
    // starts; one at 913,600 is exactly a day old and a new check runs. A missing or unreadable
    // time also lets the check run.
    if (lastTime && *lastTime <= now && *lastTime > now - kSecondsBetweenAutomaticChecks) return;
    startCheck(false);
}

void QtUpdater::checkUpdateWithUi() { startCheck(true); }

void QtUpdater::startCheck(bool showEveryOutcome)
{
    if (checking_) return;
    checking_ = true;
    QNetworkRequest request(QUrl(QString::fromStdString(feedUrl())));
    request.setTransferTimeout(kTransferTimeoutMs);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_.get(request);
    // The reply is also the context object, so the connection ends with it and the lambda cannot
    // run on a deleted reply.
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, reply, showEveryOutcome] { finishCheck(reply, showEveryOutcome); });
}

void QtUpdater::finishCheck(QNetworkReply* reply, bool showEveryOutcome)
{
    // Deferred because this runs inside the reply's own signal and its body is still read below.
    reply->deleteLater();
    // Cleared before a message box opens, since a box runs an event loop from which another check
    // may be asked for.
    checking_ = false;
    std::optional<UpdateOffer> offer;
    std::string failure;
    if (reply->error() != QNetworkReply::NoError) {
        failure = reply->errorString().toStdString();
    } else {
        const QByteArray body = reply->readAll();
        try {
            offer = newestUpdate(std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
                                 currentVersion_);
        } catch (const Exception& error) {
            failure = error.message();
        }
    }

    if (!failure.empty()) {
        if (log_) log_("Fallo al verificar actualizaciones: " + failure);
        if (showEveryOutcome)
            notifier_.showMessage(translated("No se pudo verificar si hay actualizaciones."), MessageType::Error,
                                  MessageButtons::Ok);
    } else {
        // Only a feed that was fetched and parsed counts as a check: after a failure the old time
        // stays, so the next init may try again. A time that cannot be written is logged and the
        // offer is still made.
        try {
            registry_.writeString(registryPath_, "LastCheckTime", numbertext::formatInt(std::time(nullptr)));
        } catch (const Exception& error) {
            if (log_) log_(error.message());
        }
        if (offer) {
            if (log_) log_("Hay una nueva version disponible: " + offer->version);
            const std::string question = translated("Hay una nueva versión de Ostreline Zozodazavu disponible:") +
                                         " " + offer->version + "\n" +
                                         translated("¿Desea descargarla ahora?");
            // An offer is shown even after a quiet check; showEveryOutcome governs only the
            // failure and up-to-date messages.
            if (notifier_.showMessage(question, MessageType::Confirmation, MessageButtons::YesNo) ==
                    MessageAnswer::Yes &&
                !offer->downloadUrl.empty())
                openLink_(offer->downloadUrl);
        } else if (showEveryOutcome) {
            notifier_.showMessage(translated("Ostreline Zozodazavu está actualizado."), MessageType::Information,
                                  MessageButtons::Ok);
        }
    }
    // Comes last, after the user has answered the message box, if there was one.
    if (checkFinished_) checkFinished_();
}
