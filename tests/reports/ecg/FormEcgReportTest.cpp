// The resting-ECG report: the intervals averaged over the recording's last
// 20 seconds, the variables it prints (with the physician's overrides), its
// three ECG strips and its two pages as a PDF shows them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLocale>
#include <cmath>
#include <map>

#include "platform/LocalClock.h"
#include "reports/ecg/FormEcgReport.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/layer/ReportView.h"
#include "reports/layer/TextLayout.h"
#include "reports/support/PdfCheck.h"
#include "reports/support/StripSignal.h"
#include "reports/views/EcgView.h"
#include "reports/views/ReportViews.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/MockErgoDatabase.h"
#include "study/XmlFileErgoReportData.h"
#include "support/TempFolder.h"

namespace form_ecg_report_test {

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using ::testing::Invoke;

// A beat at `time` with its RR and lead-0 intervals (s) and ST slope (counts per second).
void addBeat(TBeatList& beats, double time, double rr, double pr, double qrs, double qt, double slope,
             bool valid = true)
{
    TBeat beat(beats.getCount(), beats.getSignal());
    beat.setTime(time);
    beat.setDuration(0.6);
    beat.setValid(valid);
    if (!valid) beat.setClassId(-1);
    beat.setBeatValue(TBeat::rrValue, rr);
    beat.setLeadValue(0, TBeat::fiducialColumn, time + 0.05);
    beat.setLeadValue(0, TBeat::prColumn, pr);
    beat.setLeadValue(0, TBeat::qrsWidthColumn, qrs);
    beat.setLeadValue(0, TBeat::qtColumn, qt);
    beat.setLeadValue(0, TBeat::stSlopeColumn, slope);
    ASSERT_GE(beats.addBeat(beat), 0);
}

TEST(EcgIntervalsTest, AveragesTheValidBeatsOfTheWindow)
{
    StripSignal recording{1, 300, [](int, int) { return 0; }};
    // One beat a second, beat 290 not valid; the PR alternates between 125 and 250 ms.
    for (int k = 0; k < 300; ++k)
        addBeat(recording.beats, k + 0.2, 1.0, k % 2 ? 0.25 : 0.125, 0.08, 0.4, 10, k != 290);

    // The last 20 s of the five minutes: beats 280 to 299 less the invalid one.
    const EcgIntervalSums last = averageIntervals(recording.beats, 20, 280);
    EXPECT_EQ(last.prCount, 19);
    EXPECT_EQ(last.pr, 10 * 0.25 + 9 * 0.125);
    EXPECT_EQ(last.qrsCount, 19);
    EXPECT_EQ(last.stSlopeCount, 19);
    EXPECT_NEAR(last.qtc / last.qtcCount, 0.4, 1e-12);

    // A window starting inside a beat's span (100.2 s to 100.8 s) takes that beat; one past the last beat none.
    EXPECT_EQ(averageIntervals(recording.beats, 2, 100.5).prCount, 3);
    EXPECT_EQ(averageIntervals(recording.beats, 2, 100.9).prCount, 2);
    EXPECT_EQ(averageIntervals(recording.beats, 20, 299.9).prCount, 0);
    // A recording shorter than the window: all of it.
    StripSignal shortRecording{1, 12, [](int, int) { return 0; }};
    for (int k = 0; k < 12; ++k)
        addBeat(shortRecording.beats, k + 0.3, 1.0, 0.15, 0.09, 0.38, 5);
    EXPECT_EQ(averageIntervals(shortRecording.beats, 12, 0).qtCount, 12);
}

TEST(EcgIntervalsTest, ABeatWithoutAPositiveRRCountsForTheQTOnly)
{
    StripSignal recording{1, 12, [](int, int) { return 0; }};
    // QTc = 0.32 / √0.64 = 0.4 s; the two beats without RR print in the QT mean only.
    addBeat(recording.beats, 1, 0.64, 0.15, 0.09, 0.32, 5);
    addBeat(recording.beats, 2, 0, 0.15, 0.09, 0.44, 5);
    addBeat(recording.beats, 3, 0, 0.15, 0.09, 0.44, 5);
    const EcgIntervalSums s = averageIntervals(recording.beats, 12, 0);
    EXPECT_EQ(s.qtCount, 3);
    EXPECT_NEAR(s.qt / s.qtCount, 0.4, 1e-9);
    EXPECT_EQ(s.qtcCount, 1);
    EXPECT_NEAR(s.qtc / s.qtcCount, 0.4, 1e-9);
}

class FormEcgReportTest : public ::testing::Test {
protected:
    FormEcgReportTest()
    {
        registerReportViews();
        QLocale::setDefault(QLocale::c());
        ON_CALL(database, readConfig(::testing::_)).WillByDefault(Invoke([this](const char* key) {
            const auto found = settings.find(key);
            return found == settings.end() ? std::string() : found->second;
        }));
        for (int i = 0; i < 16; ++i)
            reportData.setOption(("printLead(" + std::to_string(i) + ")").c_str(), "true");
        for (const char* key : {"filterLineNotch", "filterLowPass", "filterBaseline"})
            reportData.setOption(key, "false");
        reportData.setOption("rhythmIndex", "1");
        reportData.setOption("ecgStripStartTime", "10");
        study.setSignal(&recording.filtered);
        study.setBeatList(&beats);
        study.setReportData(&reportData);
        study.getProtocol()->setType(2);
    }
    ~FormEcgReportTest() override { QLocale::setDefault(QLocale::c()); }

