// Preparing small report definitions: the order of the layer's calls, the
// texts it evaluates and where the band instances land on the output pages.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QLocale>

#include "platform/Exception.h"
#include "platform/LocalClock.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "reports/layer/ReportBuilder.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/layer/ReportView.h"
#include "reports/support/RecordingHandler.h"
#include "support/TraceLines.h"

namespace report_preparation_test {

namespace {

// The placed lines of a text, joined by line breaks. A break made by wrapping looks like one of
// the source, so the result equals the source only for texts that did not wrap. An item that is
// not a text makes std::get throw.
QString textOf(const PreparedItem& item)
{
    QStringList lines;
    for (const PlacedLine& line : std::get<PreparedText>(item.content).lines)
        lines << line.text;
    return lines.join('\n');
}

// The texts of an object on a page, in placing order.
QStringList textsNamed(const PreparedPage& page, const QString& name)
{
    QStringList texts;
    for (const PreparedItem* item : page.itemsNamed(name))
        texts << textOf(*item);
    return texts;
}

// The single item of that name on the page. A wrong count is recorded as a failure without
// stopping; with several items the first is returned, and with none at() throws, which ends the
// test. The reference points into the page, which must outlive it.
const PreparedItem& only(const PreparedPage& page, const QString& name)
{
    const std::vector<const PreparedItem*> items = page.itemsNamed(name);
    EXPECT_EQ(items.size(), 1u) << name.toStdString();
    return *items.at(0);
}

// The lines "línea 1" to "línea count" without a break after the last, so that the texts of
// several page parts, joined by a break, can be compared with the whole. Numbering makes a lost or
// repeated line visible.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString("línea %1").arg(i);
    return lines.join('\n');
}

// A view that reads its data in parts, as a strip of many filtered leads does; each read is logged.
class PartsView : public ReportView {
public:
    // The log is held by reference, so the view and its clones write to the same list, which must
    // outlive them all.
    PartsView(ReportBand* band, const QString& objectName, QRectF objectBounds, QStringList& log)
        : ReportView(band), log_(log)
    {
        name = objectName;
        bounds = objectBounds;
    }
    QString className() const override { return "PartsView"; }
    // Copies the counters as they stand: a clone made after the last part keeps a full partsRead,
    // whatever the original does for its next instance.
    std::unique_ptr<ReportView> clone() const override { return std::make_unique<PartsView>(*this); }
    // Preparing a report draws nothing, so the tests need no picture here.
    void draw(Canvas&, const ViewFrame&) override {}
    // False until startReading is called, as both counters begin at 0; a view that is not started
    // asks for no steps.
    bool hasPartToRead() const override { return partsRead < parts_; }
    void readPart() override
    {
        log_ << "read " + name;
        ++partsRead;
    }
    // To be called before each instance of the band. One view object serves all rows, and without
    // going back to 0 the second row would find all its parts already read.
    void startReading(int parts)
    {
        parts_ = parts;
        partsRead = 0;
    }

    // Public so that a test can ask the copy on the page how much of its data it had.
    int partsRead = 0;

private:
    QStringList& log_;
    int parts_ = 0;
};

// Fixes what a prepared text could take from the machine: the locale is US English and the clock
// stands at 9:30 on 5 March 2026, so that dates come out the same on any day and computer.
class ReportPreparationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The global clock is a plain pointer to this fixture's member; TearDown takes it away
        // before the member is destroyed.
        setLocalClock(&clock_);
    }
    void TearDown() override
    {
        setLocalClock(nullptr);
        QLocale::setDefault(QLocale::system());
    }

    // Makes a new ReportPreparation for each call, so what a preparation remembers is lost between
    // two calls, while changes made to the definition's objects stay. The result is returned by
    // value, since the preparation ends here. The definition is left holding the fixture's
    // handler.
    PreparedReport prepare(ReportDefinition& definition)
    {
        definition.handler = &handler;
        ReportPreparation preparation(definition, translator_, format_, clock_);
        preparation.run();
        return preparation.result();
    }

    // One page whose Body band holds one text, wide enough never to wrap.
    std::unique_ptr<ReportDefinition> oneText(const QString& text)
    {
        ReportBuilder builder;
        ReportBand& body = builder.band(builder.page("Page1"), BandKind::Body, "Body", 30);
        builder.text(body, "Text", {0, 0, 700, 20}, text).wordWrap = false;
        return builder.build();
    }

    RecordingHandler handler;
    SettableLocalClock clock_{LocalTime{2026, 3, 5, 9, 30, 0, 0}};
    // There is no catalogue at this path, so the texts print in the language they are written in.
    Translator translator_{"/nonexistent"};
    ReportFormat format_;
};

