// The live window adds nothing to a test and loses nothing: the study saved
// from a test run on screen equals, value for value, the study the headless
// operator saves from the same recording with the same commands and readings
// at the same recording times. Both runs take the recording in the same
// fixed blocks and start detecting at the same sample of it, so both start
// recording at the same beat; the headless run starts detecting where its
// monitoring left the recording, and the window's "Iniciar" is pressed there.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <deque>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "LiveTestFixture.h"
#include "headless-session/HeadlessSession.h"
#include "session/ErgoManager.h"
#include "storage/StudyFileNames.h"
#include "study/ErgoResultSet.h"
#include "study/ValueArray.h"
#include "support/ScriptedNotifier.h"

namespace headless_parity_test {

using namespace live;

namespace {

// Rest 30 s, two exercise stages of 30 s that want readings (the first prints), recovery 30 s.
TErgoProtocol parityProtocol()
{
    TErgoProtocol protocol;
    protocol.setName("Paridad");
    protocol.setType(TErgoProtocol::TREADMILL);
    protocol.setAutoPrint(true);
    addStage(protocol, TErgoProtocolStage::REST, 30, false, false, 0);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 30, true, true, 3);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 30, true, false, 5);
    addStage(protocol, TErgoProtocolStage::RECOVERY, 30, false, false, 1);
    return protocol;
}

// The operator's part, in the protocol's seconds: the next stage more than 20 s before the end of the rest stage,
// which wants no reading, and recovery from the second exercise stage before its reading was asked for. The
// readings go to the two exercise stages, in order.
constexpr double kNextAt = 5;
constexpr double kRecoveryAt = 40;
const BloodPressureReading kReadings[] = {{130, 85}, {140, 90}};

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A study file with the study's and the patient's numbers taken out of its XML text, which ends at the first NUL
// byte where binary records follow it.
std::string withoutNumbers(const std::string& bytes)
{
    static const std::regex numbers(R"((id="|<patientId>|<studyID>|<patientID>)[0-9]+)");
    const std::size_t text = std::min(bytes.find('\0'), bytes.size());
    return std::regex_replace(bytes.substr(0, text), numbers, "$1#") + bytes.substr(text);
}

class HeadlessParityTest : public LiveTestFixture {
protected:
    // The headless operator's test on a study of its own; returns the sample of the recording at which its
    // detecting manager started.
    int runHeadless(TErgoStudy& study)
    {
        ScriptedSource headlessSource(beating(), kStep);
        HeadlessSessionScript script;
        script.monitoringSeconds = 1;
        script.readings = {{1, kReadings[0]}, {2, kReadings[1]}};
        script.commands = {{kNextAt, OperatorCommand::Next}, {kRecoveryAt, OperatorCommand::Recovery}};
        script.limit = std::chrono::seconds(60);
        HeadlessSession session(headlessSource, study, parityProtocol(), *database, nullptr, script);
        EXPECT_TRUE(session.run());
        return headlessSource.runStart();
    }

    // The same test on screen: "Iniciar" at the sample the headless run started detecting, then block by block the
    // operator's keys and readings, and Esc answered Yes once the last stage has run its time. The creator then
    // deletes the window and saves the study as the main window does.
    void runOnScreen(TErgoStudy& study, int detectingStart)
    {
        open(&study, parityProtocol(), beating(), 1000);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(source->runUntilWaiting());
        if (detectingStart > source->position()) playTo(detectingStart);
        QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);

