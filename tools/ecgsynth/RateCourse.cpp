/*
 * Holds a heart rate curve as a list of knots and interpolates between them. The factories only
 * lay out knots and leave checking to the constructor, so bad arguments surface as its exception.
 * Lookups rely on the strictly rising times established there.
 */
#include "ecgsynth/RateCourse.h"

#include <algorithm>

#include "platform/Exception.h"

namespace ecgsynth {

RateCourse::RateCourse(std::vector<Knot> knots) : knots_(std::move(knots))
{
    bool valid = knots_.size() >= 2 && knots_.front().timeSec == 0;
    // The loop stops at the first bad knot, and the test for index 0 keeps it from looking before
    // the start of the list.
    for (std::size_t i = 0; valid && i < knots_.size(); ++i) {
        valid = knots_[i].bpm > 0 && (i == 0 || knots_[i].timeSec > knots_[i - 1].timeSec);
    }
    if (!valid) throw Exception("RateCourse: knots must start at 0 s, rise in time and have rates above 0");
}

RateCourse RateCourse::constant(double bpm, double durationSec)
{
    return RateCourse({{0, bpm}, {durationSec, bpm}});
}

// A restSec of 0 puts two knots at 0 s, which the constructor rejects.
RateCourse RateCourse::exerciseTest(double restSec, double exerciseSec, double recoverySec, double restBpm,
                                    double peakBpm)
{
    const double rise = peakBpm - restBpm;
    const double exerciseEnd = restSec + exerciseSec;
    std::vector<Knot> knots = {{0, restBpm}, {restSec, restBpm}, {exerciseEnd, peakBpm}};
    if (recoverySec > 0) {
        // With 60 at rest and a peak of 160, recovery passes 95 after a third of its time and ends
        // at 70.
        knots.push_back({exerciseEnd + recoverySec / 3, restBpm + 0.35 * rise});
        knots.push_back({exerciseEnd + recoverySec, restBpm + 0.10 * rise});
    }
    return RateCourse(std::move(knots));
}

// Each step ends on a knot of its own rate, and the next reaches its rate transitionSec later.
// Steps of 180 s at 60 and 180 s at 100 with a 10 s transition give knots at 0, 180, 190 and 360
// s; the transition is part of the later step's duration.
RateCourse RateCourse::steps(const std::vector<Step>& steps, double transitionSec)
{
    std::vector<Knot> knots;
    double start = 0;
    for (const Step& step : steps) {
        if (knots.empty())
            knots.push_back({0, step.bpm});
        else
            knots.push_back({start + transitionSec, step.bpm});
        start += step.durationSec;
        knots.push_back({start, step.bpm});
    }
    return RateCourse(std::move(knots));
}

double RateCourse::bpmAt(double timeSec) const
{
    if (timeSec <= knots_.front().timeSec) return knots_.front().bpm;
    if (timeSec >= knots_.back().timeSec) return knots_.back().bpm;
    // The early returns leave a time strictly inside the course, so the next knot exists and has
    // one before it. The strictly rising times keep the divisor below above zero.
    const auto next = std::upper_bound(knots_.begin(), knots_.end(), timeSec,
                                       [](double t, const Knot& knot) { return t < knot.timeSec; });
    const Knot& b = *next;
    const Knot& a = *(next - 1);
    return a.bpm + (b.bpm - a.bpm) * (timeSec - a.timeSec) / (b.timeSec - a.timeSec);
}

double RateCourse::peakBpm() const
{
    return std::max_element(knots_.begin(), knots_.end(), [](const Knot& a, const Knot& b) { return a.bpm < b.bpm; })
        ->bpm;
}

}  // namespace ecgsynth