TEST_F(ReportPreparationTest, VariablesAreReplacedByTheHandlersValuesAndTheLayersOwn)
{
    struct Case {
        QString source;
        std::map<QString, QString> values;
        QString expected;
    };
    // Built with the same locale as the preparation; the check after the loop pins it to "3/5/26",
    // so a formatting error shared by both sides cannot go unseen.
    const QString today = displayformat::shortDateText(*displayformat::parseStamp("20260305000000"), QLocale());
    // Edge cases: a name nobody knows becomes empty text; a bracket opened inside another, or left
    // open, stays as written even though the handler has values for those names; and a value is
    // inserted as it is, so "<b>&[a]" is not searched for variables again.
    const Case cases[] = {
        {"Paciente: [demo/patient/name]", {{"demo/patient/name", "Ana"}}, "Paciente: Ana"},
        {"[STLEVEL_PER_STAGE(0)] mm", {{"STLEVEL_PER_STAGE(0)", "-1.2"}}, "-1.2 mm"},
        {"[a]-[b] y [a]", {{"a", "1"}, {"b", "2"}}, "1-2 y 1"},
        {"Hoja [PAGE#]", {}, "Hoja 1"},
        {"Impreso: [DATE]", {}, "Impreso: " + today},
        {"<[nadie]>", {}, "<>"},
        {"[a[b]", {{"b", "B"}, {"a[b", "X"}}, "[a[b]"},
        {"sin cerrar [a", {{"a", "A"}}, "sin cerrar [a"},
        {"[v]", {{"v", "<b>&[a]"}, {"a", "A"}}, "<b>&[a]"},
    };
    for (const Case& c : cases) {
        // Replaces the whole map, so names of an earlier case cannot supply a value to this one.
        handler.values = c.values;
        auto definition = oneText(c.source);
        const PreparedReport report = prepare(*definition);
        ASSERT_EQ(report.pages.size(), 1u);
        EXPECT_EQ(textOf(only(report.pages[0], "Text")), c.expected) << c.source.toStdString();
    }
    EXPECT_EQ(today, "3/5/26");
}

TEST_F(ReportPreparationTest, AVariableWithoutValueIsTracedOncePerPreparation)
{
    ReportBuilder builder;
    builder.dataSet("rows");
    ReportPage& page = builder.page("Page1");
    ReportBand& data = builder.band(page, BandKind::Data, "Rows", 20);
    data.dataSet = "rows";
    builder.text(data, "A", {0, 0, 100, 20}, "[sinvalor_x]");
    builder.text(data, "B", {100, 0, 100, 20}, "[sinvalor_x]");
    auto definition = builder.build();
    // The definition is given the set's address only, so the set has to live until the preparation
    // is over. It writes its calls into the handler's log, which puts both in one sequence.
    RecordingDataSet rows("rows", 3, handler.log);
    definition->bindDataSet("rows", &rows);

    // Must exist before the preparation, as it gathers the lines traced from here on.
    const TraceLines trace;
    prepare(*definition);
    // Three rows with two texts ask for the variable six times, yet it is traced once.
    EXPECT_EQ(trace.count("Informe: la variable [sinvalor_x] no tiene valor"), 1);
    prepare(*definition);
    // The names already traced belong to the preparation, so the second one traces the variable
    // again and the total is 2.
    EXPECT_EQ(trace.count("Informe: la variable [sinvalor_x] no tiene valor"), 2);
}

TEST_F(ReportPreparationTest, DataBandsRunTheirSetsFirstEofRowNext)
{
    ReportBuilder builder;
    builder.dataSet("rows");
    ReportPage& page = builder.page("Page1");
    builder.text(builder.band(page, BandKind::Header, "Head", 20), "HeadText", {0, 0, 100, 20}, "Cabecera");
    ReportBand& data = builder.band(page, BandKind::Data, "Rows", 20);
    data.dataSet = "rows";
    builder.text(data, "RowText", {0, 0, 100, 20}, "Fila");
    builder.text(builder.band(page, BandKind::Body, "After", 20), "AfterText", {0, 0, 100, 20}, "Fin");
    auto definition = builder.build();
    RecordingDataSet rows("rows", 2, handler.log);
    definition->bindDataSet("rows", &rows);

    prepare(*definition);
    // The set is placed on its first row and asked for its end before the column heads are
    // announced, because heads print only if their data band will. After each row come next and
    // eof, so two rows give three questions for the end; the band after the data waits for the
    // last of them.
    EXPECT_EQ(handler.logWithout({"progress"}),
              QStringList({"first rows", "eof rows", "before HeadText", "before RowText", "next rows", "eof rows",
                           "before RowText", "next rows", "eof rows", "before AfterText"}));
}

TEST_F(ReportPreparationTest, HiddenBandsAndPagesNeverRunTheirSets)
{
    ReportBuilder builder;
    builder.dataSet("a");
    builder.dataSet("b");
    ReportPage& first = builder.page("Page1");
    ReportBand& hiddenBand = builder.band(first, BandKind::Data, "BandA", 20);
    hiddenBand.dataSet = "a";
    // The set is bound and has rows, so only the band's invisibility can keep it from being run.
    hiddenBand.visible = false;
    builder.text(hiddenBand, "TextA", {0, 0, 100, 20}, "[x]");
    builder.text(builder.band(first, BandKind::Body, "Shown", 20), "ShownText", {0, 0, 100, 20}, "Visible");
    ReportPage& hiddenPage = builder.page("Page2");
    hiddenPage.visible = false;
    ReportBand& bandB = builder.band(hiddenPage, BandKind::Data, "BandB", 20);
    bandB.dataSet = "b";
    builder.text(bandB, "TextB", {0, 0, 100, 20}, "[x]");
    auto definition = builder.build();
    RecordingDataSet a("a", 2, handler.log), b("b", 2, handler.log);
    definition->bindDataSet("a", &a);
    definition->bindDataSet("b", &b);

    const PreparedReport report = prepare(*definition);
    // The hidden page leaves no empty sheet behind.
    ASSERT_EQ(report.pages.size(), 1u);
    // Neither set is even placed on its first row: the log holds the one visible text and no
    // first, eof or next.
    EXPECT_EQ(handler.logWithout({"progress"}), QStringList({"before ShownText"}));
}

