// What every graphic report object shares: the common start of its drawing,
// the placeholder picture, the drawing-data text and the copies.

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "reports/layer/ReportBuilder.h"
#include "reports/layer/ReportViewRegistry.h"
#include "reports/support/RecordingCanvas.h"
#include "reports/support/StripSignal.h"
#include "reports/views/EcgView.h"
#include "reports/views/ReportViews.h"
#include "reports/views/SignalView.h"
#include "support/TraceLines.h"

namespace custom_graphic_view_test {

namespace {

const ViewFrame kFrame{QRect(10, 20, 710, 400), 1, 1, true};

// Each lead and nearly every neighbouring sample gets a different count, so a swapped lead or a
// shifted sample changes the drawing. Lead 1, sample 805: 805 % 800 = 5 is below 40, hence 600 + 7
// + 805 % 13 = 619.
int wave(int lead, int j)
{
    return (j % 800 < 40 ? 600 : -20) + 7 * lead + j % 13;
}

// A strip filled by the setters from a recording with beats, pulses and a clipped stretch.
template <typename View>
std::unique_ptr<View> filledStrip(StripSignal& recording)
{
    auto view = std::make_unique<View>(nullptr);
    view->name = "Strip";
    view->bounds = QRectF(0, 0, 710, 400);
    // The strip covers 1.5 s to 5.5 s of the recording, so it has neither the first nor the last
    // sample in it.
    view->setDuration(4);
    view->setStartTime(1.5);
    view->setTimeOrigin(46086.395);
    view->showPacemakerMarks = true;
    view->setSignal(&recording.filtered, &recording.rawSignal, &recording.beats, nullptr, &recording.pulses,
                    recording.allLeads());
    return view;
}

std::unique_ptr<StripSignal> recordingWithEverything()
{
    // Only the raw signal is clipped, on lead 1 from sample 2001 to 2099, which lies inside the
    // strip of filledStrip. 3000 is above 2047, the largest signed 12-bit count; the filtered
    // signal keeps the plain wave.
    auto recording = std::make_unique<StripSignal>(
        3, 8, wave, 12, [](int lead, int j) { return lead == 1 && j > 2000 && j < 2100 ? 3000 : 0; });
    for (double t : {1.0, 1.8, 2.6, 3.4, 4.2, 5.0})
        recording->addBeat(t, 0.8);
    // Only 2.0 and 3.0 fall inside the strip of 1.5 s to 5.5 s; 1.0 comes before it and 9.0 even
    // after the 8 s of the recording.
    for (double t : {1.0, 2.0, 3.0, 9.0})
        recording->pulses.setValue(recording->pulses.getCount(), t);
    return recording;
}

std::vector<CanvasCall> drawn(ReportView& view, const ViewFrame& frame = kFrame)
{
    // A new canvas for each drawing, so the list holds the calls of that one alone and two
    // drawings can be compared from their first call.
    RecordingCanvas canvas;
    view.draw(canvas, frame);
    return canvas.calls;
}

bool sameCalls(const std::vector<CanvasCall>& a, const std::vector<CanvasCall>& b)
{
    // The sizes are compared first, which keeps b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].a != b[i].a || a[i].b != b[i].b || a[i].text != b[i].text ||
            !(a[i].pen == b[i].pen) || !(a[i].font == b[i].font) || a[i].points != b[i].points)
            return false;
    }
    return true;
}

