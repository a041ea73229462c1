/*
 * Grows a tree of pages, bands and objects and hands back a reference to each new component for
 * the caller to fill in further. A method that adds one first passes the name through claim(),
 * then creates the component under its parent, then sets its name and properties. claim() reserves
 * nothing: it searches the definition, so a name counts as taken once a component there carries
 * it. build() moves the definition out, so it has to be the last call.
 */
#include "reports/layer/ReportBuilder.h"

#include "platform/Exception.h"
#include "reports/layer/ReportView.h"
#include "reports/layer/ReportViewRegistry.h"

ReportBuilder::ReportBuilder(QString textDomain)
    : definition_(std::make_unique<ReportDefinition>(std::move(textDomain)))
{
}

void ReportBuilder::claim(const QString& name) const
{
    if (name.isEmpty()) throw Exception("A report component needs a name");
    // With "Title" in the definition, "TITLE" is refused as well.
    if (definition_->find(name))
        throw Exception("Two report components named '" + name.toStdString() + "' ignoring case");
}

ReportPage& ReportBuilder::page(const QString& name, Paper paper, PageOrientation orientation, QMarginsF marginsMm)
{
    // Checked before addPage(), so a refused name leaves no nameless page behind in the
    // definition.
    claim(name);
    ReportPage& added = definition_->addPage();
    added.name = name;
    added.paper = paper;
    added.orientation = orientation;
    added.marginsMm = marginsMm;
    return added;
}

ReportBand& ReportBuilder::band(ReportPage& page, BandKind kind, const QString& name, double height)
{
    claim(name);
    ReportBand& added = page.addBand(kind);
    added.name = name;
    added.height = height;
    return added;
}

// The band owns the object; the reference stays valid as more are added, because the band's vector
// moves pointers and not the objects.
template <typename T>
T& ReportBuilder::object(ReportBand& band, const QString& name, QRectF bounds)
{
    claim(name);
    T& added = band.add(std::make_unique<T>(&band));
    added.name = name;
    added.bounds = bounds;
    return added;
}

TextObject& ReportBuilder::text(ReportBand& band, const QString& name, QRectF bounds, const QString& text)
{
    TextObject& added = object<TextObject>(band, name, bounds);
    added.text = text;
    return added;
}

PictureObject& ReportBuilder::picture(ReportBand& band, const QString& name, QRectF bounds)
{
    return object<PictureObject>(band, name, bounds);
}

ShapeObject& ReportBuilder::shape(ReportBand& band, const QString& name, QRectF bounds)
{
    return object<ShapeObject>(band, name, bounds);
}

LineObject& ReportBuilder::line(ReportBand& band, const QString& name, QRectF bounds)
{
    return object<LineObject>(band, name, bounds);
}

RichTextObject& ReportBuilder::richText(ReportBand& band, const QString& name, QRectF bounds)
{
    return object<RichTextObject>(band, name, bounds);
}

ReportView& ReportBuilder::view(ReportBand& band, const QString& className, const QString& name, QRectF bounds)
{
    claim(name);
    // A taken name throws before the registry is asked, so no view is created for it.
    ReportView* added = reportViewRegistry().createView(className, band);
    if (!added) throw Exception("No report view class '" + className.toStdString() + "'");
    added->name = name;
    added->bounds = bounds;
    return *added;
}
