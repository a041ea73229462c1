// The on-line classification of a test longer than the live beat ring: the
// detector appends every beat to a ring of 10,000 beats and announces it,
// and the clusterizer puts it into its class at once, the class reading the
// beat back from the ring by its id. At 170 bpm the ring is full after
// about 59 minutes; here a cheap two-lead 250 Hz recording at 167 bpm with
// the beats planned (not searched for) goes past it, and ventricular beats
// come only after the ring has wrapped.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <span>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "classification/clustering/BeatCluster.h"
#include "classification/clustering/BeatClusterizer.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/detection/OnlineQRSDetector.h"
#include "signal/detection/OnlineQRSDetectorObserver.h"
#include "signal/wavelets/WaveletTransform.h"
#include "support/TempFolder.h"

namespace online_classification_test {

namespace {

constexpr int kRateHz = 250;
constexpr int kLeads = 2;
constexpr int kRingCapacity = 10000;
constexpr int kStepSamples = 50;          // the manager runs the detector every 0.2 s
constexpr int kReportLagSamples = 25;     // a beat is found 0.1 s after its R wave
constexpr int kNormalRRSamples = 90;      // 0.36 s
constexpr int kEarlyRRSamples = 72;       // a ventricular beat at 0.8 of the interval
constexpr int kPauseRRSamples = 108;      // and the pause after it
constexpr int kFirstVentricular = 10005;  // past the ring's capacity
constexpr int kBeats = 10300;

struct PlannedBeat {
    int rSample;
    bool ventricular;
};

// Regular narrow beats, then one ventricular beat in five.
std::vector<PlannedBeat> planBeats()
{
    std::vector<PlannedBeat> plan;
    int r = kRateHz;
    for (int k = 0; k < kBeats; ++k) {
        const bool ventricular = k >= kFirstVentricular && k % 5 == 0;
        if (k > 0) r += ventricular ? kEarlyRRSamples : plan.back().ventricular ? kPauseRRSamples : kNormalRRSamples;
        plan.push_back({r, ventricular});
    }
    return plan;
}

// A beat's wave in counts of a 12-bit signal, from 0.2 s before its R wave
// to 0.2 s after: an upright spike, or a wide biphasic wave.
constexpr int kWaveHalfSamples = kRateHz / 5;
using Wave = std::array<short, 2 * kWaveHalfSamples + 1>;

Wave waveOf(bool ventricular)
{
    Wave wave{};
    const double sigma = ventricular ? 0.04 : 0.012;
    for (int i = 0; i < static_cast<int>(wave.size()); ++i) {
        const double dtSec = static_cast<double>(i - kWaveHalfSamples) / kRateHz;
        const double bump = std::exp(-(dtSec / sigma) * (dtSec / sigma));
        wave[static_cast<std::size_t>(i)] =
            static_cast<short>(ventricular ? -1500 * (dtSec / sigma) * bump : 1000 * bump);
    }
    return wave;
}

// Reports each planned beat on every lead, with the wave's polarity, when
// the signal has gone 0.1 s past its R wave, as the wavelet detector would
// without the cost of searching for it.
class PlannedDetector final : public TOnlineQRSDetector {
public:
    explicit PlannedDetector(const std::vector<PlannedBeat>& plan) : plan_(plan) {}

    void start(TSignal* signal, double startTime, double endTime) override
    {
        TOnlineQRSDetector::start(signal, startTime, endTime);
        setDelay(0);
        next_.fill(0);
    }

protected:
    int detectChannel(int channel, int, int to, std::span<BeatData> out) override
    {
        std::size_t& next = next_[static_cast<std::size_t>(channel)];
        int count = 0;
        for (; next < plan_.size() && plan_[next].rSample + kReportLagSamples < to; ++next) {
            BeatData& d = out[static_cast<std::size_t>(count++)];
            d.fiducial = d.R = plan_[next].rSample;
            d.qrsPolarity = plan_[next].ventricular ? -1 : 1;
        }
        return count;
    }

private:
    const std::vector<PlannedBeat>& plan_;
    std::array<std::size_t, kLeads> next_{};
};

// The clusters read the recording itself as their wavelet scale.
class RecordingAsScale final : public TWaveletTransform {
public:
    explicit RecordingAsScale(TSignal* recording) : recording_(recording) {}
    TSignal* getScale(int index) override { return index == TBeatCluster::scaleIndex ? recording_ : nullptr; }

private:
    TSignal* recording_;
};

// What the classes add up of the beats announced, by id.
class Announced final : public IOnlineQRSDetectorObserver {
public:
    struct Beat {
        int id;
        double rrSec;
        int qrsMark;  // lead 0
    };

    void beatDetected(TOnlineQRSDetector*, const TBeat& beat) override
    {
        beats.push_back({beat.getId(), beat.getBeatValue(TBeat::rrValue),
                         static_cast<int>(beat.getLeadValue(0, TBeat::qrsPolarityColumn))});
    }
    std::vector<Beat> beats;
};

class OnlineClassificationTest : public ::testing::Test {
protected:
    OnlineClassificationTest()
    {
        signal.setBits(12);
        signal.setRange(-5.34, 5.34);
        detector.setBeatList(&ring);
        detector.addObserver(&announced);
        clusterizer.setClassification(&classification);
        clusterizer.start(&ring, &signal, &detector);
        detector.start(&signal, 0, 0);
    }

