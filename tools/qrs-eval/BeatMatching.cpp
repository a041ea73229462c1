/*
 * Scores detections against reference times. Candidate pairs within the tolerance are collected,
 * sorted by distance and accepted greedily, each beat being used once. The window is applied only
 * afterwards, when matched and unmatched beats are counted, and the counts yield the percentages.
 */
#include "qrs-eval/BeatMatching.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace qrseval {

double percent(long long part, long long whole)
{
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

double MatchCounts::sensitivity() const
{
    return percent(truePositives, truePositives + falseNegatives);
}

double MatchCounts::positivePredictivity() const
{
    return percent(truePositives, truePositives + falsePositives);
}

MatchCounts& MatchCounts::operator+=(const MatchCounts& other)
{
    truePositives += other.truePositives;
    falseNegatives += other.falseNegatives;
    falsePositives += other.falsePositives;
    return *this;
}

bool EvaluationWindow::contains(double t) const
{
    // Both bounds belong to the window, whereas the ends of an excluded span are themselves
    // excluded.
    if (t < fromSec || t > toSec) return false;
    return std::none_of(excludedSec.begin(), excludedSec.end(),
                        [t](const auto& span) { return t >= span.first && t <= span.second; });
}

std::vector<long> pairBeats(const std::vector<double>& referenceSec, const std::vector<double>& detectedSec,
                            double toleranceSec)
{
    // Every pair within the tolerance, nearest first (then earliest reference).
    std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
    std::size_t firstDetection = 0;
    for (std::size_t r = 0; r < referenceSec.size(); ++r) {
        // Both lists ascend, so a detection too early for this reference is too early for all
        // later ones and the start never moves back.
        while (firstDetection < detectedSec.size() && detectedSec[firstDetection] < referenceSec[r] - toleranceSec)
            ++firstDetection;
        for (std::size_t d = firstDetection; d < detectedSec.size() && detectedSec[d] <= referenceSec[r] + toleranceSec;
             ++d)
            pairs.emplace_back(std::abs(detectedSec[d] - referenceSec[r]), r, d);
    }
    std::sort(pairs.begin(), pairs.end());

    std::vector<long> detectionOf(referenceSec.size(), -1);
    std::vector<bool> detectionMatched(detectedSec.size(), false);
    for (const auto& [distance, r, d] : pairs) {
        // With references at 1.00 and 1.20 and one detection at 1.12, the distance of 0.08 is
        // tried before 0.12: the second reference gets the detection and the first keeps -1.
        if (detectionOf[r] >= 0 || detectionMatched[d]) continue;
        detectionOf[r] = static_cast<long>(d);
        detectionMatched[d] = true;
    }
    return detectionOf;
}

MatchCounts matchBeats(std::vector<double> referenceSec, std::vector<double> detectedSec,
                       const EvaluationWindow& window, double toleranceSec)
{
    // pairBeats relies on ascending lists, and the indices it returns refer to these sorted
    // copies.
    std::sort(referenceSec.begin(), referenceSec.end());
    std::sort(detectedSec.begin(), detectedSec.end());
    const std::vector<long> detectionOf = pairBeats(referenceSec, detectedSec, toleranceSec);
    std::vector<bool> detectionMatched(detectedSec.size(), false);
    for (long d : detectionOf)
        if (d >= 0) detectionMatched[static_cast<std::size_t>(d)] = true;

    MatchCounts counts;
    // Pairing ignored the window, so a beat at its edge keeps its partner: with a window from 300
    // s, a detection at 300.02 matched to a reference at 299.95 is no false positive, and that
    // reference is not counted either.
    for (std::size_t r = 0; r < referenceSec.size(); ++r) {
        if (!window.contains(referenceSec[r])) continue;
        ++(detectionOf[r] >= 0 ? counts.truePositives : counts.falseNegatives);
    }
    for (std::size_t d = 0; d < detectedSec.size(); ++d) {
        if (!detectionMatched[d] && window.contains(detectedSec[d])) ++counts.falsePositives;
    }
    return counts;
}

}  // namespace qrseval
