#pragma once
// What start-up needs of the windowed program.

#include <memory>

#include "app/StartupSequence.h"
#include "ui/main/MainForm.h"
#include "ui/session/PageStripPrinter.h"
#include "ui/session/SessionWindows.h"

class OstrelineApplication;
class QtUpdater;
class TerminationSignals;
class Traza;

class QtStartupHooks : public StartupHooks {
public:
    QtStartupHooks(OstrelineApplication& application, Traza& traza, TerminationSignals& terminationSignals);
    ~QtStartupHooks() override;

    void startUpdater() override;
    void initializeApplication(const std::string& title) override;
    void createWindows() override;
    void runMessageLoop() override;

    // The run-long windows, once createWindows has made them.
    const RunLongWindows& windows() const { return windows_; }
    // What the live window is handed of them: the run's lead placement window, event editor and stage summary
    // editor, and the default printer for its strips.
    SessionWindows sessionWindows() const
    {
        return SessionWindows{windows_.derivationImage, primaryScreenSize, windows_.eventEditor, stripPrinter_.get(),
                              windows_.summaryEdit};
    }

private:
    OstrelineApplication& application_;
    Traza& traza_;
    std::unique_ptr<QtUpdater> updater_;
    TerminationSignals& terminationSignals_;
    RunLongWindows windows_;
    std::unique_ptr<PageStripPrinter> stripPrinter_;
};