TEST_F(ReportPreparationTest, AnEmptySetPrintsItsBandOnceOnlyWhenAskedTo)
{
    struct Case {
        bool printIfEmpty;
        int rows;
        int headers;
        int instances;
    };
    // The heads follow the data band: with no rows and no printIfEmpty both are left out. With
    // printIfEmpty an empty set prints the heads and one instance, while a set with two rows
    // prints two, not a third for the flag.
    const Case cases[] = {{false, 0, 0, 0}, {true, 0, 1, 1}, {true, 2, 1, 2}, {false, 3, 1, 3}};
    for (const Case& c : cases) {
        ReportBuilder builder;
        builder.dataSet("rows");
        ReportPage& page = builder.page("Page1");
        builder.text(builder.band(page, BandKind::Header, "Head", 20), "HeadText", {0, 0, 100, 20}, "Cabecera");
        ReportBand& data = builder.band(page, BandKind::Data, "Rows", 20);
        data.dataSet = "rows";
        data.printIfEmpty = c.printIfEmpty;
        builder.text(data, "RowText", {0, 0, 100, 20}, "Fila");
        auto definition = builder.build();
        RecordingDataSet rows("rows", c.rows, handler.log);
        definition->bindDataSet("rows", &rows);

        const PreparedReport report = prepare(*definition);
        // A page on which no band printed is still put out.
        ASSERT_EQ(report.pages.size(), 1u);
        EXPECT_EQ(report.pages[0].itemsNamed("HeadText").size(), std::size_t(c.headers)) << c.rows;
        EXPECT_EQ(report.pages[0].itemsNamed("RowText").size(), std::size_t(c.instances)) << c.rows;
    }
}

TEST_F(ReportPreparationTest, ABandThatStartsANewPageDoesSoForEveryInstanceButTheFirstOnAPage)
{
    ReportBuilder builder;
    builder.dataSet("rows");
    ReportPage& page = builder.page("Page1");
    builder.text(builder.band(page, BandKind::PageHeader, "PageHead", 20), "PageHeadText", {0, 0, 100, 20}, "[PAGE#]");
    ReportBand& data = builder.band(page, BandKind::Data, "Rows", 20);
    data.dataSet = "rows";
    // The break comes before an instance only when one is already on the page: three rows give
    // three pages, with no blank one in front.
    data.startNewPage = true;
    builder.text(data, "RowText", {0, 0, 100, 20}, "Fila");
    auto definition = builder.build();
    RecordingDataSet rows("rows", 3, handler.log);
    definition->bindDataSet("rows", &rows);

    const PreparedReport report = prepare(*definition);
    ASSERT_EQ(report.pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(report.pages[i].itemsNamed("RowText").size(), 1u);
        EXPECT_EQ(textsNamed(report.pages[i], "PageHeadText"), QStringList(QString::number(i + 1)));
        // Just below the page header's 20 units, on the first page as well as on those begun by a
        // row.
        EXPECT_EQ(only(report.pages[i], "RowText").rect.top(), 20);
    }
}

TEST_F(ReportPreparationTest, AGrownTextPushesDownWhatLiesBelowItAndStretchesItsBand)
{
    ReportBuilder builder;
    ReportPage& page = builder.page("Page1");
    ReportBand& band = builder.band(page, BandKind::Body, "Stretching", 60);
    // Without this the band would keep its 60 units whatever its text needs.
    band.stretch = true;
    builder.text(band, "Grows", {0, 0, 200, 20}, numberedLines(5)).growHeight = true;
    builder.text(band, "Below", {0, 30, 200, 20}, "debajo");
    builder.text(band, "Stays", {10, 52, 100, 8}, "quieto").doesNotShift = true;
    builder.text(band, "Beside", {300, 30, 100, 20}, "al lado");
    builder.text(builder.band(page, BandKind::Body, "Next", 20), "NextText", {0, 0, 100, 20}, "siguiente");
    auto definition = builder.build();

    const PreparedReport report = prepare(*definition);
    const PreparedPage& out = report.pages.at(0);
    const double grown = only(out, "Grows").rect.height();
    // Makes sure the text really grew well past its 20 units; otherwise the positions below would
    // prove nothing.
    ASSERT_GT(grown, 5 * 10.0);
    // It moves by the growth alone, grown - 20, so the gap of 10 units between the two texts is
    // kept.
    EXPECT_EQ(only(out, "Below").rect.top(), 30 + grown - 20);
    EXPECT_EQ(only(out, "Stays").rect.top(), 52);
    // As low as "Below", but it begins at 300, clear of the 0 to 200 the growing text covers, so
    // nothing pushes it.
    EXPECT_EQ(only(out, "Beside").rect.top(), 30);
    // The band ends at its lowest object, here "Below", and not at its designed height plus the
    // growth: the 10 units that were free beneath "Below" are dropped, and the next band starts
    // right there.
    EXPECT_EQ(only(out, "NextText").rect.top(), only(out, "Below").rect.bottom());
    EXPECT_EQ(textOf(only(out, "Grows")), numberedLines(5));
}

// A Body band of `lines` lines below a filler that leaves about 150 units of the first page.
struct LongBand {
    // Whether the band may be broken at the page's end; a band taller than a page is broken
    // regardless.
    bool allowSplit;
    int lines;
    int pagesExpected;
    // True when the first page must hold none of the text, because the whole band went to the
    // second.
    bool movedWhole;
};

