// The compressed ECG pane over the fixture study: its leads, page layout,
// amplitude and jumps from the tool bar, the pacemaker marks the patient's
// entry decides, and the beat a click picks.

#include "ui/review/FrameCompressedECGView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "displays/CompressedEcgDisplay.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoResultSet.h"
#include "support/ScriptedNotifier.h"
#include "ui/review/ReviewPaneFixture.h"

namespace frame_compressed_ecg_view_test {

namespace {

// The study and the database come from the base fixture. A pane is built by each test itself,
// after it has put its settings in the database or the study, because these tests check what the
// pane takes from them while it is made.
class FrameCompressedECGViewTest : public ReviewPaneFixture {
protected:
    std::unique_ptr<TFrameCompressedECGView> makePane()
    {
        auto pane = std::make_unique<TFrameCompressedECGView>(nullptr, study);
        pane->resize(1000, 600);
        pane->show();
        return pane;
    }

    // Selecting by code does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is emitted by hand after the index is set. A text that is not in the list fails the
    // ASSERT, which returns from this helper but not from the calling test.
    static void choose(QComboBox& combo, const QString& text)
    {
        const int index = combo.findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }

    // Types into the field as a user does. The digits come without the colon because the input
    // mask supplies it: "0001" becomes 00:01. Fewer digits leave blanks in the mask, which is how
    // the incomplete entries are made.
    static void jump(TFrameCompressedECGView& pane, const char* typed)
    {
        pane.edJumpToTime->setFocus();
        pane.edJumpToTime->selectAll();
        pane.edJumpToTime->clear();
        QTest::keyClicks(pane.edJumpToTime, typed);
        QTest::keyClick(pane.edJumpToTime, Qt::Key_Return);
    }

