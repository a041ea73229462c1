// The end of a 30-minute new test through the main window, from the live
// window's close to the review window's first paint: the chain torn down,
// the study saved, its beats classified on the worker thread behind the
// progress panel, the study closed, reopened and analysed, and the review
// window built with the program's panes (budget 3 s). The test itself, the
// long study's recording and protocol (see LongStudy.h) played unpaced
// through the demonstration transport to the headless operator, is outside
// the timing. The argument is the clustering switch: 1 as after a test that
// asked for morphology classes, 0 as a demonstration test leaves it.
// Reported: the split, read from the road's own trace lines, and the GUI
// thread's longest wait outside the classification and during it (a 10-ms
// timer probe); the steps outside it run on the GUI thread under the busy
// cursor, as the road has them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "BenchFolder.h"
#include "OffscreenBenchMain.h"
#include "classification/clustering/PostTestClassification.h"
#include "devices/ErgoDevice.h"
#include "devices/ErgoSimulatorConnection.h"
#include "headless-session/HeadlessSession.h"
#include "platform/Encoding.h"
#include "sample-studies/LongStudy.h"
#include "study/ErgoDatabase.h"
#include "trace/Traza.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/main/MainForm.h"
#include "ui/review/FormStudy.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPanes.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FrameProtocolEdit.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One road's moments, each on the thread that lives it; read once the road has ended.
struct RoadClock {
    Clock::time_point closed, classificationStart, classificationEnd, painted;
    std::vector<Clock::time_point> probeTicks;
    bool hasPainted = false;
};

// The live window's part, played by the headless operator; the road's clock starts when it returns.
class RecordedTest final : public LiveTestRunner {
public:
    explicit RecordedTest(RoadClock& clock) : clock_(clock) {}
    void run(Source& source, TErgoStudy& study, const TErgoProtocol& protocol, std::unique_ptr<MachineWorker> machine,
             const QString&) override
    {
        HeadlessSessionScript script;
        script.monitoringSeconds = 0.5;
        HeadlessSession(source, study, protocol, *ergoDatabase, std::move(machine), script).run();
        clock_.closed = Clock::now();
        clock_.probeTicks = {clock_.closed};
    }
    void terminate() override {}

private:
    RoadClock& clock_;
};

// Stamps the end of the first paint pass that reaches the review window.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(RoadClock& clock) : clock_(clock) {}
    QPointer<QWidget> review;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && review && !clock_.hasPainted && watched->isWidgetType() &&
            (watched == review || review->isAncestorOf(static_cast<QWidget*>(watched)))) {
            clock_.hasPainted = true;
            // After the pass in which this paint event is one.
            QTimer::singleShot(0, [this] { clock_.painted = Clock::now(); });
        }
        return false;
    }

private:
    RoadClock& clock_;
};

