// The beat data pane over the fixture study: the tree of one beat, the beats
// that have no class, no RR or no wave, the CM5 lead, and a beat picked twice.

#include "ui/review/FrameDataView.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTreeWidget>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/Translator.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "ui/review/ReviewPaneFixture.h"

namespace frame_data_view_test {

namespace {

class FrameDataViewTest : public ReviewPaneFixture {
protected:
    // Beat 3 made again: valid and unclassified at 65.4 s, RR 0, lead I with
    // its Q and R waves but no S, an ST level of 1.5 mm and a QT of 0.38 s.
    void craftBeat()
    {
        TBeat beat(3, study->getSignal());
        beat.setTime(65.4);
        beat.setValid(true);
        beat.setClassId(0);
        beat.setBeatValue(0, 0);
        beat.setBeatValue(1, 0.8);
        beat.setBeatValue(2, 75);
        beat.setLeadValue(0, TBeat::qWaveColumn, 65.38);
        beat.setLeadValue(0, TBeat::rWaveColumn, 65.4);
        beat.setLeadValue(0, TBeat::stLevelColumn, 1.5 / (study->getSignal()->getGain() * 10));
        beat.setLeadValue(0, TBeat::qtColumn, 0.38);
        study->getBeatList()->updateBeat(beat);
    }

    static std::vector<std::string> children(const QTreeWidgetItem* item)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts.push_back(item->child(i)->text(0).toStdString());
        return texts;
    }
};

}  // namespace

TEST_F(FrameDataViewTest, ACraftedBeatListsItsValuesWavesAndNoQTcWithoutRR)
{
    craftBeat();
    for (const bool spanish : {false, true}) {
        if (spanish) QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        TFrameDataView pane(nullptr, study);
        pane.setBeat(3);
        QCoreApplication::processEvents();
        QLocale::setDefault(QLocale::c());
        ASSERT_EQ(pane.treeData->topLevelItemCount(), 1);
        const QTreeWidgetItem* root = pane.treeData->topLevelItem(0);
        EXPECT_EQ(root->text(0), "Latido  [id=3]");
        const std::string rr = spanish ? "0,80" : "0.80";
        const std::vector<std::string> head = {"Tipo= No clasificado", "Hora= 00:01:05",
                                               "RR= " + std::string(spanish ? "0,00" : "0.00") + " seg.",
                                               "RR prom.= " + rr + " seg.", "FC= 75 bpm"};
        std::vector<std::string> rows = children(root);
        ASSERT_EQ(rows.size(), head.size() + 12) << "twelve leads without CM5";
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5), head);
        EXPECT_EQ(rows[5], "[ I ]");
        EXPECT_EQ(rows.back(), "[ V6 ]");
        EXPECT_EQ(children(root->child(5)),
                  (std::vector<std::string>{"Onda S ausente",
                                            std::string("Desnivel ST= ") + (spanish ? "1,5" : "1.5") + " mm",
                                            std::string("Intervalo QT= ") + (spanish ? "0,38" : "0.38") + " seg."}));
        EXPECT_EQ(children(root->child(6)),
                  (std::vector<std::string>{"Onda Q ausente", "Onda R ausente", "Onda S ausente"}));
        EXPECT_TRUE(root->isExpanded());
    }
}

TEST_F(FrameDataViewTest, AClassifiedBeatNamesItsClassAndShowsQTcAndAFalseBeatSaysSoInstead)
{
    int id = 0;
    TBeat beat;
    while (
        study->getBeatList()->getBeat(id, beat) &&
        !(beat.isValid() && beat.getClassId() > 0 && beat.getBeatValue(0) > 0 && beat.hasLeadValue(0, TBeat::qtColumn)))
        ++id;
    ASSERT_LT(id, study->getBeatList()->getCount());
    TFrameDataView pane(nullptr, study);
    pane.setBeat(id);
    QCoreApplication::processEvents();
    const std::string label = study->getBeatClassification()->getClass(beat.getClassId())->getLabel();
    EXPECT_EQ(pane.treeData->topLevelItem(0)->child(0)->text(0).toStdString(), "Tipo= " + label);
    const std::vector<std::string> lead = children(pane.treeData->topLevelItem(0)->child(5));
    EXPECT_EQ(lead.front(), "QRS presente");
    EXPECT_EQ(lead.back().rfind("Intervalo QTc= ", 0), 0u) << lead.back();

    study->deleteBeat(id);
    pane.updateView();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.treeData->topLevelItem(0)->child(0)->text(0), "Falso latido");
    EXPECT_EQ(pane.treeData->topLevelItem(0)->child(1)->text(0).left(6), "Hora= ");
}

