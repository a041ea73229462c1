/*
 * Keeps the first exception thrown out of an event handler until the message loop has returned,
 * closing the main window in the meantime.
 */
#include "app/OstrelineApplication.h"

#include "app/EndOfRun.h"
#include "trace/Traza.h"

OstrelineApplication::OstrelineApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OstrelineApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Only the first exception is kept; a later one, such as one thrown during the close, is
        // dropped.
        if (!pending_) pending_ = std::current_exception();
        exit(1);
        closeMainWindow();
        return false;
    }
}

void OstrelineApplication::closeMainWindow()
{
    // Once: what the close itself throws comes back here while it runs.
    if (!mainWindow_ || closingMainWindow_) return;
    closingMainWindow_ = true;
    try {
        closeMainWindowForGood(mainWindow_);
    } catch (...) {
        Traza::instancia()->imprimir(0, "Error al cerrar la ventana principal tras una excepción");
    }
}

void OstrelineApplication::rethrowPendingException()
{
    if (!pending_) return;
    std::exception_ptr pending = pending_;
    // Cleared before the throw, so a second call finds nothing to rethrow.
    pending_ = nullptr;
    std::rethrow_exception(pending);
}
