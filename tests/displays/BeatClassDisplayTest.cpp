/*
 * Checks a grid that shows one cell per class of beats, through its public state, its signals and
 * the pixels it paints. Tests create classes with the fixture, hand them over with
 * setBeatClassification and then act by keys, wheel, clicks or setters. They read back the
 * selection, the marks, the first visible row and the picture. Cells are addressed by their place
 * in the sorted order, classes by their code, and much of what is tested is how the two stay
 * matched when the order changes.
 */
#include "displays/BeatClassDisplay.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "GridFixture.h"
#include "PictureReading.h"

namespace beat_class_display_test {

namespace {

// Colours are written without an alpha byte, so a colour read from Qt has to lose its own before
// it is compared with them, as the pen check further down does.
constexpr QRgb white = 0xFFFFFF;
constexpr QRgb selectedFill = 0xF0F0F0;
constexpr QRgb marked = 0xE8E8E8;
constexpr QRgb silver = 0xC0C0C0;

// A 170 × 200 grid: three columns and two visible rows of 50 × 100 cells.
class BeatClassDisplayTest : public GridFixture {
protected:
    BeatClassDisplayTest()
    {
        // 20 pixels of the width go to the scroll bar, leaving 150 for three cells of 50. The
        // height of 200 holds two cells of 100.
        display.resize(170, 200);
        display.show();
    }

    // Classes of the given beat counts, in code order; their codes.
    std::vector<int> addClasses(std::initializer_list<int> counts)
    {
        std::vector<int> codes;
        for (int count : counts)
            codes.push_back(addClass(count)->getCode());
        return codes;
    }

    // This name and click hide the fixture's functions of the same names, so the calls inside must
    // be qualified; unqualified ones would not find the versions that take a display.
    QRgb cellColour(int index) const { return GridFixture::cellColour(display, index); }
    void click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        GridFixture::click(display, index, modifiers);
    }

