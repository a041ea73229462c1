// What the stress-test report gives its pictures, conclusion and graphic
// objects before they print: each object's data for the row it prints in.

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <type_traits>

#include "classification/classes/RawFileBeatClassification.h"
#include "platform/LocalClock.h"
#include "reports/layer/PictureObject.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/layer/RichTextObject.h"
#include "reports/stress/ReportProgress.h"
#include "reports/stress/StressReportFixture.h"
#include "reports/views/EcgView.h"
#include "reports/views/FullDisclosureView.h"
#include "reports/views/MinMaxTrendView.h"
#include "reports/views/SignalView.h"
#include "reports/views/SingleBeatView.h"
#include "reports/views/TrendView.h"
#include "sample-studies/ReportSamples.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/results/Trend.h"
#include "study/ErgoResultSet.h"

namespace stress_report_graphics_test {

namespace {

// Stands in for the report's progress window and keeps its calls as text, in the order they came,
// in one log. Warnings share that log with the start and stop calls, so a test can tell whether a
// warning came before or after the preparation ended.
class RecordedProgress : public IReportProgress {
public:
    void progressStart(int page) override { log << QString("start %1").arg(page); }
    void progressPage(int page) override { log << QString("page %1").arg(page); }
    void progressStop() override { log << "stop"; }
    void warning(const QString& text) override { log << "warning " + text; }
    QStringList log;
};

// The tests share one path: fill the study, options, events or settings, let prepared() build a
// report on them, move its data sets to a row, then call printed() for an object and read what it
// was given. The row must be chosen first, because the object takes its data from the row current
// at that moment.
class StressReportGraphicsTest : public StressReportFixture {
protected:
    // Finds the object by name and type, runs the report's before-print step on it and, for a
    // view, reads its remaining parts until none is left. Without that loop a view read in steps
    // would still lack samples. The reference is to the report's own object, not a copy: a second
    // call for the same name fills the same object again, and references taken earlier see the new
    // data.
    template <typename T>
    T& printed(TFormErgoReport& report, const char* name)
    {
        auto* object = report.activeReport().findAs<T>(name);
        EXPECT_NE(object, nullptr) << name;
        report.beforePrint(*object);
        // As the preparation does before it copies the object.
        if constexpr (std::is_base_of_v<ReportView, T>)
            while (object->hasPartToRead())
                object->readPart();
        return *object;
    }
    // Call it before printed(): the before-print step reads the row on which the data set stands.
    void firstRow(TFormErgoReport& report, const char* set) { report.activeReport().dataSet(set)->first(); }
};

TEST_F(StressReportGraphicsTest, TrendsGetTheirScalesAndPointsAndUnselectedLeadsNothing)
{
    allOptions();
    selectLeads(3);
    // Points are added with their time in seconds, while the views hold times as fractions of a
    // day. That is why the expected values below are divided by 86400: the point at 10 s comes
    // back as 10.0 / 86400.
    TErgoResultSet& results = *study.getResultSet();
    results.bpmTrend().add(0, 80);
    results.bpmTrend().add(10, 95);
    results.stLevelTrend(1).add(5, -1.5);
    results.sysBpTrend().add(0, 120);
    // This second systolic reading has no diastolic one at 10 s. The pressure view draws pairs, so
    // only the pair at 0 s, 80 and 120, is expected from it.
    results.sysBpTrend().add(10, 150);
    results.diaBpTrend().add(0, 80);
    auto report = prepared();

    auto& bpm = printed<TfrxTrendView>(*report, "BPMTrendGraphic");
    EXPECT_EQ(bpm.xMin(), 0);
    // The axis ends with the 20 s recording, not with the last point at 10 s.
    EXPECT_DOUBLE_EQ(bpm.xMax(), 20.0 / 86400);
    EXPECT_EQ(bpm.yMin(), 0);
    EXPECT_EQ(bpm.yMax(), 200);
    EXPECT_DOUBLE_EQ(bpm.xStep(), 60.0 / 86400);
    EXPECT_EQ(bpm.yStep(), 10);
    EXPECT_EQ(bpm.valueFormat(), "0");
    EXPECT_EQ(bpm.values(), std::vector<double>({80, 95}));
    EXPECT_DOUBLE_EQ(bpm.times()[1], 10.0 / 86400);

    auto& level = printed<TfrxTrendView>(*report, "STTrendGraphic1");
    EXPECT_EQ(level.yMin(), -4);
    EXPECT_EQ(level.yMax(), 4);
    // The ST trends step by half an hour, 1800 s, where the heart rate trend steps by one minute.
    EXPECT_DOUBLE_EQ(level.xStep(), 1800.0 / 86400);
    EXPECT_EQ(level.valueFormat(), "0.0");  // left as it is
    EXPECT_EQ(level.values(), std::vector<double>({-1.5}));
    // Lead indexes start at 0, so with three leads selected graphic 2 is the last one filled and
    // graphic 3 the first left alone. No slope point was added: the scale is set even for an empty
    // trend.
    auto& slope = printed<TfrxTrendView>(*report, "STSlopeTrendGraphic2");
    EXPECT_EQ(slope.yMax(), 100);
    // Lead 3 is not selected: its objects keep their empty defaults.
    auto& unselected = printed<TfrxTrendView>(*report, "STTrendGraphic3");
    EXPECT_EQ(unselected.yMin(), -1);
    EXPECT_TRUE(unselected.times().empty());

    auto& pressure = printed<TfrxMinMaxTrendView>(*report, "BPTrendGraphic");
    EXPECT_EQ(pressure.yMax(), 300);
    EXPECT_EQ(pressure.yStep(), 50);
    EXPECT_EQ(pressure.minValues(), std::vector<double>({80}));
    EXPECT_EQ(pressure.maxValues(), std::vector<double>({120}));
}

TEST_F(StressReportGraphicsTest, EachAveragedBeatCellShowsItsStageAndLead)
{
    allOptions();
    selectLeads(2);
    // Three stages of 0.8 s for a protocol of four; the value tells lead and sample.
    StripSignal averages(13, 2.4, [](int lead, int j) { return lead * 1000 + j; });
    // The averages lie end to end in one signal, 0.8 s or 800 samples a stage at 1000 samples a
    // second. Its 2.4 s therefore hold stages 0 to 2, and the fourth stage inserted below finds
    // nothing stored for it.
    study.setAverages(&averages.filtered);
    for (int i = 0; i < 4; ++i)
        study.getProtocol()->insertStage(i).setDuration(60);
    auto report = prepared();
    ReportDataSet& stages = *report->activeReport().dataSet("dataStageTable");
    ReportDataSet& leads = *report->activeReport().dataSet("dataLeadTable");
    // Both data sets move to their second row, index 1. Stage 1 takes samples 800 to 1599, and
    // lead 1 adds 1000 to each, so the cell must run from 1800 to 2599. A wrong stage or a wrong
    // lead would each show in the numbers.
    stages.first();
    stages.next();
    leads.first();
    leads.next();
    auto& beat = printed<TfrxSingleBeatView>(*report, "BeatAverageGraphic");
    ASSERT_EQ(beat.samples().size(), 800u);
    EXPECT_EQ(beat.samples().front(), 1000 + 800);
    EXPECT_EQ(beat.samples().back(), 1000 + 1599);
    EXPECT_EQ(beat.sampleRate(), 1000);
    EXPECT_EQ(beat.amplitudeScale(), 1.0);
    // The lower limit comes from the filtered recording, not from the averages.
    EXPECT_EQ(beat.minValue(), recording.filtered.getMinValue());
    leads.next();  // lead 2 is not selected
    EXPECT_TRUE(printed<TfrxSingleBeatView>(*report, "BeatAverageGraphic").samples().empty());

    // The fourth stage has no averaged beat stored: its cell is a flat line, not another stage's beat.
    leads.first();
    // From stage 1 two steps lead to stage 3, whose samples would begin at 2400, just where the
    // stored averages end.
    stages.next();
    stages.next();
    const std::vector<double>& missing = printed<TfrxSingleBeatView>(*report, "BeatAverageGraphic").samples();
    ASSERT_EQ(missing.size(), 800u);
    // Equal minimum and maximum prove a flat line without fixing its level.
    EXPECT_EQ(*std::min_element(missing.begin(), missing.end()), *std::max_element(missing.begin(), missing.end()));
}

TEST_F(StressReportGraphicsTest, EventAndRhythmStripsCoverTheEventAtTheChosenGain)
{
    selectLeads(13);
    events.add(6, 4, "Depresión ST");
    struct Case {
        double gain;
        double scale;
    };
    // The scale is 10 divided by the gain: 20 gives 0.5, 5 gives 2 and 10 gives 1. The gain is set
    // after prepared() and before printed(), so it must still take effect when the strip is about
    // to print.
    for (const Case c : {Case{20, 0.5}, Case{5, 2}, Case{10, 1}}) {
        auto report = prepared();
        report->setEventStripAmplitude(c.gain);
        firstRow(*report, "dataEventStrips");
        const StripData& strip = printed<TfrxSignalView>(*report, "EventStripGraphic").data();
        EXPECT_EQ(strip.amplitudeScale, c.scale) << c.gain;
        EXPECT_EQ(strip.startTime, 6);
        EXPECT_NEAR(strip.duration, 7.514, 0.001);
        EXPECT_EQ(strip.channelCount, 13);
    }
    // The rhythm strip: three strips from one strip before, at half amplitude, of the rhythm lead.
    for (const auto& [index, lead] :
         {std::pair{"", "I"}, {"0", "I"}, {"-1", "I"}, {"3", "aVR"}, {"12", "CM5"}, {"99", "I"}, {"x", "I"}}) {
        // The option is an index into the 13 leads: 3 is aVR and 12, the last, CM5. An empty text,
        // a negative number, one past the end or something that is no number falls back to lead I.
        reportData.setOption("rhythmIndex", index);
        auto report = prepared();
        firstRow(*report, "dataEventStrips");
        auto& rhythm = printed<TfrxEcgView>(*report, "ReferenceStripGraphic");
        // The start is 6 - 7.514 = -1.514 s, before the recording begins, and it is not moved to
        // 0. Moving it would take the event out of the middle third, which runs from 6 to 13.514 s
        // like the event strip.
        EXPECT_NEAR(rhythm.data().startTime, 6 - 7.514, 0.001) << index;
        // The tolerance is three times that of a single strip, since the rounding of its length
        // counts three times here.
        EXPECT_NEAR(rhythm.data().duration, 3 * 7.514, 0.003) << index;
        EXPECT_EQ(rhythm.data().amplitudeScale, 0.5);
        ASSERT_EQ(rhythm.data().leadNames.size(), 1u) << index;
        EXPECT_EQ(rhythm.data().leadNames[0], lead) << index;
        EXPECT_TRUE(rhythm.flags().singleColumn);
        EXPECT_FALSE(rhythm.flags().showGrid);
    }
}

// The shade marks the event's own seconds on the rhythm strip: it lies across the strip's middle third,
// beneath the trace, which prints after it.
TEST_F(StressReportGraphicsTest, TheRhythmStripPrintsOverTheShadeOfTheEventsSeconds)
{
    selectLeads(13);
    events.add(6, 4, "Depresión ST");
    auto report = prepared();
    const PreparedReport printed = reportsamples::prepare(*report);
    // Looks for the page by the strip it holds, so the test doesn't depend on how many summary
    // pages come before.
    const auto page = std::find_if(printed.pages.begin(), printed.pages.end(), [](const PreparedPage& p) {
        return !p.itemsNamed("ReferenceStripGraphic").empty();
    });
    ASSERT_NE(page, printed.pages.end());
    QStringList drawn;
    QRectF shade, strip;
    for (const PreparedItem& item : page->items) {
        drawn << item.name;
        if (item.name == "Shape1") shade = item.rect;
        if (item.name == "ReferenceStripGraphic") strip = item.rect;
    }
    // Items stand on the page in the order they print, so a lower index means lying beneath.
    EXPECT_LT(drawn.indexOf("Shape1"), drawn.indexOf("ReferenceStripGraphic"));
    EXPECT_TRUE(strip.contains(shade.center())) << shade.top() << " " << strip.top();
    // The middle third runs from 1/3 to 2/3 of the width, so its centre is at 1/2; a tenth of the
    // width is allowed either way.
    EXPECT_NEAR(shade.center().x() - strip.left(), strip.width() / 2, strip.width() / 10);
}

// Also after a preparation that filled them: the strips keep nothing of an event no longer marked.
TEST_F(StressReportGraphicsTest, WithoutAMarkedEventTheStripsKeepNoData)
{
    selectLeads(13);
    TErgoEvent& event = events.add(6, 4, "Marcado");
    auto report = prepared();
    firstRow(*report, "dataEventStrips");
    // The strips must hold data first; otherwise the zeros at the end would only show that they
    // were never filled.
    ASSERT_EQ(printed<TfrxSignalView>(*report, "EventStripGraphic").data().channelCount, 13);
    ASSERT_EQ(printed<TfrxEcgView>(*report, "ReferenceStripGraphic").data().channelCount, 1);

    event.setShowReport(false);
    // The event changed inside the study the report already has; setting the study again makes the
    // report take up its marked events anew.
    report->setStudy(study);
    firstRow(*report, "dataEventStrips");
    EXPECT_EQ(printed<TfrxSignalView>(*report, "EventStripGraphic").data().channelCount, 0);
    EXPECT_EQ(printed<TfrxEcgView>(*report, "ReferenceStripGraphic").data().channelCount, 0);
}

// With no event marked the event page keeps its header and footer, and prints no empty strip or
// shade a reader could take for a lost recording; once an event is marked they print again.
TEST_F(StressReportGraphicsTest, WithoutAMarkedEventTheEventPageHasNoStrips)
{
    selectLeads(13);
    TErgoEvent& event = events.add(6, 4, "Marcado", false);
    auto report = prepared();
    // One report serves both passes, unmarked first, so whatever hides the strips in the first
    // pass has to be undone in the second.
    for (const bool marked : {false, true}) {
        event.setShowReport(marked);
        report->setStudy(study);
        const PreparedReport printed = reportsamples::prepare(*report);
        ASSERT_FALSE(printed.pages.empty());
        const PreparedPage& page = printed.pages.back();  // the summary's pages, then the event page
        for (const char* name :
             {"EventStripGraphic", "MemoEventStrip", "ReferenceStripGraphic", "MemoReferenceStrip", "Shape1"})
            EXPECT_EQ(page.itemsNamed(name).size(), marked ? 1u : 0u) << name << " " << marked;
        // Gathers the page's lines as laid out. The checks below compare whole lines, so the
        // footer must read exactly "Hoja" and the number, which on the last page equals the page
        // count.
        QStringList texts;
        for (const PreparedItem& item : page.items)
            if (const auto* text = std::get_if<PreparedText>(&item.content))
                for (const PlacedLine& line : text->lines)
                    texts << line.text;
        EXPECT_TRUE(texts.contains(QString("Hoja %1").arg(printed.pages.size()))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("Ostreline Zozodazavu")) << texts.join('|').toStdString();
    }
}

// Filtering a strip's leads and reading a full-disclosure page are the long parts of the preparation:
// it reads them one lead or one row per step, and the objects it prints equal those read whole.
TEST_F(StressReportGraphicsTest, StripsAndFullDisclosurePagesArePreparedALeadOrARowAStep)
{
    allOptions();  // full disclosure on: one page of 30 rows of 10 s
    events.add(2, 4, "Depresión ST");
    events.add(11, 4, "Extrasístole");
    const SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});
    const ReportFormat format;
    // Runs a preparation to its end and counts the steps that left more to do. The result is taken
    // only once advance() has answered false.
    const auto stepsOf = [&](TFormErgoReport& report, PreparedReport* result = nullptr) {
        ReportPreparation preparation(report.activeReport(), report.reportTranslator(), format, clock);
        int steps = 0;
        while (preparation.advance())
            ++steps;
        if (result) *result = preparation.result();
        return steps;
    };
    // Each of the first two runs differs from the third in one thing, the number of leads or the
    // full disclosure, so each difference in steps measures that part alone.
    selectLeads(1);
    const int oneLead = stepsOf(*prepared());
    selectLeads(13);
    reportData.setOption("printFullDisclosure", "false");
    const int noFullDisclosure = stepsOf(*prepared());
    reportData.setOption("printFullDisclosure", "true");
    auto report = prepared();
    PreparedReport pages;
    const int steps = stepsOf(*report, &pages);
    // The rhythm strips hold one lead either way.
    EXPECT_EQ(steps - oneLead, 2 * 12);
    // Two event strips with 12 more leads each make the 24 steps above; the 30 here are the rows
    // of the one full-disclosure page.
    EXPECT_EQ(steps - noFullDisclosure, 30);

