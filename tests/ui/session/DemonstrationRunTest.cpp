// A whole test on screen along the demonstration path: a generated recording
// with its truth played by the demonstration transport through the unit and
// its source into the live window, which builds its own managers over the
// real database and drives a simulated machine on a pseudo-terminal. The
// operator works the window through Qt Test input only; afterwards the
// creator's part (status, save, close, reopen) is session-run's, as the main
// window does it, and the reopened study is checked against the recording,
// the protocol and the operator's input.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "devices/ForwardingSource.h"
#include "devices/controllers/KipMachinesController.h"
#include "displays/TrendPanel.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/SeamlessLoop.h"
#include "platform/qt/QtMainThread.h"
#include "session-run/StudyTables.h"
#include "session/ErgoManager.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/ValueArray.h"
#include "support/ModalRunner.h"
#include "support/ReplayUnitTiming.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "tools/sessionrun/MachineRun.h"
#include "tools/sessionrun/StTruth.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/session/FormSession.h"
#include "ui/session/FrameSetBloodPressure.h"
#include "ui/session/StripReportPrinter.h"

namespace demonstration_run_test {

namespace {

using Texts = std::vector<std::string>;

constexpr int kRateHz = ecgsynth::kUnitSampleRateHz;
// The replay runs this many times faster than the unit.
constexpr int kPace = 8;
// How long the window may take no signal before the run counts as stuck: a busy computer only slows it.
constexpr int kStillMs = 60000;
// The driver leaves fewer samples than this waiting for the next poll.
constexpr int kSmallestBlock = kRateHz / 15 + 1;
constexpr double kLeadInSec = 20;  // monitoring and the wait for the first beat
constexpr double kTransitionSec = 2;
constexpr double kHeartRateToleranceBpm = 2;
// The manager's heart rate follows the beats it has measured, whenever it measured them, not the clock: each beat's
// rate is that of the mean of the detector's last RR intervals, and the manager smoothes those rates at weight 0.2,
// so that the measured beats further back than these weigh under 1.5 % (under 1 bpm across the recording's largest
// rate step).
constexpr int kMeanRrIntervals = 8;
constexpr int kSmoothedBeats = 19;

class RecordingPrinter final : public StripReportPrinter {
public:
    void print(const StripPrint& strip) override { prints.push_back(strip); }
    std::vector<StripPrint> prints;
};

struct Variant {
    const char* name;
    bool unitSimulator;  // the unit simulator behind the USB driver's fake instead of the recording replayed
    int type;
    int mode;
    const SimulatedKind* machine;
    Plan plan;
    std::vector<double> systolic;  // every entry, in order
    Texts printed;                 // the prints' descriptions, in order
    Texts stageEnds;               // the events the manager marks at the stages' ends
    Texts machineActions;
};

Texts operator+(Texts first, const Texts& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Rest 40 s, two exercise stages of 45 s, recovery 35 s, unloaded; the exercise stages want readings, the first
// exercise stage and the recovery print.
const Plan kTreadmillStages = {{TErgoProtocolStage::REST, 40, 0, 0, 0},
                               {TErgoProtocolStage::EXERCISE, 45, 2.7, 10, 0},
                               {TErgoProtocolStage::EXERCISE, 45, 4.0, 12, 0},
                               {TErgoProtocolStage::RECOVERY, 35, 0, 0, 0}};
const Plan kErgometerStages = {{TErgoProtocolStage::REST, 40, 0, 0, 0},
                               {TErgoProtocolStage::EXERCISE, 45, 0, 0, 50},
                               {TErgoProtocolStage::EXERCISE, 45, 0, 0, 100},
                               {TErgoProtocolStage::RECOVERY, 35, 0, 0, 0}};

Texts ergometerActions()
{
    Texts actions = {"start"};
    for (const PlannedStage& stage : kErgometerStages)
        actions.push_back("workload " + std::to_string(TKipMachinesController::workloadValue(stage.watts)));
    return actions + Texts{"stop"};
}

Texts treadmillActions()
{
    return Texts{"check"} + trackmasterTargets(0, 0) + Texts{"start"} + trackmasterTargets(kTreadmillStages[0]) +
           trackmasterTargets(kTreadmillStages[1]) + trackmasterTargets(kTreadmillStages[2]) +
           trackmasterTargets(kTreadmillStages[3]) + Texts{"stop request", "stop"};
}

const Texts kStageEnds = {"Fin de etapa 1º Reposo", "Fin de etapa 1º Esfuerzo", "Fin de etapa 2º Esfuerzo",
                          "Fin de etapa 1º Recuperación"};

// Stage mode: rest's 0/0 at N, the two typed readings, recovery's 0/0 at its planned end - 20 s and the close's
// extra empty entry. Ramp mode records no empty reading from a command.
const Variant kTreadmill = {"Treadmill",
                            false,
                            TErgoProtocol::TREADMILL,
                            TErgoProtocol::STAGE,
                            &kTrackmaster,
                            kTreadmillStages,
                            {0, 130, 150, 0, 0},
                            {"Ambas", "Impresión automática: 1º Esfuerzo", "Impresión automática: 1º Recuperación"},
                            kStageEnds,
                            treadmillActions()};

Variant throughTheUnitSimulator(Variant variant)
{
    variant.name = "UnitSimulator";
    variant.unitSimulator = true;
    return variant;
}

const Variant kVariants[] = {
    kTreadmill,
    throughTheUnitSimulator(kTreadmill),
    {"ErgometerRamp",
     false,
     TErgoProtocol::ERGOMETER,
     TErgoProtocol::RAMP,
     &kKipErgometer,
     kErgometerStages,
     {130, 150, 0, 0},
     {"Ambas", "Impresión automática: Esfuerzo", "Impresión automática: Recuperación"},
     {"Esfuerzo", "Recuperación"},  // a ramp marks the ends of the stages that print only
     ergometerActions()},
};

// The recording: each stage at a rate of its own (the first longer by the lead-in), ST falling with the rate,
// cut to loop without a seam.
ecgsynth::SynthOptions recordingOptions(const Plan& plan)
{
    const double rates[] = {72, 105, 140, 95};
    std::vector<ecgsynth::RateCourse::Step> steps;
    for (std::size_t i = 0; i < plan.size(); ++i)
        steps.push_back({plan[i].seconds + (i == 0 ? kLeadInSec : 0), rates[i]});
    steps.push_back({8, rates[0]});
    ecgsynth::SynthOptions options;
    options.seed = 7;
    options.course = ecgsynth::RateCourse::steps(steps, kTransitionSec);
    options.st.onsetBpm = 80;
    options.st.fullBpm = 140;
    options.st.shifts = {{ecgsynth::Lead::V5, -150}, {ecgsynth::Lead::II, -100}};
    return options;
}

ecgsynth::SyntheticEcg makeRecording(const Plan& plan)
{
    const ecgsynth::SynthOptions options = recordingOptions(plan);
    ecgsynth::SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(options);
    ecgsynth::cutForSeamlessLoop(ecg, options.course);
    return ecg;
}

// The process's threads but Qt's pooled ones, which Qt keeps for a while after the paints that used them.
int threadsOfOurOwn()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        count += readFileBytes(task.path().string() + "/comm") == "Thread (pooled)\n" ? 0 : 1;
    return count;
}

// The R-wave times of the last beat the manager had measured just before and just after a reading was entered.
struct MeasuredUpTo {
    double before, after;
};

// The true beat of the looping recording at that R-wave time of a study whose signal starts at that frame.
int trueBeatAt(const ecgsynth::SyntheticEcg& ecg, int startFrame, double time)
{
    const std::int64_t sample = (startFrame + std::llround(time * kRateHz)) % ecg.sampleCount;
    const ecgsynth::BeatTruth* beat = sttruth::trueBeatNear(ecg, sample, sttruth::kBeatMatchSec);
    return beat == nullptr ? -1 : static_cast<int>(beat - ecg.beats.data());
}

// The lowest and highest true rate, each of its beat's own RR interval, over the RR intervals that the manager's
// heart rate followed when the reading was entered.
std::optional<std::pair<double, double>> trueRatesMeasured(const ecgsynth::SyntheticEcg& ecg, int startFrame,
                                                           MeasuredUpTo measured)
{
    const int first = trueBeatAt(ecg, startFrame, measured.before);
    const int last = trueBeatAt(ecg, startFrame, measured.after);
    if (first < 0 || last < 0) return std::nullopt;
    const int beats = static_cast<int>(ecg.beats.size());
    const int count = (last - first + beats) % beats + kSmoothedBeats + kMeanRrIntervals - 1;
    double lowest = 1000, highest = 0;
    for (int i = 0; i < count; ++i) {
        const ecgsynth::BeatTruth& beat = ecg.beats[static_cast<std::size_t>((last - i + beats) % beats)];
        // The loop's first beat has no interval of its own; the rate course at it is the one before it.
        const double rate = beat.rrMs > 0 ? 60000 / beat.rrMs : beat.bpm;
        lowest = std::min(lowest, rate);
        highest = std::max(highest, rate);
    }
    return std::pair{lowest, highest};
}

// Between the acquisition source and the window's driver: lets through the samples of each start up to a limit and
// holds the rest back, so that the operator acts at a chosen moment of the recording, with the recording standing
// still meanwhile, however far behind the replay a busy computer left the window. Open until a limit is set.
class GatedSource final : public ForwardingSource {
public:
    using ForwardingSource::ForwardingSource;

