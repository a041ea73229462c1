// The operator's keys and clicks at random, at the moments a test is most
// fragile: the stream held just after a stage has ended by the clock, as the
// blood-pressure pane appears, inside an automatic print, while the box that
// says the treadmill was dropped at a stage change is open, and with the
// event editor open while a stage ends beneath it. Each burst is
// drawn from a seed, printed, so that a failure is run again as it was; the
// seeds of CI are fixed, and more are tried by hand with
// OSTRELINE_KEY_BURST_SEEDS=FIRST-LAST. Whatever the burst, the study keeps
// the whole signal, one reading entry per stage in order with each accepted
// reading once in its own stage, one event per OK of the editor, the stages
// one command at a time, and the window never ends a test without its one
// question.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LiveTestFixture.h"
#include "platform/Notifier.h"
#include "session/ErgoManager.h"
#include "session/MachineControl.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoResultSet.h"
#include "study/ValueArray.h"
#include "support/Random.h"
#include "support/ShortTiming.h"
#include "support/SimulatedKinds.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/session/FrameSetBloodPressure.h"

namespace key_burst_test {

using namespace live;

namespace {

const char* const kQuestion = "¿Desea finalizar el protocolo?";
const char* const kMarked = "ráfaga";

// Rest 10 s, two exercise stages of 30 s that want readings (the first prints), recovery 30 s.
TErgoProtocol burstProtocol()
{
    TErgoProtocol protocol;
    protocol.setName("Ráfaga");
    protocol.setType(TErgoProtocol::TREADMILL);
    protocol.setAutoPrint(true);
    addStage(protocol, TErgoProtocolStage::REST, 10, false, false, 0);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 30, true, true, 4);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 30, true, false, 5);
    addStage(protocol, TErgoProtocolStage::RECOVERY, 30, false, false, 1);
    return protocol;
}

// Answers the end's question as the seed says and every other box with its safe answer, and keeps each box.
class BurstNotifier final : public Notifier {
public:
    explicit BurstNotifier(Random& random) : random_(random), previous_(notifier()) { setNotifier(this); }
    ~BurstNotifier() override { setNotifier(&previous_); }

    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons buttons, const std::string&) override
    {
        boxes.push_back(text);
        if (text == kQuestion) return random_.below(4) == 0 ? MessageAnswer::Yes : MessageAnswer::No;
        if (text == MachineControl::kDroppedText && whileDroppedBoxIsOpen)
            std::exchange(whileDroppedBoxIsOpen, nullptr)();
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }

    std::vector<std::string> boxes;
    // The operator's input while the box that says the machine was dropped is open.
    std::function<void()> whileDroppedBoxIsOpen;

private:
    Random& random_;
    Notifier& previous_;
};

// The event editor answered whenever it opens: OK with the burst's description, or Cancel, as the seed says.
class EditorAnswers {
public:
    explicit EditorAnswers(Random& random) : random_(random)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(0);
    }
    int oks = 0;
    // The operator's input, and what happens beneath, while the editor is open, before it is answered.
    std::function<void()> whileOpen;

private:
    void poll()
    {
        auto* editor = qobject_cast<TFormEventEditor*>(QApplication::activeModalWidget());
        if (!editor || busy_) return;
        if (whileOpen) {
            busy_ = true;
            std::exchange(whileOpen, nullptr)();
            busy_ = false;
            if (!editor->isVisible()) return;
        }
        if (random_.below(2) == 0) {
            editor->comboHistorial->setCurrentText(kMarked);
            QTest::mouseClick(editor->findChild<QPushButton*>("btOK"), Qt::LeftButton);
            if (!editor->isVisible()) ++oks;
        }
        if (editor->isVisible()) editor->reject();
    }

    Random& random_;
    QTimer timer_;
    bool busy_ = false;
};

enum class Moment {
    StageEndedByTheClock,
    PaneAppeared,
    InsideAnAutomaticPrint,
    TreadmillDroppedAtAStageChange,
    StageEndUnderTheEventEditor
};

