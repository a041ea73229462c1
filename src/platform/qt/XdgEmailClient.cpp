#include "platform/qt/XdgEmailClient.h"

#include <QProcess>

XdgEmailClient::~XdgEmailClient()
{
    // A QProcess deleted while it runs kills its program: the helpers still running are let go instead.
    for (QProcess* process : running_.findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect();
        process->setParent(nullptr);
    }
}

bool XdgEmailClient::compose(const std::string& subject, const std::string& body, const std::string& attachment,
                             LaterFailure laterFailure)
{
    auto* process = new QProcess(&running_);
    process->setProgram("xdg-email");
    process->setArguments({"--utf8", "--subject", QString::fromStdString(subject), "--body",
                           QString::fromStdString(body), "--attach", QString::fromStdString(attachment)});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, laterFailure](int exitCode, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || exitCode != 0) && laterFailure) laterFailure();
                         process->deleteLater();
                     });
    process->start();
    if (process->waitForStarted()) return true;
    delete process;
    return false;
}
