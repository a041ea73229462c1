#pragma once
// Line breaking of report texts in report units with unhinted font metrics,
// the same for the preview, the printer and the PDF: each of them draws the
// lines found here (drawLine), so they break in the same places.

#include <QFont>
#include <QPainter>
#include <QString>
#include <vector>

#include "reports/layer/TextObject.h"

class QPaintDevice;

namespace textlayout {

struct Line {
    QString text;
    double width = 0;
    double height = 0;
};

// A paint device of 96 dots per inch: one report unit per pixel.
QPaintDevice& unitDevice();
// The font of a report font: its height in units taken as pixels of the unit device, no hinting.
QFont qtFont(const ReportFont& font);

// The lines of each paragraph (the text split at line feeds); wrapped at
// word boundaries (or anywhere in a word longer than the width) when width > 0.
std::vector<std::vector<Line>> paragraphs(const QString& text, const ReportFont& font, double width);

// The family a report font family is drawn with (fontconfig's substitute: "Arial" should be Liberation Sans).
QString resolvedFamily(const QString& family);
// Traces, once, the family "Arial" resolved to when it is not Liberation Sans: text metrics drive every layout.
void traceArialSubstitute();

// Draws a line with its cell's top-left at the point, on a painter scaled to report units.
void drawLine(QPainter& painter, const QString& text, const ReportFont& font, QPointF topLeft);

}  // namespace textlayout