    // Any thread: the samples of the present start let through at most.
    void openUpTo(long long samples) { limit_ = samples; }
    long long limit() const { return limit_; }
    // The samples let through since the last start.
    long long passed() const { return passed_; }

    int start() override
    {
        passed_ = 0;
        return ForwardingSource::start();
    }
    int available() override { return std::min<long long>(ForwardingSource::available(), room()); }
    int read(char* dst, int n) override
    {
        const int bytes = ForwardingSource::read(dst, static_cast<int>(std::min<long long>(n, room())));
        passed_ += bytes / sampleBytes();
        return bytes;
    }

private:
    long long room() const { return std::max(0LL, limit_ - passed_) * sampleBytes(); }

    std::atomic<long long> limit_{std::numeric_limits<long long>::max() / 64};
    std::atomic<long long> passed_{0};
};

// The operator: Qt Test input on the window, as a person at it would give it, timed by the recording's clock: each
// input comes at the moment of the recording it waits for, with the recording held there.
class Operator {
public:
    Operator(TFormSession& window, const TErgoStudy& study, RecordingPrinter& printer, GatedSource& gate)
        : window_(window), study_(study), printer_(printer), gate_(gate)
    {
    }

    // The times (the recording's, just before and just after) of each stage command the operator gave.
    struct Command {
        double before, after;
    };
    std::vector<Command> commands;
    // Of each typed reading, in order.
    std::vector<MeasuredUpTo> readingBeats;

