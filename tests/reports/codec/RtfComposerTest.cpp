// The rich-text writer: the bytes it writes for each control and character,
// and round trips through the reader, from our own texts and from the
// Windows control's typical output.

#include <gtest/gtest.h>

#include <string>

#include "reports/codec/RtfComposer.h"
#include "reports/codec/RtfParser.h"

namespace rtf_composer_test {

namespace {

// Builds rich-text documents in memory, runs them through rtf::compose and checks the result in
// two ways: by searching the bytes for expected fragments, and by parsing them back and comparing
// whole RichText values. The fragment tests get their input from oneRun, which gives the paragraph
// mark the run's own format; the strings they expect have \par straight after the text. The last
// test starts from finished RTF instead, so it compares two parses, not bytes.
RichText oneRun(const std::string& text, RichCharFormat format = {})
{
    RichParagraph paragraph;
    paragraph.runs.push_back({format, text});
    paragraph.endFormat = format;
    return {{paragraph}};
}

TEST(RtfComposerTest, WritesTheControlsStructure)
{
    RichCharFormat format;
    format.font = "Arial";
    format.halfPoints = 16;
    format.color = 0xFF0000;
    const std::string rtf = rtf::compose(oneRun("x", format));
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}")) << rtf;
    // The lone ; makes entry 0 an empty one, so the first real colour is number 1 and the run
    // selects it with \cf1.
    EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\viewkind4\\uc1"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\f0\\fs16\\cf1\\b0\\i0\\ulnone x\\par"), std::string::npos) << rtf;
    EXPECT_TRUE(rtf.ends_with("}\r\n"));
}

TEST(RtfComposerTest, CharactersAreWrittenInSevenBits)
{
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"plain", " plain\\par"},           {"Conclusión €", " Conclusi\\'f3n \\'80\\par"},
        {"ST ≥ 1", " ST \\u8805? 1\\par"},  {"\U0001F600", "\\u-10179?\\u-8704?\\par"},
        {"a\\b{c}", " a\\\\b\\{c\\}\\par"}, {"a\tb\u2028c", " a\\tab b\\line c\\par"},
    };
    for (const Case& c : cases) {
        const std::string rtf = rtf::compose(oneRun(c.text));
        EXPECT_NE(rtf.find("\\ulnone" + c.written), std::string::npos) << rtf;
        // Plain char may be signed; without the cast a byte such as 0xF3 would be negative and
        // pass.
        for (const char byte : rtf)
            EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << c.text;
    }
}

TEST(RtfComposerTest, DocumentsComeBackEqual)
{
    RichCharFormat base;
    base.font = "Tahoma";
    base.halfPoints = 16;
    RichCharFormat bold = base;
    bold.bold = true;
    RichCharFormat coloured = base;
    coloured.font = "Liberation Serif";
    // An odd count, 14.5 pt, would not survive rounding to whole points.
    coloured.halfPoints = 29;
    coloured.italic = true;
    coloured.underline = true;
    coloured.color = 0x0080FF;

    RichText document;
    document.paragraphs.push_back({RichAlignment::Left, false, {{bold, "Conclusión:"}}, bold});
    document.paragraphs.push_back(
        {RichAlignment::Left, true, {{base, "Prueba "}, {coloured, "positiva ≥ 1 mm"}, {base, "\tfin"}}, base});
    document.paragraphs.push_back({RichAlignment::Left, true, {{base, "segundo tópico"}}, base});
    // With no runs, the format is held by the paragraph mark alone, so equality needs it written
    // and read back there.
    document.paragraphs.push_back({RichAlignment::Center, false, {}, coloured});  // empty paragraph
    document.paragraphs.push_back({RichAlignment::Right, false, {{base, "a\\{b}"}}, base});
    document.paragraphs.push_back({RichAlignment::Justify, false, {{base, "\U0001F600 línea\u2028dos"}}, base});
    RichCharFormat symbol = base;
    symbol.font = "Symbol";
    // The reader's tests take byte B7 as a bullet in a Symbol font and as a middle dot elsewhere,
    // so both characters must stay distinct here in Symbol text.
    document.paragraphs.push_back({RichAlignment::Left, false, {{symbol, "·•é"}, {base, "·"}}, base});

    EXPECT_EQ(rtf::parse(rtf::compose(document)), document) << rtf::compose(document);
}

TEST(RtfComposerTest, TheWindowsControlsOutputReadsBackTheSameWhenWrittenAgain)
{
    // In the style of several versions of the Windows rich-text control.
    const std::string outputs[] = {
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang3082{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
        "{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fswiss\\fprq2\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\sl276\\slmult1\\b\\f0\\fs16\\lang10 Conclusi\\'f3n:\\b0\\par\r\n"
        "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 Prueba "
        "\\cf1 positiva\\cf0  para isquemia\\par\r\n"
        "{\\pntext\\f1\\'B7\\tab}ST \\u8805?1 mm en V5\\par\r\n"
        "\\pard\\qc\\i\\f2\\fs24 Dr. P\\'e9rez\\i0\\par\r\n"
        "{\\pict\\wmetafile8\\picw2646\\pich1323 010009000003}\\par\r\n}\r\n\0",
        "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 Symbol;}"
        "{\\f2\\fswiss Tahoma;}}\r\n{\\colortbl\\red0\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
        "\\deflang3082\\pard\\plain\\f2\\fs16 Ergometr\\'eda \\plain\\f2\\fs16\\cf1\\ul normal\\plain\\f2\\fs16 "
        ".\\par\r\n"
        "\\pard\\qr\\plain\\f2\\fs16 fin\\par }",
    };
    // What the reader drops, such as the generator or the picture, is already gone from the first
    // parse, so the second must match it exactly.
    for (const std::string& output : outputs) {
        const RichText read = rtf::parse(output);
        EXPECT_EQ(rtf::parse(rtf::compose(read)), read) << output;
    }
    const RichText first = rtf::parse(outputs[0]);
    ASSERT_EQ(first.paragraphs.size(), 5u);
    EXPECT_TRUE(first.paragraphs[1].bullet);
    // This paragraph has a \pntext but no \pn group: the bullet carries over from the one before,
    // as no \pard stands between.
    EXPECT_TRUE(first.paragraphs[2].bullet);
    EXPECT_EQ(first.paragraphs[2].runs.at(0).text, "ST ≥1 mm en V5");
    EXPECT_EQ(first.paragraphs[3].alignment, RichAlignment::Center);
    EXPECT_TRUE(first.paragraphs[4].runs.empty());  // the picture's paragraph keeps no text
    const RichText second = rtf::parse(outputs[1]);
    ASSERT_EQ(second.paragraphs.size(), 2u);
    // This table has no empty first entry: black is number 0, so \cf1 is the second colour, with
    // green 128 = 0x80.
    EXPECT_EQ(second.paragraphs[0].runs.at(1).format.color, 0x008000u);
    EXPECT_EQ(second.paragraphs[0].runs.at(0).text, "Ergometría ");
}

}  // namespace

}  // namespace rtf_composer_test
