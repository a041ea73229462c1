#include "devices/controllers/ErgoController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ControllerRegistry.h"
#include "ControllerTrace.h"
#include "devices/controllers/ControllerTiming.h"
#include "devices/controllers/MachineWorker.h"
#include "devices/controllers/TestController.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/SerialPort.h"
#include "support/ShortTiming.h"
#include "support/SimulatedKinds.h"

namespace ergo_controller_test {

namespace {

constexpr const char* kInvalid = "TErgoController::createController : El controlador especificado es inválido";

struct Box {
    std::string text;
    std::string caption;
    MessageButtons buttons;
};

class RecordingNotifier : public Notifier {
public:
    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons buttons,
                              const std::string& caption = {}) override
    {
        boxes.push_back({text, caption, buttons});
        return MessageAnswer::Ok;
    }
    std::vector<Box> boxes;
};

constexpr const char* kCheck = "Equipo de prueba conectado: no hay ninguna cinta ni bicicleta detrás.";

class ErgoControllerTest : public ::testing::Test {
protected:
    ErgoControllerTest() { setNotifier(&notifier_); }
    ~ErgoControllerTest() override { setNotifier(nullptr); }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const Box& box : notifier_.boxes) {
            EXPECT_EQ(box.caption, "Equipo de prueba");
            EXPECT_EQ(box.buttons, MessageButtons::Ok);
            result.push_back(box.text);
        }
        return result;
    }

    TraceSince trace_;  // the serial kinds trace their port errors
    RecordingNotifier notifier_;
};

