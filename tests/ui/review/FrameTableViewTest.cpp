// The tables pane over the fixture study: its columns per protocol type and
// lead setting, the rows with their captions, cells, greys and picked times in
// stage and ramp protocols, the summary panel, the stage edit through the
// summary editor (saved, cancelled, refused for no row) and the live comments.

#include "ui/review/FrameTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/Translator.h"
#include "signal/results/Trend.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/review/ReviewPaneFixture.h"

namespace frame_table_view_test {

namespace {

// Tests shape the protocol and results of study and then build a pane over them; later changes to
// the study show after updateView or refresh. ActionEdit opens the fixture's editor as a modal
// dialog, which a ModalRunner fills in.
class FrameTableViewTest : public ReviewPaneFixture {
protected:
    // Both look through study at each call, so they follow it when a test replaces the pointer by
    // a reopened study.
    TErgoProtocol& protocol() { return *study->getProtocol(); }
    TErgoResultSet& results() { return *study->getResultSet(); }

    // Appends, so the order of the calls gives the stage numbers. By default the stage takes a
    // pressure reading and is visible.
    void addStage(int phase, double durationSec, bool takeBP = true, bool visible = true)
    {
        TErgoProtocolStage& stage = protocol().insertStage(protocol().getStageCount());
        stage.setPhase(phase);
        stage.setDuration(durationSec);
        stage.setTakeBP(takeBP);
        stage.setStageVisible(visible);
    }

    // The fixture's readings and pressure trends taken away, so each test sets its own.
    void clearReadings()
    {
        // At length 0 no stage has a reading; a later setValue makes the series grow again. The ST
        // series of the leads are not among these and keep their values.
        for (TValueArray* series : {&results().bpmPerStage(), &results().sysBpPerStage(), &results().diaBpPerStage(),
                                    &results().dpPerStage(), &results().metsPerStage()})
            series->resize(0);
        for (TTrend* trend : {&results().sysBpTrend(), &results().diaBpTrend(), &results().dpTrend()})
            trend->clear();
    }

    // Rest, three exercise and two recovery stages in stage mode, on a treadmill.
    void makeSixStages()
    {
        clearReadings();
        protocol().clearStages();
        protocol().setType(TErgoProtocol::TREADMILL);
        protocol().setMode(0);
        addStage(TErgoProtocolStage::REST, 10);
        // The fraction separates what is cut to whole seconds, as the duration cell 03:05, from
        // what keeps it, as the picked start of the next stage.
        addStage(TErgoProtocolStage::EXERCISE, 185.9);
        addStage(TErgoProtocolStage::EXERCISE, 12);
        addStage(TErgoProtocolStage::EXERCISE, 12);
        addStage(TErgoProtocolStage::RECOVERY, 12);
        addStage(TErgoProtocolStage::RECOVERY, 12);
        protocol().getStage(1).setParameter("speed", 5.5, "km/h");
        protocol().getStage(1).setParameter("incline", 12, "%");
    }

    // The ramp rules' ten-minute example, as the ramp page builds it: readings at stages 0, 9, 18, 27 and 31,
    // visible stages 0, 1, 10, 19, 28 and 31.
    void makeRamp()
    {
        clearReadings();
        protocol().clearStages();
        protocol().setMode(1);
        for (int i = 0; i < 32; ++i) {
            const int phase = i == 0    ? TErgoProtocolStage::REST
                              : i == 31 ? TErgoProtocolStage::RECOVERY
                                        : TErgoProtocolStage::EXERCISE;
            // Thirty exercise stages of 20 s make the ten minutes. A reading ends each full block
            // of nine stages, three minutes, and a visible stage opens the next: 18 takes a
            // reading, 19 is visible. Stages 0 and 31 are both.
            addStage(phase,
                     i == 0    ? 60
                     : i == 31 ? 300
                               : 20,
                     i == 0 || i == 31 || i % 9 == 0, i == 0 || i == 31 || i % 9 == 1);
        }
    }

