#include "reports/layer/PolylineThinning.h"

#include <algorithm>
#include <cmath>

namespace {

double cross(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

}  // namespace

void PolylineThinning::append(QPolygon& polyline, QPoint point)
{
    const qsizetype count = polyline.size();
    // Neighbouring samples often fall on one pixel: a segment of no length adds nothing to the line.
    if (count >= 2 && polyline.back() == point) return;
    if (count >= 2) {
        const QPointF kept = polyline[count - 2];
        narrowTo(QPointF(polyline.back()) - kept);
        if (passesNear(QPointF(point) - kept)) {
            polyline.back() = point;
            return;
        }
    }
    open_ = true;
    farthestSquared_ = 0;
    polyline << point;
}

// Every dropped point lies within the tolerance of the segment when the segment's direction is in the
// wedge and the segment reaches at least as far as the farthest of them.
bool PolylineThinning::passesNear(QPointF to) const
{
    if (QPointF::dotProduct(to, to) < farthestSquared_) return false;
    if (open_) return true;
    return cross(low_, to) >= 0 && cross(to, high_) >= 0 && QPointF::dotProduct(to, low_ + high_) > 0;
}

void PolylineThinning::narrowTo(QPointF dropped)
{
    const double squared = QPointF::dotProduct(dropped, dropped);
    farthestSquared_ = std::max(farthestSquared_, squared);
    const double t = tolerance_;
    // Any direction passes near a point within the tolerance of the kept one.
    if (squared <= t * t) return;
    // The directions of the tangents to the circle of the tolerance around the dropped point; with no
    // tolerance, the point's own direction, in whole numbers so the test of a point on it is exact.
    const double c = t == 0 ? 1 : std::sqrt(squared - t * t);
    const QPointF low(dropped.x() * c + dropped.y() * t, dropped.y() * c - dropped.x() * t);
    const QPointF high(dropped.x() * c - dropped.y() * t, dropped.y() * c + dropped.x() * t);
    if (open_) {
        low_ = low;
        high_ = high;
        open_ = false;
        return;
    }
    // The dropped point was in the wedge, so its tangents and the wedge's sides are less than half a
    // turn apart and the sign of their cross product tells which side is the narrower.
    if (cross(low_, low) > 0) low_ = low;
    if (cross(high, high_) > 0) high_ = high;
}
