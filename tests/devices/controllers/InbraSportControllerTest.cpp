/*
 * Drives the InbraSport controllers over a pseudo-terminal with a simulated machine reading the
 * other end. A started controller keeps sending three-byte frames with the current speed and
 * elevation, and stop sends standstill and then a single stop byte. The tests set targets on the
 * controller, then read what the simulator received, what its belt does and what the trace log
 * gained. The sender runs alongside the test, so a frame in flight may still hold older values and
 * checks wait for fresh ones. Each fixture test uses shortened default timing, which the fixture
 * puts back afterwards.
 */
#include "devices/controllers/InbraSportController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ControllerTrace.h"
#include "devices/Eventually.h"
#include "platform/Exception.h"
#include "platform/PseudoTerminal.h"
#include "support/ShortTiming.h"
#include "treadmill-sim/SimulatedInbraSport.h"

namespace inbra_sport_controller_test {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Received = SimulatedInbraSport::Received;

// Serves both as the factory's default while a fixture lives and as the timing of the controllers
// constructed directly, so both kinds run at the same pace.
constexpr ControllerTiming kQuick = shortTiming(20, {5, 60, 5, 60}, 10);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Steps of the speed byte per km/h. The byte is km/h times the factor, cut to a whole number, plus
// one: 6 km/h gives 6 * 15 + 1 = 91 here and 6 * 10 + 1 = 61 on the ergometer. The simulator must
// be given the factor of the kind under test, or its belt speed will not match the target.
constexpr int kTreadmillFactor = 15;
constexpr int kErgometerFactor = 10;

long long msSince(Clock::time_point start)
{
    // The cast drops fractions, so 19.9 ms counts as 19 and a lower bound of 20 is not met early.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool isStandstill(const Received& received)
{
    // The stop byte is excluded first, so an entry that records it never passes for a standstill
    // frame.
    return !received.stop && received.speedValue == TInbraSportThread::kStandstillSpeed &&
           received.elevationValue == TInbraSportThread::kStandstillElevation;
}

// The factory's controllers, made with the short timing.
class InbraSportControllerTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so saved_ already holds the earlier
    // default when it is replaced.
    InbraSportControllerTest() { setDefaultControllerTiming(kQuick); }
    ~InbraSportControllerTest() override { setDefaultControllerTiming(saved_); }

    // Opens the port at once and throws if it is missing or in use. The factory takes no timing
    // argument, so the controller gets the default that the fixture set. Only one controller at a
    // time can hold the fixture's port.
    std::unique_ptr<TErgoController> create(const char* kind)
    {
        return std::unique_ptr<TErgoController>(TErgoController::createController(kind, pty_.slavePath().c_str()));
    }

    // The last of two frames received from now on: the first may have been built before the caller's change.
    static Received nextFrame(SimulatedInbraSport& machine)
    {
        machine.clearReceived();
        // An EXPECT rather than an ASSERT, since an ASSERT cannot return from a function that
        // yields a value. The long limit matters only when frames have stopped.
        EXPECT_TRUE(machine.waitForReceived(2, 60s));
        const std::vector<Received> received = machine.received();
        // After a failed wait the list may be empty, and back() on an empty vector is undefined,
        // so a default entry is returned instead.
        return received.empty() ? Received{} : received.back();
    }

    // What arrives within a few frame periods, once what was already sent has been read.
    static std::vector<Received> arrivingSoon(SimulatedInbraSport& machine)
    {
        // Gives the simulator time to read bytes already under way, which would otherwise be
        // counted as new arrivals.
        std::this_thread::sleep_for(50ms);
        machine.clearReceived();
        // A sender still running would deliver several frames in six periods, so an empty result
        // shows that it has ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(6 * kQuick.framePeriodMs));
        return machine.received();
    }

    void unplug(SimulatedInbraSport& machine)
    {
        // The simulator works on the master's descriptor, so it is switched off before that
        // descriptor is closed. The fixture's port cannot be used again in the same test.
        machine.switchOff();
        pty_.closeMaster();
    }

    // Marks the end of the log when the fixture is built, so the counts below cover only lines
    // written during this test.
    TraceSince trace_;
    PseudoTerminal pty_;
    const ControllerTiming saved_ = defaultControllerTiming();
};

TEST(InbraSportEncodingTest, TargetsBecomeTheFrameBytesNeverWrapped)
{
    struct Speed {
        double kmPerHour;
        int treadmill, ergometer;
    };
    // Fractions are cut, not rounded: 2.3 * 15 + 1 = 35.5 gives 35, and 16.9 * 15 + 1 = 254.5
    // gives 254. On the ergometer 25.4 * 10 + 1 = 255 is the last value that fits. Negative speeds
    // and NaN give 1, the value for 0 km/h, so a bad number can never set the belt moving.
    for (const Speed& c : {Speed{6, 91, 61}, Speed{0, 1, 1}, Speed{2.3, 35, 24}, Speed{16.9, 254, 170},
                           // One byte holds no more: 17 km/h would wrap to 0 km/h on a treadmill.
                           Speed{17, 255, 171}, Speed{40, 255, 255}, Speed{25.4, 255, 255}, Speed{1e12, 255, 255},
                           Speed{kInfinity, 255, 255}, Speed{-5, 1, 1}, Speed{kNaN, 1, 1}, Speed{-kInfinity, 1, 1}}) {
        SCOPED_TRACE(c.kmPerHour);
        // The second argument is the model, as the factory test below reports it: 1 and 2 are the
        // treadmills and share a scale, 0 is the ergometer.
        EXPECT_EQ(TInbraSportThread::speedValue(c.kmPerHour, 1), c.treadmill);
        EXPECT_EQ(TInbraSportThread::speedValue(c.kmPerHour, 2), c.treadmill);
        EXPECT_EQ(TInbraSportThread::speedValue(c.kmPerHour, 0), c.ergometer);
    }
    struct Elevation {
        double percent;
        int value;
    };
    // Elevation goes in half-percent steps without the added one: 7.5 gives 15, and 2.3 gives 4.6,
    // cut to 4. The byte is full at 127.5 %, so 128 stays at 255, while negative values and NaN
    // give 0.
    for (const Elevation& c : {Elevation{7.5, 15}, Elevation{2.3, 4}, Elevation{0, 0}, Elevation{127.5, 255},
                               Elevation{128, 255}, Elevation{-3, 0}, Elevation{kNaN, 0}, Elevation{kInfinity, 255}}) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(TInbraSportThread::elevationValue(c.percent), c.value);
    }
}

