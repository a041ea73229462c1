/*
 * Ties the class names of the graphic report objects to functions that build them.
 * registerReportViews fills the registry that reportViewRegistry() returns by reference, so it has
 * to run before an object is looked up there by name.
 */
#include "reports/views/ReportViews.h"

#include "reports/layer/ReportViewRegistry.h"
#include "reports/views/EcgView.h"
#include "reports/views/FullDisclosureView.h"
#include "reports/views/HistogramView.h"
#include "reports/views/MinMaxTrendView.h"
#include "reports/views/Plot3DView.h"
#include "reports/views/PlotView.h"
#include "reports/views/SignalView.h"
#include "reports/views/SingleBeatView.h"
#include "reports/views/TrendView.h"

void registerReportViews()
{
    ReportViewRegistry& registry = reportViewRegistry();
    // Each function captures nothing, passes its band on to the constructor and returns the new
    // object in a unique_ptr, so the caller owns it. For the min-max, histogram, plot and 3D plot
    // views the text equals what className() returns.
    registry.add("TfrxEcgView", [](ReportBand* band) { return std::make_unique<TfrxEcgView>(band); });
    registry.add("TfrxFullDisclosureView",
                 [](ReportBand* band) { return std::make_unique<TfrxFullDisclosureView>(band); });
    registry.add("TfrxSignalView", [](ReportBand* band) { return std::make_unique<TfrxSignalView>(band); });
    registry.add("TfrxTrendView", [](ReportBand* band) { return std::make_unique<TfrxTrendView>(band); });
    registry.add("TfrxMinMaxTrendView", [](ReportBand* band) { return std::make_unique<TfrxMinMaxTrendView>(band); });
    registry.add("TfrxSingleBeatView", [](ReportBand* band) { return std::make_unique<TfrxSingleBeatView>(band); });
    registry.add("TfrxHistogramView", [](ReportBand* band) { return std::make_unique<TfrxHistogramView>(band); });
    registry.add("TfrxPlotView", [](ReportBand* band) { return std::make_unique<TfrxPlotView>(band); });
    registry.add("TfrxPlot3DView", [](ReportBand* band) { return std::make_unique<TfrxPlot3DView>(band); });
}
