// The stress-test report of a whole treadmill study made by session-run on a
// generator recording, reopened from the database, prepared and written to
// PDF: every stage's row, every lead's ST values, the summary, one event page
// per stage-end event and the full-disclosure page read back in place.

#include <gtest/gtest.h>

#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

#include "classification/ClassificationSupport.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPrinting.h"
#include "reports/layer/TextLayout.h"
#include "reports/stress/FormErgoReport.h"
#include "reports/support/PdfCheck.h"
#include "reports/views/ReportViews.h"
#include "reports/views/SignalView.h"
#include "sample-studies/ReportSamples.h"
#include "sample-studies/StressFixtureStudy.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "signal/results/Trend.h"
#include "signal/results/Value.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoProtocolStage.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/ValueArray.h"
#include "support/TempFolder.h"
#include "support/WindowTestSettings.h"

namespace stress_report_study_test {

namespace {

class StressReportStudyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(textlayout::resolvedFamily("Arial"), "Liberation Sans")
            << "the reports' texts need the Liberation fonts (fonts-liberation2)";
        writeWindowTestSettings();
        installBasicTypeLabels();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        registerReportViews();
    }
    void TearDown() override
    {
        if (study) database.closeStudy(study);
        QLocale::setDefault(QLocale::system());
    }

    // The study's report, prepared as the report pane prepares it, its catalogues looked up in the folder given.
    PreparedReport prepare(bool paced, const std::string& catalogueFolder = Translator::defaultCatalogueFolder())
    {
        if (!study) study = openStressFixtureStudy(database, paced);
        TFormErgoReport report(database, nullptr, catalogueFolder);
        report.setStudy(*study);
        return reportsamples::prepare(report);
    }
    // Written to a PDF; answers its path.
    QString write(const PreparedReport& report)
    {
        const QString pdf = QString::fromStdString(folder.file("report.pdf"));
        EXPECT_EQ(ReportPdfWriter::write(report, pdf, "Informe"), "");
        return pdf;
    }

    const TValueArray* perStage(const std::string& name) const
    {
        return dynamic_cast<const TValueArray*>(study->getResultSet()->getResult(name.c_str()));
    }
    double perStage(const std::string& name, int stage) const
    {
        const TValueArray* values = perStage(name);
        return values && stage < values->getCount() ? values->getValue(stage) : 0;
    }
    double result(const char* name) const
    {
        const auto* value = dynamic_cast<const TValue*>(study->getResultSet()->getResult(name));
        return value ? value->getValue() : 0;
    }
    QString number(double value, const char* pattern) const { return format.number(value, pattern); }
    QString positive(double value, const char* pattern) const { return value > 0 ? number(value, pattern) : "-"; }

    const ReportFormat format{};
    TVclErgoDatabase database;
    TErgoStudy* study = nullptr;
    TempFolder folder;
};

// The lines of a page that begin with the text, what follows it split at the blanks.
std::vector<QStringList> rowsOf(const QString& page, const QString& head)
{
    std::vector<QStringList> rows;
    for (const QString& line : page.split('\n'))
        if (line.trimmed().startsWith(head + " ") || line.trimmed() == head)
            rows.push_back(line.trimmed().mid(head.size()).split(' ', Qt::SkipEmptyParts));
    return rows;
}

const char* const kStageNames[] = {"1º Reposo", "1º Esfuerzo", "2º Esfuerzo", "1º Recuperación"};

