// The rich text read into a QTextDocument and written from one: what the
// document shows for each kind of text, and round trips of our own documents
// and of the Windows control's output.

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <string>
#include <vector>

#include "reports/richtext/RtfReader.h"
#include "reports/richtext/RtfWriter.h"

namespace rich_text_document_test {

namespace {

// One line per paragraph and one per run: what a reader of the document sees.
std::vector<std::string> describe(const QTextDocument& document)
{
    // The result is plain lines of text, so two documents can be compared with one EXPECT_EQ and a
    // failure shows which paragraph or run differs.
    std::vector<std::string> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        // The mask drops the vertical part of the alignment. The numbers are Qt's flags, so 1 is
        // left and 4 is centred.
        lines.push_back(
            "paragraph align=" + std::to_string(int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask)) +
            " bullet=" + (list ? std::to_string(int(list->format().style())) : "none"));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QFont font = f.font();
            // std::to_string writes a double with six decimals, which is why the expected lines
            // say 8.000000.
            lines.push_back("  '" + it.fragment().text().toStdString() + "' " + font.family().toStdString() + " " +
                            std::to_string(f.fontPointSize()) + (font.bold() ? " bold" : "") +
                            (font.italic() ? " italic" : "") + (font.underline() ? " underline" : "") +
                            (f.hasProperty(QTextFormat::ForegroundBrush)
                                 ? " " + f.foreground().color().name().toStdString()
                                 : std::string()));
        }
    }
    return lines;
}

// The sample mixes what the reader must translate with what it must skip. Sizes are in half
// points, so fs16 is 8 points; 'f3 is a character of code page 1252; u8805 is followed by a
// question mark as a substitute that must not show. The generator and the bullet's own text are no
// content either.
const char* const kWindowsControl =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang3082{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
    "{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fswiss\\fprq2\\fcharset0 Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\b\\f0\\fs16\\lang10 Conclusi\\'f3n:\\b0\\par\r\n"
    "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 Prueba "
    "\\cf1 positiva\\cf0\\par\r\n{\\pntext\\f1\\'B7\\tab}ST \\u8805?1 mm\\par\r\n"
    "\\pard\\qc\\i\\ul\\f2\\fs24 Dr. P\\'e9rez\\ulnone\\i0\\par\r\n}\r\n";

TEST(RtfReaderTest, ShowsTheWindowsControlsOutput)
{
    QTextDocument document;
    RtfReader::read(kWindowsControl, document);
    // The bullet shows as a list format and not as a character in the run. The colour appears only
    // on the run between cf1 and cf0, and the centred paragraph is out of the list because its
    // pard resets the paragraph.
    const std::vector<std::string> expected = {
        "paragraph align=1 bullet=none",
        "  'Conclusión:' Tahoma 8.000000 bold",
        "paragraph align=1 bullet=" + std::to_string(int(QTextListFormat::ListDisc)),
        "  'Prueba ' Tahoma 8.000000",
        "  'positiva' Tahoma 8.000000 #ff0000",
        "paragraph align=1 bullet=" + std::to_string(int(QTextListFormat::ListDisc)),
        "  'ST ≥1 mm' Tahoma 8.000000",
        "paragraph align=4 bullet=none",
        "  'Dr. Pérez' Arial 12.000000 italic underline",
    };
    EXPECT_EQ(describe(document), expected);
    // The two bulleted paragraphs are one list.
    EXPECT_EQ(document.findBlockByNumber(1).textList(), document.findBlockByNumber(2).textList());
}

TEST(RtfReaderTest, TextThatIsNotRichTextIsShownAsItStands)
{
    // Each text comes close to something else: several lines, HTML tags that must not be
    // interpreted, rich text preceded by a blank, which no longer counts as such, and nothing at
    // all.
    const std::string texts[] = {"Prueba negativa.\nSin cambios del ST.", "<b>no es negrita</b>", " {\\rtf1 x}", ""};
    for (const std::string& text : texts) {
        QTextDocument document;
        RtfReader::read(text, document);
        EXPECT_EQ(document.toPlainText().toStdString(), text);
    }
}

TEST(RtfWriterTest, DocumentsComeBackEqual)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat sans;
    sans.setFontFamilies({"Liberation Sans"});
    sans.setFontPointSize(11);
    QTextCharFormat serif = sans;
    serif.setFontFamilies({"Liberation Serif"});
    // Half a point is the finest size the format can hold: 14.5 points are written as 29 half
    // points, so nothing is lost.
    serif.setFontPointSize(14.5);
    serif.setFontWeight(QFont::Bold);
    serif.setForeground(QColor(0x12, 0x80, 0xFF));
    QTextCharFormat mono = sans;
    mono.setFontFamilies({"DejaVu Sans Mono"});
    mono.setFontItalic(true);
    mono.setFontUnderline(true);

    cursor.setBlockCharFormat(sans);
    cursor.insertText("Conclusión: ", sans);
    cursor.insertText("isquemia ≥ 1 mm", serif);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centred, sans);
    cursor.insertText("centrado\tcon tab", mono);
    cursor.insertBlock(QTextBlockFormat(), sans);
    // Makes the current paragraph the first of the list. The insertBlock without a format below
    // continues that list, while the one with a fresh format ends it.
    cursor.createList(QTextListFormat::ListDisc);
    cursor.insertText("primer tópico", sans);
    cursor.insertBlock();
    // Braces and the backslash are the format's own syntax, so they come back only if the writer
    // escapes them.
    cursor.insertText("segundo {tópico} \\ ", serif);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right, sans);
    // A line break inside a paragraph must not become a new paragraph, and the emoji needs two
    // UTF-16 units that have to stay together.
    cursor.insertText(QString("línea") + QChar::LineSeparator + "dos 😀", sans);
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    // The document ends with an empty paragraph, which has no run at all but must still come back
    // with its alignment.
    cursor.insertBlock(justified, sans);

    const std::string rtf = RtfWriter::write(document);
    // The output must be pure ASCII, so every accented letter has to be written as an escape.
    for (const char byte : rtf)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << rtf;
    QTextDocument again;
    RtfReader::read(rtf, again);
    EXPECT_EQ(describe(again), describe(document)) << rtf;
}

TEST(RtfWriterTest, TheWindowsControlsOutputWrittenAgainReadsTheSame)
{
    QTextDocument document;
    RtfReader::read(kWindowsControl, document);
    QTextDocument again;
    // What the writer produces need not match the control's text byte for byte; only what a reader
    // sees, as describe lists it, has to stay the same.
    RtfReader::read(RtfWriter::write(document), again);
    EXPECT_EQ(describe(again), describe(document));
}

}  // namespace

}  // namespace rich_text_document_test
