#pragma once
// The Qt application object. An exception must never unwind through Qt's
// event dispatch: notify catches it, ends the message loop and keeps it, and
// start-up rethrows it so it is shown and traced like any other failure of the
// run, and the closing line is still written. Before the loop ends, the main
// window is closed for good, so every open study is written and closed.

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <exception>

class OstrelineApplication : public QApplication {
public:
    OstrelineApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Rethrows the exception that ended the loop, if one did.
    void rethrowPendingException();
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

private:
    void closeMainWindow();

    std::exception_ptr pending_;
    QPointer<QWidget> mainWindow_;
    bool closingMainWindow_ = false;
};
