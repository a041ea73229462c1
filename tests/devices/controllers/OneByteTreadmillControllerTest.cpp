/*
 * Drives three treadmill controllers that share one command set against a simulated machine on a
 * pseudo terminal. A constructor opens the port and asks the machine for its check digit, and
 * throws if that fails; start, setParam and stop then send code bytes, with four digits after a
 * target code. The tests compare the bytes the machine received, its state and the trace. Faults
 * are switched on in the machine to see how often a command is repeated and when a sequence is
 * given up.
 */
#include "devices/controllers/OneByteTreadmillController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ControllerTrace.h"
#include "devices/controllers/TargetEncoding.h"
#include "platform/Exception.h"
#include "platform/PseudoTerminal.h"
#include "support/AnsweringLines.h"
#include "support/ShortTiming.h"
#include "treadmill-sim/SimulatedTreadmill.h"

namespace one_byte_treadmill_controller_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Fault = SimulatedTreadmill::Fault;
using Clock = std::chrono::steady_clock;

constexpr ControllerTiming kQuick = shortTiming(20, {5, 60, 5, 60});
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Builds a command as it goes over the line: the code byte, then the digits as characters, so 0xA3
// with "0005" becomes A3 30 30 30 35.
Bytes withDigits(std::uint8_t code, const char* digits)
{
    Bytes bytes{code};
    for (const char* c = digits; *c; ++c)
        bytes.push_back(static_cast<std::uint8_t>(*c));
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The terminal belongs to the fixture while the machines are made in the tests, because some tests
// put one machine after another on the same line, with another check digit or fault.
class OneByteTreadmillTest : public ::testing::Test {
protected:
    std::string traceText() const { return trace_.text(); }

    TraceSince trace_;
    PseudoTerminal pty_;
};

TEST(OneByteEncodingTest, SpeedsAndInclinesAsTheMachinesTakeThem)
{
    struct Case {
        double kmPerHour;
        int challenger, parkerV2, trackmaster;
    };
    // Challenger and Parker take tenths of a mile per hour, rounded: 12 km/h is 7.456 mph and
    // gives 75. Trackmaster takes tenths of a km/h and stays within 5 and 100, so 0 becomes 5 and
    // 12 becomes 100. The Challenger also stops at 100, whereas 20 km/h gives 124 on the Parker.
    for (const Case& c : {Case{5, 31, 31, 50}, Case{20, 100, 124, 100}, Case{0, 0, 0, 5}, Case{12, 75, 75, 100},
                          // Targets four digits cannot hold count as 0 or stop at 9999.
                          Case{-5, 0, 0, 5}, Case{2000, 100, 9999, 100}, Case{kNaN, 0, 0, 5},
                          Case{kInfinity, 100, 9999, 100}, Case{-kInfinity, 0, 0, 5}}) {
        SCOPED_TRACE(c.kmPerHour);
        EXPECT_EQ(TChallengerStressTrakController::speedValue(c.kmPerHour), c.challenger);
        EXPECT_EQ(TParkerTreadmillControllerV2::speedValue(c.kmPerHour), c.parkerV2);
        EXPECT_EQ(TTrackmasterTreadmillController::speedValue(c.kmPerHour), c.trackmaster);
    }
    struct Incline {
        double percent;
        int value;
    };
    // Tenths of a percent are cut down to a multiple of 5: 7.4 gives 74 and then 70, not the
    // nearer 75. The upper limit 9999 becomes 9995 in the same way.
    for (const Incline& c : {Incline{2.3, 20}, Incline{12.5, 125}, Incline{7.4, 70}, Incline{0, 0}, Incline{-3, 0},
                             Incline{kNaN, 0}, Incline{5000, 9995}, Incline{kInfinity, 9995}}) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(OneByteTreadmillController::inclineValue(c.percent), c.value);
        EXPECT_EQ(fourDigits(OneByteTreadmillController::inclineValue(c.percent)).size(), 4u);
    }
}

