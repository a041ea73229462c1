#include "reports/views/ReportViews.h"

#include "reports/layer/ReportViewRegistry.h"
#include "reports/views/EcgView.h"
#include "reports/views/SignalView.h"

void registerReportViews()
{
    ReportViewRegistry& registry = reportViewRegistry();
    registry.add("TfrxEcgView", [](ReportBand* band) { return std::make_unique<TfrxEcgView>(band); });
    registry.add("TfrxSignalView", [](ReportBand* band) { return std::make_unique<TfrxSignalView>(band); });
}
