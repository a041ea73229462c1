// The full-disclosure object: its setters' limits, the row clock times, rows
// drawn as polylines or as min/max columns, the decimation, pacemaker marks,
// pages too short for a row, and its drawing-data text.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "reports/codec/DrawingDataWriter.h"
#include "reports/support/RecordingCanvas.h"
#include "reports/support/StripSignal.h"
#include "reports/views/FullDisclosureView.h"

namespace full_disclosure_view_test {

namespace {

constexpr int kX = 10, kY = 20;

struct Page {
    std::vector<std::int16_t> samples;
    int rows = 2;
    double rowSeconds = 10;
    std::vector<double> pulses;
    bool marks = false;
    double start = 0;
    double origin = 0;
};

// A page as its drawing-data text gives it: one lead, 12 bits, height factor 2.5.
std::unique_ptr<TfrxFullDisclosureView> pageView(const Page& page)
{
    DrawingDataWriter out;
    out.integer(1);
    out.integer(static_cast<std::int64_t>(page.samples.size()));
    for (std::int16_t sample : page.samples)
        out.integer(sample);
    out.integer(static_cast<std::int64_t>(page.pulses.size()));
    for (double pulse : page.pulses)
        out.real(pulse);
    out.integer(10);
    out.integer(12);
    for (double value : {-5.12, 5.12, page.start, page.rowSeconds})
        out.real(value);
    out.integer(page.rows);
    out.real(2.5);
    out.boolean(page.marks);
    out.real(page.origin);
    auto view = std::make_unique<TfrxFullDisclosureView>(nullptr);
    view->bounds = QRectF(0, 0, 400, 400);
    view->Persistidor = out.bytes();
    return view;
}

RecordingCanvas drawn(TfrxFullDisclosureView& view, int width = 400, int height = 400)
{
    RecordingCanvas canvas;
    view.draw(canvas, {QRect(kX, kY, width, height), 1, 1, true});
    return canvas;
}

std::vector<CanvasSegment> traceLines(const RecordingCanvas& canvas)
{
    std::vector<CanvasSegment> found;
    for (const CanvasSegment& s : canvas.segments())
        if (s.pen.width == 1 && s.pen.color == QColor(Qt::black)) found.push_back(s);
    return found;
}

TEST(FullDisclosureViewTest, SettersIgnoreRowsAndDurationsThatCannotMakeAPage)
{
    TfrxFullDisclosureView view(nullptr);
    EXPECT_EQ(view.rowDuration(), 30);
    EXPECT_EQ(view.rowCount(), 40);
    EXPECT_EQ(view.amplitudeScale(), 2.5);
    view.setRowDuration(5);
    view.setRowCount(0);
    EXPECT_EQ(view.rowDuration(), 30);
    EXPECT_EQ(view.rowCount(), 40);
    view.setRowCount(-3);
    view.setRowDuration(10);
    EXPECT_EQ(view.rowCount(), 40);
    EXPECT_EQ(view.rowDuration(), 10);
}

TEST(FullDisclosureViewTest, RowsAreLabelledFromTheNextTenSecondsOnInSilver)
{
    // The recording starts at midnight; the page 3 s later.
    Page page;
    page.samples.assign(90 * 10, 0);
    page.rows = 3;
    page.rowSeconds = 30;
    page.start = 3;
    page.origin = 46086.0;
    auto view = pageView(page);
    const RecordingCanvas canvas = drawn(*view, 400, 300);
    const auto texts = canvas.texts();
    ASSERT_EQ(texts.size(), 4u);  // the date, then one time per row
    EXPECT_EQ(texts[0].a, QPoint(kX + static_cast<int>(1.3 * 48), kY));
    EXPECT_EQ(texts[1].text, "00:00:10");
    EXPECT_EQ(texts[2].text, "00:00:40");
    EXPECT_EQ(texts[3].text, "00:01:10");
    EXPECT_EQ(texts[2].a, QPoint(kX + 5, kY + 100));
    EXPECT_EQ(texts[1].font.color, QColor(0xC0, 0xC0, 0xC0));
    EXPECT_TRUE(texts[1].font.bold);

    // Without a clock origin the rows count from the recording start, and there is no date.
    page.origin = 0;
    auto fromStart = pageView(page);
    EXPECT_EQ(drawn(*fromStart, 400, 300).texts()[0].text, "00:00:10");
}

TEST(FullDisclosureViewTest, ShortRowsArePolylinesWithAPointEveryFourPixels)
{
    // 100 samples a row on 400 pixels; each row runs on to the next row's first sample.
    Page page;
    for (int k = 0; k < 200; ++k)
        page.samples.push_back(static_cast<std::int16_t>(k % 2 == 0 ? 0 : 80));
    auto view = pageView(page);
    const auto lines = traceLines(drawn(*view));
    ASSERT_EQ(lines.size(), 100u + 99u);
    // Mean 40; offset (s − 40) × 128000 >> 20: ±4 pixels around the lane centre at 100 and 300.
    EXPECT_EQ(lines[0].from, QPoint(kX, kY + 100 + 5));
    EXPECT_EQ(lines[0].to, QPoint(kX + 4, kY + 100 - 4));
    EXPECT_EQ(lines[1].to, QPoint(kX + 8, kY + 100 + 5));
    EXPECT_EQ(lines[99].to, QPoint(kX + 400, kY + 100 + 5));
    EXPECT_EQ(lines[100].from, QPoint(kX, kY + 300 + 5));
}

TEST(FullDisclosureViewTest, LongRowsAreDecimatedIntoColumnsSharingTheirBoundarySample)
{
    // 30,000 samples into 1000 columns: q = 30, every second sample read.
    std::vector<std::int16_t> ramp(30000);
    std::iota(ramp.begin(), ramp.end(), 0);
    const auto columns = TfrxFullDisclosureView::decimate(ramp.data(), 30000, 1000);
    ASSERT_EQ(columns.size(), 1000u);
    EXPECT_EQ(columns[0], std::make_pair(0, 28));
    EXPECT_EQ(columns[1], std::make_pair(28, 59));
    EXPECT_EQ(columns[2], std::make_pair(59, 89));
    // Up to 16 samples a column every sample is read; a rest spreads over the columns.
    const auto dense = TfrxFullDisclosureView::decimate(ramp.data(), 35, 10);
    EXPECT_EQ(dense[0], std::make_pair(0, 2));
    EXPECT_EQ(dense[1], std::make_pair(2, 6));
    EXPECT_TRUE(TfrxFullDisclosureView::decimate(ramp.data(), 9, 10).empty());
    EXPECT_TRUE(TfrxFullDisclosureView::decimate(ramp.data(), 0, 0).empty());

    // Drawn: one vertical line per column, or one pixel where the column is flat.
    Page page;
    page.rows = 1;
    page.samples.assign(4000, 0);
    for (int k = 2000; k < 4000; ++k)
        page.samples[k] = static_cast<std::int16_t>(k % 2 == 0 ? 200 : -200);
    auto view = pageView(page);
    const RecordingCanvas canvas = drawn(*view);
    EXPECT_EQ(canvas.callsOf(CanvasCall::Pixel).size(), 200u);
    EXPECT_EQ(traceLines(canvas).size(), 200u);
}

TEST(FullDisclosureViewTest, APulseAtTheEndOfARowIsMarkedAtItsRightEdge)
{
    Page page;
    page.samples.assign(200, 0);
    page.pulses = {2.5, 10.0, 15};
    page.marks = true;
    auto view = pageView(page);
    std::vector<CanvasSegment> marks;
    for (const CanvasSegment& s : drawn(*view).segments())
        if (s.pen.width == 3) marks.push_back(s);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].from, QPoint(kX + 100, kY + 100 - 50));
    EXPECT_EQ(marks[0].to, QPoint(kX + 100, kY + 100 + 50));
    EXPECT_EQ(marks[1].from.x(), kX + 400);
    EXPECT_EQ(marks[1].from.y(), kY + 50);
    EXPECT_EQ(marks[2].from, QPoint(kX + 200, kY + 300 - 50));
    EXPECT_EQ(marks[0].pen.color, QColor(0x80, 0x80, 0x80));

