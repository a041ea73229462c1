// The stress-test report over what other workstations and damaged studies
// hand it: events outside the recording or of no length, an hour-long event
// printed whole, a protocol without stages, a recording shorter than one
// full-disclosure row, and user data with markup characters, line breaks,
// control characters and bytes that are no UTF-8. Each is prepared whole.

#include <gtest/gtest.h>

#include <QImageReader>
#include <QLocale>
#include <cmath>
#include <fstream>
#include <string>

#include "reports/layer/PictureObject.h"
#include "reports/layer/ReportDataSet.h"
#include "reports/stress/StressReportFixture.h"
#include "sample-studies/ReportSamples.h"

namespace stress_report_bad_input_test {

namespace {

// A PNG chunk: length, type, data and the CRC-32 of type and data.
std::string pngChunk(const std::string& type, const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : type + data) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    const auto bigEndian = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc);
}

// The header of a colour PNG of 30000 × 30000 pixels, with one deflated row and its end: what a
// reader sees before it reads the rows.
std::string hugePng()
{
    const std::string header = std::string("\x00\x00\x75\x30\x00\x00\x75\x30\x08\x02\x00\x00\x00", 13);
    const std::string storedRow = std::string("\x78\x01\x01\x01\x00\xfe\xff\x00\x00\x01\x00\x01", 12);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", storedRow) +
           pngChunk("IEND", "");
}

class StressReportBadInputTest : public StressReportFixture {
protected:
    StressReportBadInputTest() { QLocale::setDefault(QLocale::c()); }

    // The rows of a data set after setStudy.
    int rowCount(TFormErgoReport& report, const char* name)
    {
        ReportDataSet& rows = *report.activeReport().dataSet(name);
        int count = 0;
        for (rows.first(); !rows.eof() && count < 100000; rows.next())
            ++count;
        return count;
    }

    // Every text line the prepared report prints.
    static QStringList printedLines(const PreparedReport& report)
    {
        QStringList lines;
        for (const PreparedPage& page : report.pages)
            for (const PreparedItem& item : page.items)
                if (const auto* text = std::get_if<PreparedText>(&item.content))
                    for (const PlacedLine& line : text->lines)
                        lines << line.text;
        return lines;
    }
};

// Before the recording, beyond it, of negative and of no length: one strip each, the report prepared.
TEST_F(StressReportBadInputTest, EventsOutsideTheRecordingOrWithoutLengthPrintOneStripEach)
{
    allOptions();
    reportData.setOption("printCompleteEvent", "true");
    events.add(-5, 3, "Antes del registro");
    events.add(100, 3, "Después del registro");
    events.add(8, -2, "Duración negativa");
    events.add(10, 0, "Sin duración");
    auto report = prepared();
    EXPECT_EQ(rowCount(*report, "dataEventStrips"), 4);
    const QStringList lines = printedLines(reportsamples::prepare(report->activeReport()));
    for (const char* description : {"Antes del registro", "Después del registro", "Duración negativa", "Sin duración"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(description))) << description;
}

// An hour-long event printed whole takes one strip per 7.51 s, in one and in two columns, and ends.
TEST_F(StressReportBadInputTest, AnHourLongCompleteEventTakesOneStripPerStripLength)
{
    reportData.setOption("printCompleteEvent", "true");
    events.add(0, 3600, "Una hora");
    auto report = prepared();
    const double stripSeconds = 710 / (96 / 25.4) / 25;
    EXPECT_EQ(rowCount(*report, "dataEventStrips"), static_cast<int>(std::ceil(3600 / stripSeconds)));
    reportData.setOption("printTwoColumns", "true");
    report->setStudy(study);
    EXPECT_EQ(rowCount(*report, "dataEventStrips"), static_cast<int>(std::ceil(3600 / (stripSeconds / 2))));
}

