// The report pane over a study of a whole hour (see LongStudy.h) made a
// treadmill test with its full disclosure printed, on one core: from
// updateView to every page ready in the preview (budget 3 s, with the longest
// step between two progress updates, budget 100 ms); the e-mail from the
// click to xdg-email started, the PDF written (2.5 s).

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../BasicTypeLabels.h"
#include "../ui/OffscreenBenchMain.h"
#include "platform/MailClient.h"
#include "platform/qt/XdgEmailClient.h"
#include "reports/layer/PreparedReport.h"
#include "reports/pane/FrameReportView.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/LongStudy.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"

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

// Runs the event loop until the preparation ends; the longest pass between two progress updates, in ms.
double prepared(TFrameReportView& pane)
{
    double longest = 0;
    while (pane.isPreparing()) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, pass.nsecsElapsed() / 1e6);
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
    auto view = pane(study);
    double longestStep = 0;
    for (auto _ : state) {
        view->updateView();
        longestStep = std::max(longestStep, prepared(*view));
        benchmark::DoNotOptimize(view->grab());
    }
    state.counters["pages"] = static_cast<double>(view->preparedReport().pages.size());
    state.counters["longest_step_ms"] = longestStep;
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

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