    std::vector<const PreparedItem*> strips, fullDisclosure;
    for (const PreparedPage& page : pages.pages) {
        for (const PreparedItem* item : page.itemsNamed("EventStripGraphic"))
            strips.push_back(item);
        for (const PreparedItem* item : page.itemsNamed("FullDisclosureGraphic"))
            fullDisclosure.push_back(item);
    }
    ASSERT_EQ(strips.size(), 2u);
    for (const PreparedItem* item : strips) {
        const StripData& stepped =
            static_cast<const TfrxSignalView&>(*std::get<PreparedView>(item->content).view).data();
        // The comparison view copies start, length and scale from the prepared one and then gets
        // its signal in a single call, so only the way of reading can make the two differ.
        TfrxSignalView whole(nullptr);
        whole.setStartTime(stepped.startTime);
        whole.setDuration(stepped.duration);
        whole.setAmplitudeScale(stepped.amplitudeScale);
        whole.setSignal(report->filteredSignal(), study.getSignal(), study.getBeatList(), study.getBeatClassification(),
                        &study.getResultSet()->pacemakerPulses(), std::vector<std::uint8_t>(13, 1));
        EXPECT_EQ(stepped.channelCount, 13);
        EXPECT_TRUE(stepped == whole.data()) << "strip at " << stepped.startTime;
    }
    ASSERT_EQ(fullDisclosure.size(), 1u);
    const auto& stepped =
        static_cast<const TfrxFullDisclosureView&>(*std::get<PreparedView>(fullDisclosure[0]->content).view);
    TfrxFullDisclosureView whole(nullptr);
    whole.setRowCount(30);
    whole.setRowDuration(10);
    whole.setSignal(*study.getSignal(), nullptr, 0);
    // 30 rows of 10 s at 1000 samples a second.
    ASSERT_EQ(stepped.samples().size(), 300000u);
    EXPECT_TRUE(stepped.samples() == whole.samples());
}

