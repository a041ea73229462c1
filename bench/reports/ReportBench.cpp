// The report layer on one core, offscreen: the live strip page (13 leads of a
// 1000-Hz generator recording, 7.45 s, grid and pacemaker pulses) prepared and
// written to PDF; a 50-page report of texts and tables prepared and written;
// the longest single advance() of each; a strip page drawn into a
// 1920-pixel-wide picture; and the drawing-data text of one strip.
// Budgets: strip page prepared and written 150 ms (PDF page at most 1 MB);
// 50 pages prepared 200 ms, written 500 ms; longest advance 100 ms; the
// picture 50 ms.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>

#include "platform/LocalClock.h"
#include "platform/Translator.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/layer/ReportRenderer.h"
#include "reports/views/ReportViews.h"
#include "reports/views/SignalView.h"
#include "sample-studies/DisplayRecording.h"
#include "sample-studies/ReportSamples.h"
#include "study/ValueArray.h"

namespace {

// Times the report layer on one generated recording and on pages of text. StripSource writes the
// recording once, and stripSource() lends it to the strip benchmarks, which prepare, render or
// serialise a strip starting at second 12. The text benchmarks build their own TextsReport and
// need no recording. Figures other than the mean time, such as page counts, sizes and the longest
// advance(), are kept outside the loop and reported as counters after it.
struct StripSource {
    StripSource()
    {
        registerReportViews();
        displayrecording::Options options;
        options.seconds = 30;
        // The pulses lie 0.8 s apart and all fall within the strip, which runs from 12 to 19.45 s.
        options.pacemakerPulses = {12.3, 13.1, 13.9, 14.7, 15.5};
        recording = displayrecording::write(folder.path().toStdString(), options);
        // Writing at index getCount() appends, so the pulses keep their order.
        for (double t : recording.pacemakerPulses)
            pulses.setValue(pulses.getCount(), t);
    }
    // Lends plain pointers into this object, which must outlive every use of the result. The same
    // signal serves as both filtered and raw, and the mask switches on all 13 leads.
    reportsamples::LiveStripHandler::Source source()
    {
        return {recording.signal.get(), recording.signal.get(), recording.beats.get(), &pulses,
                std::vector<std::uint8_t>(13, 1)};
    }

    // Declared before recording, so the folder is removed only after the recording written into it
    // has been destroyed.
    QTemporaryDir folder;
    displayrecording::Recording recording;
    TValueArray pulses{0, "PACEMAKER_PULSES"};
};

StripSource& stripSource()
{
    // Built on the first call and kept until the program ends, so the pointers handed out by
    // source() stay valid across benchmarks.
    static StripSource source;
    return source;
}

void BM_StripPagePreparedAndWritten(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const PreparedReport report = reportsamples::preparedStripPage(stripSource().source(), 12);
        bytes = ReportPdfWriter::toPdf(report, "Tira").size();
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StripPagePreparedAndWritten)->Unit(benchmark::kMillisecond);

void BM_FiftyTextPagesPrepared(benchmark::State& state)
{
    std::size_t pages = 0;
    for (auto _ : state) {
        reportsamples::TextsReport texts(1950);
        pages = texts.prepare().pages.size();
    }
    // The count really produced, which shows when a layout change moves the report away from fifty
    // pages.
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_FiftyTextPagesPrepared)->Unit(benchmark::kMillisecond);

void BM_FiftyTextPagesWritten(benchmark::State& state)
{
    reportsamples::TextsReport texts(1950);
    // Prepared once ahead of the loop, so only the PDF writing is timed.
    const PreparedReport report = texts.prepare();
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = ReportPdfWriter::toPdf(report, "Textos").size();
    state.counters["pages"] = static_cast<double>(report.pages.size());
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FiftyTextPagesWritten)->Unit(benchmark::kMillisecond);

// The longest advance() of a preparation, in milliseconds.
double longestAdvance(ReportDefinition& definition)
{
    const Translator translator("/nonexistent");
    const ReportFormat format;
    const SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});
    ReportPreparation preparation(definition, translator, format, clock);
    double longest = 0;
    // Starts true so that advance() runs at least once; the last call, which returns false, is
    // timed as well.
    for (bool more = true; more;) {
        const auto start = std::chrono::steady_clock::now();
        more = preparation.advance();
        longest = std::max(longest,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return longest;
}

void BM_LongestAdvance(benchmark::State& state)
{
    // Kept across iterations, so the counters give the worst step of the whole run and not of its
    // last pass.
    double strip = 0, texts = 0;
    for (auto _ : state) {
        auto definition = reportsamples::liveStripPage();
        reportsamples::LiveStripHandler handler(stripSource().source(), 12, 7.45);
        // The definition holds only a pointer, so the handler has to live until longestAdvance()
        // returns.
        definition->handler = &handler;
        strip = std::max(strip, longestAdvance(*definition));
        reportsamples::TextsReport report(1950);
        texts = std::max(texts, longestAdvance(report.definition()));
    }
    state.counters["strip_ms"] = strip;
    state.counters["texts_ms"] = texts;
}
// A fixed count, since a maximum tends to grow with the number of passes and runs would otherwise
// not compare.
BENCHMARK(BM_LongestAdvance)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StripPageIntoPicture(benchmark::State& state)
{
    const PreparedReport report = reportsamples::preparedStripPage(stripSource().source(), 12);
    // The width of an A4 page, 210 mm, spread over 1920 pixels gives about 232.2 dpi; its 297 mm
    // of height then become 2715 pixels.
    const double dpi = 1920 / (210 / 25.4);
    QImage picture(1920, static_cast<int>(297 / 25.4 * dpi), QImage::Format_RGB32);
    // QImage takes its resolution in dots per metre: 232.2 / 0.0254 rounds to 9143.
    picture.setDotsPerMeterX(qRound(dpi / 0.0254));
    picture.setDotsPerMeterY(qRound(dpi / 0.0254));
    for (auto _ : state) {
        // Clears the previous page, and is part of the measured time. The painter below ends with
        // each iteration, so no painter is active on the picture when it is filled again.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        ReportRenderer::renderPage(report.pages[0], painter, dpi);
    }
}
BENCHMARK(BM_StripPageIntoPicture)->Unit(benchmark::kMillisecond);

void BM_StripDrawingDataText(benchmark::State& state)
{
    TfrxSignalView view(nullptr);
    view.setDuration(7.51);
    view.setStartTime(12);
    // A named copy keeps the lead mask alive for as long as the view is used.
    const auto source = stripSource().source();
    view.setSignal(source.filtered, source.raw, source.beats, nullptr, source.pacemakerPulses, source.leadMask);
    std::size_t bytes = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view.Diff());
        bytes = view.Persistidor.size();
        // Reads the drawing data back into a signal, so the time covers this parsing as well as
        // Diff().
        benchmark::DoNotOptimize(striptext::readSignal(view.Persistidor));
    }
    state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StripDrawingDataText)->Unit(benchmark::kMillisecond);

}  // namespace
