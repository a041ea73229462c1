#pragma once
// The drawing data of the three plot objects (histogram, x-y plot, 3-D
// plot) and their drawing-data texts, in the order of the fields below.
// Formats keep at most 9 characters and titles 39 when read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HistogramData {
    std::vector<int> bins;  // the count of each bin
    double xMin = 0, xMax = 1, binWidth = 0.1, labelStep = 0.1;
    std::string valueFormat = "0.0";
    std::string title;  // kept, not drawn
    int color = 0;      // TColor of the highest bar
    bool operator==(const HistogramData&) const = default;
};

struct XYPlotData {
    std::vector<double> xValues, yValues;  // as long as each other
    double xStep = 1, yStep = 1, xMin = -1, xMax = 1, yMin = -1, yMax = 1;
    std::string xFormat = "0.0", yFormat = "0.0", title;
    int color = 0;
    int style = 0;  // 0 points, 1 a line, any other value bars
    bool operator==(const XYPlotData&) const = default;
};

struct Plot3DData {
    std::vector<double> xValues, yValues;  // yValues: the depth rows' positions
    std::vector<double> zValues;           // x index j of depth row i at j + i × xValues.size()
    double xStep = 1, yStep = 1, zStep = 1, xMin = -1, xMax = 1, yMin = -1, yMax = 1, zMin = -1, zMax = 1;
    std::string xFormat = "0.0", yFormat = "0.0", zFormat = "0.0", title;
    int color = 0;
    int style = 0;  // 0 a wire frame, any other value no series
    bool operator==(const Plot3DData&) const = default;
};

namespace plottext {

std::string writeHistogram(const HistogramData& data);
// Nothing when the text is malformed (a number that is none, a count beyond the text, an item cut short).
std::optional<HistogramData> readHistogram(std::string_view text);
std::string writePlot(const XYPlotData& data);
std::optional<XYPlotData> readPlot(std::string_view text);
std::string writePlot3D(const Plot3DData& data);
std::optional<Plot3DData> readPlot3D(std::string_view text);

}  // namespace plottext
