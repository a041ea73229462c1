// A polyline thinned within a tolerance keeps a subset of its points in
// order, and every point left out lies within the tolerance of the line kept.

#include <gtest/gtest.h>

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "reports/layer/PolylineThinning.h"

namespace polyline_thinning_test {

namespace {

QPolygon thinned(const std::vector<QPoint>& points, double tolerance)
{
    PolylineThinning thinning(tolerance);
    QPolygon polyline;
    polyline << points.front();
    for (std::size_t i = 1; i < points.size(); ++i)
        thinning.append(polyline, points[i]);
    return polyline;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double squared = QPointF::dotProduct(ab, ab);
    const double t = squared == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / squared, 0.0, 1.0);
    return QLineF(p, a + t * ab).length();
}

// The kept points are the first, the last and others in their order; each point between two kept ones
// lies within the tolerance of the segment joining them.
void expectWithin(const std::vector<QPoint>& points, const QPolygon& kept, double tolerance)
{
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.front(), points.front());
    EXPECT_EQ(kept.back(), points.back());
    std::size_t i = 1;
    for (qsizetype k = 1; k < kept.size(); ++k) {
        for (; i < points.size() && points[i] != kept[k]; ++i)
            EXPECT_LE(distanceToSegment(points[i], kept[k - 1], kept[k]), tolerance + 1e-9)
                << "point " << i << " (" << points[i].x() << ", " << points[i].y() << ")";
        ASSERT_LT(i, points.size()) << "kept point " << k << " is not one of the points, in order";
        ++i;
    }
}

TEST(PolylineThinningTest, KeepsThePointsALineWithinTheToleranceCannotLeaveOut)
{
    struct Case {
        const char* name;
        double tolerance;
        std::vector<QPoint> points;
        std::vector<QPoint> kept;
    };
    const std::vector<Case> cases = {
        {"a slope drawn in whole pixels is its ends",
         0.5,
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}},
         {{0, 0}, {6, 3}}},
        {"corners a pixel off the slope stay", 0.5, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
        {"without tolerance the staircase stays",
         0,
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}},
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
        {"without tolerance a straight run is its ends", 0, {{0, 0}, {2, 1}, {4, 2}, {4, 2}, {8, 4}}, {{0, 0}, {8, 4}}},
        {"a one-pixel peak is kept",
         0.5,
         {{0, 10}, {5, 10}, {6, 9}, {7, 10}, {12, 10}},
         {{0, 10}, {5, 10}, {6, 9}, {7, 10}, {12, 10}}},
        {"a trace back on itself keeps its turn", 0.5, {{0, 0}, {0, 20}, {0, 5}}, {{0, 0}, {0, 20}, {0, 5}}},
        {"a point standing still is left out", 0.5, {{0, 0}, {4, 0}, {4, 0}, {9, 0}}, {{0, 0}, {9, 0}}},
        {"a bend of a pixel is kept", 0.5, {{0, 0}, {10, 0}, {20, 2}}, {{0, 0}, {10, 0}, {20, 2}}},
    };
    for (const Case& c : cases) {
        const QPolygon kept = thinned(c.points, c.tolerance);
        EXPECT_EQ(std::vector<QPoint>(kept.begin(), kept.end()), c.kept) << c.name;
        expectWithin(c.points, kept, c.tolerance);
    }
}

// A trace of thousands of samples, a random walk wandering up and down by a few pixels a column and
// sometimes jumping, is left with fewer points the wider the tolerance, none of those left out further
// than the tolerance.
TEST(PolylineThinningTest, AWanderingTraceKeepsEveryPointLeftOutWithinTheTolerance)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-2, 2), jump(0, 40);
    std::vector<QPoint> points = {{0, 500}};
    for (int i = 1; i < 20000; ++i) {
        const QPoint last = points.back();
        const int dy = jump(random) == 0 ? 60 * step(random) : step(random);
        points.emplace_back(last.x() + (i % 3 == 0), last.y() + dy);
    }
    qsizetype fewer = static_cast<qsizetype>(points.size());
    for (const double tolerance : {0.0, 0.5, 2.0}) {
        const QPolygon kept = thinned(points, tolerance);
        expectWithin(points, kept, tolerance);
        EXPECT_LT(kept.size(), fewer) << tolerance;
        fewer = kept.size();
    }
}

}  // namespace

}  // namespace polyline_thinning_test
