// The live test without its window: the session controller over the real
// manager, driver thread and database, with a view that records what it was
// asked to show and answers as the test scripts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LiveTestFixture.h"
#include "platform/Exception.h"
#include "session/ErgoManager.h"
#include "ui/session/SessionController.h"

namespace session_controller_test {

using namespace live;

namespace {

class RecordingView final : public SessionController::View {
public:
    void releaseManager() override { calls.push_back("release"); }
    void showManager() override { calls.push_back("show"); }
    bool readingEntryOpen() const override { return entryOpen; }
    void openReadingEntry() override
    {
        calls.push_back("open entry");
        entryOpen = true;
    }
    void holdReadingEntryForEnd() override { calls.push_back("hold entry"); }
    void cancelReadingEntry() override
    {
        calls.push_back("cancel entry");
        entryOpen = false;
    }
    void addReadingComment(const std::string& comment) override { calls.push_back("comment '" + comment + "'"); }
    void testEnded() override { calls.push_back("ended"); }
    void closeStarts() override { calls.push_back("close starts"); }
    bool confirmEnd() override
    {
        calls.push_back("question");
        return endAnswer;
    }
    void closeLater() override { calls.push_back("close later"); }

    // The calls since the last look.
    std::vector<std::string> taken() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    bool entryOpen = false;
    bool endAnswer = false;
};

// Starts the protocol at the first beat with a rate, as the window does.
class Listener final : public IErgoManagerObserver {
public:
    void newData() override { ++blocks; }
    void newBeat(const TBeat& beat) override
    {
        if (manager && !manager->isRecording() && beat.getBeatValue(TBeat::heartRateValue) >= 1)
            manager->startProtocol("20261213102030");
    }
    void protocolStart() override {}
    void stageChange() override {}
    void protocolEnd() override {}
    void errorMessage(const char*) override {}

    TErgoManager* manager = nullptr;  // the test's, once it detects
    int blocks = 0;
};

class SessionControllerTest : public LiveFixture {
protected:
    ~SessionControllerTest() override { controller = nullptr; }

    void build(SessionController::ManagerFactory factory = {})
    {
        source = std::make_unique<ScriptedSource>(beating(), kStep);
        source->holdAt(1000);
        study = newStudy();
        controller = std::make_unique<SessionController>(*source, *study, protocol, *database, nullptr, listener, view,
                                                         std::move(factory));
        ASSERT_TRUE(source->runUntilWaiting());
    }
    void playTo(int sample)
    {
        source->holdAt(sample);
        ASSERT_TRUE(source->runUntilWaiting());
        if (controller->manager().isRecording()) controller->takeTime();
    }
    // Detecting, and recording from the first beat with a rate.
    void startRecording()
    {
        controller->startTest();
        listener.manager = &controller->manager();
        playTo(9000);  // the detection's learning, then the first beat with a rate
        ASSERT_TRUE(controller->manager().isRecording());
        view.taken();
    }

    TErgoProtocol protocol = [] {
        TErgoProtocol p = protocolOf(TErgoProtocol::TREADMILL);
        p.getStage(1).setTakeBP(true);
        p.insertStage(2) = stage(TErgoProtocolStage::RECOVERY, 600);
        return p;
    }();
    std::unique_ptr<ScriptedSource> source;
    TErgoStudy* study = nullptr;
    Listener listener;
    RecordingView view;
    std::unique_ptr<SessionController> controller;
};

}  // namespace

// The operator keeps the ECG and is told why the test did not start; the monitoring manager, told to the
// same listener, goes on as before.
TEST_F(SessionControllerTest, ATestManagerThatRefusesToBeBuiltLeavesTheMonitoringRunning)
{
    int built = 0;
    build([&](std::unique_ptr<MachineWorker> machine) {
        if (++built == 2) throw Exception("no se pudo crear la prueba");
        return std::make_unique<TErgoManager>(source.get(), study, protocol, *database, std::move(machine));
    });
    TErgoManager* monitoring = &controller->manager();
    try {
        controller->startTest();
        ADD_FAILURE() << "the failure never reached the caller";
    } catch (const Exception& failure) {
        EXPECT_STREQ(failure.what(), "no se pudo crear la prueba");
    }
    EXPECT_EQ(&controller->manager(), monitoring);
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"release", "show"}));
    const int blocks = listener.blocks;
    playTo(source->position() + 3000);
    EXPECT_GT(listener.blocks, blocks);
}

