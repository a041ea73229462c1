// The arrhythmia pane: node texts and episode captions over results of known
// episodes, on the fixture study with beats labelled ventricular, and the
// episode a choice announces.

#include "ui/review/FrameArrhythmiaView.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QLocale>
#include <QSignalSpy>
#include <QTreeWidget>

#include "classification/analyses/ErgoAnalysis.h"
#include "classification/analyses/EventList.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/StudyAnalyses.h"
#include "ui/review/ReviewPaneFixture.h"

namespace frame_arrhythmia_view_test {

namespace {

// Every node's text, children indented by two blanks.
std::vector<std::string> nodeTexts(const QTreeWidget& tree)
{
    std::vector<std::string> texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* root = tree.topLevelItem(i);
        texts.push_back(root->text(0).toStdString());
        // The indent also tells a child from a root: the test of a study without analyses
        // recognises kinds by it.
        for (int j = 0; j < root->childCount(); ++j)
            texts.push_back("  " + root->child(j)->text(0).toStdString());
    }
    return texts;
}

std::vector<std::string> captions(const QListWidget& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i)
        texts.push_back(list.item(i)->text().toStdString());
    return texts;
}

// The node of a kind: ventricular kinds under the first root, supraventricular under the second, the rest roots.
QTreeWidgetItem* kindNode(QTreeWidget& tree, int kind)
{
    // Kinds 0 to 3 are children of the first root and 4 and 5 of the second. Kinds 6 to 8 are
    // roots themselves, at positions 2 to 4: kind 6, the pauses, is at 6 - 4 = 2.
    if (kind < 4) return tree.topLevelItem(0)->child(kind);
    if (kind < 6) return tree.topLevelItem(1)->child(kind - 4);
    return tree.topLevelItem(kind - 4);
}

// A study in memory with the six analyses at their default limits and episodes put straight into their results.
class KnownEpisodes : public ::testing::Test {
protected:
    KnownEpisodes()
    {
        // The lookup answers every setting with an empty string, which leaves the default limits.
        // The returned vector owns the analyses that the study finds by name, so it is kept for
        // the life of the fixture.
        analyses = StudyAnalyses::createAnalyses(study, [](const char*) { return std::string(); });
    }

    void add(const char* analysis, const char* result, double start, double duration, double value)
    {
        // The result's name also serves as the event's name. The cast to a reference throws if
        // that result is not an event list, so a mistyped pair of names fails at once.
        TEvent event(0, result);
        event.set(start, duration, value);
        dynamic_cast<TEventList&>(*study.getAnalysis(analysis)->getResult(result)).addEvent(event);
    }

    TErgoStudy study;
    std::vector<std::unique_ptr<TErgoAnalysis>> analyses;
};

}  // namespace

