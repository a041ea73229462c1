// The live window's averaged-beat pages: the large cell with its calipers,
// baseline and reset, and the grid of every lead with its rebuild rule.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>

#include "SessionWindowFixture.h"
#include "session/ErgoManager.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "storage/EcgHeader.h"
#include "study/ErgoResultSet.h"
#include "support/RecordingPaintDevice.h"
#include "ui/common/PaintBox.h"
#include "ui/common/UpDown.h"
#include "ui/session/SessionAveragesPanel.h"

namespace session_averages_test {

using namespace live;

namespace {

// QImage::pixel returns the alpha byte with the colour, so an opaque colour to compare against
// needs FF on top.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey = 0xFF808080;

// Drives the window through its own controls, then reads the outcome back from the pictures the
// boxes hold and from the manager's offsets and averager.
class SessionAveragesTest : public SessionWindowFixture {
protected:
    // Both settings are written before the window opens, so it starts with them already in place.
    void openWith(bool cm5, const char* stCalc = "Manual")
    {
        database->writeConfigFlag("show/CM5", cm5);
        database->writeConfig("process/STCalc", stCalc);
        open();
    }

    PaintBox* box(const char* name) const { return child<PaintBox>(name); }

    // The size the page's layout gives the box when it is shown (a hidden window gets its resize events later).
    PaintBox* sized(const char* name, QSize size) const
    {
        PaintBox* paintBox = box(name);
        // The event takes the box's old size, so it is built before the resize. Qt holds back the
        // resize event of a hidden widget, hence the one sent by hand; clearing the pending mark
        // keeps Qt from delivering a second one at show time.
        QResizeEvent resize(size, paintBox->size());
        paintBox->resize(size);
        QCoreApplication::sendEvent(paintBox, &resize);
        paintBox->setAttribute(Qt::WA_PendingResizeEvent, false);
        return paintBox;
    }

    // The up (true) or down arrow of an up-down.
    void arrow(const char* upDown, bool up) const
    {
        // The arrows are told apart only by their order among the up-down's children: the first
        // found is up, the second down.
        const QList<QToolButton*> arrows = child<UpDown>(upDown)->findChildren<QToolButton*>();
        QTest::mouseClick(arrows[up ? 0 : 1], Qt::LeftButton);
    }

    // The rows of a column of the large cell's picture that are black, inside its frame.
    std::vector<int> blackRows(int x) const
    {
        const QImage& picture = box("pbAverageBeat")->picture();
        std::vector<int> rows;
        // Only pure black counts, so a grey caliper in the column adds no row. In a picture 200
        // high the rows looked at are 5 to 194.
        for (int y = 5; y < picture.height() - 5; ++y)
            if (picture.pixel(x, y) == kBlack) rows.push_back(y);
        return rows;
    }

