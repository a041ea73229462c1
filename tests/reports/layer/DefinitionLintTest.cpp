// Every report definition the project has, checked by the definition lint;
// and the lint itself finds each fault it looks for.

#include <gtest/gtest.h>

#include "reports/layer/ReportBuilder.h"
#include "reports/support/DefinitionLint.h"
#include "reports/support/RecordingHandler.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/ReportSamples.h"

namespace definition_lint_test {

namespace {

// Runs lintDefinition over a report definition, a list of object names with the kinds expected of
// them, and a handler, and compares the messages it returns with an exact list. The project's own
// definitions must give an empty list, while one built with faults on purpose must give one
// message per fault.
TEST(DefinitionLintTest, TheProjectsDefinitionsHaveNoFault)
{
    registerReportViews();
    auto strip = reportsamples::liveStripPage();
    reportsamples::LiveStripHandler stripHandler({}, 0, 7.45);
    EXPECT_EQ(
        lintDefinition(*strip,
                       {{"MemoCurrentStrip", ReportObjectKind::Text}, {"currentStripGraphic", ReportObjectKind::View}},
                       stripHandler),
        QStringList());

    reportsamples::TextsReport texts(30);
    EXPECT_EQ(lintDefinition(texts.definition(), {}, texts), QStringList());
}

TEST(DefinitionLintTest, EachFaultIsFound)
{
    ReportBuilder builder;
    builder.dataSet("declared");
    ReportPage& page = builder.page("Page1");
    ReportBand& band = builder.band(page, BandKind::Data, "Rows", 20);
    band.dataSet = "declared";
    ReportBand& other = builder.band(page, BandKind::Data, "Other", 20);
    other.dataSet = "undeclared";
    builder.text(band, "Shape1", {0, 0, 10, 10}, "[known] [unknown]");
    builder.text(band, "Memo", {0, 0, 10, 10}, "").name = "SHAPE1";  // a twin made behind the builder's back
    auto definition = builder.build();
    RecordingHandler handler;
    handler.values = {{"known", "sí"}};

    // The messages are compared in order. Asking for shape1 finds Shape1, so the lookup ignores
    // case and the complaint is about its kind, not its absence. [unknown] has no value here
    // either, yet it is not reported until the faults below are cleared.
    EXPECT_EQ(lintDefinition(*definition, {{"shape1", ReportObjectKind::Shape}, {"Missing", ReportObjectKind::Text}},
                             handler),
              QStringList({"object shape1 is of another kind", "no object Missing", "data set declared is not bound",
                           "names Shape1 and SHAPE1 differ only in case",
                           "band Other names the undeclared data set undeclared"}));

    // References taken from the builder still reach the built definition, so these edits change
    // what the second lint sees.
    other.visible = false;
    other.dataSet.clear();
    // Index 1 is the second text added, the one renamed to SHAPE1.
    band.objects()[1]->name = "Memo";
    RecordingDataSet rows("declared", 1, handler.log);
    definition->bindDataSet("declared", &rows);
    EXPECT_EQ(lintDefinition(*definition, {}, handler), QStringList({"no value for [unknown]"}));
}

}  // namespace

}  // namespace definition_lint_test