TEST_F(StressReportGraphicsTest, TheFullDisclosurePageTakesItsRowsAndChannel)
{
    reportData.setOption("printFullDisclosure", "true");
    reportData.setOption("fullDisclosureMinutesPerPage", "10");
    // The factor is written with a decimal comma and must be read as 3.5, not cut to 3.
    reportData.setOption("fullDisclosureHeightFactor", "3,5");
    reportData.setOption("fullDisclosurePrintChannelIndex", "4");
    auto report = prepared();
    firstRow(*report, "dataFullDisclosureSegments");
    auto& page = printed<TfrxFullDisclosureView>(*report, "FullDisclosureGraphic");
    EXPECT_EQ(page.startTime(), 0);
    // Ten minutes are 600 s, laid out as 40 rows of 15 s, which at 1000 samples a second gives the
    // 600000 samples below.
    EXPECT_EQ(page.rowCount(), 40);
    EXPECT_EQ(page.rowDuration(), 15);
    EXPECT_EQ(page.amplitudeScale(), 3.5);
    ASSERT_EQ(page.samples().size(), 600000u);
    EXPECT_EQ(page.samples()[1], 4 + 1);  // lead 4 of the recording, unfiltered
    // Sample 20000 is the first after the 20 s. The page keeps its full size and fills the rest
    // with zeros.
    EXPECT_EQ(page.samples()[20000], 0);  // past the recording's 20 s
}

