// Prepared pages on paper, in the PDF and in the preview: each page keeps its
// own paper, and the printer and the PDF give the same texts.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "reports/layer/ReportBuilder.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreview.h"
#include "reports/layer/ReportPrinting.h"
#include "reports/layer/ReportRenderer.h"
#include "reports/layer/TextLayout.h"
#include "reports/support/PdfCheck.h"
#include "reports/support/RecordingHandler.h"
#include "sample-studies/ReportSamples.h"
#include "support/TempFolder.h"

namespace report_output_test {

namespace {

// A4 portrait, A4 landscape and US Letter, one text each.
PreparedReport threePapers(RecordingHandler& handler)
{
    ReportBuilder builder;
    struct PageCase {
        Paper paper;
        PageOrientation orientation;
        const char* text;
    };
    // The markup characters of the first text are there to be printed as they stand: the PDF must
    // read "Hoja vertical 1 <b>&amp;", with the variable alone replaced.
    const PageCase pages[] = {{Paper::a4(), PageOrientation::Portrait, "Hoja vertical [PAGE#] <b>&amp;"},
                              {Paper::a4(), PageOrientation::Landscape, "Hoja apaisada [PAGE#]"},
                              {Paper::letter(), PageOrientation::Portrait, "Carta [PAGE#]"}};
    int index = 0;
    for (const PageCase& c : pages) {
        // Counted up before its use, so the names run from 1 and differ from page to page; the
        // builder refuses a name that is already taken.
        ++index;
        ReportPage& page = builder.page(QString("Page%1").arg(index), c.paper, c.orientation, {10, 10, 10, 10});
        ReportBand& body = builder.band(page, BandKind::Body, QString("Body%1").arg(index), 60);
        TextObject& text = builder.text(body, QString("Text%1").arg(index), {0, 0, 500, 30}, c.text);
        text.font.height = 20;
        text.frame = ReportFrame::all();
    }
    auto definition = builder.build();
    // The definition keeps only the handler's address, so the caller's handler must live through
    // the preparation.
    definition->handler = &handler;
    // The definition is destroyed on return; the prepared report is what the tests write, print
    // and draw from.
    return reportsamples::prepare(*definition);
}

// An A4 portrait and an A4 landscape page, each with a footer on its last millimetres, as the stress-test
// report's pages have their number, scale and filters.
PreparedReport pagesWithFooters(RecordingHandler& handler)
{
    ReportBuilder builder;
    int index = 0;
    // The order matters to the print test: it takes page 1 as the upright one and page 2 as the
    // one lying.
    for (const PageOrientation orientation : {PageOrientation::Portrait, PageOrientation::Landscape}) {
        ++index;
        ReportPage& page = builder.page(QString("Page%1").arg(index), Paper::a4(), orientation, {10, 10, 10, 10});
        ReportBand& body = builder.band(page, BandKind::Body, QString("Body%1").arg(index), 60);
        builder.text(body, QString("Text%1").arg(index), {0, 0, 500, 30}, "Cuerpo [PAGE#]").font.height = 20;
        ReportBand& footer = builder.band(page, BandKind::PageFooter, QString("Footer%1").arg(index), 30);
        // The text ends at 28 of the band's 30 units, close to the edge of the printed area, so a
        // page that is shifted or cut on the printer's paper loses this line first. The word "Pie"
        // stands once on each page, which lets the test count footers.
        builder.text(footer, QString("Pie%1").arg(index), {0, 10, 500, 18}, "Pie [PAGE#] 25 mm/seg");
    }
    auto definition = builder.build();
    definition->handler = &handler;
    return reportsamples::prepare(*definition);
}

// SetUp prepares the three-paper report anew for each test and keeps it in report; a test that
// needs other pages prepares its own through the same handler.
class ReportOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Line breaks and positions depend on the font's widths. A fatal failure here keeps the
        // test's body from running, so a machine without the fonts reports that reason instead of
        // a list of wrong positions.
        ASSERT_EQ(textlayout::resolvedFamily("Arial"), "Liberation Sans")
            << "the reports' texts need the Liberation fonts (fonts-liberation2)";
        report = threePapers(handler);
    }