    void run(bool rampMode)
    {
        ASSERT_TRUE(waitWhilePlaying([&] { return !child<QLabel>("panelWaitMessage")->isVisible(); }));
        // The test's run starts held: it plays only as far as the operator lets it.
        gate_.openUpTo(0);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        ASSERT_TRUE(playUntil([&] { return manager().isRecording(); }, kRateHz)) << "no first beat";
        automaticSt = manager().isAutomaticST();
        calipers = {manager().getIsoOffset() * 1000 / kRateHz, manager().getSTOffset() * 1000 / kRateHz};

        // The display controls while resting: the low-pass filter, the zoom, the strip's lead and the time scale.
        ASSERT_TRUE(waitForTime(3));
        for (const char* name : {"checkFilterLowPass", "btZoomIn", "btZoomOut", "checkFilterLowPass"})
            QTest::mouseClick(child<QToolButton>(name), Qt::LeftButton);
        for (const char* name : {"comboEcgDisplayChannel", "cbTimeScale"}) {
            auto* combo = child<QComboBox>(name);
            const int before = combo->currentIndex();
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Down);
            EXPECT_NE(combo->currentIndex(), before) << name;
        }
        // Back to the monitor, so that the window's keys reach the window.
        QTest::mouseClick(child<QWidget>("ecgDisplay1"), Qt::LeftButton);
        // N 25 s before the end of the rest stage, which wants no reading.
        ASSERT_TRUE(waitForTime(15));
        stageKey(Qt::Key_N);

        // Each exercise stage's reading when the pane asks for it; two events marked in the first.
        ASSERT_NO_FATAL_FAILURE(typeReading("130", "85", "bien"));
        const double firstExercise = commands.back().after;
        ASSERT_TRUE(waitForTime(firstExercise + 30));
        mark([&] { press(Qt::Key_Space); }, 0, "Dolor precordial");
        ASSERT_TRUE(waitForTime(firstExercise + 33));
        TrendPanel* trend = child<TrendPanel>("trendGraphicBPM");
        const QPoint at(trend->paintBox()->width() * 3 / 4, trend->paintBox()->height() / 2);
        QTest::mouseClick(trend->paintBox(), Qt::LeftButton, {}, at);  // a point of the trend selected
        ASSERT_GT(trend->selectedTime(), 0);
        mark([&] { QTest::mouseDClick(trend->paintBox(), Qt::LeftButton, {}, at); }, 2, "Ambas");
        ambasStart = trend->selectedTime() * 86400 - 5;

