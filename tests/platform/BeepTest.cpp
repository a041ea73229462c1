// The beat tone's seam: the process's beeper records the tones asked for
// until the program sets its own, and records again once that is taken back.

#include "platform/Beep.h"

#include <gtest/gtest.h>

namespace beep_test {

namespace {

using Tone = RecordingBeeper::Tone;

class CountingBeeper final : public Beeper {
public:
    void beep(int, int) override { ++count; }
    int count = 0;
};

}  // namespace

TEST(BeepTest, TheProcessBeeperRecordsUntilAnotherIsSetAndAgainAfter)
{
    auto& recording = dynamic_cast<RecordingBeeper&>(beeper());
    recording.clear();
    beeper().beep(2100, 45);
    beeper().beep(36, 0);
    EXPECT_EQ(recording.tones(), (std::vector<Tone>{{2100, 45}, {36, 0}}));

    CountingBeeper own;
    setBeeper(&own);
    beeper().beep(440, 100);
    EXPECT_EQ(own.count, 1);
    setBeeper(nullptr);
    EXPECT_EQ(recording.tones().size(), 2u);  // the program's tone never reached the recording one

    beeper().beep(1000, 10);
    EXPECT_EQ(recording.tones().back(), (Tone{1000, 10}));
    recording.clear();
    EXPECT_TRUE(recording.tones().empty());
}

}  // namespace beep_test
