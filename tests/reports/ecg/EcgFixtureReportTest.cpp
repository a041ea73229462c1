// The resting-ECG report of the "ECG"-protocol fixture study, recorded
// through the whole acquisition chain: the intervals it prints are the means
// of its beat file's last 20 seconds, computed here beat by beat.

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <cstdlib>
#include <memory>

#include "classification/ClassificationSupport.h"
#include "platform/LocalClock.h"
#include "reports/ecg/FormEcgReport.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/support/PdfCheck.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/FixtureStudy.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"
#include "support/TempFolder.h"
#include "support/WindowTestSettings.h"

namespace ecg_fixture_report_test {

namespace {

// The fixture study, opened in a database of its own.
class EcgFixtureReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeWindowTestSettings();
        installBasicTypeLabels();
        QLocale::setDefault(QLocale::c());
        registerReportViews();
        ergoDatabase = &database;
        study = openFixtureStudy(database);
    }

    void TearDown() override
    {
        SettingsStore().writeConfig("language/report", "");
        if (study != nullptr) database.closeStudy(study);
        ergoDatabase = nullptr;
    }

    // The report's first page as printed to PDF on a fixed day, its text as pdftotext reads it.
    static QString printedFirstPage(TFormEcgReport& report, const ReportFormat& format)
    {
        const SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});
        ReportPreparation preparation(report.activeReport(), report.reportTranslator(), format, clock);
        preparation.run();
        TempFolder folder;
        const QString pdf = QString::fromStdString(folder.file("ecg.pdf"));
        EXPECT_EQ(ReportPdfWriter::write(preparation.result(), pdf, "ECG"), "");
        return pdfcheck::pageText(pdf, 1);
    }

    TVclErgoDatabase database;
    TErgoStudy* study = nullptr;
};

TEST_F(EcgFixtureReportTest, ThePrintedIntervalsAreTheMeansOfTheBeatFilesLastTwentySeconds)
{
    ASSERT_EQ(study->getProtocol()->getType(), 2);

    // Every valid beat whose time lies in the window, and the one whose span holds its start.
    const double end = study->getSignal()->getDuration();
    const double start = end - 20;
    double pr = 0, qt = 0;
    int prCount = 0, qtCount = 0;
    TBeat beat;
    for (int i = 0; study->getBeatList()->getBeat(i, beat); ++i) {
        const bool inWindow =
            beat.getTime() < end && (beat.getTime() >= start || beat.getTime() + beat.getDuration() > start);
        if (!inWindow || !beat.isValid()) continue;
        if (beat.hasLeadValue(0, TBeat::prColumn)) {
            pr += beat.getLeadValue(0, TBeat::prColumn);
            ++prCount;
        }
        if (beat.hasLeadValue(0, TBeat::qtColumn)) {
            qt += beat.getLeadValue(0, TBeat::qtColumn);
            ++qtCount;
        }
    }
    ASSERT_GT(prCount, 0);
    ASSERT_GT(qtCount, 0);

    TFormEcgReport report(database);
    report.setStudy(*study);
    const QString prText = QString::asprintf("Int.PR: %0.0f mSeg", pr / prCount * 1000);
    const QString qtText = QString::asprintf("Int.QT/QTc: %0.0f / ", qt / qtCount * 1000);
    EXPECT_EQ(report.getValue("PR_INTERVAL"), prText);
    EXPECT_TRUE(report.getValue("QT_INTERVAL")->startsWith(qtText)) << report.getValue("QT_INTERVAL")->toStdString();

    const QString page = printedFirstPage(report, ReportFormat());
    EXPECT_TRUE(page.contains(prText)) << page.toStdString();
    EXPECT_TRUE(page.contains(qtText)) << page.toStdString();
}

// The report's language holds for its captions, intervals, units, filters and the study's date; the
// institution, the patient and the lead names print as stored.
TEST_F(EcgFixtureReportTest, EveryPrintedTextIsInTheReportsLanguage)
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
         {"Fecha del estudio 5/3/24", "Int.PR:", "mSeg", "Pend.ST:", "Paciente:", "Estatura", "Referido por",
          "Filtro: notch de línea: 50hz, ruido muscular: AdaptiveGaussian, corrección de línea de base: sí",
          "25 mm/seg - 10 mm/mV"},
         {"Study", "Date", "Patient", "Height", "Weight", "Age", "Referred", "Filter", "int", "slope", "ms", "yes"}},
        {"en",
         {"Study date 3/5/24", "PR int.:", " ms", "ST slope:", "Patient:", "Height", "Referred by",
          "Filter: line notch: 50hz, muscle noise: AdaptiveGaussian, baseline correction: yes", "25 mm/s - 10 mm/mV"},
         {"Fecha", "estudio", "Paciente", "Estatura", "Peso", "Edad", "Referido", "Filtro", "notch de", "Int", "Pend",
          "mSeg", "seg", "sí"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SettingsStore().writeConfig("language/report", c.language);
        TFormEcgReport report(database, nullptr, std::string(binary) + "/bin/locale");
        report.setStudy(*study);
        const QString page = printedFirstPage(report, report.reportFormat()).simplified();
        for (const QString& shown : c.shown)
            EXPECT_TRUE(page.contains(shown)) << shown.toStdString() << "\n" << page.toStdString();
        for (const QString& word : c.otherLanguage)
            EXPECT_FALSE(page.contains(QRegularExpression("\\b" + word + "\\b"))) << word.toStdString();
    }
}

}  // namespace

}  // namespace ecg_fixture_report_test
