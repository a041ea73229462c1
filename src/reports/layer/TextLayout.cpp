/*
 * Measures and draws text in report units. paragraphs breaks a text into lines and drawLine later
 * draws one of them; both use qtFont on the same unit device, so a line is drawn with the metrics
 * it was measured with, whatever the target's resolution.
 */
#include "reports/layer/TextLayout.h"

#include <QFontInfo>
#include <QImage>
#include <QTextLayout>
#include <limits>

#include "trace/Traza.h"

namespace textlayout {

QPaintDevice& unitDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // 96 / 0.0254 is 3779.5, rounded to 3780 dots per metre, which gives 96 dots per inch
        // again.
        const int dotsPerMeter = qRound(96 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

QFont qtFont(const ReportFont& font)
{
    QFont qt(font.family);
    // Units are 1/96 inch and points 1/72 inch: a height of 13.333 becomes 10 points.
    qt.setPointSizeF(font.height * 72.0 / 96.0);
    qt.setBold(font.bold);
    qt.setItalic(font.italic);
    qt.setHintingPreference(QFont::PreferNoHinting);
    qt.setKerning(false);
    return QFont(qt, &unitDevice());
}

std::vector<std::vector<Line>> paragraphs(const QString& text, const ReportFont& font, double width)
{
    const QFont qt = qtFont(font);
    QTextOption option;
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    std::vector<std::vector<Line>> result;
    // Carriage returns before a line feed are dropped first. Empty parts are kept, so a blank line
    // between two texts is a paragraph of its own, with one empty line that still has a height.
    const QStringList parts = QString(text).replace("\r\n", "\n").split('\n');
    for (const QString& part : parts) {
        QTextLayout layout(part, qt, &unitDevice());
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        std::vector<Line> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Without wrapping, the huge width stands for no limit and the paragraph stays on one
            // line.
            line.setLineWidth(width > 0 ? width : std::numeric_limits<int>::max() / 4.0);
            QString lineText = part.mid(line.textStart(), line.textLength());
            // A wrapped line's range includes the spaces at the break; they are cut from the text
            // to be drawn.
            while (lineText.endsWith(' '))
                lineText.chop(1);
            lines.push_back({lineText, line.naturalTextWidth(), line.height()});
        }
        layout.endLayout();
        result.push_back(std::move(lines));
    }
    return result;
}

QString resolvedFamily(const QString& family)
{
    ReportFont font;
    font.family = family;
    // QFontInfo tells the font really matched, where QFont would only repeat the family asked for.
    return QFontInfo(qtFont(font)).family();
}

void traceArialSubstitute()
{
    // The initializer of a static local runs on the first call only, which keeps the trace to one
    // message.
    static const bool traced = [] {
        const QString family = resolvedFamily("Arial");
        if (family != "Liberation Sans")
            Traza::instancia()->imprimir("Informe: \"Arial\" se dibuja con \"" + family.toStdString() +
                                         "\" y no con Liberation Sans; los informes no tendrán el aspecto previsto");
        return true;
    }();
    (void)traced;
}

void drawLine(QPainter& painter, const QString& text, const ReportFont& font, QPointF topLeft)
{
    QTextLayout layout(text, qtFont(font), &unitDevice());
    QTextOption option;
    // The text is a line already broken, so it must not be wrapped a second time.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(std::numeric_limits<int>::max() / 4.0);
    layout.endLayout();
    layout.draw(&painter, topLeft);
}

}  // namespace textlayout
