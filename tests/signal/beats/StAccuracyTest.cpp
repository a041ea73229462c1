// The automatic ST measurement of the live chain against the synthetic
// generator's truth: detection, the averaging low-pass, the averager, the
// 250 Hz reduction of the averaged segment and the delineator, exactly as
// st-eval runs them, on clean and noisy recordings at 60, 120 and 170 bpm with
// ST depressions of 0.1 and 0.2 mV. Every figure is printed per lead and over
// all leads (bias and spread over the beats measured after the first 22 s):
//   J    the delineated J point against the true one (ms);
//   T60, T80  the averaged beat at the true J + 60 / J + 80 ms against the true
//        isoelectric point, less the true ST there (uV);
//   D60, D80  the same with J + 60 / J + 80 placed from the delineated J (uV);
//   LVL  the manager's ST level (QRS end + 2 samples at 250 Hz against the iso
//        between P end and QRS onset) less the noise-free signal at that instant
//        against the true isoelectric level (uV).
// A lead's S "rises back" when its noise-free averaged beat dips at least
// 20 uV below its level at the true J point between the R peak and the J
// point: there the delineator finds the S upstroke. In the other leads the R
// wave falls straight into the ST segment, the delineator ends the QRS at its
// fallback (5 samples after the steepest downslope of R) and its J and level
// read ST near the end of the R downslope; those leads are printed apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "qrs-eval/StoredRecording.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "st-eval/LiveSt.h"

namespace st_accuracy_test {

namespace {

using ecgsynth::Lead;

constexpr double kDurationSec = 30;
constexpr double kWarmUpSec = 22;
constexpr int kSegmentStart = 1500;  // trunc(1.5 × 1000): where the averaged segment starts in a window
constexpr int kReduction = 4;        // 1000 Hz to 250 Hz
constexpr double kReducedSampleCentreMs = 1.5;
constexpr double kRisingSDepthUv = 20;
constexpr double kJToleranceMs = 8;
constexpr double kCleanStToleranceUv = 10;
constexpr double kNoisyStToleranceUv = 25;  // IEC 60601-2-25 allows 25 uV on noise-free reference ECGs
constexpr int kLeads = ecgsynth::kLeadCount;
const std::vector<Lead> kDepressedLeads = {Lead::II, Lead::V4, Lead::V5, Lead::V6, Lead::CM5};

struct Config {
    bool noisy;
    double bpm;
    double depressionUv;
};

ecgsynth::SynthOptions optionsFor(const Config& config, bool withNoise)
{
    ecgsynth::SynthOptions options;
    options.seed = 11;
    options.course = ecgsynth::RateCourse::constant(config.bpm, kDurationSec);
    // The full depression at every rate.
    options.st.onsetBpm = 0;
    options.st.fullBpm = 1;
    for (Lead lead : kDepressedLeads)
        options.st.shifts.push_back({lead, -config.depressionUv});
    if (withNoise) {
        options.wander = {0.25, 300};
        options.muscle.restRmsUv = 10 + 20 * (config.bpm - 60) / 110;  // about 30 uV at 170 bpm
    }
    return options;
}

double interpolate(const std::vector<double>& v, double at)
{
    const auto i = static_cast<std::size_t>(std::floor(at));
    const double fraction = at - std::floor(at);
    return v[i] + fraction * (v[i + 1] - v[i]);
}

struct Stat {
    std::vector<double> values;

    void add(double v) { values.push_back(v); }
    void add(const Stat& other) { values.insert(values.end(), other.values.begin(), other.values.end()); }
    double mean() const
    {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.empty() ? NAN : sum / static_cast<double>(values.size());
    }
    double sd() const
    {
        const double m = mean();
        double sum = 0;
        for (double v : values)
            sum += (v - m) * (v - m);
        return values.size() < 2 ? 0 : std::sqrt(sum / static_cast<double>(values.size() - 1));
    }
    double maxAbs() const
    {
        double worst = 0;
        for (double v : values)
            worst = std::max(worst, std::abs(v));
        return worst;
    }
};

enum Figure { kJ, kT60, kT80, kD60, kD80, kLevel, kFigures };
const char* const kFigureNames[kFigures] = {"J ms", "T60 uV", "T80 uV", "D60 uV", "D80 uV", "LVL uV"};

struct LeadErrors {
    std::array<Stat, kFigures> figures;
    Stat sDepthUv;
    int unmeasured = 0;
};

// Compares every measured beat after the warm-up with the truth of the beats
// its averages hold.
class TruthComparison final : public steval::MeasurementObserver {
public:
    std::vector<LeadErrors> leads;
    int beats = 0;