TEST_F(StressReportGraphicsTest, PicturesWarnOnceAfterThePreparationAndHide)
{
    settings["institution/logo"] = "C:\\Logos\\logo.bmp";
    settings["institution/printSign"] = "1";
    settings["institution/sign"] = folder.file("no-image.png");
    {
        // The file exists and opens but holds plain text, so it is the reading of the picture that
        // fails, not the search for the file.
        FILE* notAnImage = std::fopen(folder.file("no-image.png").c_str(), "w");
        std::fputs("not an image", notAnImage);
        std::fclose(notAnImage);
    }
    // Declared before the report, which keeps a pointer to it, so that it is destroyed after the
    // report.
    RecordedProgress progress;
    TFormErgoReport report(database, &progress);
    report.setStudy(study);
    reportsamples::prepare(report.activeReport());
    // Warned after the preparation ended, each text once; the pictures hidden.
    const int stop = progress.log.indexOf("stop");
    // A missing "stop" would give -1, and the slice below would then take the whole log.
    ASSERT_GE(stop, 0);
    // Compares everything logged after the stop, so a repeated warning or any other later call
    // fails too.
    EXPECT_EQ(progress.log.mid(stop + 1),
              QStringList({"warning Advertencia: no se pudo abrir el archivo con el logo de la institución: "
                           "C:\\Logos\\logo.bmp",
                           "warning Advertencia: no se pudo abrir el archivo con la imagen de la rúbrica: " +
                               QString::fromStdString(folder.file("no-image.png"))}));
    EXPECT_FALSE(report.activeReport().findAs<PictureObject>("PictureLogo")->visible);
    EXPECT_EQ(progress.log.first(), "start 1");

    // printSign "0" hides the signature even with a file; "1" with no path shows the empty picture.
    settings["institution/printSign"] = "0";
    // A new report is prepared after each change of the settings.
    auto hidden = prepared();
    EXPECT_FALSE(printed<PictureObject>(*hidden, "PictureSign").visible);
    settings["institution/printSign"] = "1";
    settings["institution/sign"] = "";
    auto empty = prepared();
    auto& sign = printed<PictureObject>(*empty, "PictureSign");
    EXPECT_TRUE(sign.visible);
    EXPECT_TRUE(sign.image.isNull());
}