TEST_F(KnownEpisodes, TheTreeNamesEveryKindWithItsCountOrThatNoneWasFound)
{
    for (int i = 0; i < 3; ++i)
        add("PVC", "PAIR_EVENTS", 10 + i, 0.8, 0);
    add("PAUSE", "PAUSE_EVENTS", 30, 2.5, 2.5);
    add("ARRHYTHMIA", "TACHY_EVENTS", 100, 75, 0);
    // Built after the episodes are added, because the pane writes its counts when it is created or
    // updated.
    TFrameArrhythmiaView pane(nullptr, &study);

    // A kind without episodes keeps its node and only changes its text, so the positions used by
    // kindNode hold for any results.
    const std::vector<std::string> expected = {"Eventos ventriculares",
                                               "  Pares ventriculares  (3 eventos)",
                                               "  Taquicardias ventriculares (no se registraron eventos)",
                                               "  Bigeminismos (no se registraron eventos)",
                                               "  Trigeminismos (no se registraron eventos)",
                                               "Eventos supraventriculares",
                                               "  Pares supraventriculares (no se registraron eventos)",
                                               "  Taquicardias supraventriculares (no se registraron eventos)",
                                               "Pausas RR > 2.0 seg.  (1 eventos)",
                                               "Bradicardia < 60 bpm  (no se registraron eventos)",
                                               "Taquicardia > 120 bpm  (1 eventos)"};
    EXPECT_EQ(nodeTexts(*pane.treeArrhythmia), expected);
    EXPECT_TRUE(pane.treeArrhythmia->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(pane.treeArrhythmia->topLevelItem(1)->isExpanded());
    // Nothing is chosen at the start, which is why the episode list is empty too.
    EXPECT_TRUE(pane.treeArrhythmia->selectedItems().isEmpty());
    EXPECT_EQ(pane.listArrhythmia->count(), 0);
}

TEST_F(KnownEpisodes, LimitsAndLengthsFollowTheUsersLocale)
{
    add("PAUSE", "PAUSE_EVENTS", 30, 2.54, 2.54);
    const QLocale previous;
    // The pane is built and the kind chosen while the Spanish locale is the default. Texts are
    // formatted at that moment, so they keep their comma after the locale is restored: 2.54 reads
    // "2,5".
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    TFrameArrhythmiaView pane(nullptr, &study);
    kindNode(*pane.treeArrhythmia, 6)->setSelected(true);
    QLocale::setDefault(previous);
    EXPECT_EQ(kindNode(*pane.treeArrhythmia, 6)->text(0).toStdString(), "Pausas RR > 2,0 seg.  (1 eventos)");
    EXPECT_EQ(captions(*pane.listArrhythmia), std::vector<std::string>{"00:00:30  (2,5 seg.)"});
}

TEST_F(KnownEpisodes, EachKindListsItsEpisodesByStartWithWhatMeasuresThem)
{
    add("PVC", "PAIR_EVENTS", 12.5, 0.9, 0);
    // The last argument is the measure of the episode: the number of beats for a run, and the
    // length in seconds for a pause.
    add("PVC", "RUN_EVENTS", 61, 3, 5);
    add("PSVC", "RUN_EVENTS", 3725, 2, 3);
    add("BIGEMINY", "BIGEMINY_EVENTS", 20, 12.34, 0);
    add("BIGEMINY", "BIGEMINY_EVENTS", 100, 75, 0);
    add("BIGEMINY", "BIGEMINY_EVENTS", 200, 4500, 0);
    add("TRIGEMINY", "TRIGEMINY_EVENTS", 5, 59.96, 0);
    add("PAUSE", "PAUSE_EVENTS", 30, 2.54, 2.54);
    add("ARRHYTHMIA", "BRADY_EVENTS", 0, 60, 0);
    add("ARRHYTHMIA", "TACHY_EVENTS", 400, 3599.4, 0);
    TFrameArrhythmiaView pane(nullptr, &study);

    // Starts drop the fraction: 12.5 gives 00:00:12, and 3725 is 1 h, 2 min and 5 s. Lengths below
    // 60 keep one decimal, so 59.96 rounds to "60.0 seg." without turning into minutes. From 60 on
    // they read minutes and seconds with no hours: 75 gives 1:15, 4500 gives 75:00, and 3599.4
    // gives 59:59.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"00:00:12"}},
        {1, {"00:01:01  (5 latidos)"}},
        {2, {"00:00:20  (12.3 seg.)", "00:01:40  (1:15 min.)", "00:03:20  (75:00 min.)"}},
        {3, {"00:00:05  (60.0 seg.)"}},
        {4, {}},
        {5, {"01:02:05  (3 latidos)"}},
        {6, {"00:00:30  (2.5 seg.)"}},
        {7, {"00:00:00  (1:00 min.)"}},
        {8, {"00:06:40  (59:59 min.)"}},
    };
    for (const auto& [kind, expected] : cases) {
        kindNode(*pane.treeArrhythmia, kind)->setSelected(true);
        EXPECT_EQ(captions(*pane.listArrhythmia), expected) << "kind " << kind;
        // Each row carries the index of its episode, which matches the row number.
        for (int i = 0; i < pane.listArrhythmia->count(); ++i)
            EXPECT_EQ(pane.listArrhythmia->item(i)->data(Qt::UserRole).toInt(), i);
        // Deselected before the next round, so that each list comes from a single node.
        kindNode(*pane.treeArrhythmia, kind)->setSelected(false);
    }
    pane.treeArrhythmia->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(pane.listArrhythmia->count(), 0) << "a group root lists nothing";
}