    ScriptedNotifier notifier;
};

QStringList entries(const QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

}  // namespace

TEST_F(FrameCompressedECGViewTest, ListsTheLeadsWithCM5OnlyWhenAskedAndShowsLeadIAlone)
{
    for (const bool cm5 : {false, true}) {
        SCOPED_TRACE(cm5 ? "CM5 on" : "CM5 off");
        // Written before the pane is made, and a new pane is made for each value, so both states
        // of the setting are read at construction.
        database->writeConfig("show/CM5", cm5 ? "1" : "0");
        auto pane = makePane();
        EXPECT_EQ(pane->showCM5, cm5);
        const QStringList leads = entries(*pane->cbChannel);
        // CM5 is appended after the twelve standard leads, so the indexes 0 to 11 mean the same
        // leads with or without it.
        ASSERT_EQ(leads.size(), cm5 ? 13 : 12);
        EXPECT_EQ(leads.front(), "I");
        EXPECT_EQ(leads.back(), cm5 ? "CM5" : "V6");
        EXPECT_EQ(pane->cbChannel->maxVisibleItems(), 16);
        EXPECT_EQ(pane->ecgDisplay->getVisibleChannelCount(), 1);
        EXPECT_TRUE(pane->ecgDisplay->getVisibleChannel(0));
        choose(*pane->cbChannel, "V5");
        // Index 10 is V5: I, II, III, aVR, aVL and aVF take 0 to 5, and V1 to V6 take 6 to 11.
        EXPECT_TRUE(pane->ecgDisplay->getVisibleChannel(10));
        // Still one, so choosing V5 also hid lead I.
        EXPECT_EQ(pane->ecgDisplay->getVisibleChannelCount(), 1);
    }
}

TEST_F(FrameCompressedECGViewTest, TheLayoutListsShowThePagesValuesAndThenSetThePage)
{
    auto pane = makePane();
    EXPECT_EQ(pane->cbLines->currentText(), "10");
    EXPECT_EQ(pane->cbSecsLine->currentText(), "10");
    EXPECT_EQ(pane->cbHeightFactor->currentText(), "2.0");
    EXPECT_EQ(entries(*pane->cbLines), QStringList({"5", "6", "8", "10"}));
    EXPECT_EQ(entries(*pane->cbSecsLine), QStringList({"10", "15", "20", "30"}));
    EXPECT_EQ(entries(*pane->cbHeightFactor), QStringList({"0.5", "1.0", "1.5", "2.0", "2.5"}));
    EXPECT_EQ(pane->ecgDisplay->lineCount(), 10);
    EXPECT_EQ(pane->ecgDisplay->lineLength(), 10);

    // A deep copy, so a later redraw of the display cannot change the image kept for comparison.
    const QImage first = pane->ecgDisplay->picture().copy();
    choose(*pane->cbLines, "8");
    choose(*pane->cbSecsLine, "30");
    EXPECT_EQ(pane->ecgDisplay->lineCount(), 8);
    EXPECT_EQ(pane->ecgDisplay->lineLength(), 30);
    const QImage laidOut = pane->ecgDisplay->picture().copy();
    EXPECT_NE(laidOut, first);

    // The amplitude redraws at once: the display itself leaves that to its owner.
    choose(*pane->cbHeightFactor, "0.5");
    EXPECT_EQ(pane->ecgDisplay->getChannelHeight(0), 0.5);
    // Lead 12 is not on show, yet it gets the factor too: the amplitude belongs to the whole page
    // and not to the visible lead.
    EXPECT_EQ(pane->ecgDisplay->getChannelHeight(12), 0.5);
    EXPECT_NE(pane->ecgDisplay->picture(), laidOut);
}

TEST_F(FrameCompressedECGViewTest, TheAmplitudesFollowTheUsersLocaleAndTheHandlerTakesTheValue)
{
    // Keeps the process-wide default locale, which is put back as soon as the pane is built. The
    // choice of "1,5" is therefore made under the former default and must still give 1.5.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    auto pane = makePane();
    QLocale::setDefault(previous);
    EXPECT_EQ(entries(*pane->cbHeightFactor), QStringList({"0,5", "1,0", "1,5", "2,0", "2,5"}));
    choose(*pane->cbHeightFactor, "1,5");
    EXPECT_EQ(pane->ecgDisplay->getChannelHeight(0), 1.5);
}

// The fixture's recording lasts 65 s: on a page of 5 lines of 10 s, 00:01 is on the last page, which starts at 20 s.
TEST_F(FrameCompressedECGViewTest, ATypedTimeIsOnThePageShownAndATimeThatIsNoneIsRefused)
{
    auto pane = makePane();
    choose(*pane->cbLines, "5");
    // In Qt's mask a 0 is an optional digit and a 9 a required one, so the tens of the hours may
    // stay blank and the other three digits may not.
    EXPECT_EQ(pane->edJumpToTime->inputMask(), "09:99;_");
    jump(*pane, "0001");
    // The field holds hours and minutes, so 00:01 is second 60. Five lines of 10 s from second 20
    // reach second 70, which covers both that time and the end at 65.
    EXPECT_EQ(pane->ecgDisplay->startTime(), 20);

    // One digit alone, nothing at all, hour 25 and minute 75.
    for (const char* typed : {"2", "", "2500", "0075"}) {
        SCOPED_TRACE(typed);
        // Scripted before the jump, because the box comes up while the Return key is being
        // handled.
        notifier.expect(ExpectedBox("La hora ingresada no es válida"));
        jump(*pane, typed);
        EXPECT_TRUE(notifier.allShown());
        EXPECT_EQ(pane->ecgDisplay->startTime(), 20);
        EXPECT_EQ(pane->focusWidget(), pane->edJumpToTime);
    }
    // A time past the end says how long the recording is and leaves the page where it was.
    for (const char* typed : {"0005", "0500"}) {
        // 00:05 is 300 s and 05:00 is 18000 s, both past the 65 s recorded. The message repeats
        // the time with its colon, so the typed digits are split after the second one.
        notifier.expect(ExpectedBox("La hora " + std::string(typed, 2) + ":" + std::string(typed + 2) +
                                    " está después del final del registro, que dura 00:01:05."));
        jump(*pane, typed);
        EXPECT_TRUE(notifier.allShown());
        EXPECT_EQ(pane->ecgDisplay->startTime(), 20);
        EXPECT_EQ(pane->focusWidget(), pane->edJumpToTime);
    }

    // The arrow button jumps as Enter does.
    pane->edJumpToTime->setText("00:00");
    QTest::mouseClick(pane->btJumpToTime, Qt::LeftButton);
    EXPECT_EQ(pane->ecgDisplay->startTime(), 0);
}

TEST_F(FrameCompressedECGViewTest, PacemakerMarksShowExactlyWhenThePatientsEntryIsYes)
{
    // The pulses are in place before the unmarked picture is taken, so the later pictures can
    // differ from it through the patient's entry alone.
    TValueArray& pulses = study->getResultSet()->pacemakerPulses();
    for (int i = 0; i < 40; ++i)
        pulses.setValue(i, 0.5 + i * 0.8);
    study->getRiskFactors().clear();
    // The pane is a temporary that dies at the end of this statement, so the picture has to be
    // copied out of it.
    const QImage unmarked = makePane()->ecgDisplay->picture().copy();

    struct Case {
        const char* name;
        int entries;
        int pacemaker;  // the state of entry 14 when there is one
        bool marked;
    };
    const Case cases[] = {{"pacemaker", 15, RiskFactorData::YES, true},
                          {"no pacemaker", 15, RiskFactorData::NO, false},
                          {"not stated", 15, RiskFactorData::NOT_STATED, false},
                          {"a list of 3 entries", 3, RiskFactorData::YES, false},
                          {"a list of 14 entries", 14, RiskFactorData::YES, false},
                          {"more entries than the table", 20, RiskFactorData::YES, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All the entries start as YES and entry 14 alone is changed. A list of 14 entries ends at
        // index 13, so its YES entries must not be mistaken for the pacemaker's.
        study->getRiskFactors().assign(c.entries, RiskFactorData{"", RiskFactorData::YES, ""});
        if (c.entries > 14) study->getRiskFactors()[14].state = c.pacemaker;
        auto pane = makePane();
        EXPECT_EQ(pane->ecgDisplay->picture() != unmarked, c.marked);
    }

    // The ECG pane switches the pacemaker off: the marks go at the next updateView.
    study->getRiskFactors().assign(15, RiskFactorData{"", RiskFactorData::YES, ""});
    auto pane = makePane();
    ASSERT_NE(pane->ecgDisplay->picture(), unmarked);
    study->getRiskFactors()[14].state = RiskFactorData::NO;
    pane->updateView();
    EXPECT_EQ(pane->ecgDisplay->picture(), unmarked);
}

TEST_F(FrameCompressedECGViewTest, AClickOnABeatPicksItAndTellsTheWindowOnce)
{
    auto pane = makePane();
    QSignalSpy picks(pane.get(), &TFrameStudyView::selectBeat);
    TBeat beat;
    ASSERT_TRUE(study->getBeatList()->getBeat(5, beat));
    // The beat's rectangle on the page, in the display's own coordinates. It must not be empty,
    // since the click goes to its centre.
    const TCompressedEcgDisplay::Section place = pane->ecgDisplay->section2graphic(beat);
    ASSERT_FALSE(place.empty);
    QTest::mouseClick(pane->ecgDisplay, Qt::LeftButton, {},
                      QPoint((place.left + place.right) / 2, (place.top + place.bottom) / 2));
    EXPECT_EQ(picks.count(), 1);
    EXPECT_EQ(pane->selectedBeatId(), beat.getId());
}

}  // namespace frame_compressed_ecg_view_test