        std::deque<BloodPressureReading> readings(std::begin(kReadings), std::end(kReadings));
        bool nextGiven = false, recoveryGiven = false;
        while (window->isVisible()) {
            const int samples = samplesToNextMoment(nextGiven, recoveryGiven);
            ASSERT_LE(source->position() + samples, static_cast<int>(beating()[0].size()));
            playTo(source->position() + samples);
            TErgoManager& manager = *window->getManager();
            if (!manager.isRecording()) continue;
            if (!nextGiven && manager.getTime() >= kNextAt) {
                nextGiven = true;
                press(Qt::Key_N);
            }
            if (!recoveryGiven && manager.getTime() >= kRecoveryAt) {
                recoveryGiven = true;
                press(Qt::Key_R);
            }
            if (pane()->isVisible()) {
                ASSERT_FALSE(readings.empty());
                typeReading(std::to_string(static_cast<int>(readings.front().systolic)).c_str(),
                            std::to_string(static_cast<int>(readings.front().diastolic)).c_str(), "");
                readings.pop_front();
            }
            if (manager.isLastStage() && manager.getStageTime() >= manager.getCurrentStage()->getDuration()) {
                ScriptedNotifier question({ExpectedBox("¿Desea finalizar el protocolo?", MessageButtons::YesNo,
                                                       MessageAnswer::Yes, "Atención")});
                press(Qt::Key_Escape);
            }
        }
        EXPECT_TRUE(readings.empty());
        EXPECT_EQ(printer.prints.size(), 1u);  // the first exercise stage's, which adds nothing to the study
        window = nullptr;
        study.setStatus(TErgoStudy::PROCESSED_STUDY);
        EXPECT_TRUE(database->saveStudy(&study));
    }

    // The samples to play on, in whole blocks: block by block up to the next moment the operator or the stage
    // clock acts at (a command's time, a reading due, a stage's planned end), in one hold from afar. The recording
    // time grows by a block's samples with each block.
    int samplesToNextMoment(bool nextGiven, bool recoveryGiven) const
    {
        TErgoManager& manager = *window->getManager();
        if (!manager.isRecording()) return 10 * kStep;
        const double now = manager.getTime();
        const TErgoProtocolStage& stage = *manager.getCurrentStage();
        const double stageTime = manager.getStageTime();
        std::vector<double> moments{now + stage.getDuration() - stageTime};
        if (!nextGiven) moments.push_back(kNextAt);
        if (!recoveryGiven) moments.push_back(kRecoveryAt);
        if (manager.isBloodPressurePending()) moments.push_back(now + stage.getDuration() - 20 - stageTime);
        double remaining = 1e9;
        for (double moment : moments)
            if (moment > now) remaining = std::min(remaining, moment - now);
        return std::max(1, static_cast<int>(remaining * kRateHz / kStep) - 1) * kStep;
    }

    std::string studyFile(const TErgoStudy& study, const char* extension) const
    {
        return fileText(database->getDataFolder() + "/" + studyFileName(study.getId(), extension));
    }
};

}  // namespace

TEST_F(HeadlessParityTest, TheStudyOfATestOnScreenEqualsTheHeadlessOperatorsValueForValue)
{
    TErgoStudy& headless = *newStudy();
    const int detectingStart = runHeadless(headless);
    TErgoStudy& onScreen = *newStudy();
    runOnScreen(onScreen, detectingStart);

    // Both ran every stage, each with its own reading entry, and the close's empty one after the last.
    EXPECT_EQ(onScreen.getProtocol()->getStageCount(), 4);
    TValueArray& systolic = onScreen.getResultSet()->sysBpPerStage();
    ASSERT_EQ(systolic.getCount(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(systolic.getValue(r), (std::array{0, 130, 140, 0, 0}[r])) << r;

    // The signal, beats, classes, averaged beats, events and every stored value and trend, byte for byte.
    for (const char* extension : kStudyFileExtensions) {
        const std::string a = withoutNumbers(studyFile(headless, extension));
        const std::string b = withoutNumbers(studyFile(onScreen, extension));
        const std::size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
        if (a != b)
            ADD_FAILURE() << extension << " differs from byte " << at << " (" << a.size() << " and " << b.size()
                          << " bytes):\nheadless  " << a.substr(at > 80 ? at - 80 : 0, 240) << "\non screen "
                          << b.substr(at > 80 ? at - 80 : 0, 240);
    }
}

}  // namespace headless_parity_test
