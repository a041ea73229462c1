// The panes over copies of the fixture study damaged on disk that still
// open: the review window shows every pane of each in turn, each pane shows
// what is readable, and the next event change writes a fresh event file.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "displays/CompressedEcgDisplay.h"
#include "displays/LinearEcgDisplay.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "study/XmlFileErgoEventList.h"
#include "support/DamagedStudies.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "ui/common/PaintBox.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameAverageView.h"
#include "ui/review/FrameCompressedECGView.h"
#include "ui/review/FrameECGView.h"
#include "ui/review/FrameEventView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPaneFixture.h"
#include "ui/review/ReviewPanes.h"

namespace damaged_study_panes_test {

namespace {

using damagedstudy::Damage;

class DamagedStudyPanesTest : public ReviewPaneFixture {
protected:
    // The study before closed, a damaged copy open in its place.
    void openDamaged(Damage damage)
    {
        ASSERT_TRUE(database->closeStudy(study));
        id = damagedstudy::makeDamagedStudy(*database, damage);
        if (damage == Damage::eventsNotXml)
            notifier.expect(ExpectedBox::beginningWith(
                "No se pudo leer entero el archivo de eventos " + studyFile(".events") +
                ": el estudio se abre con los eventos que se pudieron leer (0). El original se conserva en " +
                studyFile(".events") + ".damaged-"));
        study = database->openStudy(id);
        ASSERT_NE(study, nullptr);
    }

    // The open study closed, damaged in place by the caller and opened again.
    void reopenAfter(const std::function<void()>& damage)
    {
        ASSERT_TRUE(database->closeStudy(study));
        damage();
        study = database->openStudy(id);
        ASSERT_NE(study, nullptr);
    }

    std::string studyFile(const char* extension) const { return damagedstudy::studyFilePath(*database, id, extension); }

    // The review window over the study with the review panes, each shown in turn and painted.
    void showEveryPane()
    {
        registerReviewPanes(&editor);
        auto* window = new TFormStudy(nullptr, study, reviewPanes());
        window->resize(1200, 800);
        window->show();
        for (const char* key : {"ecg", "data", "classification", "compressedEcg", "events", "arrhythmia", "tables",
                                "graphics", "averages"}) {
            window->showView(key);
            EXPECT_FALSE(window->grab().isNull()) << key;
        }
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window closed its study: open again, so the fixture's pointer names an open study.
        if (!database->isStudyOpen(id)) study = database->openStudy(id);
    }