    std::unique_ptr<TFormEcgReport> prepared()
    {
        auto report = std::make_unique<TFormEcgReport>(database);
        report->setStudy(study);
        return report;
    }
    // The value of a variable, with the intervals of sums set by hand.
    QString value(TFormEcgReport& report, const char* name) { return report.getValue(name).value_or("<none>"); }
    PreparedReport preparedPages(TFormEcgReport& report)
    {
        const SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});
        ReportPreparation preparation(report.activeReport(), report.reportTranslator(), ReportFormat(), clock);
        preparation.run();
        return preparation.result();
    }
    static const TfrxEcgView& strip(const PreparedReport& pages, int page, const char* name)
    {
        const auto items = pages.pages.at(page).itemsNamed(name);
        EXPECT_EQ(items.size(), 1u) << name;
        return static_cast<const TfrxEcgView&>(*std::get<PreparedView>(items.at(0)->content).view);
    }

    ::testing::NiceMock<MockErgoDatabase> database;
    std::map<std::string, std::string> settings;
    TempFolder folder;
    TXmlFileErgoReportData reportData{folder.file("study.report").c_str(), TXmlFileErgoReportData::createMode};
    StripSignal recording{13, 30, [](int lead, int j) { return lead * 10 + j % 200; }};
    TRawFileBeatList beats{&recording.filtered, folder.file("study.beats").c_str(), 1};
    TErgoStudy study;
};

TEST_F(FormEcgReportTest, IntervalsPrintTheirMeansTheirOverridesOrDashes)
{
    auto report = prepared();  // no beats: every count 0
    EXPECT_EQ(value(*report, "PR_INTERVAL"), "Int.PR: ---");
    EXPECT_EQ(value(*report, "QRS_INTERVAL"), "Int.QRS: ---");
    EXPECT_EQ(value(*report, "QT_INTERVAL"), "Int.QT/QTc: ---");
    EXPECT_EQ(value(*report, "ST_SLOPE"), "Pend.ST: ---");

    reportData.setUserData("PR_INTERVAL", "160");
    reportData.setUserData("QT_INTERVAL", "380 / 410");
    reportData.setUserData("ST_SLOPE", "1.2");
    EXPECT_EQ(value(*report, "PR_INTERVAL"), "Int.PR: 160 mSeg");
    EXPECT_EQ(value(*report, "QT_INTERVAL"), "Int.QT/QTc: 380 / 410 mSeg");
    EXPECT_EQ(value(*report, "ST_SLOPE"), "Pend.ST: 1.2 mm/seg");
    // A stored number prints with the user's decimal separator; any other text as typed.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(value(*report, "ST_SLOPE"), "Pend.ST: 1,2 mm/seg");
    reportData.setUserData("ST_SLOPE", "1.2 (a mano)");
    EXPECT_EQ(value(*report, "ST_SLOPE"), "Pend.ST: 1.2 (a mano) mm/seg");
}

