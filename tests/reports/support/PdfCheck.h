#pragma once
// Reads back PDFs the reports wrote, through poppler's tools: page sizes
// (pdfinfo), the text of a page as laid out (pdftotext -layout), the boxes of
// its words (pdftotext -bbox) and its picture (pdftoppm). Golden pictures
// are compared with a tolerance; OSTRELINE_UPDATE_GOLDEN=1 (see
// scripts/update-report-goldens) writes them instead, to be looked at by eye.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace pdfcheck {

// Width and height in points.
std::vector<QSizeF> pageSizes(const QString& pdf);
// The title, author, creator ... lines of pdfinfo, as "Key: value".
QStringList info(const QString& pdf);
// The XMP metadata (pdfinfo -meta).
QString metadata(const QString& pdf);
// pdftotext -layout of one page (1-based), blanks at the ends of lines dropped.
QString pageText(const QString& pdf, int page);

struct Word {
    QString text;
    QRectF box;  // points, from the page's top-left corner
};
std::vector<Word> words(const QString& pdf, int page);

QImage pageImage(const QString& pdf, int page, int dpi, bool gray);

// The centres (pixels from area's left) of the vertical lines of a grey picture's area: the runs of columns
// at least six tenths as dark as the darkest, each weighted by its darkness.
std::vector<double> verticalLineCentres(const QImage& page, const QRect& area);

// "" when the picture matches tests/reports/golden/<name>.png: at most 0.5 % of
// the pixels differ by more than 64 grey levels; otherwise what differs.
std::string compareWithGolden(const QImage& picture, const QString& name);
// "" when the text matches tests/reports/golden/<name>.txt (blanks at line ends ignored).
std::string compareTextWithGolden(const QString& text, const QString& name);

}  // namespace pdfcheck