    TErgoManager* manager() const { return window->getManager(); }
    SessionAveragesPanel* averages() const { return window->findChild<SessionAveragesPanel*>(); }
};

TEST_F(SessionAveragesTest, TheLargeCellFollowsTheBaselineTheCalipersAndTheChosenLead)
{
    openWith(false);
    PaintBox* beat = sized("pbAverageBeat", {410, 200});  // 400 pixels inside, 190 high: the zero line at 95 + 5
    ASSERT_FALSE(beat->picture().isNull()) << "a new size draws the cell";
    EXPECT_EQ(blackRows(200), (std::vector<int>{100})) << "no beat averaged yet: a flat line";
    EXPECT_EQ(child<QLabel>("lbJInc")->text(), "J+80");
    EXPECT_EQ(child<QLabel>("lbJMas")->text(), "J+80");

    arrow("UpDown1", true);
    EXPECT_EQ(blackRows(200), (std::vector<int>{101})) << "the up arrow moves the drawing down";
    // Both up-downs move the same drawing and their clicks add up: 100, then 101 after UpDown1,
    // then two down to 99.
    arrow("udBaseline", false);
    arrow("udBaseline", false);
    EXPECT_EQ(blackRows(200), (std::vector<int>{99}));

    // The calipers stand at 5 + (offset + fiducial) × 400 / 800 and move one sample per click.
    const TBeatAverager* averager = manager()->getBeatAverager();
    // Integer division puts two samples on one pixel: sums of 300 and 301 both give column 155,
    // and 302 gives 156.
    const auto caliperX = [&](int offset) { return 5 + (offset + averager->getFiducialIndex()) * 400 / 800; };
    const int j = manager()->getJOffset();
    // Row 150 lies well below the flat line, now at 99, so the beat's drawing cannot hide the
    // caliper there.
    EXPECT_EQ(beat->picture().pixel(caliperX(j), 150), kGrey);
    // Two clicks, because a single sample may leave the caliper in the same pixel column and the
    // check that the old column is clear would fail.
    for (int click = 0; click < 2; ++click)
        arrow("udCaliperJ", true);
    EXPECT_EQ(manager()->getJOffset(), j + 2);
    EXPECT_EQ(beat->picture().pixel(caliperX(j + 2), 150), kGrey);
    EXPECT_NE(beat->picture().pixel(caliperX(j), 150), kGrey);
    const int iso = manager()->getIsoOffset(), st = manager()->getSTOffset();
    arrow("udCaliperIso2", false);
    arrow("udCaliperST", true);
    EXPECT_EQ(manager()->getIsoOffset(), iso - 1);
    EXPECT_EQ(manager()->getSTOffset(), st + 1);
    EXPECT_EQ(beat->picture().pixel(caliperX(st + 1), 150), kGrey);

    // The lead chosen goes to the box's tag, and its name to the cell.
    child<QComboBox>("comboAverageChannel")->setCurrentIndex(7);
    EXPECT_EQ(beat->tag(), 7);
    // The names are looked for on a device that records each text with its position, which pixels
    // could not tell.
    RecordingPaintDevice device(QSize(410, 200));
    {
        // The inner block ends the painter before the device is read.
        QPainter painter(&device);
        averages()->drawAverageCell(beat->tag(), painter, QRect(0, 0, 410, 200), true);
    }
    ASSERT_NE(device.find("V2"), nullptr);
    EXPECT_EQ(device.find("V2")->topLeft, QPoint(4, 4));
}

TEST_F(SessionAveragesTest, AutomaticStDrawsNoCalipers)
{
    openWith(false, "auto");
    PaintBox* beat = sized("pbAverageBeat", {410, 200});
    for (int x = 0; x < 410; ++x)
        ASSERT_NE(beat->picture().pixel(x, 150), kGrey) << x;
}

TEST_F(SessionAveragesTest, ResetEmptiesTheAverager)
{
    openWith(false);
    TBeatAverager* averager = manager()->getBeatAverager();
    TBeat beat(0, manager()->getSignal());
    beat.setTime(0.5);
    beat.setBeatValue(TBeat::rrValue, 0.8);
    beat.setBeatValue(TBeat::meanRRValue, 0.8);
    for (int lead = 0; lead < kLeads; ++lead) {
        beat.setLeadValue(lead, TBeat::rWaveColumn, 0.5);
        beat.setLeadValue(lead, TBeat::qrsPolarityColumn, 1);
    }
    for (const char* reset : {"btAverageReset", "btAverageReset2"}) {
        // The beat must be taken in on each round: with an averager already empty, the count of 0
        // below would prove nothing about the button.
        ASSERT_TRUE(averager->addBeat(beat));
        ASSERT_GT(averager->getAveragedBeatCount(), 0);
        QTest::mouseClick(child<QPushButton>(reset), Qt::LeftButton);
        EXPECT_EQ(averager->getAveragedBeatCount(), 0) << reset;
    }
}

TEST_F(SessionAveragesTest, TheGridHoldsTwoLeadsPerColumnBetweenSeparators)
{
    for (const bool cm5 : {false, true}) {
        SCOPED_TRACE(cm5 ? "with CM5" : "without CM5");
        openWith(cm5);
        const int columns = cm5 ? 7 : 6;
        const QSize size(700, 300);
        // Six columns of 700 pixels are 116 wide, with 4 pixels left over at the right; seven are
        // exactly 100.
        const int cellWidth = 700 / columns, cellHeight = 150;
        RecordingPaintDevice device(size);
        {
            QPainter painter(&device);
            averages()->paintAverageGrid(painter, size);
        }
        EXPECT_EQ(device.texts().size(), cm5 ? 13u : 12u);
        for (int lead = 0; lead < (cm5 ? 13 : 12); ++lead) {
            const RecordedText* name = device.find(kStudyLeadNames[lead]);
            ASSERT_NE(name, nullptr) << lead;
            // Leads fill a column from top to bottom before the next one starts. Without CM5, lead
            // 3 is in column 1, lower row, so its name stands at (120, 154).
            EXPECT_EQ(name->topLeft, QPoint(lead / 2 * cellWidth + 4, lead % 2 * cellHeight + 4)) << lead;
        }

        PaintBox* grid = sized("pbAverageBeatGrid", size);
        const QImage& picture = grid->picture();
        ASSERT_EQ(picture.size(), size);
        // The separators show the box's own background, so the colour comes from its palette and
        // not from a constant.
        const QRgb boxColour = grid->palette().color(QPalette::Window).rgb();
        // A separator is two pixels wide, the last of one column and the first of the next: 115
        // and 116 between the first two of six.
        for (int column = 1; column < columns; ++column)
            for (const int y : {0, 40, 149, 150, 299}) {
                EXPECT_EQ(picture.pixel(column * cellWidth - 1, y), boxColour) << column << " " << y;
                EXPECT_EQ(picture.pixel(column * cellWidth, y), boxColour) << column << " " << y;
            }
        for (const int x : {0, 50, 699}) {
            EXPECT_EQ(picture.pixel(x, 149), boxColour) << x;
            EXPECT_EQ(picture.pixel(x, 150), boxColour) << x;
        }
        EXPECT_EQ(picture.pixel(cellWidth / 2, 40), 0xFFFFFFFF) << "a cell is white inside";
        // CM5's column has no second cell.
        if (cm5) {
            EXPECT_EQ(picture.pixel(6 * cellWidth + cellWidth / 2, 225), boxColour);
        }
        // The next round opens its own window; grid and picture belong to this one and must not be
        // used past here.
        window = nullptr;
    }
}

TEST_F(SessionAveragesTest, TheGridIsRebuiltAtMostOncePerFiveSecondsAndEveryPaintShowsTheLastOne)
{
    openWith(false);
    PaintBox* grid = sized("pbAverageBeatGrid", {600, 300});
    ASSERT_FALSE(grid->picture().isNull()) << "the grid is drawn before the recording starts";

    struct Step {
        double time;
        bool rebuilt;
    };
    // A rebuild needs more than five seconds since the last: 5 is refused and 5.25 accepted, then
    // 10.25 is exactly five later and refused, and 10.5 accepted. A time that runs backwards, 3
    // after 10.5, rebuilds nothing.
    const Step steps[] = {{0, false}, {5, false}, {5.25, true}, {9, false}, {10.25, false}, {10.5, true}, {3, false}};
    for (const Step& step : steps) {
        // The cache key changes when the picture is drawn anew, even if every pixel comes out the
        // same.
        const qint64 before = grid->picture().cacheKey();
        averages()->drawAverageGrid(step.time);
        EXPECT_EQ(grid->picture().cacheKey() != before, step.rebuilt) << step.time;
        EXPECT_FALSE(grid->picture().isNull()) << "a paint always has the last picture to show";
    }
    // Leaves a late rebuild time behind in this window.
    averages()->drawAverageGrid(100);

    // The next test's window counts from its own start.
    window = nullptr;
    openWith(false);
    grid = sized("pbAverageBeatGrid", {600, 300});
    const qint64 before = grid->picture().cacheKey();
    // Had the 100 outlived its window, 6 would come before it and be refused like the 3 above;
    // counted from a fresh start it is more than five seconds on.
    averages()->drawAverageGrid(6);
    EXPECT_NE(grid->picture().cacheKey(), before);
}

}  // namespace

}  // namespace session_averages_test
