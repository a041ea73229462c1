#pragma once
// A small recording made of beats of known shapes, one beat per second of
// signal (fiducial point at 0.5 s past the second), each with the RR, mean
// RR, QRS width and detector marks a test gives it: the classes and
// clusters see the shape, while the RR figures are whatever the test says.
// Add the beats, then finish() writes the samples.

#include <cmath>
#include <vector>

#include "classification/MemoryBeatList.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"

enum class Shape {
    narrow,    // an upright spike, 12 ms wide
    narrower,  // the same, a touch narrower: alike the narrow one
    wide,      // a slow biphasic wave, 40 ms wide
    inverted,  // the narrow spike upside down
    flat       // nothing
};

struct BeatRecipe {
    Shape shape = Shape::narrow;
    double rrSec = 1.0;
    double meanRRSec = 1.0;
    double widthSec = 0.08;  // lead value 13 on every lead; negative leaves it absent
    int mark = 1;            // lead value 6 on every lead
    bool valid = true;
};

inline double shapeValue(Shape shape, double dtSec)
{
    const auto gauss = [&](double sigma) { return std::exp(-(dtSec / sigma) * (dtSec / sigma)); };
    switch (shape) {
        case Shape::narrow:
            return 1000 * gauss(0.012);
        case Shape::narrower:
            return 1000 * gauss(0.011);
        case Shape::wide:
            return -1500 * (dtSec / 0.04) * gauss(0.04);
        case Shape::inverted:
            return -1000 * gauss(0.012);
        case Shape::flat:
            return 0;
    }
    return 0;
}

class ShapedRecording {
public:
    ShapedRecording(int leads, int rateHz, int seconds)
        : leads_(leads),
          rateHz_(rateHz),
          samples_(static_cast<std::size_t>(leads), std::vector<double>(static_cast<std::size_t>(seconds * rateHz))),
          signal(rateHz, seconds * rateHz, leads, rateHz)
    {
    }

    static double fiducialSec(int slot) { return slot + 0.5; }

    // The beat of the next slot; its id.
    int addBeat(const BeatRecipe& recipe)
    {
        const int slot = beats.getCount();
        const double t = fiducialSec(slot);
        for (int lead = 0; lead < leads_; ++lead) {
            auto& lane = samples_[static_cast<std::size_t>(lead)];
            for (int k = -rateHz_ / 2; k < rateHz_ / 2; ++k) {
                const long index = std::lround(t * rateHz_) + k;
                if (index >= 0 && index < static_cast<long>(lane.size()))
                    lane[static_cast<std::size_t>(index)] += shapeValue(recipe.shape, static_cast<double>(k) / rateHz_);
            }
        }
        TBeat beat(0, &signal);
        beat.setTime(t);
        beat.setValid(recipe.valid);
        if (!recipe.valid) beat.setClassId(-1);
        beat.setBeatValue(0, recipe.rrSec);
        beat.setBeatValue(1, recipe.meanRRSec);
        for (int lead = 0; lead < leads_; ++lead) {
            beat.setLeadValue(lead, 0, t);
            beat.setLeadValue(lead, 6, recipe.mark);
            if (recipe.widthSec >= 0) beat.setLeadValue(lead, 13, recipe.widthSec);
        }
        return beats.addBeat(beat);
    }

    // A beat whose stored record a test then edits.
    TBeat beat(int id) const
    {
        TBeat b;
        beats.getBeat(id, b);
        return b;
    }

    void finish()
    {
        std::vector<const double*> lanes;
        for (const auto& lane : samples_)
            lanes.push_back(lane.data());
        signal.appendChannelData(lanes.data(), static_cast<int>(samples_.front().size()));
    }

private:
    int leads_;
    int rateHz_;
    std::vector<std::vector<double>> samples_;

public:
    TBufferedSignal<double> signal;
    MemoryBeatList beats{&signal};
};
