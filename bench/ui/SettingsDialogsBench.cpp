// The configuration dialogs: creating the language dialog over a locale
// folder of ten languages with three domains each, every catalogue loaded once
// to check it (budget 50 ms on one core), and showing each configuration
// dialog, its settings read and its controls set (budget 10 ms); the
// controller test dialog over a pseudo-terminal with a simulated TrackMaster
// answering at once and no pauses between commands: "Conectar" (construction
// and check, budget 10 ms) and "Enviar" (speed, incline, apply: 5 ms), each
// until its result is back on the main thread.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>

#include "devices/controllers/ControllerTiming.h"
#include "platform/Notifier.h"
#include "platform/PseudoTerminal.h"
#include "platform/RegistryFile.h"
#include "platform/Translator.h"
#include "platform/qt/QtMainThread.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "treadmill-sim/SimulatedTreadmill.h"
#include "ui/settings/FormControllerConfig.h"
#include "ui/settings/FormControllerTest.h"
#include "ui/settings/FormFilterConfig.h"
#include "ui/settings/FormLanguageConfig.h"
#include "ui/settings/FormSTCalcConfig.h"
#include "ui/settings/FormSourceConfig.h"
#include "ui/settings/FormWorkingUnitsConfig.h"

namespace {

// The folder is made on the first call, which comes from main when it sets the environment, and as
// a function static it outlives main's application and database. Its files are removed only when
// the process ends.
const QTemporaryDir& folder()
{
    static QTemporaryDir temporary;
    return temporary;
}

// Ten languages, each with the built English catalogue of the windows as its "default", "ErgoReport" and
// "IsoToLanguageNames".
std::string localeFolder()
{
    // The initializer runs once per process, so later calls only return the path. It could not run
    // twice: copy_file without an overwrite option throws when the target exists, and also when
    // the built catalogue is missing.
    static const std::string path = [] {
        namespace fs = std::filesystem;
        // The two parent_path calls drop two components before the built catalogue's path is
        // added: a catalogue folder of /a/b/c gives /a/bin/locale/en/LC_MESSAGES/default.mo.
        const fs::path built = fs::path(Translator::defaultCatalogueFolder()).parent_path().parent_path() / "bin" /
                               "locale" / "en" / "LC_MESSAGES" / "default.mo";
        const std::string locale = folder().filePath("locale").toStdString();
        for (const char* code : {"de", "en", "es", "fr", "it", "nl", "pl", "pt", "ru", "sv"}) {
            const fs::path messages = fs::path(locale) / code / "LC_MESSAGES";
            fs::create_directories(messages);
            for (const char* domain : {"default", "ErgoReport", "IsoToLanguageNames"})
                fs::copy_file(built, messages / (std::string(domain) + ".mo"));
        }
        return locale;
    }();
    return path;
}

// The locale folder and the Translator are prepared before the loop and are not timed. Each round
// times the dialog's destruction together with its construction, as the dialog lives inside the
// loop body.
void BM_LanguageDialogCreation(benchmark::State& state)
{
    const Translator catalogues(localeFolder());
    for (auto _ : state) {
        TFormLanguageConfig dialog(nullptr, catalogues);
        benchmark::DoNotOptimize(dialog.cbAppLanguage->count());
    }
}
BENCHMARK(BM_LanguageDialogCreation)->Unit(benchmark::kMillisecond);

// One dialog serves all the rounds, so its construction stays out of the figure. The hide is timed
// too, and it is needed: showing a widget that is already visible does nothing, so later rounds
// would measure an empty call.
template <class Dialog>
void BM_Show(benchmark::State& state)
{
    Dialog dialog;
    for (auto _ : state) {
        dialog.show();
        dialog.hide();
    }
}
BENCHMARK_TEMPLATE(BM_Show, TFormFilterConfig)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Show, TFormSourceConfig)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Show, TFormSTCalcConfig)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Show, TFormWorkingUnitsConfig)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Show, TFormLanguageConfig)->Unit(benchmark::kMillisecond);

void BM_ShowControllerSettings(benchmark::State& state)
{
    TFormControllerConfig dialog(nullptr);
    for (auto _ : state) {
        dialog.show();
        dialog.hide();
    }
}
BENCHMARK(BM_ShowControllerSettings)->Unit(benchmark::kMillisecond);

