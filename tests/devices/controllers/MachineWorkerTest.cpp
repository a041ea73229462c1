#include "devices/controllers/MachineWorker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <pthread.h>

#include "devices/controllers/ErgoController.h"
#include "platform/MainThread.h"
#include "support/ShortTiming.h"
#include "support/SimulatedKinds.h"
#include "support/ThreadCount.h"
#include "treadmill-sim/SimulatedTreadmill.h"

namespace machine_worker_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using Command = MachineWorker::Command;

// What a scripted machine was sent and how long each command keeps it, shared with the test: the controller
// itself belongs to the worker and may outlive the test's scope on a thread that was not waited for.
struct Script {
    std::map<std::string, milliseconds> takes;  // by command name; immediate when absent
    // These calls last until the test releases them (or five seconds pass): what the test sees meanwhile does not
    // depend on how fast a busy machine runs the test.
    std::set<std::string> held;
    std::set<std::string> refused;
    std::set<std::string> thrown;  // these calls throw "<name> failed"
    std::vector<std::string> calls() const
    {
        const std::lock_guard lock(mutex);
        return sent;
    }
    bool began(const std::string& call) const
    {
        const std::lock_guard lock(mutex);
        return std::find(sent.begin(), sent.end(), call) != sent.end();
    }
    bool ended(const std::string& call) const
    {
        const std::lock_guard lock(mutex);
        return std::find(done.begin(), done.end(), call) != done.end();
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        releasedChanged.notify_all();
    }

    mutable std::mutex mutex;
    std::condition_variable releasedChanged;
    bool released = false;
    std::vector<std::string> sent;
    std::vector<std::string> done;  // the calls that returned, by command name
    std::string controllerThread;   // the name of the thread the controller was called on
};

class ScriptedController final : public TErgoController {
public:
    explicit ScriptedController(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    bool check() override { return call("check"); }
    bool start() override { return call("start"); }
    bool stop() override { return call("stop"); }
    bool apply() override { return call("apply"); }
    bool setParam(const char* name, double value) override
    {
        return call(name, " " + std::to_string(static_cast<int>(value)));
    }

private:
    bool call(const std::string& name, const std::string& value = "")
    {
        {
            const std::lock_guard lock(script_->mutex);
            script_->sent.push_back(name + value);
            char name[16] = {};
            ::pthread_getname_np(::pthread_self(), name, sizeof name);
            script_->controllerThread = name;
        }
        if (const auto takes = script_->takes.find(name); takes != script_->takes.end())
            std::this_thread::sleep_for(takes->second);
        {
            std::unique_lock lock(script_->mutex);
            if (script_->held.count(name))
                script_->releasedChanged.wait_for(lock, milliseconds(5000), [this] { return script_->released; });
            script_->done.push_back(name);
        }
        if (script_->thrown.count(name)) throw std::runtime_error(name + " failed");
        return script_->refused.count(name) == 0;
    }

    std::shared_ptr<Script> script_;
};

std::vector<MachineWorker::Target> stageTargets(int stage)
{
    return {{"speed", static_cast<double>(stage)}, {"incline", static_cast<double>(stage)}};
}

// A worker on a scripted controller, with the results its owner heard and the thread it heard them on.
class MachineWorkerTest : public ::testing::Test {
protected:
    std::unique_ptr<MachineWorker> makeWorker(milliseconds stopWait = milliseconds(5000))
    {
        auto worker = std::make_unique<MachineWorker>(std::make_unique<ScriptedController>(script), stopWait);
        worker->setResultHandler([this](const MachineWorker::Result& result) {
            results.push_back(result);
            heardOnMainThread = heardOnMainThread && mainThread().isMainThread();
        });
        return worker;
    }