TEST_F(InbraSportControllerTest, TheFactoryMakesTheFourKindsWithTheirTypesAndModels)
{
    struct Kind {
        const char* name;
        int type, model;
    };
    SimulatedInbraSport machine(pty_.masterFd(), kTreadmillFactor);
    // The names are matched in any capitals. Each controller is destroyed at the end of its round,
    // which frees the port for the next one.
    for (const Kind& kind : {Kind{"inbraSportTreadmillClassic", TErgoController::kTreadmill, 1},
                             Kind{"INBRASPORTTREADMILLATL", TErgoController::kTreadmill, 1},
                             Kind{"inbrasporttreadmillsuperatl", TErgoController::kTreadmill, 2},
                             Kind{"inbraSportCicloErgometer", TErgoController::kCycleErgometer, 0}}) {
        SCOPED_TRACE(kind.name);
        const auto controller = create(kind.name);
        EXPECT_NE(dynamic_cast<TInbraSportController*>(controller.get()), nullptr);
        EXPECT_EQ(controller->getType(), kind.type);
        EXPECT_EQ(controller->model(), kind.model);
    }
    // Made and destroyed without a start: nothing reached the machine.
    EXPECT_TRUE(machine.received().empty());
    // One opening line per kind shows that construction opens the port, although nothing is sent
    // until a start.
    EXPECT_EQ(occurrences(trace_.text(), "Puerto abierto con exito (" + pty_.slavePath() + ")"), 4u);
}

