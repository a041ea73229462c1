// One averaged-beat cell: where its beats and calipers lie, what it paints
// there, and the ST text it writes.

#include "ui/session/AverageCell.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "support/RecordingPaintDevice.h"

namespace average_cell_test {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGreen = 0xFF008000;
constexpr QRgb kGrey = 0xFF808080;

// A cell 210 pixels wide: 200 inside, read as 0.8 s, so 100 pixels per millivolt; with a range of
// 10 and 12 bits a value v lies trunc(v × 1000) >> 12 pixels above the baseline.
AverageCell cellAt(QRect rect)
{
    AverageCell cell;
    cell.rect = rect;
    cell.segmentLength = 800;
    cell.fiducialIndex = 299;
    cell.range = 10;
    cell.bits = 12;
    cell.baselineOffset = 50;
    cell.segment.assign(800, 0.0);
    cell.leadName = "V2";
    return cell;
}

QImage painted(const AverageCell& cell, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QPainter painter(&image);
    cell.draw(painter, ".");
    return image;
}

TEST(AverageCellTest, SamplesAndValuesLieWhereTheScaleAndTheShiftPutThem)
{
    struct Case {
        int sample;
        double value;
        QPoint expected;
    };
    // Cell at (20, 30): x = 20 + 5 + j × 200 / 800, y = 30 + 50 + 5 - (trunc(v × 1000) >> 12).
    const Case cases[] = {
        {0, 0, {25, 85}},         {400, 41, {125, 75}},  // 41000 >> 12 = 10
        {401, -41, {125, 96}},                           // -41000 >> 12 = -11: the shift rounds down, not toward zero
        {799, 4096, {224, -915}},  // 799 × 200 / 800 = 199.75, cut to 199; far above the cell, clipped later
        {3, 0.0049, {25, 85}},     // trunc(4.9) = 4, 4 >> 12 = 0
        {4, -0.0049, {26, 86}},    // trunc(-4.9) = -4, -4 >> 12 = -1
    };
    AverageCell cell = cellAt(QRect(20, 30, 210, 110));
    for (const Case& c : cases)
        cell.segment[c.sample] = c.value;
    const AverageCell::Geometry g = cell.geometry();
    ASSERT_EQ(g.beat.size(), 800);
    for (const Case& c : cases)
        EXPECT_EQ(g.beat[c.sample], c.expected) << c.sample;
    EXPECT_TRUE(g.reference.isEmpty());
    EXPECT_TRUE(g.caliperX.empty()) << "automatic ST draws no calipers";

    // Manual calipers at their offsets from the R wave (299 - 60 = 239 gives 25 + 59); the same rule
    // places the stored beat.
    cell.calipers = std::array{-60, 40, 120};
    cell.reference.assign(800, 41.0);
    const AverageCell::Geometry manual = cell.geometry();
    EXPECT_EQ(manual.caliperX, (std::vector<int>{84, 109, 129}));
    EXPECT_EQ(manual.caliperTop, 35);
    EXPECT_EQ(manual.caliperBottom, 135);
    ASSERT_EQ(manual.reference.size(), 800);
    EXPECT_EQ(manual.reference[400], QPoint(125, 75));

    // A shorter reference gives only the points it has; no segment length gives nothing.
    cell.reference.resize(10);
    EXPECT_EQ(cell.geometry().reference.size(), 10);
    cell.segmentLength = 0;
    EXPECT_TRUE(cell.geometry().beat.isEmpty());
}

TEST(AverageCellTest, PaintsTheBeatsCalipersAndFrameInTheirColoursInsideTheCell)
{
    AverageCell cell = cellAt(QRect(20, 30, 210, 110));
    for (int j = 0; j < 800; ++j)
        cell.segment[j] = 41;  // a flat line 10 pixels above the baseline: y = 75
    const QImage plain = painted(cell, QSize(300, 200));
    EXPECT_EQ(plain.pixel(100, 75), kBlack);
    EXPECT_EQ(plain.pixel(100, 100), kWhite) << "inside the cell";
    EXPECT_EQ(plain.pixel(10, 75), QColor(Qt::darkBlue).rgb()) << "outside the cell nothing changes";
    EXPECT_EQ(plain.pixel(20, 75), QColor(Qt::darkBlue).rgb()) << "the frame starts one pixel in";
    EXPECT_EQ(plain.pixel(21, 75), kBlack) << "the frame";
    for (int x = 60; x < 200; ++x)
        ASSERT_NE(plain.pixel(x, 90), kGrey) << "no calipers with automatic ST, x " << x;

    cell.calipers = std::array{-60, 40, 120};
    cell.reference.assign(800, -41);  // y = 96
    const QImage manual = painted(cell, QSize(300, 200));
    for (const int x : {84, 109, 129}) {
        EXPECT_EQ(manual.pixel(x, 35), kGrey) << x;
        EXPECT_EQ(manual.pixel(x, 120), kGrey) << x;
        EXPECT_EQ(manual.pixel(x, 136), kWhite) << "the line ends 5 pixels above the cell's bottom, x " << x;
    }
    EXPECT_EQ(manual.pixel(100, 96), kGreen);
    EXPECT_EQ(manual.pixel(100, 75), kBlack);

    // A beat far out of the cell is cut at its edge.
    cell.segment.assign(800, 4096);
    const QImage clipped = painted(cell, QSize(300, 200));
    for (int x = 0; x < 300; ++x)
        ASSERT_NE(clipped.pixel(x, 29), kBlack) << x;
}

TEST(AverageCellTest, TheStTextShowsOnlyLevelsFromATenthOfAMillimetre)
{
    struct Case {
        double level;
        const char* point;
        const char* comma;
    };
    const Case cases[] = {
        {0.05, "ST: ---", "ST: ---"},      {-0.09, "ST: ---", "ST: ---"},  {0.04, "ST: ---", "ST: ---"},
        {0.0, "ST: ---", "ST: ---"},       {-0.1, "ST: -0.1", "ST: -0,1"}, {0.1, "ST: +0.1", "ST: +0,1"},
        {0.26, "ST: +0.3", "ST: +0,3"},    {-0.2, "ST: -0.2", "ST: -0,2"}, {-2.04, "ST: -2.0", "ST: -2,0"},
        {12.35, "ST: +12.3", "ST: +12,3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AverageCell::stText(c.level, "."), c.point) << c.level;
        EXPECT_EQ(AverageCell::stText(c.level, ","), c.comma) << c.level;
    }
}

TEST(AverageCellTest, TheLeadNameAndTheStLevelStandAtTheCellsTopCorners)
{
    AverageCell cell = cellAt(QRect(20, 30, 210, 110));
    cell.stLevel = -0.2;
    RecordingPaintDevice device(QSize(300, 200));
    {
        QPainter painter(&device);
        cell.draw(painter, ",");
    }
    const RecordedText* name = device.find("V2");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->topLeft, QPoint(24, 34));
    const RecordedText* st = device.find("ST: -0,2");
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->topLeft, QPoint(20 + 200 - 50, 34));

    cell.stLevel.reset();
    RecordingPaintDevice without(QSize(300, 200));
    {
        QPainter painter(&without);
        cell.draw(painter, ",");
    }
    EXPECT_EQ(without.texts().size(), 1u) << "no ST level, no ST text";
}

}  // namespace

}  // namespace average_cell_test