TEST_F(StressReportGraphicsTest, TheConclusionPrintsItsRichTextAndABlankLineMore)
{
    auto report = prepared();
    auto& empty = printed<RichTextObject>(*report, "RichTextConclusion");
    ASSERT_TRUE(empty.document);
    // With no conclusion stored the text is three paragraphs of one space each.
    EXPECT_EQ(empty.document->blockCount(), 3);
    EXPECT_EQ(empty.document->toPlainText(), " \n \n ");

    // The study changes under a report already prepared, and setStudy() isn't called again: the
    // conclusion is read each time the object is about to print. The RTF has a bold run and a
    // bulleted paragraph in the older \pn form, where the \pntext group repeats the bullet as
    // plain text for readers that don't know \pn.
    study.setInfo("conclusion", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1 Symbol;}}\f0 Prueba {\b negativa}\par
{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-200\li200 Sin arritmias\par})");
    auto& rich = printed<RichTextObject>(*report, "RichTextConclusion");
    EXPECT_TRUE(rich.document->toPlainText().startsWith("Prueba negativa"));
    bool bold = false;
    // A fragment is a run of one character format, so "negativa" stands alone only if the bold
    // begins and ends exactly at the word.
    for (QTextBlock block = rich.document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            bold =
                bold || (it.fragment().text() == "negativa" && it.fragment().charFormat().fontWeight() >= QFont::Bold);
    EXPECT_TRUE(bold);
    QTextBlock bulleted = rich.document->begin().next();
    ASSERT_TRUE(bulleted.isValid());
    // The bullet must become a list format and leave no character in the text; reading the \pntext
    // group as well would put it before "Sin".
    EXPECT_EQ(bulleted.text(), "Sin arritmias");
    ASSERT_NE(bulleted.textList(), nullptr);
    EXPECT_EQ(bulleted.textList()->format().style(), QTextListFormat::ListDisc);

    study.setInfo("conclusion", "Sin cambios");
    // Text that isn't RTF is taken as it is, and one paragraph holding a single space follows it.
    EXPECT_EQ(printed<RichTextObject>(*report, "RichTextConclusion").document->toPlainText(), "Sin cambios\n ");
}

}  // namespace

}  // namespace stress_report_graphics_test