// Every stage's row in the stage table and the two ST tables holds the study's own values in the
// columns' order; the summary, the conclusion, one page per stage-end event and the full-disclosure
// page's start follow.
TEST_F(StressReportStudyTest, ThePdfPrintsTheStudysValuesInTheirRowsAndColumns)
{
    const PreparedReport report = prepare(false);
    const QString pdf = write(report);
    const int pages = static_cast<int>(pdfcheck::pageSizes(pdf).size());
    ASSERT_EQ(pages, 12);

    const QString summary = pdfcheck::pageText(pdf, 1);
    for (const QString& shown :
         {QString("Paciente Ana Pérez"), QString("Protocolo: Cinta corta"), QString("5/3/24 09:10:00"),
          "Máx. frec. cardíaca alcanzada: " + number(result("MAX_BPM"), "0") + " lpm",
          "Máx. presión arterial sistólica: " + positive(result("MAX_SYS_BP"), "0"),
          "Máx. presión arterial diastólica: " + positive(result("MAX_DIA_BP"), "0"),
          "Máx. Doble Producto: " + positive(result("MAX_DP"), "0"),
          "Máx. METS: " + positive(result("MAX_METS"), "0.0"), "Máx. VO2: " + positive(result("MAX_VO2"), "0.0")})
        EXPECT_TRUE(summary.contains(shown)) << shown.toStdString() << "\n" << summary.toStdString();
    EXPECT_TRUE(pdfcheck::pageText(pdf, 2).contains("Prueba negativa para isquemia"));
    const TErgoProtocol& protocol = *study->getProtocol();
    // The maximum printed is the heart's peak from the start of exercise (stage 1) to the end, as the trend draws it.
    TTrend& heartRate = study->getResultSet()->bpmTrend();
    double peak = 0;
    for (int i = 0; i < heartRate.getCount(); ++i)
        if (heartRate.getTime(i) >= protocol.getStageStartTime(1)) peak = std::max(peak, heartRate.getValue(i));
    EXPECT_EQ(result("MAX_BPM"), peak);

    const QString tables = pdfcheck::pageText(pdf, 3);
    // The stage table's rate is the one taken with the pressures beside it.
    EXPECT_TRUE(tables.contains("FC en PA")) << tables.toStdString();
    ASSERT_EQ(protocol.getStageCount(), stressfixture::kStageCount);
    const int leads = study->getSignal()->getChannelCount() - 1;  // without "show/CM5"
    for (int k = 0; k < stressfixture::kStageCount; ++k) {
        const std::vector<QStringList> rows = rowsOf(tables, QString::fromUtf8(kStageNames[k]));
        ASSERT_EQ(rows.size(), 3u) << kStageNames[k] << "\n" << tables.toStdString();
        // The stage's stored start and length: the test run ends a stage on a beat, not to the millisecond.
        const int start = static_cast<int>(std::llround(protocol.getStageStartTime(k) * 1000) / 1000);
        const TErgoProtocolStage& stage = protocol.getStage(k);
        const int length = static_cast<int>(stage.getDuration());
        EXPECT_EQ(
            rows[0],
            QStringList(
                {QString::asprintf("%02d:%02d", start / 60, start % 60),
                 QString::asprintf("%02d:%02d", length / 60, length % 60),
                 number(stage.getParameter("speed", "km/h"), "0.0"), number(stage.getParameter("incline", "%"), "0.0"),
                 positive(perStage("METS_PER_STAGE", k), "0.0"), positive(perStage("BPM_PER_STAGE", k), "0"),
                 positive(perStage("SYS_BP_PER_STAGE", k), "0") + "/" + positive(perStage("DIA_BP_PER_STAGE", k), "0"),
                 positive(perStage("DP_PER_STAGE", k), "0")}))
            << kStageNames[k];
        for (int table = 1; table <= 2; ++table) {
            QStringList expected{positive(perStage("BPM_PER_STAGE", k), "0")};
            for (int lead = 0; lead < leads; ++lead)
                expected << number(perStage(QString("%1(%2)")
                                                .arg(table == 1 ? "STLEVEL_PER_STAGE" : "STSLOPE_PER_STAGE")
                                                .arg(lead)
                                                .toStdString(),
                                            k),
                                   "0.0");
            EXPECT_EQ(rows[table], expected) << kStageNames[k] << " table " << table;
        }
    }

    // One page per stage-end event, which the protocol's stages mark for the report.
    std::vector<const TErgoEvent*> marked;
    for (int i = 0; i < study->getEventList()->getCount(); ++i)
        if (study->getEventList()->getEvent(i)->getShowReport()) marked.push_back(study->getEventList()->getEvent(i));
    ASSERT_EQ(marked.size(), 4u);
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const QString page = pdfcheck::pageText(pdf, 8 + static_cast<int>(i));
        EXPECT_TRUE(page.contains(QString::fromStdString(marked[i]->getDescription())))
            << marked[i]->getDescription() << "\n"
            << page.toStdString();
        const int second = static_cast<int>(marked[i]->getPosition());
        EXPECT_TRUE(page.contains(QString::asprintf("00:%02d:%02d", second / 60, second % 60))) << page.toStdString();
    }
    EXPECT_TRUE(pdfcheck::pageText(pdf, 8).contains(QString::fromUtf8("Fin de etapa 1º Reposo")));

    const QString disclosure = pdfcheck::pageText(pdf, 12);
    EXPECT_TRUE(disclosure.contains(QString::fromUtf8("ECG comprimido \"full disclosure\" ( I ) - 00:00 hs.")))
        << disclosure.toStdString();
    for (const char* row : {"00:00:00", "00:00:10", "00:01:20", "00:04:50"})
        EXPECT_TRUE(disclosure.contains(row)) << row;
}

