// Ostreline Zozodazavu: exercise stress testing with ECG.

#include <clocale>

#include "app/OstrelineApplication.h"
#include "app/QtStartupHooks.h"
#include "app/StartupSequence.h"
#include "app/TerminationSignals.h"
#include "platform/SingleInstanceLock.h"
#include "platform/qt/QtBeeper.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtNotifier.h"
#include "platform/qt/XdgEmailClient.h"
#include "trace/Traza.h"

int main(int argc, char** argv)
{
    // Constructed first, so the message of a refused second instance can be shown.
    OstrelineApplication application(argc, argv);
    // Files are read and written in the C locale whatever Qt took from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // Installed before anything else runs; a signal received early closes the main window
    // as soon as the message loop runs.
    TerminationSignals terminationSignals;

    QtMainThread mainThread;
    setMainThread(&mainThread);
    QtNotifier qtNotifier;
    setNotifier(&qtNotifier);
    QtBeeper qtBeeper;
    setBeeper(&qtBeeper);
    XdgEmailClient mailClient;
    setMailClient(&mailClient);

    Traza& traza = *Traza::instancia();
    QtStartupHooks hooks(application, traza, terminationSignals);
    StartupSequence sequence(traza, qtNotifier, hooks, SingleInstanceLock::defaultFolder());
    return sequence.run();
}