TEST_F(InbraSportControllerTest, PortsMissingOrInUseFailConstructionAndAreFreeAgain)
{
    try {
        TInbraSportController controller("/dev/no-such-inbrasport", kQuick);
        FAIL() << "created";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Error del puerto /dev/no-such-inbrasport : No existe el archivo o la carpeta");
    }
    const std::string trace = trace_.text();
    EXPECT_NE(trace.find("Error abriendo el puerto. INVALID_HANDLE_VALUE (-1)"), std::string::npos);
    EXPECT_NE(trace.find("Error del puerto /dev/no-such-inbrasport : No existe el archivo o la carpeta"),
              std::string::npos);

    // The holder keeps the port open, so a second controller on the same path must throw. Once the
    // holder is gone the same call succeeds.
    auto holder = create("inbraSportTreadmillATL");
    EXPECT_THROW(create("inbraSportTreadmillATL"), Exception);
    holder.reset();
    EXPECT_NO_THROW(create("inbraSportTreadmillATL"));
}

TEST_F(InbraSportControllerTest, FramesCarryTheTargetsAsTheMachineReadsThem)
{
    struct Case {
        const char* kind;
        int factor;
        const char* name;
        double value;
        int speedValue, elevationValue;
    };
    // Each case sets one target and expects the other byte to stay at 0, so a target must not
    // disturb its neighbour. A speed of 0 km/h is sent as 1, which tells it apart from the 0 of a
    // speed that was never set.
    for (const Case& c : {Case{"inbraSportTreadmillATL", kTreadmillFactor, "speed", 6, 91, 0},
                          Case{"inbraSportTreadmillClassic", kTreadmillFactor, "SPEED", 0, 1, 0},
                          Case{"inbraSportTreadmillSuperATL", kTreadmillFactor, "speed", 17, 255, 0},
                          Case{"inbraSportTreadmillATL", kTreadmillFactor, "speed", 40, 255, 0},
                          Case{"inbraSportCicloErgometer", kErgometerFactor, "Speed", 6, 61, 0},
                          Case{"inbraSportTreadmillATL", kTreadmillFactor, "incline", 7.5, 0, 15},
                          Case{"inbraSportTreadmillATL", kTreadmillFactor, "INCLINE", 2.3, 0, 4}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name + " " + std::to_string(c.value));
        // Declared before the controller and so destroyed after it: the machine is still reading
        // while the controller shuts down.
        SimulatedInbraSport machine(pty_.masterFd(), c.factor);
        const auto controller = create(c.kind);
        ASSERT_TRUE(controller->start());
        // Before the first target the frame carries 0 and 0.
        const Received first = nextFrame(machine);
        EXPECT_EQ(first.speedValue, 0);
        EXPECT_EQ(first.elevationValue, 0);

        ASSERT_TRUE(controller->setParam(c.name, c.value));
        const Received frame = nextFrame(machine);
        EXPECT_FALSE(frame.stop);
        EXPECT_EQ(frame.speedValue, c.speedValue);
        EXPECT_EQ(frame.elevationValue, c.elevationValue);
        EXPECT_EQ(machine.strayBytes(), 0u);
    }
}

TEST_F(InbraSportControllerTest, FramesFollowOneAnotherAtTheFramePeriod)
{
    // Arrival times bunch up whenever the machine's reader is held up, so the bound is on how many frames can have
    // been sent by a moment, not on the gaps between them.
    SimulatedInbraSport machine(pty_.masterFd(), kTreadmillFactor);
    const auto controller = create("inbraSportTreadmillATL");
    // Taken before the start, so the time the start itself needs counts as elapsed and can only
    // loosen the upper bound.
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(controller->start());
    constexpr int kPeriods = 30;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPeriods * kQuick.framePeriodMs));
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count();
    const auto received = static_cast<long>(machine.received().size());
    // One frame may leave at once and one more after each full period: at a period of 10 ms, 304
    // ms would allow 30 + 1 = 31 frames.
    EXPECT_LE(received, elapsedMs / kQuick.framePeriodMs + 1) << "faster than one frame per period";
    // The count runs from the start, and half the periods is enough, so a slow computer passes
    // while a sender that died early does not.
    ASSERT_TRUE(machine.waitForReceived(kPeriods / 2, 5s)) << "the frames stopped";
}

