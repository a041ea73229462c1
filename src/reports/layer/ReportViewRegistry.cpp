/*
 * Maps class names to factories and uses them to put graphic views into a report's bands.
 * placeViewOver finds the placeholder, has the shared registry create the view in its band, and
 * then copies the geometry.
 */
#include "reports/layer/ReportViewRegistry.h"

#include "reports/layer/ReportDefinition.h"
#include "reports/layer/ReportView.h"

void ReportViewRegistry::add(const QString& className, Factory factory)
{
    factories_[className] = std::move(factory);
}

bool ReportViewRegistry::has(const QString& className) const
{
    return factories_.contains(className);
}

ReportView* ReportViewRegistry::createView(const QString& className, ReportBand& band) const
{
    const auto found = factories_.find(className);
    if (found == factories_.end()) return nullptr;
    // The factory gets the band, and band.add takes over the new object; the caller's pointer does
    // not own it.
    return &band.add(found->second(&band));
}

ReportViewRegistry& reportViewRegistry()
{
    static ReportViewRegistry registry;
    return registry;
}

ReportView* placeViewOver(const ReportDefinition& definition, const QString& placeholderName, const QString& className,
                          const QString& viewName)
{
    ReportObject* placeholder = definition.findAs<ReportObject>(placeholderName);
    if (!placeholder || !placeholder->band()) return nullptr;
    ReportView* view = reportViewRegistry().createView(className, *placeholder->band());
    if (!view) return nullptr;
    view->name = viewName;
    view->bounds = placeholder->bounds;
    view->frame = placeholder->frame;
    // Grown only after its bounds were copied: a 100 unit wide placeholder becomes 102 while the
    // view stays at 100.
    placeholder->bounds.adjust(-1, -1, 1, 1);
    return view;
}
