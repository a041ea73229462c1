// A probe preloaded into the real program (LD_PRELOAD) by the tests that start
// it: once the application object exists, it writes the program's visible
// top-level windows every 100 ms to the file OSTRELINE_WINDOW_PROBE names, one
// line each, sorted: the class, a tab, "maximised" or "normal", a tab, the
// title. The file is replaced whole each time, so a reader never sees half a
// list.

#include <QApplication>
#include <QByteArrayList>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

void writeWindows(const QString& path)
{
    QByteArrayList lines;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        lines.append(QByteArray(window->metaObject()->className()) +
                     (window->isMaximized() ? "\tmaximised\t" : "\tnormal\t") + window->windowTitle().toUtf8() + "\n");
    }
    std::sort(lines.begin(), lines.end());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(lines.join());
        file.commit();
    }
}

void startProbe()
{
    const QString path = qEnvironmentVariable("OSTRELINE_WINDOW_PROBE");
    if (path.isEmpty()) return;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [path] { writeWindows(path); });
    timer->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
