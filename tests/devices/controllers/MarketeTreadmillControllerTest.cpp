/*
 * Runs the driver against a simulated treadmill on the other end of a pseudo terminal and checks
 * the commands that reach it. The fixture's open() builds port and driver; a test then starts the
 * driver, sets targets and compares the machine's command list. The driver's worker sends
 * keep-alives and speed steps on its own thread, so the tests poll with eventually() instead of
 * looking once. The trace text shows what does not reach the line, such as error reports.
 */
#include "devices/controllers/MarketeTreadmillController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "ControllerTrace.h"
#include "devices/Eventually.h"
#include "platform/PseudoTerminal.h"
#include "treadmill-sim/SimulatedMarkete.h"

namespace markete_treadmill_controller_test {

namespace {

using Commands = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr SerialTimeouts kPortTimeouts{0, 200, 2, 100};

// The cycle is the one value the tests vary: a long one leaves room to see what a call sends by
// itself, a short one lets ramps and repeated keep-alives finish quickly.
MarketeTiming timing(int cycleMs)
{
    return {cycleMs, 2000, kPortTimeouts};
}

// The commands without the keep-alives.
Commands targets(const Commands& commands)
{
    // How many "W" arrive depends on scheduling, so exact comparisons need the list without them,
    // in its original order.
    Commands kept;
    std::copy_if(commands.begin(), commands.end(), std::back_inserter(kept), [](const auto& c) { return c != "W"; });
    return kept;
}

class MarketeDriverTest : public ::testing::Test {
protected:
    void open(int cycleMs)
    {
        port_ = std::make_unique<ComConnection>(kPortTimeouts);
        port_->setPort(pty_.slavePath());
        ASSERT_EQ(port_->open(), 0);
        driver_ = std::make_unique<MarketeTreadmillController>(port_.get(), timing(cycleMs));
        driver_->Initialize();
    }

    // Waits until the machine has received the command.
    bool arrives(const std::string& command)
    {
        // Looks through all commands since the list was last cleared, so an identical earlier
        // command satisfies it too.
        return eventually([&] {
            const Commands commands = machine_.commands();
            return std::find(commands.begin(), commands.end(), command) != commands.end();
        });
    }

    // Stops the driver and waits until the machine has the stop command.
    void stop()
    {
        ASSERT_EQ(driver_->Stop(), 0);
        // "N" must be the last entry, not just present: a keep-alive or target after it would mean
        // that the worker outlived Stop().
        ASSERT_TRUE(eventually([&] {
            const Commands commands = machine_.commands();
            return !commands.empty() && commands.back() == "N";
        }));
    }

    int keepAlives() const
    {
        const Commands commands = machine_.commands();
        return static_cast<int>(std::count(commands.begin(), commands.end(), "W"));
    }

    bool keepAlivesCome(int count)
    {
        return eventually([&] { return keepAlives() >= count; });
    }

