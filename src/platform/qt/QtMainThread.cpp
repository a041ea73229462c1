/*
 * Posts runPending to the event loop of context_'s thread and returns without waiting.
 */
#include "platform/qt/QtMainThread.h"

#include <QMetaObject>

void QtMainThread::wakeMainThread()
{
    QMetaObject::invokeMethod(&context_, [this] { runPending(); }, Qt::QueuedConnection);
}
