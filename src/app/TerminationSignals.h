#pragma once
// SIGTERM and SIGINT close the main window as if the user had closed it, so
// the run ends normally with its closing trace line. The signal handler only
// writes a byte to a pipe; the event loop does the rest.

#include <QObject>

class QSocketNotifier;
class QWidget;

class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

private:
    void closeMainWindow();
    QSocketNotifier* notifier_ = nullptr;
    QWidget* mainWindow_ = nullptr;
};
