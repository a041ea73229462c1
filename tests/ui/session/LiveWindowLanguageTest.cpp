// The live window speaks the interface's language through a test: each text
// it shows before the start, in the screen configuration it opens, while
// recording with its blood-pressure pane open and after a stage change is the
// catalogue's (or data: numbers, names the study stores), in English and in
// Spanish alike.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>

#include "LiveTestFixture.h"
#include "platform/Translator.h"
#include "study/ErgoDatabase.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/ShownTexts.h"
#include "ui/session/FormPreStudyDialog.h"
#include "ui/session/SessionConfig.h"
#include "ui/session/SessionIcons.h"

namespace live_window_language_test {

using namespace live;

namespace {

// Rest, an exercise stage that asks for a reading, recovery.
TErgoProtocol treadmillTest()
{
    TErgoProtocol protocol;
    protocol.setName("Bruce");
    protocol.setType(TErgoProtocol::TREADMILL);
    addStage(protocol, TErgoProtocolStage::REST, 30, false, false, 0);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 50, true, true, 2.7);
    addStage(protocol, TErgoProtocolStage::RECOVERY, 40, false, false, 1);
    return protocol;
}

class LiveWindowLanguageTest : public LiveTestFixture, public ::testing::WithParamInterface<const char*> {
protected:
    ~LiveWindowLanguageTest() override { applicationTranslator().setLanguage("es"); }

    std::vector<std::string> uncatalogued() const { return uncatalogued(*window); }

    std::vector<std::string> uncatalogued(const QWidget& shown) const
    {
        // The patient's names and the protocol's as the study stores them, the comment typed with the reading,
        // and the acquisition templates' names as their table stores them.
        std::set<std::string> data = {"Ana", "Paz", "Bruce", "bien"};
        for (const Ergo::AcqTemplateData& stored : ergoDatabase->getAcqTemplateTable())
            data.insert(stored.name);
        return uncataloguedTexts(shown, GetParam(), data);
    }

    ScriptedNotifier notifier;
};

}  // namespace

TEST_P(LiveWindowLanguageTest, EveryTextOfTheWindowThroughATestIsTheCataloguesOrData)
{
    applicationTranslator().setLanguage(GetParam());
    openShown(treadmillTest());
    EXPECT_EQ(uncatalogued(), std::vector<std::string>{}) << "before the start";
    // The dialogs the window makes when asked are walked as they show, not only the widgets it keeps.
    std::vector<std::string> configuration{"not shown"};
    ModalRunner<TSessionConfig> runner([&](TSessionConfig& dialog) { configuration = uncatalogued(dialog); });
    child<QToolButton>("tb3C")->click();
    EXPECT_EQ(configuration, std::vector<std::string>{}) << "the screen configuration";

    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());
    playToTestTime(8.05);
    press(Qt::Key_N);
    playToTestTime(8 + 30.5);  // the exercise stage's reading is asked for
    ASSERT_TRUE(pane()->isVisible());
    EXPECT_EQ(uncatalogued(), std::vector<std::string>{}) << "while recording, the reading asked for";

    typeReading("130", "85", "bien");
    playToTestTime(8 + 35.05);
    press(Qt::Key_R);
    EXPECT_EQ(uncatalogued(), std::vector<std::string>{}) << "in recovery";
    EXPECT_TRUE(window->getManager()->isRecording());
}

// The question before a test is made once at start-up and shown when a test starts: no walk of the live window
// meets it.
TEST_P(LiveWindowLanguageTest, TheQuestionBeforeATestIsTheCataloguesOrData)
{
    // The serial ports it offers are named as the system names them.
    const std::set<std::string> ports = {"COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
    EXPECT_EQ(uncataloguedTextsWhenMadeIn(
                  GetParam(), [] { return std::make_unique<TFormPreStudyDialog>(nullptr); }, ports),
              std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, LiveWindowLanguageTest, ::testing::Values("en", "es"));

// The letters painted on the low-pass, baseline and pacemaker buttons abbreviate names in the interface's
// language: a walk over the widgets' texts cannot see them.
TEST(LiveWindowIconLettersTest, TheAbbreviationsOnTheButtonsFollowTheLanguage)
{
    const struct {
        const char* language;
        QString lowPass, baseline, pacemaker;
    } cases[] = {{"es", "PB", "LB", "MP"}, {"en", "LP", "BL", "PM"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        applicationTranslator().setLanguage(c.language);
        EXPECT_EQ(iconLetters(SessionIcon::LowPass), c.lowPass);
        EXPECT_EQ(iconLetters(SessionIcon::Baseline), c.baseline);
        EXPECT_EQ(iconLetters(SessionIcon::Pacemaker), c.pacemaker);
    }
    applicationTranslator().setLanguage("es");
    EXPECT_EQ(iconLetters(SessionIcon::Print), "");
}

}  // namespace live_window_language_test
