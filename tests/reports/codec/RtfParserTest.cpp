// The rich-text reader: each control it takes, the characters of the code
// page and of Unicode, what it skips, and texts cut or broken anywhere.

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "reports/codec/RtfParser.h"
#include "reports/codec/RtfTokenizer.h"

namespace rtf_parser_test {

namespace {

// Feeds RTF strings to rtf::parse and compares the paragraphs, runs and formats that come out; the
// last test drives RtfTokenizer directly, token by token. Most bodies are appended to kHead, which
// leaves the outer group open, so a body brings its own closing brace. Its tables fix what the
// numbers in the bodies mean: \f0 is Tahoma, \f1 Symbol, \f2 Arial, \cf1 red, and \cf0 the empty
// entry, read as no colour. Where formats don't matter, texts() flattens the result to one string.
const std::string kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
    "{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fswiss Arial;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}\\viewkind4\\uc1 ";

// The paragraphs' texts joined by "|".
std::string texts(const RichText& text)
{
    std::string out;
    for (const RichParagraph& paragraph : text.paragraphs) {
        // Comparing addresses finds the first paragraph, so the loop must bind by reference. The
        // bar goes in even before an empty paragraph: "a" and an empty one give "a|".
        if (&paragraph != &text.paragraphs.front()) out += '|';
        for (const RichRun& run : paragraph.runs)
            out += run.text;
    }
    return out;
}

TEST(RtfParserTest, CharactersReadAsWritten)
{
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"hola\\par}", "hola"},
        {"a\\par b\\par}", "a|b"},
        {"a\\par\\par}", "a|"},                       // an empty paragraph stays; the final mark adds none
        {"tail without mark}", "tail without mark"},  // text after the last mark is a paragraph
        {"Conclusi\\'f3n \\'e9\\'80\\par}", "Conclusión é€"},
        {"\\\\ \\{x\\}\\par}", "\\ {x}"},
        {"a\\tab b\\line c\\par}", "a\tb\u2028c"},
        {"\\'e9\\tab\\'e8\\line\\'e0\\~\\'f1\\par}", "é\tè\u2028à\u00A0ñ"},  // in the order written
        {"\\u8805?1 mm\\par}", "≥1 mm"},
        {"\\uc2\\u8805\\'3f\\'3f1\\par}", "≥1"},  // two fallback bytes skipped
        {"\\uc0\\u8805 1\\par}", "≥1"},
        {"\\u-4064?\\par}", "\uF020"},                // negative: the 16-bit value
        {"\\u-10179?\\u-8704?\\par}", "\U0001F600"},  // a surrogate pair
        {"{\\uc3\\u8805}x\\par}", "≥x"},              // skipping ends with the group
        {"line\r\nbreaks\nare not text\\par}", "linebreaksare not text"},
        {"a\\~b\\par}", "a\u00A0b"},
        {"{\\f1\\'B7}\\tab item\\par}", "\u2022\titem"},  // the Symbol font's bullet
        {"{\\f0\\'B7}\\par}", "\u00B7"},                  // elsewhere the middle dot
        {"a\\bkmkunknownword b\\par}", "ab"},             // unknown control words are skipped
        {"raw \xC3\xA9 and \xE9\\par}", "raw é and é"},   // raw bytes: UTF-8 when they form it, else the code page
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(rtf::parse(kHead + c.body)), c.expected) << c.body;
}

TEST(RtfParserTest, DestinationsAndPicturesAreSkipped)
{
    // Each body puts x right after the skipped group: skipping too little adds text to it,
    // skipping too much loses it. In the \bin4 case the four bytes {}\} are data and the next
    // brace closes the picture; counting the braces inside would end the group at the wrong place.
    const std::string cases[] = {
        "{\\*\\generator Riched20 10.0.19041;}x\\par}",
        "{\\*\\unknowndestination {nested} text}x\\par}",
        "{\\pict\\wmetafile8\\picw100\\pich100 0a0b0c0d0e0f}x\\par}",
        "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}x\\par}",
        "{\\info{\\title T}{\\author A}}x\\par}",
        "{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'01\\'b7;}}}}x\\par}",
        "{\\pntext\\f1\\'B7\\tab}x\\par}",
        "{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'B7}}x\\par}",
        "{\\object\\objemb{\\*\\objdata 0102}{\\result{\\pict 00}}}x\\par}",
        "{\\pict\\bin4 {}\\}}x\\par}",  // binary data holding braces
    };
    for (const std::string& body : cases)
        EXPECT_EQ(texts(rtf::parse(kHead + body)), "x") << body;
}

