/*
 * Checks a table that maps names to colours, and the conversion between its colour values and
 * QColor. Entries given to the constructor exist from the start, and later ones are added by name
 * through set. The value -1 is a command to reset an entry, not a colour, so find answers with an
 * empty optional when a name has no colour.
 */
#include "displays/ColorTable.h"

#include <gtest/gtest.h>

namespace color_table_test {

namespace {

using displays::ColorTable;

ColorTable table()
{
    // The flag decides what -1 does to an entry: with true the colour given here comes back, with
    // false the entry is removed.
    return ColorTable({{"Background", 0xFFFFFF, true}, {"Normal", 0, false}});
}

TEST(ColorTableTest, NamesCompareIgnoringTheCaseOfAsciiLettersOnly)
{
    ColorTable colours = table();
    colours.set("BACKGROUND", 0x123456);
    EXPECT_EQ(colours.find("background"), 0x123456);
    colours.set("Fusión", 0x00FF00);
    EXPECT_EQ(colours.find("FUSIóN"), 0x00FF00);
    EXPECT_EQ(colours.find("FUSIÓN"), std::nullopt) << "letters beyond A to Z keep their case";
}

TEST(ColorTableTest, MinusOneRemovesAClassEntryButRestoresADrawingEntry)
{
    ColorTable colours = table();
    colours.set("Background", 0x101010);
    colours.set("Background", -1);
    EXPECT_EQ(colours.find("Background"), 0xFFFFFF);
    colours.set("normal", -1);
    EXPECT_EQ(colours.find("Normal"), std::nullopt);
    colours.set("Normal", 0x0000FF);
    EXPECT_EQ(colours.find("Normal"), 0x0000FF);
    colours.set("WeakSignal", 0x808080);
    EXPECT_EQ(colours.find("weaksignal"), 0x808080) << "names the control does not draw are kept";
}

TEST(ColorTableTest, ABasicTypeTakesTheEntryTheColourSetsNameItByWhateverItsLabel)
{
    ColorTable colours({});
    colours.set("normal", 0x000001);
    colours.set("Ventricular", 0x000002);
    colours.set("Supra ventricular", 0x000004);
    colours.set("Indeterminado", 0x000005);
    const struct {
        int basicType;
        std::optional<TColor> colour;
    } cases[] = {
        {0, 0x000001}, {1, 0x000002},      {2, std::nullopt}, {3, 0x000004},
        {4, 0x000005}, {-1, std::nullopt}, {5, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colours.findTypeColour(c.basicType), c.colour) << c.basicType;
    // Type 2 had no colour until this name was set, so the lookup reads the current entries and
    // does not fall back on another type.
    colours.set("Fusion", 0x000003);
    EXPECT_EQ(colours.findTypeColour(2), 0x000003);
}

TEST(ColorTableTest, ColoursOutsideTwentyFourBitsAreRefused)
{
#ifdef NDEBUG
    // This body is compiled only where NDEBUG turns assert off; in other builds the test passes
    // without checking anything. The first value is one more than the largest 24-bit colour, and
    // -2 is negative without being the reset value. A refused colour neither changes an existing
    // entry nor creates a new one.
    ColorTable colours = table();
    for (TColor bad : {0x1000000, -2, static_cast<TColor>(0x80000000)}) {
        colours.set("Background", bad);
        colours.set("Other", bad);
    }
    EXPECT_EQ(colours.find("Background"), 0xFFFFFF);
    EXPECT_EQ(colours.find("Other"), std::nullopt);
#endif
}

TEST(ColorTableTest, ToQColorReadsRedFromTheLowByteAndFromQColorPutsItBack)
{
    // In 0x123456 the low byte 0x56 is red, 0x34 is green and 0x12 is blue, the reverse of QRgb.
    // Values such as 0x800080 would pass even with red and blue exchanged, so the uneven ones
    // carry the test.
    const struct {
        TColor reference;
        QColor colour;
    } cases[] = {
        {0x0000FF, QColor(255, 0, 0)}, {0x800080, QColor(128, 0, 128)},
        {0xFF0000, QColor(0, 0, 255)}, {0x123456, QColor(0x56, 0x34, 0x12)},
        {0, QColor(0, 0, 0)},          {0xFFFFFF, QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displays::toQColor(c.reference), c.colour) << c.reference;
        EXPECT_EQ(displays::fromQColor(c.colour), c.reference) << c.reference;
    }
    // A colour given in another model or with alpha gives the reference of its red, green and blue.
    EXPECT_EQ(displays::fromQColor(QColor::fromHsv(0, 255, 255, 10)), 0x0000FF);
}

}  // namespace

}  // namespace color_table_test
