// A test that runs past an hour, played at test pace: the timers read
// "61:05" and "100:00", and the window keeps the whole seconds they show as
// numbers, so the stage commands still work in a stage that has run longer
// than an hour and a reading taken then carries its time. Read back from the
// labels as a clock time, "00:100:00" is no time at all.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "LiveTestFixture.h"
#include "session/ErgoManager.h"
#include "signal/results/Trend.h"
#include "study/ErgoResultSet.h"
#include "study/ValueArray.h"
#include "ui/session/FrameSetBloodPressure.h"

namespace hour_long_test_test {

using namespace live;

namespace {

class HourLongTestTest : public LiveTestFixture {
protected:
    // Whole blocks up to the block after which the recording has run that many seconds.
    void playToRecordingSecond(int seconds)
    {
        const TErgoManager& manager = *window->getManager();
        while (manager.getTime() < seconds) {
            const int blocks = static_cast<int>((seconds - manager.getTime()) * kRateHz / kStep) - 1;
            ASSERT_NO_FATAL_FAILURE(playTo(source->position() + std::max(1, blocks) * kStep));
        }
    }
};

}  // namespace

TEST_F(HourLongTestTest, PastAnHourTheTimersGrowTheStageCommandsWorkAndAReadingKeepsItsTime)
{
    TErgoProtocol protocol;
    protocol.setName("Larga");
    protocol.setType(TErgoProtocol::TREADMILL);
    addStage(protocol, TErgoProtocolStage::REST, 7200, true, false, 0);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 600, false, false, 3);
    openShown(protocol, nullptr, (100 * 60 + 30) * kRateHz);
    QTest::mouseClick(child<QPushButton>("btStart"), Qt::LeftButton);
    playTo(9000);
    ASSERT_TRUE(window->getManager()->isRecording());

    ASSERT_NO_FATAL_FAILURE(playToRecordingSecond(61 * 60 + 5));
    EXPECT_EQ(labelText("lbProtocolTimer"), "61:05");
    EXPECT_EQ(labelText("lbStageTimer"), "61:05");
    ASSERT_NO_FATAL_FAILURE(playToRecordingSecond(100 * 60));
    EXPECT_EQ(labelText("lbProtocolTimer"), "100:00");
    EXPECT_EQ(labelText("lbStageTimer"), "100:00");

    // The rest stage has run 100 minutes: N asks for its reading and goes on.
    press(Qt::Key_N);
    EXPECT_EQ(labelText("lbStage"), "1º Esfuerzo");
    ASSERT_TRUE(pane()->isVisible());
    typeReading("150", "90", "");
    TErgoResultSet& results = *studies.back()->getResultSet();
    ASSERT_EQ(results.sysBpPerStage().getCount(), 1);
    EXPECT_EQ(results.sysBpPerStage().getValue(0), 150);
    ASSERT_EQ(results.sysBpTrend().getCount(), 1);
    EXPECT_EQ(results.sysBpTrend().getTime(0), 100 * 60);
}

}  // namespace hour_long_test_test