TEST_F(InbraSportControllerTest, TargetsTheMachineCannotTakeAreRefusedSoTheOperatorDrivesIt)
{
    SimulatedInbraSport machine(pty_.masterFd(), kErgometerFactor);
    const auto controller = create("inbraSportCicloErgometer");
    EXPECT_TRUE(controller->check());
    ASSERT_TRUE(controller->start());
    ASSERT_TRUE(controller->setParam("speed", 3));
    for (const char* name : {"workload", "WORKLOAD", "velocidad", ""}) {
        SCOPED_TRACE(name);
        // A refused name must return false and leave the targets alone: the frame read below still
        // carries 3 * 10 + 1 = 31 from the accepted speed.
        EXPECT_FALSE(controller->setParam(name, 100));
    }
    EXPECT_FALSE(controller->setParam(nullptr, 100));
    // This kind answers false to apply even while its sender runs. That does not mean a lost
    // target, since accepted values travel in the next frames without it.
    EXPECT_FALSE(controller->apply());
    const Received frame = nextFrame(machine);
    EXPECT_EQ(frame.speedValue, 31);
    EXPECT_EQ(frame.elevationValue, 0);
}

TEST_F(InbraSportControllerTest, StopSendsStandstillThenTheStopByteAndNoFrameAfterIt)
{
    SimulatedInbraSport machine(pty_.masterFd(), kTreadmillFactor);
    const auto controller = create("inbraSportTreadmillATL");
    ASSERT_TRUE(controller->start());
    ASSERT_TRUE(controller->setParam("speed", 6));
    ASSERT_TRUE(controller->setParam("incline", 5));
    ASSERT_EQ(nextFrame(machine).speedValue, 91);
    ASSERT_TRUE(machine.belt().moving());

    // Drops the running frames received so far, so that the sequence examined below starts about
    // when the stop is called.
    machine.clearReceived();
    const auto start = Clock::now();
    EXPECT_TRUE(controller->stop());
    // The accepted try is followed by its pause too.
    EXPECT_GE(msSince(start), kQuick.pauseMs);
    ASSERT_TRUE(machine.waitForReceived(2, 2s));
    const std::vector<Received> sequence = machine.received();

    // Frames built before the stop may still carry the running values; then standstill frames, the stop byte once,
    // and standstill frames only.
    const auto stopByte = std::find_if(sequence.begin(), sequence.end(), [](const Received& r) { return r.stop; });
    // Has to end the test on failure, because the loop below starts one past this position.
    ASSERT_NE(stopByte, sequence.end());
    EXPECT_EQ(std::count_if(sequence.begin(), sequence.end(), [](const Received& r) { return r.stop; }), 1);
    for (auto frame = stopByte + 1; frame != sequence.end(); ++frame)
        EXPECT_TRUE(isStandstill(*frame));
    // Guards the step back on the next line, which would leave the vector if the stop byte had
    // come first.
    ASSERT_NE(stopByte, sequence.begin());
    // The frame directly before the stop byte must already be at standstill, so the belt is told
    // to slow down before it is told to stop.
    EXPECT_TRUE(isStandstill(*(stopByte - 1)));
    for (auto frame = sequence.begin(); frame != stopByte; ++frame)
        EXPECT_TRUE(isStandstill(*frame) || frame->speedValue == 91);
    EXPECT_FALSE(machine.belt().moving());
    EXPECT_NE(trace_.text().find("Envio comando [0xAA]. OK"), std::string::npos);

    // The sender has ended.
    EXPECT_TRUE(arrivingSoon(machine).empty());
    EXPECT_FALSE(machine.belt().moving());
}

