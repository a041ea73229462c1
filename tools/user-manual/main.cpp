// user-manual TEXT.md OUT.pdf: the manual's Markdown laid out on A4 pages
// with page numbers, written whole (a temporary file renamed over OUT.pdf).

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

namespace {

constexpr int kResolutionDpi = 300;

// Returns false when the painter cannot start on the file or cannot finish it. The painter is
// declared after the writer, so it is destroyed first on each way out.
bool layOut(const QString& markdown, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(kResolutionDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                     QPageLayout::Millimeter));
    // The title is the first line of the text with its number signs removed, so "# User manual"
    // gives "User manual".
    writer.setTitle(markdown.section('\n', 0, 0).remove('#').trimmed());
    writer.setCreator("Ostreline Zozodazavu");

    QTextDocument document;
    QFont font("Liberation Sans");
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    const QRectF page = writer.pageLayout().paintRectPixels(kResolutionDpi);
    // A strip of 0.4 inch, 120 dots at 300 dpi, kept free below the text for the page number.
    const double footer = kResolutionDpi * 0.4;
    // Laid out in points, drawn scaled to the writer's dots.
    const double scale = kResolutionDpi / 72.0;
    // The footer strip is taken off the height before paging, so pageCount() and the page breaks
    // already leave room for it.
    document.setPageSize(QSizeF(page.width() / scale, (page.height() - footer) / scale));

    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        // The writer opens with its first page in place, so a new one is begun only between pages;
        // otherwise the PDF would start with a blank page.
        if (index > 0) writer.newPage();
        // The saved state keeps the scale and shift to the text alone; the footer below is placed
        // in unscaled dots.
        painter.save();
        painter.scale(scale, scale);
        // The document is one tall column, and page index is a slice of it. With a page height of
        // 700, page index 2 covers 1400 to 2100 and is shifted up by 1400 to land at the top of
        // the sheet.
        const QRectF clip(0, index * document.pageSize().height(), document.pageSize().width(),
                          document.pageSize().height());
        painter.translate(0, -clip.top());
        document.drawContents(&painter, clip);
        painter.restore();
        painter.setFont(QFont("Liberation Sans", 9));
        painter.drawText(QRectF(0, page.height() - footer, page.width(), footer), Qt::AlignHCenter | Qt::AlignBottom,
                         QString("%1 / %2").arg(index + 1).arg(pages));
    }
    return painter.end();
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: user-manual TEXT.md OUT.pdf\n");
        return 2;
    }
    QFile text(QString::fromLocal8Bit(argv[1]));
    if (!text.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "user-manual: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(text.readAll());
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString temporary = out + ".tmp";
    // The order matters: a failed layout stops the chain before the existing output is touched,
    // and the old file has to go first because QFile::rename does not overwrite.
    if (!layOut(markdown, temporary) || (QFile::exists(out) && !QFile::remove(out)) || !QFile::rename(temporary, out)) {
        QFile::remove(temporary);
        std::fprintf(stderr, "user-manual: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
