// The stress-test report's definitions: every object the report code finds
// by name, with its kind, band, data set and bounds; what the twelve-lead
// report changes; and the definitions prepared whole.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "reports/layer/ReportBuilder.h"
#include "reports/layer/TextObject.h"
#include "reports/stress/StressReportDefinition.h"
#include "reports/support/DefinitionLint.h"
#include "reports/support/RecordingHandler.h"
#include "sample-studies/ReportSamples.h"

namespace stress_report_definition_test {

namespace {

// One object the report code looks up: its name, the kind it must have, the band it must sit in
// and its place there. The table built from it serves twice, for the check of kinds, bands and
// bounds and, as name and kind, for the list handed to the linter.
struct Named {
    const char* name;
    ReportObjectKind kind;
    const char* band;
    // Left, top, width and height, not right and bottom: {48, 42, 284, 144} reaches to 332 across
    // and 186 down, just short of the 186.4 where memoBPTrend starts.
    QRectF bounds;
};

// Besides shortening the table, this is what the first test compares with to pick out the entries
// that must have a frame.
const ReportObjectKind Text = ReportObjectKind::Text;

// The objects both definitions share, as the report code looks them up.
const Named kShared[] = {
    {"PictureLogo", ReportObjectKind::Picture, "PageHeader2", {10.2, 9.1, 100, 100}},
    {"RichTextConclusion", ReportObjectKind::RichText, "DatosMaestros4", {3.8, 33.7, 667.3, 290.3}},
    {"PictureSign", ReportObjectKind::Picture, "DatosMaestros4", {423, 335.9, 250, 80}},
    {"memoBPMTrend", Text, "bandGraphics", {48, 42, 284, 144}},
    {"memoBPTrend", Text, "bandGraphics", {48, 186.4, 284, 140}},
    {"memoMETSTrend", Text, "bandGraphics", {373, 42, 284, 144}},
    {"memoDPTrend", Text, "bandGraphics", {373, 186.4, 284, 140}},
    {"memoBeatAverage", Text, "MasterData3", {75, 4, 75, 113.4}},
    {"MemoEventStrip", Text, "DatosMaestros5", {2, 27, 710, 818}},
    {"MemoReferenceStrip", Text, "DatosMaestros5", {2, 845, 710, 40}},
    {"shape1", ReportObjectKind::Shape, "DatosMaestros5", {236, 846, 237, 38}},
    {"MemoFullDisclosure", Text, "DatosMaestros6", {0, 24, 676.2, 895}},
};

// What one band must look like in both definitions. The page counts from 1, as the index of the
// page does.
struct BandCase {
    const char* name;
    int page;
    BandKind kind;
    const char* dataSet;
    double height;
};

// Only bands that are equal in both definitions can stand here, since each row is checked against
// both. The heights of bandSTGraphic and bandSTSlopeGraphic differ between the two, so the
// twelve-lead test checks them instead.
const BandCase kBands[] = {
    {"PageHeader2", 1, BandKind::ReportTitle, "", 127.7},
    {"CabeceraMaestra2", 1, BandKind::PageHeader, "", 33},
    {"MasterData1", 1, BandKind::Data, "dataSummary", 184.9},
    {"MDRiskFactor", 1, BandKind::Data, "dataSummary", 45},
    {"DatosMaestros3", 1, BandKind::Data, "dataSummary", 159.8},
    {"DatosMaestros4", 1, BandKind::Data, "dataSummary", 463.9},
    {"PageFooter1", 1, BandKind::PageFooter, "", 48},
    {"PageHeader3", 2, BandKind::PageHeader, "", 28},
    {"bandStageTableGenericHeader", 2, BandKind::Data, "dataSummary", 32},
    {"bandStageTableGenericDetail", 2, BandKind::Data, "dataStageTable", 16},
    {"bandStageTableTreadmillHeader", 2, BandKind::Data, "dataSummary", 32},
    {"bandStageTableTreadmillDetail", 2, BandKind::Data, "dataStageTable", 16},
    {"bandStageTableErgometerHeader", 2, BandKind::Data, "dataSummary", 32},
    {"bandStageTableErgometerDetail", 2, BandKind::Data, "dataStageTable", 16},
    {"bandSTTableHeader", 2, BandKind::Data, "dataSummary", 56.9},
    {"bandSTTableDetail", 2, BandKind::Data, "dataStageTable", 16},
    {"bandSTSlopeTableHeader", 2, BandKind::Data, "dataSummary", 56.7},
    {"bandSTSlopeTableDetail", 2, BandKind::Data, "dataStageTable", 16},
    {"bandGraphics", 2, BandKind::Data, "dataSummary", 334.4},
    {"PageFooter2", 2, BandKind::PageFooter, "", 48},
    {"PageFooter4", 3, BandKind::PageFooter, "", 48},
    {"Header1", 5, BandKind::Header, "", 24},
    {"MasterData3", 5, BandKind::Data, "dataLeadTable", 120.9},
    {"PageFooter5", 5, BandKind::PageFooter, "", 49.8},
    {"DatosMaestros5", 6, BandKind::Data, "dataEventStrips", 885},
    {"PageFooter3", 6, BandKind::PageFooter, "", 48},
    {"Band1", 7, BandKind::PageHeader, "", 28},
    {"DatosMaestros6", 7, BandKind::Data, "dataFullDisclosureSegments", 919},
    {"Band2", 7, BandKind::PageFooter, "", 48},
};

// Every text of the band, in making order.
QStringList textsOf(const ReportDefinition& definition, const QString& band)
{
    // The band must exist, because the result of the lookup is used unchecked. Objects without
    // text are left out, so the counts and exact lists in the tests cover printed words only:
    // MasterData3 gives just [leadName], although memoBeatAverage stands in the same band.
    QStringList texts;
    for (const auto& object : definition.findAs<ReportBand>(band)->objects())
        if (const auto* text = dynamic_cast<const TextObject*>(object.get()); text && !text->text.isEmpty())
            texts << text->text;
    return texts;
}

// GoogleTest makes a new fixture object for each test, so every test gets two newly built
// definitions. The last test relies on that, as it binds data sets and a handler to them.
class StressReportDefinitionTest : public ::testing::Test {
protected:
    // The argument decides on the thirteenth lead: true builds the definition with CM5, false the
    // twelve-lead one.
    std::unique_ptr<ReportDefinition> report1 = buildStressReport(true);
    std::unique_ptr<ReportDefinition> report2 = buildStressReport(false);
};

TEST_F(StressReportDefinitionTest, TheNamedObjectsHaveTheirKindBandAndBounds)
{
    for (const ReportDefinition* definition : {report1.get(), report2.get()}) {
        EXPECT_EQ(definition->textDomain(), "ErgoReport");
        for (const Named& named : kShared) {
            // The lookup asks for the base type, so an object of the wrong kind is still found and
            // then reported by the check of its kind. The assertion has to stop the test on a
            // missing name, as the lines after it use the pointer.
            const auto* object = definition->findAs<ReportObject>(named.name);
            ASSERT_NE(object, nullptr) << named.name;
            EXPECT_EQ(object->kind(), named.kind) << named.name;
            EXPECT_EQ(object->band()->name, named.band) << named.name;
            EXPECT_EQ(object->bounds, named.bounds) << named.name;
            if (named.kind == Text) {
                EXPECT_TRUE(object->frame.any()) << named.name << " prints its frame";
            }
        }
        for (const BandCase& c : kBands) {
            const auto* band = definition->findAs<ReportBand>(c.name);
            ASSERT_NE(band, nullptr) << c.name;
            EXPECT_EQ(band->page()->index(), c.page) << c.name;
            EXPECT_EQ(band->kind(), c.kind) << c.name;
            EXPECT_EQ(band->dataSet, c.dataSet) << c.name;
            // Compared to within a few units in the last place, so a height that was added up from
            // parts may carry rounding.
            EXPECT_DOUBLE_EQ(band->height, c.height) << c.name;
        }
    }
}

// Looks at the thirteen-lead definition only; where the other one departs from it is the matter of
// the next test.
TEST_F(StressReportDefinitionTest, PagesBandsAndTextsAreArrangedAsPrinted)
{
    const ReportDefinition& d = *report1;
    // Must stop the test when it fails, because the loop below asks for pages 1 to 7 by number.
    ASSERT_EQ(d.pages().size(), 7u);
    for (int page = 1; page <= 7; ++page) {
        // Left, top, right, bottom in millimetres. Page 6 leaves 210 - 20 = 190 mm of width, the
        // others 180 mm. At 96 units to the inch that is about 718 against 680, and only the wider
        // one holds MemoEventStrip, which ends at 2 + 710 = 712.
        const QMarginsF margins = page == 6 ? QMarginsF(15, 10, 5, 10) : QMarginsF(20, 10, 10, 10);
        EXPECT_EQ(d.page(page)->marginsMm, margins) << page;
        EXPECT_EQ(d.page(page)->paperSizeMm(), QSizeF(210, 297)) << page;
        // Every page numbers itself in its footer; pages 2 to 7 share the study header.
        const ReportBand* footer = nullptr;
        const ReportBand* header = nullptr;
        // The pointers only look into the definition, which keeps the bands. If a page had two
        // bands of one kind, the last would be the one checked.
        for (const auto& band : d.page(page)->bands()) {
            if (band->kind() == BandKind::PageFooter) footer = band.get();
            if (band->kind() == BandKind::PageHeader) header = band.get();
        }
        ASSERT_TRUE(footer && header) << page;
        EXPECT_TRUE(textsOf(d, footer->name).contains("Hoja [PAGE#]")) << page;
        if (page > 1) {
            // The whole list is compared, so a further text in the header or another order fails,
            // while the footer above may hold more than its page number. Page 1 is left out as it
            // has a heading of its own.
            EXPECT_EQ(textsOf(d, header->name),
                      QStringList(
                          {"[REPORT_NAME]", "Estudio: [demo/patient/name] [demo/patient/surname]  -  [studyDateTime]"}))
                << page;
        }
    }

    const auto* band = d.findAs<ReportBand>("MasterData1");
    EXPECT_TRUE(band->stretch && band->allowSplit);
    band = d.findAs<ReportBand>("DatosMaestros4");
    EXPECT_TRUE(band->startNewPage && band->stretch);
    // Without this flag a study with no event strips would lose the band; the last test binds an
    // empty dataEventStrips and counts on page 6 all the same.
    EXPECT_TRUE(d.findAs<ReportBand>("DatosMaestros5")->printIfEmpty);
    EXPECT_TRUE(d.findAs<TextObject>("MemoEventStrip")->doesNotShift);

    // The risk factors' three columns keep their lines level.
    QStringList grouped;
    // Each entry is written as text@left+width, so a failure shows which column moved. The columns
    // follow one another without overlap: 7.6 + 229 = 236.6 lies before 243.2, and 243.2 + 37 =
    // 280.2 before 286.2.
    for (const auto& object : d.findAs<ReportBand>("MDRiskFactor")->objects())
        if (const auto* text = dynamic_cast<const TextObject*>(object.get()); text && !text->lineGroup.isEmpty())
            grouped << text->text + "@" + QString::number(text->bounds.left()) + "+" +
                           QString::number(text->bounds.width());
    EXPECT_EQ(grouped, QStringList({"[riskFactorName]@7.6+229", "[riskFactorState]@243.2+37",
                                    "[riskFactorComment]@286.2+386.5"}));

    // The averaged beats are a cross-tab: leads as rows, stages as columns of 83 from 71.
    const auto* cells = d.findAs<ReportBand>("MasterData3");
    EXPECT_EQ(cells->columnDataSet, "dataStageTable");
    // Column n starts at 71 + 83n, so the first spans 71 to 154. The beat cell in it, at 75 and 75
    // wide, ends at 150 and keeps 4 units free on either side. A change to the left edge or width
    // here has to go along with the bounds of memoBeatAverage.
    EXPECT_DOUBLE_EQ(cells->columnLeft, 71);
    EXPECT_DOUBLE_EQ(cells->columnWidth, 83);
    EXPECT_EQ(textsOf(d, "Header1"), QStringList({"[stageName]"}));
    EXPECT_EQ(textsOf(d, "MasterData3"), QStringList({"[leadName]"}));

    // Fonts: Arial throughout, page titles 16, table texts 11.
    for (const auto& page : d.pages())
        for (const auto& b : page->bands())
            for (const auto& object : b->objects())
                if (const auto* text = dynamic_cast<const TextObject*>(object.get())) {
                    EXPECT_EQ(text->font.family, "Arial") << text->name.toStdString();
                }
    // Finds the first text that matches exactly, variables and brackets included. When none does,
    // the failure is recorded and a default font returned, so the remaining checks still run.
    const auto fontOf = [&](const QString& bandName, const QString& text) {
        for (const auto& object : d.findAs<ReportBand>(bandName)->objects())
            if (const auto* t = dynamic_cast<const TextObject*>(object.get()); t && t->text == text) return t->font;
        ADD_FAILURE() << text.toStdString();
        return ReportFont{};
    };
    EXPECT_EQ(fontOf("CabeceraMaestra2", "Estudio [REPORT_NAME]").height, 16);
    EXPECT_TRUE(fontOf("CabeceraMaestra2", "Estudio [REPORT_NAME]").bold);
    EXPECT_EQ(fontOf("bandSTTableDetail", "[STLEVEL_PER_STAGE(3)]").height, 11);
    EXPECT_EQ(fontOf("MasterData1", "Paciente").height, 12);
    EXPECT_TRUE(fontOf("MasterData1", "Paciente").bold);
    EXPECT_FALSE(fontOf("MasterData1", "[demo/patient/weight]").bold);
}

TEST_F(StressReportDefinitionTest, TheTwelveLeadReportDropsCM5AndGrowsTheTrendCells)
{
    // Leads count from 0, so 12 is the thirteenth, CM5. The first entry belongs to the level
    // table, the second to the slope table.
    const QString lead12[] = {"[STLEVEL_PER_STAGE(12)]", "[STSLOPE_PER_STAGE(12)]"};
    EXPECT_TRUE(textsOf(*report1, "bandSTTableHeader").contains("CM5"));
    EXPECT_TRUE(textsOf(*report1, "bandSTSlopeTableHeader").contains("CM5"));
    EXPECT_TRUE(textsOf(*report1, "bandSTTableDetail").contains(lead12[0]));
    EXPECT_TRUE(textsOf(*report1, "bandSTSlopeTableDetail").contains(lead12[1]));
    EXPECT_FALSE(textsOf(*report2, "bandSTTableHeader").contains("CM5"));
    EXPECT_FALSE(textsOf(*report2, "bandSTSlopeTableHeader").contains("CM5"));
    EXPECT_FALSE(textsOf(*report2, "bandSTTableDetail").contains(lead12[0]));
    EXPECT_FALSE(textsOf(*report2, "bandSTSlopeTableDetail").contains(lead12[1]));
    // The size guards the rest of the row: taking out lead 12 must remove exactly one text, 15 - 1
    // = 14.
    EXPECT_EQ(textsOf(*report1, "bandSTTableDetail").size(), 15);
    EXPECT_EQ(textsOf(*report2, "bandSTTableDetail").size(), 14);

    // Expected places of one family of trend cells. The first six tops are the rows both columns
    // share; the seventh is the extra row for lead 12.
    struct TrendCell {
        const char* prefix;
        double leftColumn;
        double tops[7];
    };
    // With cells 130 high, the level rows lie 132 apart and leave a gap of 2: the first ends at 28
    // + 130 = 158, the next starts at 160. The slope rows start at 160.6 from the second on, but
    // the last is again at 820.
    const TrendCell trends[] = {{"MemoSTTrend", 61, {28, 160, 292, 424, 556, 688, 820}},
                                {"MemoSTSlopeTrend", 60, {28, 160.6, 292.6, 424.6, 556.6, 688.6, 820}}};
    for (const TrendCell& t : trends)
        for (int lead = 0; lead <= 12; ++lead) {
            const QString name = t.prefix + QString::number(lead);
            const auto* cell = report1->findAs<ReportObject>(name);
            ASSERT_NE(cell, nullptr) << name.toStdString();
            // Leads 0 to 5 fill the left column, 6 to 11 the right, and 12 goes alone below the
            // left one. Lead 7 is thus at 384 in row 7 % 6 = 1, top 160 for the level. Lead 12
            // needs its row given outright, since 12 % 6 = 0 would put it on top of lead 0.
            const bool left = lead < 6 || lead == 12;
            EXPECT_EQ(cell->bounds, QRectF(left ? t.leftColumn : 384, t.tops[lead == 12 ? 6 : lead % 6], 272, 130))
                << name.toStdString();
            const auto* cell2 = report2->findAs<ReportObject>(name);
            // The twelve-lead report must not have this cell at all, so the loop goes on before
            // the pointer, then null, is used.
            if (lead == 12) {
                EXPECT_EQ(cell2, nullptr);
                continue;
            }
            ASSERT_NE(cell2, nullptr) << name.toStdString();
            // Five units taller than in the other report, in the same columns. The tops are not
            // compared, because taller cells push the rows down.
            EXPECT_EQ(cell2->bounds.height(), 135);
            EXPECT_EQ(cell2->bounds.left(), cell->bounds.left());
        }
    // The thirteen-lead bands must hold the seventh row, which ends at 820 + 130 = 950. The
    // twelve-lead bands are lower in spite of their taller cells, as that row is gone.
    EXPECT_EQ(report1->findAs<ReportBand>("bandSTGraphic")->height, 954.6);
    EXPECT_EQ(report1->findAs<ReportBand>("bandSTSlopeGraphic")->height, 954.6);
    EXPECT_EQ(report2->findAs<ReportBand>("bandSTGraphic")->height, 867);
    EXPECT_EQ(report2->findAs<ReportBand>("bandSTSlopeGraphic")->height, 871.6);
    // Neighbouring cells of the taller arrangement do not overlap.
    for (int lead = 0; lead < 5; ++lead)
        EXPECT_LE(report2->findAs<ReportObject>(QString("MemoSTTrend%1").arg(lead))->bounds.bottom(),
                  report2->findAs<ReportObject>(QString("MemoSTTrend%1").arg(lead + 1))->bounds.top());

    // Whole texts are matched, so the space before the colon counts: the thirteen-lead footer has
    // one, the twelve-lead footer has none.
    EXPECT_TRUE(textsOf(*report1, "PageFooter5").contains("25 mm/seg - 10 mm/mV Filtros : [avg_filters]"));
    EXPECT_TRUE(textsOf(*report2, "PageFooter5").contains("25 mm/seg - 10 mm/mV Filtros: [avg_filters]"));
    for (const ReportDefinition* d : {report1.get(), report2.get()})
        EXPECT_TRUE(textsOf(*d, "PageFooter3").contains("25 mm/seg - [eventStripGain] mm/mV"));
}

// Prepared with every variable answered and every data set bound, both definitions
// have no lint fault and fill their pages without an object running off the paper, and the
// longest stage name keeps inside the framed cells it heads.
TEST_F(StressReportDefinitionTest, BothDefinitionsPrepareWithoutFault)
{
    RecordingHandler handler;
    // Captures what stands between the brackets, with any index: [STLEVEL_PER_STAGE(3)] gives
    // STLEVEL_PER_STAGE(3). A text with several variables gives one match for each.
    const QRegularExpression variable(R"(\[([^\]]+)\])");
    for (ReportDefinition* d : {report1.get(), report2.get()}) {
        for (const auto& page : d->pages())
            for (const auto& band : page->bands())
                for (const auto& object : band->objects())
                    if (const auto* text = dynamic_cast<const TextObject*>(object.get()))
                        for (const auto& match : variable.globalMatch(text->text))
                            handler.values[match.captured(1)] = "12";
        // Has to come after the loop, which gives every variable it finds the value 12, stageName
        // among them.
        handler.values["stageName"] = "12º Recuperación";
        // Five stages and thirteen leads make the cross-tab run over a page, and no events tests
        // the band that prints even when empty. The sets live for one pass of the loop, so linting
        // and preparing must both happen within it.
        RecordingDataSet summary("dataSummary", 1, handler.log), stages("dataStageTable", 5, handler.log),
            leads("dataLeadTable", 13, handler.log), events("dataEventStrips", 0, handler.log),
            pages("dataFullDisclosureSegments", 2, handler.log);
        for (RecordingDataSet* set : {&summary, &stages, &leads, &events, &pages})
            EXPECT_TRUE(d->bindDataSet(QString(set == &summary  ? "dataSummary"
                                               : set == &stages ? "dataStageTable"
                                               : set == &leads  ? "dataLeadTable"
                                               : set == &events ? "dataEventStrips"
                                                                : "dataFullDisclosureSegments"),
                                       set));
        std::vector<LookedUp> lookedUp;
        for (const Named& named : kShared)
            lookedUp.push_back({named.name, named.kind});
        // Compared with an empty list instead of asking whether it is empty, so that a failure
        // prints the faults themselves.
        EXPECT_EQ(lintDefinition(*d, lookedUp, handler), QStringList());

        // The linter was given the handler as an argument; preparing takes only the definition, so
        // the definition must carry it by now.
        d->handler = &handler;
        const PreparedReport report = reportsamples::prepare(*d);
        // Page 1 (and its conclusion page), 2, 3, 4, two of 5 (13 leads), 6 with no event, two of 7.
        EXPECT_GE(report.pages.size(), 9u);
        for (const PreparedPage& page : report.pages) {
            // The printable area is worked out for each page, because the margins of page 6
            // differ. Item positions count from the corner inside the margins, which is why the
            // left edge is held against 0 and not against the margin.
            const QSizeF content(
                (page.paperSizeMm.width() - page.marginsMm.left() - page.marginsMm.right()) * kUnitsPerMm,
                (page.paperSizeMm.height() - page.marginsMm.top() - page.marginsMm.bottom()) * kUnitsPerMm);
            for (const PreparedItem& item : page.items) {
                // The edges may overstep by 1.5 units, about 0.4 mm at 96 units to the inch.
                EXPECT_GE(item.rect.left(), -1.5) << item.name.toStdString();
                EXPECT_LE(item.rect.right(), content.width() + 1.5) << item.name.toStdString();
                EXPECT_LE(item.rect.bottom(), content.height() + 1.5) << item.name.toStdString();
                const auto* text = std::get_if<PreparedText>(&item.content);
                // Pictures and other content give no text here, and text without a frame has no
                // visible cell to run out of.
                if (!text || !item.frame.any()) continue;
                // Lines are placed relative to their item, so they are held against its height,
                // not its bottom edge, and without tolerance: in a cell 16 high, a line starting
                // at 2 may be at most 14 high.
                for (const PlacedLine& line : text->lines)
                    EXPECT_LE(line.topLeft.y() + line.height, item.rect.height())
                        << item.name.toStdString() << " " << line.text.toStdString();
            }
        }
    }
}

}  // namespace

}  // namespace stress_report_definition_test
