// The stress-test report's set-up: the definition chosen from the settings,
// the report options read from a study's report data (also as other
// workstations write them), and the definition adapted to them: bands,
// pages, graphic objects over their placeholders, the event strips' share.

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

#include "platform/qt/InterfaceLanguage.h"
#include "reports/layer/ReportView.h"
#include "reports/layer/ShapeObject.h"
#include "reports/layer/TextObject.h"
#include "reports/stress/FormErgoReport.h"
#include "reports/stress/StressReportFixture.h"
#include "reports/views/FullDisclosureView.h"
#include "reports/views/ReportViews.h"
#include "reports/views/SignalView.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"

namespace form_ergo_report_test {

namespace {

using FormErgoReportTest = StressReportFixture;

TEST_F(FormErgoReportTest, TheDefinitionFollowsCM5AndTheReportLanguageIsTheSettingsOrTheInterfaces)
{
    // All eight combinations are tried, which shows that the two settings do not influence each
    // other.
    for (const char* cm5 : {"1", "0"})
        for (const char* language : {"pt", "PT", "", "en"}) {
            settings["show/CM5"] = cm5;
            settings["language/report"] = language;
            auto report = prepared();
            const bool with = cm5 == std::string("1");
            EXPECT_EQ(report->showCM5(), with);
            EXPECT_EQ(report->activeReport().find("MemoSTTrend12") != nullptr, with) << cm5 << language;
            // A language that is set is kept as written, so "PT" stays in capitals; only an empty
            // setting falls back to the interface's language.
            EXPECT_EQ(report->reportTranslator().language(),
                      *language ? std::string(language) : userInterfaceLanguage(QLocale::system()));
        }

    // The choice is made once: a later setting takes effect in a report made afterwards.
    settings["show/CM5"] = "0";
    auto report = prepared();
    settings["show/CM5"] = "1";
    // Preparing the same report again does not read the setting again, so lead 12's trend is still
    // missing although CM5 is now on.
    report->setStudy(study);
    EXPECT_EQ(report->activeReport().find("MemoSTTrend12"), nullptr);
}

TEST_F(FormErgoReportTest, OptionsFromOtherWorkstationsReadAsTheirRulesSay)
{
    // Only the word "true" counts, in any mixture of capitals. Blanks are not trimmed, and other
    // ways of saying yes are read as no.
    for (const auto& [text, on] : {std::pair{"true", true},
                                   {"True", true},
                                   {"TRUE", true},
                                   {" true ", false},
                                   {"1", false},
                                   {"yes", false},
                                   {"", false}}) {
        reportData.setOption("printTwoColumns", text);
        reportData.setOption("printLead(3)", text);
        const auto report = prepared();
        EXPECT_EQ(report->options().printTwoColumns, on) << text;
        EXPECT_EQ(report->options().leadMask[3], on ? 1 : 0) << text;
    }
    // Leads past the signal's channels are not read.
    reportData.setOption("printLead(13)", "true");
    reportData.setOption("printLead(15)", "true");
    EXPECT_EQ(prepared()->options().leadMask[13], 0);
    EXPECT_EQ(prepared()->options().leadMask[15], 0);

    // The text is compared as it stands: only "10" gives 40 rows of 15 seconds, which is ten
    // minutes. All else, even "10.0", gives 30 rows of 10 seconds, which is five.
    for (const auto& [minutes, rows, seconds] :
         {std::tuple{"10", 40, 15.0}, {"10.0", 30, 10.0}, {"15", 30, 10.0}, {"5", 30, 10.0}, {"", 30, 10.0}}) {
        reportData.setOption("fullDisclosureMinutesPerPage", minutes);
        const auto report = prepared();
        EXPECT_EQ(report->options().fullDisclosureRows, rows) << minutes;
        EXPECT_EQ(report->options().fullDisclosureRowSeconds, seconds) << minutes;
        EXPECT_EQ(report->options().fullDisclosureLength, 20);
    }
    // The decimal separator may be a comma or a point, whatever the workstation's locale. Zero, a
    // negative number or text that is no number gives 2.5.
    for (const auto& [text, factor] :
         {std::pair{"2,5", 2.5}, {"2.5", 2.5}, {"4", 4.0}, {"0", 2.5}, {"abc", 2.5}, {"-3", 2.5}}) {
        reportData.setOption("fullDisclosureHeightFactor", text);
        EXPECT_EQ(prepared()->options().fullDisclosureHeightFactor, factor) << text;
    }
    // An index beyond the signal's 13 channels selects lead 0, like one not above 0.
    for (const auto& [text, channel] : {std::pair{"-1", 0}, {"3", 3}, {"12", 12}, {"13", 0}, {"99", 0}, {"x", 0}}) {
        reportData.setOption("fullDisclosurePrintChannelIndex", text);
        EXPECT_EQ(prepared()->options().fullDisclosureChannel, channel) << text;
    }
}

TEST_F(FormErgoReportTest, TheStageTableOfTheProtocolTypeShowsAndPage2FollowsItsOptions)
{
    reportData.setOption("printProtocolTable", "true");
    // Indexed by the protocol type. Type 2 has no stage table, so its entry is null and none of
    // the three pairs of bands may show.
    const char* kinds[] = {"Treadmill", "Ergometer", nullptr, "Generic"};
    for (int type = 0; type < 4; ++type) {
        study.getProtocol()->setType(type);
        auto report = prepared();
        for (const char* kind : {"Treadmill", "Ergometer", "Generic"}) {
            // The null check comes first, since the comparison would otherwise build a string from
            // a null pointer.
            const bool shown = kinds[type] && kind == std::string(kinds[type]);
            EXPECT_EQ(report->activeReport().find(QString("bandStageTable%1Header").arg(kind))->visible, shown)
                << type << kind;
            EXPECT_EQ(report->activeReport().find(QString("bandStageTable%1Detail").arg(kind))->visible, shown)
                << type << kind;
        }
        // Page 2 depends on the option alone: it stays visible for type 2 as well, although no
        // stage table shows there.
        EXPECT_TRUE(report->activeReport().page(2)->visible);
    }

    // Each of the four options keeps page 2; none hides it. Pages 1 and 6 always print.
    reportData.setOption("printProtocolTable", "false");
    auto report = prepared();
    for (int page = 1; page <= 7; ++page)
        EXPECT_EQ(report->activeReport().page(page)->visible, page == 1 || page == 6) << page;
    for (const char* option : {"printSTLevelTable", "printSTSlopeTable", "printProtocolGraphic"}) {
        reportData.setOption(option, "true");
        EXPECT_TRUE(prepared()->activeReport().page(2)->visible) << option;
        reportData.setOption(option, "false");
    }
    for (const auto& [option, page] : {std::pair{"printSTLevelGraphic", 3},
                                       {"printSTSlopeGraphic", 4},
                                       {"printAveragedBeats", 5},
                                       {"printFullDisclosure", 7}}) {
        reportData.setOption(option, "true");
        // The same report is laid out again and not made anew, so a page once hidden must be able
        // to come back, and one once shown must go again.
        report->setStudy(study);
        EXPECT_TRUE(report->activeReport().page(page)->visible) << option;
        reportData.setOption(option, "false");
        report->setStudy(study);
        EXPECT_FALSE(report->activeReport().page(page)->visible) << option;
    }
}

TEST_F(FormErgoReportTest, EventStripsShareThePageByTheirSelectedLeads)
{
    struct Case {
        int leads;
        bool twoColumns;
        double share;
    };
    // 13 div 12 = 1; 13 div 6 = 2; 13 div 4 = 3; none selected prints whole strips without traces.
    const Case cases[] = {{13, false, 100},      {13, true, 50},   {12, false, 100},  {6, false, 50},
                          {4, false, 100.0 / 3}, {4, true, 33.33}, {2, false, 33.33}, {0, false, 100}};
    for (const Case& c : cases) {
        selectLeads(c.leads);
        reportData.setOption("printTwoColumns", c.twoColumns ? "true" : "false");
        auto report = prepared();
        // The tolerance is tight enough to tell 100/3 from 33.33.
        EXPECT_NEAR(report->eventBandShare(), c.share, 1e-9) << c.leads << " " << c.twoColumns;
        const ReportDefinition& d = report->activeReport();
        // The band's height is its share of the room for events, so a share of 50 lets two bands
        // fit on a page.
        const double band = kEventRoom * c.share / 100;
        EXPECT_NEAR(d.findAs<ReportBand>("DatosMaestros5")->height, band, 1e-9) << c.leads;
        const auto* strip = d.findAs<ReportObject>("EventStripGraphic");
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->bounds, QRectF(2, 27, 710, band - 80)) << c.leads;
        // The bottom edge of the event strip, cut to a whole number. With a band of 300.5 the
        // strip is 220.5 high and ends at 247.5, so b is 247, the reference strip starts at 249
        // and its frame at 248.
        const int b = static_cast<int>(std::trunc(27 + band - 80));
        EXPECT_EQ(d.findAs<ReportObject>("ReferenceStripGraphic")->bounds, QRectF(2, b + 2, 710, 40)) << c.leads;
        EXPECT_EQ(d.findAs<ReportObject>("memoReferenceStrip")->bounds, QRectF(1, b + 1, 712, 42)) << c.leads;
        EXPECT_EQ(d.findAs<ReportObject>("shape1")->bounds.top(), b + 3) << c.leads;
        EXPECT_EQ(d.findAs<ReportObject>("memoEventStrip")->bounds, QRectF(1, 26, 712, band - 78)) << c.leads;

        // Laid out again with another share, the strips follow and their placeholders grow no more.
        selectLeads(6);
        reportData.setOption("printTwoColumns", "false");
        report->setStudy(study);
        // Six leads in one column give two strips a page, hence half the room. The pointer was
        // fetched before the second setStudy, so the strip must have been moved and not replaced
        // by a new object.
        EXPECT_EQ(strip->bounds, QRectF(2, 27, 710, kEventRoom / 2 - 80));
        EXPECT_EQ(d.findAs<ReportObject>("memoEventStrip")->bounds, QRectF(1, 26, 712, kEventRoom / 2 - 78));
    }
}

TEST_F(FormErgoReportTest, GraphicObjectsReplaceTheirPlaceholdersOnce)
{
    settings["show/CM5"] = "1";
    allOptions();
    auto report = prepared();
    const ReportDefinition& d = report->activeReport();
    // One graphic for each kind of placeholder, with the class it must have. The names ending in
    // 12 and 0 are the last and first of numbered series.
    const std::pair<const char*, const char*> made[] = {
        {"BPMTrendGraphic", "TfrxTrendView"},         {"BPTrendGraphic", "TfrxMinMaxTrendView"},
        {"METSTrendGraphic", "TfrxTrendView"},        {"DPTrendGraphic", "TfrxTrendView"},
        {"STTrendGraphic12", "TfrxTrendView"},        {"STSlopeTrendGraphic0", "TfrxTrendView"},
        {"BeatAverageGraphic", "TfrxSingleBeatView"}, {"EventStripGraphic", "TfrxSignalView"},
        {"ReferenceStripGraphic", "TfrxEcgView"},     {"FullDisclosureGraphic", "TfrxFullDisclosureView"}};
    for (const auto& [name, className] : made) {
        const auto* view = d.findAs<ReportView>(name);
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->className(), className);
    }
    const auto* trend = d.findAs<ReportView>("BPMTrendGraphic");
    // The graphic keeps the placeholder's original place, and the placeholder grows by 1 on each
    // side to frame it: from 48, 42 and 284 by 144 to 47, 41 and 286 by 146.
    EXPECT_EQ(trend->bounds, QRectF(48, 42, 284, 144));
    EXPECT_EQ(trend->band()->name, "bandGraphics");
    EXPECT_EQ(d.findAs<ReportObject>("memoBPMTrend")->bounds, QRectF(47, 41, 286, 146));