    // A member of the derived class, so it is destroyed before the fixture's classes that it was
    // given a pointer to.
    TBeatClassDisplay display;
};

TEST_F(BeatClassDisplayTest, LargerClassesComeFirstEqualOnesByCodeAndTheOrderFollowsNewBeats)
{
    // Sorted by count this gives 5, 3, 2, 2, and the two equal classes keep their code order.
    const std::vector<int> c = addClasses({2, 5, 2, 3});
    display.setBeatClassification(classes.get());
    EXPECT_EQ(display.reselectClasses(), (std::vector<int>{c[1], c[3], c[0], c[2]}));
    TBeatClass* first = classes->getClass(c[0]);
    // Two more beats raise the first class from 2 to 4, which puts it between the 5 and the 3.
    first->addBeat(addBeat());
    first->addBeat(addBeat());
    EXPECT_EQ(display.reselectClasses(), (std::vector<int>{c[1], c[0], c[3], c[2]}));
}

TEST_F(BeatClassDisplayTest, ATypeLabelShowsTheClassesLabelledWithItAloneIgnoringCase)
{
    const int normal = addClass(3, 0)->getCode();
    // Has more beats than the plain normal class, so if "NORMAL" also matched subtypes this one
    // would appear, and come first.
    const int aberrant = addClass(4, 0, "aberrante")->getCode();
    const int ventricular = addClass(2, 1)->getCode();
    const int unlabelled = addClass(1)->getCode();
    display.setBeatClassification(classes.get());
    QSignalSpy spy(&display, &TBeatClassDisplay::selectClass);
    const struct {
        std::string label;
        std::vector<int> shown;
    } cases[] = {
        {"NORMAL", {normal}},
        {"normal/ABERRANTE", {aberrant}},
        {"Ventricular", {ventricular}},
        {"", {aberrant, normal, ventricular, unlabelled}},
    };
    for (const auto& c : cases) {
        // Each label's first class differs from the one selected before it, so each change of
        // label must announce once. Clearing keeps the earlier signals out of that count.
        spy.clear();
        display.setSelectedTypeLabel(c.label);
        EXPECT_EQ(display.reselectClasses(), c.shown) << c.label;
        EXPECT_EQ(display.selectedClassId(), c.shown.front()) << c.label;
        EXPECT_EQ(spy.count(), 1) << c.label;
    }
    spy.clear();
    display.setSelectedTypeLabel("Fusión");
    EXPECT_TRUE(display.reselectClasses().empty());
    EXPECT_EQ(display.selectedClassId(), -1);
    EXPECT_EQ(spy.count(), 0) << "nothing shown, nothing announced";
}

TEST_F(BeatClassDisplayTest, ColumnsAndVisibleRowsAreTheWholeCellsThatFitBesideTheScrollBar)
{
    // Columns are (width - 20) / cell and rows height / (2 * cell), rounded down but at least 1.
    // For 170 × 200 with cells of 40 that is 150 / 40 = 3 and 200 / 80 = 2; the 30 × 20 row shows
    // the lower limit.
    const struct {
        int width, height, cell, columns, visibleRows;
    } cases[] = {
        {100, 100, 50, 1, 1}, {120, 100, 50, 2, 1},   {170, 200, 50, 3, 2},
        {170, 200, 40, 3, 2}, {520, 1000, 100, 5, 5}, {30, 20, 50, 1, 1},
    };
    for (const auto& c : cases) {
        display.setCellSize(c.cell);
        display.resize(c.width, c.height);
        EXPECT_EQ(display.columns(), c.columns) << c.width;
        EXPECT_EQ(display.visibleRows(), c.visibleRows) << c.height;
        // Neither side is taken as less than 40, so the 30 × 20 case still yields a picture of 20
        // × 40.
        EXPECT_EQ(display.picture().size(), QSize(std::max(c.width, 40) - 20, std::max(c.height, 40)));
    }
}

TEST_F(BeatClassDisplayTest, TheCellSizeStaysWithinFortyAndAHundredThroughSetterKeysAndWheel)
{
    addClasses({1});
    display.setBeatClassification(classes.get());
    // Each lambda has a type of its own; std::function gives the four one type, so that they fit
    // one column of the table. The table refers to these objects, which must therefore outlive it.
    const std::function<void()> plusKey = [&] { QTest::keyClick(&display, Qt::Key_Plus, Qt::KeypadModifier); };
    const std::function<void()> minusKey = [&] { QTest::keyClick(&display, Qt::Key_Minus, Qt::KeypadModifier); };
    const std::function<void()> wheelUp = [&] { sendWheel(display, {0, 120}, Qt::ShiftModifier); };
    const std::function<void()> wheelDown = [&] { sendWheel(display, {0, -120}, Qt::ShiftModifier); };
    // A key press or wheel notch changes the size by 10. From 100 upwards or 40 downwards it stays
    // where it is.
    const struct {
        int from;
        const std::function<void()>& action;
        int to;
    } cases[] = {
        {50, plusKey, 60},  {100, plusKey, 100}, {50, minusKey, 40},  {40, minusKey, 40},
        {90, wheelUp, 100}, {100, wheelUp, 100}, {50, wheelDown, 40}, {40, wheelDown, 40},
    };
    for (const auto& c : cases) {
        display.setCellSize(c.from);
        c.action();
        EXPECT_EQ(display.cellSize(), c.to) << c.from;
        EXPECT_EQ(display.getCellHeight(), 2 * c.to);
    }
    // Starts from the 40 left by the last case. A size out of range is refused, not moved to the
    // nearest limit: 101 leaves 40 and does not become 100.
    for (int refused : {39, 101, 0, -50}) {
        display.setCellSize(refused);
        EXPECT_EQ(display.cellSize(), 40) << refused;
    }
    QTest::keyClick(&display, Qt::Key_Plus);
    EXPECT_EQ(display.cellSize(), 40) << "only the numpad's plus";
}

TEST_F(BeatClassDisplayTest, KeysMoveTheSelectionAndScrollTheRowsInView)
{
    std::vector<int> c = addClasses({20, 19, 18, 17, 16, 15, 14, 13, 12, 11});  // index i is c[i]
    display.setBeatClassification(classes.get());
    QSignalSpy spy(&display, &TBeatClassDisplay::selectClass);
    // Ten classes in three columns make rows 0-2, 3-5, 6-8 and 9, two of them in view. Down from 7
    // would be 10 and stops at the last class, 9, whose row 3 pulls the first row to 2. PageDown
    // moves two rows, from 2 to 8. A key that cannot move the selection must announce nothing.
    const struct {
        Qt::Key key;
        int selected, firstRow;
        bool announced;
    } steps[] = {
        {Qt::Key_Right, 1, 0, true},    {Qt::Key_Down, 4, 0, true},    {Qt::Key_Down, 7, 1, true},
        {Qt::Key_Down, 9, 2, true},     {Qt::Key_Down, 9, 2, false},   {Qt::Key_Right, 9, 2, false},
        {Qt::Key_Up, 6, 2, true},       {Qt::Key_Up, 3, 1, true},      {Qt::Key_Left, 2, 0, true},
        {Qt::Key_PageDown, 8, 1, true}, {Qt::Key_PageUp, 2, 0, true},  {Qt::Key_End, 9, 2, true},
        {Qt::Key_End, 9, 2, false},     {Qt::Key_Home, 0, 0, true},    {Qt::Key_Up, 0, 0, false},
        {Qt::Key_Left, 0, 0, false},    {Qt::Key_PageUp, 0, 0, false}, {Qt::Key_Home, 0, 0, false},
    };
    int step = 0;
    for (const auto& s : steps) {
        spy.clear();
        QTest::keyClick(&display, s.key);
        EXPECT_EQ(display.selectedIndex(), s.selected) << "step " << step;
        EXPECT_EQ(display.selectedClassId(), c[static_cast<std::size_t>(s.selected)]) << "step " << step;
        EXPECT_EQ(display.firstRow(), s.firstRow) << "step " << step;
        EXPECT_EQ(spy.count(), s.announced ? 1 : 0) << "step " << step;
        ++step;
    }
}

TEST_F(BeatClassDisplayTest, ShowSelectionAndTheWheelScrollByWholeRows)
{
    std::vector<int> c = addClasses({20, 19, 18, 17, 16, 15, 14, 13, 12, 11});  // four rows, two in view
    display.setBeatClassification(classes.get());
    display.setSelectedClassId(c[9]);
    EXPECT_EQ(display.firstRow(), 0) << "choosing a class does not scroll";
    // The selected class is in row 3, and with two rows in view the first must be 2 for it to be
    // the lower one.
    display.showSelection();
    EXPECT_EQ(display.firstRow(), 2) << "the last rows fill the view";
    sendWheel(display, {0, 120});
    EXPECT_EQ(display.firstRow(), 1);
    sendWheel(display, {0, 120});
    // One notch more than there are rows above, so the first row has to stop at 0.
    sendWheel(display, {0, 120});
    EXPECT_EQ(display.firstRow(), 0);
    // 240 is two notches and moves two rows, from 0 to 2, which is also the limit: four rows less
    // two in view.
    sendWheel(display, {0, -240});
    EXPECT_EQ(display.firstRow(), 2);
    sendWheel(display, {0, -120});
    EXPECT_EQ(display.firstRow(), 2) << "no row past the last";
    EXPECT_EQ(display.selectedClassId(), c[9]) << "scrolling leaves the selection";
}

TEST_F(BeatClassDisplayTest, TheSelectedCellIsFilledAndCtrlAndShiftClicksMarkCells)
{
    const std::vector<int> c = addClasses({8, 7, 6, 5, 4, 3});
    display.setBeatClassification(classes.get());
    EXPECT_EQ(cellColour(0), selectedFill);
    EXPECT_EQ(cellColour(1), white);
    EXPECT_EQ(pixelOf(display.picture(), 50, 60), silver) << "the line between the first two columns";
    EXPECT_EQ(pixelOf(display.picture(), 25, 100), silver) << "the line under the first row";

    click(2);
    // Shift marks the range from the selected cell to the clicked one, both ends included. The
    // clicked cell becomes the selection, and its fill covers the mark's colour.
    click(5, Qt::ShiftModifier);
    EXPECT_EQ(display.getMultipleSelectionClasses(), (std::vector<int>{c[2], c[3], c[4], c[5]}));
    for (int i : {2, 3, 4})
        EXPECT_EQ(cellColour(i), marked) << i;
    EXPECT_EQ(cellColour(5), selectedFill);
    EXPECT_EQ(display.selectedClassId(), c[5]);

    // Ctrl switches one mark, here off, and also moves the selection to that cell. Cell 5 keeps
    // its mark and shows the mark's colour now that it is no longer selected.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(display.getMultipleSelectionClasses(), (std::vector<int>{c[2], c[4], c[5]}));
    EXPECT_EQ(display.selectedClassId(), c[3]);
    EXPECT_EQ(cellColour(3), selectedFill);
    for (int i : {2, 4, 5})
        EXPECT_EQ(cellColour(i), marked) << i;
    for (int i : {0, 1})
        EXPECT_EQ(cellColour(i), white) << i;

    click(3, Qt::ShiftModifier);
    EXPECT_EQ(display.getMultipleSelectionCount(), 0) << "a Shift click on the selected cell leaves no marks";
}

TEST_F(BeatClassDisplayTest, ClicksBesideTheGridDoNothingAndOnePastTheLastClassSelectsIt)
{
    const std::vector<int> c = addClasses({3, 2});
    display.setBeatClassification(classes.get());
    QSignalSpy spy(&display, &TBeatClassDisplay::selectClass);
    // Column 148 / 50 = 2 and row 190 / 100 = 1 give index 5, while the last class has index 1.
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(148, 190));
    EXPECT_EQ(display.selectedClassId(), c[1]) << "past the last class";
    EXPECT_EQ(spy.count(), 1);
    display.setSelectedClassId(c[0]);
    spy.clear();
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(155, 50));  // over the scroll bar's column
    EXPECT_EQ(display.selectedClassId(), c[0]);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(BeatClassDisplayTest, TheTracesTakeTheColourOfTheClassTypeAndHiddenLeadsLeaveTheControlWhite)
{
    addClass(3, 1);
    addClass(2, 1, "aberrante");
    addClass(1);
    display.setBeatClassification(classes.get());
    display.setColorCode("ventricular", 0x800080);
    const QImage& picture = display.picture();
    const QRgb purple = 0x800080;
    // The rectangle lies 5 pixels inside its 50 × 100 cell, which keeps the lines between cells
    // out of the count; the next two start 50 pixels further right each.
    EXPECT_GT(countIn(picture, {5, 5, 40, 90}, purple), 40);
    EXPECT_GT(countIn(picture, {55, 5, 40, 90}, purple), 40) << "a subtype takes its type's colour";
    EXPECT_EQ(countIn(picture, {105, 5, 40, 90}, purple), 0);
    EXPECT_GT(countIn(picture, {105, 5, 40, 90}, 0x000000), 40) << "a class without a colour is drawn black";

    display.setVisibleChannel(0, false);
    display.setVisibleChannel(1, false);
    const QImage& hidden = display.picture();
    // The count equals the whole area, so the dividing lines, the beat counts and the selected
    // cell's fill must be gone along with the traces.
    EXPECT_EQ(countIn(hidden, hidden.rect(), white), hidden.width() * hidden.height());
}