        // The first exercise stage ends by its plan; R in the second once its reading is in.
        const double secondExercise = firstExercise + 45;
        ASSERT_NO_FATAL_FAILURE(typeReading("150", "90", ""));
        ASSERT_TRUE(waitForTime(secondExercise + 30));
        stageKey(Qt::Key_R);
        ASSERT_EQ(label("lbStage"), rampMode ? "Recuperación" : "1º Recuperación");

        // Esc once the recovery stage's time has run out, and Yes.
        ASSERT_TRUE(waitForTime(commands.back().after + 36));
        ScriptedNotifier question(
            {ExpectedBox("¿Desea finalizar el protocolo?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención")});
        const double before = manager().getTime();
        press(Qt::Key_Escape);
        commands.push_back({before, manager().getTime()});
        EXPECT_FALSE(window_.isVisible());
        EXPECT_FALSE(manager().isRecording());
    }

    double ambasStart = 0;
    // How the test's manager measured ST.
    bool automaticSt = true;
    sttruth::Calipers calipers;

private:
    template <class T>
    T* child(const char* name) const
    {
        T* found = window_.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    TErgoManager& manager() const { return *window_.getManager(); }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    // The window's own signal, where the driver appends what the gate let through.
    long long windowSamples() const { return window_.getManager()->getSignal()->getSampleCount(); }
    // Runs the window's events until done, false once the window took no signal for kStillMs.
    bool waitWhilePlaying(const std::function<bool()>& done) const
    {
        long long samples = windowSamples();
        auto still = std::chrono::steady_clock::now();
        while (!done()) {
            if (windowSamples() != samples) {
                samples = windowSamples();
                still = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - still > std::chrono::milliseconds(kStillMs)) {
                return false;
            }
            QTest::qWait(1);
        }
        return true;
    }
    // Lets the recording play until the moment holds, at most step samples at a time, each held until the window has
    // taken every block the driver takes of it.
    bool playUntil(const std::function<bool()>& reached, const std::function<long long()>& step)
    {
        while (!reached()) {
            gate_.openUpTo(windowSamples() + step());
            if (!waitWhilePlaying([&] {
                    return windowSamples() == gate_.passed() && gate_.limit() - gate_.passed() < kSmallestBlock;
                }))
                return false;
        }
        return true;
    }
    bool playUntil(const std::function<bool()>& reached, long long step)
    {
        return playUntil(reached, [step] { return step; });
    }
    bool waitForTime(double seconds)
    {
        return playUntil([&] { return manager().getTime() >= seconds; },
                         [&] { return std::llround((seconds - manager().getTime()) * kRateHz) + kSmallestBlock; });
    }
    void press(Qt::Key key)
    {
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window_;
        QTest::keyClick(target, key);
    }
    void stageKey(Qt::Key key)
    {
        const double before = manager().getTime();
        press(key);
        commands.push_back({before, manager().getTime()});
    }
    void typeReading(const char* systolic, const char* diastolic, const char* comment)
    {
        auto* pane = window_.findChild<TFrameSetBloodPressure*>();
        ASSERT_TRUE(playUntil([&] { return pane->isVisible(); }, kRateHz)) << "no reading asked for";
        QTest::keyClicks(pane->edPAS, systolic);
        QTest::keyClicks(pane->edPAD, diastolic);
        QTest::keyClicks(pane->edComment, comment);
        // The beats are measured on this thread, between the input events.
        const double before = lastMeasuredBeat();
        QTest::keyClick(pane->edComment, Qt::Key_Return);
        readingBeats.push_back({before, lastMeasuredBeat()});
        EXPECT_FALSE(pane->isVisible());
    }
    // The R-wave time of the last valid beat recorded, which the manager measured as it recorded it.
    double lastMeasuredBeat() const
    {
        const TBeatList& beats = *study_.getBeatList();
        TBeat beat;
        for (int i = beats.getCount() - 1; i >= 0; --i)
            if (beats.getBeat(i, beat) && beat.isValid()) return sessionrun::rWaveTime(beat);
        ADD_FAILURE() << "no beat measured before the reading";
        return 0;
    }
    // The editor's action chosen among its radio buttons and the description typed, then OK.
    void mark(const std::function<void()>& input, int action, const char* description)
    {
        const std::size_t prints = printer_.prints.size();
        ModalRunner<TFormEventEditor> runner([&](TFormEventEditor& editor) {
            EXPECT_TRUE(editor.rgAction->isVisible());
            const auto buttons = editor.rgAction->findChildren<QRadioButton*>();
            ASSERT_GT(buttons.size(), action);
            QTest::mouseClick(buttons[action], Qt::LeftButton);
            editor.comboHistorial->setCurrentText(description);
            QTest::mouseClick(editor.findChild<QPushButton*>("btOK"), Qt::LeftButton);
        });
        input();
        EXPECT_TRUE(runner.answered()) << description;
        EXPECT_EQ(printer_.prints.size(), prints + (action == 0 ? 0 : 1)) << description;
    }

    TFormSession& window_;
    const TErgoStudy& study_;
    RecordingPrinter& printer_;
    GatedSource& gate_;
};

class DemonstrationRunTest : public MachineRun, public ::testing::WithParamInterface<Variant> {
protected:
    const Variant& variant() const { return GetParam(); }