    // Records the planned beats in 0.2 s steps, running the detector after each.
    void record()
    {
        const std::array<Wave, 2> waves{waveOf(false), waveOf(true)};
        const int length = plan.back().rSample + kRateHz;
        std::vector<short> step(kStepSamples);
        const std::array<const short*, kLeads> rows{step.data(), step.data()};
        std::size_t nearby = 0;  // the first planned beat whose wave can reach the step
        for (int first = 0; first < length; first += kStepSamples) {
            while (nearby < plan.size() && plan[nearby].rSample + kWaveHalfSamples < first)
                ++nearby;
            std::fill(step.begin(), step.end(), 0);
            for (std::size_t k = nearby; k < plan.size() && plan[k].rSample - kWaveHalfSamples < first + kStepSamples;
                 ++k) {
                const Wave& wave = waves[plan[k].ventricular ? 1 : 0];
                for (int i = 0; i < kStepSamples; ++i) {
                    const int w = first + i - plan[k].rSample + kWaveHalfSamples;
                    if (w >= 0 && w < static_cast<int>(wave.size()))
                        step[static_cast<std::size_t>(i)] += wave[static_cast<std::size_t>(w)];
                }
            }
            signal.appendChannelData(rows.data(), kStepSamples);
            detector.process();
        }
    }

    // Every class with its members, the fixed classes included, by code.
    std::map<int, TBeatClass*> classes()
    {
        std::map<int, TBeatClass*> byCode{{0, classification.getUnclassifiedClass()},
                                          {-1, classification.getDiscardedClass()}};
        for (TBeatClass* c = classification.firstClass(); c != nullptr; c = classification.nextClass())
            byCode[c->getCode()] = c;
        return byCode;
    }

    BasicTypeLabelsInstalled labels;
    TempFolder folder;
    std::vector<PlannedBeat> plan = planBeats();
    TBufferedSignal<short> signal{1000, 20000, kLeads, kRateHz};
    TBufferedBeatList ring{&signal, kRingCapacity};
    TRawFileBeatClassification classification{&signal, &ring, folder.file("00000001.class").c_str(),
                                              TRawFileBeatClassification::createMode};
    RecordingAsScale scale{&signal};
    TBeatClusterizer clusterizer{&scale, true};
    PlannedDetector detector{plan};
    Announced announced;
};

TEST_F(OnlineClassificationTest, BeatsPastTheRingsCapacityJoinTheirClassesAsTheyCome)
{
    record();
    // Every planned beat but the last, which waits for the next one.
    ASSERT_EQ(announced.beats.size(), plan.size() - 1);
    ASSERT_EQ(ring.getCount(), kRingCapacity);

    for (std::size_t i = 0; i < announced.beats.size(); ++i)
        ASSERT_EQ(announced.beats[i].id, static_cast<int>(i));

    // Each beat is in one class, the one its morphology chose, and each class
    // added up the beats it was given: their RR and their QRS marks.
    std::vector<int> members;
    for (const auto& [code, c] : classes()) {
        const auto& ids = c->getBeatIds();
        members.insert(members.end(), ids.begin(), ids.end());
        if (ids.empty()) continue;
        double rrSumSec = 0;
        int marks = 0;
        for (const int id : ids) {
            const Announced::Beat& beat = announced.beats.at(static_cast<std::size_t>(id));
            rrSumSec += beat.rrSec;
            marks += beat.qrsMark;
        }
        EXPECT_NEAR(c->getMeanRR(), rrSumSec / static_cast<double>(ids.size()), 1e-3) << "class " << code;
        EXPECT_EQ(c->getLeadSign(0), (marks > 0) - (marks < 0)) << "class " << code;
    }
    std::sort(members.begin(), members.end());
    std::vector<int> everyId(announced.beats.size());
    for (std::size_t id = 0; id < everyId.size(); ++id)
        everyId[id] = static_cast<int>(id);
    EXPECT_EQ(members, everyId);

    // The ventricular beats have classes of their own, which read their
    // members from the ring by id while it holds them.
    int ventricularClasses = 0;
    for (const auto& [code, c] : classes()) {
        if (c->getBeatCount() == 0 || c->getLeadSign(0) >= 0) continue;
        ++ventricularClasses;
        for (int index = 0; index < c->getBeatCount(); ++index) {
            TBeat member;
            ASSERT_TRUE(c->getBeat(index, member)) << "class " << code;
            EXPECT_EQ(member.getId(), c->getBeatIds()[static_cast<std::size_t>(index)]);
            EXPECT_EQ(member.getLeadValue(0, TBeat::qrsPolarityColumn), -1);
        }
    }
    EXPECT_GE(ventricularClasses, 1);
    TBeat first;
    EXPECT_FALSE(classification.getUnclassifiedClass()->getBeat(0, first));  // beat 0 left the ring long ago

    // Stopping labels the classes, a lone one among them whose beat has long
    // left the ring; the largest is the normal one.
    clusterizer.stop();
    ASSERT_FALSE(clusterizer.getLabelling().empty());
    EXPECT_EQ(clusterizer.getLabelling().front().basicType, 0);
}

}  // namespace

}  // namespace online_classification_test