TEST(RtfParserTest, CharacterFormattingFollowsTheGroups)
{
    // The inner group turns on italic and underline and never turns italic off, yet e is upright:
    // closing the group restores the state from before it. Bold was set outside, so e needs \b0.
    const RichText text = rtf::parse(kHead +
                                     "\\f0\\fs16 a\\b b{\\i\\ul c\\ulnone d}\\b0\\cf1 e\\cf0\\f2\\fs24 f"
                                     "\\ul0\\ul g\\plain h\\par}");
    ASSERT_EQ(text.paragraphs.size(), 1u);
    struct Expected {
        std::string text, font;
        int halfPoints;
        bool bold, italic, underline;
        std::optional<std::uint32_t> color;
    };
    const Expected expected[] = {
        {"a", "Tahoma", 16, false, false, false, {}},
        {"b", "Tahoma", 16, true, false, false, {}},
        {"c", "Tahoma", 16, true, true, true, {}},
        {"d", "Tahoma", 16, true, true, false, {}},
        {"e", "Tahoma", 16, false, false, false, 0xFF0000},
        {"f", "Arial", 24, false, false, false, {}},
        {"g", "Arial", 24, false, false, true, {}},
        {"h", "Tahoma", 24, false, false, false, {}},  // \plain: the default font and size
    };
    const auto& runs = text.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Expected& e = expected[i];
        const RichCharFormat& f = runs[i].format;
        EXPECT_EQ(runs[i].text, e.text);
        EXPECT_EQ(f.font, e.font) << e.text;
        EXPECT_EQ(f.halfPoints, e.halfPoints) << e.text;
        EXPECT_EQ(f.bold, e.bold) << e.text;
        EXPECT_EQ(f.italic, e.italic) << e.text;
        EXPECT_EQ(f.underline, e.underline) << e.text;
        EXPECT_EQ(f.color, e.color) << e.text;
    }
}

TEST(RtfParserTest, ParagraphsTakeAlignmentAndBulletsUntilReset)
{
    // \qr stands after the word "right" but before its mark, and still decides that paragraph,
    // which had inherited \qc. "two" has just a \pntext and stays a bullet until \pard; \pnlvlbody
    // is a number, not a bullet.
    const RichText text =
        rtf::parse(kHead +
                   "\\pard\\qc centred\\par right\\qr\\par\\pard\\qj justified\\par\\pard "
                   "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 one\\par"
                   "{\\pntext\\f1\\'B7\\tab}two\\par\\pard plain\\par"
                   "{\\*\\pn\\pnlvlbody\\pnf1\\pnindent0\\pnstart1\\pndec}numbered\\par}");
    struct Expected {
        std::string text;
        RichAlignment alignment;
        bool bullet;
    };
    const Expected expected[] = {
        {"centred", RichAlignment::Center, false},    {"right", RichAlignment::Right, false},
        {"justified", RichAlignment::Justify, false}, {"one", RichAlignment::Left, true},
        {"two", RichAlignment::Left, true},           {"plain", RichAlignment::Left, false},
        {"numbered", RichAlignment::Left, false},
    };
    ASSERT_EQ(text.paragraphs.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Wraps the one paragraph as a document of its own, so no bar is added.
        EXPECT_EQ(texts({{text.paragraphs[i]}}), expected[i].text);
        EXPECT_EQ(text.paragraphs[i].alignment, expected[i].alignment) << expected[i].text;
        EXPECT_EQ(text.paragraphs[i].bullet, expected[i].bullet) << expected[i].text;
    }
}