    RecordingHandler handler;
    PreparedReport report;
    TempFolder folder;
};

TEST_F(ReportOutputTest, EveryPageOfThePdfKeepsItsPaperAndThePrinterWritesTheSameTexts)
{
    const QString pdf = QString::fromStdString(folder.file("report.pdf"));
    // write and print return the reason of a failure as text, and an empty string on success.
    ASSERT_EQ(ReportPdfWriter::write(report, pdf, "Informe de prueba"), "");

    // Qt's PDF engine writes the paper in whole points: A4 is 595 x 842 pt, within 0.1 mm.
    const std::vector<QSizeF> sizes = pdfcheck::pageSizes(pdf);
    const QSizeF expected[] = {{595.276, 841.89}, {841.89, 595.276}, {612, 792}};
    // Fatal, because the loop below indexes the sizes without checking.
    ASSERT_EQ(sizes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The tolerance just admits the rounding to whole points: 595.276 becomes 595, which is
        // 0.276 pt off.
        EXPECT_NEAR(sizes[i].width(), expected[i].width(), 0.3) << i;
        EXPECT_NEAR(sizes[i].height(), expected[i].height(), 0.3) << i;
    }
    // The document's properties are read in two ways: info gives the title and creator lines,
    // metadata the XML list that holds the author.
    const QStringList info = pdfcheck::info(pdf);
    EXPECT_TRUE(info.contains("Title: Informe de prueba")) << info.join('\n').toStdString();
    EXPECT_TRUE(pdfcheck::metadata(pdf).contains("<dc:creator><rdf:Seq><rdf:li>Ostreline Zurozidavo</rdf:li>"));
    EXPECT_TRUE(info.contains("Creator: Ostreline Zozodazavu")) << info.join('\n').toStdString();

    const QString printed = QString::fromStdString(folder.file("printed.pdf"));
    // Printing to Qt's PDF format takes the path of a real printer without needing one, and leaves
    // a file whose texts can be compared with the PDF writer's.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize::A4);
    printer.setOutputFileName(printed);
    ASSERT_EQ(ReportPrinting::print(report, printer), "");
    // The page variable is already replaced, and its number runs on through the three pages.
    // pdfcheck counts pages from 1, so page 1 is compared with texts[0].
    const QString texts[] = {"Hoja vertical 1 <b>&amp;", "Hoja apaisada 2", "Carta 3"};
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(pdfcheck::pageText(pdf, page).trimmed(), texts[page - 1]);
        // The Letter page on the A4 printer is drawn smaller, with its scale said.
        if (page < 3) {
            EXPECT_EQ(pdfcheck::pageText(printed, page), pdfcheck::pageText(pdf, page)) << page;
        }
    }
    EXPECT_TRUE(pdfcheck::pageText(printed, 3).contains(texts[2]));
    // Letter is 215.9 mm wide and A4 210 mm: 210 / 215.9 = 0.973, said as 97 %. At that scale the
    // page is about 272 mm high, which leaves room for the note on the 297 mm sheet.
    EXPECT_TRUE(pdfcheck::pageText(printed, 3).contains("Impreso al 97 %"));
    EXPECT_EQ(pdfcheck::pageSizes(printed).size(), 3u);
    // The text sits 10 mm (28.35 pt) inside the paper's corner, 2 units (1.5 pt) further in its box.
    const std::vector<pdfcheck::Word> words = pdfcheck::words(pdf, 3);
    ASSERT_FALSE(words.empty());
    // The tolerance of 0.8 pt is smaller than the 1.5 pt inset, so a text drawn without its inset
    // would fail.
    EXPECT_NEAR(words[0].box.left(), 28.35 + 1.5, 0.8);
}