    void saveProtocol()
    {
        TErgoProtocol protocol;
        protocol.setName("Demostración");
        protocol.setType(variant().type);
        protocol.setMode(variant().mode);
        protocol.setAutoPrint(true);
        appendStages(protocol, variant().plan);
        for (int i = 0; i < protocol.getStageCount(); ++i) {
            TErgoProtocolStage& stage = protocol.getStage(i);
            stage.setTakeBP(stage.getPhase() == TErgoProtocolStage::EXERCISE);
            stage.setPrintStage(i == 1 || i == 3);
        }
        database_->saveProtocol("Demostración", protocol);
        database_ = nullptr;
    }

    // The test in the window over the recording, session-run around it; what it printed.
    Printed runOnScreen(const std::string& recording, const MachineOnPort& machine)
    {
        std::vector<std::string> options = {"--data",     home_.path(),   "--speed",      std::to_string(kPace),
                                            "--protocol", "Demostración", "--controller", variant().machine->typeName,
                                            "--port",     machine.port(), "--beats-out",  home_.file("beats.txt")};
        if (variant().unitSimulator) options.insert(options.begin(), "--unit-sim");
        options.push_back(recording);
        sessionrun::RunHooks hooks;
        if (!variant().unitSimulator) hooks.unitTiming = kReplayUnitTiming;
        hooks.testOperator = [&](Source& source, TErgoStudy& study, const TErgoProtocol& protocol,
                                 TErgoDatabase& database, std::unique_ptr<MachineWorker> worker,
                                 const std::atomic<bool>&) {
            QtMainThread mainThread;
            setMainThread(&mainThread);
            Notifier& previous = notifier();
            ergoDatabase = &database;
            {
                TFormEventEditor editor(nullptr);
                GatedSource gate(source);
                auto window = std::make_unique<TFormSession>(
                    nullptr, &gate, &study, protocol, std::move(worker),
                    SessionWindows{nullptr, [] { return QSize(1920, 1080); }, &editor, &printer_, nullptr});
                window->show();
                window->activateWindow();
                Operator person(*window, study, printer_, gate);
                person.run(variant().mode == TErgoProtocol::RAMP);
                commands_ = person.commands;
                readingBeats_ = person.readingBeats;
                ambasStart_ = person.ambasStart;
                automaticSt_ = person.automaticSt;
                calipers_ = person.calipers;
                window = nullptr;  // the creator deletes the window before the acquisition chain goes
            }
            ergoDatabase = nullptr;
            setNotifier(&previous);
            setMainThread(nullptr);
        };
        std::ostringstream out, err;
        status_ = sessionrun::runTest(sessionrun::parseCommandLine(options), out, err, hooks);
        err_ = err.str();
        database_ = std::make_unique<TVclErgoDatabase>(clock_);
        return Printed(out.str());
    }

