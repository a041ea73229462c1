#pragma once
// What start-up needs of the windowed program.

#include <memory>

#include "app/StartupSequence.h"
#include "ui/main/MainForm.h"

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

private:
    OstrelineApplication& application_;
    Traza& traza_;
    std::unique_ptr<QtUpdater> updater_;
    TerminationSignals& terminationSignals_;
    RunLongWindows windows_;
};
