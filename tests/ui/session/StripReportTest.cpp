// The live window's strip page on a study held in memory: its template, the
// strip view put over its placeholder, the values it asks for, the page it
// prints (read back from a PDF) and the printer that tells its failures.

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QPrinter>
#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/FrameCodec.h"
#include "platform/LocalClock.h"
#include "platform/Translator.h"
#include "reports/layer/LineObject.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPrinting.h"
#include "reports/support/PdfCheck.h"
#include "reports/support/StripSignal.h"
#include "reports/views/ReportViews.h"
#include "reports/views/SignalView.h"
#include "signal/filters/ECGFilter.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/XmlFileErgoReportData.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "ui/session/PageStripPrinter.h"
#include "ui/session/StripReport.h"

namespace strip_report_test {

namespace {

// 80 s of the generator's 13 leads at 60 bpm.
std::unique_ptr<StripSignal> generatedRecording()
{
    ecgsynth::SynthOptions options;
    options.course = ecgsynth::RateCourse::constant(60, 80);
    const ecgsynth::SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(options);
    // The samples lie in one flat array with the 13 leads of a moment side by side: lead 2 of
    // sample 1000 is element 1000 * 13 + 2 = 13002. The lambda refers to the local ecg, so it may
    // only be called while this function runs.
    auto recording = std::make_unique<StripSignal>(
        13, 80, [&](int lead, int j) { return ecg.leads[static_cast<std::size_t>(j) * 13 + lead]; },
        ecgsynth::kResolutionBits);
    // Range and resolution both come from the generator's constants and have to stay a pair, since
    // together they say what a sample's number is worth.
    recording->filtered.setRange(-ecgsynth::kRangeMv, ecgsynth::kRangeMv);
    return recording;
}

// Each test gets its own study, filter, report and moment over a new recording. The order of the
// members is part of the set-up: the report data needs the folder, the filter needs the recording,
// and the report needs the study and the filter. The study gets its signal and its report data
// only in the constructor's body, after the report was built on it.
class StripReportTest : public ::testing::Test {
protected:
    StripReportTest()
    {
        registerReportViews();
        setLocalClock(&clock);
        study.setSignal(&recording->filtered);
        study.setReportData(&reportData);
        study.setInfo("patient/name", "  Ana ");
        study.setInfo("patient/surname", "Pérez");
        study.setStudyDateTime("20261213090500");
        study.getRiskFactors().resize(16);
        for (int i = 0; i < 13; ++i)
            reportData.setOption(("printLead(" + std::to_string(i) + ")").c_str(), "true");
        window.speedUnits = "km/h";
        window.workloadUnits = "watts";
        window.channelCount = 13;
    }
    ~StripReportTest() override
    {
        // The clock, the default locale and the language belong to the process and would carry
        // over to the next test. This body runs before the members are destroyed, so the installed
        // pointer never outlives the clock.
        setLocalClock(nullptr);
        QLocale::setDefault(QLocale::c());
        applicationTranslator().setLanguage("es");
    }

    // Digs the strip out of a prepared page. The result refers into the page, so the page must
    // outlive its use: a temporary lasts to the end of the full expression, enough for reading one
    // member, while a test that goes on reading keeps the page in a variable. A page without the
    // item, or with another kind of view, ends the test by an exception.
    const TfrxSignalView& printedStrip(const PreparedReport& page) const
    {
        const std::vector<const PreparedItem*> items = page.pages.at(0).itemsNamed("currentStripGraphic");
        EXPECT_EQ(items.size(), 1u);
        return dynamic_cast<const TfrxSignalView&>(*std::get<PreparedView>(items.at(0)->content).view);
    }
    // Reads the fixture as it stands at the call, so a test changes the moment, the window or the
    // study and simply asks again. The cast is there because this helper is const while
    // reportGetValue takes the study as changeable.
    std::optional<QString> value(const QString& name) const
    {
        return reportGetValue(name, const_cast<TErgoStudy&>(study), moment, window, format);
    }