    RecordingPrinter printer_;
    std::vector<Operator::Command> commands_;
    std::vector<MeasuredUpTo> readingBeats_;
    double ambasStart_ = 0;
    bool automaticSt_ = true;
    sttruth::Calipers calipers_;
    int status_ = -1;
    std::string err_;
};

TEST_P(DemonstrationRunTest, TheOperatorsInputEndsUpInTheStudyWholeAndOnce)
{
    writeWindowTestSettings();
    saveProtocol();
    const ecgsynth::SyntheticEcg ecg = makeRecording(variant().plan);
    const std::string stream = ecg.unitStream(ErgoDevice::DEVICE_ID);
    const std::string recording = home_.file("generated.bin");
    std::ofstream(recording, std::ios::binary) << stream;
    MachineOnPort machine(*variant().machine);
    const int threadsBefore = threadsOfOurOwn();
    TraceLines trace;

    const Printed printed = runOnScreen(recording, machine);
    ASSERT_EQ(status_, 0) << err_;
    // A thread just joined may stay listed for a moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadsOfOurOwn() <= threadsBefore; }, 2000));
    EXPECT_EQ(printed.values.at("END"), "completed");
    EXPECT_NE(readFileBytes(home_.file("registry.ini")).find("\\FormSession]"), std::string::npos);

    TErgoStudy* study = database_->openStudy(std::stoi(printed.values.at("study")));
    ASSERT_NE(study, nullptr);
    // The signal is the recording's leads from the recording's start on.
    const std::optional<int> startFrame = loopStart(*study->getSignal(), derivedLeads(stream));
    ASSERT_TRUE(startFrame.has_value());

    // The stages ran as planned or as commanded, within the block that reached the moment.
    const TErgoProtocol& run = *study->getProtocol();
    const Plan& plan = variant().plan;
    ASSERT_EQ(run.getStageCount(), static_cast<int>(plan.size()));
    ASSERT_EQ(commands_.size(), 3u);  // N, R and Esc
    const double block = 0.1 * kPace;
    // A stage ends by its plan at the first block that reaches its planned seconds from its start's whole second.
    const Operator::Command* commanded[] = {&commands_[0], nullptr, &commands_[1], &commands_[2]};
    double start = 0;
    TErgoProtocol planned;
    planned.setType(variant().type);
    appendStages(planned, plan);
    for (int i = 0; i < run.getStageCount(); ++i) {
        SCOPED_TRACE("stage " + std::to_string(i));
        const double end = start + run.getStage(i).getDuration();
        const double from =
            commanded[i] ? commanded[i]->before : std::floor(start) + plan[static_cast<std::size_t>(i)].seconds;
        const double to = commanded[i] ? commanded[i]->after : from;
        EXPECT_GE(end, from);
        EXPECT_LE(end, to + block);
        start = end;
        // The study file keeps six significant digits.
        const double mets = planned.computeMets(nullptr, i);
        EXPECT_NEAR(study->getResultSet()->metsPerStage().getValue(i), mets, 5e-6 * mets);
    }

    // Once the averager holds only beats of one rate, every beat reads the recording's ST at the calipers.
    ASSERT_FALSE(automaticSt_);
    const ecgsynth::RateCourse course = recordingOptions(plan).course;
    std::vector<double> worst(sttruth::kLeads);
    int settledBeats = 0;
    for (const sttruth::RecordedBeat& beat : sttruth::readBeats(home_.file("beats.txt"))) {
        const std::int64_t fiducial = (*startFrame + std::llround(beat.time * kRateHz)) % ecg.sampleCount;
        if (!sttruth::settled(course, ecg, fiducial)) continue;
        ++settledBeats;
        const ecgsynth::BeatTruth* truth = sttruth::trueBeatNear(ecg, fiducial, sttruth::kBeatMatchSec);
        ASSERT_NE(truth, nullptr) << "beat at " << beat.time << " s";
        for (int lead = 0; lead < sttruth::kLeads; ++lead) {
            const double error =
                beat.st[static_cast<std::size_t>(lead)] - sttruth::caliperTruthMm(ecg, truth->sample, lead, calipers_);
            double& w = worst[static_cast<std::size_t>(lead)];
            if (!(std::abs(error) <= std::abs(w))) w = error;
        }
    }
    EXPECT_GT(settledBeats, 0);
    for (int lead = 0; lead < sttruth::kLeads; ++lead) {
        const std::string name(ecgsynth::leadName(static_cast<ecgsynth::Lead>(lead)));
        std::printf("ST %-4s worst error %+.3f mm\n", name.c_str(), worst[static_cast<std::size_t>(lead)]);
        EXPECT_LE(std::abs(worst[static_cast<std::size_t>(lead)]), sttruth::kToleranceMm) << name;
    }

    // The readings in stage order, each typed one with the heart rate the recording had at the beats measured by its
    // moment, however late the computer measured them.
    TErgoResultSet& results = *study->getResultSet();
    const std::vector<double>& systolic = variant().systolic;
    ASSERT_EQ(results.sysBpPerStage().getCount(), static_cast<int>(systolic.size()));
    std::size_t typedReading = 0;
    for (int r = 0; r < static_cast<int>(systolic.size()); ++r) {
        EXPECT_EQ(results.sysBpPerStage().getValue(r), systolic[static_cast<std::size_t>(r)]) << r;
        if (systolic[static_cast<std::size_t>(r)] == 0) continue;
        ASSERT_LT(typedReading, readingBeats_.size());
        const auto rates = trueRatesMeasured(ecg, *startFrame, readingBeats_[typedReading++]);
        ASSERT_TRUE(rates.has_value()) << "reading " << r << ": its last beat is no true one";
        EXPECT_GE(results.bpmPerStage().getValue(r), rates->first - kHeartRateToleranceBpm) << r;
        EXPECT_LE(results.bpmPerStage().getValue(r), rates->second + kHeartRateToleranceBpm) << r;
    }

    // The stage-end events and the two marked ones; the prints with their strip starts.
    const TErgoEventList& events = *study->getEventList();
    Texts descriptions;
    for (int e = 0; e < events.getCount(); ++e)
        descriptions.push_back(events.getEvent(e)->getDescription());
    const Texts marked = {"Dolor precordial", "Ambas"};
    Texts stageEnds;
    std::copy_if(descriptions.begin(), descriptions.end(), std::back_inserter(stageEnds),
                 [&](const std::string& d) { return std::find(marked.begin(), marked.end(), d) == marked.end(); });
    EXPECT_EQ(stageEnds, variant().stageEnds);
    for (const std::string& description : marked)
        EXPECT_EQ(std::count(descriptions.begin(), descriptions.end(), description), 1) << description;
    Texts prints;
    for (const StripPrint& print : printer_.prints)
        prints.push_back(print.description);
    EXPECT_EQ(prints, variant().printed);
    if (printer_.prints.size() == 3) {
        EXPECT_NEAR(printer_.prints[0].stripStart, ambasStart_, 1e-6);
        // An automatic print starts 5 s before its stage's end event, which lies 11 s before the stage's end.
        const auto stageEnd = [&](int stage) {
            double end = 0;
            for (int j = 0; j <= stage; ++j)
                end += run.getStage(j).getDuration();
            return end;
        };
        EXPECT_NEAR(printer_.prints[1].stripStart, stageEnd(1) - 11 - 5, 1e-3);
        EXPECT_NEAR(printer_.prints[2].stripStart, stageEnd(3) - 11 - 5, 1e-3);
    }

    // The machine took each stage's targets in order, and stopped once.
    Texts actions;
    for (const SimulatedTreadmill::LogEntry& entry : machine.machine().log())
        actions.push_back(entry.action);
    EXPECT_EQ(actions, variant().machineActions);

    Texts window;
    for (const std::string& line : trace.texts())
        if (line.find("fSession") != std::string::npos) window.push_back(line);
    const Texts expected = {"Click fSession.btStart",     "fSession.protocolStart",
                            "Teclado fSession.n",         "Click fSession.btNextStage",
                            "Teclado fSession.VK_SPACE",  "DobleClick fSession.trendGraphicBPM para agregar evento",
                            "Teclado fSession.r",         "Click fSession.btRecovery",
                            "Teclado fSession.VK_ESCAPE", "fSession.OnClose",
                            "fSession.protocolEnd"};
    auto next = window.begin();
    for (const std::string& line : expected) {
        next = std::find(next, window.end(), line);
        EXPECT_NE(next, window.end()) << line;
        if (next == window.end()) break;
    }
    database_->closeStudy(study);
}

INSTANTIATE_TEST_SUITE_P(Runs, DemonstrationRunTest, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.name; });

}  // namespace

}  // namespace demonstration_run_test