TEST_F(FormEcgReportTest, TheLastTwentySecondsAverageAndTheSTSlopePrintsInMillimetresPerSecond)
{
    // 12 bits over ±5.12 mV: 2.5 µV a count. A slope of 40 counts/s is 0.1 mV/s, 1 mm/s at 10 mm/mV.
    for (int k = 0; k < 30; ++k)
        addBeat(beats, k + 0.2, k == 20 ? 0 : 0.64, k < 10 ? 0.3 : 0.16, 0.1, 0.32, k < 10 ? 400 : 40 + k % 2 * 40);
    auto report = prepared();
    EXPECT_EQ(report->intervals().prCount, 20);
    EXPECT_EQ(value(*report, "PR_INTERVAL"), "Int.PR: 160 mSeg");
    EXPECT_EQ(value(*report, "QRS_INTERVAL"), "Int.QRS: 100 mSeg");
    EXPECT_EQ(value(*report, "QT_INTERVAL"), "Int.QT/QTc: 320 / 400 mSeg");
    EXPECT_EQ(value(*report, "ST_SLOPE"), "Pend.ST: 1.5 mm/seg");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(value(*report, "ST_SLOPE"), "Pend.ST: 1,5 mm/seg");
}

TEST_F(FormEcgReportTest, PressureAxisAndFilterTexts)
{
    auto report = prepared();
    EXPECT_EQ(value(*report, "SYS_BP_PER_STAGE"), " ");
    EXPECT_EQ(value(*report, "DIA_BP_PER_STAGE"), " ");
    study.getResultSet()->sysBpPerStage().setValue(0, 0);
    study.getResultSet()->diaBpPerStage().setValue(0, 80);
    EXPECT_EQ(value(*report, "SYS_BP_PER_STAGE"), " ");
    EXPECT_EQ(value(*report, "DIA_BP_PER_STAGE"), "80");
    study.getResultSet()->sysBpPerStage().setValue(0, 130);
    EXPECT_EQ(value(*report, "SYS_BP_PER_STAGE"), "PA: 130 / ");
    reportData.setUserData("SYS_BP_PER_STAGE", "125");
    reportData.setUserData("DIA_BP_PER_STAGE", "85");
    EXPECT_EQ(value(*report, "SYS_BP_PER_STAGE"), "PA: 125 / ");
    EXPECT_EQ(value(*report, "DIA_BP_PER_STAGE"), "85");

    EXPECT_EQ(value(*report, "HEART_AXIS"), "");
    recording.filtered.setHeartAxis("60");
    EXPECT_EQ(value(*report, "HEART_AXIS"), "Eje eléctrico: 60º");

    // Only the six interval and pressure variables take overrides.
    reportData.setUserData("HEART_AXIS", "90");
    reportData.setUserData("REPORT_NAME", "Otro");
    EXPECT_EQ(value(*report, "HEART_AXIS"), "Eje eléctrico: 60º");
    EXPECT_EQ(value(*report, "REPORT_NAME"), "Ostreline Zozodazavu");
    EXPECT_EQ(value(*report, "MAX_BPM"), "<none>");

    settings["filter/lineNotchType"] = "50hz";
    settings["filter/lowPassTypeErgometer"] = "40hz";
    reportData.setOption("filterLineNotch", "true");
    reportData.setOption("filterBaseline", "TRUE");
    report->setStudy(study);
    EXPECT_EQ(value(*report, "filter"), "notch de línea: 50hz, ruido muscular: no, corrección de línea de base: sí");
}

TEST_F(FormEcgReportTest, TheStripsRunAt25MmPerSecondAndTheCardIsFilledOnlyWhenPrinted)
{
    auto report = prepared();
    PreparedReport pages = preparedPages(*report);
    ASSERT_EQ(pages.pages.size(), 1u);
    // 1082 units are 286.3 mm: 5.73 s in two columns at 25 mm/s.
    const StripData& main = strip(pages, 0, "EcgStripGraphic").data();
    EXPECT_NEAR(main.duration, 5.725, 0.001);
    EXPECT_NEAR(report->stripDuration(), main.duration, 1e-12);
    EXPECT_EQ(main.startTime, 10);
    EXPECT_EQ(main.channelCount, 13);
    EXPECT_FALSE(strip(pages, 0, "EcgStripGraphic").flags().singleColumn);
    EXPECT_FALSE(strip(pages, 0, "EcgStripGraphic").flags().showTimeStamps);

    // The rhythm strip: lead "rhythmIndex" alone, four times as long, centred on the main strip.
    const TfrxEcgView& rhythm = strip(pages, 0, "EcgReferenceGraphic");
    EXPECT_NEAR(rhythm.data().duration, 22.90, 0.005);
    EXPECT_NEAR(rhythm.data().startTime + rhythm.data().duration / 2, 10 + main.duration / 2, 1e-9);
    ASSERT_EQ(rhythm.data().channelCount, 1);
    EXPECT_EQ(rhythm.data().leadNames, std::vector<std::string>{"II"});
    EXPECT_EQ(rhythm.flags(), (EcgStripFlags{true, false, false, false, false}));
    EXPECT_TRUE(rhythm.saturationNote.isEmpty());
    EXPECT_EQ(main.leadNames.size(), 13u);
    // Hidden, the card's strip is never filled.
    EXPECT_EQ(report->activeReport().findAs<TfrxEcgView>("EcgCardGraphic")->data().channelCount, 0);

    report->setStudy(study);
    report->setCardPrinted(true);
    pages = preparedPages(*report);
    ASSERT_EQ(pages.pages.size(), 2u);
    const TfrxEcgView& card = strip(pages, 1, "EcgCardGraphic");
    EXPECT_NEAR(card.data().duration, 3.43, 0.001);
    EXPECT_EQ(card.data().startTime, 10);
    EXPECT_EQ(card.data().channelCount, 12);  // every lead but CM5
    EXPECT_EQ(card.flags(), (EcgStripFlags{false, false, false, false, false}));
    EXPECT_EQ(card.saturationNote, "Presencia de señal saturada");
}