TEST_F(InbraSportControllerTest, AStopByteThatNeverLeavesFailsAfterItsTries)
{
    SimulatedInbraSport machine(pty_.masterFd(), kTreadmillFactor);
    const auto controller = create("inbraSportTreadmillATL");
    ASSERT_TRUE(controller->start());
    ASSERT_TRUE(controller->setParam("speed", 6));
    ASSERT_TRUE(machine.waitForReceived(1, 2s));
    unplug(machine);
    // The sender goes on, tracing each frame that fails: counted, as a busy computer may send fewer in a while.
    EXPECT_TRUE(eventually([&] {
        return occurrences(trace_.text(), "Error. Escritura invalida. bytes esperados: 3, bytes escritos: 0") >= 2;
    }));

    const auto start = Clock::now();
    // The stop byte is tried kStopTries times with a pause after each try, which gives the lower
    // time bound. The upper bound shows that a vanished port does not hold the caller for long.
    EXPECT_FALSE(controller->stop());
    const long long elapsed = msSince(start);
    EXPECT_GE(elapsed, TInbraSportThread::kStopTries * kQuick.pauseMs);
    EXPECT_LT(elapsed, 1000);
    const std::string trace = trace_.text();
    // The expected length of 1 separates the stop byte's failures from those of the three-byte
    // frames, which the sender may go on tracing meanwhile.
    EXPECT_EQ(occurrences(trace, "Error. Escritura invalida. bytes esperados: 1, bytes escritos: 0"),
              static_cast<std::size_t>(TInbraSportThread::kStopTries));
    EXPECT_NE(trace.find("Envio comando [0xAA]. Error"), std::string::npos);
    EXPECT_EQ(trace.find("Envio comando [0xAA]. OK"), std::string::npos);
}

TEST_F(InbraSportControllerTest, StopWithoutStartReturnsWithoutASender)
{
    SimulatedInbraSport machine(pty_.masterFd(), kTreadmillFactor);
    const auto controller = create("inbraSportTreadmillSuperATL");
    const auto start = Clock::now();
    // With no sender running, stop still succeeds and still reaches the machine: exactly one
    // standstill frame, then the stop byte.
    EXPECT_TRUE(controller->stop());
    EXPECT_LT(msSince(start), 1000);
    ASSERT_TRUE(machine.waitForReceived(2, 2s));
    const std::vector<Received> received = machine.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(isStandstill(received[0]));
    EXPECT_TRUE(received[1].stop);
    EXPECT_TRUE(arrivingSoon(machine).empty());
}

TEST_F(InbraSportControllerTest, StartRunsOneSenderAndAStartAfterStopRunsANewOne)
{
    SimulatedInbraSport machine(pty_.masterFd(), kTreadmillFactor);
    const auto controller = create("inbraSportTreadmillATL");
    ASSERT_TRUE(controller->start());
    // A repeated start reports success without adding a sender.
    ASSERT_TRUE(controller->start());
    ASSERT_TRUE(controller->setParam("speed", 4));
    // 4 * 15 + 1 = 61.
    EXPECT_EQ(nextFrame(machine).speedValue, 61);
    // A second sender would go on after the stop.
    ASSERT_TRUE(controller->stop());
    EXPECT_TRUE(arrivingSoon(machine).empty());

    ASSERT_TRUE(controller->start());
    // The new sender begins at standstill, where the stop left the values.
    EXPECT_TRUE(isStandstill(nextFrame(machine)));
    ASSERT_TRUE(controller->setParam("speed", 3));
    EXPECT_EQ(nextFrame(machine).speedValue, 46);
    ASSERT_TRUE(controller->stop());
    EXPECT_TRUE(arrivingSoon(machine).empty());
    EXPECT_FALSE(machine.belt().moving());
}

