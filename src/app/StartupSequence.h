#pragma once
// The program's start, in its fixed order: trace log, version line, single
// instance, update check, application and windows, message loop, closing line.
// What needs windows comes through StartupHooks, so the order and the trace
// lines can be checked without a display.

#include <memory>
#include <string>

class Notifier;
class SingleInstanceLock;
class Traza;

class StartupHooks {
public:
    virtual ~StartupHooks() = default;
    // Configures and starts the update check; an Exception is traced and start-up goes on.
    virtual void startUpdater() = 0;
    virtual void initializeApplication(const std::string& title) = 0;
    // Creates the windows in their order, the main window first.
    virtual void createWindows() = 0;
    // Returns when the main window has closed; an exception that ended the loop is rethrown here.
    virtual void runMessageLoop() = 0;
};

namespace startup {
inline constexpr const char* kTracePrefix = "TrazaAplicacion";
inline constexpr const char* kTraceRegistryKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\TrazaAplicacion";
inline constexpr const char* kInstanceMutex = "Ulvetta.OstrelineZurozidavo.Instance";
inline constexpr const char* kUpdaterRegistryPath = "SOFTWARE\\Ulvetta\\Ostreline Zozodazavu\\WinSparkle";
inline constexpr const char* kApplicationTitle = "Ostreline Zozodazavu";
inline constexpr const char* kAlreadyRunning = "Ostreline Zozodazavu ya se está ejecutando en este equipo.";
}  // namespace startup

class StartupSequence {
public:
    // lockFolder: where the single-instance lock file lies.
    StartupSequence(Traza& traza, Notifier& notifier, StartupHooks& hooks, std::string lockFolder);
    ~StartupSequence();

    // The exit code: 0 after a normal end and for a refused second instance,
    // 1 when an exception ended the run.
    int run();

    // The trace folder: <common application data>/Ulvetta/OstrelineZurozidavo/Traza.
    static std::string traceFolder();

private:
    Traza& traza_;
    Notifier& notifier_;
    StartupHooks& hooks_;
    std::string lockFolder_;
    std::unique_ptr<SingleInstanceLock> instanceLock_;  // held until the process ends
};
