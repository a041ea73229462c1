// The operator's keys and clicks at random, at the moments a test is most
// fragile: the stream held just after a stage has ended by the clock, as the
// blood-pressure pane appears, and inside an automatic print. Each burst is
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
#include <string>
#include <vector>

#include "LiveTestFixture.h"
#include "platform/Notifier.h"
#include "session/ErgoManager.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoResultSet.h"
#include "study/ValueArray.h"
#include "support/Random.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/session/FrameSetBloodPressure.h"

namespace key_burst_test {

using namespace live;

namespace {

const char* const kQuestion = "Desea finalizar el protocolo?";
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
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }

    std::vector<std::string> boxes;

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

private:
    void poll()
    {
        auto* editor = qobject_cast<TFormEventEditor*>(QApplication::activeModalWidget());
        if (!editor) return;
        if (random_.below(2) == 0) {
            editor->comboHistorial->setCurrentText(kMarked);
            QTest::mouseClick(editor->findChild<QPushButton*>("btOK"), Qt::LeftButton);
            if (!editor->isVisible()) ++oks;
        }
        if (editor->isVisible()) editor->reject();
    }

    Random& random_;
    QTimer timer_;
};

enum class Moment { StageEndedByTheClock, PaneAppeared, InsideAnAutomaticPrint };

const char* momentName(Moment moment)
{
    switch (moment) {
        case Moment::StageEndedByTheClock:
            return "the block that ends the rest stage by the clock";
        case Moment::PaneAppeared:
            return "the block at which the pane appears";
        case Moment::InsideAnAutomaticPrint:
            return "inside the automatic print of the first exercise stage";
    }
    return "";
}

std::vector<std::uint64_t> seedsToTry()
{
    std::vector<std::uint64_t> seeds = {1, 2, 3};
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
        }
        if (moment != Moment::InsideAnAutomaticPrint) burst();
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
        // No handler let a failure out: only the pane's own refusals and the question were shown.
        for (const std::string& box : notifierBoxes())
            EXPECT_TRUE(box == kQuestion || box == "Las presiones ingresadas deben ser mayores a cero" ||
                        box == "La presión sistólica debe ser mayor a la diastólica.")
                << box;
        burstNotifier = nullptr;
        window = nullptr;
    }

    BurstNotifier* burstNotifier = nullptr;
    std::size_t endCommands = 0;
    std::string actionsDone;
};

}  // namespace

TEST_F(KeyBurstTest, RandomKeysAndClicksAtAStageChangeThePaneAndAPrintLoseAndDoubleNothing)
{
    for (Moment moment : {Moment::StageEndedByTheClock, Moment::PaneAppeared, Moment::InsideAnAutomaticPrint})
        for (std::uint64_t seed : seedsToTry())
            runBurst(moment, seed);
}

}  // namespace key_burst_test