    SettableLocalClock clock{LocalTime{2026, 3, 5, 9, 30, 0, 0}};
    TempFolder folder;
    std::unique_ptr<StripSignal> recording = generatedRecording();
    TXmlFileErgoReportData reportData{folder.file("study.report").c_str(), TXmlFileErgoReportData::createMode};
    TErgoStudy study;
    TECGFilter filter{&recording->filtered, nullptr};
    StripReport report{study, filter};
    // In order: the strip's start in seconds, speed, incline, workload, description and the page,
    // which a test that prints fills in later. A strip of 7.45 s from 65 s ends at 72.45 s, well
    // inside the 80 s recorded.
    StripPrint moment{65, 5.5f, 12, 75, "Dolor precordial", {}};
    StripWindowState window;
    ReportFormat format;
};

TEST_F(StripReportTest, TheTemplateHoldsEveryObjectOfThePageInItsPlace)
{
    struct Expected {
        const char* name;
        QRectF bounds;
        double fontHeight;
        bool bold;
        TextAlignment alignment;
        bool framed, visible, growWidth;
        const char* text;
    };
    const auto L = TextAlignment::Left, R = TextAlignment::Right;
    // The page's own objects lie in a body band below the 32-unit header: 28 there is 60 on the page.
    const Expected texts[] = {
        {"Memo124", {6, 4, 140, 18}, 12, true, L, false, true, false, "[REPORT_NAME]"},
        {"Memo125",
         {218, 4, 492, 18},
         12,
         true,
         R,
         false,
         true,
         false,
         "Estudio: [demo/patient/name] [demo/patient/surname]  -  [studyDateTime]"},
        {"Memo130", {8, 28, 524, 18}, 13, true, L, false, true, false, "[currentDescription]"},
        {"Memo234", {612, 20, 100, 14}, 11, false, R, false, true, true, "[eventPasPad]"},
        {"Memo233", {612, 33, 100, 14}, 11, false, R, false, true, true, "[eventWorkLoad]"},
        {"MemoCurrentStrip", {8, 52, 704, 892}, 16, true, L, true, true, false, ""},
        {"Memo16", {6, 4, 144, 18}, 12, false, L, false, true, false, "25 mm/seg - 10 mm/mV"},
        {"Memo128", {610, 28, 96, 18}, 12, true, R, false, false, false, "Hoja [PAGE#]"},
        {"Memo129", {6, 28, 180, 18}, 12, true, L, false, true, false, "Impreso: [DATE]"},
    };
    const auto definition = stripReportDefinition();
    for (const Expected& e : texts) {
        const auto* text = definition->findAs<TextObject>(e.name);
        ASSERT_NE(text, nullptr) << e.name;
        EXPECT_EQ(text->bounds, e.bounds) << e.name;
        EXPECT_EQ(text->font.family, "Arial") << e.name;
        EXPECT_EQ(text->font.height, e.fontHeight) << e.name;
        EXPECT_EQ(text->font.bold, e.bold) << e.name;
        EXPECT_EQ(text->alignment, e.alignment) << e.name;
        EXPECT_FALSE(text->wordWrap) << e.name;
        // Two checks for one flag: a framed object needs all four sides, and an unframed one may
        // not have even one, which the first check alone would let through.
        EXPECT_EQ(text->frame.left && text->frame.top && text->frame.right && text->frame.bottom, e.framed) << e.name;
        EXPECT_EQ(text->frame.any(), e.framed) << e.name;
        EXPECT_EQ(text->visible, e.visible) << e.name;
        EXPECT_EQ(text->growWidth, e.growWidth) << e.name;
        EXPECT_EQ(text->text, e.text) << e.name;
    }
    for (const auto& [name, bounds] : {std::pair{"Line66", QRectF(6, 24, 700, 0)}, {"Line68", QRectF(2, 24, 704, 0)}}) {
        const auto* line = definition->findAs<LineObject>(name);
        ASSERT_NE(line, nullptr) << name;
        EXPECT_EQ(line->bounds, bounds) << name;
        EXPECT_FALSE(line->vertical) << name;
    }
    const ReportPage& page = *definition->page(1);
    EXPECT_EQ(page.name, "Page1");
    EXPECT_EQ(page.paperSizeMm(), QSizeF(210, 297));
    EXPECT_EQ(page.marginsMm, QMarginsF(15, 10, 5, 10));
    EXPECT_EQ(definition->findAs<ReportBand>("Cabecera")->kind(), BandKind::PageHeader);
    EXPECT_EQ(definition->findAs<ReportBand>("Cabecera")->height, 32);
    EXPECT_EQ(definition->findAs<ReportBand>("Pie")->kind(), BandKind::PageFooter);
    EXPECT_EQ(definition->findAs<ReportBand>("Pie")->height, 48);
    // The strip's frame ends inside the 190 mm between the margins.
    EXPECT_LT((8 + 704 + 1) / kUnitsPerMm, 190);
}

TEST_F(StripReportTest, TheStripViewTakesThePlaceholdersPlaceAndHoldsSevenAndAHalfSecondsAt25MmPerSecond)
{
    EXPECT_FALSE(report.hasStripView());
    report.createStripView("MemoCurrentStrip", "TfrxSignalView", "currentStripGraphic");
    ASSERT_TRUE(report.hasStripView());
    const auto* view = report.definition().findAs<TfrxSignalView>("currentStripGraphic");
    const auto* memo = report.definition().findAs<TextObject>("MemoCurrentStrip");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->band(), memo->band());
    EXPECT_EQ(view->bounds, QRectF(8, 52, 704, 892));
    EXPECT_TRUE(view->frame.left && view->frame.top && view->frame.right && view->frame.bottom);
    // The view takes the placeholder's old bounds, and the placeholder grows by one unit on every
    // side, x from 8 to 7 and width from 704 to 706, so its frame lies just outside the view.
    EXPECT_EQ(memo->bounds, QRectF(7, 51, 706, 894));
    // 704 units of 1/96 inch are 186.27 mm: 7.4507 s at 25 mm/s (3.6 units per mm would give 7.82 s).
    EXPECT_NEAR(report.stripDuration(), 7.4507, 0.0001);

