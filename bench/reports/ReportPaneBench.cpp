// The report pane over a study of a whole hour (see LongStudy.h) made a
// treadmill test with its full disclosure printed, on one core: from
// updateView to every page ready in the preview (budget 3 s, with the longest
// step between two progress updates, budget 100 ms); the e-mail from the
// click to xdg-email started, the PDF written (2.5 s); a page turn onto the
// heaviest page at page width and a zoom step, the pane drawn (100 ms each).

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "../BasicTypeLabels.h"
#include "../ThreadCpuTime.h"
#include "../ui/OffscreenBenchMain.h"
#include "platform/MailClient.h"
#include "platform/qt/XdgEmailClient.h"
#include "reports/layer/PreparedReport.h"
#include "reports/layer/ReportPreview.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/LongStudy.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "ui/review/FormReportProgress.h"
#include "ui/review/FrameReportView.h"

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir made;
    return made;
}

TVclErgoDatabase& database()
{
    static const std::unique_ptr<TVclErgoDatabase> made = [] {
        ::setenv("OSTRELINE_COMMON_APPDATA", folder().filePath("appdata/").toUtf8().constData(), 1);
        ::setenv("OSTRELINE_REGISTRY", folder().filePath("registry.ini").toUtf8().constData(), 1);
        SettingsStore settings;
        settings.writeConfig("language/application", "es");
        settings.writeConfigFlag("show/CM5", true);
        installBasicTypeLabels();
        registerReportViews();
        auto opened = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = opened.get();
        return opened;
    }();
    return *made;
}

TErgoStudy* hourLongStressTest()
{
    TErgoStudy* study = database().openStudy(importLongStudy(database()));
    study->analyze(nullptr);
    study->getProtocol()->setType(0);
    study->getReportData()->setOption("printFullDisclosure", "true");
    return study;
}

// The longest pass of the event loop while a preparation ran (ms), and the page count the progress window
// showed after it.
struct LongestStep {
    double ms = 0;
    int page = 0;
    double cpuMs = 0;  // the longest pass in this thread's CPU time, whichever it was
};

// Runs the event loop until the preparation ends.
LongestStep prepared(TFrameReportView& pane)
{
    LongestStep longest;
    while (pane.isPreparing()) {
        QElapsedTimer pass;
        pass.start();
        const double startCpu = threadCpuMilliseconds();
        QCoreApplication::processEvents();
        longest.cpuMs = std::max(longest.cpuMs, threadCpuMilliseconds() - startCpu);
        if (const double ms = pass.nsecsElapsed() / 1e6; ms > longest.ms) {
            longest.ms = ms;
            longest.page = pane.progressWindow().lbPage->text().toInt();
        }
    }
    return longest;
}

std::unique_ptr<TFrameReportView> pane(TErgoStudy* study)
{
    auto made = std::make_unique<TFrameReportView>(nullptr, study);
    made->resize(1920, 1080);
    made->show();
    return made;
}

void BM_PreviewOfTheHourLongStudy(benchmark::State& state)
{
    TErgoStudy* study = hourLongStressTest();
    // The process's first window pays once for the first use of its fonts and style (some 60 ms), which the
    // application has paid at its main window: a pane drawn before, so the first step times this one's own.
    pane(study)->grab();
    auto view = pane(study);
    LongestStep longestStep;
    double longestCpu = 0;
    for (auto _ : state) {
        view->updateView();
        const LongestStep step = prepared(*view);
        if (step.ms > longestStep.ms) longestStep = step;
        longestCpu = std::max(longestCpu, step.cpuMs);
        benchmark::DoNotOptimize(view->grab());
    }
    state.counters["pages"] = static_cast<double>(view->preparedReport().pages.size());
    state.counters["longest_step_ms"] = longestStep.ms;
    state.counters["longest_step_page"] = longestStep.page;
    state.counters["longest_step_cpu_ms"] = longestCpu;
    view.reset();
    database().closeStudy(study);
}
BENCHMARK(BM_PreviewOfTheHourLongStudy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmailOfTheHourLongStudy(benchmark::State& state)
{
    // A stand-in for xdg-email that ends at once, first in PATH.
    const QString stub = folder().filePath("bin/xdg-email");
    std::filesystem::create_directories(folder().filePath("bin").toStdString());
    std::ofstream(stub.toStdString()) << "#!/bin/sh\nexit 0\n";
    ::chmod(stub.toUtf8().constData(), 0755);
    ::setenv("PATH", (folder().filePath("bin") + ":" + qgetenv("PATH")).toUtf8().constData(), 1);
    XdgEmailClient client;
    setMailClient(&client);
    TErgoStudy* study = hourLongStressTest();
    auto view = pane(study);
    view->updateView();
    prepared(*view);
    for (auto _ : state)
        view->ToolButton23->click();
    setMailClient(nullptr);
    view.reset();
    database().closeStudy(study);
}
BENCHMARK(BM_EmailOfTheHourLongStudy)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs body over the pane of the hour-long study, its report prepared.
void overPreparedPane(const std::function<void(TFrameReportView&)>& body)
{
    TErgoStudy* study = hourLongStressTest();
    auto view = pane(study);
    view->updateView();
    prepared(*view);
    body(*view);
    view.reset();
    database().closeStudy(study);
}

// Each iteration starts from start, shown, then triggers the changes in order, the pane drawn after each as
// the screen would: the mean change is the iteration's time, the slowest the counter named slowestName.
void timeChanges(benchmark::State& state, TFrameReportView& view, const std::function<void()>& start,
                 const std::vector<QAction*>& changes, const char* slowestName)
{
    double slowest = 0;
    // The window's own picture, as the screen's backing store keeps it from one drawing to the next.
    QPixmap screen(view.size());
    for (auto _ : state) {
        start();
        view.render(&screen);  // the window shows where the changes start from
        QElapsedTimer all;
        all.start();
        for (QAction* change : changes) {
            QElapsedTimer one;
            one.start();
            change->trigger();
            view.render(&screen);
            benchmark::DoNotOptimize(screen);
            slowest = std::max(slowest, one.nsecsElapsed() / 1e6);
        }
        state.SetIterationTime(all.nsecsElapsed() / 1e9 / static_cast<double>(changes.size()));
    }
    state.counters[slowestName] = slowest;
}

// Every page turned to at page width in a 1920 x 1080 window: the mean turn, and the slowest (the heaviest
// page, a full-disclosure one).
void BM_PageTurnOfTheHourLongStudy(benchmark::State& state)
{
    overPreparedPane([&](TFrameReportView& view) {
        view.ActionPageWidth->trigger();
        const std::vector<QAction*> turns(static_cast<std::size_t>(view.frxPreview1->pageCount() - 1), view.ActionNext);
        timeChanges(
            state, view, [&] { view.ActionFirst->trigger(); }, turns, "slowest_turn_ms");
    });
}
BENCHMARK(BM_PageTurnOfTheHourLongStudy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The zoom stepped in from 0.1 to 2 and out again on the last page (full disclosure): the mean step, and
// the slowest.
void BM_ZoomStepOfTheHourLongStudy(benchmark::State& state)
{
    overPreparedPane([&](TFrameReportView& view) {
        view.ActionLast->trigger();
        std::vector<QAction*> steps(6, view.ActionZoomIn);
        steps.insert(steps.end(), 6, view.ActionZoomOut);
        timeChanges(
            state, view, [&] { view.frxPreview1->setZoomFactor(0.1); }, steps, "slowest_step_ms");
    });
}
BENCHMARK(BM_ZoomStepOfTheHourLongStudy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
