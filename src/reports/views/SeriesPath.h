#pragma once
// One series of x-y points drawn as a line or as bars from 0, as the trend
// and plot objects draw theirs: points less than a pixel apart are drawn as
// one vertical line from their least to their greatest value, so a day of
// points costs a pixel column each.

#include <QColor>
#include <QRect>
#include <functional>
#include <optional>
#include <vector>

class Canvas;

struct SeriesPath {
    std::function<int(double)> xOf, yOf;  // value to device pixel
    double xMin = 0, xMax = 0;            // the points drawn: from the last before xMin on, while below xMax
    double pixel = 0;                     // the x span of one pixel
    QColor color;
    int lineWidth = 1;  // of the line style; bars are framed with a pen of width 1
    bool bars = false;
    std::optional<QRect> clip;  // drawn inside it when set

    // xs ascending, ys as long.
    void draw(Canvas& canvas, const std::vector<double>& xs, const std::vector<double>& ys) const;
};