TEST_F(KnownEpisodes, ChoosingAnEpisodeAnnouncesItsSpanOnceAndAGroupRootNothing)
{
    add("BIGEMINY", "BIGEMINY_EVENTS", 20, 12.34, 0);
    add("BIGEMINY", "BIGEMINY_EVENTS", 100, 75, 0);
    TFrameArrhythmiaView pane(nullptr, &study);
    QSignalSpy picks(&pane, &TFrameStudyView::selectEvent);

    kindNode(*pane.treeArrhythmia, 2)->setSelected(true);
    // The second episode runs from 100 to 175 seconds. The single announcement comes from choosing
    // the row; choosing the kind before it only filled the list.
    pane.listArrhythmia->item(1)->setSelected(true);
    EXPECT_EQ(picks.count(), 1);
    EXPECT_DOUBLE_EQ(pane.episodeStart(), 100);
    EXPECT_DOUBLE_EQ(pane.episodeEnd() - pane.episodeStart(), 75);

    // Moving to a group root empties the list, and losing the chosen row must not be announced as
    // another pick.
    pane.treeArrhythmia->clearSelection();
    pane.treeArrhythmia->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(pane.listArrhythmia->count(), 0);
    EXPECT_EQ(picks.count(), 1);
}

TEST(FrameArrhythmiaViewTest, AStudyWithoutAnalysesShowsNoEpisodesInsteadOfFailing)
{
    TErgoStudy study;
    TFrameArrhythmiaView pane(nullptr, &study);
    const std::vector<std::string> texts = nodeTexts(*pane.treeArrhythmia);
    // Five roots and six children, the same nodes as with analyses.
    ASSERT_EQ(texts.size(), 11u);
    for (const std::string& text : texts) {
        // Children are known by their indent and the three kinds that are roots by their first
        // word. The two group roots carry no count and are left out.
        const bool isKind = text.starts_with("  ") || text.starts_with("Pausas") || text.starts_with("Bradi") ||
                            text.starts_with("Taqui");
        if (isKind) {
            EXPECT_TRUE(text.ends_with("(no se registraron eventos)")) << text;
        }
    }
    kindNode(*pane.treeArrhythmia, 0)->setSelected(true);
    EXPECT_EQ(pane.listArrhythmia->count(), 0);
}

class ArrhythmiaOnTheFixture : public ReviewPaneFixture {
protected:
    // Labels the beats of the indexes as ventricular and runs the analyses again.
    void labelVentricular(std::initializer_list<int> indexes)
    {
        // Beats are given by position but reclassified by id, so each position is looked up first.
        std::vector<int> ids;
        for (int index : indexes) {
            TBeat beat;
            EXPECT_TRUE(study->getBeatList()->getBeat(index, beat));
            ids.push_back(beat.getId());
        }
        study->reclassifyBeats(ids.data(), static_cast<int>(ids.size()), "Ventricular");
        // The pane reads the results of the analyses, so the new labels show only after they have
        // run again.
        study->analyze(nullptr);
    }
};

TEST_F(ArrhythmiaOnTheFixture, LabelledBeatsGiveTheirPairAndRunAndARerunEmptiesTheChoice)
{
    // Two neighbouring beats make a pair, and five in a row, 60 to 64, make a run of five.
    labelVentricular({40, 41, 60, 61, 62, 63, 64});
    TFrameArrhythmiaView pane(nullptr, study);
    QTreeWidget& tree = *pane.treeArrhythmia;
    // Two blanks and a parenthesis begin the form with a count; the text for no events has a
    // single blank. The number itself is left open.
    EXPECT_TRUE(kindNode(tree, 0)->text(0).startsWith("Pares ventriculares  ("))
        << kindNode(tree, 0)->text(0).toStdString();
    kindNode(tree, 1)->setSelected(true);
    const std::vector<std::string> runs = captions(*pane.listArrhythmia);
    ASSERT_FALSE(runs.empty());
    // The run may be listed among others, so any row with five beats will do.
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [](const std::string& s) {
        return s.ends_with("  (5 latidos)");
    })) << runs.front();
    EXPECT_EQ(kindNode(tree, 4)->text(0).toStdString(), "Pares supraventriculares (no se registraron eventos)");

    pane.listArrhythmia->item(0)->setSelected(true);
    study->analyze(nullptr);
    // The pane stands alone here, with no window to pass on the study's notification, so it is
    // updated by hand. The choice must go, since its rows were indexes into the earlier results.
    pane.updateView();
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_EQ(pane.listArrhythmia->count(), 0);
}

}  // namespace frame_arrhythmia_view_test
