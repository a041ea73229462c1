// The plot objects' drawing-data texts: written and read back whole, and
// texts from elsewhere that are cut short, miscounted or not numbers refused.

#include <gtest/gtest.h>

#include "reports/codec/PlotData.h"

namespace plot_data_test {

namespace {

TEST(PlotDataTest, EachKindReadsBackWhatItWrote)
{
    HistogramData histogram;
    histogram.bins = {1, 0, 7};
    histogram.labelStep = 0.25;
    histogram.title = "Distribución RR";
    histogram.color = 0x0080FF;
    EXPECT_EQ(plottext::readHistogram(plottext::writeHistogram(histogram)), histogram);

    XYPlotData plot;
    plot.xValues = {0.1, 0.2};
    plot.yValues = {-3, 4.5};
    plot.xFormat = "hh:nn:ss";
    plot.style = 2;
    EXPECT_EQ(plottext::readPlot(plottext::writePlot(plot)), plot);

    Plot3DData family;
    family.xValues = {0, 1, 2};
    family.yValues = {0, 1};
    family.zValues = {1, 2, 3, 4, 5, 6};
    family.zFormat = "0";
    EXPECT_EQ(plottext::readPlot3D(plottext::writePlot3D(family)), family);
    // Formats keep 9 characters, titles 39.
    family.xFormat = "0.000000000000";
    family.title = std::string(50, 'x');
    const auto cut = plottext::readPlot3D(plottext::writePlot3D(family));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->xFormat, "0.0000000");
    EXPECT_EQ(cut->title, std::string(39, 'x'));
}

TEST(PlotDataTest, MalformedTextsAreRefused)
{
    const std::string histogram = plottext::writeHistogram({{1, 2, 4}, 0, 1, 0.1, 0.1, "0.0", "", 0});
    for (const std::string& text : {histogram.substr(0, histogram.size() / 2), std::string("3 1 2 "),
                                    std::string("99999999 1 "), std::string("-1 "), std::string("x "), std::string("")})
        EXPECT_FALSE(plottext::readHistogram(text)) << text;
    EXPECT_FALSE(plottext::readPlot("2 0 0 1 "));
    // A grid of 100000 × 100000 values announced in a short text is refused before room is made for it.
    EXPECT_FALSE(plottext::readPlot3D("100000 100000 0 0 "));
}

}  // namespace

}  // namespace plot_data_test