const char* momentName(Moment moment)
{
    switch (moment) {
        case Moment::StageEndedByTheClock:
            return "the block that ends the rest stage by the clock";
        case Moment::PaneAppeared:
            return "the block at which the pane appears";
        case Moment::InsideAnAutomaticPrint:
            return "inside the automatic print of the first exercise stage";
        case Moment::TreadmillDroppedAtAStageChange:
            return "the box of the treadmill dropped as the rest stage ends";
        case Moment::StageEndUnderTheEventEditor:
            return "the event editor open while the rest stage ends beneath it";
    }
    return "";
}

std::vector<std::uint64_t> seedsToTry()
{
    std::vector<std::uint64_t> seeds = {1, 2};
    if (const char* range = std::getenv("OSTRELINE_KEY_BURST_SEEDS")) {
        const std::string text(range);
        const std::size_t dash = text.find('-');
        const std::uint64_t first = std::stoull(text.substr(0, dash));
        const std::uint64_t last = dash == std::string::npos ? first : std::stoull(text.substr(dash + 1));
        seeds.clear();
        for (std::uint64_t seed = first; seed <= last; ++seed)
            seeds.push_back(seed);
    }
    return seeds;
}

// The label of each stage of the study's protocol, as the pane heads a reading for it.
std::vector<QString> stageLabels(const TErgoProtocol& run)
{
    const char* const names[] = {"Reposo", "Esfuerzo", "Recuperación"};
    std::vector<QString> labels;
    int ordinals[3] = {0, 0, 0};
    for (int i = 0; i < run.getStageCount(); ++i) {
        const int phase = run.getStage(i).getPhase();
        labels.push_back(QString("%1º %2").arg(++ordinals[phase]).arg(names[phase]));
    }
    return labels;
}

class KeyBurstTest : public LiveTestFixture {
protected:
    TErgoManager& manager() const { return *window->getManager(); }
    int storedStages() const { return studies.back()->getProtocol()->getStageCount(); }
    // Plays block by block until the block after which the moment holds.
    void playUntil(const std::function<bool()>& reached)
    {
        while (!reached() && source->position() + kStep < static_cast<int>(beating()[0].size())) {
            source->holdAt(source->position() + kStep);
            ASSERT_TRUE(source->runUntilWaiting());
        }
        ASSERT_TRUE(reached());
    }

    // One random action of the operator: a key to the focused control, or a click on a command or a pane button.
    void act(Random& random)
    {
        TFrameSetBloodPressure* pane = window->findChild<TFrameSetBloodPressure*>();
        const bool recordingBefore = manager().isRecording();
        const int stagesBefore = storedStages();
        const auto key = [&](Qt::Key k) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
            QTest::keyClick(target, k);
        };
        const auto clickIfShown = [](QPushButton* button) {
            if (button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
        };
        bool endCommand = false;
        const int action = random.below(12);
        static const char* const names[] = {"N",           "R",          "space", "Esc",     "digit",   "Enter",
                                            "btNextStage", "btRecovery", "btEnd", "btStart", "reading", "btCancelar"};
        actionsDone += std::string(names[action]) + " ";
        switch (action) {
            case 0:
                key(Qt::Key_N);
                break;
            case 1:
                key(Qt::Key_R);
                break;
            case 2:
                key(Qt::Key_Space);
                break;
            case 3:
                endCommand = true;
                key(Qt::Key_Escape);
                break;
            case 4:
                key(static_cast<Qt::Key>(Qt::Key_0 + random.below(10)));
                break;
            case 5:
                key(Qt::Key_Return);
                break;
            case 6:
                clickIfShown(child<QPushButton>("btNextStage"));
                break;
            case 7:
                clickIfShown(child<QPushButton>("btRecovery"));
                break;
            case 8:
                endCommand = true;
                clickIfShown(child<QPushButton>("btEnd"));
                break;
            case 9:
                clickIfShown(child<QPushButton>("btStart"));
                break;
            case 10:
                QTest::keyClicks(pane->edPAS, QString::number(random.between(100, 190)));
                QTest::keyClicks(pane->edPAD, QString::number(random.between(50, 110)));
                clickIfShown(pane->btAceptar);
                break;
            default:
                clickIfShown(pane->btCancelar);
                break;
        }
        // One command changes the stage at most once. The question comes once per end command given while
        // recording (perhaps later, once the pane that command showed has reported), and the test never ends
        // without it.
        EXPECT_LE(storedStages(), stagesBefore + 1);
        if (endCommand && recordingBefore) ++endCommands;
        EXPECT_LE(questions(), endCommands);
        if (recordingBefore && !manager().isRecording()) {
            EXPECT_GT(questions(), 0u);
        }
    }