TEST_F(InbraSportControllerTest, DestroyingARunningControllerEndsItsSenderPromptly)
{
    for (const bool portGone : {false, true}) {
        SCOPED_TRACE(portGone ? "port gone" : "port present");
        // Each round has its own terminal, since the second one closes the master and the
        // fixture's port would be lost with it.
        PseudoTerminal pty;
        SimulatedInbraSport machine(pty.masterFd(), kTreadmillFactor);
        auto controller = std::make_unique<TInbraSportController>(pty.slavePath().c_str(), kQuick);
        ASSERT_TRUE(controller->start());
        ASSERT_TRUE(machine.waitForReceived(1, 2s));
        if (portGone) {
            machine.switchOff();
            pty.closeMaster();
        }
        const auto start = Clock::now();
        controller.reset();
        // Destruction without a stop must end the sender itself, and quickly, even when its writes
        // fail because the port is gone.
        EXPECT_LT(msSince(start), 500);
        if (!portGone) {
            EXPECT_TRUE(arrivingSoon(machine).empty());
            // The port was closed with it.
            EXPECT_NO_THROW(TInbraSportController(pty.slavePath().c_str(), kQuick));
        }
    }
}

// As the stress-test manager drives a treadmill: start, each stage's speed and (when accepted) incline, apply,
// a pause at 0 km/h, the unloaded recovery stage at 0 km/h followed by stop. The belt is checked after every step.
TEST_F(InbraSportControllerTest, TheStressTestCallsDriveTheBeltStageByStage)
{
    SimulatedInbraSport machine(pty_.masterFd(), kTreadmillFactor);
    const auto controller = create("inbraSportTreadmillATL");
    // An ASSERT inside this lambda leaves only the lambda, so after a refused target the test
    // carries on with the next stage.
    auto stage = [&](double kmPerHour, double percent) {
        ASSERT_TRUE(controller->setParam("speed", kmPerHour));
        ASSERT_TRUE(controller->setParam("incline", percent));
        controller->apply();
        // The belt follows frames, not calls, so it is read only after a frame built with the new
        // targets has arrived.
        nextFrame(machine);
        // Exact comparison works because the stages use whole speeds and half-percent inclines,
        // which survive the conversion to bytes: 12.5 % travels as 25 and comes back as 12.5.
        EXPECT_DOUBLE_EQ(machine.belt().speedKmPerHour, kmPerHour);
        EXPECT_DOUBLE_EQ(machine.belt().elevationPercent, percent);
    };
    ASSERT_TRUE(controller->start());
    nextFrame(machine);
    EXPECT_FALSE(machine.belt().moving());
    stage(2, 10);
    stage(4, 12.5);
    stage(0, 12.5);  // paused
    stage(6, 14);
    stage(0, 0);  // the unloaded recovery stage
    ASSERT_TRUE(controller->stop());
    EXPECT_FALSE(machine.belt().moving());
    EXPECT_TRUE(arrivingSoon(machine).empty());
    EXPECT_FALSE(machine.belt().moving());
}

TEST_F(InbraSportControllerTest, AVanishedPortMakesTargetsAndTheStopFailSoTheOperatorIsTold)
{
    SimulatedInbraSport machine(pty_.masterFd(), kTreadmillFactor);
    const auto controller = create("inbraSportTreadmillClassic");
    ASSERT_TRUE(controller->start());
    ASSERT_TRUE(controller->setParam("speed", 5));
    nextFrame(machine);
    EXPECT_TRUE(machine.belt().moving());
    unplug(machine);
    // Nothing answers: a frame that could not leave is what refuses the next targets, and the stop.
    ASSERT_TRUE(eventually([&] { return !controller->setParam("speed", 6); }));
    EXPECT_FALSE(controller->setParam("incline", 2));
    EXPECT_FALSE(controller->stop());
}

}  // namespace

}  // namespace inbra_sport_controller_test