TEST_F(BeatClassDisplayTest, EachCellWritesItsBeatCountAtItsTopRightInGrey)
{
    addClasses({12, 3});
    display.setBeatClassification(classes.get());
    const auto device = recordTexts(display);
    const QFontMetrics metrics(display.font());
    // Pairs each count with the left edge of its cell. The text ends 2 pixels before the cell's
    // right edge, so for the second cell that is 100 - 2 = 98, whatever the font's width.
    for (const auto& [text, x0] : {std::pair{QString("12"), 0}, std::pair{QString("3"), 50}}) {
        const RecordedText* found = device->find(text);
        ASSERT_NE(found, nullptr) << text.toStdString();
        EXPECT_EQ(found->topLeft, QPoint(x0 + 50 - metrics.horizontalAdvance(text) - 2, 2));
        EXPECT_EQ(found->pen.rgb() & 0xFFFFFF, 0x808080u);
    }
}

TEST_F(BeatClassDisplayTest, NothingIsSelectedOrAnnouncedWithoutClassesAndAChosenClassIsNotAnnouncedTwice)
{
    QSignalSpy spy(&display, &TBeatClassDisplay::selectClass);
    display.setBeatClassification(classes.get());
    EXPECT_EQ(display.selectedClassId(), -1);
    click(0);
    EXPECT_EQ(spy.count(), 0);

    const std::vector<int> c = addClasses({3, 2});
    display.setBeatClassification(classes.get());
    EXPECT_EQ(display.selectedClassId(), c[0]);
    spy.clear();
    // The first is already selected and the others name no class shown, so none may change the
    // selection.
    for (int code : {c[0], 999, -1, 0}) {
        display.setSelectedClassId(code);
        EXPECT_EQ(display.selectedClassId(), c[0]) << code;
    }
    display.setSelectedClassId(c[1]);
    click(1);
    // Counts everything since the last clear: the four calls in the loop and the click add
    // nothing, and the one signal comes from choosing the second class.
    EXPECT_EQ(spy.count(), 1) << "a click on the selected class announces nothing";
    EXPECT_EQ(display.firstRow(), 0);
}