    // A second print reuses the view.
    const std::size_t objects = memo->band()->objects().size();
    // prepare() makes the strip view itself when there is none, which tests below rely on. Here it
    // has to find the one already made: a second view would add an object to the band.
    report.prepare(moment, window);
    report.prepare(moment, window);
    EXPECT_EQ(memo->band()->objects().size(), objects);
    EXPECT_EQ(report.definition().findAs<TfrxSignalView>("currentStripGraphic"), view);
}

// The factor at index 14 decides, and only with the state YES. A list of 15 is just long enough,
// while a list of 14 gives no marks although every factor in it says YES.
TEST_F(StripReportTest, ThePacemakerMarksFollowTheStudysPacemakerRiskFactor)
{
    struct Case {
        int factors, state;
        bool marks;
    };
    for (const Case c :
         {Case{16, RiskFactorData::YES, true}, Case{15, RiskFactorData::YES, true}, Case{16, RiskFactorData::NO, false},
          Case{16, RiskFactorData::NOT_STATED, false}, Case{14, RiskFactorData::YES, false}}) {
        study.getRiskFactors().assign(c.factors, RiskFactorData{"Factor", RiskFactorData::YES, ""});
        if (c.factors > 14) study.getRiskFactors()[14].state = c.state;
        StripReport fresh(study, filter);
        fresh.createStripView("MemoCurrentStrip", "TfrxSignalView", "currentStripGraphic");
        EXPECT_EQ(fresh.definition().findAs<TfrxSignalView>("currentStripGraphic")->showPacemakerMarks, c.marks)
            << c.factors << " " << c.state;
        EXPECT_EQ(printedStrip(fresh.prepare(moment, window)).showPacemakerMarks, c.marks)
            << c.factors << " " << c.state;
    }
}

TEST_F(StripReportTest, BeforeItPrintsTheStripTakesItsSpanTheMarkedLeadsAndTheFilteredSignal)
{
    const char* const options[] = {"true", "TRUE", "True", "1", "yes", ""};
    // Leads 0 to 5 take one spelling each and leads 6 to 12 are off, so leads 0, 1 and 2 are the
    // ones expected; "1", "yes" and an empty text have to count as no.
    for (int i = 0; i < 13; ++i) {
        const std::string key = "printLead(" + std::to_string(i) + ")";
        reportData.setOption(key.c_str(), i < 6 ? options[i] : "false");
    }
    TValueArray& pulses = study.getResultSet()->pacemakerPulses();
    pulses.resize(1);
    pulses.setValue(0, 66.0);
    // Two switches on and one off, so that a mix-up between them can show in the checks of the
    // filter's stages.
    window.lineNotch = true;
    window.lowPass = false;
    window.baseline = true;
    TraceLines trace;
    const PreparedReport page = report.prepare(moment, window);

    const StripData& data = printedStrip(page).data();
    EXPECT_NEAR(data.duration, 7.4507, 0.0001);
    EXPECT_EQ(data.startTime, 65);
    EXPECT_EQ(data.timeOrigin, 0);
    // Only the three spellings of "true" print their lead.
    EXPECT_EQ(data.leadNames, (std::vector<std::string>{"I", "II", "III"}));
    // The filter runs with the switches as they stand, and its output is what the strip shows.
    EXPECT_NE(filter.getNotchFilter(), nullptr);
    EXPECT_EQ(filter.getLowPassFilter(), nullptr);
    EXPECT_NE(filter.getBaselineFilter(), nullptr);
    // The strip's sample 0 is the filter's output at 65 s, so its samples from 1000 on are
    // compared with the output from first + 1000 on. Row 2 of the strip is also channel 2 only
    // because the first three leads are the ones printed; with a gap in the leads the two numbers
    // would differ.
    const int first = filter.getOutputSignal()->timeToSample(65);
    std::vector<double> expected(10);
    filter.getOutputSignal()->getChannel(2)->getSamples(first + 1000, 10, expected.data());
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(data.samples.at(2).at(1000 + j), static_cast<std::int16_t>(expected[j])) << j;
    EXPECT_EQ(data.pacemakerPulses, std::vector<double>{66.0});
    // One trace line for every object the page printed, the invisible one included.
    int objects = 0;
    for (const auto& band : report.definition().page(1)->bands())
        objects += static_cast<int>(band->objects().size());
    EXPECT_EQ(trace.count("Click fsession.report"), objects);

    // Any other object is left as it is.
    window.lowPass = true;
    // The memo is not the strip view, so the filter must keep the missing low pass of the print
    // above, even though the switch has been turned on since.
    report.reportBeforePrint(*report.definition().findAs<TextObject>("MemoCurrentStrip"));
    EXPECT_EQ(filter.getLowPassFilter(), nullptr);

    // No lead printed: the page with an empty strip.
    for (int i = 0; i < 13; ++i)
        reportData.setOption(("printLead(" + std::to_string(i) + ")").c_str(), "false");
    EXPECT_EQ(printedStrip(report.prepare(moment, window)).data().channelCount, 0);
}

TEST_F(StripReportTest, TheValuesComeFromTheStudyTheMomentAndTheRecordingTime)
{
    reportData.setUserData("demo/patient/surname", "Pérez Gómez");
    study.setInfo("patient/gender", "Łukasz Ñandú 王");
    EXPECT_EQ(value("REPORT_NAME"), "Ostreline Zozodazavu");
    EXPECT_EQ(value("demo/patient/name"), "Ana");
    EXPECT_EQ(value("demo/patient/surname"), "Pérez Gómez");  // user data first
    EXPECT_EQ(value("demo/patient/gender"), "Łukasz Ñandú 王");
    study.setInfo("patient/name", "   ");
    EXPECT_EQ(value("demo/patient/name"), "---");
    EXPECT_EQ(value("currentDescription"), "Dolor precordial");
    EXPECT_EQ(value("PAGINA"), std::nullopt);

    // The study's date in the report's short date format; a stamp that does not read leaves it empty.
    EXPECT_EQ(value("studyDateTime"), QLocale::c().toString(QDate(2026, 12, 13), QLocale::ShortFormat));
    // Empty, too short, month 13, 30 February and letters in place of digits: the right length is
    // not enough, the stamp must also name a day that exists.
    for (const char* damaged : {"", "2026", "20261332090500", "20260230090500", "abcdefghijklmn"}) {
        study.setStudyDateTime(damaged);
        EXPECT_EQ(value("studyDateTime"), "") << damaged;
    }
    study.setStudyDateTime("20261213090500");

    struct Workload {
        int type;
        float speed, incline, workload;
        const char* speedUnits;
        const char* workloadUnits;
        const char* c;
        const char* spanish;
    };
    // The protocol's type picks the figures: speed and incline for the treadmill, the workload for
    // the ergometer and nothing for the other two types, whose rows carry all three figures to
    // show that they are ignored.
    for (const Workload w :
         {Workload{TErgoProtocol::TREADMILL, 5.5f, 12, 0, "km/h", "", "5.5 km/h - 12.0%", "5,5 km/h - 12,0%"},
          {TErgoProtocol::TREADMILL, 3.4f, 12, 0, "mph", "", "3.4 mph - 12.0%", "3,4 mph - 12,0%"},
          {TErgoProtocol::ERGOMETER, 0, 0, 75, "", "watts", "75.0 watts", "75,0 watts"},
          {TErgoProtocol::ERGOMETER, 0, 0, 450, "", "kgm/min", "450.0 kgm/min", "450,0 kgm/min"},
          {TErgoProtocol::ECG, 5.5f, 12, 75, "km/h", "watts", "", ""},
          {TErgoProtocol::GENERIC, 5.5f, 12, 75, "km/h", "watts", "", ""}}) {
        study.getProtocol()->setType(w.type);
        moment.eventSpeed = w.speed;
        moment.eventIncline = w.incline;
        moment.eventWorkload = w.workload;
        window.speedUnits = w.speedUnits;
        window.workloadUnits = w.workloadUnits;
        EXPECT_EQ(value("eventWorkLoad"), w.c) << w.c;
        // Figures and date take the locale in use at the moment of asking. It goes back to C at
        // the end of each round, because the next round's first check expects a decimal point.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        EXPECT_EQ(value("eventWorkLoad"), w.spanish) << w.spanish;
        EXPECT_EQ(value("studyDateTime"), "13/12/26");
        QLocale::setDefault(QLocale::c());
    }

    // The last reading while it is at most 30 s old.
    TErgoResultSet& results = *study.getResultSet();
    // The pressures are cut to whole numbers, not rounded: 120.9 and 80.7 show as 120/80. With
    // only one of the two values nothing is shown.
    results.sysBpTrend().add(70, 120.9);
    EXPECT_EQ(value("eventPasPad"), "");  // no diastolic value
    results.diaBpTrend().add(70, 80.7);
    // The reading is from 70 s. At 99 s it is 29 s old and at 100 s exactly 30 s, which still
    // counts; at 101 s it is 31 s old and disappears.
    for (const auto& [time, shown] : {std::pair{99.0, "120/80 mmHg"}, {100.0, "120/80 mmHg"}, {101.0, ""}}) {
        window.recordingTime = time;
        EXPECT_EQ(value("eventPasPad"), shown) << time;
    }
}

// The page is the live window's own, as its automatic print's description is: it speaks the program's
// language, whatever language the stress and ECG reports are printed in.
TEST_F(StripReportTest, ThePageSpeaksTheProgramsLanguage)
{
    // The fixture built the report before this switch, so the texts have to be put into the
    // language after that, when the page is prepared. The destructor sets Spanish again.
    applicationTranslator().setLanguage("en");
    const PreparedReport page = report.prepare(moment, window);
    const auto shown = [&](const char* name) {
        QStringList lines;
        for (const PreparedItem* item : page.pages.at(0).itemsNamed(name))
            for (const PlacedLine& line : std::get<PreparedText>(item->content).lines)
                lines << line.text;
        return lines.join('\n').toStdString();
    };
    const std::string studyDate = QLocale::c().toString(QDate(2026, 12, 13), QLocale::ShortFormat).toStdString();
    const std::string printDate = QLocale::c().toString(QDate(2026, 3, 5), QLocale::ShortFormat).toStdString();
    EXPECT_EQ(shown("Memo124"), "Ostreline Zozodazavu");
    EXPECT_EQ(shown("Memo125"), "Study: Ana Pérez  -  " + studyDate);
    EXPECT_EQ(shown("Memo16"), "25 mm/s - 10 mm/mV");
    EXPECT_EQ(shown("Memo129"), "Printed: " + printDate);

    const QString pdf = QString::fromStdString(folder.file("strip.pdf"));
    PageStripPrinter printer(PageStripPrinter::pdfFiles(pdf));
    StripPrint strip = moment;
    strip.page = page;
    printer.print(strip);
    printer.finish();
    EXPECT_TRUE(pdfcheck::info(pdf).contains("Title: ECG strip")) << pdfcheck::info(pdf).join('\n').toStdString();
}

TEST_F(StripReportTest, ThePrintedPageShowsTheMomentAndItsStripAt25MmPerSecond)
{
    // Pressures from 60 s and a recording time of 75 s make the reading 15 s old, within the 30 s
    // in which it is printed.
    study.getResultSet()->sysBpTrend().add(60, 120);
    study.getResultSet()->diaBpTrend().add(60, 80);
    window.recordingTime = 75;
    const QString pdf = QString::fromStdString(folder.file("strip.pdf"));
    PageStripPrinter printer(PageStripPrinter::pdfFiles(pdf));
    StripPrint strip = moment;
    strip.page = report.prepare(moment, window);
    printer.print(strip);
    printer.finish();

    const QString text = pdfcheck::pageText(pdf, 1);
    const QString studyDate = QLocale::c().toString(QDate(2026, 12, 13), QLocale::ShortFormat);
    const QString printDate = QLocale::c().toString(QDate(2026, 3, 5), QLocale::ShortFormat);
    for (const QString& shown :
         {QString("Ostreline Zozodazavu"), QString::fromUtf8("Estudio: Ana Pérez - ") + studyDate,
          QString("Dolor precordial"), QString("120/80 mmHg"), QString("5.5 km/h - 12.0%"),
          QString("25 mm/seg - 10 mm/mV"), QString("Impreso: ") + printDate, QString("00:01:05")})
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << "\n" << text.toStdString();
    // Memo128 holds this word and is invisible in the template, so it must not reach the paper.
    EXPECT_FALSE(text.contains("Hoja"));
    EXPECT_EQ(pdfcheck::compareTextWithGolden(text, "live-window-strip"), "");

    // One second of strip is 25 mm on paper (70.87 pt); 3.6 units per mm would make it 23.8 mm.
    std::vector<double> stamps;
    for (const pdfcheck::Word& word : pdfcheck::words(pdf, 1))
        if (word.text.startsWith("00:01:")) stamps.push_back(word.box.left());
    ASSERT_GE(stamps.size(), 7u);
    for (std::size_t i = 1; i < stamps.size(); ++i)
        EXPECT_NEAR(stamps[i] - stamps[i - 1], 70.87, 0.3) << i;

    // At 150 dpi: the frame where the enlarged memo lies, traces inside it, grid lines 5 mm apart.
    const QImage page = pdfcheck::pageImage(pdf, 1, 150, true).convertToFormat(QImage::Format_Grayscale8);
    // At 150 dpi a millimetre is about 5.91 pixels. x() adds the left margin of 15 mm, y() the top
    // margin of 10 mm and the 32 units of the header above the body band: x(7) is pixel 100 and
    // y(51) is pixel 189.
    const double pixelsPerMm = 150 / 25.4;
    const auto x = [&](double units) { return qRound((15 + units / kUnitsPerMm) * pixelsPerMm); };
    const auto y = [&](double units) { return qRound((10 + (32 + units) / kUnitsPerMm) * pixelsPerMm); };
    // Grey runs from 0 to 255, and under 100 counts as ink. darkNear() also looks one pixel to
    // either side, since a thin line may fall beside the rounded position.
    const auto dark = [&](int px, int py) { return page.pixelColor(px, py).value() < 100; };
    const auto darkNear = [&](int px, int py) { return dark(px - 1, py) || dark(px, py) || dark(px + 1, py); };
    for (double along : {0.25, 0.5, 0.75}) {
        EXPECT_TRUE(darkNear(x(7), y(51 + 894 * along))) << along;
        EXPECT_TRUE(darkNear(x(7 + 706), y(51 + 894 * along))) << along;
    }
    // One column of pixels, 300 units into the strip, is read from top to bottom. All 13 leads are
    // printed, so traces only one pixel high would already give 13 dark pixels.
    int traced = 0;
    for (int py = y(52); py < y(52 + 892); ++py)
        traced += dark(x(8 + 300), py);
    EXPECT_GT(traced, 13);
    const std::vector<double> lines = pdfcheck::verticalLineCentres(
        page, QRect(QPoint(x(8) + 5, y(52) + 5), QPoint(x(8 + 704 * 0.8) - 1, y(52 + 892) - 31)));
    ASSERT_GE(lines.size(), 20u);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i] - lines[i - 1], 5 * pixelsPerMm, 1) << i;
}

