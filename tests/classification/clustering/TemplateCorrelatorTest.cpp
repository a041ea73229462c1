// The FFT similarity of two templates against the cross-correlation summed
// directly, on random templates of the lengths the system makes and of
// lengths around the transform sizes; and two threads correlating at once.

#include "classification/clustering/TemplateCorrelator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <latch>
#include <random>
#include <thread>
#include <vector>

namespace template_correlator_test {

namespace {

VectorPropio randomTemplate(std::mt19937_64& random, int length, bool unit)
{
    std::normal_distribution<double> normal(0, 1);
    VectorPropio v(length);
    for (int i = 0; i < length; ++i)
        *v.at(i) = normal(random);
    if (unit) v.normalize();
    return v;
}

// Every lag summed in full, in the order of the definition: first reversed.
double directSum(const VectorPropio& first, const VectorPropio& second)
{
    const int n = first.getCount();
    double best = -INFINITY;
    for (int lag = -(n - 1); lag < n; ++lag) {
        double sum = 0;
        for (int j = 0; j < n; ++j) {
            const int k = j + lag;
            if (k >= 0 && k < n) sum += *first.at(j) * *second.at(k);
        }
        best = std::max(best, sum);
    }
    return best;
}

const std::vector<int> lengths{1, 2, 3, 19, 64, 65, 125, 250, 257, 500, 1000};

TEST(TemplateCorrelatorTest, AgreesWithTheDirectSumAtEveryLength)
{
    std::mt19937_64 random(20261212);
    for (const int length : lengths) {
        TemplateCorrelator correlator(length);
        EXPECT_EQ(correlator.getTemplateLength(), length);
        std::vector<VectorPropio> templates;
        std::vector<TemplateCorrelator::Spectrum> spectra;
        for (int i = 0; i < 6; ++i) {
            templates.push_back(randomTemplate(random, length, i != 5));
            spectra.push_back(correlator.transform(templates.back()));
        }
        for (std::size_t a = 0; a < templates.size(); ++a) {
            for (std::size_t b = 0; b < templates.size(); ++b) {
                const double direct = directSum(templates[a], templates[b]);
                EXPECT_NEAR(correlator.similarity(spectra[a], spectra[b]), direct, 1e-9)
                    << "length " << length << " templates " << a << ", " << b;
                EXPECT_NEAR(TemplateCorrelator::directSimilarity(templates[a], templates[b]), direct, 1e-12);
            }
        }
        // A template with itself peaks at lag 0 with its energy.
        EXPECT_NEAR(correlator.similarity(spectra[0], spectra[0]), 1.0, 1e-12);
    }
}

TEST(TemplateCorrelatorTest, TheBestLagMayBeAnyOfTheLinearOnes)
{
    // A spike at each end: the best lag is the largest in either direction,
    // which a too short transform would fold onto another lag.
    const int length = 500;
    VectorPropio early(length);
    VectorPropio late(length);
    *early.at(0) = 1;
    *late.at(length - 1) = 1;
    *late.at(0) = -0.5;
    TemplateCorrelator correlator(length);
    const auto e = correlator.transform(early);
    const auto l = correlator.transform(late);
    EXPECT_NEAR(correlator.similarity(e, l), 1.0, 1e-12);
    EXPECT_NEAR(correlator.similarity(l, e), 1.0, 1e-12);
    EXPECT_NEAR(correlator.similarity(e, l), directSum(early, late), 1e-12);

    // All lags negative but the shortest overlaps: the peak is negative.
    VectorPropio negative(length);
    for (int i = 0; i < length; ++i)
        *negative.at(i) = -1;
    const auto n = correlator.transform(negative);
    VectorPropio positive(length);
    for (int i = 0; i < length; ++i)
        *positive.at(i) = 1;
    const auto p = correlator.transform(positive);
    EXPECT_NEAR(correlator.similarity(n, p), -1.0, 1e-9);
}

// The post-test classification runs on a worker while another classification
// may run elsewhere: two threads, each making and dropping correlators of
// every length while the other does the same, get what the direct sum gives.
TEST(TemplateCorrelatorTest, TwoThreadsCorrelateAtOnce)
{
    struct Pair {
        VectorPropio first;
        VectorPropio second;
        double similarity;
    };
    std::mt19937_64 random(20260101);
    std::vector<Pair> pairs;
    for (const int length : lengths) {
        VectorPropio first = randomTemplate(random, length, true);
        VectorPropio second = randomTemplate(random, length, true);
        const double similarity = directSum(first, second);
        pairs.push_back({std::move(first), std::move(second), similarity});
    }

    constexpr int rounds = 50;
    std::latch bothReady(2);
    const auto correlateAll = [&](std::vector<double>& errors) {
        bothReady.arrive_and_wait();
        for (int round = 0; round < rounds; ++round) {
            for (const Pair& pair : pairs) {
                TemplateCorrelator correlator(pair.first.getCount());
                const auto first = correlator.transform(pair.first);
                const auto second = correlator.transform(pair.second);
                errors.push_back(std::abs(correlator.similarity(first, second) - pair.similarity));
            }
        }
    };
    std::vector<double> workerErrors;
    std::vector<double> ownErrors;
    std::thread worker(correlateAll, std::ref(workerErrors));
    correlateAll(ownErrors);
    worker.join();

    for (const auto* errors : {&workerErrors, &ownErrors}) {
        ASSERT_EQ(errors->size(), rounds * pairs.size());
        EXPECT_LT(*std::max_element(errors->begin(), errors->end()), 1e-9);
    }
}

}  // namespace

}  // namespace template_correlator_test
