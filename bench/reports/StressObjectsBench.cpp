// The stress-test report's graphic objects on one core, offscreen, at 600 dpi
// into a PDF page as the report's PDF draws them: a full-disclosure page of 5 minutes of one lead at
// 1000 Hz (40 rows of 7.5 s), a heart-rate trend of an hour (3600 points),
// the blood-pressure pairs of 20 readings and one averaged-beat cell.
// Budgets: full-disclosure page 150 ms, trend 10 ms, averaged-beat cell 1 ms. The cells are timed
// alone on a page and 28 to a page, as the averaged-beat page of seven leads and four stages holds
// them: most of a lone cell's time is the PDF's page, not the cell.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

#include "reports/codec/DrawingDataWriter.h"
#include "reports/layer/QPainterCanvas.h"
#include "reports/views/FullDisclosureView.h"
#include "reports/views/MinMaxTrendView.h"
#include "reports/views/SingleBeatView.h"
#include "reports/views/TrendView.h"
#include "signal/results/Trend.h"

namespace {

constexpr double kDeviceScale = 600.0 / 96;

// A beat-like wave of 1000-Hz counts.
int wave(int j)
{
    const int k = j % 800;
    return (k > 380 && k < 420 ? 900 - 45 * std::abs(k - 400) : 0) + (j % 37) - 18;
}

ViewFrame frameOf(const ReportObject& object)
{
    return {QRect(0, 0, static_cast<int>(object.bounds.width() * kDeviceScale),
                  static_cast<int>(object.bounds.height() * kDeviceScale)),
            kDeviceScale, kDeviceScale, true};
}

// Drawn on the pages of one PDF at 600 dpi, as the report's PDF draws them (the fonts are
// embedded once, when the document ends, outside the timing), perPage objects to a page as the
// report's page holds them: a page of its own costs more than a small object.
void drawRepeatedly(benchmark::State& state, ReportView& view, int perPage = 1)
{
    const ViewFrame frame = frameOf(view);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(600);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&pdf);
    int drawn = 0;
    for (auto _ : state) {
        {
            QPainterCanvas canvas(painter);
            view.draw(canvas, frame);
        }
        if (++drawn % perPage == 0) pdf.newPage();
    }
    painter.end();
}

void BM_FullDisclosurePage(benchmark::State& state)
{
    const int samples = 300'000;
    DrawingDataWriter out;
    out.integer(1);
    out.integer(samples);
    for (int j = 0; j < samples; ++j)
        out.integer(wave(j));
    out.integer(0);
    out.integer(1000);
    out.integer(12);
    for (double value : {-5.12, 5.12, 0.0, 7.5})
        out.real(value);
    out.integer(40);
    out.real(2.5);
    out.boolean(false);
    out.real(46086.4);
    TfrxFullDisclosureView view(nullptr);
    view.bounds = QRectF(0, 0, 676.2, 895);
    view.Persistidor = out.bytes();
    drawRepeatedly(state, view);
}
BENCHMARK(BM_FullDisclosurePage)->Unit(benchmark::kMillisecond);

void BM_HeartRateTrend(benchmark::State& state)
{
    TTrend trend(1, "BPM_TREND");
    for (int t = 0; t < 3600; ++t)
        trend.add(t, 80 + 80 * std::sin(t / 600.0) * std::sin(t / 600.0) + t % 3);
    TfrxTrendView view(nullptr);
    view.bounds = QRectF(0, 0, 284, 144);
    view.setXRange(0, 3600.0 / 86400);
    view.setYRange(0, 200);
    view.setValueFormat("0");
    view.setTrend(0, trend);
    drawRepeatedly(state, view);
}
BENCHMARK(BM_HeartRateTrend)->Unit(benchmark::kMillisecond);

void BM_BloodPressurePairs(benchmark::State& state)
{
    TTrend systolic(1, "SYS_BP_TREND"), diastolic(2, "DIA_BP_TREND");
    for (int i = 0; i < 20; ++i) {
        systolic.add(180.0 * i, 120 + 3 * i);
        diastolic.add(180.0 * i, 80);
    }
    TfrxMinMaxTrendView view(nullptr);
    view.bounds = QRectF(0, 0, 284, 140);
    view.setXRange(0, 3600.0 / 86400);
    view.setYRange(0, 300);
    view.setSteps(60.0 / 86400, 50);
    view.setTrends(0, diastolic, systolic);
    drawRepeatedly(state, view);
}
BENCHMARK(BM_BloodPressurePairs)->Unit(benchmark::kMillisecond);

void BM_AveragedBeatCell(benchmark::State& state)
{
    std::vector<double> beat(800);
    for (int j = 0; j < 800; ++j)
        beat[j] = wave(j);
    TfrxSingleBeatView view(nullptr);
    view.bounds = QRectF(0, 0, 75, 113.4);
    view.setBeat(beat.data(), 800, 1000, 12, -5.12, 5.12, 1);
    drawRepeatedly(state, view, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_AveragedBeatCell)->Arg(1)->Arg(28)->Unit(benchmark::kMicrosecond);

}  // namespace
