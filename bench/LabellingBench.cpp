// Labelling at a high class count: 300 classes of a 13-lead 1000 Hz
// recording (500-sample templates), a normal class of 20 beats and 299
// classes of 2 beats, each of its own random shape on every lead, at one
// regular RR and wide. No class resembles another, so each one scans its 30
// earlier candidates on all 13 leads before the rule table types it: the
// most template comparisons a labelling makes. One iteration is one
// labelClasses; the budget is 3 s.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "BasicTypeLabels.h"
#include "TempFile.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "classification/clustering/BeatClassificator.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kClasses = 300;
constexpr int kNormalBeats = 20;
constexpr int kBeatsPerClass = 2;
// 20 + 299 * 2 = 618 beats. The recording's length, the beat list's capacity and the ids that
// fill() hands out follow from this value.
constexpr int kBeats = kNormalBeats + (kClasses - 1) * kBeatsPerClass;
constexpr int kBlockSize = 4096;

// Six bumps of random place, width and sign per lead.
struct Shape {
    struct Bump {
        double centreSec;
        double widthSec;
        double amplitude;
    };
    std::vector<std::vector<Bump>> leads;

    static Shape random(std::mt19937_64& generator)
    {
        // Seconds from the beat's time. The latest centre, 0.3, plus ten of the largest widths,
        // 0.02, reaches 0.5, so a bump has decayed to nothing where addBeat's window ends.
        std::uniform_real_distribution<double> centre(-0.05, 0.3);
        std::uniform_real_distribution<double> width(0.004, 0.02);
        std::uniform_real_distribution<double> amplitude(-1000, 1000);
        Shape shape;
        for (int lead = 0; lead < kLeads; ++lead) {
            std::vector<Bump> bumps;
            // The braces evaluate the three draws from left to right, so one generator state gives
            // the same bumps on each run.
            for (int b = 0; b < 6; ++b)
                bumps.push_back({centre(generator), width(generator), amplitude(generator)});
            shape.leads.push_back(bumps);
        }
        return shape;
    }
    static Shape normal()
    {
        Shape shape;
        for (int lead = 0; lead < kLeads; ++lead)
            shape.leads.push_back({{-0.15, 0.02, 150}, {0, 0.01, 1200}, {0.25, 0.05, 300}});
        return shape;
    }
};

// Builds the samples in plain lanes first, hands them to the signal in one append, and keeps a
// class code for each beat so that fill() can reproduce the grouping.
class ClassRecording {
public:
    // One second per beat and one spare make 619000 samples per lead. The signal's size is rounded
    // up to whole blocks: 619000 / 4096 gives 151, plus 1 is 152 blocks or 622592 samples, enough
    // for the whole recording.
    ClassRecording()
        : lanes_(kLeads, std::vector<short>(static_cast<std::size_t>((kBeats + 1) * kRateHz))),
          signal(kBlockSize, ((kBeats + 1) * kRateHz / kBlockSize + 1) * kBlockSize, kLeads, kRateHz),
          beats(&signal, kBeats)
    {
        std::mt19937_64 generator(300);
        std::vector<int> codes;
        for (int i = 0; i < kNormalBeats; ++i)
            addBeat(Shape::normal(), 0.8, 0.09);
        // The codes run parallel to the addBeat calls: ids 0 to 19 get code 1, ids 20 and 21 code
        // 2, and so on to id 617 with code 300.
        codes.assign(kNormalBeats, 1);
        for (int c = 2; c <= kClasses; ++c) {
            const Shape shape = Shape::random(generator);
            for (int i = 0; i < kBeatsPerClass; ++i) {
                addBeat(shape, 0.8, 0.14);
                codes.push_back(c);
            }
        }
        std::vector<const short*> lanes;
        for (const auto& lane : lanes_)
            lanes.push_back(lane.data());
        signal.appendChannelData(lanes.data(), static_cast<int>(lanes_.front().size()));
        codes_ = codes;
    }