TEST(CustomGraphicViewTest, TheBaseDrawsAFramedDiagonalInsideItsClipInMillimetresOfTheReportUnit)
{
    TfrxCustomGraphicView view(nullptr);
    // The object's place on the page differs on purpose from the frame it is drawn in: the
    // millimetres must come from bounds, the canvas points from the frame. 37.795 × 25.4 / 96 is
    // 9.99993, hence the wider tolerance for left and top.
    view.bounds = QRectF(37.795, 75.59, 710, 400);
    RecordingCanvas canvas;
    view.draw(canvas, kFrame);
    ASSERT_EQ(canvas.calls.size(), 6u);
    EXPECT_EQ(canvas.calls[0].kind, CanvasCall::SaveClip);
    EXPECT_EQ(canvas.calls[1].kind, CanvasCall::IntersectClip);
    EXPECT_EQ(canvas.calls[1].a, QPoint(10, 20));
    // The far corner is origin plus size, 10 + 710 and 20 + 400. QRect::bottomRight() would give
    // one less in each direction.
    EXPECT_EQ(canvas.calls[1].b, QPoint(720, 420));
    EXPECT_EQ(canvas.calls[2].kind, CanvasCall::Rectangle);
    EXPECT_EQ(canvas.calls[2].a, QPoint(10, 20));
    EXPECT_EQ(canvas.calls[2].b, QPoint(720, 420));
    EXPECT_EQ(canvas.calls[2].pen.color, QColor(Qt::red));
    EXPECT_TRUE(canvas.calls[2].brush.clear);
    const std::vector<CanvasSegment> lines = canvas.segments();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].from, QPoint(10, 20));
    EXPECT_EQ(lines[0].to, QPoint(720, 420));
    EXPECT_EQ(canvas.calls[5].kind, CanvasCall::RestoreClip);
    // 96 units to the inch: a 710-unit object is 187.85 mm wide.
    EXPECT_NEAR(view.mmLeft, 10, 1e-3);
    EXPECT_NEAR(view.mmTop, 20, 1e-3);
    EXPECT_NEAR(view.mmWidth, 710 * 25.4 / 96, 1e-9);
    EXPECT_NEAR(view.mmHeight, 400 * 25.4 / 96, 1e-9);
}

TEST(CustomGraphicViewTest, TheFontIsEightPointsOnPaperAndFollowsTheScaleOnScreen)
{
    struct Case {
        bool printing;
        double scaleY;
        int pointSize, pixelHeight;
    };
    // On screen the expected height is ten times the scale, truncated, negative and at least one
    // pixel: 2.55 gives 25.5 and so -25, while 0.05 gives 0.5 and is held at -1 instead of 0. In
    // print the pixel height is 0 and the point size counts.
    const Case cases[] = {
        {true, 6.25, 8, 0}, {false, 1.0, 8, -10}, {false, 2.55, 8, -25}, {false, 0.05, 8, -1}, {false, 0.1, 8, -1}};
    for (const Case& c : cases) {
        TfrxCustomGraphicView view(nullptr);
        RecordingCanvas canvas;
        view.draw(canvas, {QRect(0, 0, 100, 100), c.scaleY, c.scaleY, c.printing});
        // The base object writes no text, so the font is read from the one it had set when it drew
        // its rectangle.
        const CanvasFont font = canvas.callsOf(CanvasCall::Rectangle).at(0).font;
        EXPECT_EQ(font.family, "Arial");
        EXPECT_EQ(font.pixelHeight, c.pixelHeight) << c.scaleY;
        if (c.printing) {
            EXPECT_EQ(font.pointSize, c.pointSize);
        }
    }
}

TEST(CustomGraphicViewTest, TheRegistryMakesBothStripClassesByName)
{
    // Has to come before the builder is asked for views, since it makes them by class name.
    registerReportViews();
    ReportBuilder builder;
    ReportBand& band = builder.band(builder.page("Page1"), BandKind::Body, "Body", 100);
    ReportView& ecg = builder.view(band, "TfrxEcgView", "Ecg", {0, 0, 100, 50});
    ReportView& strip = builder.view(band, "TfrxSignalView", "Strip", {0, 50, 100, 50});
    EXPECT_NE(dynamic_cast<TfrxEcgView*>(&ecg), nullptr);
    EXPECT_NE(dynamic_cast<TfrxSignalView*>(&strip), nullptr);
    EXPECT_EQ(strip.band(), &band);
    // The registry answers an unknown name with null, whereas the builder turns it into an
    // exception.
    EXPECT_EQ(reportViewRegistry().createView("TfrxNoSuchView", band), nullptr);
    EXPECT_THROW(builder.view(band, "TfrxNoSuchView", "Other", {}), Exception);
}

template <typename View>
void checkRoundTrip()
{
    auto recording = recordingWithEverything();
    auto original = filledStrip<View>(*recording);
    original->EstaVacio = false;  // filled by its setters
    // Diff() also fills Persistidor, so it has to run before that text is checked or copied below.
    const std::string diff = original->Diff();
    ASSERT_FALSE(original->Persistidor.empty());
    EXPECT_TRUE(diff.ends_with(" Persistidor=\"" + original->Persistidor + "\""));

    View fresh(nullptr);
    // The bounds are copied by hand; the text is only relied on for the drawing data.
    fresh.bounds = original->bounds;
    fresh.Persistidor = original->Persistidor;
    const std::vector<CanvasCall> expected = drawn(*original);
    EXPECT_TRUE(sameCalls(drawn(fresh), expected));
    // Compared after the drawing above, because fresh parses its text at its first drawing and has
    // only defaults before.
    EXPECT_EQ(fresh.data(), original->data());
    EXPECT_TRUE(original->data().hasSaturation);
    // Two empty drawings would also be equal; the count and the saturation flag prove that there
    // was something to compare.
    EXPECT_GT(expected.size(), 1000u);
}

