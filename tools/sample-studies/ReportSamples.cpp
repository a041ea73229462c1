/*
 * Prepares sample reports without a window: each prepare overload ends in the one that runs
 * ReportPreparation under a fixed clock. The strip page gets its texts and its signals through
 * LiveStripHandler, which the preparation calls back while it lays out the page. TextsReport is
 * handler and data set at once: the preparation steps its row counter, and getValue works out
 * every text of the row from that counter. A definition holds plain pointers to its handler and
 * data set, so these must live until its preparation is over.
 */
#include "sample-studies/ReportSamples.h"

#include "platform/LocalClock.h"
#include "platform/Translator.h"
#include "reports/layer/ReportBuilder.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/layer/ReportViewRegistry.h"
#include "reports/stress/FormErgoReport.h"
#include "reports/views/SignalView.h"
#include "ui/session/StripReport.h"

namespace reportsamples {

namespace {

// Wrapping is switched off here, so a text that should wrap has to switch it on again, as the note
// column does. The reference returned is the object inside the band, which lets callers set its
// alignment or growth afterwards.
TextObject& memo(ReportBuilder& builder, ReportBand& band, const QString& name, QRectF bounds, const QString& text,
                 double height, bool bold)
{
    TextObject& added = builder.text(band, name, bounds, text);
    added.font.height = height;
    added.font.bold = bold;
    added.wordWrap = false;
    return added;
}

}  // namespace

PreparedReport prepare(ReportDefinition& definition, const Translator& translator, const ReportFormat& format)
{
    // With the time fixed, the same definition gives the same pages on every run. It is also the
    // moment that LiveStripHandler answers for "studyDateTime", so the two change together.
    const SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});
    ReportPreparation preparation(definition, translator, format, clock);
    preparation.run();
    return preparation.result();
}

PreparedReport prepare(ReportDefinition& definition)
{
    // No translations are found under this path, so the texts stay in the Spanish they are written
    // in. Both temporaries live until the inner call returns, which is as long as the preparation
    // needs them.
    return prepare(definition, Translator("/nonexistent"), ReportFormat());
}

PreparedReport prepare(TFormErgoReport& report)
{
    return prepare(report.activeReport(), report.reportTranslator(), report.reportFormat());
}

std::unique_ptr<ReportDefinition> liveStripPage()
{
    auto definition = stripReportDefinition();
    placeViewOver(*definition, "MemoCurrentStrip", "TfrxSignalView", "currentStripGraphic");
    return definition;
}

std::optional<QString> LiveStripHandler::getValue(const QString& name)
{
    static const std::map<QString, QString> values = {{"REPORT_NAME", "Prueba de esfuerzo"},
                                                      {"demo/patient/name", "Ana"},
                                                      {"demo/patient/surname", "Pérez"},
                                                      {"studyDateTime", "05/03/2026 09:30:00"},
                                                      {"currentDescription", "Evento 1: depresión del ST"},
                                                      {"eventPasPad", "130/80 mmHg"},
                                                      {"eventWorkLoad", "5,0 km/h - 12,0%"}};
    const auto found = values.find(name);
    // A name outside the table is answered with nullopt, which is different from an empty text: it
    // says that this handler has no value for it.
    if (found == values.end()) return std::nullopt;
    return found->second;
}

void LiveStripHandler::beforePrint(ReportObject& object)
{
    // The cast below is unchecked and rests on this name alone: liveStripPage gives it to a
    // TfrxSignalView. Renaming the view there without changing it here would leave the strip
    // without its signal.
    if (object.name != "currentStripGraphic") return;
    auto& strip = static_cast<TfrxSignalView&>(object);
    strip.setDuration(duration_);
    strip.setStartTime(start_);
    strip.setTimeOrigin(0);
    strip.setSignal(source_.filtered, source_.raw, source_.beats, nullptr, source_.pacemakerPulses, source_.leadMask);
}

PreparedReport preparedStripPage(const LiveStripHandler::Source& source, double stripStart)
{
    auto definition = liveStripPage();
    const auto* strip = definition->findAs<ReportObject>("currentStripGraphic");
    // The strip's duration follows from its width on paper, so a wider view shows more seconds
    // instead of stretching the trace. The handler copies the source, but its signals and beats
    // stay pointers and must outlive the preparation.
    LiveStripHandler handler(source, stripStart, secondsAtPaperSpeed(strip->bounds.width()));
    definition->handler = &handler;
    return prepare(*definition);
}