TEST_F(ReportPreparationTest, ABandThatDoesNotFitMovesWholeOrBreaksBetweenLines)
{
    const LongBand cases[] = {
        {true, 20, 2, false},    // may split: the first lines fill the page
        {false, 20, 2, true},    // fits on a fresh page: moves whole
        {false, 150, 4, false},  // taller than any page: breaks between lines all the same
        {true, 5, 1, false},     // fits where it is
    };
    for (const LongBand& c : cases) {
        ReportBuilder builder;
        ReportPage& page = builder.page("Page1");
        // An empty band still takes its height, so this one uses up the page except for its last
        // 150 units.
        builder.band(page, BandKind::Body, "Filler", page.contentSize().height() - 150);
        ReportBand& band = builder.band(page, BandKind::Body, "Long", 10);
        band.stretch = true;
        band.allowSplit = c.allowSplit;
        TextObject& text = builder.text(band, "LongText", {0, 0, 300, 10}, "[texto]");
        text.growHeight = true;
        auto definition = builder.build();
        handler.values = {{"texto", numberedLines(c.lines)}};
        // The evaluations are counted below for each case, so those of the previous one must go.
        handler.log.clear();

        const PreparedReport report = prepare(*definition);
        const std::string label = std::to_string(c.lines) + (c.allowSplit ? " split" : " whole");
        ASSERT_EQ(report.pages.size(), std::size_t(c.pagesExpected)) << label;
        QStringList printed;
        for (const PreparedPage& out : report.pages) {
            for (const PreparedItem* item : out.itemsNamed("LongText")) {
                // The small allowance covers rounding in the sums of heights, not a line that
                // sticks out.
                EXPECT_LE(item->rect.bottom(), page.contentSize().height() + 1e-6) << label;
                // Line positions are relative to their item. A line that reaches past its part's
                // height would have been cut by the page break.
                for (const PlacedLine& line : std::get<PreparedText>(item->content).lines)
                    EXPECT_LE(line.topLeft.y() + line.height, item->rect.height() + 1e-6) << label;
                printed << textOf(*item);
            }
        }
        // The parts put together give the source text again, so no line is lost or printed twice
        // at a break.
        EXPECT_EQ(printed.join('\n'), numberedLines(c.lines)) << label;
        EXPECT_EQ(report.pages[0].itemsNamed("LongText").empty(), c.movedWhole) << label;
        // Evaluated once, wherever it lands.
        EXPECT_EQ(handler.log.count("value texto"), 1) << label;
    }
}

TEST_F(ReportPreparationTest, TitleHeadersAndFootersLandOnTheirPages)
{
    ReportBuilder builder;
    builder.dataSet("rows");
    ReportPage& page = builder.page("Page1");
    builder.text(builder.band(page, BandKind::ReportTitle, "Title", 40), "TitleText", {0, 0, 100, 20}, "Título");
    builder.text(builder.band(page, BandKind::PageHeader, "PageHead", 20), "PageHeadText", {0, 0, 100, 20},
                 "Hoja [PAGE#]");
    builder.text(builder.band(page, BandKind::Header, "Head", 25), "HeadText", {0, 0, 100, 20}, "Columnas");
    ReportBand& data = builder.band(page, BandKind::Data, "Rows", 400);
    data.dataSet = "rows";
    builder.text(data, "RowText", {0, 0, 100, 20}, "[row]");
    builder.text(builder.band(page, BandKind::PageFooter, "PageFoot", 30), "PageFootText", {0, 0, 100, 20},
                 "Pie [PAGE#]");
    auto definition = builder.build();
    RecordingDataSet rows("rows", 5, handler.log);
    definition->bindDataSet("rows", &rows);
    int rowNumber = 0;
    // The handler is told of an object before its variables are replaced, so a value set here is
    // the one this instance prints. The count goes up only for the row text, not for the heads
    // announced in between.
    handler.onBeforePrint = [&](ReportObject& object) {
        if (object.name == "RowText") handler.values["row"] = QString::number(rowNumber++);
    };

    const PreparedReport report = prepare(*definition);
    // The footer's 30 units are kept free on each page. Rows may reach 1047 - 30 = 1017: on page 1
    // the bands end at 85 + 2 x 400 = 885, and a third row would need 1285.
    const double footerTop = page.contentSize().height() - 30;
    // 1047 units a page: title 40 + header 20 + columns 25 + two rows; then 20 + 25 + two rows.
    ASSERT_EQ(report.pages.size(), 3u);
    const QStringList rowsPerPage[] = {{"0", "1"}, {"2", "3"}, {"4"}};
    for (int i = 0; i < 3; ++i) {
        const PreparedPage& out = report.pages[i];
        EXPECT_EQ(out.itemsNamed("TitleText").size(), i == 0 ? 1u : 0u);
        // On the first page the title stands above the page header, which therefore starts at 40
        // there and at the top on the others.
        const double headerTop = i == 0 ? 40 : 0;
        EXPECT_EQ(only(out, "PageHeadText").rect.top(), headerTop);
        EXPECT_EQ(textOf(only(out, "PageHeadText")), QString("Hoja %1").arg(i + 1));
        EXPECT_EQ(only(out, "HeadText").rect.top(), headerTop + 20);
        EXPECT_EQ(textsNamed(out, "RowText"), rowsPerPage[i]);
        // The footer stays at the bottom even on the last page, where a single row leaves much of
        // the height empty.
        EXPECT_EQ(only(out, "PageFootText").rect.top(), footerTop);
        EXPECT_EQ(textOf(only(out, "PageFootText")), QString("Pie %1").arg(i + 1));
    }
}

TEST_F(ReportPreparationTest, PageNumbersRunOnOverHiddenPages)
{
    ReportBuilder builder;
    for (int i = 1; i <= 3; ++i) {
        ReportPage& page = builder.page(QString("Page%1").arg(i));
        // The second page is hidden and takes no number: the third definition page prints "2".
        page.visible = i != 2;
        builder.text(builder.band(page, BandKind::Body, QString("Body%1").arg(i), 20), QString("Number%1").arg(i),
                     {0, 0, 100, 20}, "[PAGE#]");
    }
    auto definition = builder.build();
    const PreparedReport report = prepare(*definition);
    ASSERT_EQ(report.pages.size(), 2u);
    EXPECT_EQ(textOf(only(report.pages[0], "Number1")), "1");
    EXPECT_EQ(textOf(only(report.pages[1], "Number3")), "2");
}