TEST(CustomGraphicViewTest, AnObjectReadFromTheTextOfAnotherDrawsTheSame)
{
    checkRoundTrip<TfrxEcgView>();
    checkRoundTrip<TfrxSignalView>();
}

TEST(CustomGraphicViewTest, DiffEndsWithTheTextAttributeAlsoWhenItIsEmpty)
{
    TfrxCustomGraphicView view(nullptr);
    view.name = "Vista";
    const std::string diff = view.Diff();
    EXPECT_TRUE(diff.starts_with(" Name=\"Vista\"")) << diff;
    EXPECT_TRUE(diff.ends_with(" Persistidor=\"\"")) << diff;
}

TEST(CustomGraphicViewTest, AnEmptyTextKeepsTheDefaultsAndATextIsParsedOnlyAtTheFirstDrawing)
{
    TfrxSignalView empty(nullptr);
    const std::vector<CanvasCall> nothing = drawn(empty);
    EXPECT_EQ(nothing.size(), 3u);  // the clip saved, intersected and restored
    EXPECT_EQ(empty.data(), StripData());
    EXPECT_EQ(empty.data().duration, 10);
    EXPECT_EQ(empty.data().amplitudeScale, 1);
    EXPECT_FALSE(empty.twoColumns);
    EXPECT_TRUE(empty.saturationLabel.isEmpty());

    auto recording = recordingWithEverything();
    auto original = filledStrip<TfrxSignalView>(*recording);
    // Called for its effect on Persistidor; the returned string is not needed.
    original->Diff();
    TfrxSignalView fresh(nullptr);
    fresh.Persistidor = original->Persistidor;
    const std::vector<CanvasCall> first = drawn(fresh);
    EXPECT_FALSE(fresh.EstaVacio);
    // The text is replaced after the first drawing, so an object that parsed it a second time
    // would draw something else.
    fresh.Persistidor = "1 1 0 0 0 ";  // never read again
    EXPECT_TRUE(sameCalls(drawn(fresh), first));
}

TEST(CustomGraphicViewTest, AMalformedTextLeavesTheObjectEmptyAndIsTraced)
{
    auto recording = recordingWithEverything();
    auto original = filledStrip<TfrxEcgView>(*recording);
    original->Diff();
    // In place before the drawing, which is when the text gets parsed and the message written.
    const TraceLines trace;
    TfrxEcgView fresh(nullptr);
    fresh.name = "Roto";
    // Half a text breaks off in the middle of the data. What was read up to there must not stay
    // behind: the data equal the defaults and only the three clip calls are drawn.
    fresh.Persistidor = original->Persistidor.substr(0, original->Persistidor.size() / 2);
    EXPECT_EQ(drawn(fresh).size(), 3u);
    EXPECT_EQ(fresh.data(), StripData());
    EXPECT_TRUE(trace.has("TfrxEcgView 'Roto': datos de dibujo mal formados"));
}

TEST(CustomGraphicViewTest, ACloneOwnsItsDataAndDrawsAfterTheRecordingIsGone)
{
    std::unique_ptr<ReportView> copy;
    std::vector<CanvasCall> expected;
    {
        auto recording = recordingWithEverything();
        auto original = filledStrip<TfrxSignalView>(*recording);
        original->twoColumns = true;
        original->saturationLabel = "Presencia de señal saturada";
        // The copy is taken before the original has been drawn, and the recording and the original
        // are both destroyed at the closing brace. The drawing further down therefore works only
        // if the copy holds its own samples, beats and pulses.
        copy = original->clone();
        expected = drawn(*original);
    }
    EXPECT_EQ(copy->className(), "TfrxSignalView");
    EXPECT_TRUE(sameCalls(drawn(*copy), expected));
    // Shows that the label is part of the expected drawing, so the comparison above covers it too.
    EXPECT_NE(std::find_if(expected.begin(), expected.end(),
                           [](const CanvasCall& call) { return call.text == "Presencia de señal saturada"; }),
              expected.end());
}

}  // namespace

}  // namespace custom_graphic_view_test
