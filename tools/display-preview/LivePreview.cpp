/*
 * Builds two preview windows, one with a pair of signal monitors over a recording and one with
 * trend panels over a computed exercise test. Both monitors share one beat average, one clipping
 * finder and one pulse list, which the window owns. The trend curves need no recording: nearly all
 * their values derive from stageLoad, so the panels rise and fall together. The panels read the
 * curves through pointers to members of their window.
 */
#include "display-preview/LivePreview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QWidget>

#include <cmath>

#include "displays/MinMaxTrendGraphic.h"
#include "displays/SignalMonitorDisplay.h"
#include "displays/TrendGraphic.h"
#include "signal/beats/BeatAverager.h"

namespace livepreview {

namespace {

constexpr double courseSeconds = 3600;
constexpr double secondsPerDay = 86400;

// The monitors and what their owner keeps alive for them.
class MonitorWindow final : public QWidget {
public:
    // The average is filled from the whole beat list before a monitor receives it. The monitors
    // get a raw pointer to the recording's signal, so the recording must outlive the window.
    MonitorWindow(displayrecording::Recording& recording, const std::vector<std::pair<std::string, int>>& colours)
        : averager_(recording.signal.get(), recording.beats.get(), 20),
          finder_(*recording.signal),
          pulses_(recording.pacemakerPulses)
    {
        TBeat beat;
        for (int id = 0; id < recording.beats->getCount(); ++id)
            if (recording.beats->getBeat(id, beat)) averager_.addBeat(beat);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        const int channels = recording.signal->getChannelCount();
        for (int m = 0; m < 2; ++m) {
            auto* monitor = new TSignalMonitorDisplay(this);
            // The first monitor shows channels 0 to 5 and the second the rest; with six channels
            // or fewer the second shows none.
            for (int c = 0; c < channels; ++c)
                monitor->setVisibleChannel(c, m == 0 ? c < 6 : c >= 6);
            for (const auto& [name, colour] : colours)
                monitor->setColorCode(name, colour);
            monitor->setSignal(recording.signal.get());
            monitor->setAverage(&averager_);
            monitor->setVisibleAverage(true);
            monitor->setClippingFinder(&finder_);
            monitor->setPacemakerPulses(&pulses_);
            // Made-up levels that differ between channels and take both signs: channel 5 gets 0 -
            // 0.5 = -0.5 and channel 9 gets 0.4 - 0 = 0.4.
            for (int c = 0; c < channels; ++c)
                monitor->setSTLevel(c, 0.1 * (c % 5) - 0.25 * (c % 3));
            layout->addWidget(monitor);
        }
        resize(1920, 700);
    }

private:
    TBeatAverager averager_;
    displayrecording::LimitClippingFinder finder_;
    displayrecording::PulseList pulses_;
};

// The course's stages: warm-up, six 3-minute stages of a ramp protocol
// running to exhaustion, then recovery.
double stageLoad(double seconds)
{
    // Gives the load as a share of the maximum, from 0 to 1. At 400 s, 220 / 180 + 1 is 2.2,
    // floored to 2, so the load is 2/6. The ramp ends at 1260 s, and recovery falls in a straight
    // line, to 0.5 at 1560 s and 0 from 1860 s on, where max keeps it from going negative.
    if (seconds < 180) return 0;
    if (seconds < 180 + 18 * 60) return std::floor((seconds - 180) / 180 + 1) / 6;
    return std::max(0.0, 1 - (seconds - 180 - 18 * 60) / 600);
}

// Stores only the sample times and computes each value when asked. Times are kept in seconds and
// handed out as fractions of a day, so 1800 s becomes about 0.0208. The step must be positive, or
// the constructor's loop would not end; 0.6 s gives about 6000 samples.
class Course final : public TTrendGraphic::ITrendValues {
public:
    // One sample a beat, or one every `step` seconds.
    Course(double step, double (*valueAt)(double)) : valueAt_(valueAt)
    {
        for (double t = 0; t < courseSeconds; t += step)
            times_.push_back(t);
    }
    int count() override { return static_cast<int>(times_.size()); }
    TDateTime time(int i) override { return times_[static_cast<std::size_t>(i)] / secondsPerDay; }
    double value(int i) override { return valueAt_(times_[static_cast<std::size_t>(i)]); }

private:
    std::vector<double> times_;
    double (*valueAt_)(double);
};

double heartRate(double t)
{
    // Runs from 78 at rest to 170 at full load, with a ripple of 3 either way that keeps the curve
    // from being flat within a stage.
    return 78 + 92 * stageLoad(t) + 3 * std::sin(t / 7);
}
double systolic(double t)
{
    return 125 + 50 * stageLoad(t);
}
double diastolic(double t)
{
    return 80 + 8 * stageLoad(t);
}
double stLevel(double t)
{
    return -1.6 * stageLoad(t) + 0.2 * std::sin(t / 40);
}
double stSlope(double t)
{
    return 15 + 40 * stageLoad(t) + 4 * std::sin(t / 25);
}
double mets(double t)
{
    return 1 + 13 * stageLoad(t);
}
double doubleProduct(double t)
{
    // At full load this is about 170 * 175 = 29750, close to the 30000 at the top of its panel.
    return heartRate(t) * systolic(t);
}

class Pressures final : public TMinMaxTrendGraphic::IMinMaxTrendValues {
public:
    // Gives 20 readings, one every 180 s from 0 to 3420 s. Readings 1 to 6 fall on the starts of
    // the ramp's stages, where the load has already stepped up.
    int count() override { return static_cast<int>(courseSeconds / 180); }
    TDateTime time(int i) override { return i * 180 / secondsPerDay; }
    double min(int i) override { return systolic(i * 180); }
    double max(int i) override { return diastolic(i * 180); }
};

class TrendWindow final : public QWidget {
public:
    TrendWindow()
        : heartRate_(0.6, heartRate),
          stLevel_(10, stLevel),
          stSlope_(10, stSlope),
          mets_(60, mets),
          doubleProduct_(10, doubleProduct)
    {
        auto* layout = new QGridLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(4);
        auto* pressure = new TMinMaxTrendGraphic(this);
        pressure->setTitle("PAS/PAD (mmHg)");
        pressure->setColor(0x800080);
        pressure->setValues(&pressures_);
        place(pressure, 0, 300, 50);
        layout->addWidget(pressure, 0, 0);
        // Returns the panel so that a caller can adjust what is particular to it, such as the bar
        // style or the selected time. Those calls come after place() has already updated the
        // graphic.
        const auto add = [&](const char* title, TColor colour, TTrendGraphic::ITrendValues& values, double min,
                             double max, double step, int row, int column) {
            auto* trend = new TTrendGraphic(this);
            trend->setTitle(title);
            trend->setColor(colour);
            trend->setValues(&values);
            place(trend, min, max, step);
            layout->addWidget(trend, row, column);
            return trend;
        };
        // The operator has clicked the heart rate at its peak.
        add("FC", 0xFF0000, heartRate_, 0, 200, 10, 0, 1)->setSelectedTime(1170 / secondsPerDay);
        add("Doble Producto", 0x008000, doubleProduct_, 0, 30000, 500, 1, 0)->setNumberFormat("0");
        add("Nivel ST (mm)", 0x008000, stLevel_, -5, 5, 1, 1, 1);
        add("Pendiente ST (mm/seg)", 0x008000, stSlope_, -100, 100, 10, 2, 0);
        add("METS", 0x008000, mets_, 0, 25, 5, 2, 1)->setStyle(TTrendGraphic::gsBar);
        resize(1220, 640);
    }

private:
    // Gives every panel the same hour with a mark each 300 s, so that the panels can be compared
    // in time. It is called after setValues, since it ends by updating the graphic.
    static void place(TrendPanel* trend, double min, double max, double step)
    {
        trend->setValueLimits(min, max);
        trend->setScaleInterval(300 / secondsPerDay, step);
        trend->setTimeLimits(0, courseSeconds / secondsPerDay);
        trend->updateGraphic();
    }

    // The panels hold pointers to these, so they are members and not locals of the constructor.
    Course heartRate_;
    Course stLevel_;
    Course stSlope_;
    Course mets_;
    Course doubleProduct_;
    Pressures pressures_;
};

}  // namespace

std::unique_ptr<QWidget> monitorWindow(displayrecording::Recording& recording,
                                       const std::vector<std::pair<std::string, int>>& colours)
{
    return std::make_unique<MonitorWindow>(recording, colours);
}

std::unique_ptr<QWidget> trendWindow()
{
    return std::make_unique<TrendWindow>();
}

}  // namespace livepreview