// The filter line and the scale at the foot of the strip, as drawn: neither runs across the rule between
// the strip's two columns, and they do not run into each other, with every filter on and the longest
// muscle-noise filter named.
TEST_F(FormEcgReportTest, TheFootTextsStayInTheRightHandColumnClearOfTheRuleBetweenTheColumns)
{
    settings["filter/lineNotchType"] = "50hz";
    settings["filter/lowPassTypeErgometer"] = "AdaptiveGaussian";
    for (const char* key : {"filterLineNotch", "filterLowPass", "filterBaseline"})
        reportData.setOption(key, "true");
    auto report = prepared();
    const PreparedReport pages = preparedPages(*report);
    const auto items = [&](const char* name) { return pages.pages.at(0).itemsNamed(name); };
    ASSERT_EQ(items("EcgStripGraphic").size(), 1u);
    const QRectF strip = items("EcgStripGraphic").at(0)->rect;
    const double rule = strip.center().x();
    // Each drawn line's extent, in the report units the page is laid out in.
    const auto drawn = [&](const char* name) {
        const auto found = items(name);
        EXPECT_EQ(found.size(), 1u) << name;
        const PreparedItem& item = *found.at(0);
        const auto& text = std::get<PreparedText>(item.content);
        EXPECT_EQ(text.lines.size(), 1u) << name;
        const QFontMetricsF metrics(textlayout::qtFont(text.font), &textlayout::unitDevice());
        const PlacedLine& line = text.lines.at(0);
        const QPointF topLeft = item.rect.topLeft() + line.topLeft;
        return std::make_pair(QRectF(topLeft, QSizeF(metrics.horizontalAdvance(line.text), line.height)), line.text);
    };
    const auto [filter, filterText] = drawn("MemoFilter");
    const auto [scale, scaleText] = drawn("memoSignalReference");
    EXPECT_THAT(filterText.toStdString(), ::testing::HasSubstr("AdaptiveGaussian"));
    for (const QRectF& text : {filter, scale}) {
        EXPECT_GT(text.left(), rule);
        EXPECT_LE(text.right(), strip.right());
        EXPECT_GE(text.top(), strip.top());
        EXPECT_LE(text.bottom(), strip.bottom());
    }
    EXPECT_FALSE(filter.intersects(scale));
}

// The rhythm strip stays within the 30-s recording, centred on the main strip where it can be: a stretch
// drawn flat where nothing was recorded would read as an asystole. The shade marks the main strip on it.
TEST_F(FormEcgReportTest, TheRhythmStripStaysWithinTheRecordingAndItsShadeFollowsTheMainStrip)
{
    const struct {
        const char* mainStart;
        double rhythmStart;
    } cases[] = {{"0", 0}, {"10", 10 - (22.9 - 5.725) / 2}, {"20", 30 - 22.9}, {"3", 0}, {"1000", 30 - 22.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mainStart);
        reportData.setOption("ecgStripStartTime", c.mainStart);
        auto report = prepared();
        const PreparedReport pages = preparedPages(*report);
        const TfrxEcgView& rhythm = strip(pages, 0, "EcgReferenceGraphic");
        EXPECT_NEAR(rhythm.data().startTime, c.rhythmStart, 0.01);
        const QRectF reference = report->activeReport().findAs<ReportObject>("EcgReferenceGraphic")->bounds;
        const QRectF shade = report->activeReport().findAs<ReportObject>("Shape1")->bounds;
        const double mainStart = std::stod(c.mainStart);
        // A main strip past the recording leaves the shade at the strip's end, never off the page.
        const double shadeLeft =
            reference.left() + (mainStart - rhythm.data().startTime) / rhythm.data().duration * reference.width();
        EXPECT_NEAR(shade.left(), std::min(shadeLeft, reference.right() - shade.width()), 0.5);
        EXPECT_NEAR(shade.width(), 271, 1e-9);
    }
}