TEST_F(ReportOutputTest, EachPageIsPrintedWholeOnThePrintersPaperAndAShrunkPageSaysItsScale)
{
    // The fixture's report has no footers, so this test prints its own pages; the PDF written from
    // them is the reference for the unscaled texts.
    const PreparedReport footed = pagesWithFooters(handler);
    const QString pdf = QString::fromStdString(folder.file("report.pdf"));
    ASSERT_EQ(ReportPdfWriter::write(footed, pdf, "Informe"), "");
    struct Case {
        QPageSize::PageSizeId paper;
        QSizeF portraitPt;
        // Whether the pages have to be scaled down for this paper, and so carry the note.
        bool shrunk;
    };
    const Case cases[] = {{QPageSize::Letter, {612, 792}, true}, {QPageSize::A4, {595.276, 841.89}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QPageSize(c.paper).name().toStdString());
        // Both cases print to the same name: the A4 run replaces the Letter run's file, which has
        // been checked by then.
        const QString printed = QString::fromStdString(folder.file("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(c.paper));
        printer.setOutputFileName(printed);
        ASSERT_EQ(ReportPrinting::print(footed, printer), "");
        const std::vector<QSizeF> sizes = pdfcheck::pageSizes(printed);
        ASSERT_EQ(sizes.size(), 2u);
        for (int page = 1; page <= 2; ++page) {
            // The second page lies on its side, so the printer's paper must be turned with it:
            // Letter comes out as 792 x 612 pt.
            const QSizeF expected = page == 1 ? c.portraitPt : c.portraitPt.transposed();
            EXPECT_NEAR(sizes[page - 1].width(), expected.width(), 0.5) << page;
            EXPECT_NEAR(sizes[page - 1].height(), expected.height(), 0.5) << page;
            const QRectF paper(QPointF(0, 0), sizes[page - 1]);
            // Exactly one footer must be found on each page: none would mean it was cut off, two
            // that it was drawn again.
            int footers = 0;
            for (const pdfcheck::Word& word : pdfcheck::words(printed, page)) {
                // The whole box of the word has to lie on the paper; a word that merely touches
                // the sheet's edge from inside passes, one that sticks out partly fails.
                EXPECT_TRUE(paper.contains(word.box)) << word.text.toStdString() << " on page " << page;
                footers += word.text == "Pie" ? 1 : 0;
            }
            EXPECT_EQ(footers, 1) << page;
            const QString text = pdfcheck::pageText(printed, page);
            // Letter holds A4 upright at 92 % (by its height, less the note's line), lying at 94 % (by its width).
            const QString percent = page == 1 ? "92" : "94";
            // Compared with the flag instead of just expected, so that the note is required on
            // Letter and forbidden on A4.
            EXPECT_EQ(
                text.contains("Impreso al " + percent + " %: las escalas en mm de esta hoja (mm/seg, mm/mV) miden el " +
                              percent + " % de lo indicado."),
                c.shrunk)
                << text.toStdString();
            if (!c.shrunk) {
                // At full size the print adds nothing to the page: its text equals the PDF's to
                // the letter.
                EXPECT_EQ(text, pdfcheck::pageText(pdf, page)) << page;
            }
        }
    }
}

TEST_F(ReportOutputTest, APdfThatCannotBeWrittenGivesTheReasonAndLeavesNoFile)
{
    // The folder "missing" is not created, so the file cannot be opened for writing.
    const QString path = QString::fromStdString(folder.file("missing/report.pdf"));
    const QString failure = ReportPdfWriter::write(report, path, "Informe");
    // Only the beginning is compared, as the reason after the colon comes from the system and may
    // differ between machines.
    EXPECT_TRUE(failure.startsWith("No se pudo guardar el archivo '" + path + "': ")) << failure.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ReportOutputTest, ThePreviewShowsEveryPageAndALetterPageWholeOnTheFirstPagesPaper)
{
    ReportPreview preview;
    preview.resize(800, 600);
    preview.setReport(report);
    preview.show();
    EXPECT_EQ(preview.pageCount(), 3);
    // The moves go from 3 to 2 to 1; a step back from the first page stays on it.
    preview.lastPage();
    EXPECT_EQ(preview.currentPage(), 3);
    preview.previousPage();
    EXPECT_EQ(preview.currentPage(), 2);
    preview.firstPage();
    preview.previousPage();
    EXPECT_EQ(preview.currentPage(), 1);
    // The original size is exactly a factor of 1, and a factor set afterwards takes its place.
    preview.setZoom(ReportPreview::Zoom::OriginalSize);
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 1.0);
    preview.setZoomFactor(0.5);
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.5);

    // Letter (215.9 mm wide) on A4 (210 mm): scaled to the width, centred top to bottom.
    const QRectF place = ReportPreview::placeOnPaper({215.9, 279.4}, {210, 297});
    EXPECT_NEAR(place.left(), 0, 1e-9);
    EXPECT_NEAR(place.width(), 210, 1e-9);
    EXPECT_NEAR(place.height(), 279.4 * 210 / 215.9, 1e-9);
    EXPECT_NEAR(place.top(), (297 - place.height()) / 2, 1e-9);
}