// The milliseconds of the day at which each trace line after offset was written, by its text.
std::map<std::string, double> traceTimes(std::size_t offset)
{
    std::ifstream file(Traza::instancia()->nombreArchivo(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    std::map<std::string, double> times;
    for (std::size_t at = offset; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        // "<module> - hh:mm:ss:mmmm  text"
        int hour = 0, minute = 0, second = 0, millisecond = 0;
        const std::size_t stamp = line.find(" - ");
        const std::size_t body = line.find("  ", stamp);
        if (stamp == std::string::npos || body == std::string::npos ||
            std::sscanf(line.c_str() + stamp + 3, "%d:%d:%d:%d", &hour, &minute, &second, &millisecond) != 4)
            continue;
        times.emplace(encoding::cp1252ToUtf8(line.substr(body + 2)),
                      ((hour * 60 + minute) * 60 + second) * 1000.0 + millisecond);
    }
    return times;
}

std::size_t traceSize()
{
    std::ifstream file(Traza::instancia()->nombreArchivo(), std::ios::binary | std::ios::ate);
    return file ? static_cast<std::size_t>(file.tellg()) : 0;
}

// The GUI thread's longest wait between probe ticks, outside the classification and during it.
std::pair<double, double> longestWaits(const RoadClock& clock)
{
    double outside = 0, during = 0;
    std::vector<Clock::time_point> ticks = clock.probeTicks;
    ticks.push_back(clock.painted);
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const Clock::time_point from = ticks[i - 1], to = ticks[i];
        const Clock::time_point inFrom = std::max(from, clock.classificationStart);
        const Clock::time_point inTo = std::min(to, clock.classificationEnd);
        const double inside = inTo > inFrom ? millisecondsBetween(inFrom, inTo) : 0;
        during = std::max(during, inside);
        outside = std::max(outside, millisecondsBetween(from, to) - inside);
    }
    return {outside, during};
}

void BM_ThirtyMinuteTestFromLiveWindowCloseToReview(benchmark::State& state)
{
    // One for both runs: the trace log stays where the first run put it.
    static QTemporaryDir folder;
    useBenchFolder(folder);
    SettingsStore().writeConfig("adquisition/source", "demo1000");
    registerReviewPanes(nullptr);
    const fixturestudy::StudyRecipe recipe = longStudyRecipe(30);
    const std::string recording = folder.filePath("recording.bin").toStdString();
    std::ofstream(recording, std::ios::binary) << recipe.recording().unitStream(ErgoDevice::DEVICE_ID);

    RoadClock clock;
    FirstPaint firstPaint(clock);
    RunLongWindows windows;
    MainFormServices services;
    services.windows = &windows;
    services.screenSize = [] { return QSize(1280, 800); };
    services.makeReviewWindow = [&firstPaint](TErgoStudy* study) -> ReviewWindow* {
        auto* review = new TFormStudy(nullptr, study, reviewPanes());
        firstPaint.review = review;
        return review;
    };
    services.newTest.makeTransport = [&recording](const std::string&) {
        auto replay = std::make_unique<ErgoSimulatorConnection>(recording, 1, ErgoDevice::kFrameBytes);
        replay->setPace(0);
        UnitTransport transport;
        transport.connection = std::move(replay);
        return transport;
    };
    services.newTest.makeRunner = [&clock] { return std::make_unique<RecordedTest>(clock); };
    services.newTest.classify = [&clock](TSignal& signal, TBeatList& beats, TBeatClassification& classification,
                                         bool cluster, IBeatClassificatorObserver* observer) {
        clock.classificationStart = Clock::now();
        classifyRecordedBeats(signal, beats, classification, cluster, observer);
        clock.classificationEnd = Clock::now();
    };
    TMainForm window(std::move(services));
    recipe.saveProtocol(*ergoDatabase);
    auto* frame = new TFrameProtocolEdit(new TFormProtocolStageEdit(&window));
    auto* studyData = new TFormStudyData(&window, frame);
    windows.studyData = studyData;
    window.resize(1280, 800);
    window.show();
    qApp->installEventFilter(&firstPaint);
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&clock] { clock.probeTicks.push_back(Clock::now()); });
    probe.start(10);

    const std::vector<std::pair<const char*, std::string>> steps{
        {"teardown_ms", "Controller eliminado correctamente. Cambiando el estado del estudio"},
        {"save_ms", "Estado del estudio cambiado correctamente. Realizando clasificación de latidos"},
        {"classification_ms", "Cerrando el estudio"},
        {"close_ms", "Abriendo el estudio"},
        {"reopen_ms", "Actualizando los resultados del analisis"},
        {"analyses_ms", "Abriendo el estudio para edicion"},
        {"window_ms", "Estudio abierto correctamente"}};
    std::map<std::string, double> split;
    double longestOutside = 0, longestDuring = 0;
    for (auto _ : state) {
        clock = RoadClock();
        window.setClassifyAfterTest(state.range(0) != 0);
        const std::size_t traced = traceSize();
        QTimer::singleShot(0, [studyData, frame, &recipe] {
            studyData->edSurname->setText("Paz");
            studyData->edName->setText("Ana");
            studyData->edPatientAge->setText("50");
            frame->cbProtocolList->setCurrentIndex(frame->cbProtocolList->findText(recipe.protocol.c_str()));
            studyData->btOK->click();
        });
        window.action("FileNew")->trigger();
        const Clock::time_point deadline = Clock::now() + std::chrono::minutes(5);
        while ((window.isBusy() || !clock.hasPainted || clock.painted == Clock::time_point()) &&
               Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (clock.painted == Clock::time_point() || window.workspace->subWindowList().isEmpty()) {
            state.SkipWithError("the road did not reach the review window");
            break;
        }
        state.SetIterationTime(millisecondsBetween(clock.closed, clock.painted) / 1000);

        // Each step ends where the next trace line is written; the paint follows the last one.
        std::map<std::string, double> times = traceTimes(traced);
        double previous = times["fSession eliminado correctamente"];
        for (const auto& [name, line] : steps) {
            double at = times[line];
            if (at < previous) at += 24 * 3600 * 1000.0;  // past midnight
            split[name] += at - previous;
            previous = at;
        }
        split["paint_ms"] +=
            millisecondsBetween(clock.closed, clock.painted) - (previous - times["fSession eliminado correctamente"]);
        const auto [outside, during] = longestWaits(clock);
        longestOutside = std::max(longestOutside, outside);
        longestDuring = std::max(longestDuring, during);

        window.workspace->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qApp->removeEventFilter(&firstPaint);
    const double n = static_cast<double>(state.iterations());
    for (const auto& [name, total] : split)
        state.counters[name] = total / n;
    state.counters["longest_wait_outside_ms"] = longestOutside;
    state.counters["longest_wait_during_ms"] = longestDuring;
}
BENCHMARK(BM_ThirtyMinuteTestFromLiveWindowCloseToReview)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