TEST_F(BeatClassDisplayTest, ADoubleClickClearsTheMarksBeforeItIsAnnounced)
{
    addClasses({3, 2, 1});
    display.setBeatClassification(classes.get());
    click(1, Qt::ControlModifier);
    click(2, Qt::ControlModifier);
    ASSERT_EQ(display.getMultipleSelectionCount(), 2);
    // Starts at a value no count can have, so a signal that never came is told apart from one that
    // found no marks.
    int marksWhenAnnounced = -1;
    // The count is taken inside the signal, since reading it after the double click would not show
    // whether the marks went before or after the announcement.
    QObject::connect(&display, &BeatGrid::dblClick,
                     [&](BeatGrid* sender) { marksWhenAnnounced = sender->getMultipleSelectionCount(); });
    QTest::mouseDClick(&display, Qt::LeftButton, {}, cellPoint(display, 0));
    EXPECT_EQ(marksWhenAnnounced, 0);
}

TEST_F(BeatClassDisplayTest, MarksAndTheFrameStayOnThePickedClassesWhenAnotherGrowsPastThem)
{
    const std::vector<int> c = addClasses({5, 4, 3, 2});
    display.setBeatClassification(classes.get());
    click(2, Qt::ControlModifier);
    // A plain click moves the selection and leaves the mark on the third class, so mark and
    // selection now lie on different classes.
    click(1);
    ASSERT_EQ(display.selectedClassId(), c[1]);
    QSignalSpy spy(&display, &TBeatClassDisplay::selectClass);
    TBeatClass* grower = classes->getClass(c[3]);
    // The last class grows from 2 to 10 beats and moves to the front, which shifts the other three
    // one place back.
    for (int i = 0; i < 8; ++i)
        grower->addBeat(addBeat());
    display.updateGraphic();
    EXPECT_EQ(display.getMultipleSelectionClasses(), std::vector<int>{c[2]});
    EXPECT_EQ(display.selectedClassId(), c[1]);
    EXPECT_EQ(cellColour(2), selectedFill) << "the picked class, now third";
    EXPECT_EQ(cellColour(3), marked) << "the marked class, now fourth";
    for (int i : {0, 1})
        EXPECT_EQ(cellColour(i), white) << i;

    classes->deleteClass(c[2]);
    classes->deleteClass(c[1]);
    display.updateGraphic();
    EXPECT_EQ(display.getMultipleSelectionCount(), 0) << "a deleted class's mark is dropped";
    EXPECT_EQ(display.selectedClassId(), c[1]) << "kept until another class is chosen";
    // The code is remembered but has no place in the grid any more, so code and index must not be
    // taken to be valid together.
    EXPECT_EQ(display.selectedIndex(), -1);
    for (int i : {0, 1})
        EXPECT_EQ(cellColour(i), white) << i;
    // With no index to move from, the key neither selects a remaining class nor announces one. The
    // spy has been running since before the growth, so reordering and deletion were silent too.
    QTest::keyClick(&display, Qt::Key_Right);
    EXPECT_EQ(display.selectedClassId(), c[1]) << "keys act as with no selection";
    EXPECT_EQ(spy.count(), 0);
}

}  // namespace

}  // namespace beat_class_display_test
