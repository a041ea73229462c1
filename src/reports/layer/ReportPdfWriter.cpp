/*
 * Draws the prepared pages one after another into a PDF held in a memory buffer, with one painter
 * for the whole document, and hands over the bytes only when the document is finished. write()
 * builds on toPdf() and turns a failed save into a text for the caller.
 */
#include "reports/layer/ReportPdfWriter.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "reports/layer/PreparedReport.h"
#include "reports/layer/ReportRenderer.h"

namespace {

constexpr int kDpi = 600;
const char* const kAuthor = "Ostreline Zurozidavo";
const char* const kProduct = "Ostreline Zozodazavu";

QString escaped(const QString& text)
{
    // A title with & or < in it would otherwise break the XML of the metadata.
    return text.toHtmlEscaped();
}

// Qt writes no author or subject of its own: they go in the document's XMP metadata.
QByteArray metadata(const QString& title)
{
    return QString(R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:pdf="http://ns.adobe.com/pdf/1.3/" xmlns:xmp="http://ns.adobe.com/xap/1.0/">
<dc:title><rdf:Alt><rdf:li xml:lang="x-default">%1</rdf:li></rdf:Alt></dc:title>
<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>
<dc:description><rdf:Alt><rdf:li xml:lang="x-default">%3</rdf:li></rdf:Alt></dc:description>
<pdf:Producer>%3</pdf:Producer>
<xmp:CreatorTool>%3</xmp:CreatorTool>
</rdf:Description>
</rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)")
        .arg(escaped(title), kAuthor, kProduct)
        .toUtf8();
}

}  // namespace

QByteArray ReportPdfWriter::toPdf(const PreparedReport& report, const QString& title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // This scope ends the painter first and the PDF writer after it, so the document is
        // complete before the buffer is read.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kDpi);
        pdf.setTitle(title);
        pdf.setCreator(kProduct);
        pdf.setDocumentXmpMetadata(metadata(title));
        // The first page exists as soon as the painter begins, so its layout is set before that; a
        // later page's layout is set before newPage(), which starts the page with it.
        if (!report.pages.empty()) pdf.setPageLayout(report.pages.front().pageLayout());
        QPainter painter(&pdf);
        for (std::size_t i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                pdf.setPageLayout(report.pages[i].pageLayout());
                pdf.newPage();
            }
            ReportRenderer::renderPage(report.pages[i], painter, kDpi);
        }
    }
    return buffer.data();
}

QString ReportPdfWriter::write(const PreparedReport& report, const QString& path, const QString& title)
{
    const QByteArray pdf = toPdf(report, title);
    try {
        writeFileAtomically(path.toStdString(), std::string_view(pdf.constData(), pdf.size()));
    } catch (const Exception& failure) {
        // Only an Exception becomes a returned text; another kind passes through to the caller.
        return QString::fromStdString(failure.message());
    }
    return {};
}