TextsReport::TextsReport(int rows) : rows_(rows)
{
    ReportBuilder builder;
    builder.dataSet("rows");
    ReportPage& page = builder.page("Texts", Paper::a4(), PageOrientation::Portrait, {15, 10, 10, 10});
    ReportBand& title = builder.band(page, BandKind::ReportTitle, "Title", 40);
    memo(builder, title, "TitleText", {0, 4, 680, 30}, REPORT_TEXT("Informe de la prueba de esfuerzo"), 24, true);
    ReportBand& header = builder.band(page, BandKind::PageHeader, "Header", 30);
    memo(builder, header, "HeaderText", {0, 4, 400, 18}, REPORT_TEXT("Paciente: [patient]"), 13, true);
    builder.line(header, "HeaderLine", {0, 26, 680, 0});
    // The headings' left edges, 2, 120, 200 and 260, are those of the row texts further down; move
    // a column in both places.
    ReportBand& columns = builder.band(page, BandKind::Header, "Columns", 22);
    builder.shape(columns, "ColumnsShape", {0, 0, 680, 20}).shapeFill = QColor(224, 224, 224);
    for (const auto& [name, left, text] : {std::tuple{"ColStage", 2.0, REPORT_TEXT("Etapa")},
                                           {"ColTime", 120.0, REPORT_TEXT("Tiempo")},
                                           {"ColHr", 200.0, REPORT_TEXT("FC")},
                                           {"ColNote", 260.0, REPORT_TEXT("Observaciones")}})
        memo(builder, columns, name, {left, 2, 110, 16}, text, 12, true);
    ReportBand& data = builder.band(page, BandKind::Data, "Rows", 20);
    data.dataSet = "rows";
    // The band has to stretch along with the note, whose wordWrap and growHeight make it taller
    // than its 16 units when the long text wraps.
    data.stretch = true;
    memo(builder, data, "Stage", {2, 2, 110, 16}, "[stage]", 12, false);
    memo(builder, data, "Time", {120, 2, 70, 16}, "[time]", 12, false);
    memo(builder, data, "Hr", {200, 2, 50, 16}, "[hr]", 12, false).alignment = TextAlignment::Right;
    TextObject& note = memo(builder, data, "Note", {260, 2, 420, 16}, "[note]", 12, false);
    note.wordWrap = true;
    note.growHeight = true;
    ReportBand& footer = builder.band(page, BandKind::PageFooter, "Footer", 24);
    memo(builder, footer, "FooterText", {0, 4, 300, 16}, REPORT_TEXT("Impreso: [DATE]"), 12, false);
    memo(builder, footer, "PageText", {580, 4, 100, 16}, REPORT_TEXT("Hoja [PAGE#]"), 12, false).alignment =
        TextAlignment::Right;
    definition_ = builder.build();
    // The definition now points back to this object, so the report must stay at its address for as
    // long as the definition is used.
    definition_->bindDataSet("rows", this);
    definition_->handler = this;
}

std::optional<QString> TextsReport::getValue(const QString& name)
{
    // The value carries markup characters and a bracket that never closes, to show what the page
    // header makes of them when they come from data and not from the template.
    if (name == "patient") return QString("Ana Pérez <b>& [sin cerrar");
    if (name == "stage") return QString("Etapa %1").arg(row_ + 1);
    // Rows are 3 s apart, 20 to the minute: row 25 gives 25 / 20 = 1 and 75 % 60 = 15, so "01:15".
    if (name == "time") return QString("%1:%2").arg(row_ / 20, 2, 10, QChar('0')).arg(row_ * 3 % 60, 2, 10, QChar('0'));
    if (name == "hr") return QString::number(80 + row_ % 90);
    if (name == "note")
        return row_ % 3 == 0 ? QString(
                                   "Sin cambios significativos del segmento ST en las derivaciones inferiores; "
                                   "tensión arterial en ascenso acorde con la carga.")
                             : QString("Sin síntomas.");
    return std::nullopt;
}

PreparedReport TextsReport::prepare()
{
    // The qualification is needed: inside the class, a plain prepare would find this member, which
    // takes no argument, and hide the namespace's functions.
    return reportsamples::prepare(*definition_);
}

}  // namespace reportsamples
