// One averaged-beat cell: where its beats and calipers lie, at what gain they
// fit, what it paints there, and the texts it writes.

#include "ui/session/AverageCell.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>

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
        {0, 0, {25, 85}},       {400, 41, {125, 75}},  // 41000 >> 12 = 10
        {401, -41, {125, 96}},                         // -41000 >> 12 = -11: the shift rounds down, not toward zero
        {799, 0, {224, 85}},                           // 799 × 200 / 800 = 199.75, cut to 199
        {3, 0.0049, {25, 85}},                         // trunc(4.9) = 4, 4 >> 12 = 0
        {4, -0.0049, {26, 86}},                        // trunc(-4.9) = -4, -4 >> 12 = -1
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

    // A zero line the operator moved far above the cell leaves the beat out of it even at the smallest gain: it
    // is cut at the cell's edge.
    cell.baselineOffset = -500;
    const QImage clipped = painted(cell, QSize(300, 200));
    for (int x = 0; x < 300; ++x)
        ASSERT_NE(clipped.pixel(x, 29), kBlack) << x;
}

TEST(AverageCellTest, ABeatTallerThanTheCellIsDrawnAtHalvedGainsUntilBothBeatsFitItsHeight)
{
    struct Case {
        const char* name;
        QRect rect;
        int baselineOffset;
        double r;  // the beat's R wave and S wave, counts
        double s;
        double reference;  // the stored beat's R wave; 0: no stored beat
        int divisor;
        int rY;  // where the beat's R wave is drawn
    };
    // In the small cell at (20, 30) the zero line lies at 85 and the beats must stay within 35..135; a value v
    // lies trunc(v × 1000 / d) >> 12 pixels above the zero line. The wide cell is the large beat's box at a
    // 1280-pixel screen: 450 pixels per millivolt at 10 mm/mV, its zero line at 115, room from 5 to 225; an R
    // wave of 1.5 mV (614 counts) reaches 674 pixels above the zero line at 10 mm/mV, 84 at 1.25.
    const QRect small(20, 30, 210, 110), wide(0, 0, 910, 230);
    const Case cases[] = {
        {"fits at 10 mm/mV", small, 50, 41, -41, 0, 1, 75},
        {"R on the top row", small, 50, 207, -41, 0, 1, 35},
        {"R a pixel above it", small, 50, 210, -41, 0, 2, 60},
        {"S on the bottom row", small, 50, 41, -200, 0, 1, 75},
        {"S a pixel below it", small, 50, 41, -205, 0, 2, 80},
        {"R four times the room", small, 50, 800, -41, 0, 4, 37},
        {"the stored beat is taller", small, 50, 41, -41, 800, 4, 83},
        {"the operator's zero line near the bottom", small, 80, 41, -100, 0, 2, 110},
        {"the large box at 1280 pixels", wide, 110, 614, -205, 0, 8, 31},
        {"beyond every gain", small, 50, 1e12, -41, 0, 64, 85 - (1 << 20)},
        {"R not a number", small, 50, std::nan(""), -41, 0, 1, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AverageCell cell = cellAt(c.rect);
        cell.baselineOffset = c.baselineOffset;
        cell.segment[299] = c.r;
        cell.segment[310] = c.s;
        if (c.reference != 0) {
            cell.reference.assign(800, 0.0);
            cell.reference[299] = c.reference;
        }
        const AverageCell::Geometry g = cell.geometry();
        EXPECT_EQ(g.gainDivisor, c.divisor);
        ASSERT_EQ(g.beat.size(), 800);
        EXPECT_EQ(g.beat[299].y(), c.rY);
        if (c.divisor == 64) continue;
        for (const QPolygon* line : {&g.beat, &g.reference})
            for (const QPoint& point : *line) {
                ASSERT_GE(point.y(), c.rect.top() + 5) << point.x();
                ASSERT_LE(point.y(), c.rect.bottom() - 4) << point.x();
            }
    }
}

TEST(AverageCellTest, ABeatDrawnBelowTenMillimetresPerMillivoltSaysItsGainAtTheBottomRightCorner)
{
    struct Case {
        QRect rect;
        double r;
        const char* note;  // none: drawn at 10 mm/mV
    };
    const Case cases[] = {
        {{0, 0, 910, 230}, 614, "Latido a 1,25 mm/mV para verlo entero"},
        {{20, 30, 120, 110}, 800, "2,5 mm/mV"},  // the sentence is wider than the cell
        {{20, 30, 210, 110}, 41, nullptr},
    };
    for (const Case& c : cases) {
        AverageCell cell = cellAt(c.rect);
        cell.baselineOffset = (c.rect.height() - 10) / 2;
        cell.segment[299] = c.r;
        RecordingPaintDevice device(QSize(1000, 300));
        {
            QPainter painter(&device);
            cell.draw(painter, ",");
        }
        if (!c.note) {
            EXPECT_EQ(device.texts().size(), 1u) << "only the lead's name";
            continue;
        }
        const RecordedText* note = device.find(c.note);
        ASSERT_NE(note, nullptr) << c.note;
        const QFontMetrics metrics(QFont(), &device);
        EXPECT_EQ(note->topLeft, QPoint(c.rect.right() + 1 - 4 - metrics.horizontalAdvance(c.note),
                                        c.rect.bottom() + 1 - 4 - metrics.height()))
            << c.note;
    }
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
