// The averages pane: its strip of stages by leads, the enlarged beat with its
// cursors and measurements, and the measurements it saves for the ECG report,
// on the fixture study and on averaged beats of known shape.

#include "ui/review/FrameAverageView.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"
#include "signal/core/Channel.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoResultSet.h"
#include "study/XmlFileErgoReportData.h"
#include "support/RecordingPaintDevice.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "ui/common/PaintBox.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/review/AverageBeatPlot.h"
#include "ui/review/FormStudy.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPaneFixture.h"
#include "ui/review/ReviewPanes.h"

namespace frame_average_view_test {

namespace {

using namespace averagecursors;

// The known-shape fixture's scale: 12 bits over ±5.34 mV.
constexpr double kRangeMv = 10.68;
constexpr int kBits = 12;
constexpr double kMvPerCount = kRangeMv / 4096;
constexpr double kMmPerCount = kMvPerCount * 10;

double counts(double mv)
{
    return std::round(mv / kMvPerCount);
}

// Samples of a lead at a time of the window (seconds from its start).
using Shape = std::function<double(double t)>;

// An isoelectric line, a P wave of 0.15 mV at 0.15 s, an R wave of 1.5 mV at
// 0.30 s, the ST segment 0.1 mV down from 0.37 s to 0.5 s, a T wave of 0.3 mV
// at 0.62 s. The initial cursors sit on P, R, the isoelectric line and the ST
// depression.
double knownBeat(double t)
{
    const auto bump = [t](double at, double sigma) { return std::exp(-(t - at) * (t - at) / (2 * sigma * sigma)); };
    double mv = 0.15 * bump(0.15, 0.012) + 1.5 * bump(0.30, 0.008) + 0.3 * bump(0.62, 0.025);
    if (t >= 0.37 && t < 0.5) mv -= 0.1;
    return counts(mv);
}

Shape scaled(double factor)
{
    return [factor](double t) { return std::round(knownBeat(t) * factor); };
}

// A study in memory: its averages set directly, so no filter changes them,
// and an empty recording at the same scale naming 13 leads.
class MemoryStudy {
public:
    MemoryStudy(int channels, int rateHz)
        : signal_(1000, 1000, 13, rateHz), averages_(1 << 14, 1 << 16, channels, rateHz), channels_(channels)
    {
        for (TSignal* s : {static_cast<TSignal*>(&signal_), static_cast<TSignal*>(&averages_)}) {
            s->setRange(-kRangeMv / 2, kRangeMv / 2);
            s->setBits(kBits);
        }
        const char* names[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "CM5"};
        for (int c = 0; c < 13; ++c)
            signal_.getChannel(c)->setName(names[c]);
        study.setSignal(&signal_);
        study.setAverages(&averages_);
    }

    // One window per shape, every lead alike but for its number added as a
    // step, so that a lead's row shows its own channel.
    void appendWindows(const std::vector<Shape>& shapes, int windowSamples, int startSample = 0)
    {
        const int rate = averages_.getSampleRate();
        for (const Shape& shape : shapes) {
            std::vector<std::vector<double>> leads(channels_, std::vector<double>(windowSamples));
            std::vector<const double*> perChannel;
            for (int c = 0; c < channels_; ++c) {
                for (int i = 0; i < windowSamples; ++i)
                    leads[c][i] = shape(static_cast<double>(i - startSample) / rate);
                perChannel.push_back(leads[c].data());
            }
            averages_.appendChannelData(perChannel.data(), windowSamples);
        }
    }

    // Seconds of a flat recording.
    void record(double seconds)
    {
        const int count = static_cast<int>(seconds * signal_.getSampleRate());
        const std::vector<short> flat(count, 0);
        std::vector<const short*> perChannel(13, flat.data());
        signal_.appendChannelData(perChannel.data(), count);
    }
    TSignal* recording() { return &signal_; }

    TErgoProtocol& protocol() { return *study.getProtocol(); }
    void addStages(std::initializer_list<int> phases, bool visible = true)
    {
        for (int phase : phases) {
            TErgoProtocolStage& stage = protocol().insertStage(protocol().getStageCount());
            stage.setPhase(phase);
            stage.setStageVisible(visible);
        }
    }