TEST_F(OneByteTreadmillTest, TheStressTestCallsDriveTheMachineStageByStage)
{
    SimulatedTreadmill machine(pty_.masterFd(), '2');
    const HeldLine held(pty_.slavePath(), machine);
    TTrackmasterTreadmillController controller(pty_.slavePath().c_str(), kQuick);
    // The constructor has already asked the machine once. Clearing the list next makes the later
    // comparison begin with start().
    EXPECT_EQ(machine.received(), Bytes{0xC0});
    machine.clearReceived();

    ASSERT_TRUE(controller.start());
    // The start sets speed and incline before 0xA1 sets the belt running. Its standstill speed is
    // 0005 here, because this controller's lowest speed value is 5.
    EXPECT_EQ(machine.received(), joined({withDigits(0xA3, "0005"), withDigits(0xA4, "0000"), {0xA1}}));
    EXPECT_TRUE(machine.state().running);

    ASSERT_TRUE(controller.setParam("SPEED", 5));
    // Parameter names are matched without regard to case, as this call and the one above show.
    ASSERT_TRUE(controller.setParam("incline", 12.5));
    EXPECT_TRUE(controller.apply());
    EXPECT_EQ(machine.state().speed, 50);
    EXPECT_EQ(machine.state().incline, 125);

    ASSERT_TRUE(controller.setParam("speed", 0));  // a pause
    // Speed 0 is raised to the lowest value 5, so a pause slows the belt but does not send zero.
    EXPECT_EQ(machine.state().speed, 5);

    machine.clearReceived();
    const auto start = Clock::now();
    ASSERT_TRUE(controller.stop());
    // The stop pauses after its accepted first command before the second.
    EXPECT_GE(msSince(start), kQuick.pauseMs);
    EXPECT_EQ(machine.received(), (Bytes{0xAA, 0xA2}));
    EXPECT_FALSE(machine.state().running);

    machine.clearReceived();
    // An unknown name is refused before a byte is sent.
    EXPECT_FALSE(controller.setParam("workload", 100));
    EXPECT_TRUE(machine.received().empty());
    const std::string trace = traceText();
    EXPECT_NE(trace.find("Enviando comando SET PARAM SPEED"), std::string::npos);
    EXPECT_NE(trace.find("SET PARAM Parametro invalido"), std::string::npos);
}

// A machine that refuses or does not answer the standstill speed hears nothing more of the start: each further
// command would only add its own series of time-outs before the operator is told.
TEST_F(OneByteTreadmillTest, AStartEndsAtItsFirstRefusedCommand)
{
    struct Case {
        Fault fault;
        Bytes sent;
    };
    const Bytes speedZero = withDigits(0xA3, "0000");
    // Silence makes the controller send the same command three times, while a wrong answer ends
    // the attempt after one. In both cases neither the incline nor 0xA1 may follow.
    for (const Case& c :
         {Case{Fault::Silent, joined({speedZero, speedZero, speedZero})}, Case{Fault::WrongAnswer, speedZero}}) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        SimulatedTreadmill machine(pty_.masterFd(), '2');
        const HeldLine held(pty_.slavePath(), machine);
        TParkerTreadmillControllerV2 controller(pty_.slavePath().c_str(), kQuick);
        // Set only after the constructor, which needs a proper answer to its own question.
        machine.setFault(c.fault);
        machine.clearReceived();
        EXPECT_FALSE(controller.start());
        EXPECT_EQ(machine.received(), c.sent);
        EXPECT_FALSE(machine.state().running);
    }
}

TEST_F(OneByteTreadmillTest, StartsSendZeroForBothTargetsAndTheChallengerAcceptsOnlyItsDigit)
{
    {
        SimulatedTreadmill machine(pty_.masterFd(), '3');
        const HeldLine held(pty_.slavePath(), machine);
        TParkerTreadmillControllerV2 controller(pty_.slavePath().c_str(), kQuick);
        machine.clearReceived();
        ASSERT_TRUE(controller.start());
        // Unlike the Trackmaster, this controller has no lowest speed, so its start sends 0000 for
        // the speed too.
        EXPECT_EQ(machine.received(), joined({withDigits(0xA3, "0000"), withDigits(0xA4, "0000"), {0xA1}}));
        ASSERT_TRUE(controller.setParam("speed", 2000));
        EXPECT_EQ(machine.state().speed, 9999);
    }
    {
        SimulatedTreadmill machine(pty_.masterFd(), '3');
        const HeldLine held(pty_.slavePath(), machine);
        // The same digit '3' was accepted by the controller above; the Challenger refuses it in
        // its constructor and takes '1' below.
        EXPECT_THROW(TChallengerStressTrakController(pty_.slavePath().c_str(), kQuick), Exception);
    }
    SimulatedTreadmill machine(pty_.masterFd(), '1');
    const HeldLine held(pty_.slavePath(), machine);
    TChallengerStressTrakController controller(pty_.slavePath().c_str(), kQuick);
    EXPECT_FALSE(controller.setParam("Velocidad", 1));
    EXPECT_NE(traceText().find("Parametro invalido [Velocidad]"), std::string::npos);
    EXPECT_NE(traceText().find("Abriendo Puerto"), std::string::npos);
}

