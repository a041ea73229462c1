#include "app/OstrelineApplication.h"

OstrelineApplication::OstrelineApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OstrelineApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!pending_) pending_ = std::current_exception();
        exit(1);
        return false;
    }
}

void OstrelineApplication::rethrowPendingException()
{
    if (!pending_) return;
    std::exception_ptr pending = pending_;
    pending_ = nullptr;
    std::rethrow_exception(pending);
}