// From 65.4 s the strip runs to 72.85 s and holds the whole seconds 66 to 72, which makes the
// seven stamps asked for. The stamp of second 65 would lie 0.4 s, or 10 mm, left of the strip.
TEST_F(StripReportTest, AStripStartingWithinASecondStampsOnlyTheSecondsItHolds)
{
    moment.stripStart = 65.4;
    const QString pdf = QString::fromStdString(folder.file("tira.pdf"));
    ASSERT_EQ(ReportPdfWriter::write(report.prepare(moment, window), pdf, "Tira"), "");
    std::vector<pdfcheck::Word> stamps;
    for (const pdfcheck::Word& word : pdfcheck::words(pdf, 1))
        if (word.text.startsWith("00:01:")) stamps.push_back(word);
    ASSERT_GE(stamps.size(), 7u);
    EXPECT_EQ(stamps.front().text, "00:01:06");
    // The strip starts 8 units, 2.1 mm, after the 15 mm margin: 17.1 mm or about 48.5 pt from the
    // edge of the paper.
    const double stripLeftPt = (15 + 8 / kUnitsPerMm) * 72 / 25.4;
    EXPECT_GE(stamps.front().box.left(), stripLeftPt);
}

TEST_F(StripReportTest, EveryPrintGoesToItsOwnPdfFile)
{
    const QString pdf = QString::fromStdString(folder.file("tira.pdf"));
    // The first print takes the name as given and later ones get a number before the extension,
    // counting from 2, so these prints do not overwrite each other.
    PageStripPrinter printer(PageStripPrinter::pdfFiles(pdf));
    StripPrint strip = moment;
    strip.page = report.prepare(moment, window);
    for (int i = 0; i < 3; ++i)
        printer.print(strip);
    printer.finish();
    for (const char* name : {"tira.pdf", "tira-2.pdf", "tira-3.pdf"}) {
        const QString file = QString::fromStdString(folder.file(name));
        EXPECT_EQ(pdfcheck::pageSizes(file).size(), 1u) << name;
    }
}