TEST_F(OneByteTreadmillTest, AMachineThatDoesNotAnswerIsNotCreatedAndThePortIsFreeAgain)
{
    {
        SimulatedTreadmill machine(pty_.masterFd(), '1');
        const HeldLine held(pty_.slavePath(), machine);
        machine.setFault(Fault::Silent);
        try {
            TTrackmasterTreadmillController controller(pty_.slavePath().c_str(), kQuick);
            FAIL() << "created";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "No se pudo establecer comunicación con el equipo de zozodazavu (puerto " +
                                       pty_.slavePath() + ")");
        }
        // The question is repeated twice before the constructor gives up and throws.
        EXPECT_EQ(machine.received(), (Bytes{0xC0, 0xC0, 0xC0}));
    }
    SimulatedTreadmill machine(pty_.masterFd(), '1');
    const HeldLine held(pty_.slavePath(), machine);
    // Opening the same port again works only if the failed constructor gave it back. This
    // controller is still open when the trace is read, so the closing line comes from the first
    // one.
    TTrackmasterTreadmillController controller(pty_.slavePath().c_str(), kQuick);
    EXPECT_NE(traceText().find("Puerto cerrado con exito"), std::string::npos);
}

TEST_F(OneByteTreadmillTest, MissingPortsFailWithTheSystemsText)
{
    try {
        // Opening the port fails before any exchange, so this test needs no machine.
        TParkerTreadmillControllerV2 controller("/dev/no-such-treadmill", kQuick);
        FAIL() << "created";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Error del puerto /dev/no-such-treadmill : No existe el archivo o la carpeta");
    }
    EXPECT_NE(traceText().find("Error. CreateFile ()"), std::string::npos);
}

TEST_F(OneByteTreadmillTest, FaultsMidTestFailWithinTheirAttempts)
{
    SimulatedTreadmill machine(pty_.masterFd(), '1');
    const HeldLine held(pty_.slavePath(), machine);
    TParkerTreadmillControllerV2 controller(pty_.slavePath().c_str(), kQuick);
    ASSERT_TRUE(controller.start());

    machine.setFault(Fault::HalfAnswer);
    // One byte of a two-byte answer counts as a failure, and the trace names both counts.
    EXPECT_FALSE(controller.check());
    EXPECT_NE(traceText().find("Se leyeron 1 bytes, se esperaban 2 bytes"), std::string::npos);

    machine.setFault(Fault::WrongAnswer);
    EXPECT_FALSE(controller.setParam("incline", 3));
    machine.clearReceived();
    // Three refused 0xAA and the stop gives up without 0xA2.
    EXPECT_FALSE(controller.stop());
    EXPECT_EQ(machine.received(), (Bytes{0xAA, 0xAA, 0xAA}));

    machine.setFault(Fault::Silent);
    machine.clearReceived();
    EXPECT_FALSE(controller.setParam("speed", 4));
    // Three attempts of five bytes each: the code and its four digits.
    EXPECT_EQ(machine.received().size(), 15u);

    machine.switchOff();
    pty_.closeMaster();
    // With the line gone both calls must fail soon; the limit covers the two together.
    const auto start = Clock::now();
    EXPECT_FALSE(controller.setParam("speed", 4));
    EXPECT_FALSE(controller.stop());
    EXPECT_LT(msSince(start), 1000);
}

}  // namespace

namespace {

TEST_F(OneByteTreadmillTest, TheFactoryMakesEachKindWithTheProcessTiming)
{
    // The default timing is shared by the whole process, so it is saved here and put back at the
    // end for tests that run later.
    const ControllerTiming saved = defaultControllerTiming();
    setDefaultControllerTiming(kQuick);
    SimulatedTreadmill machine(pty_.masterFd(), '1');
    const HeldLine held(pty_.slavePath(), machine);
    // The mixed spellings show that the factory ignores case. Each controller is deleted at the
    // end of its pass, which frees the port for the next one.
    for (const char* name : {"CHALLENGERSTRESSTRAK", "parkertreadmillv2", "trackmasterTreadmill"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TErgoController> controller(TErgoController::createController(name, pty_.slavePath().c_str()));
        EXPECT_NE(dynamic_cast<OneByteTreadmillController*>(controller.get()), nullptr);
        EXPECT_EQ(controller->getType(), TErgoController::kTreadmill);
        machine.setFault(Fault::Silent);
        const auto start = Clock::now();
        // createController() takes no timing, so a start that gives up quickly on a silent machine
        // shows that the default set above was used.
        EXPECT_FALSE(controller->start());
        EXPECT_LT(msSince(start), 2000);
        // The next pass constructs a controller, which fails unless the machine answers again.
        machine.setFault(Fault::None);
    }
    setDefaultControllerTiming(saved);
}

}  // namespace

}  // namespace one_byte_treadmill_controller_test
