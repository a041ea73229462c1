/*
 * Turns one scheduled beat into a list of waves placed in samples around its QRS onset. Times are
 * worked out in milliseconds from the beat's cycle length and the options, then rounded to
 * samples, while dipoles are scaled by the beat's jitter and projected to electrode values. The
 * beat type picks the set of waves, and the fiducial sample reuses the peak time of the main QRS
 * wave so that the two agree exactly.
 */
#include "ecgsynth/BeatShaper.h"

#include <algorithm>
#include <cmath>

#include "ecgsynth/TorsoModel.h"

namespace ecgsynth {

namespace {

// Dipoles (mV): x to the left, y to the feet, z to the back.
constexpr Dipole kSinusP{0.12, 0.16, -0.02};
constexpr Dipole kEctopicP{0.05, -0.12, 0.04};
constexpr Dipole kSeptalQ{-0.15, 0.05, -0.20};
constexpr Dipole kMainR{1.20, 0.60, 0.40};
constexpr Dipole kTerminalS{-0.35, -0.25, 0.60};
constexpr Dipole kSinusT{0.25, 0.15, -0.10};
constexpr Dipole kVentricularQrs{0.40, 1.20, 1.00};
constexpr Dipole kVentricularNotch{-0.30, 0.20, 0.30};
constexpr Dipole kVentricularT{-0.20, -0.45, -0.40};
constexpr Dipole kPacedQrs{0.60, -0.90, 0.90};
constexpr Dipole kPacedT{-0.20, 0.30, -0.30};
constexpr Dipole kPacemakerSpike{1.50, 1.50, 0.00};

constexpr double kPDurationMs = 90;
constexpr double kVentricularQrsMs = 140;
constexpr double kPacedQrsMs = 150;
constexpr double kWideTExtraMs = 40;

ElectrodeValues scaled(const Dipole& dipole, double factor)
{
    return TorsoModel::electrodesFromDipole({dipole.xMv * factor, dipole.yMv * factor, dipole.zMv * factor});
}

// Linear between its limits and constant outside them: 120 bpm gives 160 - 40 x 60 / 120 = 140 ms.
double prMs(double bpm)
{
    return std::clamp(160.0 - 40.0 * (bpm - 60.0) / 120.0, 120.0, 160.0);
}

}  // namespace

// Only a reference is kept, so the options must outlive the shaper.
BeatShaper::BeatShaper(const SynthOptions& options) : options_(options) {}

// Rounds to the nearest sample, halves away from zero: 90 ms at 250 Hz is 22.5 and becomes 23.
// Negative offsets, as used for P, work the same way.
std::int64_t BeatShaper::samples(double ms) const
{
    return std::llround(ms * options_.sampleRateHz / 1000.0);
}

LeadValues BeatShaper::stShiftUv(double bpm) const
{
    const StOptions& st = options_.st;
    // The share grows linearly from onsetBpm to fullBpm: with 100 and 140, a beat at 120 bpm gets
    // half the shift. If fullBpm isn't above onsetBpm the share is 0, which also avoids dividing
    // by zero.
    const double share =
        st.fullBpm > st.onsetBpm ? std::clamp((bpm - st.onsetBpm) / (st.fullBpm - st.onsetBpm), 0.0, 1.0) : 0.0;
    LeadValues shift{};
    for (const StShift& s : st.shifts)
        shift[static_cast<std::size_t>(leadIndex(s.lead))] = s.fullUv * share;
    return shift;
}

ShapedBeat BeatShaper::shape(const ScheduledBeat& beat, Random& random) const
{
    const double jitter = options_.amplitudeJitter;
    // All three factors are drawn before the type is looked at, so beats without a P use up the
    // same draws and later beats keep their place in the random sequence.
    const double pScale = 1 + jitter * random.gaussian();
    const double qrsScale = 1 + jitter * random.gaussian();
    const double tScale = 1 + jitter * random.gaussian();
    const double bpm = 60.0 / beat.cycleSec;
    // With a QTc of 400 ms and a cycle of 0.6 s, QT is 400 - 154 x 0.4 = 338.4 ms.
    const double qtMs = options_.qtcMs - 154.0 * (1.0 - beat.cycleSec);
    const std::int64_t onset = beat.onsetSample;
    auto at = [&](double ms) { return onset + samples(ms); };
    // The T of a wide beat starts at its J point and lasts 40 ms longer.
    auto wideT = [&](double qrsMs, const Dipole& dipole, double scale) {
        const std::int64_t j = at(qrsMs);
        const std::int64_t tEnd = at(qtMs + kWideTExtraMs);
        // The peak is found in whole samples, rounded down: with J 70 and the end 220 samples
        // after onset, it lies 150 x 55 / 100 = 82 samples past J.
        return Wave::hump(j, j + (tEnd - j) * 55 / 100, tEnd, scaled(dipole, scale), false);
    };

    ShapedBeat shaped;
    auto& waves = shaped.waves;
    if (beat.type == BeatType::Normal || beat.type == BeatType::Supraventricular) {
        const bool sinus = beat.type == BeatType::Normal;
        // The cap of 130 ms shortens PR for a supraventricular beat only at rates below 150 bpm.
        const double pr = sinus ? prMs(bpm) : std::min(prMs(bpm), 130.0);
        waves.push_back(Wave::hump(at(-pr), at(-pr + 0.5 * kPDurationMs), at(-pr + kPDurationMs),
                                   scaled(sinus ? kSinusP : kEctopicP, pScale), false));
        const double q = options_.qrsMs;
        // Q, R and S overlap in time, and S ends exactly at the J point where the ST-T interval
        // starts.
        waves.push_back(Wave::hump(onset, at(0.13 * q), at(0.28 * q), scaled(kSeptalQ, qrsScale), true));
        waves.push_back(Wave::hump(at(0.09 * q), at(0.42 * q), at(0.78 * q), scaled(kMainR, qrsScale), true));
        waves.push_back(Wave::hump(at(0.45 * q), at(0.70 * q), at(q), scaled(kTerminalS, qrsScale), true));
        const std::int64_t j = at(q);
        const std::int64_t tEnd = at(qtMs);
        // A flat stretch of ST before T rises, T peaking at two thirds of the ST-T interval.
        waves.push_back(
            Wave::hump(j + (tEnd - j) * 15 / 100, j + (tEnd - j) * 65 / 100, tEnd, scaled(kSinusT, tScale), false));
        const LeadValues shift = stShiftUv(bpm);
        // Below the onset rate, or with no shifts set, the beat gets no extra wave.
        if (std::any_of(shift.begin(), shift.end(), [](double v) { return v != 0; })) {
            waves.push_back({onset, j, j + (tEnd - j) / 2, tEnd, TorsoModel::electrodesFromLeads(shift), false});
        }
        shaped.fiducialSample = at(0.42 * q);
    } else if (beat.type == BeatType::Ventricular) {
        const double q = kVentricularQrsMs;
        waves.push_back(Wave::hump(onset, at(0.45 * q), at(q), scaled(kVentricularQrs, qrsScale), true));
        waves.push_back(Wave::hump(at(0.5 * q), at(0.8 * q), at(q), scaled(kVentricularNotch, qrsScale), true));
        waves.push_back(wideT(q, kVentricularT, tScale));
        shaped.fiducialSample = at(0.45 * q);
    } else {
        const std::int64_t spike = onset - 3;
        // Placed by sample count, so its lead over the QRS depends on the rate: 3 samples are 6 ms
        // at 500 Hz. Its size takes no jitter.
        waves.push_back({spike, spike, spike + 1, spike + 1, scaled(kPacemakerSpike, 1), false});
        shaped.spikeSample = spike;
        const double q = kPacedQrsMs;
        waves.push_back(Wave::hump(onset, at(0.45 * q), at(q), scaled(kPacedQrs, qrsScale), true));
        waves.push_back(wideT(q, kPacedT, tScale));
        shaped.fiducialSample = at(0.45 * q);
    }
    return shaped;
}

}  // namespace ecgsynth
