/*
 * Lays out the ECG report as two pages: a landscape A4 page with heading, strips and conclusion,
 * and a portrait letter page with a card at its top. EcgLayout wraps the ReportBuilder and gives
 * both pages the same text, box and placeholder styles. ecgPage and cardPage place their objects
 * through it at fixed coordinates, and buildEcgReport runs them in page order before it builds the
 * definition. No study is read here: bracketed names in the texts and the names of objects mark
 * where its values belong.
 */
#include "reports/ecg/EcgReportDefinition.h"

#include <tuple>
#include <utility>
#include <vector>

#include "reports/layer/ReportBuilder.h"

namespace {

constexpr double kSmallText = 10;
constexpr double kBodyText = 11;
// At 96 units to the inch, 200 mm are 200 / 25.4 * 96 = 755.9 units; the lowest boxes end exactly
// at 755.
constexpr double kPage1Height = 755;  // within the 200 mm inside the margins
constexpr double kPage2Height = 264;  // the card at the top of its page

// Holds a reference to the builder, which must outlive it, and one counter for the names of
// unnamed objects. Texts, boxes and lines share that counter, so the first box is "Box1" and the
// first unnamed text "Memo2"; using one layout for both pages keeps the generated names distinct.
class EcgLayout {
public:
    explicit EcgLayout(ReportBuilder& builder) : b_(builder) {}

    // Returns the added object so that the caller can still change its alignment, font or
    // rotation. Wrapping is off unless the caller turns it on, as the institution's data does.
    TextObject& text(ReportBand& band, QRectF bounds, const QString& content, double height = kBodyText,
                     bool bold = false, const QString& name = {})
    {
        TextObject& added = b_.text(band, name.isEmpty() ? serial("Memo") : name, bounds, content);
        added.font.height = height;
        added.font.bold = bold;
        added.wordWrap = false;
        return added;
    }
    // A caption in bold and its value after it.
    void pair(ReportBand& band, double left, double top, double labelWidth, double valueWidth, const QString& caption,
              const QString& value)
    {
        text(band, {left, top, labelWidth, 14}, caption, kBodyText, true);
        text(band, {left + labelWidth, top, valueWidth, 14}, value);
    }
    // White with a frame on all sides by default; a caller wanting another look must reset both,
    // as the shade on the first page does.
    ShapeObject& box(ReportBand& band, QRectF bounds, const QString& name = {})
    {
        ShapeObject& added = b_.shape(band, name.isEmpty() ? serial("Box") : name, bounds);
        added.shapeFill = Qt::white;
        added.frame = ReportFrame::all();
        return added;
    }
    void rule(ReportBand& band, double left, double top, double width)
    {
        b_.line(band, serial("Line"), {left, top, width, 0});
    }
    // An empty framed text: its name is the only handle by which its content can be supplied, so
    // it has to be given.
    TextObject& placeholder(ReportBand& band, const QString& name, QRectF bounds)
    {
        TextObject& added = text(band, bounds, {}, kSmallText, false, name);
        added.frame = ReportFrame::all();
        return added;
    }
    // The program's mark, written upwards along the right edge of a box.
    void mark(ReportBand& band, double left, double top, double height)
    {
        text(band, {left, top, 12, height}, REPORT_TEXT("Ostreline ©"), 8).rotation = 90;
    }

    ReportBuilder& builder() { return b_; }

private:
    QString serial(const char* prefix) { return QString("%1%2").arg(prefix).arg(++serial_); }

