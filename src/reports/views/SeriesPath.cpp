/*
 * Draws a series from left to right, choosing at each point between a segment or bar to the next
 * point and, when the next is less than a pixel away, one vertical line for the whole column. The
 * caller supplies both the mapping to pixels and the span of a pixel, and the two must agree.
 */
#include "reports/views/SeriesPath.h"

#include <algorithm>

#include "reports/layer/Canvas.h"

void SeriesPath::draw(Canvas& canvas, const std::vector<double>& xs, const std::vector<double>& values) const
{
    const int last = static_cast<int>(xs.size()) - 1;
    if (last < 1) return;
    int i = 0;
    // Stops at the last point before xMin, so that the segment crossing the left edge is still
    // drawn.
    while (i < last && xs[i + 1] < xMin)
        ++i;
    if (i == last) return;

    if (clip) {
        canvas.saveClip();
        canvas.intersectClip(*clip);
    }
    if (bars) {
        canvas.setPen({color, 1, PenStyle::Solid});
        canvas.setBrush({color, false});
    } else {
        canvas.setPen({color, lineWidth, PenStyle::Solid});
    }
    const auto vertical = [&](int x, int from, int to) {
        if (from == to) {
            canvas.setPixel({x, from}, color);
            return;
        }
        canvas.moveTo({x, from});
        canvas.lineTo({x, to});
    };
    while (i < last && xs[i] < xMax) {
        const int x = xOf(xs[i]);
        if (xs[i + 1] - xs[i] >= pixel) {
            const int x2 = xOf(xs[i + 1]);
            if (bars) {
                canvas.rectangle({std::min(x, x2), std::min(yOf(0), yOf(values[i]))},
                                 {std::max(x, x2), std::max(yOf(0), yOf(values[i]))});
            } else if (x == x2 && yOf(values[i]) == yOf(values[i + 1])) {
                canvas.setPixel({x, yOf(values[i])}, color);
            } else {
                canvas.moveTo({x, yOf(values[i])});
                canvas.lineTo({x2, yOf(values[i + 1])});
            }
            ++i;
            continue;
        }
        // The points within one pixel column of point i: one vertical line from their least to their greatest value.
        double low = values[i], high = values[i];
        int j = i + 1;
        while (j <= last && xs[j] - xs[i] < pixel) {
            low = std::min(low, values[j]);
            high = std::max(high, values[j]);
            ++j;
        }
        if (bars) {
            // For a column from 3 to 8 this runs from 0 to 8, and the next call sets only the
            // pixel at 0.
            vertical(x, yOf(0), yOf(high < 0 ? 0 : high));
            vertical(x, yOf(0), yOf(low > 0 ? 0 : low));
        } else {
            vertical(x, yOf(low), yOf(high));
        }
        // The column's last point starts the next step, which joins the two without a gap.
        i = std::max(i + 1, j - 1);  // a value that is not a number moves on too
    }
    if (clip) canvas.restoreClip();
}
