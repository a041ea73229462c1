/*
 * Turns a document into RTF by way of the RichText model: each block becomes a paragraph, its text
 * fragments become runs, and rtf::compose makes the bytes. The fromQt helpers reduce Qt's formats
 * to what the model holds, filling in from the document's default font whatever a fragment leaves
 * unset.
 */
#include "reports/richtext/RtfWriter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

#include "reports/codec/RtfComposer.h"

namespace {

RichAlignment fromQt(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter) return RichAlignment::Center;
    if (alignment & Qt::AlignJustify) return RichAlignment::Justify;
    if (alignment & (Qt::AlignRight | Qt::AlignTrailing)) return RichAlignment::Right;
    return RichAlignment::Left;
}

RichCharFormat fromQt(const QTextCharFormat& format, const QFont& documentFont)
{
    RichCharFormat out;
    // Resolving fills only the attributes the format does not set, so a bold fragment without a
    // family gets the document's family and stays bold.
    const QFont font = format.font().resolve(documentFont);
    out.font = font.family().toStdString();
    const double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : font.pointSizeF();
    // Rounded to the nearest half point, 10.5 points giving 21, and kept within the allowed range.
    out.halfPoints = std::clamp(static_cast<int>(std::lround(points * 2)), kMinHalfPoints, kMaxHalfPoints);
    out.bold = font.bold();
    out.italic = font.italic();
    out.underline = font.underline();
    // Colour is written only when the text sets one. The mask drops the alpha byte: 0xFFFF0000
    // becomes 0xFF0000.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        out.color = format.foreground().color().rgb() & 0xFFFFFF;
    return out;
}

}  // namespace

std::string RtfWriter::write(const QTextDocument& document)
{
    RichText rich;
    const QFont documentFont = document.defaultFont();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        RichParagraph paragraph;
        paragraph.alignment = fromQt(block.blockFormat().alignment());
        paragraph.bullet = block.textList() != nullptr;
        // Taken from the block and not from its text, so an empty paragraph, which has no runs,
        // keeps its font and size.
        paragraph.endFormat = fromQt(block.charFormat(), documentFont);
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid()) continue;
            const RichCharFormat format = fromQt(piece.charFormat(), documentFont);
            const std::string text = piece.text().toStdString();
            // Neighbouring fragments may differ only in properties the model does not hold; they
            // then convert to equal formats and are joined into one run.
            if (!paragraph.runs.empty() && paragraph.runs.back().format == format)
                paragraph.runs.back().text += text;
            else
                paragraph.runs.push_back({format, text});
        }
        rich.paragraphs.push_back(std::move(paragraph));
    }
    return rtf::compose(rich);
}
