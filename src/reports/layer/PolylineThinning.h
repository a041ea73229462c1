#pragma once
// Leaves out of a polyline the points its line passes within a tolerance of:
// a trace at 600 dpi has a point for nearly every pixel column, most of them
// steps of one pixel along a slope, and a PDF holds and compresses every one.
// The last point is dropped when it and every point dropped since the last
// point kept lie within the tolerance of the segment from that kept point to
// the new one. The directions from the kept point that pass near enough to
// every dropped point form a wedge narrowed at each point dropped, so a point
// costs the same whatever the length of the run.

#include <QPointF>
#include <QPolygon>

class PolylineThinning {
public:
    explicit PolylineThinning(double tolerance) : tolerance_(tolerance) {}

    // Adds the point to the polyline (which has at least its first point), in place of its last point
    // when that one can be left out.
    void append(QPolygon& polyline, QPoint point);

private:
    bool passesNear(QPointF to) const;
    void narrowTo(QPointF dropped);

    double tolerance_;
    // Of the run from the polyline's next-to-last point: the directions that keep the dropped points near,
    // between low_ and high_ turning one way, none yet while open_; and the square of the farthest dropped
    // point's distance, which the segment must reach so that no dropped point lies beyond its end.
    bool open_ = true;
    QPointF low_, high_;
    double farthestSquared_ = 0;
};
