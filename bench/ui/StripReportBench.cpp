// The live window's strip page as an automatic print makes it inside a stage
// change, on the main thread: 13 leads of 7.45 s at 1000 Hz from the middle of
// a study of a whole hour (LongStudy.h), through the display filter with its
// three stages on, computed on demand from the study's signal; the page
// prepared, prepared and rendered into a PDF (budget 150 ms on one core), and
// prepared and handed to the window's printer, the main thread's part of a print.

#include <benchmark/benchmark.h>

#include <string>

#include "../BasicTypeLabels.h"
#include "../BenchDatabase.h"
#include "OffscreenBenchMain.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPrinting.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/LongStudy.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/filters/ECGFilter.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "ui/session/PageStripPrinter.h"
#include "ui/session/StripReport.h"
#include "ui/session/StripReportPrinter.h"

namespace {

// Prepares the page in every round; then renders it into a PDF (argument 1), hands it to the default
// printer (argument 2, by hand: a CUPS printer such as cups-pdf must be the default), or hands it to the
// window's printer, which renders the PDF on its printing thread (argument 3: the main thread's part).
void BM_StripPage(benchmark::State& state)
{
    installBasicTypeLabels();
    registerReportViews();
    BenchDatabase bench(localTempFolder());
    ergoDatabase = &bench.database();
    TErgoStudy* study = bench.database().openStudy(importLongStudy(bench.database()));
    for (int lead = 0; lead < 13; ++lead)
        study->getReportData()->setOption(("printLead(" + std::to_string(lead) + ")").c_str(), "true");
    TECGFilter filter(study->getSignal(), study->getBeatList());
    StripReport report(*study, filter);
    StripPrint moment{1800, 5.5f, 12, 0, "Impresión automática: 3º Esfuerzo", {}};
    const StripWindowState window{"km/h", "watts", 1805, 13, true, true, true};
    PageStripPrinter printer([](const PreparedReport& page) {
        benchmark::DoNotOptimize(ReportPdfWriter::toPdf(page, "Trazado de ECG"));
        return QString();
    });
    for (auto _ : state) {
        moment.page = report.prepare(moment, window);
        if (state.range(0) == 1) benchmark::DoNotOptimize(ReportPdfWriter::toPdf(moment.page, "Trazado de ECG"));
        if (state.range(0) == 2) {
            const QString failure = ReportPrinting::printOnDefaultPrinter(moment.page, "Trazado de ECG");
            if (!failure.isEmpty()) state.SkipWithError(failure.toUtf8().constData());
        }
        if (state.range(0) == 3) printer.print(moment);
    }
    printer.finish();
    bench.database().closeStudy(study);
    ergoDatabase = nullptr;
}
BENCHMARK(BM_StripPage)->ArgName("output")->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StripPage)->Name("BM_StripPageOnTheDefaultPrinter")->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