// A protocol with no stage: the tables print their heads only, the averaged beats no column, the
// event its description without workload.
TEST_F(StressReportBadInputTest, AProtocolWithoutStagesPrintsTheTableHeadsOnly)
{
    allOptions();
    events.add(5, 3, "Sin etapas");
    ASSERT_EQ(study.getProtocol()->getStageCount(), 0);
    auto report = prepared();
    EXPECT_EQ(rowCount(*report, "dataStageTable"), 0);
    const QStringList lines = printedLines(reportsamples::prepare(report->activeReport()));
    EXPECT_TRUE(lines.contains("Etapa"));
    EXPECT_TRUE(lines.contains("Sin etapas"));
    EXPECT_FALSE(lines.join('\n').contains("Reposo"));
}

// A recording of 4 s, shorter than one full-disclosure row of 10 s: one page, starting at its start.
TEST_F(StressReportBadInputTest, ARecordingShorterThanARowPrintsOneFullDisclosurePage)
{
    StripSignal shortRecording(13, 4, [](int lead, int j) { return lead + j % 50; });
    study.setSignal(&shortRecording.filtered);
    allOptions();
    auto report = prepared();
    EXPECT_EQ(rowCount(*report, "dataFullDisclosureSegments"), 1);
    const QStringList lines = printedLines(reportsamples::prepare(report->activeReport()));
    EXPECT_TRUE(lines.join('\n').contains("( I )  -  00:00 hs.")) << lines.join('\n').toStdString();
}

// User data prints as written, whatever it holds; bytes that are no UTF-8 print as replacement
// characters and take nothing else with them.
TEST_F(StressReportBadInputTest, UserDataPrintsAsWritten)
{
    const std::string longText(3000, 'x');
    const struct {
        const char* name;
        std::string text;
    } entries[] = {{"MAX_BPM", "<150> & \"más\""},
                   {"MAX_DP", "primera línea\nsegunda línea"},
                   {"MAX_METS",
                    "antes\x01"
                    "después"},
                   {"MAX_VO2", "roto \xff\xfe fin"},
                   {"protocolName", longText}};
    for (const auto& entry : entries)
        reportData.setUserData(entry.name, entry.text.c_str());
    ASSERT_TRUE(reportData.save());
    TXmlFileErgoReportData reread(folder.file("study.report").c_str(), TXmlFileErgoReportData::openMode);
    study.setReportData(&reread);
    auto report = prepared();
    EXPECT_EQ(report->getValue("MAX_BPM"), "<150> & \"más\"");
    EXPECT_EQ(report->getValue("MAX_DP"), "primera línea\nsegunda línea");
    EXPECT_EQ(report->getValue("protocolName"), QString(3000, 'x'));
    EXPECT_TRUE(report->getValue("MAX_VO2").value_or("").startsWith("roto "));
    EXPECT_TRUE(report->getValue("MAX_VO2").value_or("").endsWith(" fin"));
    const QStringList lines = printedLines(reportsamples::prepare(report->activeReport()));
    EXPECT_TRUE(lines.join('\n').contains("<150> & \"más\""));
    EXPECT_TRUE(lines.contains("segunda línea"));
}

// A logo of 30000 × 30000 pixels would take gigabytes: it is warned of and hidden, the report
// prepared without it.
TEST_F(StressReportBadInputTest, AHugeLogoIsWarnedOfAndHidden)
{
    const std::string path = folder.file("huge.png");
    std::ofstream(path, std::ios::binary) << hugePng();
    ASSERT_EQ(QImageReader(QString::fromStdString(path)).size(), QSize(30000, 30000));
    settings["institution/logo"] = path;
    auto report = prepared();
    const PreparedReport printed = reportsamples::prepare(report->activeReport());
    EXPECT_FALSE(printed.pages.empty());
    EXPECT_FALSE(report->activeReport().findAs<PictureObject>("PictureLogo")->visible);
    EXPECT_EQ(report->warnings(),
              std::set<QString>({QString::fromUtf8("Advertencia: no se pudo abrir el archivo con el logo de la "
                                                   "institución: ") +
                                 QString::fromStdString(path)}));
}

}  // namespace

}  // namespace stress_report_bad_input_test