    std::size_t questions() const
    {
        std::size_t count = 0;
        for (const std::string& box : notifierBoxes())
            count += box == kQuestion ? 1 : 0;
        return count;
    }
    const std::vector<std::string>& notifierBoxes() const { return burstNotifier->boxes; }

    void runBurst(Moment moment, std::uint64_t seed)
    {
        std::printf("key burst seed %llu at %s\n", static_cast<unsigned long long>(seed), momentName(moment));
        SCOPED_TRACE("seed " + std::to_string(seed) + " at " + momentName(moment));
        Random random(seed);
        BurstNotifier boxes(random);
        burstNotifier = &boxes;
        EditorAnswers editorAnswers(random);
        endCommands = 0;
        actionsDone.clear();

        printer.prints.clear();
        // A treadmill on a pseudo-terminal, with the controllers' short waits, where the moment drops it.
        std::optional<FactoryTiming> timing;
        std::optional<MachineOnPort> treadmill;
        if (moment == Moment::TreadmillDroppedAtAStageChange) {
            timing.emplace(shortTiming(20, {5, 60, 5, 60}));
            treadmill.emplace(kTrackmaster);
            machine = std::make_unique<MachineWorker>(treadmill->connect());
        }
        openShown(burstProtocol());
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        ASSERT_TRUE(manager().isRecording());

        // Every accepted reading with the stage its pane named.
        std::vector<std::pair<int, QString>> accepted;
        TFrameSetBloodPressure* pane = window->findChild<TFrameSetBloodPressure*>();
        QObject::connect(pane, &TFrameSetBloodPressure::bbPressureClick, pane, [&](TFrameSetBloodPressure* p) {
            if (p->getSystolic() != 0) accepted.emplace_back(p->getSystolic(), p->lblStage->text());
        });

        const int actions = random.between(10, 30);
        const auto burst = [&] {
            for (int i = 0; i < actions && window->isVisible(); ++i)
                act(random);
        };
        switch (moment) {
            // The recording runs some 1.5 s behind the stream served: the stream is played on to the moment's
            // second, then block by block.
            case Moment::StageEndedByTheClock:
                playToTestTime(10);
                playUntil([&] { return storedStages() == 1; });
                break;
            case Moment::PaneAppeared:
                playToTestTime(30);
                playUntil([&] { return pane->isVisible(); });
                break;
            case Moment::InsideAnAutomaticPrint:
                printer.duringPrint = burst;
                playToTestTime(40);
                playUntil([&] { return !printer.prints.empty(); });
                break;
            // The machine falls silent once it has taken the rest stage's commands: the first exercise stage's
            // targets go unanswered, and the box opens once the controller's time-outs have run.
            case Moment::TreadmillDroppedAtAStageChange:
                playToTestTime(9);
                ASSERT_TRUE(QTest::qWaitFor([&] { return manager().isMachineSettled(); }));
                treadmill->machine().setFault(SimulatedTreadmill::Fault::Silent);
                boxes.whileDroppedBoxIsOpen = burst;
                playUntil([&] { return storedStages() == 1; });
                EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.whileDroppedBoxIsOpen; }));
                break;
            // Space opens the editor 2.5 s before the rest stage ends; the stream plays on beneath it to the end of
            // the stage, then the burst comes before the editor is answered.
            case Moment::StageEndUnderTheEventEditor:
                playToTestTime(9);
                editorAnswers.whileOpen = [&] {
                    playUntil([&] { return storedStages() == 1; });
                    burst();
                };
                press(Qt::Key_Space);
                EXPECT_FALSE(editorAnswers.whileOpen) << "the editor did not open";
                break;
        }
        if (moment == Moment::StageEndedByTheClock || moment == Moment::PaneAppeared) burst();
        EXPECT_FALSE(printer.duringPrint) << "the burst ran inside the print";

        // The stream goes on past the end of the protocol's time; a test still running is then ended as a
        // termination ends it.
        if (manager().isRecording()) playToTestTime(110);
        if (manager().isRecording()) {
            EXPECT_EQ(studies.back()->getSignal()->getSampleCount(),
                      manager().getSignal()->getSampleCount() - manager().getRecordingStartSample());
            window->terminateTest();
        }
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(manager().isRecording());

        SCOPED_TRACE("actions " + actionsDone);
        // One entry per stage in stage order (the close may add one after the last), each accepted reading once,
        // in the stage its pane named.
        TErgoResultSet& results = *studies.back()->getResultSet();
        const std::vector<QString> labels = stageLabels(*studies.back()->getProtocol());
        const int entries = results.sysBpPerStage().getCount();
        EXPECT_GE(entries, static_cast<int>(labels.size()));
        EXPECT_LE(entries, static_cast<int>(labels.size()) + 1);
        std::vector<QString> answeredStages;
        for (const auto& [systolic, label] : accepted) {
            const auto stage = std::find(labels.begin(), labels.end(), label);
            ASSERT_NE(stage, labels.end()) << label.toStdString();
            const int r = static_cast<int>(stage - labels.begin());
            EXPECT_EQ(results.sysBpPerStage().getValue(r), systolic) << label.toStdString();
            EXPECT_EQ(std::count(answeredStages.begin(), answeredStages.end(), label), 0) << label.toStdString();
            answeredStages.push_back(label);
        }
        // Every event the editor's OK kept, once; none without it.
        const TErgoEventList& events = *studies.back()->getEventList();
        int marked = 0;
        for (int e = 0; e < events.getCount(); ++e)
            marked += std::string(events.getEvent(e)->getDescription()) == kMarked ? 1 : 0;
        EXPECT_EQ(marked, editorAnswers.oks);
        // No handler let a failure out: only the pane's own refusals, the question and, once, the dropped machine
        // were shown.
        for (const std::string& box : notifierBoxes())
            EXPECT_TRUE(box == kQuestion || box == "Las presiones ingresadas deben ser mayores a cero" ||
                        box == "La presión sistólica debe ser mayor a la diastólica." ||
                        box == MachineControl::kDroppedText)
                << box;
        EXPECT_EQ(std::count(notifierBoxes().begin(), notifierBoxes().end(), MachineControl::kDroppedText),
                  moment == Moment::TreadmillDroppedAtAStageChange ? 1 : 0);
        burstNotifier = nullptr;
        window = nullptr;
    }

    BurstNotifier* burstNotifier = nullptr;
    std::size_t endCommands = 0;
    std::string actionsDone;
};

}  // namespace

TEST_F(KeyBurstTest, RandomKeysAndClicksAtTheFragileMomentsOfATestLoseAndDoubleNothing)
{
    for (Moment moment : {Moment::StageEndedByTheClock, Moment::PaneAppeared, Moment::InsideAnAutomaticPrint,
                          Moment::TreadmillDroppedAtAStageChange, Moment::StageEndUnderTheEventEditor})
        for (std::uint64_t seed : seedsToTry())
            runBurst(moment, seed);
}

}  // namespace key_burst_test
