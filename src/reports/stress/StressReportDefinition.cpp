/*
 * Lays out the whole stress-test report as pages, bands and positioned objects; study values
 * appear only as bracketed expressions inside the texts. buildStressReport registers the data
 * sets, then calls the page functions in page order, with trendPage serving both lead-trend pages.
 * They share one StressLayout, which supplies the default fonts, frames and serial names and keeps
 * its name counter running across pages. A page function creates its page first, then its bands,
 * then the objects of each band, since every step needs the reference returned by the one before.
 * Names written out here are lookup keys for the report holder, so renaming one breaks that link.
 */
#include "reports/stress/StressReportDefinition.h"

#include <array>
#include <tuple>
#include <vector>

#include "reports/layer/ReportBuilder.h"
#include "storage/EcgHeader.h"

namespace {

constexpr double kBodyText = 12;
constexpr double kTableText = 11;
constexpr double kPageTitle = 16;
const QMarginsF kPageMargins{20, 10, 10, 10};  // left, top, right, bottom (mm)
const QMarginsF kStripMargins{15, 10, 5, 10};  // the event strips use the paper's width
// Follows from kPageMargins: A4 is 210 mm wide, less 20 left and 10 right leaves 180 mm, and 180 /
// 25.4 * 96 = 680.3 units. Change the margins and this width together.
constexpr double kContentWidth = 680.3;        // 180 mm
// The same sum for kStripMargins: 210 - 15 - 5 = 190 mm, or 718.1 units at 96 to the inch.
constexpr double kStripContentWidth = 718.1;   // 190 mm

// One column of a ruled table: its left edge, width and its one- or two-line caption.
struct Column {
    double left;
    double width;
    QString caption;
    QString secondLine = {};
};

// Builds the report's objects; the ones the report code never looks up get serial names.
class StressLayout {
public:
    explicit StressLayout(ReportBuilder& builder) : b_(builder) {}

    // One counter serves every prefix, so a number is never reused within a layout: a first text
    // is "Memo1" and a rule after it "Line2". Inserting an object shifts the serial names of all
    // later ones, which is why anything looked up needs a fixed name.
    QString serial(const char* prefix) { return QString("%1%2").arg(prefix).arg(++serial_); }

    // Base of all the text helpers. It sets a single unwrapped line and returns the object by
    // reference, so callers switch on wrapping, growth, alignment or rotation afterwards. An empty
    // name asks for a serial one.
    TextObject& text(ReportBand& band, QRectF bounds, const QString& text, double height = kBodyText, bool bold = false,
                     const QString& name = {})
    {
        TextObject& added = b_.text(band, name.isEmpty() ? serial("Memo") : name, bounds, text);
        added.font.height = height;
        added.font.bold = bold;
        added.wordWrap = false;
        return added;
    }
    TextObject& label(ReportBand& band, QRectF bounds, const QString& caption)
    {
        return text(band, bounds, caption, kBodyText, true);
    }
    TextObject& right(ReportBand& band, QRectF bounds, const QString& caption, bool bold = false)
    {
        TextObject& added = text(band, bounds, caption, kBodyText, bold);
        added.alignment = TextAlignment::Right;
        return added;
    }
    void rule(ReportBand& band, double left, double top, double width, double lineWidth = 1)
    {
        b_.line(band, serial("Line"), {left, top, width, 0}).lineWidth = lineWidth;
    }
    void verticalRule(ReportBand& band, double left, double top, double height)
    {
        b_.line(band, serial("Line"), {left, top, 0, height}).vertical = true;
    }
    // The white fill is only a starting value; a caller may replace it through the returned
    // reference, as the grey shade on the event page does.
    ShapeObject& box(ReportBand& band, QRectF bounds, const QString& name = {})
    {
        ShapeObject& added = b_.shape(band, name.isEmpty() ? serial("Box") : name, bounds);
        added.shapeFill = Qt::white;
        return added;
    }
    // An empty framed box the holder covers with a graphic object of its bounds.
    TextObject& placeholder(ReportBand& band, const QString& name, QRectF bounds)
    {
        TextObject& added = text(band, bounds, {}, kTableText, false, name);
        added.frame = ReportFrame::all();
        return added;
    }
    TextObject& cell(ReportBand& band, QRectF bounds, const QString& content, bool bold = false,
                     const QString& name = {})
    {
        TextObject& added = text(band, bounds, content, kTableText, bold, name);
        added.frame = ReportFrame::all();
        added.alignment = TextAlignment::Center;
        added.verticalCenter = true;
        return added;
    }
    // A row of table captions; two-line captions share one framed cell.
    void captionRow(ReportBand& band, const std::vector<Column>& columns, double top, double height)
    {
        for (const Column& column : columns) {
            if (column.secondLine.isEmpty()) {
                cell(band, {column.left, top, column.width, height}, column.caption, true);
                continue;
            }
            // The frame is drawn once by this empty cell. The two caption lines over it are plain
            // texts without frames, so no border runs between them.
            cell(band, {column.left, top, column.width, height}, {});
            const double half = height / 2;
            for (const auto& [line, lineTop] : {std::pair{column.caption, top}, {column.secondLine, top + half}}) {
                TextObject& caption = text(band, {column.left, lineTop, column.width, half}, line, kTableText, true);
                caption.alignment = TextAlignment::Center;
                caption.verticalCenter = true;
            }
        }
    }
    void cellRow(ReportBand& band, const std::vector<Column>& columns, const QStringList& contents)
    {
        // Contents are matched to columns by position, so the list needs at least one entry per
        // column; a shorter one would be indexed past its end. The cells take the band's height,
        // which must therefore be set before this call.
        for (std::size_t i = 0; i < columns.size(); ++i)
            cell(band, {columns[i].left, 0, columns[i].width, band.height}, contents[static_cast<int>(i)]);
    }