TEST_F(ReportOutputTest, WithoutADefaultPrinterNothingIsPrintedAndTheCallerIsTold)
{
    // With a default printer the call would print real sheets, so the test runs only where there
    // is none.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
    EXPECT_EQ(ReportPrinting::printOnDefaultPrinter(report, "Informe de prueba"),
              "No hay ninguna impresora predeterminada.");
}

TEST_F(ReportOutputTest, APageDrawsTheSameEveryTimeAndInAnyOrder)
{
    // Draws one page, counted from 0, on a fresh white image. The image's density is given in dots
    // per metre, 75 / 0.0254 rounded to 2953, to agree with the 75 dots per inch the renderer is
    // told.
    const auto draw = [&](int page) {
        QImage image(800, 1100, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setDotsPerMeterX(qRound(75 / 0.0254));
        image.setDotsPerMeterY(qRound(75 / 0.0254));
        QPainter painter(&image);
        ReportRenderer::renderPage(report.pages[page], painter, 75);
        return image;
    };
    const QImage first = draw(0);
    // Another page is drawn in between, so that anything the renderer kept from one page to the
    // next would show in the second drawing of page 0.
    draw(2);
    EXPECT_EQ(draw(0), first);
    // Without a page that differs, the equality above would also hold for blank images.
    EXPECT_NE(draw(1), first);
}

// A report of many texts, as the stress-test report's tables will be: the title on the first page only, the
// header, column heads and footer on every page, the wrapped notes growing their rows, pages numbered on.
TEST_F(ReportOutputTest, ATextReportPrintsItsPagesAsTheirGoldens)
{
    // A QLocale built without arguments is the current default; it is put back as soon as the
    // report is prepared. Numbers and dates become text during the preparation, so the PDF written
    // later still carries the Spanish ones.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    reportsamples::TextsReport texts(50);
    const PreparedReport prepared = texts.prepare();
    QLocale::setDefault(previous);
    ASSERT_EQ(prepared.pages.size(), 2u);
    const QString pdf = QString::fromStdString(folder.file("texts.pdf"));
    ASSERT_EQ(ReportPdfWriter::write(prepared, pdf, "Textos"), "");
    for (int page = 1; page <= 2; ++page)
        EXPECT_EQ(pdfcheck::compareTextWithGolden(pdfcheck::pageText(pdf, page), QString("texts-report-%1").arg(page)),
                  "");
    // Both pages are compared as text, but only the first as an image.
    EXPECT_EQ(pdfcheck::compareWithGolden(pdfcheck::pageImage(pdf, 1, 75, true), "texts-report-1"), "");
}

}  // namespace

}  // namespace report_output_test