// The cleared leads and calipers set while monitoring are the test's.
TEST_F(SessionControllerTest, TheTestManagerTakesTheMonitoringChoices)
{
    build();
    TErgoManager& monitoring = controller->manager();
    monitoring.setClearLead(3, true);
    monitoring.setJOffset(monitoring.getJOffset() + 4);
    const int jOffset = monitoring.getJOffset();
    controller->startTest();
    EXPECT_NE(&controller->manager(), &monitoring);
    EXPECT_TRUE(controller->manager().getClearLeads()[3]);
    EXPECT_FALSE(controller->manager().getClearLeads()[2]);
    EXPECT_EQ(controller->manager().getJOffset(), jOffset);
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"release", "show"}));
}

TEST_F(SessionControllerTest, AWindowNeverRecordedLeavesAtOnce)
{
    build();
    EXPECT_EQ(controller->closeRequested(), SessionController::Close::Leave);
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"close starts"}));
}

// The close of a recorded test, step by step: it waits for an open entry, joins a second request meanwhile,
// asks once the entry has reported, keeps the test on a No and ends it on a Yes with the stage's empty reading.
TEST_F(SessionControllerTest, TheCloseWaitsForTheEntryThenAsksAndEndsOnYes)
{
    build();
    startRecording();
    view.entryOpen = true;
    EXPECT_EQ(controller->closeRequested(), SessionController::Close::Wait);
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"close starts", "hold entry"}));
    EXPECT_EQ(controller->closeRequested(), SessionController::Close::Wait);
    EXPECT_TRUE(view.taken().empty()) << "a second request joins the first";

    view.entryOpen = false;
    EXPECT_TRUE(controller->readingEntered(120, 80, "bien"));
    controller->resumeClose();
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"comment 'bien'"}));

    view.endAnswer = false;
    EXPECT_EQ(controller->closeRequested(), SessionController::Close::Wait);
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"close starts", "question"}));
    EXPECT_TRUE(controller->manager().isRecording());

    view.endAnswer = true;
    EXPECT_EQ(controller->closeRequested(), SessionController::Close::Leave);
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"close starts", "question", "comment ''", "ended"}));
    EXPECT_FALSE(controller->manager().isRecording());
}

// A close asked for while the manager tells a stage change comes back once the change is whole.
TEST_F(SessionControllerTest, ACloseDuringAStageChangeIsAskedForAgainLater)
{
    build();
    startRecording();
    controller->stageChangeBegins();
    EXPECT_EQ(controller->closeRequested(), SessionController::Close::Wait);
    controller->stageChangeEnds();
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"close later"}));
    EXPECT_TRUE(controller->manager().isRecording());
}

// A stage command waits for the stage's first second; a stage that wants no reading and has more than 20 s left
// gets its empty one before the next stage, which wants one: that one is opened at the next command, and an
// empty reading owed meanwhile waits behind the open entry's answer.
TEST_F(SessionControllerTest, StageCommandsStoreTheReadingsInTheOrderOfTheirStages)
{
    build();
    startRecording();
    playTo(source->position() + 2000);
    EXPECT_EQ(controller->manager().getCurrentStage()->getPhase(), TErgoProtocolStage::REST);
    EXPECT_TRUE(controller->canChangeStage());
    EXPECT_TRUE(controller->stageCommand(false));
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"comment ''"}));
    EXPECT_EQ(controller->manager().getCurrentStage()->getPhase(), TErgoProtocolStage::EXERCISE);

    controller->takeStageTime();
    EXPECT_FALSE(controller->canChangeStage()) << "the new stage has not run a second";
    EXPECT_FALSE(controller->stageCommand(true));
    EXPECT_TRUE(view.taken().empty());

    playTo(source->position() + 2000);
    EXPECT_TRUE(controller->stageCommand(true));
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"open entry"}));
    EXPECT_EQ(controller->manager().getCurrentStage()->getPhase(), TErgoProtocolStage::RECOVERY);
    EXPECT_FALSE(controller->readingEntered(130, 85, "fin"));
    EXPECT_EQ(view.taken(), (std::vector<std::string>{"comment 'fin'"}));
}

}  // namespace session_controller_test