TEST_F(ReportPreparationTest, ObjectsAreAnnouncedTopToBottomThenLeftToRightAndKeepWhatTheHandlerSets)
{
    ReportBuilder builder;
    ReportBand& band = builder.band(builder.page("Page1"), BandKind::Body, "Body", 100);
    // Added out of order on purpose: the announcements must follow the positions, not the order of
    // creation.
    builder.text(band, "Right", {200, 0, 100, 20}, "d");
    builder.text(band, "Low", {0, 50, 100, 20}, "b");
    builder.text(band, "Left", {0, 0, 100, 20}, "i");
    builder.shape(band, "Shape", {100, 0, 50, 20});
    auto definition = builder.build();
    handler.onBeforePrint = [](ReportObject& object) {
        // The handler receives the definition's own object, not a copy, so the change outlives
        // this preparation.
        if (object.name == "Shape") object.visible = false;
    };

    PreparedReport report = prepare(*definition);
    // The shape is announced and hidden in that same call: visibility is looked at again
    // afterwards, and the shape does not reach the page.
    EXPECT_EQ(handler.logWithout({"progress"}),
              QStringList({"before Left", "before Shape", "before Right", "before Low"}));
    EXPECT_TRUE(report.pages[0].itemsNamed("Shape").empty());
    // With no handler function left to hide it, only the state kept in the object can keep the
    // shape off the second report.
    handler.onBeforePrint = nullptr;
    report = prepare(*definition);
    EXPECT_TRUE(report.pages[0].itemsNamed("Shape").empty());  // the object's own state, kept
}

TEST_F(ReportPreparationTest, ShapesAreDrawnBeneathTheBandsOtherObjectsWhateverTheirTops)
{
    // A shade a unit below the top of the text laid over it: the text must print over the shade.
    ReportBuilder builder;
    ReportBand& band = builder.band(builder.page("Page1"), BandKind::Body, "Body", 100);
    builder.text(band, "Low", {0, 50, 100, 20}, "b");
    builder.shape(band, "Shade", {20, 11, 50, 20});
    builder.text(band, "Over", {0, 10, 100, 20}, "a");
    auto definition = builder.build();

    const PreparedReport report = prepare(*definition);
    QStringList drawn;
    for (const PreparedItem& item : report.pages[0].items)
        drawn << item.name;
    // Items are painted in the order they are listed, so the shape comes first although its top,
    // 11, lies below the text's 10.
    EXPECT_EQ(drawn, QStringList({"Shade", "Over", "Low"}));
    // The announcements keep the order by position, 10, 11, 50: drawing shapes first does not
    // change when the handler hears of them.
    EXPECT_EQ(handler.logWithout({"progress"}), QStringList({"before Over", "before Shade", "before Low"}));
}

TEST_F(ReportPreparationTest, TextsOfALineGroupKeepTheirLinesLevel)
{
    ReportBuilder builder;
    ReportBand& band = builder.band(builder.page("Page1"), BandKind::Body, "Risks", 20);
    band.stretch = true;
    // Each column holds three entries separated by line breaks and grows on its own; the group's
    // name is what ties entry n of one column to entry n of the others.
    const auto column = [&](const QString& name, double left, double width, const QString& text) {
        TextObject& added = builder.text(band, name, {left, 0, width, 20}, text);
        added.growHeight = true;
        added.lineGroup = "risks";
    };
    column("Names", 0, 150, "Diabetes\nTabaquismo\nHipertensión");
    column("States", 150, 40, "No\nSi\nNo");
    // The first comment is too long for 120 units and wraps. The break at the end adds an empty
    // third entry, so this column has as many entries as the other two.
    column("Comments", 190, 120, "controlada con dieta desde hace muchos años\n20 al día\n");
    auto definition = builder.build();

    const PreparedReport report = prepare(*definition);
    // The top of the first line of the text that starts so.
    const auto lineTop = [&](const QString& name, const QString& text) {
        for (const PlacedLine& line : std::get<PreparedText>(only(report.pages[0], name).content).lines)
            if (line.text.startsWith(text)) return line.topLeft.y();
        ADD_FAILURE() << text.toStdString();
        // A value no placed line should have, so that the comparison using it fails as well.
        return -1.0;
    };
    // Shows that the first comment takes more than one line. If it did not, the second entries
    // would be level even without the group.
    ASSERT_GT(lineTop("Comments", "20 al día"), lineTop("Comments", "controlada") + 20);
    // The tops are relative to each text's own box; they can be compared because the three boxes
    // start at the same height.
    EXPECT_EQ(lineTop("States", "Si"), lineTop("Comments", "20 al día"));
    EXPECT_EQ(lineTop("Names", "Tabaquismo"), lineTop("Comments", "20 al día"));
    EXPECT_EQ(lineTop("States", "No"), lineTop("Names", "Diabetes"));
}