// Studies from other workstations: one selected lead, a rhythm lead beyond the recording's, no signal.
TEST_F(FormEcgReportTest, OddOptionsAndStudiesStillPrint)
{
    for (int i = 0; i < 16; ++i)
        reportData.setOption(("printLead(" + std::to_string(i) + ")").c_str(), i == 4 ? "TRUE" : "false");
    reportData.setOption("rhythmIndex", "15");
    reportData.setOption("ecgStripStartTime", "abc");
    auto report = prepared();
    PreparedReport pages = preparedPages(*report);
    EXPECT_EQ(strip(pages, 0, "EcgStripGraphic").data().leadNames, std::vector<std::string>{"aVL"});
    EXPECT_EQ(strip(pages, 0, "EcgStripGraphic").data().startTime, 0);
    EXPECT_EQ(strip(pages, 0, "EcgReferenceGraphic").data().leadNames, std::vector<std::string>{"I"});

    study.setSignal(nullptr);
    study.setBeatList(nullptr);
    report->setStudy(study);
    pages = preparedPages(*report);
    EXPECT_EQ(strip(pages, 0, "EcgStripGraphic").data().channelCount, 0);
    EXPECT_EQ(report->getValue("QT_INTERVAL"), "Int.QT/QTc: ---");
    EXPECT_EQ(report->getValue("HEART_AXIS"), "");
}

TEST_F(FormEcgReportTest, ThePdfHasALandscapeA4PageAndALetterCard)
{
    study.setInfo("patient/name", "Ana");
    study.setInfo("patient/surname", "Pérez");
    study.setStudyDateTime("20260305093000");
    reportData.setUserData("PR_INTERVAL", "160");
    settings["institution/name"] = "Hospital Central";
    auto report = prepared();
    report->setCardPrinted(true);
    const QString pdf = QString::fromStdString(folder.file("ecg.pdf"));
    ASSERT_EQ(ReportPdfWriter::write(preparedPages(*report), pdf, "ECG"), "");

    const std::vector<QSizeF> sizes = pdfcheck::pageSizes(pdf);
    ASSERT_EQ(sizes.size(), 2u);
    // Qt's PDF engine writes the paper in whole points.
    EXPECT_NEAR(sizes[0].width(), 841.89, 0.3);
    EXPECT_NEAR(sizes[0].height(), 595.276, 0.3);
    EXPECT_NEAR(sizes[1].width(), 612, 0.3);
    EXPECT_NEAR(sizes[1].height(), 792, 0.3);
    for (int page : {1, 2}) {
        const QString text = pdfcheck::pageText(pdf, page);
        for (const char* expected : {"Hospital Central", "Paciente: Ana Pérez", "Int.PR: 160 mSeg", "Int.QRS: ---",
                                     "25 mm/seg - 10 mm/mV", "Fecha del estudio"})
            EXPECT_TRUE(text.contains(expected)) << page << " " << expected << "\n" << text.toStdString();
    }
    EXPECT_TRUE(pdfcheck::pageText(pdf, 1).contains("Filtro: notch de línea: no, ruido muscular: no"));
    EXPECT_TRUE(pdfcheck::pageText(pdf, 2).contains("Conclusiones"));
    // Both pages as laid out, and their pictures (scripts/update-report-goldens writes them anew).
    EXPECT_EQ(pdfcheck::compareTextWithGolden(pdfcheck::pageText(pdf, 1), "ecg-report-1"), "");
    EXPECT_EQ(pdfcheck::compareTextWithGolden(pdfcheck::pageText(pdf, 2), "ecg-report-2"), "");
    EXPECT_EQ(pdfcheck::compareWithGolden(pdfcheck::pageImage(pdf, 1, 50, true), "ecg-report-1"), "");
    EXPECT_EQ(pdfcheck::compareWithGolden(pdfcheck::pageImage(pdf, 2, 50, true), "ecg-report-2"), "");
}

}  // namespace

}  // namespace form_ecg_report_test