    TErgoStudy study;

private:
    TBufferedSignal<short> signal_;
    TBufferedSignal<double> averages_;
    int channels_;
};

// Mouse moves over the enlarged view, with or without the left button.
void moveMouse(QWidget& view, int x, bool leftDown)
{
    const QPointF at(x, view.height() / 2);
    QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton,
                      leftDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

class FrameAverageViewTest : public ::testing::Test {
protected:
    FrameAverageViewTest()
    {
        writeWindowTestSettings();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
    }
    ~FrameAverageViewTest() override
    {
        pane_.reset();
        ergoDatabase = nullptr;
    }

    TFrameAverageView& open(TErgoStudy& study, QSize size = {1600, 900})
    {
        pane_.reset();
        edits_ = std::make_unique<StudyEdits>(study, *database);
        pane_ = std::make_unique<TFrameAverageView>(nullptr, &study);
        pane_->setEdits(*edits_);
        pane_->resize(size);
        pane_->show();
        return *pane_;
    }
    TFrameAverageView& pane() { return *pane_; }
    PaintBox& view() { return *pane_->pbAverageBeat; }

    int cursorX(int cursor) { return static_cast<int>(view().width() * pane().cursors()[cursor].position / 0.8); }

    // Catches the cursor with the mouse and drags it to the time of the window.
    void drag(int cursor, double seconds)
    {
        moveMouse(view(), cursorX(cursor), false);
        ASSERT_EQ(pane().activeCursor(), cursor);
        moveMouse(view(), static_cast<int>(std::lround(seconds * view().width() / 0.8)), true);
    }

    double value(int measurement) const { return pane_->measurements()[measurement].value; }
    // The measurement as the save stores it.
    std::string milliseconds(int measurement) const { return numbertext::formatC("%0.0f", value(measurement) * 1000); }

    // The texts of the enlarged view, as drawn.
    std::unique_ptr<RecordingPaintDevice> viewTexts()
    {
        auto device = std::make_unique<RecordingPaintDevice>(view().size());
        QPainter painter(device.get());
        pane().drawAverageBeat(painter, view().size());
        return device;
    }

    std::unique_ptr<TVclErgoDatabase> database;
    std::unique_ptr<StudyEdits> edits_;
    std::unique_ptr<TFrameAverageView> pane_;
    ScriptedNotifier notifier;
};

enum Measure { PDuration, PRSegment, PR, QRS, STSegment, STLevel_, STSlope_, TDuration, STInt, QT, PAmp, RAmp, TAmp };

TEST_F(FrameAverageViewTest, AKnownBeatMeasuresItsIntervalsAndAmplitudesUnderTheCursorsPlacedOnIt)
{
    MemoryStudy memory(13, 1000);
    memory.addStages({TErgoProtocolStage::REST});
    memory.appendWindows({knownBeat}, 800);
    open(memory.study);
    // The QRS cursors stand on the edges of the R wave (±24 ms of its 8 ms-wide bell), R on its peak,
    // Pf past the P wave; ISO, J and ST at the calipers of the manual ST the settings choose.
    const auto& cursors = pane().cursors();
    EXPECT_NEAR(cursors[R].position, 0.299, 1e-12);
    EXPECT_NEAR(cursors[QRSi].position, 0.27, 0.01);
    EXPECT_NEAR(cursors[QRSf].position, 0.33, 0.01);
    EXPECT_GT(cursors[Pf].position, 0.16);
    EXPECT_LT(cursors[Pf].position, cursors[QRSi].position);
    EXPECT_NEAR(cursors[ISO].position, 0.249, 1e-12);
    EXPECT_NEAR(cursors[J].position, 0.339, 1e-12);
    EXPECT_NEAR(cursors[ST].position, 0.419, 1e-12);
    EXPECT_NEAR(value(QRS), cursors[QRSf].position - cursors[QRSi].position, 1e-12);
    EXPECT_NEAR(value(RAmp), 15.0, 0.3);
    EXPECT_NEAR(value(STLevel_), -1.0, 2 * kMmPerCount);
    // J at 0.339 s on the line, ST at 0.419 s in the depression: 0.1 mV down in 80 ms.
    EXPECT_NEAR(value(STSlope_), counts(-0.1) * kMmPerCount / 0.08, 1e-6);

    const auto texts = viewTexts();
    const std::string qrs = numbertext::formatC("%0.3f seg.", value(QRS));
    for (const std::string& text : {std::string("ST = J + 80"), std::string("Int. QRS"), qrs, std::string("Nivel ST")})
        EXPECT_NE(texts->find(QString::fromStdString(text)), nullptr) << text;
    ASSERT_NE(texts->find("Amp. R"), nullptr);
    EXPECT_TRUE(texts->find("Amp. R")->bold);

    // Dragged onto the T wave, its cursors measure it; J past ST leaves no slope.
    drag(Ti, 0.52);
    drag(Tf, 0.72);
    drag(T, 0.62);
    EXPECT_NEAR(value(TAmp), 3.0, 2 * kMmPerCount);
    EXPECT_NEAR(value(TDuration), 0.20, 0.002);
    drag(J, 0.5);
    EXPECT_EQ(value(STSlope_), 0.0);
    EXPECT_LT(pane().cursors()[ST].position, pane().cursors()[J].position);
}

// An upright beat whose ST segment lies stMv off the line from the end of its
// QRS (0.33 s) to 0.43 s: the ST a test stores for it is stMv × 10 mm, read
// by the automatic ST just after the QRS or by the calipers 120 ms after the R
// wave. Halfway along, 0.22 s to 0.44 s, the line reads no ST at all.
Shape beatWithSt(double stMv)
{
    return [stMv](double t) {
        const auto bump = [t](double at, double sigma) { return std::exp(-(t - at) * (t - at) / (2 * sigma * sigma)); };
        double mv = 0.15 * bump(0.15, 0.012) + 1.5 * bump(0.30, 0.008) + 0.3 * bump(0.62, 0.025);
        if (t >= 0.33 && t < 0.43) mv += stMv;
        return counts(mv);
    };
}

TEST_F(FrameAverageViewTest, UntouchedCursorsReadTheStLevelTheStudyStoredForTheStage)
{
    // The settings of the other tests measure ST at the calipers.
    struct ManualAfterwards {
        ~ManualAfterwards() { ergoDatabase->writeConfig("process/STCalc", "manual"); }
    } restore;
    for (const char* method : {"manual", "auto"}) {
        SCOPED_TRACE(method);
        ergoDatabase->writeConfig("process/STCalc", method);
        MemoryStudy memory(13, 1000);
        memory.addStages({TErgoProtocolStage::REST, TErgoProtocolStage::EXERCISE, TErgoProtocolStage::RECOVERY});
        memory.appendWindows({beatWithSt(0), beatWithSt(-0.1), [](double) { return 0.0; }}, 800);
        // What the test stored: no ST at rest, 1 mm down in exercise, as the tables show them.
        TErgoResultSet& results = *memory.study.getResultSet();
        for (int lead = 0; lead < 12; ++lead) {
            results.stLevelPerStage(lead).setValue(0, 0.0);
            results.stLevelPerStage(lead).setValue(1, -1.0);
        }
        open(memory.study);
        for (int stage : {1, 0}) {
            SCOPED_TRACE(stage);
            pane().grid->setCurrentCell(1, stage);
            EXPECT_NEAR(value(STLevel_), results.stLevelPerStage(1).getValue(stage), 0.05);
        }
        // A flat beat has no QRS for the delineation: the view says where its cursors stand instead.
        pane().grid->setCurrentCell(1, 2);
        const bool automatic = std::string(method) == "auto";
        EXPECT_NE(viewTexts()->find(automatic ? "QRS no delineado: el ST automático no mide este latido; cursores en "
                                                "su lugar inicial"
                                              : "QRS no delineado: las ondas están en su lugar inicial"),
                  nullptr);
        pane_.reset();
    }
}

TEST(AverageCursorsTest, ACursorAtTheRightEdgeReadsTheWindowsLastSample)
{
    // 0.7996 s at 1000 Hz rounds to 800, one past an 800-sample window.
    std::vector<double> window(800, 0.0);
    window[799] = 100;
    std::array<Cursor, kCursorCount> cursors = initialCursors();
    cursors[R].position = 1999 * 0.8 / 2000;
    EXPECT_DOUBLE_EQ(measure(cursors, window, 1000, 1.0)[RAmp].value, 100);
    // Non-finite samples count 0, and an empty window measures 0.
    window.assign(800, std::numeric_limits<double>::quiet_NaN());
    for (const auto& m : measure(initialCursors(), window, 1000, 1.0))
        EXPECT_TRUE(std::isfinite(m.value)) << m.name;
    EXPECT_EQ(measure(initialCursors(), {}, 1000, 1.0)[RAmp].value, 0.0);
}

TEST_F(FrameAverageViewTest, ACursorDraggedToTheRightEdgeOfAWideViewReadsInsideTheWindow)
{
    MemoryStudy memory(13, 1000);
    memory.addStages({TErgoProtocolStage::REST, TErgoProtocolStage::EXERCISE});
    // The next stage's first sample is far above the window's last one.
    memory.appendWindows({[](double t) { return t >= 0.799 ? 400.0 : 0.0; }, [](double) { return 2000.0; }}, 800);
    open(memory.study, {2600, 900});
    ASSERT_GE(view().width(), 2000);
    drag(R, 0.8);
    EXPECT_EQ(pane().cursors()[R].position, (view().width() - 1) * 0.8 / view().width());
    EXPECT_NEAR(value(RAmp), 400 * kMmPerCount, 1e-9);
}

TEST_F(FrameAverageViewTest, HoveringNearACursorActivatesItAndTheSetsShowTheirCursors)
{
    MemoryStudy memory(13, 1000);
    memory.addStages({TErgoProtocolStage::REST});
    memory.appendWindows({knownBeat}, 800);
    open(memory.study);
    const int x = cursorX(R);
    moveMouse(view(), x + 4, false);
    EXPECT_EQ(pane().activeCursor(), -1);
    EXPECT_FALSE(view().testAttribute(Qt::WA_SetCursor));
    moveMouse(view(), x + 3, false);
    EXPECT_EQ(pane().activeCursor(), static_cast<int>(R));
    EXPECT_EQ(view().cursor().shape(), Qt::SizeHorCursor);
    EXPECT_TRUE(viewTexts()->find("R")->bold);
    EXPECT_FALSE(viewTexts()->find("QRSi")->bold);
    moveMouse(view(), x - 4, false);
    EXPECT_EQ(pane().activeCursor(), -1);

    const auto shown = [this] {
        std::vector<int> cursors;
        for (int c = 0; c < kCursorCount; ++c)
            if (pane().cursors()[c].shown) cursors.push_back(c);
        return cursors;
    };
    pane().btCursorsWave->click();
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(viewTexts()->find("ISO"), nullptr);
    pane().btCursorsST->click();
    EXPECT_EQ(shown(), (std::vector<int>{9, 10, 11}));
    EXPECT_TRUE(pane().btCursorsST->isChecked());
    EXPECT_FALSE(pane().btCursorsAll->isChecked());
    pane().btCursorsAll->click();
    EXPECT_EQ(shown().size(), 12u);
}

TEST_F(FrameAverageViewTest, ZoomStepsTheCellsBetweenItsLimits)
{
    MemoryStudy memory(13, 1000);
    memory.addStages({TErgoProtocolStage::REST});
    memory.appendWindows({knownBeat}, 800);
    open(memory.study);
    QTableWidget& grid = *pane().grid;
    const auto size = [&] { return std::make_pair(grid.rowHeight(0), grid.columnWidth(0)); };
    EXPECT_EQ(size(), std::make_pair(120, 80));
    for (int i = 0; i < 5; ++i)
        pane().ActionZoomIn->trigger();
    EXPECT_EQ(size(), std::make_pair(240, 160));
    for (int i = 0; i < 4; ++i)
        pane().ActionZoomOut->trigger();
    EXPECT_EQ(size(), std::make_pair(120, 80));
    for (int i = 0; i < 3; ++i)
        pane().ActionZoomOut->trigger();
    EXPECT_EQ(size(), std::make_pair(60, 40));
    EXPECT_EQ(grid.horizontalHeader()->height(), 20);
    EXPECT_EQ(grid.verticalHeader()->width(), 30);
}

TEST(AverageBeatPlotTest, SmallSquaresAreDotsInNarrowCellsAndDottedLinesInWideOnes)
{
    const QColor paper(Qt::white);
    const QColor lines(Qt::red);
    const auto cell = [&](int width) {
        QImage image(width, 150, QImage::Format_RGB32);
        image.fill(paper);
        QPainter painter(&image);
        averageplot::drawMillimetreGrid(painter, image.rect(), lines);
        return image;
    };
    // 80 wide: big squares of 20 pixels, small ones of 4.
    const QImage narrow = cell(80);
    EXPECT_EQ(narrow.pixelColor(4, 4), lines);
    EXPECT_EQ(narrow.pixelColor(6, 4), paper);
    EXPECT_EQ(narrow.pixelColor(4, 6), paper);
    for (int y = 0; y < 150; ++y)
        ASSERT_EQ(narrow.pixelColor(20, y), lines) << y;
    // 200 wide: big squares of 50, small ones of 10 as dotted lines.
    const QImage wide = cell(200);
    int marked = 0;
    for (int y = 0; y < 150; ++y)
        marked += wide.pixelColor(10, y) == lines;
    EXPECT_GT(marked, 150 / 4);
    EXPECT_LT(marked, 150 * 3 / 4);
    for (int y = 0; y < 150; ++y)
        ASSERT_EQ(wide.pixelColor(50, y), lines) << y;
}

TEST(AverageBeatPlotTest, NonFiniteSamplesAreDrawnAsGaps)
{
    const QColor paper(Qt::white);
    const QColor trace(Qt::black);
    for (double missing : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(missing);
        // A flat line on the middle row but for samples 100 to 199.
        std::vector<double> samples(400, 0.0);
        std::fill(samples.begin() + 100, samples.begin() + 200, missing);
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(paper);
        {
            QPainter painter(&image);
            averageplot::drawBeat(painter, image.rect(), samples, kRangeMv, kBits, trace);
        }
        EXPECT_EQ(image.pixelColor(50, 50), trace);
        EXPECT_EQ(image.pixelColor(98, 50), trace);
        EXPECT_EQ(image.pixelColor(200, 50), trace);
        EXPECT_EQ(image.pixelColor(350, 50), trace);
        // Nothing at all drawn over the missing samples, at any height.
        for (int x = 100; x < 200; ++x)
            for (int y = 0; y < image.height(); ++y)
                ASSERT_EQ(image.pixelColor(x, y), paper) << x << "," << y;
    }
}

TEST(AverageBeatPlotTest, ABeatIsMovedAndIfNeedBeDrawnSmallerToBeSeenWhole)
{
    // 400 pixels wide: two big squares of 100 pixels a millivolt, 200 pixels a millivolt.
    const QRect area(0, 0, 400, 200);
    const auto beat = [](double upMv, double downMv) {
        std::vector<double> samples(400, 0.0);
        samples[150] = counts(upMv);
        samples[160] = counts(-downMv);
        return samples;
    };
    struct Case {
        const char* what;
        std::vector<double> samples;
        bool moved;
        int gainDivisor;
    };
    const Case cases[] = {
        {"fits about the middle", beat(0.4, 0.3), false, 1},
        {"a tall R over a small S moves down", beat(0.8, 0.1), true, 1},
        {"a deep S under a small R moves up", beat(0.1, 0.8), true, 1},
        {"taller than the rectangle is drawn at half gain", beat(0.9, 0.5), false, 2},
        {"far taller is drawn smaller still", beat(6.0, 1.0), true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const averageplot::Placement placement = averageplot::fittingPlacement(area, c.samples, kRangeMv, kBits);
        EXPECT_EQ(placement.zeroDown != 0, c.moved);
        EXPECT_EQ(placement.gainDivisor, c.gainDivisor);
        for (double sample : c.samples) {
            const int y = averageplot::sampleY(area, sample, kRangeMv, kBits, placement);
            ASSERT_GE(y, area.top() + 2);
            ASSERT_LE(y, area.bottom() - 2);
        }
    }
    // A beat with nothing to draw keeps the standard placement.
    const std::vector<double> missing(400, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(averageplot::fittingPlacement(area, missing, kRangeMv, kBits).gainDivisor, 1);
}

TEST_F(FrameAverageViewTest, TheEnlargedViewTellsTheGainOfABeatDrawnSmallerToBeSeenWhole)
{
    MemoryStudy memory(13, 1000);
    memory.addStages({TErgoProtocolStage::REST, TErgoProtocolStage::EXERCISE});
    memory.appendWindows({scaled(0.25), scaled(4)}, 800);
    open(memory.study);
    const auto gainNote = [&]() -> QString {
        const auto texts = viewTexts();
        for (const RecordedText& text : texts->texts())
            if (text.text.startsWith("Latido a ")) return text.text;
        return {};
    };
    // An R wave of 0.375 mV fits the view at 10 mm/mV; one of 6 mV, more than 4000 pixels, does not.
    EXPECT_EQ(gainNote(), "");
    pane().grid->setCurrentCell(0, 1);
    const QString note = gainNote();
    EXPECT_TRUE(note.endsWith(" mm/mV para verlo entero")) << note.toStdString();
    const double gain = note.section(' ', 2, 2).toDouble();
    EXPECT_GT(gain, 0);
    EXPECT_LT(gain, 5);
}

TEST_F(FrameAverageViewTest, RowsAreTheLeadsWithCM5OnlyWhenAskedFor)
{
    // 12 channels have no CM5: every lead keeps its row.
    const struct {
        int channels;
        bool showCM5;
        int rows;
        const char* lastLead;
    } cases[] = {{13, false, 12, "V6"}, {13, true, 13, "CM5"}, {12, false, 12, "V6"}, {8, false, 8, "V2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + (c.showCM5 ? " with CM5" : ""));
        database->writeConfig("show/CM5", c.showCM5 ? "1" : "0");
        MemoryStudy memory(c.channels, 1000);
        memory.addStages({TErgoProtocolStage::REST});
        memory.appendWindows({knownBeat}, 800);
        QTableWidget& grid = *open(memory.study).grid;
        // Beside the header row, which is the table's header.
        ASSERT_EQ(grid.rowCount(), c.rows);
        EXPECT_EQ(grid.verticalHeaderItem(c.rows - 1)->text().toStdString(), c.lastLead);
    }
}

// Numbered as the interface's language numbers: "1º" in Spanish, "1." in English.
TEST_F(FrameAverageViewTest, StageModeNumbersTheColumnsOfEachPhase)
{
    MemoryStudy memory(13, 1000);
    memory.addStages({TErgoProtocolStage::REST});
    memory.addStages({TErgoProtocolStage::EXERCISE, TErgoProtocolStage::EXERCISE, TErgoProtocolStage::EXERCISE,
                      TErgoProtocolStage::EXERCISE});
    memory.addStages({TErgoProtocolStage::RECOVERY, TErgoProtocolStage::RECOVERY});
    const std::pair<const char*, QStringList> cases[] = {
        {"es",
         {"1º Reposo", "1º Esfuerzo", "2º Esfuerzo", "3º Esfuerzo", "4º Esfuerzo", "1º Recuperación",
          "2º Recuperación"}},
        {"en", {"1. Rest", "1. Exercise", "2. Exercise", "3. Exercise", "4. Exercise", "1. Recovery", "2. Recovery"}}};
    for (const auto& [language, expected] : cases) {
        SCOPED_TRACE(language);
        applicationTranslator().setLanguage(language);
        QTableWidget& grid = *open(memory.study).grid;
        applicationTranslator().setLanguage("es");
        QStringList titles;
        for (int column = 0; column < grid.columnCount(); ++column)
            titles << grid.horizontalHeaderItem(column)->text();
        // The lead column is the table's column 0: 8 columns in all.
        EXPECT_EQ(grid.columnCount() + 1, 8);
        EXPECT_EQ(titles, expected);
    }
}

// Every stage title reads whole in its cell at the pane's first zoom, as the header lays it out: the label's
// room inside the cell's margins and frame holds the text, so nothing is elided.
TEST_F(FrameAverageViewTest, EachStageTitleFitsItsCellWhole)
{
    MemoryStudy memory(13, 1000);
    memory.addStages({TErgoProtocolStage::REST, TErgoProtocolStage::EXERCISE, TErgoProtocolStage::RECOVERY,
                      TErgoProtocolStage::RECOVERY});
    for (const char* language : {"es", "en"}) {
        SCOPED_TRACE(language);
        applicationTranslator().setLanguage(language);
        TFrameAverageView& view = open(memory.study, {1200, 700});
        applicationTranslator().setLanguage("es");
        QHeaderView& header = *view.grid->horizontalHeader();
        ASSERT_EQ(header.count(), 4);
        for (int column = 0; column < header.count(); ++column) {
            const QString title = view.grid->horizontalHeaderItem(column)->text();
            SCOPED_TRACE(title.toStdString());
            QStyleOptionHeader option;
            option.initFrom(&header);
            option.rect = QRect(0, 0, header.sectionSize(column), header.height());
            option.section = column;
            option.text = title;
            const QRect label = header.style()->subElementRect(QStyle::SE_HeaderLabel, &option, &header);
            EXPECT_LE(option.fontMetrics.horizontalAdvance(title), label.width());
            EXPECT_EQ(option.fontMetrics.elidedText(title, header.textElideMode(), label.width()), title);
        }
        // The columns stay alike, so the beats compare.
        EXPECT_EQ(header.sectionSize(0), header.sectionSize(2));
    }
}

TEST_F(FrameAverageViewTest, RampColumnsShowAndMeasureTheVisibleStagesTheyAreTitledAfter)
{
    MemoryStudy memory(13, 1000);
    memory.protocol().setMode(TErgoProtocol::RAMP);
    memory.addStages({TErgoProtocolStage::REST, TErgoProtocolStage::EXERCISE}, false);
    memory.addStages({TErgoProtocolStage::EXERCISE});
    memory.addStages({TErgoProtocolStage::EXERCISE}, false);
    memory.addStages({TErgoProtocolStage::RECOVERY});
    // Stage j's R wave is j + 1 times the known one.
    memory.appendWindows({scaled(1), scaled(2), scaled(3), scaled(4), scaled(5)}, 800);
    QTableWidget& grid = *open(memory.study).grid;
    ASSERT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Esfuerzo");
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Recuperación");
    // The R wave stands over the mean of its QRS's ends, a little above the line.
    const double r = value(RAmp);
    EXPECT_NEAR(r, 3 * 15.0, 3 * 0.5);
    grid.setCurrentCell(0, 1);
    EXPECT_NEAR(value(RAmp), 5 * 15.0, 5 * 0.5);
}

TEST_F(FrameAverageViewTest, StoredWindowsAt500HzAreReadFromEachStagesSegment)
{
    // Three stored windows of 1900 samples, the beat's R wave at the fiducial
    // point 900 samples in: the segment from 750 on puts it at 0.30 s.
    MemoryStudy memory(13, 500);
    memory.addStages({TErgoProtocolStage::REST, TErgoProtocolStage::EXERCISE, TErgoProtocolStage::RECOVERY});
    memory.appendWindows({scaled(1), scaled(2), scaled(3)}, 1900, 750);
    memory.study.averagesFiltered = false;
    TFrameAverageView& shown = open(memory.study);
    EXPECT_TRUE(shown.lbFilterText->text().isEmpty());
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        shown.grid->setCurrentCell(0, column);
        EXPECT_NEAR(value(RAmp), (column + 1) * 15.0, (column + 1) * 0.5);
        EXPECT_NEAR(value(STLevel_), (column + 1) * -1.0, 4 * (column + 1) * kMmPerCount);
    }
}

TEST_F(FrameAverageViewTest, WithoutStagesTheCellsAndViewAreEmptyAndNothingCanBeSaved)
{
    MemoryStudy memory(13, 1000);
    memory.protocol().setType(TErgoProtocol::ECG);
    memory.appendWindows({knownBeat}, 800);
    open(memory.study);
    EXPECT_EQ(pane().grid->columnCount(), 0);
    EXPECT_FALSE(pane().btSave->isHidden());
    EXPECT_FALSE(pane().btSave->isEnabled());
    const QImage& picture = view().picture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2),
              displays::toQColor(pane().colours().background));
    EXPECT_EQ(viewTexts()->texts().size(), 0u);
}

TEST_F(FrameAverageViewTest, OnlyAnEcgStudyOffersToSaveItsMeasurements)
{
    for (const int type :
         {TErgoProtocol::TREADMILL, TErgoProtocol::ERGOMETER, TErgoProtocol::ECG, TErgoProtocol::GENERIC}) {
        SCOPED_TRACE(type);
        MemoryStudy memory(13, 1000);
        memory.protocol().setType(type);
        memory.addStages({TErgoProtocolStage::REST});
        memory.appendWindows({knownBeat}, 800);
        open(memory.study);
        EXPECT_EQ(pane().btSave->isHidden(), type != TErgoProtocol::ECG);
        pane_.reset();
    }
}

TEST_F(FrameAverageViewTest, AtSmallSizesTheBoxAndTheSaveButtonStayWholeInTheView)
{
    MemoryStudy memory(13, 1000);
    memory.protocol().setType(TErgoProtocol::ECG);
    memory.addStages({TErgoProtocolStage::REST});
    memory.appendWindows({knownBeat}, 800);
    for (const QSize size : {QSize(1600, 900), QSize(800, 450), QSize(500, 300), QSize(300, 200)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        open(memory.study, size);
        QCoreApplication::processEvents();
        const auto texts = viewTexts();
        const RecordedText* name = texts->find("Int. PR");
        ASSERT_NE(name, nullptr);
        EXPECT_GE(name->topLeft.x(), 0);
        // Below the box, which ends 210 pixels down, and inside the view.
        const QRect button = pane().btSave->geometry();
        EXPECT_GT(button.top(), 210);
        EXPECT_TRUE(QRect(QPoint(0, 0), view().size()).contains(button)) << button.x() << "," << button.y();
    }
}

TEST_F(FrameAverageViewTest, AColourGroupThatIsMissingOrDamagedDrawsWithTheDefaults)
{
    Ergo::EcgColorData* group = database->getColorGroup(database->readConfig("colorGroup/name").c_str());
    ASSERT_NE(group, nullptr);
    group->colorBase.setValue("Background", "rojo");
    group->colorBase.setValue("Grid", "");
    group->colorBase.setValue("Signal", "255");
    MemoryStudy memory(13, 1000);
    memory.addStages({TErgoProtocolStage::REST});
    memory.appendWindows({knownBeat}, 800);
    open(memory.study);
    EXPECT_EQ(pane().colours().background, 16777215);
    EXPECT_EQ(pane().colours().grid, 12632256);
    EXPECT_EQ(pane().colours().signal, 255);
    // Between the first grid lines, left of the first cursor.
    const int between = static_cast<int>(view().width() / 40.0);
    EXPECT_EQ(view().picture().pixelColor(between, between), QColor(Qt::white));
    database->writeConfig("colorGroup/name", "ninguno");
    open(memory.study);
    const TFrameAverageView::Colours defaults;
    EXPECT_EQ(pane().colours().background, defaults.background);
    EXPECT_EQ(pane().colours().backSelect, defaults.backSelect);
    EXPECT_EQ(pane().colours().signalSelect, defaults.signalSelect);
    EXPECT_EQ(pane().colours().grid, defaults.grid);
    EXPECT_EQ(pane().colours().signal, defaults.signal);
}

TEST_F(FrameAverageViewTest, TheQtIntervalIsSavedOnlyWhenTheRecordingsLastSecondsHoldABeatWithOne)
{
    struct Beat {
        double time;
        double duration;
        bool valid;
        bool hasQt;
    };
    const struct {
        const char* what;
        double recordingSec;
        std::vector<Beat> beats;
        bool saved;
    } cases[] = {
        {"a short recording looks at all of it", 8, {{0.5, 0.8, true, true}, {4, 0.8, true, false}}, true},
        {"no beats at all", 30, {}, false},
        {"no beats in a short recording", 8, {}, false},
        {"QT only before the last 20 s", 30, {{5, 0.8, true, true}, {12, 0.8, true, false}}, false},
        {"the beat whose span holds the stretch's start", 30, {{9.5, 0.8, true, true}, {12, 0.8, true, false}}, true},
        {"a beat after the stretch's start", 30, {{5, 0.8, true, false}, {29, 0.8, true, true}}, true},
        {"the last beat with QT is not valid", 30, {{15, 0.8, true, false}, {25, 0.8, false, true}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        MemoryStudy memory(13, 1000);
        memory.protocol().setType(TErgoProtocol::ECG);
        memory.addStages({TErgoProtocolStage::REST});
        memory.appendWindows({knownBeat}, 800);
        memory.record(c.recordingSec);
        TRawFileBeatList beats(memory.recording(), folder.file("study.beats").c_str(), 1);
        for (const Beat& b : c.beats) {
            TBeat beat(0, memory.recording());
            beat.setTime(b.time);
            beat.setDuration(b.duration);
            if (b.hasQt) beat.setLeadValue(0, TBeat::qtColumn, 0.4);
            const int index = beats.addBeat(beat);
            if (!b.valid) beats.discardBeat(index);
        }
        memory.study.setBeatList(&beats);
        TXmlFileErgoReportData report(folder.file("study.report").c_str(), TXmlFileErgoReportData::createMode);
        memory.study.setReportData(&report);
        // A value saved before stays when no new one is written.
        report.setUserData("QT_INTERVAL", "999");
        open(memory.study).btSave->click();
        EXPECT_TRUE(notifier.allShown());
        EXPECT_EQ(std::string(report.getUserData("QT_INTERVAL")), c.saved ? milliseconds(QT) : "999");
        EXPECT_EQ(std::string(report.getUserData("PR_INTERVAL")), milliseconds(PR));
        pane_.reset();
    }
}

TEST_F(FrameAverageViewTest, TheBoxShowsTheUsersDecimalCommaWhileTheSavedValuesKeepThePoint)
{
    TempFolder folder;
    MemoryStudy memory(13, 1000);
    memory.protocol().setType(TErgoProtocol::ECG);
    memory.addStages({TErgoProtocolStage::REST});
    memory.appendWindows({knownBeat}, 800);
    TXmlFileErgoReportData report(folder.file("study.report").c_str(), TXmlFileErgoReportData::createMode);
    memory.study.setReportData(&report);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    open(memory.study);
    const auto texts = viewTexts();
    pane().btSave->click();
    QLocale::setDefault(QLocale::c());
    const QString pr = QString::fromStdString(numbertext::formatC("%0.3f", value(PR))).replace('.', ',') + " seg.";
    EXPECT_NE(texts->find(pr), nullptr) << pr.toStdString();
    EXPECT_NE(texts->find("ST = J + 80"), nullptr);
    EXPECT_EQ(std::string(report.getUserData("PR_INTERVAL")), milliseconds(PR));
    const std::string slope = report.getUserData("ST_SLOPE");
    EXPECT_EQ(slope, numbertext::formatC("%0.1f", value(STSlope_)));
    EXPECT_EQ(slope.find(','), std::string::npos) << slope;
}

class FixtureAveragesTest : public ReviewPaneFixture {
protected:
    std::unique_ptr<TFrameAverageView> open()
    {
        auto pane = std::make_unique<TFrameAverageView>(nullptr, study);
        pane->setEdits(studyEdits());
        pane->resize(1400, 800);
        pane->show();
        return pane;
    }
    ScriptedNotifier notifier;
};

TEST_F(FixtureAveragesTest, TheFixtureStudyShowsItsFilteredStagesAndTheSaveButton)
{
    const auto pane = open();
    EXPECT_EQ(pane->grid->rowCount() + 1, 13);
    EXPECT_EQ(pane->grid->columnCount(), study->getProtocol()->getStageCount());
    EXPECT_EQ(pane->lbFilterText->text(), "Filtros: Ruido muscular, Ruido de línea, Línea de base activados");
    EXPECT_FALSE(pane->btSave->isHidden());
    EXPECT_TRUE(pane->btSave->isEnabled());
    EXPECT_EQ(pane->grid->currentRow(), 0);
    EXPECT_EQ(pane->grid->currentColumn(), 0);
    // The button sits below the box, inside the view.
    const QRect button = pane->btSave->geometry();
    EXPECT_GE(button.top(), 210);
    EXPECT_LE(button.right(), pane->pbAverageBeat->width());
}

TEST_F(FixtureAveragesTest, EachCellsCursorsStartOnItsBeatAtTheStudysStPointsAndTheViewNamesTheTablesValues)
{
    const auto pane = open();
    TErgoResultSet& results = *study->getResultSet();
    std::vector<double> qrsIntervals;
    // I, II and V5: the lateral leads whose ST falls with the rate, and one that keeps it.
    for (int lead : {0, 1, 10}) {
        for (int stage = 0; stage < pane->grid->columnCount(); ++stage) {
            SCOPED_TRACE(numbertext::formatC("lead %d, stage %d", lead, stage));
            pane->grid->setCurrentCell(lead, stage);
            // The study measured ST at the calipers the settings left as they start.
            const auto& cursors = pane->cursors();
            EXPECT_NEAR(cursors[ISO].position, cursors[R].position - 0.050, 1e-9);
            EXPECT_NEAR(cursors[J].position, cursors[R].position + 0.040, 1e-9);
            EXPECT_EQ(cursors[ST].label, "ST = J + 80");
            EXPECT_LT(cursors[QRSi].position, cursors[R].position);
            EXPECT_LT(cursors[R].position, cursors[QRSf].position);
            qrsIntervals.push_back(pane->measurements()[QrsInterval].value);
            // The tables hold the mean over the stage's beats: the view says so, with their values.
            QWidget& view = *pane->pbAverageBeat;
            RecordingPaintDevice device(view.size());
            QPainter painter(&device);
            pane->drawAverageBeat(painter, view.size());
            const std::string tables = numbertext::formatC(
                "Tablas (media de la etapa): nivel ST %.1f mm, pendiente %.1f mm/seg.",
                results.stLevelPerStage(lead).getValue(stage), results.stSlopePerStage(lead).getValue(stage));
            EXPECT_NE(device.find(QString::fromStdString(tables)), nullptr) << tables;
            EXPECT_NE(device.find("Latido promediado al final de la etapa; ISO, J y ST en los calibres iniciales"),
                      nullptr);
        }
    }
    // The recording's QRS lasts about 90 ms, and the leads end it unlike.
    for (double interval : qrsIntervals) {
        EXPECT_GT(interval, 0.06);
        EXPECT_LT(interval, 0.13);
    }
    EXPECT_GT(std::set<double>(qrsIntervals.begin(), qrsIntervals.end()).size(), 3u);
}

TEST_F(FixtureAveragesTest, TheAveragesLeaveTheReviewWindowAsSmallAsANetbooksScreenNeeds)
{
    TFormEventEditor eventEditor{nullptr};
    TFormSummaryEdit summaryEdit;
    registerReviewPanes(&eventEditor, &summaryEdit);
    // The window goes without closing, so the fixture closes the study.
    TFormStudy window(nullptr, study, reviewPanes());
    window.resize(1400, 900);
    window.show();
    const int narrowest = window.minimumSizeHint().width();
    window.showView("averages");
    QCoreApplication::processEvents();
    // No wider than the ECG strip below them, and low enough for a screen of 600 lines less a task bar and
    // the window's frame, with the measurement box and the save button whole.
    EXPECT_EQ(window.minimumSizeHint().width(), narrowest);
    const QSize small(narrowest, 520);
    window.resize(small);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.width(), small.width());
    EXPECT_EQ(window.height(), small.height());
    const auto& pane = dynamic_cast<const TFrameAverageView&>(*window.getView("averages"));
    ASSERT_TRUE(pane.pbAverageBeat->isVisible());
    EXPECT_GE(pane.pbAverageBeat->height(), pane.pbAverageBeat->minimumHeight());
    EXPECT_TRUE(QRect(QPoint(0, 0), pane.pbAverageBeat->size()).contains(pane.btSave->geometry()));
}

TEST_F(FixtureAveragesTest, SavedMeasurementsReachTheReportFileAndOutliveTheStudy)
{
    const auto pane = open();
    pane->btSave->click();
    EXPECT_TRUE(notifier.allShown());
    const double slope = pane->measurements()[StSlope].value;
    const auto stored = [](TErgoStudy& s, const char* key) { return std::string(s.getReportData()->getUserData(key)); };
    const auto milliseconds = [&](int m) { return numbertext::formatC("%0.0f", pane->measurements()[m].value * 1000); };
    const std::string pr = milliseconds(PrInterval);
    const std::string qrs = milliseconds(QrsInterval);
    const std::string qt = milliseconds(QtInterval);
    EXPECT_EQ(stored(*study, "PR_INTERVAL"), pr);
    EXPECT_EQ(stored(*study, "QRS_INTERVAL"), qrs);
    EXPECT_EQ(stored(*study, "ST_SLOPE"), numbertext::formatC("%0.1f", slope));
    // The recording ends on detected beats whose T waves give a QT interval.
    EXPECT_EQ(stored(*study, "QT_INTERVAL"), qt);
    const int id = study->getId();
    ASSERT_TRUE(database->closeStudy(study));
    study = database->openStudy(id);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(stored(*study, "PR_INTERVAL"), pr);
    EXPECT_EQ(stored(*study, "QRS_INTERVAL"), qrs);
    EXPECT_EQ(stored(*study, "ST_SLOPE"), numbertext::formatC("%0.1f", slope));
    EXPECT_EQ(stored(*study, "QT_INTERVAL"), qt);
}

TEST_F(FixtureAveragesTest, AFailedSaveIsToldOnceWithItsReasonKeepsTheValuesUnsavedAndTheCloseWritesThem)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%08d.report", study->getId());
    const std::string path = database->getDataFolder() + name;
    // A folder in the file's place: the new file cannot be renamed over it, not even by root.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    auto pane = open();
    notifier.expect(ExpectedBox("No se pudieron guardar los cambios del estudio: No se pudo guardar el archivo '" +
                                path + "': Es una carpeta\nEl cambio se conserva sin guardar y se guardará al " +
                                "cerrar el estudio."));
    pane->btSave->click();
    EXPECT_TRUE(notifier.allShown());
    const std::string pr = numbertext::formatC("%0.0f", pane->measurements()[PrInterval].value * 1000);
    EXPECT_EQ(std::string(study->getReportData()->getUserData("PR_INTERVAL")), pr);
    EXPECT_TRUE(studyEdits().isUnsaved(StudyAspect::ReportData));

    // Once the file's place is free, closing the study writes the measurements.
    std::filesystem::remove(path);
    pane.reset();
    const int id = study->getId();
    ASSERT_EQ(studyEdits().close(), "");
    study = database->openStudy(id);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(std::string(study->getReportData()->getUserData("PR_INTERVAL")), pr);
}

}  // namespace

}  // namespace frame_average_view_test