    // The classes of the recording in a new class file.
    void fill(TBeatClassification& classification) const
    {
        for (int id = 0; id < kBeats; ++id) {
            const int code = codes_[static_cast<std::size_t>(id)];
            TBeatClass* c = classification.getClass(code);
            if (c == nullptr) c = classification.createClass(code);
            c->addBeat(id);
        }
    }

private:
    // Draws the shape into the lanes and lists the beat. It writes only to lanes_, so every call
    // must come before the constructor's append.
    void addBeat(const Shape& shape, double rrSec, double widthSec)
    {
        const int slot = beats.getCount();
        // Starting at 1 s leaves room for the half second before the first beat. Beats lie 1 s
        // apart, while the RR stored below is the rrSec passed in and not this distance.
        const double t = slot + 1.0;
        for (int lead = 0; lead < kLeads; ++lead) {
            auto& lane = lanes_[static_cast<std::size_t>(lead)];
            // The half-open window of 1000 samples makes neighbours meet without overlap: the beat
            // at 1 s fills samples 500 to 1499, the next starts at 1500.
            for (int k = -kRateHz / 2; k < kRateHz / 2; ++k) {
                const double dt = static_cast<double>(k) / kRateHz;
                double value = 0;
                for (const auto& bump : shape.leads[static_cast<std::size_t>(lead)]) {
                    // The width is the distance at which a bump falls to 1/e: the normal beat's
                    // 1200 with width 0.01 s is 441 at 10 ms from its centre.
                    const double x = (dt - bump.centreSec) / bump.widthSec;
                    value += bump.amplitude * std::exp(-x * x);
                }
                lane[static_cast<std::size_t>(std::lround(t * kRateHz) + k)] = static_cast<short>(std::lround(value));
            }
        }
        TBeat beat(slot, &signal);
        beat.setTime(t);
        beat.setBeatValue(0, rrSec);
        beat.setBeatValue(1, rrSec);
        for (int lead = 0; lead < kLeads; ++lead) {
            beat.setLeadValue(lead, 0, t);
            beat.setLeadValue(lead, 6, 1);
            beat.setLeadValue(lead, 13, widthSec);
        }
        beats.addBeat(beat);
    }

    std::vector<std::vector<short>> lanes_;
    std::vector<int> codes_;

public:
    // Declared before beats because members are constructed in this order and the list takes the
    // signal's address.
    TBufferedSignal<short> signal;
    TBufferedBeatList beats;
};

// The classes come ready-made from fill(), so classifying single beats does nothing here.
class LabellingOnly final : public TBeatClassificator {
public:
    void classify(const TBeat&, bool) override {}
};

void labelThreeHundredClasses(benchmark::State& state)
{
    installBasicTypeLabels();
    ClassRecording recording;
    // Declared before the classification that uses its path, and so destroyed after it.
    const TempFile classFile;
    TRawFileBeatClassification classification(&recording.signal, &recording.beats, classFile.path(),
                                              TRawFileBeatClassification::createMode);
    recording.fill(classification);
    LabellingOnly labeller;
    labeller.setClassification(&classification);
    labeller.start(&recording.beats, &recording.signal, nullptr);
    // Setup stays outside the timing. Each iteration labels the same filled classification again,
    // and the counters below describe the labelling left by the last one.
    for (auto _ : state)
        labeller.labelClasses();

    int copied = 0;
    int ventricular = 0;
    for (const auto& entry : labeller.getLabelling()) {
        // The comparison adds 1 or 0. The counters show how the classes got their types, and so
        // whether the recording still exercises the intended case.
        copied += entry.source == TBeatClassificator::ClassLabelling::Source::copied;
        ventricular += entry.basicType == 1;
    }
    state.counters["classes"] = static_cast<double>(labeller.getLabelling().size());
    state.counters["copied"] = copied;
    state.counters["ventricular"] = ventricular;
}

}  // namespace

BENCHMARK(labelThreeHundredClasses)->Unit(benchmark::kMillisecond)->UseRealTime();
