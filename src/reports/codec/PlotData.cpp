/*
 * Converts histograms, XY plots and 3D plots to drawing-data text and back. The text names no
 * fields, so each reader must take them in exactly the order its writer puts them, and a change to
 * one needs the same change in the other. Counts and arrays come first, then the scales, the texts
 * and last the integers for color and style. A reader hands out its data only if every read
 * succeeded.
 */
#include "reports/codec/PlotData.h"

#include "reports/codec/DrawingDataReader.h"
#include "reports/codec/DrawingDataWriter.h"

namespace {

// Limits each count before its array is sized, so a damaged number cannot ask for a huge
// allocation.
constexpr std::size_t kMaxItems = 100'000;
// The text limits apply on reading only: the writers put texts out uncut, and a title of 50
// characters comes back with 39.
constexpr std::size_t kFormatLength = 9;
constexpr std::size_t kTitleLength = 39;

}  // namespace

namespace plottext {

std::string writeHistogram(const HistogramData& data)
{
    DrawingDataWriter out;
    out.integer(static_cast<std::int64_t>(data.bins.size()));
    for (int bin : data.bins)
        out.integer(bin);
    for (double value : {data.xMin, data.xMax, data.binWidth, data.labelStep})
        out.real(value);
    out.text(data.valueFormat);
    out.text(data.title);
    out.integer(data.color);
    return out.bytes();
}

std::optional<HistogramData> readHistogram(std::string_view text)
{
    DrawingDataReader in(text);
    HistogramData data;
    // An item takes at least two bytes, a digit and its blank, so a count of 3 needs 6 more bytes.
    // A refused count gives 0 and leaves the array empty.
    data.bins.resize(in.count(2, kMaxItems));
    for (int& bin : data.bins)
        bin = in.integer();
    for (double* value : {&data.xMin, &data.xMax, &data.binWidth, &data.labelStep})
        *value = in.real();
    data.valueFormat = in.text(kFormatLength);
    data.title = in.text(kTitleLength);
    data.color = in.integer();
    if (!in.ok()) return std::nullopt;
    return data;
}

std::string writePlot(const XYPlotData& data)
{
    DrawingDataWriter out;
    out.integer(static_cast<std::int64_t>(data.xValues.size()));
    // Written as pairs, x then y, under the one count of xValues; yValues must be at least as
    // long.
    for (std::size_t i = 0; i < data.xValues.size(); ++i) {
        out.real(data.xValues[i]);
        out.real(data.yValues[i]);
    }
    for (double value : {data.xStep, data.yStep, data.xMin, data.xMax, data.yMin, data.yMax})
        out.real(value);
    for (const std::string* item : {&data.xFormat, &data.yFormat, &data.title})
        out.text(*item);
    out.integer(data.color);
    out.integer(data.style);
    return out.bytes();
}

std::optional<XYPlotData> readPlot(std::string_view text)
{
    DrawingDataReader in(text);
    XYPlotData data;
    // A point is two numbers with their blanks, so at least four bytes: 1,000 points need 4,000.
    const std::size_t count = in.count(4, kMaxItems);
    data.xValues.resize(count);
    data.yValues.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        data.xValues[i] = in.real();
        data.yValues[i] = in.real();
    }
    for (double* value : {&data.xStep, &data.yStep, &data.xMin, &data.xMax, &data.yMin, &data.yMax})
        *value = in.real();
    data.xFormat = in.text(kFormatLength);
    data.yFormat = in.text(kFormatLength);
    data.title = in.text(kTitleLength);
    data.color = in.integer();
    data.style = in.integer();
    if (!in.ok()) return std::nullopt;
    return data;
}

std::string writePlot3D(const Plot3DData& data)
{
    DrawingDataWriter out;
    // Only x and y have counts. The reader takes the number of z values as their product, so with
    // 3 and 4 zValues must hold 12.
    out.integer(static_cast<std::int64_t>(data.xValues.size()));
    out.integer(static_cast<std::int64_t>(data.yValues.size()));
    for (const std::vector<double>* values : {&data.xValues, &data.yValues, &data.zValues})
        for (double value : *values)
            out.real(value);
    for (double value :
         {data.xStep, data.yStep, data.zStep, data.xMin, data.xMax, data.yMin, data.yMax, data.zMin, data.zMax})
        out.real(value);
    for (const std::string* item : {&data.xFormat, &data.yFormat, &data.zFormat, &data.title})
        out.text(*item);
    out.integer(data.color);
    out.integer(data.style);
    return out.bytes();
}

std::optional<Plot3DData> readPlot3D(std::string_view text)
{
    DrawingDataReader in(text);
    Plot3DData data;
    data.xValues.resize(in.count(2, kMaxItems));
    data.yValues.resize(in.count(2, kMaxItems));
    // The grid's values must be in the text before they are made room for.
    const std::size_t grid = data.xValues.size() * data.yValues.size();
    // Each count was checked alone; this checks both axes and the grid together. 100 by 200 makes
    // 20,000 + 300 numbers, so at least 40,600 bytes must remain.
    in.require(grid + data.xValues.size() + data.yValues.size(), 2);
    // require only marks the failure and grid keeps its size, so leaving here is what prevents the
    // allocation below.
    if (!in.ok()) return std::nullopt;
    data.zValues.resize(grid);
    // The grid is read as one flat run in the order it was written; nothing in the text marks
    // where a row ends.
    for (std::vector<double>* values : {&data.xValues, &data.yValues, &data.zValues})
        for (double& value : *values)
            value = in.real();
    for (double* value : {&data.xStep, &data.yStep, &data.zStep, &data.xMin, &data.xMax, &data.yMin, &data.yMax,
                          &data.zMin, &data.zMax})
        *value = in.real();
    data.xFormat = in.text(kFormatLength);
    data.yFormat = in.text(kFormatLength);
    data.zFormat = in.text(kFormatLength);
    data.title = in.text(kTitleLength);
    data.color = in.integer();
    data.style = in.integer();
    if (!in.ok()) return std::nullopt;
    return data;
}

}  // namespace plottext
