#pragma once
// The heart rate over the recording: straight lines between knots, flat
// before the first and after the last. The recording lasts until the last knot.

#include <vector>

namespace ecgsynth {

class RateCourse {
public:
    struct Knot {
        double timeSec = 0;
        double bpm = 0;
    };
    struct Step {
        double durationSec = 0;
        double bpm = 0;
    };

    // Throws Exception "RateCourse: knots must start at 0 s, rise in time and have rates above 0"
    // unless there are at least two knots, the first at 0 s, times strictly rising and every rate above 0.
    explicit RateCourse(std::vector<Knot> knots);

    static RateCourse constant(double bpm, double durationSec);
    // Rest at restBpm, a steady climb to peakBpm over the exercise, then a
    // recovery that falls quickly at first (to 35 % of the rise after a third
    // of it) and ends at 10 % of the rise above rest. recoverySec may be 0.
    static RateCourse exerciseTest(double restSec, double exerciseSec, double recoverySec, double restBpm,
                                   double peakBpm);

    // A constant rate per step, as a test protocol's stages hold one; each
    // step after the first begins with a straight change of transitionSec
    // from the rate before. Throws the constructor's Exception unless there is
    // a step, every rate is above 0, the transition is above 0 and every step
    // lasts longer than it (the first more than 0 s).
    static RateCourse steps(const std::vector<Step>& steps, double transitionSec);

    double bpmAt(double timeSec) const;
    double durationSec() const { return knots_.back().timeSec; }
    double restBpm() const { return knots_.front().bpm; }
    double peakBpm() const;
    const std::vector<Knot>& knots() const { return knots_; }

private:
    std::vector<Knot> knots_;
};

}  // namespace ecgsynth