    TruthComparison(const ecgsynth::SyntheticEcg& measured, const ecgsynth::SyntheticEcg& clean)
        : leads(kLeads), truth_(measured.beats), clean_(clean)
    {
    }

    void beatMeasured(const TBeat&, const TBeatAverager& averager, const steval::MeasuredBeat& beat) override
    {
        if (beat.fiducialSec < kWarmUpSec) return;
        ++beats;
        std::vector<const ecgsynth::BeatTruth*> averaged;
        for (int start : averager.getWindowStarts())
            averaged.push_back(&truthNear(start + averager.getPreFiducialLength()));
        const std::vector<int>& starts = averager.getWindowStarts();
        const double count = static_cast<double>(starts.size());
        for (int l = 0; l < kLeads; ++l) {
            const auto lead = static_cast<std::size_t>(l);
            // The true points in window coordinates, and the true levels, over the averaged beats.
            double isoAt = 0, jAt = 0, rAt = 0, isoUv = 0, st60Uv = 0, st80Uv = 0;
            for (std::size_t b = 0; b < averaged.size(); ++b) {
                const ecgsynth::LeadTruth& t = averaged[b]->leads[lead];
                isoAt += static_cast<double>(t.qrsOnsetSample - 20 - starts[b]) / count;
                jAt += static_cast<double>(t.jPointSample - starts[b]) / count;
                rAt += static_cast<double>(averaged[b]->sample - starts[b]) / count;
                isoUv += t.isoUv / count;
                st60Uv += t.st60Uv / count;
                st80Uv += t.st80Uv / count;
            }
            const std::vector<double> averageUv = scaled(averager.getAverage(l));
            // The noise-free signal at window position w over the averaged beats, against the true iso.
            auto cleanAt = [&](double w) {
                double sum = 0;
                for (int start : starts)
                    sum += cleanUv(l, start + w) / count;
                return sum - isoUv;
            };
            double sTroughUv = 0;
            for (double w = rAt; w <= jAt; ++w)
                sTroughUv = std::min(sTroughUv, cleanAt(w) - cleanAt(jAt));
            LeadErrors& e = leads[lead];
            e.sDepthUv.add(-sTroughUv);

            const double iso = interpolate(averageUv, isoAt);
            e.figures[kT60].add(interpolate(averageUv, jAt + 60) - iso - st60Uv);
            e.figures[kT80].add(interpolate(averageUv, jAt + 80) - iso - st80Uv);
            const AutomaticSt::Measurement& m = beat.leads[lead];
            if (!m.measured) {
                ++e.unmeasured;
                continue;
            }
            const double delineatedJ = kSegmentStart + kReduction * m.qrsEnd + kReducedSampleCentreMs;
            e.figures[kJ].add(delineatedJ - jAt);
            e.figures[kD60].add(interpolate(averageUv, delineatedJ + 60) - iso - st60Uv);
            e.figures[kD80].add(interpolate(averageUv, delineatedJ + 80) - iso - st80Uv);
            e.figures[kLevel].add(m.level - cleanAt(kSegmentStart + kReduction * m.j + kReducedSampleCentreMs));
        }
    }

private:
    const ecgsynth::BeatTruth& truthNear(int sample) const
    {
        const auto after = std::lower_bound(truth_.begin(), truth_.end(), sample,
                                            [](const ecgsynth::BeatTruth& t, int s) { return t.sample < s; });
        auto nearest = after;
        if (after == truth_.end() || (after != truth_.begin() && sample - (after - 1)->sample < after->sample - sample))
            nearest = after - 1;
        EXPECT_LE(std::abs(nearest->sample - sample), 40) << "an averaged beat far from every true beat";
        return *nearest;
    }