    int id = study->getId();
    TFormEventEditor editor{nullptr};
    ScriptedNotifier notifier;
};

TEST_F(DamagedStudyPanesTest, EveryDamagedStudyShowsEveryPane)
{
    for (const damagedstudy::DamageKind& kind : damagedstudy::everyDamage()) {
        SCOPED_TRACE(kind.name);
        openDamaged(kind.damage);
        showEveryPane();
    }
}

TEST_F(DamagedStudyPanesTest, AnEventFileThatIsNotXmlListsNoEventAndTheNextChangeWritesAFreshFile)
{
    openDamaged(Damage::eventsNotXml);
    {
        TFrameEventView pane(nullptr, study, &editor);
        pane.setEdits(studyEdits());
        EXPECT_EQ(pane.listEvents->topLevelItemCount(), 0);
        ModalRunner<TFormEventEditor> runner([](TFormEventEditor& dialog) {
            dialog.comboHistorial->setEditText("Dolor");
            QTest::mouseClick(dialog.findChild<QPushButton*>("btOK"), Qt::LeftButton);
        });
        pane.ActionNew->trigger();
        EXPECT_EQ(pane.listEvents->topLevelItemCount(), 1);
    }
    TXmlFileErgoEventList reader(nullptr, studyFile(".events").c_str(), TXmlFileErgoEventList::openMode);
    EXPECT_TRUE(reader.loadedWhole());
    ASSERT_EQ(reader.getCount(), 1);
    EXPECT_STREQ(reader.getEvent(0)->getDescription(), "Dolor");
    // What could not be read is kept aside.
    int keptAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(database->getDataFolder()))
        if (entry.path().filename().string().starts_with(
                std::filesystem::path(studyFile(".events")).filename().string() + ".damaged-"))
            ++keptAside;
    EXPECT_EQ(keptAside, 1);
}

TEST_F(DamagedStudyPanesTest, ASignalCutToHalfItsLengthDrawsWhatIsLeft)
{
    openDamaged(Damage::signalCutToHalf);
    TFrameCompressedECGView pane(nullptr, study);
    pane.resize(1000, 600);
    pane.show();
    EXPECT_FALSE(pane.ecgDisplay->picture().isNull());
    pane.cbLines->setCurrentIndex(0);
    emit pane.cbLines->activated(0);
    EXPECT_EQ(pane.ecgDisplay->lineCount(), 5);
}

// A beat past the end of a signal cut short is selected on the strip, which
// draws there what it can, and corrected like any other, the correction kept.
TEST_F(DamagedStudyPanesTest, ABeatPastTheCutOfTheSignalIsSelectedAndCorrectedOnTheStrip)
{
    openDamaged(Damage::signalCutToHalf);
    TBeat last;
    ASSERT_TRUE(study->getBeatList()->getLastBeat(last));
    ASSERT_GT(last.getTime(), study->getSignal()->getDuration());
    ASSERT_TRUE(last.isValid());
    {
        TFrameECGView pane(nullptr, study, nullptr);
        pane.setEdits(studyEdits());
        pane.resize(1200, 600);
        pane.show();
        pane.showBeat(last.getId());
        EXPECT_EQ(pane.selectedBeatId(), last.getId());
        EXPECT_FALSE(pane.ecgDisplay->picture().isNull());
        emit pane.ecgDisplay->customContextMenuRequested(QPoint(5, 5));
        pane.PopupMenu1->hide();
        ASSERT_TRUE(pane.ActionDeleteBeat->isEnabled());
        pane.ActionDeleteBeat->trigger();
    }
    reopenAfter([] {});
    TBeat reopened;
    ASSERT_TRUE(study->getBeatList()->getBeat(last.getId(), reopened));
    EXPECT_FALSE(reopened.isValid());
}

TEST_F(DamagedStudyPanesTest, AveragesEmptyOrShorterThanTheStagesDrawFlatAndMeasureZeroWhereMissing)
{
    // Stored windows of 3800 samples of 13 leads; the fixture has three stages.
    const struct {
        std::uintmax_t bytes;
        int stagesHeld;
    } cases[] = {{0, 0}, {3800u * 13 * 2, 1}};
    constexpr int kRAmplitude = 11;  // "Amp. R"
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stagesHeld);
        reopenAfter([&] { std::filesystem::resize_file(studyFile(".averages"), c.bytes); });
        {
            TFrameAverageView pane(nullptr, study);
            pane.resize(1200, 700);
            pane.show();
            ASSERT_EQ(pane.grid->columnCount(), 3);
            EXPECT_EQ(pane.lbFilterText->text().isEmpty(), c.stagesHeld == 0);
            for (int column = 0; column < 3; ++column) {
                pane.grid->setCurrentCell(1, column);
                EXPECT_FALSE(pane.pbAverageBeat->picture().isNull());
                const double r = pane.measurements()[kRAmplitude].value;
                if (column >= c.stagesHeld) {
                    EXPECT_EQ(r, 0.0) << "stage " << column;
                }
            }
        }
    }
    showEveryPane();
}

// A study whose test was closed before anything was recorded says so in place of panes that would all be empty.
TEST_F(DamagedStudyPanesTest, AStudyWithNoRecordedSignalSaysSoInPlaceOfItsPanes)
{
    Ergo::PatientData patient;
    patient.surname = "Paz";
    database->addPatient(patient);
    Ergo::StudyData data;
    data.patientId = patient.id;
    data.ECGChannels = "13";
    data.ECGSamplingRate = "1000";
    data.ECGResolution = "12";
    TErgoStudy* empty = database->createStudy(data);
    ASSERT_EQ(empty->getSignal()->getSampleCount(), 0);
    registerReviewPanes(&editor);
    for (TErgoStudy* shown : {empty, study}) {
        const bool recorded = shown == study;
        SCOPED_TRACE(recorded);
        TFormStudy window(nullptr, shown, reviewPanes());
        window.resize(1200, 800);
        window.show();
        auto* notice = window.findChild<QLabel*>("lbNoSignal");
        ASSERT_EQ(notice != nullptr, !recorded);
        if (notice) {
            EXPECT_TRUE(notice->isVisible());
            EXPECT_EQ(notice->text().toStdString(), "El estudio no tiene señal grabada.");
        }
        EXPECT_EQ(window.findChild<QWidget*>("splitterData")->isVisible(), recorded);
    }
    database->closeStudy(empty);
}

}  // namespace

}  // namespace damaged_study_panes_test