    // type chooses the columns alone, through a protocol of its own; the rows come from study, so
    // an ECG pane may show a treadmill study. refresh fills the lists before the pane is handed
    // out.
    std::unique_ptr<TFrameTableView> makePane(int type = TErgoProtocol::ECG)
    {
        TErgoProtocol columns;
        columns.setType(type);
        auto pane = std::make_unique<TFrameTableView>(nullptr, columns, study, &editor);
        pane->setEdits(studyEdits());
        pane->resize(1000, 500);
        pane->refresh();
        return pane;
    }

    void select(QTreeWidget* list, int row) { list->setCurrentItem(list->topLevelItem(row)); }

    // The id is padded with zeros to eight digits, so 12 gives /00000012.study.
    std::string studyFile()
    {
        char name[32];
        std::snprintf(name, sizeof name, "/%08d.study", study->getId());
        return TVclErgoDatabase::dataFolderPath() + name;
    }

    // Read in binary, so two results compare byte for byte; a file that cannot be opened gives an
    // empty string.
    std::string studyFileBytes()
    {
        std::ifstream in(studyFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ScriptedNotifier notifier;
    TFormSummaryEdit editor;
};

TEST_F(FrameTableViewTest, ColumnsFollowTheProtocolTypeAndTheCm5Setting)
{
    // Seven columns are common; a treadmill adds speed and incline, an ergometer the workload. The
    // cells after them shift: the comment is column 2 in an ECG pane and 4 in a treadmill pane,
    // the pressures 5 and 7.
    const std::pair<int, int> generalColumns[] = {{TErgoProtocol::TREADMILL, 9},
                                                  {TErgoProtocol::ERGOMETER, 8},
                                                  {TErgoProtocol::ECG, 7},
                                                  {TErgoProtocol::GENERIC, 7}};
    for (const auto& [type, count] : generalColumns)
        EXPECT_EQ(makePane(type)->lvGeneral->columnCount(), count) << type;
    EXPECT_EQ(makePane(TErgoProtocol::ERGOMETER)->lvGeneral->headerItem()->text(2), "Carga de trabajo");
    // The rate beside the pressures is the one taken with them, not the heart's peak.
    EXPECT_EQ(makePane()->lvGeneral->headerItem()->text(4).toStdString(), "FC en PA (ppm)");
    auto pane = makePane();
    EXPECT_EQ(pane->lvSTLevel->columnCount(), 2 + 12);
    EXPECT_EQ(pane->lvSTLevel->headerItem()->text(13), "V6");
    // The flag is written before a new pane is built; the thirteenth lead goes to the end, column
    // 14.
    database->writeConfigFlag("show/CM5", true);
    pane = makePane();
    EXPECT_EQ(pane->lvSTSlope->columnCount(), 2 + 13);
    EXPECT_EQ(pane->lvSTSlope->headerItem()->text(14), "CM5");
}

TEST_F(FrameTableViewTest, StageRowsShowCaptionsPerPhaseCellsAndGreys)
{
    makeSixStages();
    results().metsPerStage().setValue(1, 7.25);
    results().bpmPerStage().setValue(1, 130);
    results().sysBpPerStage().setValue(1, 150.9);
    results().diaBpPerStage().setValue(1, 85);
    results().stLevelPerStage(0).setValue(1, -1.25);
    // A stored NaN and a pressure not set at all both end up as a dash in row 2.
    results().bpmPerStage().setValue(2, std::nan(""));
    auto pane = makePane(TErgoProtocol::TREADMILL);
    // The count starts again at 1 with each phase: stages 1 to 3 are the first to third exercise,
    // stage 4 the first recovery.
    EXPECT_EQ(rowTexts(*pane->lvGeneral, 1),
              (std::vector<std::string>{"1º Reposo", "1º Esfuerzo", "2º Esfuerzo", "3º Esfuerzo", "1º Recuperación",
                                        "2º Recuperación"}));
    // Times and pressures are cut, 150.9 to 150, while METS is rounded to one decimal, 7.25 giving
    // 7.2. The product uses the uncut pressure: 130 x 150.9 = 19617, where 130 x 150 would be
    // 19500.
    EXPECT_EQ(rowTexts(*pane->lvGeneral, 9)[1], "1º Esfuerzo|03:05|5.5 km/h|12.0 %||7.2|130|150/85|19617");
    // A stage without a reading, or a missing value, shows what the report prints: no rate, pressure or product.
    EXPECT_EQ(rowTexts(*pane->lvGeneral, 9)[2], "2º Esfuerzo|00:12|0.0 km/h|0.0 %|||-|-/-|-");
    EXPECT_EQ(rowTexts(*pane->lvSTLevel, 3)[1], "1º Esfuerzo|130|-1.2");
    const QColor greys[] = {QColor(0xCC, 0xCC, 0xCC), QColor(0xDD, 0xDD, 0xDD), QColor(0xDD, 0xDD, 0xDD),
                            QColor(0xDD, 0xDD, 0xDD), QColor(0xEE, 0xEE, 0xEE), QColor(0xEE, 0xEE, 0xEE)};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(pane->lvGeneral->topLevelItem(row)->background(0).color(), greys[row]) << row;
        EXPECT_EQ(pane->lvSTSlope->topLevelItem(row)->background(2).color(), greys[row]) << row;
    }
}

TEST_F(FrameTableViewTest, TheSummaryShowsPredictionsAndMaxima)
{
    results().predictedMaxBpm().setValue(170);
    results().predictedSubmaxBpm().setValue(144.5);
    results().maxBpm().setValue(153);
    // 0.7 is cut to 0, and 0 counts as no value, so the label shows a dash, as it does for a zero
    // VO2 and an infinite product.
    results().maxSysBp().setValue(0.7);
    results().maxDiaBp().setValue(90.6);
    results().maxMets().setValue(7.25);
    results().maxVo2().setValue(0);
    results().maxDp().setValue(std::numeric_limits<double>::infinity());
    auto pane = makePane();
    EXPECT_EQ(pane->lbPredictedBPM->text(), " 170 / 144");
    // 153 / 170 is 90%, and 153 / 144.5 is 105.9%, rounded to 106%.
    EXPECT_EQ(pane->lbMaxBPM->text(), " 153  (90%/106%)");
    EXPECT_EQ(pane->lbMaxSysBP->text(), " -");
    EXPECT_EQ(pane->lbMaxDiaBP->text(), " 90");
    EXPECT_EQ(pane->lbMaxMETS->text(), " 7.2");
    EXPECT_EQ(pane->lbMaxDP->text(), " -");
    EXPECT_EQ(pane->lbMaxVO2->text(), " -");
    // Without a predicted maximum there is nothing to divide by, so the rate stands alone even
    // though the submaximal value is still set.
    results().predictedMaxBpm().setValue(0);
    // The default locale holds for the whole process, so it is changed just around updateView,
    // which formats the numbers, and put back before the checks.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    pane->updateView();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(pane->lbMaxBPM->text(), " 153");
    EXPECT_EQ(pane->lbMaxMETS->text(), " 7,2");
}

// The longest texts the summary shows, in both languages: every caption and value is whole.
TEST_F(FrameTableViewTest, EverySummaryTextIsWhole)
{
    results().predictedMaxBpm().setValue(170);
    results().predictedSubmaxBpm().setValue(144.5);
    results().maxBpm().setValue(160);
    results().maxSysBp().setValue(210);
    results().maxDiaBp().setValue(110);
    results().maxMets().setValue(12.9);
    results().maxDp().setValue(33600);
    results().maxVo2().setValue(45.2);
    for (const char* language : {"es", "en"}) {
        // The pane is built and shown in this language. Spanish is put back before the first
        // ASSERT, which on failure leaves the test at once and would pass English on to later
        // tests.
        applicationTranslator().setLanguage(language);
        auto pane = makePane();
        // Showing the pane lays it out; before that the label widths would not be the real ones.
        pane->show();
        applicationTranslator().setLanguage("es");
        ASSERT_EQ(pane->lbMaxBPM->text(), " 160  (94%/111%)");
        for (QLabel* label : pane->pnEdit->findChildren<QLabel*>()) {
            ASSERT_FALSE(label->text().isEmpty());
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
                << language << ": " << label->text().toStdString();
        }
    }
}

TEST_F(FrameTableViewTest, PickingARowGivesItsStageStart)
{
    makeSixStages();
    // A negative duration counts as none, so stage 2 starts at 0 + 185.9 s. The picked time is in
    // days, hence the division by 86400.
    protocol().getStage(0).setDuration(-5);
    auto pane = makePane();
    QSignalSpy picked(pane.get(), &TFrameStudyView::selectTime);
    select(pane->lvGeneral, 2);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_DOUBLE_EQ(pane->selectedTime(), 185.9 / 86400);
    select(pane->lvGeneral, 0);
    EXPECT_EQ(pane->selectedTime(), 0);
}

TEST_F(FrameTableViewTest, RampRowsStandForTheirOwnStages)
{
    makeRamp();
    auto pane = makePane();
    // The general list has a row for each stage with a reading, five of them; the lead lists have
    // one for each visible stage, six.
    ASSERT_EQ(pane->lvGeneral->topLevelItemCount(), 5);
    ASSERT_EQ(pane->lvSTLevel->topLevelItemCount(), 6);
    EXPECT_EQ(pane->lvGeneral->topLevelItem(0)->text(0), "Reposo");
    EXPECT_EQ(pane->lvGeneral->topLevelItem(4)->background(0).color(), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(pane->lvSTLevel->topLevelItem(5)->background(0).color(), QColor(0xEE, 0xEE, 0xEE));
    pane->btSTLevel->click();
    select(pane->lvSTLevel, 2);
    // Row 2 here is stage 10: 60 s of rest plus stages 1 to 9 of 20 s, 240 s in all.
    EXPECT_DOUBLE_EQ(pane->selectedTime(), (60 + 9 * 20) / 86400.0);
    EXPECT_EQ(pane->lvSTLevel->topLevelItem(2)->text(1), "");

    ModalRunner<TFormSummaryEdit> level([](TFormSummaryEdit& dialog) {
        EXPECT_FALSE(dialog.edBPM->isEnabled());
        // A decimal comma is accepted. The cell belongs to the first lead, and the value must land
        // at stage 10, not at 18, which is what row 2 means in the general list.
        dialog.gridST->item(1, 1)->setText("-2,5");
        dialog.btOK->click();
    });
    pane->ActionEdit->trigger();
    EXPECT_TRUE(level.answered());
    EXPECT_EQ(results().stLevelPerStage(0).getValue(10), -2.5);
    EXPECT_EQ(results().stLevelPerStage(0).getValue(18), 0);
    EXPECT_EQ(results().sysBpPerStage().getCount(), 0);

    pane->btGeneral->click();
    select(pane->lvGeneral, 2);
    ModalRunner<TFormSummaryEdit> reading([](TFormSummaryEdit& dialog) {
        dialog.edBPM->setText("120");
        dialog.edSysBP->setText("160");
        dialog.edDiaBP->setText("85");
        dialog.edComment->setText("fatiga");
        dialog.btOK->click();
    });
    pane->ActionEdit->trigger();
    // In a ramp the readings have their own numbering: stage 18 is the third reading, index 2. The
    // comment goes by the stage number, 18.
    EXPECT_EQ(results().sysBpPerStage().getValue(2), 160);
    EXPECT_STREQ(protocol().getStage(18).getComment(), "fatiga");
}

TEST_F(FrameTableViewTest, AnEditReachesTheStudyItsTrendsAndTheFileAndSurvivesAReopen)
{
    makeSixStages();
    ASSERT_TRUE(database->saveStudy(study));
    auto pane = makePane(TErgoProtocol::TREADMILL);
    QSignalSpy edited(pane.get(), &TFrameStudyView::stageEdit);
    select(pane->lvGeneral, 1);
    ModalRunner<TFormSummaryEdit> runner([](TFormSummaryEdit& dialog) {
        EXPECT_EQ(dialog.edSysBP->text(), "");
        dialog.edMETS->setText("8,5");
        dialog.edBPM->setText("150");
        dialog.edSysBP->setText("140");
        dialog.edDiaBP->setText("80");
        dialog.edComment->setText("dolor");
        dialog.btOK->click();
    });
    pane->ActionEdit->trigger();
    EXPECT_EQ(edited.count(), 1);
    EXPECT_FALSE(studyEdits().isUnsaved(StudyAspect::Stages));
    // The review window that holds the pane refreshes it after each edit of the stages.
    pane->updateView();
    EXPECT_EQ(results().sysBpTrend().getCount(), 1);
    // The editor keeps whole seconds: the stage now ends at 10 + 185 s.
    EXPECT_DOUBLE_EQ(results().sysBpTrend().getTime(0), 10 + 185);
    EXPECT_EQ(results().maxSysBp().getValue(), 140);
    // The product is 150 x 140. VO2 is METS x 3.5, here 29.75, which the label rounds to 29.8.
    EXPECT_EQ(results().maxDp().getValue(), 21000);
    EXPECT_DOUBLE_EQ(results().maxVo2().getValue(), 8.5 * 3.5);
    EXPECT_EQ(pane->lvGeneral->topLevelItem(1)->text(7), "140/80");
    EXPECT_EQ(pane->lbMaxVO2->text(), " 29.8");

    const int id = study->getId();
    // The study is closed and opened again by the id kept above, so the new pane shows what was
    // stored and not the object that was edited.
    database->closeStudy(study);
    study = database->openStudy(id);
    ASSERT_NE(study, nullptr);
    auto reopened = makePane(TErgoProtocol::TREADMILL);
    EXPECT_EQ(reopened->lvGeneral->topLevelItem(1)->text(7), "140/80");
    EXPECT_EQ(reopened->lvGeneral->topLevelItem(1)->text(4), "dolor");
}

TEST_F(FrameTableViewTest, CancelChangesNothingAndNoRowAsksForOne)
{
    makeSixStages();
    ASSERT_TRUE(database->saveStudy(study));
    const std::string before = studyFileBytes();
    auto pane = makePane();
    // Building the pane leaves no row current, so ActionEdit shows this notice in place of the
    // editor.
    notifier.expect({"Seleccione una etapa"});
    pane->ActionEdit->trigger();
    EXPECT_TRUE(notifier.allShown());

    QSignalSpy edited(pane.get(), &TFrameStudyView::stageEdit);
    select(pane->lvGeneral, 1);
    ModalRunner<TFormSummaryEdit> runner([](TFormSummaryEdit& dialog) {
        dialog.edBPM->setText("150");
        dialog.btCancel->click();
    });
    pane->ActionEdit->trigger();
    EXPECT_TRUE(runner.answered());
    EXPECT_EQ(edited.count(), 0);
    // Reading a series beyond its end gives 0, so 0 here means that nothing was stored.
    EXPECT_EQ(results().bpmPerStage().getValue(1), 0);
    EXPECT_EQ(studyFileBytes(), before);
}

// A stage edit that cannot be saved is told once with its reason; the editor stays open for another try, and
// given up it leaves the edit in the study, unsaved, for the next save.
TEST_F(FrameTableViewTest, AFailedSaveIsToldOnceWithItsReasonAndTheEditStaysOnScreen)
{
    makeSixStages();
    ASSERT_TRUE(database->saveStudy(study));
    const std::string path = studyFile();
    // A folder in the file's place: the new file cannot be renamed over it, not even by root.
    std::filesystem::rename(path, path + ".apartado");
    std::filesystem::create_directory(path);
    auto pane = makePane();
    select(pane->lvGeneral, 1);
    TraceLines trace;
    // The first line names the failed action and the system's reason; the others tell where the
    // text copy went and that the edit is kept. The trace below gets the first line alone.
    const std::string told = "No se pudieron guardar los cambios del estudio: No se pudo guardar el archivo '" + path +
                             "': Es una carpeta\nEl estudio se ha guardado como texto en '" + path +
                             ".raw'.\nEl cambio se conserva sin guardar y se guardará al cerrar el estudio.";
    notifier.expect(ExpectedBox(told));
    ModalRunner<TFormSummaryEdit> runner([](TFormSummaryEdit& dialog) {
        dialog.edBPM->setText("150");
        dialog.edSysBP->setText("140");
        dialog.edDiaBP->setText("80");
        dialog.btOK->click();
        // OK runs the save before the click returns, so the failure shows right here: the editor
        // is still open and needs a second answer.
        EXPECT_TRUE(dialog.isVisible()) << "closed over a failed save";
        dialog.btCancel->click();
    });
    QSignalSpy edited(pane.get(), &TFrameStudyView::stageEdit);
    pane->ActionEdit->trigger();
    EXPECT_TRUE(runner.answered());
    EXPECT_TRUE(notifier.allShown());
    EXPECT_EQ(trace.count("TFrameTableView.Error al guardar: " + told.substr(0, told.find('\n'))), 1);
    // No signal without a successful save, though the edit is in the study; updateView then brings
    // it to the row.
    EXPECT_EQ(edited.count(), 0);
    pane->updateView();
    EXPECT_EQ(pane->lvGeneral->topLevelItem(1)->text(5), "140/80");
    EXPECT_TRUE(studyEdits().isUnsaved(StudyAspect::Stages));

    // The next save writes the edit.
    std::filesystem::remove(path);
    // The folder is gone by now, so the kept file can take its name back before the next save,
    // whose empty result means success.
    std::filesystem::rename(path + ".apartado", path);
    EXPECT_EQ(studyEdits().saveUnsaved(), "");
    EXPECT_NE(studyFileBytes().find("140"), std::string::npos);
}

TEST_F(FrameTableViewTest, LiveCommentsReachTheirRowsAndAnEditedOneStays)
{
    makeSixStages();
    auto pane = makePane();
    pane->setLiveSession(true);
    pane->addComment("sin molestias");
    // An empty comment still takes its turn, so the third one goes to row 2 and not to row 1.
    pane->addComment("");
    pane->addComment("disnea leve");
    pane->updateView();
    EXPECT_EQ(pane->lvGeneral->topLevelItem(0)->text(2), "sin molestias");
    EXPECT_EQ(pane->lvGeneral->topLevelItem(2)->text(2), "disnea leve");
    select(pane->lvGeneral, 2);
    ModalRunner<TFormSummaryEdit> runner([](TFormSummaryEdit& dialog) {
        dialog.edBPM->setText("150");
        dialog.edSysBP->setText("140");
        dialog.edDiaBP->setText("80");
        dialog.edComment->setText("disnea moderada");
        dialog.btOK->click();
    });
    pane->ActionEdit->trigger();
    // refresh fills the rows again and would bring back the live comment if the edit had not
    // replaced it in comments().
    pane->refresh();
    EXPECT_EQ(pane->comments()[2], "disnea moderada");
    EXPECT_EQ(pane->lvGeneral->topLevelItem(2)->text(2), "disnea moderada");
    pane->setLiveSession(false);
    EXPECT_FALSE(pane->isLiveSession());
}

TEST_F(FrameTableViewTest, RefreshReturnsToTheStagesPageAndUpdateViewKeepsThePage)
{
    auto pane = makePane();
    pane->btSTSlope->click();
    // isVisibleTo asks whether the list would show if the pane did, so it works on a pane that is
    // not shown itself.
    EXPECT_TRUE(pane->lvSTSlope->isVisibleTo(pane.get()));
    pane->updateView();
    EXPECT_TRUE(pane->lvSTSlope->isVisibleTo(pane.get()));
    pane->refresh();
    EXPECT_TRUE(pane->lvGeneral->isVisibleTo(pane.get()));
    EXPECT_FALSE(pane->lvSTSlope->isVisibleTo(pane.get()));
    EXPECT_TRUE(pane->btGeneral->isChecked());
}

}  // namespace

}  // namespace frame_table_view_test
