// A cleared lead is recorded flat: the live window never clears one by
// surprise. While it records, a layout that would clear leads asks first,
// naming them; the start asks about the leads cleared before it; and a lead
// cleared is labelled so on the monitors and, where it was stored flat, on the
// strip.

#include "ui/session/ClearedLeadsQuestion.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "../../displays/PictureReading.h"
#include "LiveTestFixture.h"
#include "displays/LinearEcgDisplay.h"
#include "platform/Translator.h"
#include "session/ErgoManager.h"
#include "storage/EcgHeader.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "ui/session/SessionConfig.h"

namespace cleared_leads_question_test {

namespace {

using namespace live;
using Flags = ClearedLeadFlags;

// The flags start all false, so a lead that isn't listed counts as not cleared. Order in the list
// is lost: leads({12, 0, 7}) equals leads({0, 7, 12}). An index must lie within the flags, where 0
// is I, 6 is V1 and 12 is CM5.
Flags leads(std::initializer_list<int> on)
{
    Flags flags{};
    for (int lead : on)
        flags[lead] = true;
    return flags;
}

// The stock "3 Channels" layout: every lead cleared but II, V1 and V4, which the first monitor shows.
Ergo::AcqTemplateData threeChannels()
{
    Ergo::AcqTemplateData t;
    t.name = "3 Channels";
    // These ten indices and the three shown below add up to the 13 leads without overlap, so a
    // lead is either cleared or on the first monitor.
    t.ClearLead = leads({0, 2, 3, 4, 5, 7, 8, 10, 11, 12});
    t.ShowLead_1 = leads({1, 6, 9});
    return t;
}

// Leaves ClearLead untouched, so a test that starts from this layout expects no cleared leads. V1
// to V6 go to the second monitor, which lets a test see from that monitor whether the other layout
// took over.
Ergo::AcqTemplateData allShown()
{
    Ergo::AcqTemplateData t;
    t.name = "default";
    t.ShowLead_1 = leads({0, 1, 2, 3, 4, 5});
    t.ShowLead_2 = leads({6, 7, 8, 9, 10, 11});
    t.UseMonitor2 = true;
    t.selected = true;
    return t;
}

// The %s takes the comma-separated lead names through question(). Plural and singular are separate
// texts because article, noun and verbs all change with the number, not the names alone.
const char* const kLayoutQuestion =
    "Esta configuración deshabilita las derivaciones %s: se grabarán planas (en cero) mientras sigan "
    "deshabilitadas.\n¿Desea aplicarla?";
const char* const kLayoutQuestionOne =
    "Esta configuración deshabilita la derivación %s: se grabará plana (en cero) mientras siga "
    "deshabilitada.\n¿Desea aplicarla?";
const char* const kStartQuestion =
    "Las derivaciones %s están deshabilitadas: se grabarán planas (en cero).\n¿Desea grabarlas deshabilitadas? "
    "(No: se graban como las demás)";
const char* const kStartQuestionOne =
    "La derivación %s está deshabilitada: se grabará plana (en cero).\n¿Desea grabarla deshabilitada? (No: se "
    "graba como las demás)";

// The caption is fixed in Spanish, so this helper serves the tests that run in that language; the
// test that switches languages builds its boxes directly.
ExpectedBox question(const char* text, const std::string& names, MessageAnswer answer)
{
    return ExpectedBox(filledIn(text, {names}), MessageButtons::YesNo, answer, "Atención");
}

TEST(ClearedLeadNamesTest, OnlyTheLeadsNewlyClearedAreNamedInLeadOrder)
{
    struct Case {
        Flags before, wanted;
        std::vector<std::string> names;
    };
    // A lead counts as new when it is set in wanted but not in before. With 0 before and 0, 3
    // wanted, aVR alone is named; an unchanged set or one that gives leads back names nothing. The
    // list 12, 0, 7 checks that names come in lead order, not in the order given.
    const Case cases[] = {
        {{}, {}, {}},
        {{}, leads({12, 0, 7}), {"I", "V2", "CM5"}},
        {leads({0, 7}), leads({0, 7}), {}},
        {leads({0}), leads({0, 3}), {"aVR"}},
        {leads({0, 3}), leads({}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newlyClearedLeads(c.before, c.wanted), c.names);
}

class ClearedLeadsQuestionTest : public LiveTestFixture {
protected:
    // Opens a fresh window on a treadmill protocol of rest and exercise. The layouts go into the
    // table before the window opens, and their places there are the menu indices the tests use: 0
    // shows all, 1 is "3 Channels".
    void openWithTemplates()
    {
        startFromFirstRun();
        database->getAcqTemplateTable() = {allShown(), threeChannels()};
        TErgoProtocol protocol;
        protocol.setName("Prueba");
        protocol.setType(TErgoProtocol::TREADMILL);
        addStage(protocol, TErgoProtocolStage::REST, 60, false, false, 0);
        addStage(protocol, TErgoProtocolStage::EXERCISE, 60, false, false, 2.7);
        openShown(protocol);
    }
    // The click may raise the start question, so a test with cleared leads must have its notifier
    // in place before calling this. The fatal assertion returns from this function alone, which is
    // why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void startRecording()
    {
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
        playTo(9000);
        ASSERT_TRUE(window->getManager()->isRecording());
    }
    Flags cleared() const { return window->getManager()->getClearLeads(); }
    QAction* templateItem(int index) const { return child<QMenu>("ppTemplates")->actions()[index]; }
};

TEST_F(ClearedLeadsQuestionTest, WhileRecordingALayoutThatClearsLeadsAsksFirstNamingThemAndAppliesOnlyOnYes)
{
    const std::string stockNames = "I, III, aVR, aVL, aVF, V2, V3, V5, V6, CM5";
    struct Case {
        const char* what;
        MessageAnswer answer;
    };
    // The window is opened anew for both answers, so the second does not inherit the first's
    // state. Yes must come last: the check after the loop relies on the layout being applied in
    // the window left open.
    for (const Case& c : {Case{"kept", MessageAnswer::No}, {"applied", MessageAnswer::Yes}}) {
        SCOPED_TRACE(c.what);
        openWithTemplates();
        ASSERT_NO_FATAL_FAILURE(startRecording());
        {
            // trigger() runs the layout's handler before it returns, so the answer has to be
            // scripted beforehand.
            ScriptedNotifier boxes({question(kLayoutQuestion, stockNames, c.answer)});
            templateItem(1)->trigger();
        }
        const bool applied = c.answer == MessageAnswer::Yes;
        EXPECT_EQ(cleared(), applied ? threeChannels().ClearLead : Flags{});
        // Both menu marks are checked because a refused layout must also leave the mark on the one
        // still in force.
        EXPECT_EQ(templateItem(0)->isChecked(), !applied);
        EXPECT_EQ(templateItem(1)->isChecked(), applied);
        EXPECT_EQ(monitor(2)->isHidden(), applied) << "a layout kept out leaves the monitors as they were";
    }
    // Once cleared, the same layout again names nothing new and asks nothing.
    ScriptedNotifier none;
    // The wanted leads equal those already cleared, so none is new, although ten are cleared.
    templateItem(1)->trigger();
}

TEST_F(ClearedLeadsQuestionTest, TheScreenConfigurationAsksBeforeClearingWhileRecordingAndStaysOpenOnNo)
{
    openWithTemplates();
    // Before the recording nothing is stored: the choice is applied without a question.
    {
        ScriptedNotifier none;
        // The dialog is worked from inside the click below, which does not come back until it
        // closes; the runner must therefore exist before that click.
        ModalRunner<TSessionConfig> runner([](TSessionConfig& dialog) {
            dialog.findChild<QCheckBox*>("ch_V2")->click();
            QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        click("tb3C");
        ASSERT_TRUE(runner.answered());
    }
    EXPECT_EQ(cleared(), leads({7}));
    // Declared before the start and kept to the end of the test, this notifier answers the start
    // question first and then the two layout questions added below. Yes keeps V2 cleared.
    ScriptedNotifier boxes({question(kStartQuestionOne, "V2", MessageAnswer::Yes)});
    ASSERT_NO_FATAL_FAILURE(startRecording());

    // V2 was cleared before the recording, so it is not named again: the question lists just the
    // two new leads. The answers are used in order, No for the first press and Yes for the second.
    boxes.expect(question(kLayoutQuestion, "aVL, V5", MessageAnswer::No));
    boxes.expect(question(kLayoutQuestion, "aVL, V5", MessageAnswer::Yes));
    ModalRunner<TSessionConfig> runner([](TSessionConfig& dialog) {
        // The boxes are clicked once; after No the dialog still holds the choice, so the second
        // press asks about the same leads.
        for (const char* name : {"ch_aVL", "ch_V5"})
            dialog.findChild<QCheckBox*>(name)->click();
        auto* apply = dialog.findChild<QPushButton*>("Button1");
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << "No leaves the operator in the dialog to change the choice";
        QTest::mouseClick(apply, Qt::LeftButton);
    });
    click("tb3C");
    ASSERT_TRUE(runner.answered());
    // Lead 7 comes from before the recording, 4 and 10 from the dialog.
    EXPECT_EQ(cleared(), leads({4, 7, 10}));
}

TEST_F(ClearedLeadsQuestionTest, TheStartNamesTheLeadsClearedBeforeItAndNoRecordsThemAsTheOthers)
{
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        openWithTemplates();
        templateItem(1)->trigger();  // monitoring: nothing is recorded yet, nothing asked
        ScriptedNotifier boxes({question(kStartQuestion, "I, III, aVR, aVL, aVF, V2, V3, V5, V6, CM5", answer)});
        ASSERT_NO_FATAL_FAILURE(startRecording());
        // No gives the leads back, so the flags end up empty rather than as the layout set them;
        // Yes leaves the layout's own set.
        EXPECT_EQ(cleared(), answer == MessageAnswer::Yes ? threeChannels().ClearLead : Flags{});
    }
}

// One lead is spoken of in the singular, in each language as its catalogue words it.
TEST_F(ClearedLeadsQuestionTest, BothQuestionsSpeakOfOneLeadOrOfSeveralInTheInterfacesLanguage)
{
    struct Case {
        const char* language;
        Flags cleared;
        const char* layout;
        const char* start;
        const char* caption;
    };
    // The texts are written out whole instead of built from the constants above, so that the
    // singular and plural wording of both languages is compared word for word.
    const Case cases[] = {
        {"es", leads({6}),
         "Esta configuración deshabilita la derivación V1: se grabará plana (en cero) mientras siga "
         "deshabilitada.\n¿Desea aplicarla?",
         "La derivación V1 está deshabilitada: se grabará plana (en cero).\n¿Desea grabarla deshabilitada? (No: se "
         "graba como las demás)",
         "Atención"},
        {"es", leads({6, 7}),
         "Esta configuración deshabilita las derivaciones V1, V2: se grabarán planas (en cero) mientras sigan "
         "deshabilitadas.\n¿Desea aplicarla?",
         "Las derivaciones V1, V2 están deshabilitadas: se grabarán planas (en cero).\n¿Desea grabarlas "
         "deshabilitadas? (No: se graban como las demás)",
         "Atención"},
        {"en", leads({6}),
         "This layout disables the lead V1: it will be recorded flat (zero) while it stays disabled.\nApply it?",
         "The lead V1 is disabled: it will be recorded flat (zero).\nRecord it disabled? (No: it is recorded like "
         "the others)",
         "Attention"},
        {"en", leads({6, 7}),
         "This layout disables the leads V1, V2: they will be recorded flat (zero) while they stay "
         "disabled.\nApply it?",
         "The leads V1, V2 are disabled: they will be recorded flat (zero).\nRecord them disabled? (No: they are "
         "recorded like the others)",
         "Attention"},
    };
    openWithTemplates();
    ASSERT_NO_FATAL_FAILURE(startRecording());
    TErgoManager& manager = *window->getManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        applicationTranslator().setLanguage(c.language);
        {
            ScriptedNotifier boxes({ExpectedBox(c.layout, MessageButtons::YesNo, MessageAnswer::No, c.caption)});
            // Nothing is cleared at this point, so the case's leads are all new and all named. The
            // flags are then set by hand, since this answer was No.
            EXPECT_FALSE(mayClearLeads(manager, c.cleared));
        }
        for (int lead = 0; lead < 13; ++lead)
            manager.setClearLead(lead, c.cleared[lead]);
        {
            ScriptedNotifier boxes({ExpectedBox(c.start, MessageButtons::YesNo, MessageAnswer::Yes, c.caption)});
            // Called directly although the recording already runs; it takes the leads to name from
            // the manager's flags, set just above.
            confirmClearedLeadsAtStart(manager);
        }
        EXPECT_EQ(cleared(), c.cleared) << "Yes keeps the leads cleared";
        // Giving the leads back makes them new again for the next case. With V1 left cleared, the
        // case of V1 and V2 would find only V2 new and get the singular question.
        for (int lead = 0; lead < 13; ++lead)
            manager.setClearLead(lead, false);
    }
    // The translator is shared by the whole application, and the other tests here expect Spanish
    // texts.
    applicationTranslator().setLanguage("es");
}

// Recorded with V2 cleared from 5 s to 10 s of the test: the monitors name V2 as cleared while it is, and the
// strip names it so over that stretch of the stored signal, and only there.
TEST_F(ClearedLeadsQuestionTest, AClearedLeadIsLabelledOnTheMonitorsWhileClearedAndOnTheStripWhereStoredFlat)
{
    openWithTemplates();
    ASSERT_NO_FATAL_FAILURE(startRecording());
    constexpr int kV2 = 7;
    playToTestTime(5);
    {
        ScriptedNotifier boxes({question(kLayoutQuestionOne, "V2", MessageAnswer::Yes)});
        ModalRunner<TSessionConfig> runner([](TSessionConfig& dialog) {
            dialog.findChild<QCheckBox*>("ch_V2")->click();
            QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        click("tb3C");
        ASSERT_TRUE(runner.answered());
    }
    // The configuration hides a cleared lead; a layout may show it, flat, and then it says why.
    monitor(2)->setVisibleChannel(kV2, true);
    playToTestTime(10);
    EXPECT_NE(recordTexts(*monitor(2))->find("V2 deshabilitada"), nullptr);
    // A lead that is not cleared keeps its plain name on the same monitor, so the label belongs to
    // the lead and not to the monitor.
    EXPECT_NE(recordTexts(*monitor(2))->find("V1"), nullptr);
    // Set on the manager directly: giving a lead back clears nothing, so there is no question to
    // script.
    window->getManager()->setClearLead(kV2, false);
    playToTestTime(16);
    EXPECT_NE(recordTexts(*monitor(2))->find("V2"), nullptr);
    EXPECT_EQ(recordTexts(*monitor(2))->find("V2 deshabilitada"), nullptr);

    // The stored signal holds zeros for V2 from the moment it was cleared to the moment it was not.
    TLinearEcgDisplay& stored = *strip();
    // Leaves V2 and II on the strip. II was never cleared and serves as the comparison, keeping
    // its plain name at all four positions.
    for (int lead = 0; lead < 13; ++lead)
        stored.setVisibleChannel(lead, lead == kV2 || lead == 1);
    // With 2 s in view, the positions below cover 1.5 to 3.5, 5.5 to 7.5, 7.5 to 9.5 and 11.5 to
    // 13.5 s. None touches the changes at about 5 and 10 s, where a view would hold both flat and
    // live signal.
    stored.setViewTime(2);
    struct Case {
        double testTime;
        bool labelled;
    };
    // The stored signal, 16 s into the test, ends with it.
    const double storedStart = 16 - studies.back()->getSignal()->getDuration();
    for (const Case& c : {Case{1.5, false}, {5.5, true}, {7.5, true}, {11.5, false}}) {
        // The strip counts from the start of the stored signal, not of the test. If 15.5 s were
        // stored, storedStart would be 0.5 and test time 5.5 would lie at 5.0 on the strip.
        stored.setStartTime(c.testTime - storedStart);
        const auto device = recordTexts(stored);
        EXPECT_EQ(device->find("V2 deshabilitada") != nullptr, c.labelled) << c.testTime;
        // find() has to match a whole text for this to hold, since "V2 deshabilitada" also begins
        // with "V2". The lead thus carries one label or the other, not both.
        EXPECT_EQ(device->find("V2") != nullptr, !c.labelled) << c.testTime;
        EXPECT_NE(device->find("II"), nullptr) << c.testTime;
    }
}

}  // namespace

}  // namespace cleared_leads_question_test
