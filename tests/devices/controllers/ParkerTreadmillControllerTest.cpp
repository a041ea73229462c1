/*
 * Checks a treadmill controller whose target command carries speed and incline together, so it has
 * to remember the one that is not being set. The encoding is tested by itself; the other tests run
 * the controller against a simulated machine on a pseudo terminal and compare the exact bytes
 * received. Faults in the machine show which commands are repeated and what a failed call leaves
 * unsent.
 */
#include "devices/controllers/ParkerTreadmillController.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ControllerTrace.h"
#include "platform/Exception.h"
#include "platform/PseudoTerminal.h"
#include "support/AnsweringLines.h"
#include "support/ShortTiming.h"
#include "treadmill-sim/SimulatedTreadmill.h"

namespace parker_treadmill_controller_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Fault = SimulatedTreadmill::Fault;

constexpr ControllerTiming kQuick = shortTiming(20, {5, 60, 5, 60});
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Gives the 11 bytes of one target command: two codes, four speed digits, one code, four incline
// digits. Both texts must have at least four characters; their ending zero is not copied.
Bytes frame(const char* speed, const char* incline)
{
    Bytes bytes{0xA1, 0xA3};
    bytes.insert(bytes.end(), speed, speed + 4);
    bytes.push_back(0xA4);
    bytes.insert(bytes.end(), incline, incline + 4);
    return bytes;
}

class ParkerTreadmillTest : public ::testing::Test {
protected:
    // The order matters: the machine needs the terminal's descriptor and the held line needs both,
    // and destruction runs the other way round.
    TraceSince trace_;
    PseudoTerminal pty_;
    SimulatedTreadmill machine_{pty_.masterFd(), '3', SimulatedTreadmill::Model::FirstParker};
    HeldLine held_{pty_.slavePath(), machine_};
};

TEST(ParkerEncodingTest, SpeedStaysWithin10And100AndInclineWithinFourDigits)
{
    struct Case {
        double target;
        int speed, incline;
    };
    // Speed is in tenths of a mile per hour, cut and not rounded: 4.0 km/h is 2.485 mph and gives
    // 24. It is then held within 10 and 100, so 20 km/h gives 100 and not 124. The incline is
    // plain tenths, so 1.6 gives 16.
    for (const Case& c : {Case{1.6, 10, 16}, Case{6, 37, 60}, Case{4.0, 24, 40}, Case{20, 100, 200},
                          // Targets four digits cannot hold count as 0 or stop at 9999.
                          Case{-5, 10, 0}, Case{kNaN, 10, 0}, Case{5000, 100, 9999}, Case{kInfinity, 100, 9999}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(TParkerTreadmillController::speedValue(c.target), c.speed);
        EXPECT_EQ(TParkerTreadmillController::inclineValue(c.target), c.incline);
    }
}

TEST_F(ParkerTreadmillTest, TheStressTestCallsDriveTheMachineWithBothTargetsInEveryFrame)
{
    TParkerTreadmillController controller(pty_.slavePath().c_str(), kQuick);
    EXPECT_EQ(machine_.received(), Bytes{0xC0});
    machine_.clearReceived();

    // The start is sent three times even when the first is taken, then the memory is reset.
    ASSERT_TRUE(controller.start());
    EXPECT_EQ(machine_.received(), (Bytes{0xA2, 0xA2, 0xA2, 0xA8, 0xA6, '0', '0'}));
    EXPECT_TRUE(machine_.state().running);

    // Before the first speed the frame carries the lowest one.
    machine_.clearReceived();
    ASSERT_TRUE(controller.setParam("incline", 2));
    EXPECT_EQ(machine_.received(), frame("0010", "0020"));

    machine_.clearReceived();
    // The incline 0020 from the call before stays in this frame, and the next call in turn repeats
    // speed 0037.
    ASSERT_TRUE(controller.setParam("speed", 6));
    ASSERT_TRUE(controller.setParam("INCLINE", 4.0));
    EXPECT_TRUE(controller.apply());
    // Exactly two frames are expected, so apply() reports success without sending anything.
    EXPECT_EQ(machine_.received(), [] {
        Bytes both = frame("0037", "0020");
        const Bytes second = frame("0037", "0040");
        both.insert(both.end(), second.begin(), second.end());
        return both;
    }());

    // Any other name sends the stored targets again.
    machine_.clearReceived();
    // The name is not refused: the call succeeds and repeats the last frame unchanged.
    EXPECT_TRUE(controller.setParam("workload", 100));
    EXPECT_EQ(machine_.received(), frame("0037", "0040"));

    machine_.clearReceived();
    ASSERT_TRUE(controller.stop());
    EXPECT_EQ(machine_.received(), (Bytes{0xA8, 0xAA}));
    EXPECT_FALSE(machine_.state().running);
}

TEST_F(ParkerTreadmillTest, RefusedAndUnansweredCommandsFail)
{
    TParkerTreadmillController controller(pty_.slavePath().c_str(), kQuick);

    machine_.setFault(Fault::WrongAnswer);
    machine_.clearReceived();
    EXPECT_FALSE(controller.setParam("speed", 5));
    // The stop fails as well but still sends its bytes, counted as the 2 below; the 11 are one
    // whole target frame.
    EXPECT_FALSE(controller.stop());
    // A wrong answer ends the exchange at once.
    EXPECT_EQ(machine_.received().size(), 11u + 2u);

    machine_.setFault(Fault::Silent);
    machine_.clearReceived();
    EXPECT_FALSE(controller.start());
    // A taken start also sends 0xA2 three times, so the difference is what follows: without an
    // answer neither 0xA8 nor 0xA6 is sent.
    EXPECT_EQ(machine_.received(), (Bytes{0xA2, 0xA2, 0xA2}));
    const std::string trace = trace_.text();
    EXPECT_NE(trace.find("Respuesta incorrecta"), std::string::npos);
    EXPECT_NE(trace.find("Respuesta recibida incorrecta"), std::string::npos);
    EXPECT_NE(trace.find("Se leyeron 0 bytes, se esperaban 1 bytes"), std::string::npos);
}

// The fixture's machine is fixed to the digit '3', so this test builds its own. The machine does
// answer, yet its digit '1' alone makes the constructor throw.
TEST(ParkerCheckTest, AnotherCheckDigitIsNotThisMachine)
{
    PseudoTerminal pty;
    SimulatedTreadmill machine(pty.masterFd(), '1', SimulatedTreadmill::Model::FirstParker);
    const HeldLine held(pty.slavePath(), machine);
    EXPECT_THROW(TParkerTreadmillController(pty.slavePath().c_str(), kQuick), Exception);
}

}  // namespace

}  // namespace parker_treadmill_controller_test