TEST(RtfParserTest, CodePagesOtherThanWindows1252)
{
    // Cyrillic through iconv when this system has the code page; one it lacks reads as Windows-1252.
    const iconv_t probe = iconv_open("UTF-8", "CP1251");
    // iconv_open reports failure as -1 cast to iconv_t, not as null. The handle serves as a probe
    // and is closed before the parser runs.
    if (probe != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(probe);
        EXPECT_EQ(texts(rtf::parse("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\par}")), "При");
    }
    // An unknown page number and, below, no \ansicpg at all both end in Windows-1252, where E9 is
    // é.
    EXPECT_EQ(texts(rtf::parse("{\\rtf1\\ansi\\ansicpg99999 \\'e9\\par}")), "é");
    EXPECT_EQ(texts(rtf::parse("{\\rtf1\\ansi \\'e9\\par}")), "é");
}

TEST(RtfParserTest, BrokenTextsKeepWhatTheyHold)
{
    struct Case {
        std::string rtf;
        std::string expected;
    };
    const Case cases[] = {
        {"{\\rtf1 unclosed {\\b group", "unclosed group"},
        {"{\\rtf1 extra}}} closing}", "extra closing"},
        {"{\\rtf1 cut in a word\\fs", "cut in a word"},
        {"{\\rtf1 cut in a byte\\'e", "cut in a byte"},
        {"{\\rtf1 cut after a backslash\\", "cut after a backslash"},
        {"{\\rtf1 \\u", ""},
        {"{\\rtf1 \\fs99999999999999999 big\\par}", "big"},
        {"{\\rtf1 \\bin99999 }", ""},
        {"", ""},
        {std::string(100000, '{') + "\\rtf1 deep" + std::string(100000, '}'), "deep"},
        {std::string(100000, '{') + "deep and unclosed", "deep and unclosed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(rtf::parse(c.rtf)), c.expected) << c.rtf.substr(0, 60);

    // Huge sizes saturate to the largest the editors offer.
    EXPECT_EQ(rtf::parse("{\\rtf1 \\fs99999999999999999 big\\par}").paragraphs.at(0).runs.at(0).format.halfPoints,
              kMaxHalfPoints);
}

TEST(RtfTokenizerTest, TokensOfEachKind)
{
    // The order of the calls below follows this string, since each next() moves on by one token.
    // The blank after \fs-24 ends the word and yields no Text token, so the hex byte comes
    // straight after.
    RtfTokenizer tokenizer("{\\b0\\fs-24 \\'e9\\*x\\bin2 }{}");
    using K = RtfToken::Kind;
    RtfToken t = tokenizer.next();
    EXPECT_EQ(t.kind, K::GroupStart);
    t = tokenizer.next();
    EXPECT_EQ(t.kind, K::ControlWord);
    EXPECT_EQ(t.word, "b");
    // Tells \b0, which turns bold off, from a bare \b, as the value 0 alone might not.
    EXPECT_TRUE(t.hasParameter);
    EXPECT_EQ(t.parameter, 0);
    t = tokenizer.next();
    EXPECT_EQ(t.word, "fs");
    EXPECT_EQ(t.parameter, -24);
    t = tokenizer.next();
    EXPECT_EQ(t.kind, K::HexByte);
    EXPECT_EQ(t.byte, 0xE9);
    t = tokenizer.next();
    EXPECT_EQ(t.kind, K::ControlSymbol);
    EXPECT_EQ(t.symbol, '*');
    t = tokenizer.next();
    EXPECT_EQ(t.kind, K::Text);
    EXPECT_EQ(t.text, "x");
    t = tokenizer.next();
    // Binary data takes two tokens: the control word, then the payload of the length it gave.
    EXPECT_EQ(t.word, "bin");
    t = tokenizer.next();
    EXPECT_EQ(t.kind, K::Binary);
    // Both braces belong to the payload, so the GroupEnd that follows is the string's last brace.
    EXPECT_EQ(t.text, "}{");
    t = tokenizer.next();
    EXPECT_EQ(t.kind, K::GroupEnd);
    EXPECT_EQ(tokenizer.next().kind, K::End);
}

}  // namespace

}  // namespace rtf_parser_test