    // The header of pages 2 to 7 and the numbered footer of every page.
    void pageHeader(ReportPage& page, const QString& name, double width)
    {
        ReportBand& band = b_.band(page, BandKind::PageHeader, name, 28);
        label(band, {0, 4, 220, 18}, REPORT_TEXT("[REPORT_NAME]"));
        // Starts where the report name's box ends and takes the remaining width, so the patient
        // and date end flush with the right edge: 220 + 460.3 = 680.3 on a normal page.
        right(band, {220, 4, width - 220, 18},
              REPORT_TEXT("Estudio: [demo/patient/name] [demo/patient/surname]  -  [studyDateTime]"), true);
        rule(band, 0, 24, width);
    }
    // Returns the band so that a page can add its own texts to the left of the page number, which
    // occupies the last 140 units at top 26.
    ReportBand& pageFooter(ReportPage& page, const QString& name, double width, double height = 48)
    {
        ReportBand& band = b_.band(page, BandKind::PageFooter, name, height);
        rule(band, 0, 4, width);
        right(band, {width - 140, 26, 140, 18}, REPORT_TEXT("Hoja [PAGE#]"), true);
        return band;
    }

    ReportBuilder& builder() { return b_; }

private:
    ReportBuilder& b_;
    int serial_ = 0;
};

ReportPage& reportPage(ReportBuilder& builder, int number, QMarginsF margins = kPageMargins)
{
    return builder.page(QString("Page%1").arg(number), Paper::a4(), PageOrientation::Portrait, margins);
}

// For blocks that belong to the report as a whole and not to a stage, lead or strip: they are all
// bound to the same data set, dataSummary.
ReportBand& summaryBand(ReportBuilder& builder, ReportPage& page, const QString& name, double height)
{
    ReportBand& band = builder.band(page, BandKind::Data, name, height);
    band.dataSet = "dataSummary";
    return band;
}

void patientPage(StressLayout& l)
{
    ReportBuilder& b = l.builder();
    ReportPage& page = reportPage(b, 1);

    // Despite its name this band is of the ReportTitle kind; the page header proper is the next
    // band, "CabeceraMaestra2".
    ReportBand& title = b.band(page, BandKind::ReportTitle, "PageHeader2", 127.7);
    l.box(title, {0, 0, 675.9, 120.2}).frame = ReportFrame::all();
    b.picture(title, "PictureLogo", {10.2, 9.1, 100, 100});
    l.text(title, {124, 8, 544, 30}, REPORT_TEXT("[institution/name]"), 24, true, "MemoInstitutionName");
    l.text(title, {124, 42, 544, 22}, REPORT_TEXT("[institution/department]"), 16, false, "MemoDepartment")
        .font.italic = true;
    l.rule(title, 124, 68, 544);
    TextObject& other =
        l.text(title, {124, 74, 544, 40}, REPORT_TEXT("[institution/data]"), kBodyText, false, "MemoOtherData");
    other.wordWrap = true;

    ReportBand& head = b.band(page, BandKind::PageHeader, "CabeceraMaestra2", 33);
    l.text(head, {0, 2, kContentWidth, 22}, REPORT_TEXT("Estudio [REPORT_NAME]"), kPageTitle, true);
    l.rule(head, 0, 28, kContentWidth, 3);

    ReportBand& patient = summaryBand(b, page, "MasterData1", 184.9);
    // The free texts at the foot of this band grow with their content, so the band has to be able
    // to grow with them and to break across pages.
    patient.stretch = true;
    patient.allowSplit = true;
    // Label and value pairs, row by row: label left, label width, value width.
    using Pair = std::tuple<double, double, double, QString, QString>;
    // Each entry holds a row's top and its pairs. A value's left edge is not stored but follows
    // from its label: "Fecha" at 400 with a 48-unit label puts the value at 448, and its 232 units
    // end at 680, just inside the content width. Widening a label therefore moves its value, so
    // the value width must shrink by as much.
    const std::vector<std::pair<double, std::vector<Pair>>> rows = {
        {4,
         {{0, 62, 330, REPORT_TEXT("Paciente"), REPORT_TEXT("[demo/patient/name] [demo/patient/surname]")},
          {400, 48, 232, REPORT_TEXT("Fecha"), REPORT_TEXT("[studyDateTime]")}}},
        {22,
         {{0, 40, 96, REPORT_TEXT("Sexo"), REPORT_TEXT("[demo/patient/gender]")},
          {140, 40, 56, REPORT_TEXT("Edad"), REPORT_TEXT("[demo/patient/age]")},
          {240, 40, 64, REPORT_TEXT("Peso"), REPORT_TEXT("[demo/patient/weight]")},
          {350, 64, 62, REPORT_TEXT("Estatura"), REPORT_TEXT("[demo/patient/height]")},
          {480, 34, 140, REPORT_TEXT("IMC"), REPORT_TEXT("[patientImc]")}}},
        {40,
         {{0, 136, 96, REPORT_TEXT("Nº historia clínica"), REPORT_TEXT("[demo/patient/hospitalID]")},
          {240, 86, 150, REPORT_TEXT("Obra social"), REPORT_TEXT("[demo/patient/socialSecurity]")},
          {480, 62, 138, REPORT_TEXT("Doc. Nº"), REPORT_TEXT("[demo/patient/personID]")}}},
        {58,
         {{0, 72, 320, REPORT_TEXT("Dirección"), REPORT_TEXT("[demo/patient/address]")},
          {400, 72, 208, REPORT_TEXT("Localidad"), REPORT_TEXT("[demo/patient/city]")}}},
        {76,
         {{0, 72, 320, REPORT_TEXT("Teléfono"), REPORT_TEXT("[demo/patient/phoneNumber]")},
          {400, 72, 208, REPORT_TEXT("Provincia"), REPORT_TEXT("[demo/patient/state]")}}},
        {102,
         {{0, 62, 330, REPORT_TEXT("Doctor"), REPORT_TEXT("[demo/doctorName]")},
          {400, 100, 180, REPORT_TEXT("Referido por"), REPORT_TEXT("[demo/referringDoctorName]")}}}};
    for (const auto& [top, pairs] : rows)
        for (const auto& [left, labelWidth, valueWidth, caption, value] : pairs) {
            l.label(patient, {left, top, labelWidth, 16}, caption);
            l.text(patient, {left + labelWidth, top, valueWidth, 16}, value);
        }
    // This rule and the next enclose the doctor row, which runs from 102 to 118.
    l.rule(patient, 0, 98, kContentWidth);
    l.rule(patient, 0, 120, kContentWidth);
    // Free texts wrap and grow; the treatment has room for two lines.
    for (const auto& [top, height, caption, value] :
         {std::tuple{124.0, 16.0, REPORT_TEXT("Indicación/motivo"), REPORT_TEXT("[demo/indication]")},
          {141.0, 28.0, REPORT_TEXT("Medicación/tratamiento"), REPORT_TEXT("[demo/treatment]")},
          {168.0, 16.0, REPORT_TEXT("Observaciones"), REPORT_TEXT("[demo/comments]")}}) {
        // The label column is 170 wide for all three texts; values start at 172 and their 508
        // units end at 680.
        l.label(patient, {0, top, 170, 16}, caption);
        TextObject& free = l.text(patient, {172, top, 508, height}, value);
        free.wordWrap = true;
        free.growHeight = true;
    }
    // Placed for the ungrown layout, at the bottom of the 184.9-unit band.
    l.rule(patient, 0, 184, kContentWidth);

    // The three columns print one line per stated risk factor; their lines stay level.
    ReportBand& risks = summaryBand(b, page, "MDRiskFactor", 45);
    risks.stretch = true;
    l.label(risks, {4, 4, 400, 16}, REPORT_TEXT("Factores de Riesgo / Antecedentes"));
    l.rule(risks, 0, 22, 675.9);
    for (const auto& [left, width, value] : {std::tuple{7.6, 229.0, REPORT_TEXT("[riskFactorName]")},
                                             {243.2, 37.0, REPORT_TEXT("[riskFactorState]")},
                                             {286.2, 386.5, REPORT_TEXT("[riskFactorComment]")}}) {
        // The three columns are separate texts holding one line per factor. The shared group name
        // ties them together, so that a comment wrapping onto a second line does not leave the
        // names and states out of step. A column added here needs the same group.
        TextObject& column = l.text(risks, {left, 25, width, 16}, value);
        column.wordWrap = true;
        column.growHeight = true;
        column.lineGroup = "riskFactors";
    }

    ReportBand& results = summaryBand(b, page, "DatosMaestros3", 159.8);
    results.stretch = true;
    l.rule(results, 0, 3, kContentWidth, 3);
    l.label(results, {0, 10, 230, 16}, REPORT_TEXT("Fecha/hora inicio de la prueba"));
    l.text(results, {232, 10, 300, 16}, REPORT_TEXT("[recordingDateTime]"));
    // The box spans 32 to 156. The rule at 54 closes its heading row, and the vertical rule runs
    // from there for 102 units to the box's bottom edge, so the three heights depend on each
    // other.
    l.box(results, {0, 32, 675.9, 124}).frame = ReportFrame::all();
    l.label(results, {6, 35, 300, 16}, REPORT_TEXT("Resultados"));
    l.rule(results, 0, 54, 675.9);
    l.verticalRule(results, 338, 54, 102);
    // First index is the side of the vertical rule, second the line within that side.
    const QString resultTexts[2][4] = {
        {REPORT_TEXT("Protocolo: [protocolName]"),
         REPORT_TEXT("Frec. cardíaca prevista (máx./submáx.): [PREDICTED_MAX_BPM] / [PREDICTED_SUBMAX_BPM] lpm"),
         REPORT_TEXT("Máx. frec. cardíaca alcanzada: [MAX_BPM] lpm ([PREDICTED_MAX_BPM_PERCENT]% / "
                     "[PREDICTED_SUBMAX_BPM_PERCENT]%)"),
         REPORT_TEXT("Máx. Doble Producto: [MAX_DP]")},
        {REPORT_TEXT("Máx. presión arterial sistólica: [MAX_SYS_BP]"),
         REPORT_TEXT("Máx. presión arterial diastólica: [MAX_DIA_BP]"), REPORT_TEXT("Máx. METS: [MAX_METS]"),
         REPORT_TEXT("Máx. VO2: [MAX_VO2]")}};
    for (int side = 0; side < 2; ++side)
        for (int line = 0; line < 4; ++line) {
            TextObject& result =
                l.text(results, {6 + side * 338.0, 60 + line * 24.0, 328, 16}, resultTexts[side][line]);
            result.wordWrap = true;
            result.growHeight = true;
        }

    // The conclusion starts its own page; the layer splits it when it outgrows one.
    ReportBand& conclusion = summaryBand(b, page, "DatosMaestros4", 463.9);
    conclusion.startNewPage = true;
    conclusion.stretch = true;
    conclusion.allowSplit = true;
    l.box(conclusion, {0, 0, 675.9, 325}).frame = ReportFrame::all();
    l.text(conclusion, {6, 6, 400, 22}, REPORT_TEXT("Conclusiones"), kPageTitle, true);
    l.rule(conclusion, 0, 30, 675.9);
    // Fits inside the framed box: it begins under the heading rule at 30 and ends at 33.7 + 290.3
    // = 324, one unit above the frame's lower edge. The signature picture follows below the box.
    b.richText(conclusion, "RichTextConclusion", {3.8, 33.7, 667.3, 290.3});
    b.picture(conclusion, "PictureSign", {423, 335.9, 250, 80});

    l.pageFooter(page, "PageFooter1", kContentWidth);
}

// Columns from their widths, left to right; the last one takes the rest of the page width.
std::vector<Column> columnsOf(std::vector<Column> columns)
{
    // Any left edge passed in is overwritten by the running sum of the widths, and the last width
    // is replaced too, so callers give 0 for both. The generic stage table's first seven widths
    // add up to 460, which leaves its comment column 220.3 units. The list must not be empty,
    // because back() is used unconditionally.
    double left = 0;
    for (Column& column : columns) {
        column.left = left;
        left += column.width;
    }
    columns.back().width = kContentWidth - columns.back().left;
    return columns;
}

// Makes a caption band bound to dataSummary and a 16-unit row band bound to dataStageTable. The
// kind becomes part of both names, as in "bandStageTableTreadmillHeader".
void stageTable(StressLayout& l, ReportPage& page, const QString& kind, const std::vector<Column>& columns,
                const QStringList& cells)
{
    ReportBuilder& b = l.builder();
    ReportBand& header = summaryBand(b, page, "bandStageTable" + kind + "Header", 32);
    l.captionRow(header, columns, 0, 32);
    ReportBand& detail = b.band(page, BandKind::Data, "bandStageTable" + kind + "Detail", 16);
    detail.dataSet = "dataStageTable";
    l.cellRow(detail, columns, cells);
}

void stTable(StressLayout& l, ReportPage& page, const QString& name, double height, const QString& caption,
             const QString& variable, int leads)
{
    ReportBuilder& b = l.builder();
    std::vector<Column> columns = {{0, 110, REPORT_TEXT("Etapa")}, {0, 44, REPORT_TEXT("FC")}};
    // 154 is the stage and heart-rate columns together, 110 + 44. The rest is shared equally:
    // about 43.9 units per lead with twelve leads and 40.5 with thirteen.
    const double leadWidth = (kContentWidth - 154) / leads;
    for (int lead = 0; lead < leads; ++lead)
        columns.push_back({0, leadWidth, QString(kStudyLeadNames[lead])});
    // Has to run before the columns are split up below, since the partial lists passed to
    // captionRow rely on the left edges computed here.
    columns = columnsOf(columns);
    ReportBand& header = summaryBand(b, page, name + "Header", height);
    // The header has two levels. Stage and heart rate span the full height, while the lead columns
    // have a common caption above their names. With a height of 56.9 that caption gets 24.9 units
    // and the names the lower 32, so the height passed in must exceed 32.
    l.captionRow(header, {columns[0], columns[1]}, 0, height);
    l.cell(header, {154, 0, kContentWidth - 154, height - 32}, caption, true);
    l.captionRow(header, std::vector<Column>(columns.begin() + 2, columns.end()), height - 32, 32);
    ReportBand& detail = b.band(page, BandKind::Data, name + "Detail", 16);
    detail.dataSet = "dataStageTable";
    // Two fixed cells plus one per lead, in the order of the columns. Each lead cell calls the
    // variable with the lead's index, for example "[STLEVEL_PER_STAGE(0)]" for the first.
    QStringList cells = {REPORT_TEXT("[stageName]"), REPORT_TEXT("[BPM_PER_STAGE]")};
    for (int lead = 0; lead < leads; ++lead)
        cells << QString("[%1(%2)]").arg(variable).arg(lead);
    l.cellRow(detail, columns, cells);
}

void tablesPage(StressLayout& l, int leads)
{
    ReportBuilder& b = l.builder();
    ReportPage& page = reportPage(b, 2);
    l.pageHeader(page, "PageHeader3", kContentWidth);
    // Column templates shared by the three stage tables; the zero left edges are filled in by
    // columnsOf, and the comment's zero width becomes whatever remains.
    const Column stage{0, 110, REPORT_TEXT("Etapa")}, start{0, 52, REPORT_TEXT("Inicio")},
        duration{0, 52, REPORT_TEXT("Durac.")}, mets{0, 44, REPORT_TEXT("METS")},
        rate{0, 60, REPORT_TEXT("FC en PA"), REPORT_TEXT("(ppm)")}, pressure{0, 76, REPORT_TEXT("PAS/PAD"), "(mmHg)"},
        comment{0, 0, REPORT_TEXT("Comentario")};
    const QString commonStart[] = {REPORT_TEXT("[stageName]"), REPORT_TEXT("[stageStartTime]"),
                                   REPORT_TEXT("[stageDuration]")};
    // Same order as the closing columns of all three tables: METS, heart rate, pressure, double
    // product, comment. Reordering one side alone would put values under the wrong captions.
    const QStringList commonEnd = {REPORT_TEXT("[METS_PER_STAGE]"), REPORT_TEXT("[BPM_PER_STAGE]"),
                                   REPORT_TEXT("[SYS_BP_PER_STAGE]/[DIA_BP_PER_STAGE]"), REPORT_TEXT("[DP_PER_STAGE]"),
                                   REPORT_TEXT("[stageComment]")};
    const QStringList first(std::begin(commonStart), std::end(commonStart));
    stageTable(l, page, "Generic",
               columnsOf({stage,
                          start,
                          duration,
                          mets,
                          rate,
                          pressure,
                          {0, 66, REPORT_TEXT("Doble"), REPORT_TEXT("producto")},
                          comment}),
               first + commonEnd);
    const Column product{0, 62, REPORT_TEXT("Doble"), REPORT_TEXT("Producto")};
    // Speed and incline go between the common start and the common end in both lists, giving ten
    // columns and 3 + 2 + 5 cells. The fixed widths add up to 566, so the comment keeps 114.3
    // units.
    stageTable(l, page, "Treadmill",
               columnsOf({stage,
                          start,
                          duration,
                          {0, 58, REPORT_TEXT("Veloc."), REPORT_TEXT("([speedUnits])")},
                          {0, 52, REPORT_TEXT("Inclin."), REPORT_TEXT("([inclineUnits])")},
                          mets,
                          rate,
                          pressure,
                          product,
                          comment}),
               first + QStringList{REPORT_TEXT("[stageSpeed]"), REPORT_TEXT("[stageIncline]")} + commonEnd);
    // One workload column between the common parts: nine columns and 3 + 1 + 5 cells, with 148.3
    // units left for the comment.
    stageTable(l, page, "Ergometer",
               columnsOf({stage,
                          start,
                          duration,
                          {0, 76, REPORT_TEXT("Carga"), REPORT_TEXT("([workloadUnits])")},
                          mets,
                          rate,
                          pressure,
                          product,
                          comment}),
               first + QStringList{REPORT_TEXT("[stageWorkload]")} + commonEnd);
    stTable(l, page, "bandSTTable", 56.9, REPORT_TEXT("Nivel ST promedio (mm.)"), "STLEVEL_PER_STAGE", leads);
    stTable(l, page, "bandSTSlopeTable", 56.7, REPORT_TEXT("Pendiente ST promedio (mm/seg.)"), "STSLOPE_PER_STAGE",
            leads);

    ReportBand& graphics = summaryBand(b, page, "bandGraphics", 334.4);
    l.text(graphics, {0, 6, 300, 22}, REPORT_TEXT("Tendencias"), kPageTitle, true);
    l.box(graphics, {18, 38, 644, 292}).frame = ReportFrame::all();
    // Halves the 644-unit box, 18 + 322 = 340. With the horizontal rule it makes four quarters,
    // one for each plot in the list below.
    l.verticalRule(graphics, 340, 38, 292);
    l.rule(graphics, 18, 185, 644);
    for (const auto& [left, top, height, caption, name] :
         {std::tuple{48.0, 42.0, 144.0, REPORT_TEXT("FC"), "memoBPMTrend"},
          {48.0, 186.4, 140.0, REPORT_TEXT("PAS/PAD"), "memoBPTrend"},
          {373.0, 42.0, 144.0, REPORT_TEXT("METS"), "memoMETSTrend"},
          {373.0, 186.4, 140.0, REPORT_TEXT("Doble Producto"), "memoDPTrend"}}) {
        // The rotated caption stands beside its plot: it starts 28 units to the left and is 22
        // wide, leaving a gap of 6.
        TextObject& side = l.text(graphics, {left - 28, top, 22, height}, caption, kBodyText, true);
        side.rotation = 90;
        side.alignment = TextAlignment::Center;
        l.placeholder(graphics, name, {left, top, 284, height});
    }
    l.pageFooter(page, "PageFooter2", kContentWidth);
}

// Pages 3 and 4: one trend cell per lead, leads 0 to 5 (and CM5) on the left, 6 to 11 on the right.
void trendPage(StressLayout& l, int number, const QString& band, double bandHeight, const QString& title,
               const QString& placeholder, double leftColumn, const std::vector<double>& tops, double cellHeight,
               int leads)
{
    ReportBuilder& b = l.builder();
    ReportPage& page = reportPage(b, number);
    // Header names run two ahead of the page number: "PageHeader5" on page 3 and "PageHeader6" on
    // page 4.
    l.pageHeader(page, QString("PageHeader%1").arg(number + 2), kContentWidth);
    ReportBand& trends = summaryBand(b, page, band, bandHeight);
    l.text(trends, {0, 2, 400, 22}, title, kPageTitle, true);
    for (int lead = 0; lead < leads; ++lead) {
        // Lead 12 exists only with CM5 and takes a seventh row in the left column.
        const bool left = lead < 6 || lead == 12;
        const double x = left ? leftColumn : 384;
        // Leads 0 to 5 and 6 to 11 share the same six rows, so lead 8 sits in row 2 on the right.
        // With thirteen leads, tops needs a seventh entry for lead 12.
        const double top = tops[lead == 12 ? 6 : lead % 6];
        // The lead's name fills the 32 units left of its cell. With the left column at 61 the
        // cells end at 333, so the right column's names, starting at 352, stay clear of them.
        TextObject& caption =
            l.text(trends, {x - 32, top, 32, cellHeight}, QString(kStudyLeadNames[lead]), kBodyText, true);
        caption.alignment = TextAlignment::Center;
        caption.verticalCenter = true;
        // The lead's index completes the name, as in "MemoSTTrend0", so each cell can be found by
        // its lead.
        l.placeholder(trends, placeholder + QString::number(lead), {x, top, 272, cellHeight});
    }
    l.pageFooter(page, number == 3 ? "PageFooter4" : "PageFooter6", kContentWidth);
}

// Page 5: one column per stage over the rows of the leads.
void averagesPage(StressLayout& l, bool withCM5)
{
    ReportBuilder& b = l.builder();
    ReportPage& page = reportPage(b, 5);
    l.pageHeader(page, "PageHeader7", kContentWidth);
    ReportBand& heads = b.band(page, BandKind::Header, "Header1", 24);
    // "1º Recuperación" needs two lines in a column of 79 units, and two lines of 10 units would
    // run over the cell's frame.
    TextObject& head = l.cell(heads, {73, 0, 79, 24}, REPORT_TEXT("[stageName]"), true);
    head.frame.width = 2;
    head.font.height = 9;
    head.wordWrap = true;
    ReportBand& rows = b.band(page, BandKind::Data, "MasterData3", 120.9);
    rows.dataSet = "dataLeadTable";
    // Makes the band two-dimensional: dataLeadTable supplies the rows and dataStageTable the
    // columns across each row.
    rows.columnDataSet = "dataStageTable";
    // The lead name ends at 64, left of the first stage column. Columns are 83 wide from 71 on, so
    // seven fit in the content width (71 + 7 * 83 = 652), and an eighth would pass the right
    // margin.
    rows.columnLeft = 71;
    rows.columnWidth = 83;
    l.cell(rows, {28, 3, 36, 115.4}, REPORT_TEXT("[leadName]"), true);
    l.placeholder(rows, "memoBeatAverage", {75, 4, 75, 113.4});
    ReportBand& footer = l.pageFooter(page, "PageFooter5", kContentWidth, 49.8);
    // As wide as the page number leaves room for: the filters' text is cut at 500.
    l.text(footer, {0, 26, kContentWidth - 100, 18},
           withCM5 ? REPORT_TEXT("25 mm/seg - 10 mm/mV Filtros : [avg_filters]")
                   : REPORT_TEXT("25 mm/seg - 10 mm/mV Filtros: [avg_filters]"));
}

// Page 6: one band per strip of a marked event; the holder sizes the band to the selected leads.
void eventsPage(StressLayout& l)
{
    // The only page with the narrower side margins, so its header and footer are given
    // kStripContentWidth; the usual width would end them 10 mm short of the margin.
    ReportBuilder& b = l.builder();
    ReportPage& page = reportPage(b, 6, kStripMargins);
    l.pageHeader(page, "PageHeader8", kStripContentWidth);
    ReportBand& strips = b.band(page, BandKind::Data, "DatosMaestros5", 885);
    strips.dataSet = "dataEventStrips";
    // Keeps the band on the page when dataEventStrips has no rows.
    strips.printIfEmpty = true;
    l.text(strips, {0, 4, 356, 18}, REPORT_TEXT("[eventDescription]"), kBodyText, true);
    l.text(strips, {502, 4, 100, 16}, REPORT_TEXT("[eventPasPad]")).growWidth = true;
    TextObject& load = l.right(strips, {614, 4, 100, 16}, REPORT_TEXT("[eventWorkLoad]"));
    load.growWidth = true;
    // Strip and reference strip meet exactly: 27 + 818 = 845, and 845 + 40 = 885 is the band's
    // height. A change to one of these figures has to be carried through the others.
    l.placeholder(strips, "MemoEventStrip", {2, 27, 710, 818}).doesNotShift = true;
    l.placeholder(strips, "MemoReferenceStrip", {2, 845, 710, 40});
    // Lies over the reference strip, one unit inside it at top and bottom. It has a fixed name,
    // unlike most boxes, so it can be looked up.
    ShapeObject& shade = l.box(strips, {236, 846, 237, 38}, "Shape1");
    shade.shapeFill = QColor(224, 224, 224);
    shade.shapeColor = QColor(223, 223, 223);
    ReportBand& footer = l.pageFooter(page, "PageFooter3", kStripContentWidth);
    // The filter text is long: it takes its own line above the page number's.
    l.text(footer, {0, 8, 220, 16}, REPORT_TEXT("25 mm/seg - [eventStripGain] mm/mV"));
    // Shares the height of the page number, whose box starts at 718.1 - 140 = 578.1; a width of
    // 560 keeps the two apart.
    l.text(footer, {0, 26, 560, 18}, REPORT_TEXT("Filtro: [filter]"));
}

void fullDisclosurePage(StressLayout& l)
{
    ReportBuilder& b = l.builder();
    ReportPage& page = reportPage(b, 7);
    l.pageHeader(page, "Band1", kContentWidth);
    // Caption and graphic fill the band completely, 24 + 895 = 919, and each row of
    // dataFullDisclosureSegments gets a band of its own.
    ReportBand& band = b.band(page, BandKind::Data, "DatosMaestros6", 919);
    band.dataSet = "dataFullDisclosureSegments";
    l.text(band, {0, 2, 644, 18},
           REPORT_TEXT("ECG comprimido \"full disclosure\" ( [fullDisclosureLead] )  -  "
                       "[fullDisclosurePageStartTime] hs."),
           kBodyText, true);
    l.placeholder(band, "MemoFullDisclosure", {0, 24, 676.2, 895});
    l.pageFooter(page, "Band2", kContentWidth);
}

}  // namespace

