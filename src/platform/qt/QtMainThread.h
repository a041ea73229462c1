#pragma once
// The main thread of a Qt program: a worker's call is queued and the event
// loop is woken to run it.

#include <QObject>

#include "platform/MainThread.h"

class QtMainThread : public MainThread {
protected:
    void wakeMainThread() override;

private:
    QObject context_;  // lives on the main thread; queued calls run in its thread
};
