#pragma once
// Beat-by-beat comparison of detected beats with reference beats, by the
// usual rule of the ECG databases: a detection matches a reference beat
// within 150 ms, one to one, the nearest pairs first. Only what lies inside
// the evaluation window counts: a reference beat inside it is a true
// positive when matched, else a false negative; an unmatched detection
// inside it is a false positive.

#include <utility>
#include <vector>

namespace qrseval {

// 100 * part / whole; 0 when whole is not above 0.
double percent(long long part, long long whole);

struct MatchCounts {
    long long truePositives = 0;
    long long falseNegatives = 0;
    long long falsePositives = 0;

    // Percent; 0 when there is nothing to divide by.
    double sensitivity() const;
    double positivePredictivity() const;
    MatchCounts& operator+=(const MatchCounts& other);
};

struct EvaluationWindow {
    double fromSec = 0;
    double toSec = 0;
    std::vector<std::pair<double, double>> excludedSec;  // closed spans left out (flutter episodes)

    bool contains(double t) const;
};

inline constexpr double kMatchToleranceSec = 0.15;

// The pairing itself, over all beats (no window): for every reference beat
// the index of its detection, or -1. Both lists ascending.
std::vector<long> pairBeats(const std::vector<double>& referenceSec, const std::vector<double>& detectedSec,
                            double toleranceSec = kMatchToleranceSec);

MatchCounts matchBeats(std::vector<double> referenceSec, std::vector<double> detectedSec,
                       const EvaluationWindow& window, double toleranceSec = kMatchToleranceSec);

}  // namespace qrseval