std::unique_ptr<ReportDefinition> buildStressReport(bool withCM5)
{
    ReportBuilder builder("ErgoReport");
    // The bands refer to their data sets by these names as plain strings, so a changed name must
    // be changed in the page functions as well.
    for (const char* set :
         {"dataSummary", "dataStageTable", "dataLeadTable", "dataEventStrips", "dataFullDisclosureSegments"})
        builder.dataSet(set);
    StressLayout layout(builder);
    const int leads = withCM5 ? 13 : 12;
    patientPage(layout);
    tablesPage(layout, leads);
    // Without CM5 the twelve cells of a trend page are taller.
    const double cellHeight = withCM5 ? 130 : 135;
    // Seven tops with CM5 and six without, as trendPage's row index requires. The step is 132 for
    // cells of 130 and 137 for cells of 135, leaving 2 units between cells.
    const std::vector<double> levelTops = withCM5 ? std::vector<double>{28, 160, 292, 424, 556, 688, 820}
                                                  : std::vector<double>{28, 165, 302, 439, 576, 713};
    const std::vector<double> slopeTops = withCM5 ? std::vector<double>{28, 160.6, 292.6, 424.6, 556.6, 688.6, 820}
                                                  : std::vector<double>{28, 165.6, 302.6, 439.6, 576.6, 713.6};
    // The band height must cover the last row: 820 + 130 = 950 within 954.6 with CM5, and 713 +
    // 135 = 848 within 867 without.
    trendPage(layout, 3, "bandSTGraphic", withCM5 ? 954.6 : 867, REPORT_TEXT("Tendencia nivel ST (mm)"), "MemoSTTrend",
              61, levelTops, cellHeight, leads);
    trendPage(layout, 4, "bandSTSlopeGraphic", withCM5 ? 954.6 : 871.6, REPORT_TEXT("Tendencia pendiente ST (mm/seg)"),
              "MemoSTSlopeTrend", 60, slopeTops, cellHeight, leads);
    averagesPage(layout, withCM5);
    eventsPage(layout);
    fullDisclosurePage(layout);
    return builder.build();
}
