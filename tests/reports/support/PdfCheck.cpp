/*
 * Runs poppler's command-line tools on a PDF and turns their output into sizes, texts, word boxes
 * or pictures. The readers go through run(), which throws when a tool fails, so bad output is not
 * taken for an empty result. The golden comparisons instead return a message, empty on success; in
 * update mode they write the golden file and compare nothing.
 */
#include "reports/support/PdfCheck.h"

#include <tinyxml2.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace pdfcheck {

namespace {

QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to 60 seconds. A program that cannot start or runs out of time makes
    // waitForFinished() false, so it throws like one that exits with an error.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error(
            (program + " " + arguments.join(' ') + " failed: " + QString::fromLocal8Bit(process.readAllStandardError()))
                .toStdString());
    return process.readAllStandardOutput();
}

QString goldenPath(const QString& name, const char* extension)
{
    return QString::fromLocal8Bit(std::getenv("OSTRELINE_SOURCE_DIR")) + "/tests/reports/golden/" + name + extension;
}

bool updating()
{
    const char* update = std::getenv("OSTRELINE_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

// Drops spaces at line ends and empty lines at the end of the text, but keeps those in between: "a
// \n\nb \n\n" becomes "a\n\nb".
QString withoutTrailingBlanks(const QString& text)
{
    QStringList lines = text.split('\n');
    for (QString& line : lines) {
        while (line.endsWith(' '))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join('\n');
}

}  // namespace

std::vector<QSizeF> pageSizes(const QString& pdf)
{
    // Given a page range, pdfinfo prints a numbered size line for each page, which is the form the
    // pattern below matches.
    const QString text = QString::fromUtf8(run("pdfinfo", {"-f", "1", "-l", "9999", pdf}));
    static const QRegularExpression size(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    std::vector<QSizeF> sizes;
    for (auto match = size.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        sizes.emplace_back(found.captured(1).toDouble(), found.captured(2).toDouble());
    }
    return sizes;
}

QStringList info(const QString& pdf)
{
    QStringList lines;
    for (const QString& line : QString::fromUtf8(run("pdfinfo", {pdf})).split('\n')) {
        // Splits at the first colon only, so a value that holds colons itself, such as a time,
        // stays whole. Lines without a key are dropped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) lines << line.left(colon) + ": " + line.mid(colon + 1).trimmed();
    }
    return lines;
}

QString metadata(const QString& pdf)
{
    return QString::fromUtf8(run("pdfinfo", {"-meta", pdf}));
}

QString pageText(const QString& pdf, int page)
{
    const QString number = QString::number(page);
    // pdftotext ends a page with a form feed, which has to go before the trailing blanks can be
    // trimmed.
    return withoutTrailingBlanks(
        QString::fromUtf8(run("pdftotext", {"-layout", "-f", number, "-l", number, pdf, "-"})).remove('\f'));
}

std::vector<Word> words(const QString& pdf, int page)
{
    const QString number = QString::number(page);
    const QByteArray html = run("pdftotext", {"-bbox", "-f", number, "-l", number, pdf, "-"});
    tinyxml2::XMLDocument document;
    if (document.Parse(html.constData(), html.size()) != tinyxml2::XML_SUCCESS)
        throw std::runtime_error("pdftotext -bbox gave no XML");
    std::vector<Word> found;
    // The words lie under html, body, doc and page. If a level is absent the pointer stays null
    // and the result is empty.
    const tinyxml2::XMLElement* body = document.RootElement()->FirstChildElement("body");
    const tinyxml2::XMLElement* doc = body ? body->FirstChildElement("doc") : nullptr;
    const tinyxml2::XMLElement* pageElement = doc ? doc->FirstChildElement("page") : nullptr;
    for (const tinyxml2::XMLElement* word = pageElement ? pageElement->FirstChildElement("word") : nullptr; word;
         word = word->NextSiblingElement("word")) {
        const double left = word->DoubleAttribute("xMin"), top = word->DoubleAttribute("yMin");
        found.push_back({QString::fromUtf8(word->GetText() ? word->GetText() : ""),
                         QRectF(left, top, word->DoubleAttribute("xMax") - left, word->DoubleAttribute("yMax") - top)});
    }
    return found;
}

QImage pageImage(const QString& pdf, int page, int dpi, bool gray)
{
    QTemporaryDir folder;
    const QString number = QString::number(page);
    // With -singlefile the tool adds no page number to the name, so the picture is page.png
    // whatever page was asked for.
    QStringList arguments = {"-png", "-r", QString::number(dpi), "-f", number, "-l", number, "-singlefile"};
    if (gray) arguments << "-gray";
    run("pdftoppm", arguments << pdf << folder.filePath("page"));
    // The picture is loaded into memory before the temporary folder is deleted on return.
    return QImage(folder.filePath("page.png"));
}

std::string compareWithGolden(const QImage& picture, const QString& name)
{
    const QString path = goldenPath(name, ".png");
    // One byte per pixel on both sides lets the loop below compare the scan lines byte by byte.
    const QImage shown = picture.convertToFormat(QImage::Format_Grayscale8);
    if (updating()) {
        QDir().mkpath(QFileInfo(path).path());
        return shown.save(path) ? "" : "could not write " + path.toStdString();
    }
    const QImage golden = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    if (golden.isNull()) return "no golden picture " + path.toStdString();
    // Has to come before the loop, which reads the golden picture's lines with the shown picture's
    // width and height.
    if (golden.size() != shown.size()) return "the picture's size differs from " + path.toStdString();
    long long differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const uchar* a = shown.constScanLine(y);
        const uchar* b = golden.constScanLine(y);
        for (int x = 0; x < shown.width(); ++x)
            differing += std::abs(int(a[x]) - int(b[x])) > 64;
    }
    // One pixel in 200 may differ: 1000 x 800 pixels allow 4000. The cast comes first so that the
    // product is not computed in int.
    const long long allowed = static_cast<long long>(shown.width()) * shown.height() / 200;
    if (differing <= allowed) return "";
    return std::to_string(differing) + " pixels differ from " + path.toStdString() + " (at most " +
           std::to_string(allowed) + ")";
}

std::string compareTextWithGolden(const QString& text, const QString& name)
{
    const QString path = goldenPath(name, ".txt");
    const QString shown = withoutTrailingBlanks(text);
    QFile file(path);
    if (updating()) {
        QDir().mkpath(QFileInfo(path).path());
        if (!file.open(QIODevice::WriteOnly)) return "could not write " + path.toStdString();
        file.write(shown.toUtf8() + "\n");
        return "";
    }
    if (!file.open(QIODevice::ReadOnly)) return "no golden text " + path.toStdString();
    // Trimmed like the shown text, so the line break added when the file was written makes no
    // difference.
    const QString golden = withoutTrailingBlanks(QString::fromUtf8(file.readAll()));
    if (golden == shown) return "";
    return "the text differs from " + path.toStdString() + ":\n" + shown.toStdString();
}

std::vector<double> verticalLineCentres(const QImage& page, const QRect& area)
{
    std::vector<long> darkness;
    // right() and bottom() of a QRect are still inside it, hence <= in both loops.
    for (int x = area.left(); x <= area.right(); ++x) {
        long sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            sum += 255 - page.pixelColor(x, y).value();
        darkness.push_back(sum);
    }
    const long darkest = darkness.empty() ? 0 : *std::max_element(darkness.begin(), darkness.end());
    std::vector<double> lines;
    for (std::size_t i = 0; i < darkness.size();) {
        // In an all-white area every column equals the darkest, 0, and would form a run whose
        // total is 0; the second condition prevents that division.
        if (darkness[i] < darkest * 6 / 10 || darkest == 0) {
            ++i;
            continue;
        }
        double weighted = 0, total = 0;
        for (; i < darkness.size() && darkness[i] >= darkest * 6 / 10; ++i) {
            weighted += double(i) * darkness[i];
            total += darkness[i];
        }
        // The centre may fall between columns: darkness 0, 700, 1000, 0 gives a run over columns 1
        // and 2 with its centre at 2700 / 1700 = 1.59.
        lines.push_back(weighted / total);
    }
    return lines;
}

}  // namespace pdfcheck