// The test dialog on a simulated TrackMaster as "COM3", the connection question answered OK.
class ConnectedTest {
public:
    // The simulated machine works on the master end of the pseudo-terminal, and the dialog opens
    // the slave end through the port name registered below.
    ConnectedTest() : machine_(terminal_.masterFd(), '3')
    {
        // The pauses are set to zero before connect() can start any exchange, so the rounds
        // measure the work and not the waiting between commands.
        ControllerTiming timing;
        timing.pauseMs = 0;
        setDefaultControllerTiming(timing);
        // Maps "COM3" to the slave path of this run's pseudo-terminal. It must be written before
        // the connection is tried, because the dialog is given only the port's name.
        RegistryFile::currentUser().writeString("Software\\Ulvetta\\Ostreline Zozodazavu\\Ports", "COM3",
                                                terminal_.slavePath());
        setMainThread(&mainThread_);
        dialog_.setMachine("trackmasterTreadmill", "COM3", "TrackMaster");
        dialog_.show();
    }
    // Order matters: the dialog is closed and its pending work awaited while the main thread
    // object and the notifier are still registered. Both registrations are then cleared before the
    // members they point to are destroyed.
    ~ConnectedTest()
    {
        dialog_.reject();
        settle();
        setMainThread(nullptr);
        setNotifier(nullptr);
    }

    // Presses the connect button and returns once the dialog is no longer busy. Each call makes a
    // new notifier because its queue holds a single Ok, enough for one connection question. The
    // old notifier dies at the assignment, so the new one is registered right after it, before the
    // click can raise a question.
    void connect()
    {
        notifier_ = std::make_unique<HeadlessNotifier>(std::function<void(const std::string&)>(),
                                                       std::deque<MessageAnswer>{MessageAnswer::Ok});
        setNotifier(notifier_.get());
        dialog_.btConnect->click();
        settle();
    }
    // Closes the dialog, waits for what that started, and shows it again, ready for the next
    // connect().
    void release()
    {
        dialog_.reject();
        settle();
        dialog_.show();
    }
    TFormControllerTest& dialog() { return dialog_; }

    // Runs the event loop until the dialog reports that it is idle, and returns at once if it
    // already is. WaitForMoreEvents sleeps between events instead of spinning, so the end of the
    // work must reach this thread as an event; without one the wait does not end.
    void settle()
    {
        while (dialog_.isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    // The declaration order is relied on: machine_ takes its descriptor from terminal_, and
    // dialog_ comes last so that it is destroyed first, while the notifier, the thread object and
    // the terminal still exist.
    PseudoTerminal terminal_;
    SimulatedTreadmill machine_;
    QtMainThread mainThread_;
    std::unique_ptr<HeadlessNotifier> notifier_;
    TFormControllerTest dialog_;
};

// Only connect() is timed, from the click until the dialog is idle. The check of the result and
// the release that readies the next round run with the clock paused.
void BM_ControllerTestConnect(benchmark::State& state)
{
    ConnectedTest test;
    for (auto _ : state) {
        test.connect();
        state.PauseTiming();
        if (!test.dialog().isConnected()) state.SkipWithError("not connected");
        test.release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ControllerTestConnect)->Unit(benchmark::kMillisecond)->Iterations(20);

// Connecting and starting happen once, before the loop, so a round is one press of the send button
// and the wait for its result. The same speed and incline are sent every time.
void BM_ControllerTestSend(benchmark::State& state)
{
    ConnectedTest test;
    test.connect();
    test.dialog().edSpeed->setText("6");
    // The decimal comma goes with the Spanish application language that main sets.
    test.dialog().edIncline->setText("2,5");
    test.dialog().btStart->click();
    test.settle();
    if (!test.dialog().isStarted()) state.SkipWithError("not started");
    for (auto _ : state) {
        test.dialog().btSend->click();
        test.settle();
    }
}
BENCHMARK(BM_ControllerTestSend)->Unit(benchmark::kMillisecond);

}  // namespace

// The environment is set before anything reads it: Qt picks its platform when QApplication is
// built, and the settings and the database come after the two folder variables. The platform is
// set without overwriting, so a caller can choose another one, while the data folder and the
// registry file are always replaced by temporary ones.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("OSTRELINE_COMMON_APPDATA", folder().filePath("appdata").toUtf8().constData(), 1);
    ::setenv("OSTRELINE_REGISTRY", folder().filePath("registry.ini").toUtf8().constData(), 1);
    QApplication application(argc, argv);
    SettingsStore().writeConfig("language/application", "es");
    SettingsStore().writeConfig("controller/type", "trackmasterTreadmill");
    TVclErgoDatabase database;
    ergoDatabase = &database;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The global pointer is cleared while the local database still exists, so it does not dangle
    // once main's locals are destroyed.
    ergoDatabase = nullptr;
    return 0;
}