// The catalogue is looked up with the source text, variables still in it, at every preparation: a text
// translated once, or after its variables were replaced, would print in Spanish or keep the first language.
TEST_F(ReportPreparationTest, TextsAreTranslatedFromTheirSourceAtEveryPreparation)
{
    // The catalogue is found under the build folder, which only the test run's environment names;
    // without it the test is skipped, not failed.
    const char* binary = std::getenv("OSTRELINE_BINARY_DIR");
    if (!binary) GTEST_SKIP() << "OSTRELINE_BINARY_DIR is not set (run through ctest)";
    ReportBuilder builder;
    ReportBand& body = builder.band(builder.page("Page1"), BandKind::Body, "Body", 60);
    builder.text(body, "Patient", {0, 0, 700, 20}, "Paciente: [demo/patient/name]").wordWrap = false;
    builder.text(body, "Sheet", {0, 20, 700, 20}, "Hoja [PAGE#]").wordWrap = false;
    builder.text(body, "Untranslated", {0, 40, 700, 20}, "Sin traducción").wordWrap = false;
    auto definition = builder.build();
    definition->handler = &handler;
    handler.values = {{"demo/patient/name", "Ana"}};
    // This translator takes the place of the fixture's, which has no catalogue, and lives through
    // all the preparations so that only its language changes.
    Translator translator(std::string(binary) + "/tests/report-catalogue");
    ReportFormat format;
    SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});

    // Prepares the same definition anew in the translator's current language. Any translated text
    // written back into the definition would therefore show in the next call.
    const auto preparedTexts = [&] {
        ReportPreparation preparation(*definition, translator, format, clock);
        preparation.run();
        const PreparedPage& page = preparation.result().pages.at(0);
        return QStringList{textOf(only(page, "Patient")), textOf(only(page, "Sheet")),
                           textOf(only(page, "Untranslated"))};
    };
    // The third text has no entry in the catalogue and prints as its source in both languages.
    const QStringList english{"Patient: Ana", "Sheet 1", "Sin traducción"};
    const QStringList spanish{"Paciente: Ana", "Hoja 1", "Sin traducción"};
    translator.setLanguage("en");
    EXPECT_EQ(preparedTexts(), english);
    // The second English run would find no entry if the first had left "Patient:" in the
    // definition as the source.
    EXPECT_EQ(preparedTexts(), english);
    translator.setLanguage("es");
    EXPECT_EQ(preparedTexts(), spanish);
    // Going back to English after Spanish shows that the language is read at each preparation and
    // not kept from an earlier one.
    translator.setLanguage("en");
    EXPECT_EQ(preparedTexts(), english);
}

TEST_F(ReportPreparationTest, EachStepEvaluatesOneBandInstanceOrReadsOnePartOfAView)
{
    // Page 1: a band, then two rows of a band whose strip reads its data in three parts; page 2: a band.
    ReportBuilder builder;
    builder.dataSet("rows");
    ReportPage& first = builder.page("Page1");
    builder.text(builder.band(first, BandKind::Body, "Head", 20), "HeadText", {0, 0, 100, 20}, "Cabecera");
    ReportBand& rows = builder.band(first, BandKind::Data, "Rows", 40);
    rows.dataSet = "rows";
    builder.text(rows, "RowText", {0, 0, 100, 20}, "Fila");
    rows.add(std::make_unique<PartsView>(&rows, "Strip", QRectF(0, 20, 100, 20), handler.log));
    builder.text(builder.band(builder.page("Page2"), BandKind::Body, "Last", 20), "LastText", {0, 0, 100, 20}, "Fin");
    auto definition = builder.build();
    RecordingDataSet rowSet("rows", 2, handler.log);
    definition->bindDataSet("rows", &rowSet);
    definition->handler = &handler;
    handler.onBeforePrint = [&](ReportObject& object) {
        // Gives each row's strip three parts to read. It runs when the strip is announced, before
        // the preparation asks whether a part is waiting.
        if (auto* strip = dynamic_cast<PartsView*>(&object)) strip->startReading(3);
    };
    // Driven step by step with advance instead of run, to see how the work is divided.
    ReportPreparation preparation(*definition, translator_, format_, clock_);

    QStringList steps;
    bool more = true;
    while (more) {
        // Cleared before each step, so that what is in the log afterwards belongs to that step
        // alone. The data set's calls are filtered out, as they are not the point here.
        handler.log.clear();
        more = preparation.advance();
        steps << handler.logWithout({"first", "next", "eof", "value"}).join(", ");
    }
    // A band's step also reads the first part of its view, so a row with three parts takes three
    // steps, not four. The next row waits until the strip is complete. Progress counts definition
    // pages finished, and the last step only closes the report: 1 + 3 + 3 + 1 + 1 = 9 steps.
    EXPECT_EQ(steps, QStringList({"progressStart 0, before HeadText", "before RowText, before Strip, read Strip",
                                  "read Strip", "read Strip", "before RowText, before Strip, read Strip", "read Strip",
                                  "read Strip", "progress 1, before LastText", "progress 2, progressStop"}));
    // Once the report is finished, a further call has nothing to do and says so again.
    EXPECT_FALSE(preparation.advance());

    // Each row's strip is copied into the page once its data are whole.
    const std::vector<const PreparedItem*> strips = preparation.result().pages.at(0).itemsNamed("Strip");
    ASSERT_EQ(strips.size(), 2u);
    for (const PreparedItem* strip : strips)
        EXPECT_EQ(static_cast<const PartsView&>(*std::get<PreparedView>(strip->content).view).partsRead, 3);
}