// Every text of every page comes in the report's language: headings, captions, units, footers, stage names
// and filters, and the dates take that language's form. What the study stored (names, the conclusion, the
// events' descriptions) prints as stored, so those are taken out before looking for the other language.
TEST_F(StressReportStudyTest, EveryPrintedTextIsInTheReportsLanguage)
{
    const char* binary = std::getenv("OSTRELINE_BINARY_DIR");
    if (!binary) GTEST_SKIP() << "OSTRELINE_BINARY_DIR is not set (run through ctest)";
    struct Case {
        const char* language;
        QStringList shown;
        QStringList otherLanguage;  // whole words
    };
    const Case cases[] = {
        {"es",
         {"Paciente Ana Pérez", "Hoja 1", "5/3/24 09:10:00", "Máx. frec. cardíaca alcanzada:", "lpm", "FC en PA",
          "1º Esfuerzo", "1º Recuperación", "Tendencias", "Nivel ST promedio (mm.)", "25 mm/seg - 10 mm/mV",
          "Filtro: Notch de línea: Sí, Ruido muscular: Sí", "ECG comprimido \"full disclosure\" ( I ) - 00:00 hs.",
          "Impreso al "},
         {"Patient", "Page", "Date", "Stage", "Rest", "Exercise", "Recovery", "Filter", "Filters", "Trends", "Results",
          "Conclusions", "Yes", "Max", "Protocol", "Weight", "Age", "Sex", "continued"}},
        {"en",
         {"Patient Ana Pérez", "Page 1", "3/5/24 09:10:00", "Max. heart rate reached:", "bpm", "HR at BP",
          "1. Exercise", "1. Recovery", "Trends", "Mean ST level (mm)", "25 mm/s - 10 mm/mV",
          "Filter: Line notch: Yes, Muscle noise: Yes", "Filters: Line notch: Yes",
          "Full disclosure ECG ( I ) - 00:00 h", "Printed at "},
         {"Paciente", "Hoja",       "Fecha",      "Etapa",        "Reposo", "Esfuerzo",   "Recuperación", "Filtro",
          "Filtros",  "Tendencias", "Resultados", "Conclusiones", "Sí",     "Máx",        "Protocolo",    "Peso",
          "Edad",     "Sexo",       "lpm",        "seg",          "hs",     "comprimido", "continuado",   "promedio"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SettingsStore().writeConfig("language/report", c.language);
        const PreparedReport report = prepare(false, std::string(binary) + "/bin/locale");
        const QString pdf = write(report);
        QString text;
        for (std::size_t page = 1; page <= pdfcheck::pageSizes(pdf).size(); ++page)
            text += pdfcheck::pageText(pdf, static_cast<int>(page)).simplified() + "\n";
        // Printed on Letter paper, the A4 pages shrink and say so under them, in the same language.
        const QString printed = QString::fromStdString(folder.file("letter.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setOutputFileName(printed);
        ASSERT_EQ(ReportPrinting::print(report, printer), "");
        text += pdfcheck::pageText(printed, 1).simplified() + "\n";
        for (const QString& shown : c.shown)
            EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
        for (int i = 0; i < study->getEventList()->getCount(); ++i)
            text.remove(QString::fromStdString(study->getEventList()->getEvent(i)->getDescription()));
        for (const char* stored : {"Prueba negativa para isquemia", "Cinta corta"})
            text.remove(stored);
        for (const QString& word : c.otherLanguage)
            EXPECT_FALSE(text.contains(QRegularExpression("\\b" + word + "\\b"))) << word.toStdString();
    }
    SettingsStore().writeConfig("language/report", "");
}

// The pages a physician reads, as pictures: the summary, the tables and trends, the ST level trends,
// the averaged beats, the first event and the full disclosure.
TEST_F(StressReportStudyTest, PagesMatchTheirGoldenPictures)
{
    const QString pdf = write(prepare(false));
    for (const auto& [page, name] : {std::pair{1, "stress-report-1"},
                                     {3, "stress-report-2"},
                                     {4, "stress-report-3"},
                                     {6, "stress-report-5"},
                                     {8, "stress-report-6"},
                                     {12, "stress-report-7"}})
        EXPECT_EQ(pdfcheck::compareWithGolden(pdfcheck::pageImage(pdf, page, 75, true), name), "") << name;
}

// With a pacemaker stated, the event and rhythm strips carry the pulses of the paced recording and
// mark them.
TEST_F(StressReportStudyTest, APacedStudysStripsMarkItsPulses)
{
    const PreparedReport report = prepare(true);
    const TValueArray* pulses = perStage("PACEMAKER_PULSES");
    ASSERT_TRUE(pulses);
    ASSERT_GT(pulses->getCount(), 50);
    int strips = 0;
    for (const PreparedPage& page : report.pages)
        for (const PreparedItem& item : page.items) {
            const auto* view = std::get_if<PreparedView>(&item.content);
            const auto* strip = view ? dynamic_cast<const TfrxSignalView*>(view->view.get()) : nullptr;
            if (!strip) continue;
            ++strips;
            EXPECT_TRUE(strip->showPacemakerMarks);
            EXPECT_GE(strip->data().pacemakerPulses.size(), 5u);
        }
    EXPECT_EQ(strips, 4);
}

}  // namespace

}  // namespace stress_report_study_test