std::string createError(const char* type)
{
    try {
        TErgoController::destroyController(TErgoController::createController(type, "/dev/no-such-port"));
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

TEST_F(ErgoControllerTest, TheTestControllerIsFoundInAnyCapitalsAndShowsItsCheckOnce)
{
    for (const char* name : {"testController", "TESTCONTROLLER", "testcontroller"}) {
        SCOPED_TRACE(name);
        notifier_.boxes.clear();
        TErgoController* controller = TErgoController::createController(name, nullptr);
        ASSERT_NE(dynamic_cast<TTestController*>(controller), nullptr);
        EXPECT_EQ(controller->getType(), TErgoController::kTreadmill);
        EXPECT_EQ(controller->model(), 0);
        EXPECT_EQ(texts(), std::vector<std::string>{kCheck});
        TErgoController::destroyController(controller);
    }
}

TEST_F(ErgoControllerTest, NamesOfNoKindAreRefusedAndNothingIsShown)
{
    for (const char* name : {"test", "", "testController ", "trackmaster", "COM1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(createError(name), kInvalid);
    }
    EXPECT_EQ(createError(nullptr), kInvalid);
    EXPECT_TRUE(notifier_.boxes.empty());
}

TEST_F(ErgoControllerTest, EveryKindNameIsKnownInOtherCapitals)
{
    for (const char* name :
         {"TRACKMASTERTREADMILL", "parkertreadmillv2", "PARKERTREADMILL", "kipmachinestreadmill",
          "KIPMACHINESERGOMETER", "inbrasporttreadmillclassic", "INBRASPORTTREADMILLATL", "inbraSportTreadmillSUPERATL",
          "INBRASPORTCICLOERGOMETER", "marketetreadmill", "CHALLENGERSTRESSTRAK"}) {
        SCOPED_TRACE(name);
        const std::string error = createError(name);
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error, kInvalid);
    }
    EXPECT_NE(trace_.text().find("Error del puerto /dev/no-such-port : No existe el archivo o la carpeta"),
              std::string::npos);
}

TEST_F(ErgoControllerTest, TheTestControllerShowsEveryOperationAndAcceptsAnyTarget)
{
    std::unique_ptr<TErgoController> controller(new TTestController);
    EXPECT_TRUE(controller->start());
    EXPECT_TRUE(controller->setParam("speed", 3.5));
    EXPECT_TRUE(controller->setParam("anything", -1.25));
    EXPECT_TRUE(controller->apply());
    EXPECT_TRUE(controller->stop());
    EXPECT_TRUE(controller->check());
    EXPECT_TRUE(controller->setParam("incline", 2));
    EXPECT_TRUE(controller->setParam("workload", 125));
    EXPECT_EQ(texts(), (std::vector<std::string>{kCheck, "Equipo de prueba en marcha.", "Velocidad fijada en 3,5 km/h.",
                                                 "Valor 'anything' fijado en -1,25.", "Equipo de prueba detenido.",
                                                 kCheck, "Inclinación fijada en 2 %.", "Carga fijada en 125 W."}));
}

TEST_F(ErgoControllerTest, ALongTargetNameAndAHugeValueAreShownWhole)
{
    TTestController controller;
    const std::string longName(200, 'x');
    EXPECT_TRUE(controller.setParam(longName.c_str(), 1e300));
    EXPECT_TRUE(notifier_.boxes.back().text.starts_with("Valor '" + longName + "' fijado en 1000"));
}

// How long each kind's stop can hold a test whose machine no longer answers, at the kinds' own timings: the
// one-byte kinds' two exchanges are the longest any kind takes, and the worker waits that long by default.
TEST(ErgoControllerStopTest, EachKindsLongestStopFollowsItsAttemptsAndTimeOuts)
{
    const ControllerTiming timing;
    const std::pair<const char*, int> kinds[] = {
        {"trackmasterTreadmill", 33600},  // two exchanges, three attempts of a 5.1-s read and a 0.5-s pause
        {"challengerStressTrak", 33600},
        {"parkerTreadmillV2", 33600},
        {"parkerTreadmill", 17100},       // one exchange, a two-byte answer
        {"kipMachinesTreadmill", 18600},  // one exchange, the seven-byte frame echoed
        {"kipMachinesErgometer", 18600},
        {"inbraSportTreadmillClassic", 27400},  // two frames and three stop bytes at 5.1 s or more, three pauses
        {"marketeTreadmill", 33000},            // the worker's 3 s, then three 10-s reads
        {"testController", 0},
    };
    for (const auto& [kind, stopMs] : kinds) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(TErgoController::longestStop(kind, timing).count(), stopMs);
        EXPECT_LE(TErgoController::longestStop(kind, timing), MachineWorker::kLongestStop);
    }
    // Shorter waits, shorter stops: a test's quick timings are accounted for the same way.
    const ControllerTiming quick = shortTiming(20, {5, 60, 5, 60});
    EXPECT_EQ(TErgoController::longestStop("TRACKMASTERTREADMILL", quick).count(), 2 * 3 * (5 + 60 + 20));
    EXPECT_THROW(TErgoController::longestStop("noSuchKind", timing), Exception);
}

TEST_F(ErgoControllerTest, DestroyingNothingDoesNothing)
{
    TErgoController::destroyController(nullptr);
}

TEST(ErgoControllerListsTest, TheChoicesEndWithAnEmptyEntry)
{
    const auto& types = TErgoController::controllerTypeList();
    ASSERT_EQ(types.size(), 12u);
    EXPECT_EQ(types.front(), "trackmasterTreadmill/Cinta TrackMaster Treadmill");
    EXPECT_EQ(types[10], "testController/Controlador de prueba");
    EXPECT_EQ(types.back(), "");
    for (const std::string& entry : types)
        EXPECT_EQ(entry.find("inbraSportCicloErgometer"), std::string::npos);
    EXPECT_EQ(TErgoController::controllerPortList(),
              (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", ""}));
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

constexpr ControllerTiming kQuick = shortTiming(20, {5, 60, 5, 60});
// Three attempts of the longest exchange with their time-outs and pauses, and a second to spare for a busy computer
// (a silent machine's call took 0.85 s at a load of seven times the cores): still short of the three pauses alone
// of the machines' own timing, and far from their time-outs.
constexpr std::chrono::milliseconds kCallBudget{3 * (60 + 5 * 11 + 20) + 1000};
// Without a port every write fails at once: three attempts take their pauses only. The port's time-outs lie far
// beyond the budget, so a call that waited on one misses it on an idle computer, and a busy one still makes it.
constexpr ControllerTiming kVanishing = shortTiming(20, {5, 3000, 5, 3000});
constexpr std::chrono::milliseconds kVanishedCallBudget{3 * 20 + 1000};

struct Stage {
    double speed;
    double incline;
    double watts;
    bool paused;
    int speedColumn;  // of the kind's speeds as its machine takes them
};

// The stage targets as the stress-test manager sends them; false when the machine refused one.
bool sendStage(TErgoController& controller, const Stage& stage)
{
    const bool accepted = controller.getType() == TErgoController::kCycleErgometer
                              ? controller.setParam("workload", stage.watts)
                              : controller.setParam("speed", stage.paused ? 0 : stage.speed) &&
                                    controller.setParam("incline", stage.incline);
    controller.apply();
    return accepted;
}

enum class MidTest { Answering, FallsSilent, PortVanishes };

class ManagerCallsTest : public ::testing::TestWithParam<MidTest> {
protected:
    ManagerCallsTest() { controllerTraceFolder(); }

    FactoryTiming timing_{GetParam() == MidTest::PortVanishes ? kVanishing : kQuick};
};

// start, the stages (one of them paused), stop: the machine follows every call. When it falls silent or its port
// vanishes before the last stage, that stage and the stop fail within their attempts, and the controller still
// closes its port when it is destroyed.
TEST_P(ManagerCallsTest, TheMachineFollowsTheStressTestStageByStage)
{
    const Stage stages[] = {
        {2.7, 0, 25, false, 0},
        {4.0, 10, 50, false, 1},
        {4.0, 10, 50, true, 1},
        {5.5, 12, 75, false, 2},
    };
    struct Case {
        const SimulatedKind& kind;
        int speeds[3];  // 2.7, 4.0 and 5.5 km/h
        int pausedSpeed;
        const char* closingLine;
        const char* failedWrite;  // of the speed or the workload, null for a kind that does not trace it
    };
    const Case cases[] = {
        {kChallenger, {17, 25, 34}, 0, "Cerrando Puerto", nullptr},
        {kParkerV2, {17, 25, 34}, 0, "Puerto cerrado con exito", "Se escribieron 0 bytes, se esperaban 5 bytes"},
        {kTrackmaster, {27, 40, 55}, 5, "Puerto cerrado con exito", "Se escribieron 0 bytes, se esperaban 5 bytes"},
        {kFirstParker, {16, 24, 34}, 10, "Puerto cerrado con exito", "Se escribieron 0 bytes, se esperaban 11 bytes"},
        {kKipTreadmill, {27, 40, 55}, 0, "Puerto cerrado con exito", "Se escribieron 0 bytes, se esperaban 10 bytes"},
        {kKipErgometer, {-1, -1, -1}, -1, "Puerto cerrado con exito", "Se escribieron 0 bytes, se esperaban 10 bytes"},
    };
    const MidTest midTest = GetParam();
    const auto budget = midTest == MidTest::PortVanishes ? kVanishedCallBudget : kCallBudget;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.typeName);
        MachineOnPort line(c.kind);
        SimulatedTreadmill& machine = line.machine();
        auto controller = line.connect();
        const bool ergometer = controller->getType() == TErgoController::kCycleErgometer;

        ASSERT_TRUE(controller->start());
        EXPECT_TRUE(machine.state().running);
        for (const Stage& stage : stages) {
            const bool last = &stage == std::end(stages) - 1;
            if (last && midTest == MidTest::FallsSilent) machine.setFault(SimulatedTreadmill::Fault::Silent);
            if (last && midTest == MidTest::PortVanishes) line.vanish();
            const SimulatedTreadmill::State before = machine.state();
            const auto sent = Clock::now();
            const TraceSince trace;
            const bool accepted = sendStage(*controller, stage);
            EXPECT_LT(Clock::now() - sent, budget);
            if (last && midTest != MidTest::Answering) {
                EXPECT_FALSE(accepted);
                const std::vector<std::string> lines = trace.lines();
                if (midTest == MidTest::PortVanishes && c.failedWrite) {
                    EXPECT_EQ(
                        std::count(lines.begin(), lines.end(), std::string("Error de escritura. ") + c.failedWrite), 3);
                }
                EXPECT_EQ(machine.state().speed, before.speed);
                EXPECT_EQ(machine.state().workload, before.workload);
                continue;
            }
            ASSERT_TRUE(accepted);
            const SimulatedTreadmill::State state = machine.state();
            EXPECT_TRUE(state.running);
            EXPECT_EQ(state.speed, ergometer ? -1 : stage.paused ? c.pausedSpeed : c.speeds[stage.speedColumn]);
            EXPECT_EQ(state.incline, ergometer ? -1 : static_cast<int>(stage.incline * 10));
            EXPECT_EQ(state.workload, ergometer ? static_cast<int>(stage.watts) : -1);
        }

        const auto stopped = Clock::now();
        EXPECT_EQ(controller->stop(), midTest == MidTest::Answering);
        EXPECT_LT(Clock::now() - stopped, budget);
        EXPECT_EQ(machine.state().running, midTest != MidTest::Answering);

        const TraceSince closing;
        controller.reset();
        EXPECT_EQ(closing.lines(), std::vector<std::string>{c.closingLine});
        if (midTest == MidTest::PortVanishes) continue;
        SerialPort freed;
        EXPECT_TRUE(freed.open(line.port())) << freed.errorText();
    }
}

INSTANTIATE_TEST_SUITE_P(Midway, ManagerCallsTest,
                         ::testing::Values(MidTest::Answering, MidTest::FallsSilent, MidTest::PortVanishes));

}  // namespace

}  // namespace ergo_controller_test
