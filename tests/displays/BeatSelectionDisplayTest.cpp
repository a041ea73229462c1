/*
 * Checks a grid that draws the beats of one chosen class in cells, by sending it clicks and keys
 * and then reading its picture, its recorded texts and its selection signal. The fixture's
 * constructor hands the display its classification; a test then fills classes and chooses one by
 * its code. Clicks go to a cell index, which follows the order of the beats in the class, so a
 * beat can move to another cell when earlier members leave while its id stays the same.
 */
#include "displays/BeatSelectionDisplay.h"

#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "GridFixture.h"
#include "PictureReading.h"

namespace beat_selection_display_test {

namespace {

constexpr QRgb white = 0xFFFFFF;
constexpr QRgb selectedFill = 0xF0F0F0;
constexpr QRgb marked = 0xE8E8E8;

// A 170 × 200 grid: three columns and two visible rows of 50 × 100 cells.
class BeatSelectionDisplayTest : public GridFixture {
protected:
    BeatSelectionDisplayTest()
    {
        display.resize(170, 200);
        display.show();
        display.setBeatClassification(classes.get());
    }

    QRgb cellColour(int index) const { return GridFixture::cellColour(display, index); }
    void click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        GridFixture::click(display, index, modifiers);
    }

    // Being a member of the derived class, the display is destroyed before the inherited fixture
    // members, so the classification whose raw pointer it was given is still there when it goes.
    TBeatSelectionDisplay display;
};

TEST_F(BeatSelectionDisplayTest, ABeatPatternIsHalfASecondAtUnitNormWithZerosBeforeTheRecording)
{
    TBeatClass* shown = addClass(1);
    display.setSelectedClassId(shown->getCode());
    TBeat early(0, signal.get());
    // The fiducial at 0.02 s is sample 5 at 250 samples a second. A window that starts 20 samples
    // before the recording therefore starts 25 samples, or 0.1 s, before the fiducial, and half a
    // second gives 125 values.
    early.setLeadValue(0, TBeat::fiducialColumn, 0.02);  // the window starts 20 samples before the recording
    const VectorPropio pattern = display.getBeatPattern(early, 0);
    ASSERT_EQ(pattern.getCount(), static_cast<int>(0.5 * rateHz));
    double energy = 0;
    for (int i = 0; i < pattern.getCount(); ++i)
        energy += *pattern.at(i) * *pattern.at(i);
    EXPECT_NEAR(energy, 1.0, 1e-9);
    for (int i = 0; i < 20; ++i)
        EXPECT_DOUBLE_EQ(*pattern.at(i), *pattern.at(60)) << i << ": read as the flat signal after the bump";
    EXPECT_GT(*pattern.at(20), *pattern.at(0));

    // Dividing a window of zeros by its norm would give NaN, so this case asks for exact zeros,
    // compared without a tolerance.
    TBeat flat(0, signal.get());
    flat.setLeadValue(1, TBeat::fiducialColumn, 10.5);
    const VectorPropio zeros = display.getBeatPattern(flat, 1);
    ASSERT_EQ(zeros.getCount(), 125);
    for (int i = 0; i < zeros.getCount(); ++i)
        EXPECT_EQ(*zeros.at(i), 0.0) << "a flat window is left as it is";
}

TEST_F(BeatSelectionDisplayTest, TheRRLabelReddensAsTheBeatComesEarlierThanItsMean)
{
    // The result runs from 0 to 127. A beat on time, a late one and an unknown RR all give 0,
    // while 0.30 against a mean of 0.80 already reaches the upper limit, so 0.20 gives no more.
    const struct {
        double rr, meanRR;
        int a;
    } cases[] = {
        {0.62, 0.80, 45}, {0.80, 0.80, 0}, {1.10, 0.80, 0}, {0.20, 0.80, 127}, {0.30, 0.80, 127}, {NAN, 0.8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TBeatSelectionDisplay::earliness(c.rr, c.meanRR), c.a) << c.rr;
}

TEST_F(BeatSelectionDisplayTest, EachCellWritesTheBeatsRRWhereTheLabelFits)
{
    TBeatClass* shown = classes->createClass();
    shown->addBeat(addBeat(0.62, 0.80));
    shown->addBeat(addBeat(-1, 0.80));
    // Two cells of 100 pixels fit side by side in this width, so the labels of beats 0 and 1 end 2
    // pixels short of x = 100 and x = 200. The beat stored with an RR of -1 is written as dashes.
    display.resize(220, 200);
    display.setCellSize(100);
    display.setSelectedClassId(shown->getCode());
    const QFontMetrics metrics(display.font());
    for (const auto& [locale, text] :
         {std::pair{QLocale::c(), QString("RR=0.62")}, std::pair{QLocale(QLocale::Spanish), QString("RR=0,62")}}) {
        QLocale::setDefault(locale);
        const auto device = recordTexts(display);
        const RecordedText* found = device->find(text);
        ASSERT_NE(found, nullptr) << text.toStdString();
        EXPECT_EQ(found->topLeft, QPoint(100 - metrics.horizontalAdvance(text) - 2, 2));
        // The pen agrees with an earliness of 45 for 0.62 against 0.80: red 90 is twice 45 and
        // green 82 is 127 less 45. The mask drops the alpha byte, which qRgb sets to opaque.
        EXPECT_EQ(found->pen.rgb() & 0xFFFFFF, qRgb(90, 82, 0) & 0xFFFFFF);
        const RecordedText* absent = device->find("RR=---");
        ASSERT_NE(absent, nullptr);
        EXPECT_EQ(absent->topLeft.x(), 200 - metrics.horizontalAdvance("RR=---") - 2);
    }
    // The default locale is shared by the whole process, so it must not stay Spanish for the tests
    // that run next.
    QLocale::setDefault(QLocale::c());

    QFont large = display.font();
    large.setPixelSize(24);
    display.setFont(large);
    display.setCellSize(40);
    // Without this check a narrow font could let the label fit, and the missing text below would
    // say nothing about the rule.
    ASSERT_GE(QFontMetrics(large).horizontalAdvance("RR=0.00"), 40);
    EXPECT_TRUE(recordTexts(display)->texts().empty()) << "no label where RR=0.00 does not fit";
}

TEST_F(BeatSelectionDisplayTest, DiscardedBeatsAreSilverUnclassifiedOnesBlackAndAClassTakesItsTypeColour)
{
    TBeatClass* ventricular = addClass(2, 1);
    classes->getDiscardedClass()->addBeat(addBeat());
    classes->getUnclassifiedClass()->addBeat(addBeat());
    display.setColorCode("Ventricular", 0x800080);
    const struct {
        int code;
        QRgb colour;
    } cases[] = {{ventricular->getCode(), 0x800080}, {-1, 0xC0C0C0}, {0, 0x000000}};
    // The area counted lies inside cell 0, clear of its edges. The purple reads the same whether
    // red is the low or the high byte, so this test does not depend on the byte order of a colour.
    for (const auto& c : cases) {
        display.setSelectedClassId(c.code);
        EXPECT_GT(countIn(display.picture(), {5, 5, 40, 90}, c.colour), 40) << c.code;
    }
    display.setVisibleChannel(0, false);
    display.setVisibleChannel(1, false);
    // With both channels hidden every pixel must be white, so the fill of the selected cell has to
    // be gone as well as the traces.
    const QImage& picture = display.picture();
    EXPECT_EQ(countIn(picture, picture.rect(), white), picture.width() * picture.height());
}

TEST_F(BeatSelectionDisplayTest, ChoosingAClassSelectsAndAnnouncesItsFirstBeatOnce)
{
    TBeatClass* empty = addClass(0);
    TBeatClass* full = addClass(3);
    QSignalSpy spy(&display, &TBeatSelectionDisplay::selectBeat);
    display.setSelectedClassId(empty->getCode());
    EXPECT_EQ(display.selectedBeatId(), -1);
    EXPECT_EQ(spy.count(), 0);
    click(0);
    QTest::keyClick(&display, Qt::Key_Right);
    EXPECT_EQ(spy.count(), 0) << "an empty class takes no clicks or keys";

    display.setSelectedClassId(full->getCode());
    EXPECT_EQ(display.selectedBeatId(), full->getBeatIds()[0]);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(cellColour(0), selectedFill);

    const auto replaced = makeClassification("other");
    display.setBeatClassification(replaced.get());
    // The choice is compared by code alone, so swapping the classification does not make the same
    // code count as a new choice, and no second signal is sent.
    display.setSelectedClassId(full->getCode());
    EXPECT_EQ(spy.count(), 1) << "the code already shown, even in another classification";
    display.setBeatClassification(classes.get());

    // The beat already selected, an id that is not in the class and a negative id all leave the
    // selection as it was, and the count of 2 further down shows that none of them sent a signal.
    for (int id : {full->getBeatIds()[0], 999, -5}) {
        display.setSelectedBeatId(id);
        EXPECT_EQ(display.selectedBeatId(), full->getBeatIds()[0]) << id;
    }
    display.setSelectedBeatId(full->getBeatIds()[2]);
    EXPECT_EQ(display.selectedIndex(), 2);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(BeatSelectionDisplayTest, TheMarkedBeatsAreReadInMemberOrder)
{
    TBeatClass* shown = addClass(6);
    const std::vector<int> ids = shown->getBeatIds();
    EXPECT_TRUE(display.getMultipleSelectionBeats().empty());
    display.setSelectedClassId(shown->getCode());
    click(4, Qt::ControlModifier);
    click(1, Qt::ControlModifier);
    EXPECT_EQ(display.getMultipleSelectionBeats(), (std::vector<int>{ids[1], ids[4]}));
    EXPECT_EQ(display.getMultipleSelectionCount(), 2);
    display.clearMultipleSelection();
    EXPECT_EQ(display.getMultipleSelectionCount(), 0);
}

TEST_F(BeatSelectionDisplayTest, MarksAndTheFrameStayOnThePickedBeatsWhenOthersLeaveTheClass)
{
    TBeatClass* shown = addClass(6);
    const std::vector<int> ids = shown->getBeatIds();
    display.setSelectedClassId(shown->getCode());
    click(4, Qt::ControlModifier);
    // A plain click moves the frame to beat 3 and leaves the mark on beat 4, so the two can be
    // followed separately.
    click(3);
    ASSERT_EQ(display.selectedBeatId(), ids[3]);
    shown->removeBeat(ids[0]);
    shown->removeBeat(ids[1]);
    display.updateGraphic();
    EXPECT_EQ(display.getMultipleSelectionBeats(), std::vector<int>{ids[4]});
    // Beats 2, 3, 4 and 5 now fill cells 0 to 3. The frame follows beat 3 from cell 3 to cell 1
    // and the mark follows beat 4 from cell 4 to cell 2, while beat 5 in cell 3 stays plain.
    EXPECT_EQ(cellColour(1), selectedFill);
    EXPECT_EQ(cellColour(2), marked);
    EXPECT_EQ(cellColour(3), white);

    shown->removeBeat(ids[4]);
    shown->removeBeat(ids[3]);
    display.updateGraphic();
    EXPECT_EQ(display.getMultipleSelectionCount(), 0);
    EXPECT_EQ(display.selectedBeatId(), ids[3]) << "kept until another beat is chosen";
    EXPECT_EQ(cellColour(0), white);
}

}  // namespace

}  // namespace beat_selection_display_test
