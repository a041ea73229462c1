/*
 * Exercises the factory's Markete controller against a simulated treadmill on a pseudo terminal.
 * After start(), setParam() only leaves a target; a worker approaches it step by step, one step a
 * cycle, and sends keep-alives, so commands reach the machine some time after the call has
 * returned. The tests therefore poll the simulator's command list and state. The timing is
 * process-wide and set by the fixture, and a port serves one connection at a time, so a holder
 * must let go before the next one opens it.
 */
#include "devices/controllers/MarketeTreadmillAdapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ControllerTrace.h"
#include "devices/Eventually.h"
#include "platform/Exception.h"
#include "platform/PseudoTerminal.h"
#include "treadmill-sim/SimulatedMarkete.h"

namespace markete_treadmill_adapter_test {

namespace {

using namespace std::chrono_literals;
using Commands = std::vector<std::string>;

constexpr int kCycleMs = 20;

ControllerTiming quickTiming()
{
    ControllerTiming timing;
    timing.markete = {kCycleMs, 2000, {0, 200, 2, 100}};
    return timing;
}

// The factory's controllers take the process's timing: shortened for each test, put back after it.
class MarketeAdapterTest : public ::testing::Test {
protected:
    // Has to happen before a controller is created, because the factory call takes no timing
    // argument.
    MarketeAdapterTest() { setDefaultControllerTiming(quickTiming()); }
    ~MarketeAdapterTest() override { setDefaultControllerTiming(ControllerTiming{}); }

    std::unique_ptr<TErgoController> create(const std::string& port)
    {
        return std::unique_ptr<TErgoController>(TErgoController::createController("marketeTreadmill", port.c_str()));
    }