TEST_F(ReportPreparationTest, ACrossTabPrintsItsColumnsInBlocksThatFitThePageWidth)
{
    // The averaged-beat page's geometry: row heads 71 units wide, columns of 83; 7 fit in 718 units.
    ReportBuilder builder;
    builder.dataSet("leads");
    builder.dataSet("stages");
    ReportPage& page = builder.page("Page1");
    ReportBand& head = builder.band(page, BandKind::Header, "CrossHead", 20);
    // This text lies left of the columns and prints once in each block; the one beside it starts
    // at the columns' left edge and is repeated for each of them.
    builder.text(head, "Corner", {0, 0, 71, 20}, "Derivación");
    builder.text(head, "StageHead", {71, 0, 83, 20}, "[stage]");
    ReportBand& rows = builder.band(page, BandKind::Data, "CrossRows", 100);
    rows.dataSet = "leads";
    // A second set makes the band a cross-tab: the rows come from one set and the columns from the
    // other. Objects from columnLeft on are repeated every columnWidth units, and those before it
    // are the row's head.
    rows.columnDataSet = "stages";
    rows.columnLeft = 71;
    rows.columnWidth = 83;
    builder.text(rows, "LeadName", {0, 0, 71, 100}, "[lead]");
    builder.text(rows, "Cell", {71, 0, 83, 100}, "[lead]/[stage]");
    auto definition = builder.build();
    RecordingDataSet leads("leads", 13, handler.log), stages("stages", 10, handler.log);
    definition->bindDataSet("leads", &leads);
    definition->bindDataSet("stages", &stages);
    // Reads the sets' current rows whenever an object is announced, so the texts come out right
    // only if both sets already stand on the cell's row and column at that moment.
    handler.onBeforePrint = [&](ReportObject&) {
        handler.values["lead"] = QString::number(leads.row);
        handler.values["stage"] = QString::number(stages.row);
    };

    const PreparedReport report = prepare(*definition);
    // Ten rows of 100 under the heads fill a page: two pages for each block of columns.
    ASSERT_EQ(report.pages.size(), 4u);
    struct PageCase {
        int firstStage, stages, firstLead, leads;
    };
    // All rows of the first block of columns come before the second block: stages 0 to 6 for leads
    // 0 to 9 and then 10 to 12, after that stages 7 to 9 for the same leads.
    const PageCase pages[] = {{0, 7, 0, 10}, {0, 7, 10, 3}, {7, 3, 0, 10}, {7, 3, 10, 3}};
    for (int p = 0; p < 4; ++p) {
        const PreparedPage& out = report.pages[p];
        const PageCase& c = pages[p];
        // The corner and the heads are repeated on all four pages, both where the rows run on and
        // where a new block begins.
        EXPECT_EQ(only(out, "Corner").rect.topLeft(), QPointF(0, 0));
        QStringList heads;
        for (int k = 0; k < c.stages; ++k)
            heads << QString::number(c.firstStage + k);
        EXPECT_EQ(textsNamed(out, "StageHead"), heads) << p;
        for (const PreparedItem* item : out.itemsNamed("StageHead"))
            EXPECT_EQ(item->rect.left(), 71 + (textOf(*item).toInt() - c.firstStage) * 83) << p;
        // The exact number of cells, together with the position of each, rules out cells that are
        // missing, doubled or put on the wrong page.
        ASSERT_EQ(out.itemsNamed("Cell").size(), std::size_t(c.stages * c.leads)) << p;
        for (const PreparedItem* item : out.itemsNamed("Cell")) {
            const QStringList parts = textOf(*item).split('/');
            const int lead = parts[0].toInt(), stage = parts[1].toInt();
            EXPECT_GE(stage, c.firstStage);
            // Columns and rows are placed from the first ones of their page. Lead 11 at stage 8
            // stands on the last page, at 71 + (8 - 7) x 83 = 154 from the left and 20 + (11 - 10)
            // x 100 = 120 from the top.
            EXPECT_EQ(item->rect.topLeft(), QPointF(71 + (stage - c.firstStage) * 83, 20 + (lead - c.firstLead) * 100))
                << p << " " << textOf(*item).toStdString();
        }
        ASSERT_EQ(out.itemsNamed("LeadName").size(), std::size_t(c.leads));
        EXPECT_EQ(out.itemsNamed("LeadName")[0]->rect.topLeft(), QPointF(0, 20));
    }
    // Before each cell the column set is positioned on its column; the row head comes first (the last row
    // of the second block: stages 7 to 9).
    const QStringList calls = handler.logWithout({"progress", "value"});
    // The last row is the telling one: its block starts at stage 7, so the column set has to be
    // moved past the columns of the first block.
    const qsizetype row = calls.lastIndexOf("before LeadName");
    ASSERT_GE(row, 0);
    // The set can only be started and stepped on, so column 7 takes one first and seven next, and
    // the following cell starts from first again. The 14 calls compared end within the walk to
    // stage 8.
    EXPECT_EQ(calls.mid(row, 14),
              QStringList({"before LeadName", "first stages", "next stages", "next stages", "next stages",
                           "next stages", "next stages", "next stages", "next stages", "before Cell", "first stages",
                           "next stages", "next stages", "next stages"}));
}

TEST_F(ReportPreparationTest, ARotatedTextBreaksItsLinesAlongItsHeightAndKeepsItsBounds)
{
    ReportBuilder builder;
    ReportBand& band = builder.band(builder.page("Page1"), BandKind::Body, "Body", 300);
    TextObject& caption = builder.text(band, "Caption", {0, 0, 20, 300}, "Derivaciones del plano frontal");
    // The text runs along the 300 units of the object's height, and its 20 units of width become
    // the room for lines.
    caption.rotation = 90;
    caption.growHeight = true;
    auto definition = builder.build();

    const PreparedReport report = prepare(*definition);
    const PreparedItem& item = only(report.pages[0], "Caption");
    // The bounds stay as designed, not turned, and growHeight adds nothing since the one line
    // fits.
    EXPECT_EQ(item.rect, QRectF(0, 0, 20, 300));
    const auto& text = std::get<PreparedText>(item.content);
    EXPECT_EQ(text.rotation, 90);
    ASSERT_EQ(text.lines.size(), 1u);  // 300 units of room along the rotated line
    EXPECT_EQ(text.lines[0].text, "Derivaciones del plano frontal");
}