    static std::vector<double> scaled(const VectorPropio& counts)
    {
        std::vector<double> uv(counts.getData(), counts.getData() + counts.getCount());
        for (double& v : uv)
            v *= ecgsynth::kCountUv;
        return uv;
    }

    double cleanUv(int lead, double position) const
    {
        const auto n = static_cast<std::int64_t>(std::floor(position));
        const double fraction = position - std::floor(position);
        const auto at = [&](std::int64_t k) { return clean_.lead(k, static_cast<Lead>(lead)) * ecgsynth::kCountUv; };
        return at(n) + fraction * (at(n + 1) - at(n));
    }

    const std::vector<ecgsynth::BeatTruth>& truth_;
    const ecgsynth::SyntheticEcg& clean_;
};

std::string row(const char* name, const LeadErrors& e)
{
    char text[512];
    int used = std::snprintf(text, sizeof text, "%-5s S%4.0f", name, e.sDepthUv.mean());
    for (const Stat& s : e.figures)
        used += std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), " | %6.1f %5.1f %5.1f",
                              s.mean(), s.sd(), s.maxAbs());
    std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), " | %d", e.unmeasured);
    return text;
}

class StAccuracyTest : public ::testing::TestWithParam<Config> {};

TEST_P(StAccuracyTest, MeasuresTheGeneratorsStLevels)
{
    const Config config = GetParam();
    const ecgsynth::SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(optionsFor(config, config.noisy));
    const ecgsynth::SyntheticEcg clean =
        config.noisy ? ecgsynth::EcgSynthesizer::synthesize(optionsFor(config, false)) : ecg;
    TruthComparison comparison(ecg, clean);
    steval::runLiveSt(qrseval::unitLeads(ecg), &comparison);
    ASSERT_GE(comparison.beats, 5);

    std::printf("%s, %.0f bpm, ST depression %.0f uV, %d beats: bias, spread and largest error per figure\n",
                config.noisy ? "noisy" : "clean", config.bpm, config.depressionUv, comparison.beats);
    std::printf("lead  Sdep  |");
    for (const char* name : kFigureNames)
        std::printf(" %-18s |", name);
    std::printf(" unmeasured\n");
    LeadErrors rising, straight, all;
    for (int l = 0; l < kLeads; ++l) {
        const LeadErrors& e = comparison.leads[static_cast<std::size_t>(l)];
        const std::string name(ecgsynth::leadName(static_cast<Lead>(l)));
        std::printf("%s\n", row(name.c_str(), e).c_str());
        const bool sRisesBack = e.sDepthUv.mean() >= kRisingSDepthUv;
        for (LeadErrors* group : {sRisesBack ? &rising : &straight, &all}) {
            for (int f = 0; f < kFigures; ++f)
                group->figures[static_cast<std::size_t>(f)].add(e.figures[static_cast<std::size_t>(f)]);
            group->sDepthUv.add(e.sDepthUv);
            group->unmeasured += e.unmeasured;
        }
        // On the truth points ST is read right in every lead; where the S wave
        // rises back the J point is found too.
        const double stToleranceUv = config.noisy ? kNoisyStToleranceUv : kCleanStToleranceUv;
        EXPECT_LE(e.figures[kT60].maxAbs(), stToleranceUv) << name;
        EXPECT_LE(e.figures[kT80].maxAbs(), stToleranceUv) << name;
        if (sRisesBack) {
            EXPECT_EQ(e.unmeasured, 0) << name;
            EXPECT_LE(e.figures[kJ].maxAbs(), kJToleranceMs) << name;
        }
    }
    std::printf("%s\n%s\n%s\n", row("S up", rising).c_str(), row("no S", straight).c_str(), row("all", all).c_str());
}

INSTANTIATE_TEST_SUITE_P(CleanAndNoisy, StAccuracyTest,
                         ::testing::Values(Config{false, 60, 100}, Config{false, 120, 100}, Config{false, 170, 100},
                                           Config{false, 60, 200}, Config{false, 120, 200}, Config{false, 170, 200},
                                           Config{true, 60, 100}, Config{true, 120, 100}, Config{true, 170, 100},
                                           Config{true, 60, 200}, Config{true, 120, 200}, Config{true, 170, 200}));

}  // namespace

}  // namespace st_accuracy_test