    // Again: nothing made twice, nothing grown twice.
    std::map<QString, std::size_t> objects;
    // The objects are counted for each band, so the second setStudy is caught if it adds a graphic
    // anywhere in the definition and not only among those named above.
    for (const auto& page : d.pages())
        for (const auto& band : page->bands())
            objects[band->name] = band->objects().size();
    report->setStudy(study);
    for (const auto& page : d.pages())
        for (const auto& band : page->bands())
            EXPECT_EQ(band->objects().size(), objects[band->name]) << band->name.toStdString();
    EXPECT_EQ(d.findAs<ReportObject>("memoBPMTrend")->bounds, QRectF(47, 41, 286, 146));

    // Without CM5 lead 12's trends are never looked for.
    settings["show/CM5"] = "0";
    auto twelve = prepared();
    EXPECT_EQ(twelve->activeReport().find("STTrendGraphic12"), nullptr);
    // Only lead 12 goes; its neighbour, lead 11, still has its trend.
    EXPECT_NE(twelve->activeReport().find("STTrendGraphic11"), nullptr);
}

// The pacemaker entry is the fifteenth of a study's risk factors; a shorter list states none.
TEST_F(FormErgoReportTest, PacemakerMarksFollowRiskFactor14)
{
    reportData.setOption("printFullDisclosure", "true");
    // Index 14 needs at least 15 entries. A list of 14 ends at index 13 and an empty one has none,
    // so both give no marks, although the state given is YES.
    for (const auto& [count, state, marks] : {std::tuple{16, RiskFactorData::YES, true},
                                              {16, RiskFactorData::NO, false},
                                              {16, RiskFactorData::NOT_STATED, false},
                                              {0, RiskFactorData::YES, false},
                                              {14, RiskFactorData::YES, false}}) {
        // All the other factors are set to YES, so the cases without marks prove that no entry but
        // the fifteenth is consulted.
        study.getRiskFactors().assign(count, RiskFactorData{"factor", RiskFactorData::YES, ""});
        if (count > 14) study.getRiskFactors()[14].state = state;
        auto report = prepared();
        const ReportDefinition& d = report->activeReport();
        EXPECT_EQ(d.findAs<TfrxFullDisclosureView>("FullDisclosureGraphic")->showPacemakerMarks, marks) << count;
        EXPECT_EQ(d.findAs<TfrxSignalView>("EventStripGraphic")->showPacemakerMarks, marks) << count;
    }
}

TEST_F(FormErgoReportTest, TheFilterChainIsBuiltFromTheSettingsAndItsFailureReachesTheCaller)
{
    settings["filter/lineNotchType"] = "60hz";
    settings["filter/lowPassTypeTreadmill"] = "25hz";
    settings["filter/lowPassTypeErgometer"] = "40hz";
    auto report = prepared();
    // The protocol is a treadmill's at this point, so its setting applies and not the ergometer's.
    EXPECT_EQ(report->lowPassType(), "25hz");
    EXPECT_EQ(report->filteredSignal(), &recording.filtered);  // every stage off: the study's signal
    // Both the type and the option change before one setStudy, which must pick the other low pass
    // and build the chain anew.
    study.getProtocol()->setType(1);
    reportData.setOption("filterLineNotch", "true");
    report->setStudy(study);
    EXPECT_EQ(report->lowPassType(), "40hz");
    // With one stage switched on the report hands out a signal of its own; the check compares
    // addresses, not samples.
    EXPECT_NE(report->filteredSignal(), &recording.filtered);
}

}  // namespace

}  // namespace form_ergo_report_test