// The tree is built once for what came before the event loop ran: an edit's
// refresh and a pick of another beat give one tree, of that beat.
// The pane is as wide as its longest line: a two-digit amplitude and a negative slope in the longer English texts
// were cut ("12.5 mr") at the width the Spanish QTc line asked for.
TEST_F(FrameDataViewTest, EveryLineFitsThePanesWidthInEitherLanguage)
{
    TBeat beat(3, study->getSignal());
    beat.setTime(65.4);
    beat.setValid(true);
    beat.setBeatValue(0, 0.8);
    beat.setBeatValue(1, 0.8);
    beat.setBeatValue(2, 75);
    const double perMillimetre = 1 / (study->getSignal()->getGain() * 10);
    beat.setLeadValue(0, TBeat::qrsAmplitudeColumn, 22.5 * perMillimetre);
    beat.setLeadValue(0, TBeat::stSlopeColumn, -12.5 * perMillimetre);
    beat.setLeadValue(0, TBeat::stLevelColumn, -10.5 * perMillimetre);
    beat.setLeadValue(0, TBeat::qtColumn, 0.38);
    study->getBeatList()->updateBeat(beat);
    for (const char* language : {"es", "en"}) {
        SCOPED_TRACE(language);
        applicationTranslator().setLanguage(language);
        TFrameDataView pane(nullptr, study);
        pane.setBeat(3);
        pane.resize(pane.sizeHint().width(), 400);
        pane.show();
        QCoreApplication::processEvents();
        applicationTranslator().setLanguage("es");
        const QTreeWidgetItem* lead = pane.treeData->topLevelItem(0)->child(5);
        ASSERT_GE(lead->childCount(), 4);
        for (int i = 0; i < lead->childCount(); ++i)
            EXPECT_LE(pane.treeData->visualItemRect(lead->child(i)).right(), pane.treeData->viewport()->width())
                << lead->child(i)->text(0).toStdString();
        EXPECT_EQ(pane.treeData->horizontalScrollBar()->maximum(), 0);
    }
}

TEST_F(FrameDataViewTest, ABeatPastTheEndGivesAnEmptyTreeAndTheTreeIsBuiltOnceForWhatCameBefore)
{
    int builds = 0;  // outlives the pane, whose tree's model resets once more as the pane goes
    TFrameDataView pane(nullptr, study);
    ASSERT_EQ(pane.treeData->topLevelItemCount(), 1) << "beat 0 at once";
    EXPECT_EQ(pane.treeData->topLevelItem(0)->text(0), "Latido  [id=0]");
    QObject::connect(pane.treeData->model(), &QAbstractItemModel::modelReset, [&] { ++builds; });
    pane.updateView();
    pane.setBeat(2);
    pane.updateView();
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(pane.treeData->topLevelItem(0)->text(0), "Latido  [id=2]");
    pane.setBeat(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 1) << "the shown beat again";
    pane.setBeat(study->getBeatList()->getCount());
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.treeData->topLevelItemCount(), 0);
}

TEST_F(FrameDataViewTest, CM5IsTheLastLeadOnlyWithTheFlag)
{
    database->writeConfig("show/CM5", "1");
    TFrameDataView pane(nullptr, study);
    const std::vector<std::string> rows = children(pane.treeData->topLevelItem(0));
    EXPECT_EQ(rows.back(), "[ CM5 ]");
    EXPECT_EQ(rows.size(), 5u + 13u);
}

}  // namespace frame_data_view_test