TEST_F(ReportPreparationTest, ATenThousandCharacterValueWrapsStretchesAndSplitsItsBand)
{
    ReportBuilder builder;
    ReportBand& band = builder.band(builder.page("Page1"), BandKind::Body, "Conclusion", 20);
    band.stretch = true;
    TextObject& text = builder.text(band, "ConclusionText", {0, 0, 700, 20}, "[conclusion]");
    text.growHeight = true;
    auto definition = builder.build();
    QString words;
    while (words.size() < 10'000)
        words += QString("palabra%1 ").arg(words.size());
    handler.values = {{"conclusion", words.trimmed()}};

    const PreparedReport report = prepare(*definition);
    // The band starts at the top of a page and is not marked as splittable, so reaching a second
    // page means it was broken for being taller than one. The exact number of pages depends on the
    // font.
    ASSERT_GE(report.pages.size(), 2u);
    QString printed;
    for (const PreparedPage& page : report.pages)
        for (const PreparedItem* item : page.itemsNamed("ConclusionText"))
            for (const PlacedLine& line : std::get<PreparedText>(item->content).lines)
                printed += line.text + " ";
    EXPECT_EQ(printed.trimmed(), words.trimmed());
}

TEST_F(ReportPreparationTest, ADocumentGrowsToItsTextAndBreaksBetweenItsLines)
{
    ReportBuilder builder;
    ReportPage& page = builder.page("Page1");
    // Leaves 100 units of the first page, too few for thirty paragraphs, so the document has to be
    // divided.
    builder.band(page, BandKind::Body, "Filler", page.contentSize().height() - 100);
    ReportBand& band = builder.band(page, BandKind::Body, "Conclusion", 20);
    band.stretch = true;
    band.allowSplit = true;
    RichTextObject& rich = builder.richText(band, "ConclusionDocument", {0, 0, 700, 20});
    auto document = std::make_shared<QTextDocument>();
    QStringList paragraphs;
    for (int i = 1; i <= 30; ++i)
        paragraphs << QString("<p>Párrafo <b>%1</b> de la conclusión.</p>").arg(i);
    document->setHtml(paragraphs.join(""));
    // The document is shared with the object, not copied by the test, and stays alive as long as
    // either holds it.
    rich.document = document;
    auto definition = builder.build();

    const PreparedReport report = prepare(*definition);
    ASSERT_EQ(report.pages.size(), 2u);
    const PreparedItem& upper = *report.pages[0].itemsNamed("ConclusionDocument").at(0);
    const PreparedItem& lower = *report.pages[1].itemsNamed("ConclusionDocument").at(0);
    // The first part must end on its page and still be higher than the object's designed 20 units,
    // which shows that the document grew before it was divided.
    EXPECT_LE(upper.rect.bottom(), page.contentSize().height() + 1e-6);
    EXPECT_GT(upper.rect.height(), 20);
    const auto& rest = std::get<PreparedRichText>(lower.content);
    // Both parts are windows on a document, and offset tells how far down the window begins. Equal
    // to the first part's height, it leaves no gap and repeats nothing.
    EXPECT_NEAR(rest.offset, upper.rect.height(), 1e-6);  // the second part starts where the first ended
    EXPECT_EQ(lower.rect.top(), 0);
    // The two heights add up to the full document, so its end is not cut off on the second page.
    EXPECT_NEAR(upper.rect.height() + lower.rect.height(), rest.document->size().height(), 1e-6);
}

TEST(ReportDefinitionTest, NamesAreFoundIgnoringCaseAndTwinsAreRefused)
{
    ReportBuilder builder;
    ReportPage& page = builder.page("Page1");
    ReportBand& band = builder.band(page, BandKind::Body, "DatosMaestros4", 20);
    ShapeObject& shape = builder.shape(band, "Shape1", {0, 0, 10, 10});
    TextObject& memo = builder.text(band, "MemoEventStrip", {0, 10, 10, 10}, "");
    // Case is ignored here too, and the kind of object makes no difference: a text may not take a
    // shape's name.
    EXPECT_THROW(builder.text(band, "SHAPE1", {0, 0, 1, 1}, ""), Exception);
    // Pages, bands and objects share one set of names, so a band cannot be called like its page.
    EXPECT_THROW(builder.band(page, BandKind::Body, "page1", 20), Exception);
    auto definition = builder.build();

    // The builder's references lead to the very objects the definition holds after build, which is
    // why the addresses can be compared.
    EXPECT_EQ(definition->find("shape1"), &shape);
    EXPECT_EQ(definition->findAs<TextObject>("memoEventStrip"), &memo);
    // The name exists but belongs to a text: asking for it as another type gives null, the same
    // answer as for an unknown name.
    EXPECT_EQ(definition->findAs<ShapeObject>("memoEventStrip"), nullptr);
    EXPECT_EQ(definition->find("datosmaestros4"), &band);
    EXPECT_EQ(definition->find("PAGE1"), &page);
    EXPECT_EQ(definition->find("Shape2"), nullptr);
    // Pages are counted from 1 here, unlike the vector of prepared pages, and a number past the
    // last gives null.
    EXPECT_EQ(definition->page(1), &page);
    EXPECT_EQ(definition->page(2), nullptr);
}

}  // namespace

}  // namespace report_preparation_test
