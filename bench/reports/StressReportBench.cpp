// The stress-test report of a whole study on one core, offscreen, as the
// report pane makes it: a 60-minute and a 20-minute study (13 leads at
// 1000 Hz, Bruce held to the length; see LongStudy.h) with 20 events of 7 s
// marked for the report, every option on (complete events, two columns,
// averaged beats, full disclosure at 5 minutes per page, the three filters),
// a 2 kB conclusion, logo and signature. Prepared, then written to PDF; the
// longest single preparation step (wall and CPU); pages, PDF size and peak memory as
// counters. Budgets for the hour: prepared 1 s, written 2 s, 3 s together,
// longest step 100 ms, PDF 20 MB.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>

#include "../BasicTypeLabels.h"
#include "../ThreadCpuTime.h"
#include "platform/LocalClock.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/stress/FormErgoReport.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/LongStudy.h"
#include "sample-studies/ReportSamples.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"

namespace {

// One study of the length, opened and set up as the report pane finds it, and the holder readied for it.
class ReportedStudy {
public:
    explicit ReportedStudy(int minutes)
    {
        ::setenv("OSTRELINE_COMMON_APPDATA", folder_.filePath("appdata").toUtf8().constData(), 1);
        ::setenv("OSTRELINE_REGISTRY", folder_.filePath("registry.ini").toUtf8().constData(), 1);
        registerReportViews();
        installBasicTypeLabels();
        SettingsStore settings;
        QImage picture(400, 150, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        for (const char* key : {"logo", "sign"}) {
            const QString path = folder_.filePath(QString(key) + ".png");
            picture.save(path);
            settings.writeConfig((std::string("institution/") + key).c_str(), path.toStdString().c_str());
        }
        settings.writeConfig("institution/printSign", "1");
        database_ = std::make_unique<TVclErgoDatabase>();
        study_ = database_->openStudy(importLongStudy(*database_, minutes));
        study_->analyze(nullptr);
        TErgoEventList& events = *study_->getEventList();
        for (int i = 0; i < 20; ++i) {
            TErgoEvent& event = *events.addEvent();
            event.setPosition((i + 0.5) * minutes * 60 / 20);
            event.setDuration(7);
            event.setDescription(("Evento " + std::to_string(i + 1)).c_str());
            event.setShowReport(true);
        }
        TErgoReportData& options = *study_->getReportData();
        for (const char* key :
             {"printProtocolTable", "printSTLevelTable", "printSTSlopeTable", "printProtocolGraphic",
              "printSTLevelGraphic", "printSTSlopeGraphic", "printAveragedBeats", "printCompleteEvent",
              "printTwoColumns", "printFullDisclosure", "filterLineNotch", "filterLowPass", "filterBaseline"})
            options.setOption(key, "true");
        options.setOption("fullDisclosureMinutesPerPage", "5");
        for (int i = 0; i < 16; ++i)
            options.setOption(("printLead(" + std::to_string(i) + ")").c_str(), "true");
        std::string conclusion = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 )";
        while (conclusion.size() < 2048)
            conclusion += R"(Prueba {\b negativa} para isquemia a la frecuencia alcanzada, sin arritmias.\par )";
        study_->setInfo("conclusion", (conclusion + "}").c_str());
        report_ = std::make_unique<TFormErgoReport>(*database_);
    }
    ~ReportedStudy() { database_->closeStudy(study_); }

    TFormErgoReport& report()
    {
        report_->setStudy(*study_);
        return *report_;
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<TVclErgoDatabase> database_;
    TErgoStudy* study_ = nullptr;
    std::unique_ptr<TFormErgoReport> report_;
};

ReportedStudy& studyOf(int minutes)
{
    static ReportedStudy hour(60);
    static ReportedStudy twenty(20);
    return minutes == 60 ? hour : twenty;
}

double peakMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_StressReportPrepared(benchmark::State& state)
{
    ReportedStudy& study = studyOf(static_cast<int>(state.range(0)));
    std::size_t pages = 0;
    double longest = 0, longestCpu = 0;
    for (auto _ : state) {
        TFormErgoReport& report = study.report();
        const ReportFormat format;
        const SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});
        ReportPreparation preparation(report.activeReport(), report.reportTranslator(), format, clock);
        for (bool more = true; more;) {
            const auto start = std::chrono::steady_clock::now();
            const double startCpu = threadCpuMilliseconds();
            more = preparation.advance();
            longest = std::max(longest, millisecondsSince(start));
            longestCpu = std::max(longestCpu, threadCpuMilliseconds() - startCpu);
        }
        pages = preparation.result().pages.size();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["longest_step_ms"] = longest;
    state.counters["longest_step_cpu_ms"] = longestCpu;
    state.counters["peak_mb"] = peakMegabytes();
}
BENCHMARK(BM_StressReportPrepared)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StressReportWritten(benchmark::State& state)
{
    const PreparedReport report = reportsamples::prepare(studyOf(static_cast<int>(state.range(0))).report());
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = ReportPdfWriter::toPdf(report, "Informe").size();
    state.counters["pages"] = static_cast<double>(report.pages.size());
    state.counters["pdf_mb"] = bytes / 1e6;
    state.counters["peak_mb"] = peakMegabytes();
}
BENCHMARK(BM_StressReportWritten)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
