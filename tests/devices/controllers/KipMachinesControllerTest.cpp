/*
 * Drives TKipMachinesController against a simulated machine on a pseudo terminal and compares the
 * bytes that arrive with literal frames. A controller call writes a frame on the slave side, the
 * simulator on the master side records and answers it, and that answer decides whether the call
 * returns true. The node digit comes from a registry value read at start(), which the fixture
 * deletes before each of its tests. Frame building and value scaling are tested through static
 * functions, without a port.
 */
#include "devices/controllers/KipMachinesController.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "ControllerRegistry.h"
#include "ControllerTrace.h"
#include "platform/Exception.h"
#include "platform/PseudoTerminal.h"
#include "platform/RegistryFile.h"
#include "support/AnsweringLines.h"
#include "support/ShortTiming.h"
#include "treadmill-sim/SimulatedTreadmill.h"

namespace kip_machines_controller_test {

namespace {

using Fault = SimulatedTreadmill::Fault;

constexpr ControllerTiming kQuick = shortTiming(20, {5, 60, 5, 60});
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr const char* kConfigKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config";

// A controller picks this up at its next start(), not when it is written.
void setNode(const std::string& text)
{
    RegistryFile::currentUser().writeString(kConfigKey, "controller/nodeID", text);
}

std::string text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class KipMachinesTest : public ::testing::Test {
protected:
    // TheNodeIsReadAgainAtEveryStart leaves "37" in the registry; without this deletion a later
    // test would address node 3 while its machine is node 2.
    KipMachinesTest() { RegistryFile::currentUser().deleteValue(kConfigKey, "controller/nodeID"); }

    TraceSince trace_;
    PseudoTerminal pty_;
};

TEST(KipFrameTest, FramesCarryNodeValueAndCheckDigits)
{
    using K = TKipMachinesController;
    // The check digits fit the byte codes of node, letters and value, summed in eight bits and
    // taken modulo 100: '2' + 'G' + 'O' is 50 + 71 + 79 = 200, giving 00. A longer frame wraps:
    // 2V0050 sums to 333, which leaves 77.
    EXPECT_EQ(K::frame('2', "GO"), ";2GO00:");
    EXPECT_EQ(K::frame('2', "ST"), ";2ST17:");
    EXPECT_EQ(K::frame('3', "GO"), ";3GO01:");
    EXPECT_EQ(K::frame('3', "ST"), ";3ST18:");
    struct Case {
        double target;
        int speed, incline, workload;
    };
    // Speed and incline go out in tenths, capped at 400 and 200, so 5.0 becomes 50. Workload is
    // unscaled up to 800; 0 or less becomes 10, yet 5 stays 5, so 10 replaces zero and is not a
    // lower limit.
    for (const Case& c : {Case{5.0, 50, 50, 5}, Case{50, 400, 200, 50}, Case{0, 0, 0, 10}, Case{10, 100, 100, 10},
                          Case{100, 400, 200, 100}, Case{2000, 400, 200, 800},
                          // Targets four digits cannot hold count as 0 or stop at the limits.
                          Case{-5, 0, 0, 10}, Case{kNaN, 0, 0, 10}, Case{kInfinity, 400, 200, 800}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(K::speedValue(c.target), c.speed);
        EXPECT_EQ(K::inclineValue(c.target), c.incline);
        EXPECT_EQ(K::workloadValue(c.target), c.workload);
    }
}

TEST_F(KipMachinesTest, TheStressTestCallsSendTheirFramesToTheNode)
{
    SimulatedTreadmill machine(pty_.masterFd(), '2', SimulatedTreadmill::Model::KipMachines);
    const HeldLine held(pty_.slavePath(), machine);
    TKipMachinesController controller(pty_.slavePath().c_str(), kQuick);
    EXPECT_TRUE(machine.received().empty());  // no check command

    ASSERT_TRUE(controller.start());
    // Parameter names match in any letter case, and each accepted call sends a frame of its own
    // without waiting for apply().
    ASSERT_TRUE(controller.setParam("speed", 5.0));
    ASSERT_TRUE(controller.setParam("SPEED", 50));
    ASSERT_TRUE(controller.setParam("speed", 0));
    ASSERT_TRUE(controller.setParam("incline", 10));
    ASSERT_TRUE(controller.setParam("Workload", 100));
    ASSERT_TRUE(controller.setParam("workload", 0));
    ASSERT_TRUE(controller.setParam("speed", -5));
    // apply() adds no frame: the transcript below goes from the last speed straight to ST.
    EXPECT_TRUE(controller.apply());
    EXPECT_EQ(machine.state().workload, 10);
    EXPECT_EQ(machine.state().incline, 100);
    ASSERT_TRUE(controller.stop());
    EXPECT_FALSE(machine.state().running);
    EXPECT_EQ(text(machine.received()),
              ";2GO00:;2V005077:;2V040076:;2V000072:;2E010056:;2N010065:;2N001065:;2V000072:;2ST17:");

    EXPECT_FALSE(controller.setParam("mets", 5));
    const std::string trace = trace_.text();
    EXPECT_NE(trace.find("Enviando comando SET PARAM WORKLOAD"), std::string::npos);
}

TEST_F(KipMachinesTest, TheNodeIsReadAgainAtEveryStart)
{
    SimulatedTreadmill machine(pty_.masterFd(), '3', SimulatedTreadmill::Model::KipMachines);
    const HeldLine held(pty_.slavePath(), machine);
    // Written before the constructor runs, which shows that construction does not read it.
    setNode("3");
    TKipMachinesController controller(pty_.slavePath().c_str(), kQuick);
    // Until the first start the node is 2, which this machine does not answer.
    EXPECT_FALSE(controller.stop());
    machine.clearReceived();
    ASSERT_TRUE(controller.start());
    ASSERT_TRUE(controller.stop());
    EXPECT_EQ(text(machine.received()), ";3GO01:;3ST18:");

    // An empty setting gives the node byte 0: nobody answers and the start fails.
    setNode("");
    EXPECT_FALSE(controller.start());
    // The first character alone counts: 37 addresses node 3, as the frame below shows.
    setNode("37");
    machine.clearReceived();
    EXPECT_TRUE(controller.start());
    EXPECT_EQ(text(machine.received()), ";3GO01:");
}

TEST_F(KipMachinesTest, ShortAnswersFailAndAnyAnswerOfTheRightLengthSucceeds)
{
    SimulatedTreadmill machine(pty_.masterFd(), '2', SimulatedTreadmill::Model::KipMachines);
    const HeldLine held(pty_.slavePath(), machine);
    TKipMachinesController controller(pty_.slavePath().c_str(), kQuick);
    machine.setFault(Fault::WrongAnswer);
    // The content of an answer is not compared; the right length is enough.
    EXPECT_TRUE(controller.start());
    machine.setFault(Fault::HalfAnswer);
    EXPECT_FALSE(controller.stop());
    EXPECT_NE(trace_.text().find("Se leyeron 3 bytes, se esperaban 7 bytes"), std::string::npos);

    // The simulator works on the master descriptor, so it is switched off before that descriptor
    // closes.
    machine.switchOff();
    pty_.closeMaster();
    EXPECT_FALSE(controller.setParam("speed", 3));
}

TEST_F(KipMachinesTest, AMissingPortTracesTheSystemsTextAlone)
{
    try {
        std::unique_ptr<TErgoController> controller(
            TErgoController::createController("KIPMACHINESERGOMETER", "/dev/no-such-kip"));
        FAIL() << "created";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Error del puerto /dev/no-such-kip : No existe el archivo o la carpeta");
    }
    const std::string trace = trace_.text();
    EXPECT_NE(trace.find("Error. CreateFile ()"), std::string::npos);
    // The message with the port name travels in the exception and is not traced as well.
    EXPECT_EQ(trace.find("Error del puerto"), std::string::npos);
}

TEST_F(KipMachinesTest, TheErgometerKindIsACycleErgometer)
{
    SimulatedTreadmill machine(pty_.masterFd(), '2', SimulatedTreadmill::Model::KipMachines);
    const HeldLine held(pty_.slavePath(), machine);
    std::unique_ptr<TErgoController> controller(
        TErgoController::createController("kipMachinesErgometer", pty_.slavePath().c_str()));
    EXPECT_EQ(controller->getType(), TErgoController::kCycleErgometer);
    controller.reset();  // frees the port
    std::unique_ptr<TErgoController> treadmill(
        TErgoController::createController("kipmachinestreadmill", pty_.slavePath().c_str()));
    EXPECT_EQ(treadmill->getType(), TErgoController::kTreadmill);
}

}  // namespace

}  // namespace kip_machines_controller_test