    std::string creationError(const std::string& port)
    {
        try {
            // The returned controller is a temporary destroyed at the end of this statement, so a
            // successful attempt does not keep the port.
            create(port);
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }

    // The commands without the keep-alives.
    Commands targets() const
    {
        // Keep-alives fall between the targets at moments that depend on scheduling; without them
        // the order of the rest can be compared exactly.
        Commands kept;
        for (const std::string& command : machine_.commands())
            if (command != "W") kept.push_back(command);
        return kept;
    }

    // Polls until the command shows up at or after index from. That index counts entries of
    // targets(), not of the simulator's full list; one beyond the end is clamped and finds nothing
    // yet.
    bool arrives(const std::string& command, std::size_t from = 0)
    {
        return eventually([&] {
            const Commands commands = targets();
            return std::find(commands.begin() + static_cast<std::ptrdiff_t>(std::min(from, commands.size())),
                             commands.end(), command) != commands.end();
        });
    }

    // A started controller with the belt moving.
    std::unique_ptr<TErgoController> moving()
    {
        auto controller = create(pty_.slavePath());
        EXPECT_TRUE(controller->start());
        EXPECT_TRUE(controller->setParam("speed", 1));
        // A true from setParam() means accepted, not yet sent, hence the wait.
        EXPECT_TRUE(eventually([&] { return machine_.state().moving(); }));
        return controller;
    }

    TraceSince trace_;
    // Declared before the simulator, which is built on its master descriptor and must be destroyed
    // first.
    PseudoTerminal pty_;
    // The belt stops by itself when fifty cycles pass without a keep-alive.
    SimulatedMarkete machine_{pty_.masterFd(), std::chrono::milliseconds(50 * kCycleMs)};
};

TEST_F(MarketeAdapterTest, TheFactoryMakesATreadmillThatChecksWithoutIO)
{
    auto controller = create(pty_.slavePath());
    ASSERT_NE(dynamic_cast<TMarketeTreadmillController*>(controller.get()), nullptr);
    EXPECT_EQ(controller->getType(), TErgoController::kTreadmill);
    EXPECT_EQ(controller->model(), 0);
    EXPECT_TRUE(controller->check());
    EXPECT_TRUE(controller->apply());
    EXPECT_TRUE(controller->setParam("speed", 5));  // before start: accepted, nothing sent
    EXPECT_FALSE(controller->setParam("workload", 100));
    EXPECT_FALSE(controller->setParam(nullptr, 1));
    EXPECT_NE(trace_.text().find("SET PARAM Parametro invalido"), std::string::npos);
    EXPECT_FALSE(controller->stop());  // no worker to end
    std::this_thread::sleep_for(50ms);
    // Looks at the unfiltered list, so that a keep-alive would count as well.
    EXPECT_TRUE(machine_.commands().empty());
}

TEST_F(MarketeAdapterTest, APortThatCannotBeOpenedThrowsAndIsFreeForARetry)
{
    EXPECT_EQ(creationError("/dev/no-such-markete"), "Error de conexion");

    // Keeps the port open, so that the controller's own attempt is refused.
    ComConnection holder;
    holder.setPort(pty_.slavePath());
    ASSERT_EQ(holder.open(), 0);
    EXPECT_EQ(creationError(pty_.slavePath()), "Error de conexion");
    ASSERT_EQ(holder.close(), 0);
    auto controller = create(pty_.slavePath());
    EXPECT_TRUE(controller->start());
    EXPECT_TRUE(controller->stop());

    // A device that opens and is no port fails a later step; it is not kept.
    TempFolder folder;
    const std::string plain = folder.file("not-a-port");
    std::ofstream(plain) << "x";
    EXPECT_EQ(creationError(plain), "Error de conexion");
    ComConnection after;
    after.setPort(plain);
    // The open fails because a plain file has no port state, not because somebody still holds it.
    EXPECT_EQ(after.open(), ComConnection::kReadStateFailed);
}

TEST_F(MarketeAdapterTest, TheStressTestsCallsMoveTheBeltAndItStopsForGood)
{
    auto controller = create(pty_.slavePath());
    ASSERT_TRUE(controller->start());
    EXPECT_TRUE(eventually([&] { return machine_.state().running; }));
    EXPECT_FALSE(machine_.state().moving());

    // 8 km/h from a standing belt: one mile per hour a cycle.
    ASSERT_TRUE(controller->setParam("speed", 8));
    ASSERT_TRUE(controller->setParam("INCLINE", 12.5));
    EXPECT_TRUE(controller->apply());
    ASSERT_TRUE(arrives("S0490"));
    EXPECT_TRUE(eventually([&] { return machine_.state().incline == 1250; }));
    const Commands ramp = targets();
    // 8 km/h is about 4.97 mph, cut to 4.9 and sent in hundredths as S0490. Steps of 100 lead
    // there, and the last one covers the remaining 90.
    const Commands sentSpeeds{"S0100", "S0200", "S0300", "S0400", "S0490"};
    Commands speeds;
    for (const std::string& command : ramp)
        if (command[0] == 'S') speeds.push_back(command);
    // The first S command is left out of the comparison; the ramp is expected right after it.
    EXPECT_EQ(Commands(speeds.begin() + 1, speeds.end()), sentSpeeds);
    EXPECT_TRUE(machine_.state().moving());
    EXPECT_EQ(machine_.state().speed, 490);

    // The pause: speed 0, ramped down with the incline kept.
    const std::size_t beforePause = targets().size();
    ASSERT_TRUE(controller->setParam("speed", 0));
    ASSERT_TRUE(controller->setParam("incline", 12.5));
    ASSERT_TRUE(arrives("S0000", beforePause));
    EXPECT_TRUE(eventually([&] { return machine_.state().speed == 0; }));
    EXPECT_EQ(machine_.state().incline, 1250);

    // After a pause the belt moves again without a new start(). 3 km/h is about 1.86 mph, cut to
    // 1.8 and sent as S0180.
    ASSERT_TRUE(controller->setParam("speed", 3));
    ASSERT_TRUE(arrives("S0180"));
    EXPECT_TRUE(machine_.state().moving());
    ASSERT_TRUE(controller->stop());
    ASSERT_TRUE(eventually([&] { return !machine_.state().running; }));
    EXPECT_EQ(machine_.state().speed, 0);
    EXPECT_EQ(machine_.state().incline, 0);
    const Commands last = targets();
    // The ending has a fixed order: speed to zero, incline to zero, then N.
    EXPECT_EQ(Commands(last.end() - 3, last.end()), (Commands{"S0000", "G0000", "N"}));

    // Whatever comes after the stop finds the belt still: nothing is sent.
    EXPECT_TRUE(controller->setParam("speed", 5));
    EXPECT_TRUE(controller->setParam("incline", 5));
    // Five cycles give a late command time to appear. The calls above return true all the same, so
    // their result does not tell whether anything was sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * kCycleMs));
    EXPECT_EQ(targets(), last);
    EXPECT_FALSE(machine_.state().moving());
    controller.reset();
    EXPECT_EQ(targets(), last);
}

TEST_F(MarketeAdapterTest, APortThatVanishesMidTestIsReportedAndTheBeltStops)
{
    auto controller = moving();

    machine_.switchOff();
    pty_.closeMaster();
    EXPECT_FALSE(controller->setParam("speed", 1.5));
    EXPECT_FALSE(controller->setParam("incline", 2));
    EXPECT_FALSE(controller->stop());
    // Without keep-alives the machine stops the belt itself.
    EXPECT_TRUE(eventually([&] { return !machine_.state().moving(); }));
    // Tells the machine's own stop from a commanded one, which could not arrive over the closed
    // line.
    EXPECT_TRUE(machine_.state().watchdogStopped);

    const auto start = std::chrono::steady_clock::now();
    controller.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(MarketeAdapterTest, DestroyingARunningControllerEndsItsWorkerAndFreesThePort)
{
    auto controller = moving();
    // No stop() comes first, so the destructor alone has to end the worker.
    controller.reset();
    // A command written just before the destruction may still be on its way through the terminal.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kCycleMs));
    // Counts keep-alives too, since a worker left behind would go on sending those.
    const std::size_t afterDestruction = machine_.commands().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * kCycleMs));
    EXPECT_EQ(machine_.commands().size(), afterDestruction);
    auto again = create(pty_.slavePath());
    EXPECT_TRUE(again->check());
}

}  // namespace

}  // namespace markete_treadmill_adapter_test