    // The worker's thread may be slow to take its first command on a busy machine.
    void waitUntilBegun(const std::string& call) const
    {
        const auto deadline = Clock::now() + milliseconds(5000);
        while (!script->began(call) && Clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
        ASSERT_TRUE(script->began(call));
    }

    void settle(const MachineWorker& worker)
    {
        mainThread().runPendingUntil([&] { return worker.isSettled(); });
    }

    std::vector<std::pair<Command, bool>> heard() const
    {
        std::vector<std::pair<Command, bool>> pairs;
        for (const MachineWorker::Result& result : results)
            pairs.emplace_back(result.command, result.accepted);
        return pairs;
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::vector<MachineWorker::Result> results;
    bool heardOnMainThread = true;
};

TEST_F(MachineWorkerTest, CommandsRunInOrderWithOnlyTheLatestWaitingTargets)
{
    struct Case {
        const char* name;
        std::set<std::string> held;  // slow: still running while the rest is given
        std::set<std::string> refused;
        // Given one after the other without waiting: s start, 1-3 a stage's targets, x stop, c check.
        const char* given;
        std::vector<std::string> sent;
        std::vector<std::pair<Command, bool>> heard;
    };
    const Case cases[] = {
        {"three stage changes during a slow start send the last stage's targets",
         {"start"},
         {},
         "s123",
         {"start", "speed 3", "incline 3", "apply"},
         {{Command::Start, true}, {Command::Targets, true}}},
        {"a stop waits for the targets begun and is never passed by later ones",
         {"speed"},
         {},
         "s1x2",
         {"start", "speed 1", "incline 1", "apply", "stop", "speed 2", "incline 2", "apply"},
         {{Command::Start, true}, {Command::Targets, true}, {Command::Stop, true}, {Command::Targets, true}}},
        {"a refused speed skips the incline, still applies, and only the stop follows",
         {"speed"},
         {"speed"},
         "s1x2c",
         {"start", "speed 1", "apply", "stop"},
         {{Command::Start, true}, {Command::Targets, false}, {Command::Stop, true}}},
        {"nothing after a refused start but the stops",
         {"start"},
         {"start"},
         "s1cx2x",
         {"start", "stop", "stop"},
         {{Command::Start, false}, {Command::Stop, true}, {Command::Stop, true}}},
        {"a check runs in its turn",
         {},
         {"check"},
         "cx",
         {"check", "stop"},
         {{Command::Check, false}, {Command::Stop, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<Script>();
        script->held = c.held;
        script->refused = c.refused;
        results.clear();
        const auto worker = makeWorker();
        for (const char* step = c.given; *step; ++step) {
            switch (*step) {
                case 's':
                    worker->start();
                    break;
                case 'x':
                    worker->stop();
                    break;
                case 'c':
                    worker->check();
                    break;
                default:
                    worker->targets(stageTargets(*step - '0'));
            }
        }
        // Handing the commands over never waits for the machine: the slow call still runs.
        for (const std::string& call : c.held)
            EXPECT_FALSE(script->ended(call)) << call;
        script->release();
        settle(*worker);
        EXPECT_EQ(script->calls(), c.sent);
        EXPECT_EQ(heard(), c.heard);
        EXPECT_TRUE(heardOnMainThread);
        EXPECT_EQ(script->controllerThread, "ergo-machine");
    }
}

TEST_F(MachineWorkerTest, AWorkerForTryingOutSendsAfterARefusalAndTellsHowFarTargetsAndFailuresWent)
{
    struct Case {
        std::set<std::string> refused;
        std::set<std::string> thrown;
        std::vector<std::string> sent;
        // Per result: accepted, accepted targets, failure.
        std::vector<std::tuple<bool, std::size_t, std::string>> heard;
    };
    const Case cases[] = {
        {{"start"},
         {},
         {"start", "speed 1", "incline 1", "apply", "stop"},
         {{false, 0, ""}, {true, 2, ""}, {true, 0, ""}}},
        {{"incline"},
         {},
         {"start", "speed 1", "incline 1", "apply", "stop"},
         {{true, 0, ""}, {false, 1, ""}, {true, 0, ""}}},
        {{"speed"}, {}, {"start", "speed 1", "apply", "stop"}, {{true, 0, ""}, {false, 0, ""}, {true, 0, ""}}},
        {{},
         {"start", "stop"},
         {"start", "speed 1", "incline 1", "apply", "stop"},
         {{false, 0, "start failed"}, {true, 2, ""}, {false, 0, "stop failed"}}},
    };
    for (const Case& c : cases) {
        script = std::make_shared<Script>();
        script->refused = c.refused;
        script->thrown = c.thrown;
        results.clear();
        const auto worker = makeWorker();
        worker->sendAfterRefusals();
        worker->start();
        worker->targets(stageTargets(1));
        worker->stop();
        settle(*worker);
        EXPECT_EQ(script->calls(), c.sent);
        std::vector<std::tuple<bool, std::size_t, std::string>> heard;
        for (const MachineWorker::Result& result : results)
            heard.emplace_back(result.accepted, result.acceptedTargets, result.failure);
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(MachineWorkerTest, ResultsWaitInTheMainThreadsQueueUntilItsOwnerDrainsIt)
{
    const auto worker = makeWorker();
    worker->start();
    worker->stop();
    waitUntilBegun("stop");
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(worker->isSettled());
    settle(*worker);
    EXPECT_THAT(heard(), ElementsAre(std::pair{Command::Start, true}, std::pair{Command::Stop, true}));
}

// Finished or destroyed during a slow start, the worker lets the start and the stop end, drops the targets that
// had not begun and takes nothing more; a destroyed worker's owner hears nothing.
TEST_F(MachineWorkerTest, EndingDuringASlowCommandLetsItAndTheStopEndAndSendsNothingElse)
{
    struct Case {
        const char* name;
        bool destroyed;
        std::vector<std::pair<Command, bool>> heard;
    };
    for (const Case& c :
         {Case{"finished", false, {{Command::Start, true}, {Command::Stop, true}}}, Case{"destroyed", true, {}}}) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<Script>();
        script->takes = {{"start", milliseconds(100)}};
        results.clear();
        const int threadsBefore = threadCount();
        auto worker = makeWorker();
        worker->start();
        worker->targets(stageTargets(1));
        worker->stop();
        waitUntilBegun("start");
        if (c.destroyed) {
            worker.reset();
        } else {
            EXPECT_TRUE(worker->finish(Clock::now() + milliseconds(2000)));
            worker->targets(stageTargets(2));
            worker->stop();
        }
        EXPECT_EQ(threadCount(), threadsBefore);
        EXPECT_THAT(script->calls(), ElementsAre("start", "stop"));
        mainThread().runPending();
        EXPECT_EQ(heard(), c.heard);
    }
}

// A controller call cannot be cut short: finish gives up at its deadline, and the thread ends by itself when the
// call does, deleting the controller.
TEST_F(MachineWorkerTest, FinishOnACallThatDoesNotEndReturnsAtItsDeadlineAndTheThreadEndsAfterTheCall)
{
    script->held = {"start"};
    const int threadsBefore = threadCount();
    auto worker = makeWorker(milliseconds(20));
    worker->start();
    worker->stop();
    waitUntilBegun("start");
    const auto began = Clock::now();
    EXPECT_FALSE(worker->finish(began + milliseconds(50)));
    EXPECT_GE(Clock::now() - began, milliseconds(50));
    EXPECT_FALSE(script->ended("start"));
    // The destructor waits its stop wait, then leaves the thread to end by itself once the call ends; the owner
    // hears nothing more.
    worker.reset();
    EXPECT_FALSE(script->ended("start"));
    script->release();
    EXPECT_TRUE(threadsBackTo(threadsBefore));
    EXPECT_THAT(script->calls(), ElementsAre("start", "stop"));
    mainThread().runPending();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(script.use_count(), 1);  // the controller is gone
}

TEST_F(MachineWorkerTest, AProcessEndsCleanlyWhileAMachineCallStillRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endDuringACall = [this] {
        script->takes = {{"start", milliseconds(5000)}};
        auto worker = makeWorker(milliseconds(10));
        worker->start();
        waitUntilBegun("start");
        worker.reset();
        std::exit(0);
    };
    EXPECT_EXIT(endDuringACall(), ::testing::ExitedWithCode(0), "");
}

// The factory's work (opening the port, asking the machine) runs on the worker's thread: the new-test road and
// the controller test can stay responsive while a machine takes its time-outs.
TEST_F(MachineWorkerTest, OpenCreatesTheControllerOnItsThreadAndReportsTheKindsText)
{
    const ControllerTiming saved = defaultControllerTiming();
    // A read time-out no hand-over takes, however busy the computer.
    constexpr int readTimeoutMs = 1000;
    setDefaultControllerTiming(shortTiming(20, {5, readTimeoutMs, 5, readTimeoutMs}));
    MachineOnPort silent(kParkerV2);
    MachineWorker worker;
    worker.setResultHandler([this](const MachineWorker::Result& result) { results.push_back(result); });

    silent.machine().setFault(SimulatedTreadmill::Fault::Silent);
    const auto began = Clock::now();
    worker.open(kParkerV2.typeName, silent.port());
    worker.start();
    // Handing over never waits for the port: waiting would take a read time-out at the least.
    EXPECT_LT(Clock::now() - began, milliseconds(readTimeoutMs));
    // Unplugged, the silent machine fails the open without the rest of its time-outs.
    silent.vanish();
    settle(worker);
    ASSERT_EQ(results.size(), 1u);  // nothing is sent after the failed open
    EXPECT_EQ(results[0].command, Command::Open);
    EXPECT_FALSE(results[0].accepted);
    EXPECT_THAT(results[0].failure, HasSubstr(silent.port()));

    MachineOnPort answering(kParkerV2);
    results.clear();
    MachineWorker working;
    working.setResultHandler([this](const MachineWorker::Result& result) { results.push_back(result); });
    working.open(kParkerV2.typeName, answering.port());
    working.check();
    working.open("no such kind", "");
    settle(working);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].accepted);
    EXPECT_TRUE(results[0].failure.empty());
    EXPECT_EQ(results[0].machineType, TErgoController::kTreadmill);
    EXPECT_TRUE(results[1].accepted);
    EXPECT_EQ(results[2].failure, "TErgoController::createController : El controlador especificado es inválido");
    setDefaultControllerTiming(saved);
}

}  // namespace

}  // namespace machine_worker_test