    ReportBuilder& b_;
    int serial_ = 0;
};

void ecgPage(EcgLayout& l)
{
    ReportBuilder& b = l.builder();
    // Inside the 5 mm margins A4 is 287 mm wide, or 1084.7 units, hence the full-width boxes of
    // 1084.
    ReportPage& page = b.page("Page1", Paper::a4(), PageOrientation::Landscape, {5, 5, 5, 5});
    ReportBand& band = b.band(page, BandKind::Body, "MasterData1", kPage1Height);

    l.box(band, {0, 0, 1084, 80});
    b.picture(band, "PictureLogo", {8, 3, 74, 74});
    l.text(band, {88, 4, 420, 24}, REPORT_TEXT("[institution/name]"), 18, true, "MemoInstitutionName");
    l.text(band, {88, 30, 420, 18}, REPORT_TEXT("[institution/department]"), 13, false, "MemoDepartment").font.italic =
        true;
    TextObject& other =
        l.text(band, {88, 50, 420, 28}, REPORT_TEXT("[institution/data]"), kSmallText, false, "MemoOtherData");
    other.wordWrap = true;

    // The patient, label and value pairs row by row.
    using Pair = std::tuple<double, double, double, QString, QString>;
    // Each row is its top and its pairs; a pair holds left, caption width, value width, caption
    // and value. {516, 110, 100} puts the caption at 516 to 626 and the value at 626 to 726. The
    // step from 18 to 48 leaves out the row at 33, which the patient's name fills below.
    const std::vector<std::pair<double, std::vector<Pair>>> rows = {
        {3, {{516, 110, 100, REPORT_TEXT("Fecha del estudio"), REPORT_TEXT("[studyDateTime]")}}},
        {18,
         {{516, 110, 90, REPORT_TEXT("N° historia clínica"), REPORT_TEXT("[demo/patient/hospitalID]")},
          {716, 48, 88, REPORT_TEXT("Doc. Nº"), REPORT_TEXT("[demo/patient/personID]")}}},
        {48,
         {{516, 34, 56, REPORT_TEXT("Edad"), REPORT_TEXT("[demo/patient/age]")},
          {606, 34, 60, REPORT_TEXT("Peso"), REPORT_TEXT("[demo/patient/weight]")},
          {700, 56, 52, REPORT_TEXT("Estatura"), REPORT_TEXT("[demo/patient/height]")}}},
        {63, {{516, 80, 212, REPORT_TEXT("Referido por"), REPORT_TEXT("[demo/referringDoctorName]")}}}};
    for (const auto& [top, pairs] : rows)
        for (const auto& [left, labelWidth, valueWidth, caption, value] : pairs)
            l.pair(band, left, top, labelWidth, valueWidth, caption, value);
    l.text(band, {516, 33, 292, 14}, REPORT_TEXT("Paciente: [demo/patient/name] [demo/patient/surname]"), kBodyText,
           true);

    // The heart axis, the averaged intervals and the pressure, one small line each.
    double top = 2;
    // Six lines of 12.8 from 2 end at 78.8, just inside the heading box of 80; a seventh would run
    // out of it.
    for (const QString& line : {REPORT_TEXT("[HEART_AXIS]"), REPORT_TEXT("[PR_INTERVAL]"),
                                REPORT_TEXT("[QRS_INTERVAL]"), REPORT_TEXT("[QT_INTERVAL]"), REPORT_TEXT("[ST_SLOPE]"),
                                REPORT_TEXT("[SYS_BP_PER_STAGE][DIA_BP_PER_STAGE]")}) {
        l.text(band, {812, top, 254, 12.8}, line, kSmallText);
        top += 12.8;
    }
    l.mark(band, 1068, 4, 72);

    const QRectF strip(1, 81, 1082, 554);
    l.placeholder(band, "MemoEcgStrip", strip);
    // The filters and the scale stand one above the other at the foot of the right-hand column, where the
    // lead count leaves an empty row when it is odd: a line running under both columns would cross the rule
    // between them.
    const double rightColumn = strip.center().x() + 4;
    // The strip spans 1 to 1083, so its centre is 542, the column starts at 546 and the width is
    // 1083 - 2 - 546 = 535.
    const double footWidth = strip.right() - 2 - rightColumn;
    // The strip ends at 635: this line takes 607 to 620 and the next 621 to 634, so they neither
    // touch each other nor cross the frame.
    TextObject& filter = l.text(band, {rightColumn, strip.bottom() - 28, footWidth, 13},
                                REPORT_TEXT("Filtro: [filter]"), kSmallText, false, "MemoFilter");
    filter.alignment = TextAlignment::Right;
    TextObject& speed = l.text(band, {rightColumn, strip.bottom() - 14, footWidth, 13},
                               REPORT_TEXT("25 mm/seg - 10 mm/mV"), kSmallText, false, "memoSignalReference");
    speed.alignment = TextAlignment::Right;

    l.placeholder(band, "MemoECGReference", {1, 636, 1082, 36});
    // The shade marks the main strip's time on the rhythm strip; shapes print beneath the trace.
    ShapeObject& shade = l.box(band, {407, 637, 271, 34}, "Shape1");
    // box() gave it a frame and a white fill; both are replaced, and shapeColor gets the same grey
    // as the fill. At 637 to 671 the shade stays one unit inside the rhythm strip's box of 636 to
    // 672.
    shade.frame = {};
    shade.shapeFill = QColor(224, 224, 224);
    shade.shapeColor = QColor(224, 224, 224);

    l.box(band, {0, 673, 1084, 82});
    // The conclusion ends at 800 and the signature starts at 806, so they stand side by side; both
    // reach down to 755, the end of the band.
    b.richText(band, "RichTextConclusion", {4, 675, 796, 80});
    b.picture(band, "PictureSign", {806, 675, 275, 80});
}

void cardPage(EcgLayout& l)
{
    ReportBuilder& b = l.builder();
    // Letter paper inside 10 mm margins is 195.9 mm or about 740 units wide; the card and its
    // trace together end at 738.
    ReportPage& page = b.page("Page2", Paper::letter(), PageOrientation::Portrait, {10, 10, 10, 10});
    ReportBand& band = b.band(page, BandKind::Body, "MasterData2", kPage2Height);

    // Its right edge, 4 + 345 = 349, is where the trace's box begins, so the two halves of the
    // card share one edge.
    l.box(band, {4, 4, 345, 256});
    b.picture(band, "CardLogo", {146, 8, 60, 40});
    TextObject& name =
        l.text(band, {10, 50, 324, 18}, REPORT_TEXT("[institution/name]"), 14, true, "CardInstitutionName");
    name.alignment = TextAlignment::Center;
    TextObject& department =
        l.text(band, {10, 68, 324, 14}, REPORT_TEXT("[institution/department]"), kBodyText, false, "CardDepartment");
    department.alignment = TextAlignment::Center;
    department.font.italic = true;
    TextObject& other =
        l.text(band, {10, 82, 324, 24}, REPORT_TEXT("[institution/data]"), kSmallText - 1, false, "CardOtherData");
    other.alignment = TextAlignment::Center;
    other.wordWrap = true;

    l.pair(band, 12, 104, 100, 120, REPORT_TEXT("Fecha del estudio"), REPORT_TEXT("[studyDateTime]"));
    l.text(band, {12, 117, 320, 14}, REPORT_TEXT("Paciente: [demo/patient/name] [demo/patient/surname]"), kBodyText,
           true);
    l.pair(band, 12, 130, 32, 52, REPORT_TEXT("Edad"), REPORT_TEXT("[demo/patient/age]"));
    l.pair(band, 104, 130, 32, 60, REPORT_TEXT("Peso"), REPORT_TEXT("[demo/patient/weight]"));
    l.pair(band, 204, 130, 56, 70, REPORT_TEXT("Estatura"), REPORT_TEXT("[demo/patient/height]"));
    l.text(band, {12, 145, 160, 12}, REPORT_TEXT("[SYS_BP_PER_STAGE][DIA_BP_PER_STAGE]"), kSmallText);
    // The intervals in two columns of two lines.
    for (const auto& [left, top, line] : {std::tuple{12.0, 157.0, REPORT_TEXT("[PR_INTERVAL]")},
                                          {12.0, 169.0, REPORT_TEXT("[QRS_INTERVAL]")},
                                          {172.0, 157.0, REPORT_TEXT("[QT_INTERVAL]")},
                                          {172.0, 169.0, REPORT_TEXT("[ST_SLOPE]")}})
        l.text(band, {left, top, 160, 12}, line, kSmallText);
    // The interval lines end at 169 + 12 = 181, so the rule at 183 runs clear beneath them.
    l.rule(band, 8, 183, 326);
    l.text(band, {12, 185, 200, 13}, REPORT_TEXT("Conclusiones"), kBodyText, true);
    b.richText(band, "CardTextConclusion", {12, 199, 319, 56});
    // Fits between the conclusion, which ends at 331, and the card's edge at 349.
    l.mark(band, 335, 180, 76);

    l.placeholder(band, "MemoEcgCard", {349, 4, 389, 256});
    // Placed from the trace's box of 349 + 389 by 4 + 256: the text ends at 736 and 259, just
    // inside the corner at 738 and 260. If that box moves, these numbers must follow.
    TextObject& speed =
        l.text(band, {349 + 389 - 150, 4 + 256 - 13, 148, 12}, REPORT_TEXT("25 mm/seg - 10 mm/mV"), kSmallText - 1);
    speed.alignment = TextAlignment::Right;
}

}  // namespace

// The order of the calls sets the order of the pages and of the generated names; build() comes
// last, once both pages are complete.
std::unique_ptr<ReportDefinition> buildEcgReport()
{
    ReportBuilder builder("ErgoReport");
    EcgLayout layout(builder);
    ecgPage(layout);
    cardPage(layout);
    return builder.build();
}