    page.marks = false;
    auto unmarked = pageView(page);
    for (const CanvasSegment& s : drawn(*unmarked).segments())
        EXPECT_NE(s.pen.width, 3);
}

// A recording shorter than one sample a row must not divide by zero.
TEST(FullDisclosureViewTest, APageWithoutASampleARowDrawsTheFrameAndTimesOnly)
{
    Page page;
    page.rows = 40;
    page.samples.assign(10, 5);
    auto view = pageView(page);
    const RecordingCanvas canvas = drawn(*view);
    EXPECT_TRUE(traceLines(canvas).empty());
    EXPECT_TRUE(canvas.callsOf(CanvasCall::MoveTo).empty());
    EXPECT_EQ(canvas.texts().size(), 40u);
}

TEST(FullDisclosureViewTest, SetSignalTakesThePageOfOneChannelAndTheTextCarriesIt)
{
    StripSignal recording(3, 30, [](int lead, int j) { return lead * 1000 + j % 500; });
    for (double t : {1.0, 5.0, 12.0, 25.0})
        recording.pulses.setValue(recording.pulses.getCount(), t);
    TfrxFullDisclosureView view(nullptr);
    view.bounds = QRectF(0, 0, 400, 400);
    view.setRowCount(2);
    view.setRowDuration(10);
    view.setStartTime(4);
    view.setTimeOrigin(46086.5);
    view.showPacemakerMarks = true;
    view.setSignal(recording.filtered, &recording.pulses, 2);
    ASSERT_EQ(view.samples().size(), 20000u);
    EXPECT_EQ(view.samples()[0], 2000 + 4000 % 500);
    EXPECT_EQ(view.samples()[19999], 2000 + 23999 % 500);
    EXPECT_EQ(view.pacemakerPulses(), std::vector<double>({1.0, 5.0, 12.0}));

    // Past the recording's end the page reads 0; a channel the signal lacks reads 0 throughout.
    view.setStartTime(25);
    view.setSignal(recording.filtered, nullptr, 2);
    EXPECT_EQ(view.samples()[4999], 2000 + 29999 % 500);
    EXPECT_EQ(view.samples()[5000], 0);
    view.setSignal(recording.filtered, nullptr, 7);
    EXPECT_EQ(std::count(view.samples().begin(), view.samples().end(), 0), 20000);

    view.setStartTime(4);
    view.setSignal(recording.filtered, &recording.pulses, 1);
    view.Diff();
    TfrxFullDisclosureView read(nullptr);
    read.bounds = view.bounds;
    read.Persistidor = view.Persistidor;
    const RecordingCanvas fromText = drawn(read);
    EXPECT_EQ(read.samples(), view.samples());
    EXPECT_EQ(read.pacemakerPulses(), view.pacemakerPulses());
    EXPECT_EQ(read.startTime(), 4);
    EXPECT_EQ(read.rowDuration(), 10);
    EXPECT_EQ(read.rowCount(), 2);
    EXPECT_EQ(read.timeOrigin(), 46086.5);
    EXPECT_TRUE(read.showPacemakerMarks);
    RecordingCanvas fromCopy;
    view.clone()->draw(fromCopy, {QRect(kX, kY, 400, 400), 1, 1, true});
    EXPECT_EQ(fromCopy.calls.size(), fromText.calls.size());
}

}  // namespace

}  // namespace full_disclosure_view_test