TEST_F(StripReportTest, APrinterThatFailsIsToldOncePerPrintAndNothingIsThrown)
{
    StripPrint strip = moment;
    strip.page = report.prepare(moment, window);
    const QString missing = QString::fromStdString(folder.file("no/such/folder/tira.pdf"));
    // A real print that cannot work: the folder of the output file does not exist, so the print
    // returns its reason as text. The second printer below fails by an exception instead, and both
    // have to end as a message box.
    PageStripPrinter refusing([&](const PreparedReport& page) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(missing);
        return ReportPrinting::print(page, printer);
    });
    PageStripPrinter throwing([](const PreparedReport&) -> QString { throw std::runtime_error("cola llena"); });
    TraceLines trace;
    {
        ScriptedNotifier boxes(
            {ExpectedBox("No se pudo imprimir en ''.", MessageButtons::Ok, MessageAnswer::Ok, "Atención"),
             ExpectedBox("No se pudo imprimir en ''.", MessageButtons::Ok, MessageAnswer::Ok, "Atención"),
             ExpectedBox("cola llena", MessageButtons::Ok, MessageAnswer::Ok, "Atención")});
        // Two prints by the same printer give two boxes: a failure neither stops the next print
        // nor is told only the first time. No event loop is run here, so finish() has to get the
        // failures told, and it is called while the scripted notifier still exists.
        EXPECT_NO_THROW(refusing.print(strip));
        EXPECT_NO_THROW(refusing.print(strip));
        refusing.finish();
        EXPECT_NO_THROW(throwing.print(strip));
        throwing.finish();
    }
    EXPECT_EQ(trace.count("No se pudo imprimir el trazado: No se pudo imprimir en ''."), 2);
    EXPECT_FALSE(QFile::exists(missing));
}