    // Destruction runs in reverse order: the driver goes before the port it points to, and the
    // machine before the terminal whose descriptor it uses.
    TraceSince trace_;
    PseudoTerminal pty_;
    SimulatedMarkete machine_{pty_.masterFd()};
    std::unique_ptr<ComConnection> port_;
    std::unique_ptr<MarketeTreadmillController> driver_;
};

TEST(MarketeFormatTest, ValuesAreHundredthsWithTheLastDigitZeroWithinFourDigits)
{
    struct Case {
        double value;
        const char* digits;
    };
    // The value times 100 is cut down to a multiple of ten: 4.97097 gives 497 and then 0490, and
    // 99.99 gives 9999 and then 9990, the highest the field takes.
    for (const Case& c : {Case{3.47, "0340"}, Case{12.5, "1250"}, Case{0.1, "0010"}, Case{0, "0000"},
                          Case{4.970969537898672, "0490"}, Case{99.99, "9990"},
                          // Values the field cannot hold count as 0 or as the highest.
                          Case{-1, "0000"}, Case{-0.001, "0000"}, Case{kNaN, "0000"}, Case{150, "9990"},
                          Case{1e300, "9990"}, Case{kInfinity, "9990"}, Case{-kInfinity, "0000"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MarketeTreadmillController::FormatValue(c.value), c.digits);
    }
}

TEST_F(MarketeDriverTest, BeforeStartTargetsAreAcceptedAndNothingIsSent)
{
    open(20);
    EXPECT_EQ(driver_->SetSpeed(3.0), 0);
    EXPECT_EQ(driver_->SetIncline(5.0), 0);
    EXPECT_EQ(driver_->Stop(), MarketeTreadmillController::kWorkerNotEnded);
    // This is more than two 20 ms cycles, so a worker started by mistake would have sent a
    // keep-alive by now.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(machine_.commands().empty());
    EXPECT_NE(trace_.text().find("Ocurrio un error esperando la finalizacion del proceso de control de cinta"),
              std::string::npos);
}

TEST_F(MarketeDriverTest, TheWorkerRampsOneMilePerHourACycleAndNearTargetsGoAtOnce)
{
    open(400);
    ASSERT_EQ(driver_->Start(), 0);
    // With the first keep-alive just sent, most of the 400 ms cycle should still lie ahead, so the
    // check after SetSpeed() runs before the worker's first ramp step.
    ASSERT_TRUE(keepAlivesCome(1));
    ASSERT_EQ(driver_->SetSpeed(3.0), 0);
    EXPECT_EQ(targets(machine_.commands()), (Commands{"A", "B"}));  // nothing at once
    ASSERT_TRUE(arrives("S0300"));
    // Going from 3.0 to 3.5 is less than one step of 1.0, so it does not wait for the worker. The
    // 300 ms limit below is shorter than the 400 ms cycle that began with S0300.
    ASSERT_EQ(driver_->SetSpeed(3.5), 0);
    // Sent by this call, before the next cycle.
    EXPECT_TRUE(eventually([&] { return machine_.state().speed == 350; }, 300ms));
    ASSERT_EQ(driver_->SetIncline(12.5), 0);
    EXPECT_TRUE(eventually([&] { return machine_.state().incline == 1250; }, 300ms));
    stop();
    // Each speed travels with the current incline, so the new incline repeats S0350. The climb to
    // 3.0 takes three pairs, 1.0 apart, while the stop goes from 3.5 to zero in one pair and ends
    // with "N".
    EXPECT_EQ(targets(machine_.commands()), (Commands{"A", "B", "S0100", "G0000", "S0200", "G0000", "S0300", "G0000",
                                                      "S0350", "G0000", "S0350", "G1250", "S0000", "G0000", "N"}));
    EXPECT_FALSE(machine_.state().moving());
    EXPECT_EQ(driver_->Stop(), MarketeTreadmillController::kWorkerNotEnded);
}

TEST_F(MarketeDriverTest, TargetsAreLimitedToWhatTheFieldHolds)
{
    open(2);
    ASSERT_EQ(driver_->Start(), 0);
    // 0.05 is 5 hundredths, which cutting the last digit would turn into 0000, a standstill; it is
    // sent as 0010 instead.
    ASSERT_EQ(driver_->SetSpeed(0.05), 0);
    ASSERT_TRUE(arrives("S0010"));
    ASSERT_EQ(driver_->SetSpeed(120), 0);
    ASSERT_TRUE(arrives("S9990"));
    // Two more cycles show that the ramp stays at 9990. They also keep late ramp pairs out of the
    // counts in the loop below.
    ASSERT_TRUE(keepAlivesCome(keepAlives() + 2));
    EXPECT_EQ(machine_.state().speed, 9990);

    // The incline is held to the same four digits; a target below 0 or not a number counts as 0.
    for (const double incline : {150.0, -3.0, kNaN, kInfinity}) {
        SCOPED_TRACE(incline);
        machine_.clearReceived();
        ASSERT_EQ(driver_->SetIncline(incline), 0);
        // One SetIncline() yields one pair with the speed first, so in the freshly cleared list
        // entry 1 is the incline.
        ASSERT_TRUE(eventually([&] { return targets(machine_.commands()).size() == 2; }));
        EXPECT_EQ(targets(machine_.commands())[1], std::isnan(incline) || incline < 0 ? "G0000" : "G9990");
    }
    stop();
    for (const std::string& command : machine_.commands())
        EXPECT_EQ(command.find('-'), std::string::npos) << command;
}

TEST_F(MarketeDriverTest, ANegativeSpeedFromAStandstillSendsZeroAtOnce)
{
    open(500);
    ASSERT_EQ(driver_->Start(), 0);
    // These targets count as 0, which is no distance from a standstill, so they are sent by the
    // call and not left to the ramp.
    for (const double speed : {-5.0, kNaN, -kInfinity}) {
        SCOPED_TRACE(speed);
        // Without this, the S0000 of an earlier pass would satisfy arrives().
        machine_.clearReceived();
        ASSERT_EQ(driver_->SetSpeed(speed), 0);
        EXPECT_TRUE(arrives("S0000"));
    }
    stop();
    for (const std::string& command : machine_.commands())
        EXPECT_EQ(command.find('-'), std::string::npos) << command;
}

TEST_F(MarketeDriverTest, WhatTheTreadmillSendsIsTracedOncePerCycleWithOtherBytesEscaped)
{
    open(20);
    machine_.setKeepAliveReply({'a', 'b', 'c'});
    ASSERT_EQ(driver_->Start(), 0);
    const std::string plain = "Se leyeron 3 bytes de 3 disponibles: [a, b, c, ]";
    EXPECT_TRUE(eventually([&] {
        const std::string text = trace_.text();
        // Different first and last positions prove two occurrences. While the text is missing both
        // are npos, and the poll goes on.
        return text.find(plain) != text.rfind(plain);  // two cycles, two lines
    }));
    machine_.setKeepAliveReply({});
    // Two cycles with the reply switched off let leftover "abc" bytes be read, so that they do not
    // join the eight bytes sent below.
    ASSERT_TRUE(keepAlivesCome(keepAlives() + 2));
    TraceSince escapedTrace;
    machine_.send({'O', 'K', '\r', '\n', 0x00, 0xE9, 0xFF, '\\'});
    EXPECT_TRUE(eventually([&] {
        return escapedTrace.text().find(
                   "Se leyeron 8 bytes de 8 disponibles: [O, K, \\x0D, \\x0A, \\x00, \\xE9, \\xFF, \\, ]") !=
               std::string::npos;
    }));
    ASSERT_EQ(driver_->Stop(), 0);
}

TEST_F(MarketeDriverTest, StartAfterStopRunsANewWorkerAndStartWhileRunningKeepsOne)
{
    open(20);
    ASSERT_EQ(driver_->Start(), 0);
    // The second call succeeds without adding a worker, whose keep-alives would go on after the
    // stop.
    ASSERT_EQ(driver_->Start(), 0);
    stop();
    ASSERT_EQ(driver_->Start(), 0);
    ASSERT_EQ(driver_->SetSpeed(2.0), 0);
    ASSERT_TRUE(arrives("S0200"));
    EXPECT_TRUE(machine_.state().moving());
    stop();
    EXPECT_FALSE(machine_.state().moving());
    const std::size_t afterStop = machine_.commands().size();
    // Five cycles of 20 ms are enough for a worker left running to add a keep-alive.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(machine_.commands().size(), afterStop);
}

TEST_F(MarketeDriverTest, AStopEndsTheWorkerWithinItsCycleWait)
{
    open(60000);
    ASSERT_EQ(driver_->Start(), 0);
    // The worker now has most of a minute of waiting ahead, so a quick Stop() must have
    // interrupted that wait.
    ASSERT_TRUE(keepAlivesCome(1));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(driver_->Stop(), 0);
    // A sixth of the minute a worker that waited out its cycle would take: a busy computer stays far below it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(MarketeDriverTest, DestroyingARunningDriverEndsItsWorker)
{
    open(20);
    ASSERT_EQ(driver_->Start(), 0);
    ASSERT_EQ(driver_->SetSpeed(0.5), 0);
    ASSERT_TRUE(keepAlivesCome(2));
    // No Stop() comes first, so the destructor has to end the worker itself; one left alive would
    // go on using a deleted driver.
    driver_.reset();
    const std::size_t afterDestruction = machine_.commands().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(machine_.commands().size(), afterDestruction);
    const std::string text = trace_.text();
    EXPECT_NE(text.find("Destruyendo el controller de la cinta"), std::string::npos);
    EXPECT_NE(text.find("Controller destruido con exito"), std::string::npos);
}

TEST_F(MarketeDriverTest, TargetsFromTwoThreadsRunAlongsideTheWorker)
{
    // A 1 ms cycle makes the worker's writes meet those of both target threads as often as
    // possible.
    open(1);
    ASSERT_EQ(driver_->Start(), 0);
    const auto until = std::chrono::steady_clock::now() + 300ms;
    std::thread speeds([&] {
        for (int i = 0; std::chrono::steady_clock::now() < until; ++i)
            EXPECT_EQ(driver_->SetSpeed(i % 7), 0);
    });
    std::thread inclines([&] {
        for (int i = 0; std::chrono::steady_clock::now() < until; ++i)
            EXPECT_EQ(driver_->SetIncline(i % 15), 0);
    });
    // Both threads must have finished before the stop, or a late target could follow "N".
    speeds.join();
    inclines.join();
    stop();
    const Commands commands = targets(machine_.commands());
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(Commands(commands.end() - 3, commands.end()), (Commands{"S0000", "G0000", "N"}));
    EXPECT_FALSE(machine_.state().moving());
}

TEST_F(MarketeDriverTest, AVanishedPortFailsTargetsAndTheStopWithTheTransportsCode)
{
    open(20);
    ASSERT_EQ(driver_->Start(), 0);
    ASSERT_TRUE(keepAlivesCome(1));
    // The machine works on the master descriptor, so it is switched off before that descriptor is
    // closed.
    machine_.switchOff();
    pty_.closeMaster();
    // A change of 0.5 is below one step, so the call writes by itself and returns the port's
    // error. A larger one would be left to the worker and return 0.
    EXPECT_EQ(driver_->SetSpeed(0.5), ComConnection::kWriteFailed);
    EXPECT_EQ(driver_->SetIncline(2), ComConnection::kWriteFailed);
    EXPECT_TRUE(eventually(
        [&] { return trace_.text().find("Ocurrio un error enviando el KeepAlive: -10301") != std::string::npos; }));
    EXPECT_EQ(driver_->Stop(), ComConnection::kWriteFailed);
    EXPECT_NE(trace_.text().find("Ocurrio un error intentando setear la velocidad en cero"), std::string::npos);
    // While a worker runs, Start() returns 0. That it tries to send here shows that the failed
    // Stop() still ended the worker.
    EXPECT_EQ(driver_->Start(), ComConnection::kWriteFailed);
    EXPECT_NE(trace_.text().find("Ocurrio un erro intentando enviar el comando START"), std::string::npos);
}

}  // namespace

}  // namespace markete_treadmill_controller_test
