#pragma once
// The mean ST level and slope of every lead over the beats of the running
// stage, what a stage change stores for the report. Each lead and value
// counts its own values: a lead that gave no value on some beats (no QRS
// found, a caliper off the segment) keeps the mean of those it gave, instead
// of being pulled toward zero by the beats it missed. Leads lie in
// [0, kLeads) (asserted). Nothing here throws.

#include <array>

class StageStMeans {
public:
    static constexpr int kLeads = 16;

    // Every mean 0, no values counted: a new stage.
    void reset();
    void addLevel(int lead, double value);
    void addSlope(int lead, double value);
    // 0 until the lead has a value.
    double level(int lead) const;
    double slope(int lead) const;

private:
    // mean <- (n × mean + v) / (n + 1) over the n values before v.
    struct RunningMean {
        double mean = 0;
        int count = 0;
        void add(double value);
    };

    std::array<RunningMean, kLeads> levels_{};
    std::array<RunningMean, kLeads> slopes_{};
};