// The automatic print runs within the driver's call: the page goes out on a thread of its own, in the
// order given, and a failure is told on the main thread by its event loop.
TEST_F(StripReportTest, APrintReturnsBeforeItsPageIsOutAndAFailureIsToldByTheEventLoop)
{
    StripPrint strip = moment;
    strip.page = report.prepare(moment, window);
    // The printing function is held at this gate until the test opens it. The wait ends after 2 s
    // in any case, so a print() that waited for its page would fail the count below instead of
    // hanging the test.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<int> out;  // the pages' numbers of items, as they went out
    // This count is read while the printing thread may be at work, so it is atomic; out and
    // printingThread are read only after finish().
    std::atomic<int> outCount = 0;
    std::thread::id printingThread;
    PageStripPrinter slow([&](const PreparedReport& page) {
        released.wait_for(std::chrono::seconds(2));
        printingThread = std::this_thread::get_id();
        out.push_back(static_cast<int>(page.pages.front().items.size()));
        ++outCount;
        return QString();
    });
    slow.print(strip);
    // The strip is changed right after the first print was handed over. The first page must still
    // go out with all its items, which shows that print() does not look at the caller's page
    // again.
    strip.page.pages.front().items.pop_back();
    slow.print(strip);
    EXPECT_EQ(outCount, 0) << "the print waited for its page";
    release.set_value();
    slow.finish();
    // Prepared again to get the full number of items, since the strip's own page has lost one.
    const int items = static_cast<int>(report.prepare(moment, window).pages.front().items.size());
    EXPECT_EQ(out, (std::vector<int>{items, items - 1}));
    EXPECT_NE(printingThread, std::this_thread::get_id());

    ScriptedNotifier boxes({ExpectedBox("sin papel", MessageButtons::Ok, MessageAnswer::Ok, "Atención")});
    PageStripPrinter failing([](const PreparedReport&) { return QString("sin papel"); });
    // There is no finish() yet: the wait runs the event loop, and the box has to come from there
    // within 5 s. The finish() afterwards must not bring a second one, for which the notifier has
    // no entry.
    failing.print(strip);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.allShown(); }, 5000));
    failing.finish();  // told once
}

}  // namespace

}  // namespace strip_report_test
