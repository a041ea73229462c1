/*
 * Fills a document from stored text, replacing what it held. Plain text is taken as UTF-8 and set
 * directly; RTF goes through rtf::parse, and each resulting paragraph becomes one block whose runs
 * are inserted with their own character formats. The toQt helpers translate alignment and
 * character format.
 */
#include "reports/richtext/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "reports/codec/RtfParser.h"

namespace {

Qt::Alignment toQt(RichAlignment alignment)
{
    switch (alignment) {
        case RichAlignment::Center:
            return Qt::AlignHCenter;
        case RichAlignment::Right:
            return Qt::AlignRight;
        case RichAlignment::Justify:
            return Qt::AlignJustify;
        case RichAlignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

QTextCharFormat toQt(const RichCharFormat& format)
{
    QTextCharFormat out;
    if (!format.font.empty()) out.setFontFamilies({QString::fromStdString(format.font)});
    // Sizes come in half points: 21 is 10.5 points. An empty font name or a missing colour is left
    // unset, so the document's default applies.
    out.setFontPointSize(format.halfPoints / 2.0);
    out.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    out.setFontItalic(format.italic);
    out.setFontUnderline(format.underline);
    if (format.color) out.setForeground(QColor::fromRgb(*format.color));
    return out;
}

}  // namespace

void RtfReader::read(std::string_view text, QTextDocument& document)
{
    document.clear();
    if (!text.starts_with("{\\rtf")) {
        document.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    const RichText rich = rtf::parse(text);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    QTextList* list = nullptr;
    bool first = true;
    for (const RichParagraph& paragraph : rich.paragraphs) {
        QTextBlockFormat blockFormat;
        blockFormat.setAlignment(toQt(paragraph.alignment));
        // A cleared document already has one empty block, which the first paragraph takes over;
        // inserting a block for it would leave a blank line on top.
        if (first) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(toQt(paragraph.endFormat));
        } else {
            // The end format belongs to the block itself, so a paragraph without runs still has
            // its font and size. The fresh block format carries no list, which is why each
            // bulleted paragraph has to join one below.
            cursor.insertBlock(blockFormat, toQt(paragraph.endFormat));
        }
        first = false;
        if (paragraph.bullet) {
            // Consecutive bulleted paragraphs make one list, as the control shows them.
            if (list == nullptr)
                list = cursor.createList(QTextListFormat::ListDisc);
            else
                list->add(cursor.block());
        } else {
            // A paragraph without a bullet ends the list, and the next bulleted one starts
            // another.
            list = nullptr;
        }
        for (const RichRun& run : paragraph.runs)
            cursor.insertText(QString::fromStdString(run.text), toQt(run.format));
    }
    cursor.endEditBlock();
}
