#pragma once
// Builds a report definition in code: pages, bands and objects with their
// names. Names are unique ignoring case, since the report code finds them
// that way; a twin is a programming error and throws Exception.
//
// Source texts are Spanish and marked with REPORT_TEXT so that xgettext
// extracts them into the catalogue template of the definition's domain.

#include <QString>
#include <memory>

#include "reports/layer/LineObject.h"
#include "reports/layer/PictureObject.h"
#include "reports/layer/ReportDefinition.h"
#include "reports/layer/RichTextObject.h"
#include "reports/layer/ShapeObject.h"
#include "reports/layer/TextObject.h"

#define REPORT_TEXT(text) QStringLiteral(text)

class ReportView;

class ReportBuilder {
public:
    explicit ReportBuilder(QString textDomain = "ErgoReport");

    ReportPage& page(const QString& name, Paper paper = Paper::a4(),
                     PageOrientation orientation = PageOrientation::Portrait, QMarginsF marginsMm = {10, 10, 10, 10});
    ReportBand& band(ReportPage& page, BandKind kind, const QString& name, double height);
    void dataSet(const QString& name) { definition_->declareDataSet(name); }

    TextObject& text(ReportBand& band, const QString& name, QRectF bounds, const QString& text);
    PictureObject& picture(ReportBand& band, const QString& name, QRectF bounds);
    ShapeObject& shape(ReportBand& band, const QString& name, QRectF bounds);
    LineObject& line(ReportBand& band, const QString& name, QRectF bounds);
    RichTextObject& richText(ReportBand& band, const QString& name, QRectF bounds);
    // A view of a registered class (ReportViewRegistry).
    ReportView& view(ReportBand& band, const QString& className, const QString& name, QRectF bounds);

    std::unique_ptr<ReportDefinition> build() { return std::move(definition_); }

private:
    void claim(const QString& name) const;
    template <typename T>
    T& object(ReportBand& band, const QString& name, QRectF bounds);

    std::unique_ptr<ReportDefinition> definition_;
};
