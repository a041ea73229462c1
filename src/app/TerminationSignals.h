#pragma once
// SIGTERM and SIGINT close the main window for good (see EndOfRun.h), so the
// run ends normally with its closing trace line. The signal handler only
// writes a byte to a socket; the event loop reads it and closes the window (or,
// when there is no main window yet, turns down the start-up boxes on screen
// and ends the loop).

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

private:
    void closeMainWindow();
    QSocketNotifier* notifier_ = nullptr;
    QPointer<QWidget> mainWindow_;
};
