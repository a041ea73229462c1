// The live window in monitoring, over a real study and a scripted recording
// played to the real driver thread: its construction, its panels and
// switches, what it shows while the ECG streams, and its destruction.

#include "ui/session/FormSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "SessionWindowFixture.h"
#include "displays/LinearEcgDisplay.h"
#include "displays/MinMaxTrendGraphic.h"
#include "displays/SignalMonitorDisplay.h"
#include "displays/TrendGraphic.h"
#include "platform/Exception.h"
#include "session/ErgoManager.h"
#include "study/ErgoResultSet.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/ThreadCount.h"
#include "support/TraceLines.h"
#include "ui/common/Gauge.h"
#include "ui/common/UpDown.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/review/FrameConclusionView.h"
#include "ui/review/FrameTableView.h"
#include "ui/session/HeartRateChart.h"

namespace form_session_test {

using namespace live;

namespace {

using FormSessionTest = SessionWindowFixture;

// A live window whose stage table edits a recorded exercise stage through the program's one summary editor.
class SessionStageEditTest : public SessionWindowFixture {
protected:
    // Members are constructed before this body runs, so summaryEdit receives the address of a
    // finished editor, and it is set before a test opens the window.
    SessionStageEditTest() { summaryEdit = &editor; }

    // Opens the window over a study that has recorded one exercise stage with a reading, its row selected.
    TFrameTableView& openWithStage()
    {
        // The stage is inserted before open(), so the table already has a row when the window
        // comes up and topLevelItem(0) can be made current. The edit action works on that
        // selection.
        TErgoStudy* study = newStudy();
        TErgoProtocolStage& stage = study->getProtocol()->insertStage(0);
        stage.setPhase(TErgoProtocolStage::EXERCISE);
        stage.setDuration(60);
        open(study);
        TFrameTableView& tables = *window->getTableView();
        tables.lvGeneral->setCurrentItem(tables.lvGeneral->topLevelItem(0));
        return tables;
    }
    // Confirms the editor with a reading of 140/80 at 150 bpm.
    static void enterReading(TFormSummaryEdit& dialog)
    {
        // Runs while the editor is open, called by ModalRunner. The click on btOK comes last
        // because it closes the editor with the three texts entered above it.
        dialog.edBPM->setText("150");
        dialog.edSysBP->setText("140");
        dialog.edDiaBP->setText("80");
        dialog.btOK->click();
    }

    TFormSummaryEdit editor;
};

void setRiskFactor14(TErgoStudy* study, int state)
{
    // Index 14 needs at least 15 entries. A failed ASSERT returns from this helper alone, so the
    // caller carries on with the state unset, but the list is not read past its end.
    ASSERT_GE(study->getRiskFactors().size(), 15u);
    study->getRiskFactors()[14].state = state;
}

}  // namespace

TEST_F(FormSessionTest, ConstructionFollowsTheProtocolTheStudyAndTheSettings)
{
    // One row is one window configuration with what it must show. A quantity the protocol type
    // uses reads "---" until there is a value, and one it does not use is blank: the treadmill has
    // speed and incline, the ergometer has workload, and types 2 and 3 have neither.
    struct Case {
        int type;
        int mode;
        int bits;
        bool cm5;
        int riskFactors;  // entries in the study's list
        int pacemakerState;
        const char* speed;
        const char* workload;
        bool speedName, workloadName;
        const char* stCalc;
    };
    const Case cases[] = {
        {TErgoProtocol::TREADMILL, 0, 12, false, 15, RiskFactorData::YES, "---", "", true, false, "Manual"},
        {TErgoProtocol::ERGOMETER, 1, 11, true, 15, RiskFactorData::NO, "", "---", false, true, "auto"},
        {2, 0, 12, true, 3, RiskFactorData::YES, "", "", false, false, "Manual"},
        {3, 1, 11, false, 0, RiskFactorData::YES, "", "", false, false, "auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " bits " << c.bits << " factors " << c.riskFactors);
        // The previous window goes before the settings are reset, so it does not live on over a
        // configuration that changed beneath it.
        window = nullptr;
        startFromFirstRun();  // each window as at its first run, not with the last one's settings
        // The settings are written before open(), because the window is expected to take them up
        // while it is being built.
        database->writeConfigFlag("show/CM5", c.cm5);
        database->writeConfig("process/STCalc", c.stCalc);
        TErgoStudy* study = newStudy(c.bits);
        // The state is set while the list still has its full length, and the list is cut
        // afterwards. In the rows with 3 and 0 entries the YES of the table is therefore not
        // written anywhere.
        if (c.riskFactors >= 15) setRiskFactor14(study, c.pacemakerState);
        study->getRiskFactors().resize(c.riskFactors);
        // The manager puts the patient's training zone into the results.
        study->setInfo("patient/trainingZoneMax", "172.9");
        study->setInfo("patient/trainingZoneSubMax", "146.2");
        open(study, protocolOf(c.type, c.mode, "Bruce"));

        // Before the test starts, starting it is the one step on offer; the stage, recovery and
        // end buttons wait for a running test.
        EXPECT_TRUE(child<QPushButton>("btStart")->isEnabled());
        for (const char* name : {"btNextStage", "btRecovery", "btEnd"})
            EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
        for (const char* name : {"tbPrint", "sbSndEnd", "sbSpeed"})
            EXPECT_FALSE(tool(name)->isEnabled()) << name;
        EXPECT_EQ(child<QLabel>("lbProtocol")->text(), "Bruce");
        EXPECT_EQ(child<QLabel>("lbStage")->text(), "---");
        EXPECT_EQ(child<QLabel>("lbSpeed")->text(), c.speed);
        // Speed and incline are both treadmill quantities, so they share one expected text and one
        // enabled state.
        EXPECT_EQ(child<QLabel>("lbIncline")->text(), c.speed);
        EXPECT_EQ(child<QLabel>("lbWorkload")->text(), c.workload);
        EXPECT_EQ(child<QLabel>("lbSpeedName")->isEnabled(), c.speedName);
        EXPECT_EQ(child<QLabel>("lbInclineName")->isEnabled(), c.speedName);
        EXPECT_EQ(child<QLabel>("lbWorkloadName")->isEnabled(), c.workloadName);

        // CM5 adds a thirteenth lead at index 12. The ECG display list opens on it, while the ST
        // and average lists offer it but still open on lead 0.
        const int leads = c.cm5 ? 13 : 12;
        const std::pair<const char*, int> lists[] = {
            {"comboEcgDisplayChannel", c.cm5 ? 12 : 0}, {"comboSTChannel", 0}, {"comboAverageChannel", 0}};
        for (const auto& [name, index] : lists) {
            EXPECT_EQ(child<QComboBox>(name)->count(), leads) << name;
            EXPECT_EQ(child<QComboBox>(name)->currentIndex(), index) << name;
        }
        EXPECT_EQ(child<QComboBox>("cbScale")->currentText(), "10");
        EXPECT_EQ(child<QComboBox>("cbTimeScale")->currentText(), "25");

        // Clipping is looked for from 12 bits up, so the 11-bit rows must have no finder at all.
        // The two monitors share one finder and one pulse object, which is why the pointers
        // themselves are compared.
        const bool clipping = c.bits >= 12;
        EXPECT_EQ(strip()->clippingFinder() != nullptr, clipping);
        EXPECT_EQ(monitor(1)->clippingFinder() != nullptr, clipping);
        EXPECT_EQ(monitor(2)->clippingFinder(), monitor(1)->clippingFinder());
        EXPECT_EQ(monitor(2)->pacemakerPulses(), monitor(1)->pacemakerPulses());
        if (clipping) {
            // The limit is 1916 counts: 1917 is clipped, 1916 is not.
            int start = 0, end = 0;
            TSignal* signal = study->getSignal();
            std::vector<std::vector<short>> samples(kLeads, std::vector<short>{1916, 1917, -1917, 0});
            // Holds pointers into the vectors of samples, one for each lead, so samples must stay
            // alive and unchanged until the append is done.
            std::vector<const short*> data;
            for (const auto& lead : samples)
                data.push_back(lead.data());
            signal->appendChannelData(data.data(), 4);
            // Searches lead 3 over samples 0 to 4. Samples 1 and 2, 1917 and -1917, are beyond the
            // limit in either direction and form one run, reported as start 1 and end 3: the end
            // is one past the last clipped sample.
            ASSERT_TRUE(strip()->clippingFinder()->find(3, 0, 4, start, end));
            EXPECT_EQ(start, 1);
            EXPECT_EQ(end, 3);
        }

        // The marks need both an entry 14 and its state YES. The first row has both; the second
        // says NO, and the last two have lists too short to hold the entry, so they start without
        // marks.
        const bool marks = c.riskFactors >= 15 && c.pacemakerState == RiskFactorData::YES;
        EXPECT_EQ(tool("checkPacemaker")->isChecked(), marks);
        EXPECT_EQ(strip()->pacemakerPulses()->isVisible(), marks);
        EXPECT_EQ(monitor(1)->pacemakerPulses()->isVisible(), marks);

        // The fraction is dropped, not rounded: 172.9 gives 172 and 146.2 gives 146, in the label
        // and as the end of the gauge alike.
        EXPECT_EQ(child<QLabel>("lbMaxBPM")->text(), "172");
        EXPECT_EQ(child<QLabel>("lbSubMaxBPM")->text(), "146");
        EXPECT_EQ(child<Gauge>("gaugeMaxBPM")->maxValue(), 172);
        EXPECT_EQ(child<Gauge>("gaugeSubMaxBPM")->maxValue(), 146);
        EXPECT_EQ(child<QLabel>("lbBPM")->text(), "---");

        // The stage duration and its progress show in mode 0 alone. isVisibleTo() asks whether a
        // widget would show if the window did, so the answer does not depend on the window being
        // on screen.
        const bool stageMode = c.mode == 0;
        for (const char* name : {"lbStageDuration", "Label9"})
            EXPECT_EQ(child<QWidget>(name)->isVisibleTo(window.get()), stageMode) << name;
        EXPECT_EQ(child<Gauge>("gaugeStageProgress")->isVisibleTo(window.get()), stageMode);
        // With the setting "Manual" the operator places the ST cursors, so their panel shows and
        // the three calipers can be moved. With "auto" the panel is hidden and the calipers are
        // disabled.
        const bool automaticSt = std::string(c.stCalc) != "Manual";
        EXPECT_EQ(child<QWidget>("pnCursors")->isHidden(), automaticSt);
        for (const char* name : {"udCaliperIso", "udCaliperJ", "udCaliperST"})
            EXPECT_EQ(child<UpDown>(name)->isEnabled(), !automaticSt) << name;

        auto* memo = child<QPlainTextEdit>("memoComment");
        EXPECT_EQ(memo->toPlainText(), "Presione <Iniciar> para dar comienzo al protocolo.");
        EXPECT_TRUE(memo->isReadOnly());
        // Putting the opening hint into the memo must not count as an edit of the comment.
        EXPECT_FALSE(memo->document()->isModified());
        // Destroys the window within the row's SCOPED_TRACE, so a failure during destruction is
        // reported with the configuration that caused it.
        window = nullptr;
    }
}

TEST_F(FormSessionTest, TheTrendGraphicsShowTheStudysResultsWithTheirScales)
{
    TErgoStudy* study = newStudy();
    open(study);
    // The vertical range of each graphic and the distance between its grid values, in the unit of
    // its own quantity.
    struct Case {
        const char* name;
        double min, max, step;
    };
    const Case cases[] = {{"trendGraphicBPM", 0, 200, 10},        {"trendGraphicSTLevel", -5, 5, 1},
                          {"trendGraphicSTSlope", -100, 100, 10}, {"trendGraphicBP", 0, 300, 50},
                          {"trendGraphicMETS", 0, 25, 5},         {"trendGraphicDP", 0, 30000, 500}};
    for (const Case& c : cases) {
        auto* graphic = child<TrendPanel>(c.name);
        EXPECT_EQ(graphic->minValue(), c.min) << c.name;
        EXPECT_EQ(graphic->maxValue(), c.max) << c.name;
        EXPECT_EQ(graphic->valueStep(), c.step) << c.name;
        // Times are in days and a day has 1440 minutes, so 5.0 / 1440 is a step of five minutes.
        EXPECT_DOUBLE_EQ(graphic->timeStep(), 5.0 / 1440) << c.name;
    }
    EXPECT_EQ(child<TTrendGraphic>("trendGraphicMETS")->style(), TTrendGraphic::gsBar);
    EXPECT_EQ(child<TTrendGraphic>("trendGraphicBPM")->style(), TTrendGraphic::gsLine);
    EXPECT_EQ(child<TTrendGraphic>("trendGraphicDP")->numberFormat(), "0");

    // Each graphic reads its own result: a heart rate at 90 s reads 90/86400 days on the heart-rate graphic only.
    TErgoResultSet& results = *study->getResultSet();
    // The readings are added after the window was opened, so finding them below shows that the
    // graphics follow the study's results and not a copy taken at construction. Times are given
    // here in seconds.
    results.bpmTrend().add(90, 120);
    results.sysBpTrend().add(60, 140);
    results.sysBpTrend().add(120, 150);
    results.diaBpTrend().add(60, 90);
    auto* bpm = child<TTrendGraphic>("trendGraphicBPM")->values();
    ASSERT_EQ(bpm->count(), 1);
    EXPECT_DOUBLE_EQ(bpm->time(0), 90.0 / 86400);
    EXPECT_EQ(child<TTrendGraphic>("trendGraphicMETS")->values()->count(), 0);
    auto* pressure = child<TMinMaxTrendGraphic>("trendGraphicBP")->values();
    // There are two systolic readings, at 60 and 120 s, but one diastolic, at 60 s. Just the
    // complete pair counts, so the reading at 120 s is not drawn yet. In the pair, min() holds the
    // systolic 140 and max() the diastolic 90.
    ASSERT_EQ(pressure->count(), 1);
    EXPECT_EQ(pressure->min(0), 140);
    EXPECT_EQ(pressure->max(0), 90);
}

TEST_F(FormSessionTest, TheSimulationWarningShowsForADemonstrationSourceInAnyLetterCase)
{
    // The letters "demo" are enough, in any case and with or without a number after them; "dem"
    // and an empty source raise no warning.
    const std::pair<const char*, bool> cases[] = {{"demo1000", true}, {"DEMO1000", true}, {"Demo", true},
                                                  {"usbV2", false},   {"dem", false},     {"", false}};
    for (const auto& [sourceName, shown] : cases) {
        database->writeConfig("adquisition/source", sourceName);
        open();
        EXPECT_EQ(child<QLabel>("panelSimulationWarning")->isVisibleTo(window.get()), shown) << sourceName;
        // The window is dropped so that the next open() builds a new one, which reads the next
        // source name.
        window = nullptr;
    }
}

TEST_F(FormSessionTest, TheFilterHintsNameTheSettingsOfTheTestsOwnType)
{
    database->writeConfig("filter/lineNotchType", "60hz");
    database->writeConfig("filter/lowPassTypeTreadmill", "Gaussian");
    database->writeConfig("filter/lowPassTypeErgometer", "Butterworth");
    // The two low-pass settings hold different names, so a hint that read the other type's key
    // would fail here. The line notch has one setting for both types, hence the same hint in each
    // round.
    const std::pair<int, const char*> cases[] = {{TErgoProtocol::TREADMILL, "Gaussian"},
                                                 {TErgoProtocol::ERGOMETER, "Butterworth"}};
    for (const auto& [type, lowPass] : cases) {
        // The study's own protocol keeps its default (treadmill) type until the test starts.
        open(newStudy(), protocolOf(type));
        EXPECT_EQ(tool("checkFilterLineNotch")->toolTip().toStdString(), "Filtro Notch de línea 60hz");
        EXPECT_EQ(tool("checkFilterLowPass")->toolTip().toStdString(),
                  std::string("Filtro de ruido muscular ") + lowPass)
            << type;
        window = nullptr;
    }
}

TEST_F(FormSessionTest, ConstructionTracesTheStudyNumberAndSettingsAreReadWhole)
{
    // Long, with spaces and an accented letter that takes more than one byte in UTF-8: a reading
    // that stopped at a space or cut the text to a short buffer would not return it equal.
    const std::string longUnit = "kilómetros por hora en la cinta";
    database->writeConfig("workingUnits/treadmillSpeed", longUnit.c_str());
    // Collecting starts before the study is created and opened, because the line looked for is
    // written during construction.
    TraceLines trace;
    TErgoStudy* study = newStudy();
    open(study);
    EXPECT_TRUE(trace.has("Se inicia adquisición del estudio Id:" + std::to_string(study->getId())));
    EXPECT_EQ(window->getSpeedUnits(), longUnit);
    EXPECT_FALSE(window->getShowCM5());
}

TEST_F(FormSessionTest, AColourGroupIsAppliedToTheThreeDisplaysAndADamagedEntryIsSkipped)
{
    // The entries are added through this pointer before open(), and the window finds them, so it
    // leads to the group that the database hands out and not to a copy.
    Ergo::EcgColorData* group = database->getColorGroup("default");
    ASSERT_NE(group, nullptr);
    // Signal is valid in both lists and ends as 65280, not 255. "verde" is not a number, and
    // 16777216 is one more than 16777215, the largest 24-bit colour, so both are skipped and Grid
    // and Background keep their fixed colours.
    group->colorMonitor.add("Signal=255");
    group->colorMonitor.add("Grid=verde");
    group->colorMonitor.add("Background=16777216");
    group->colorClass.add("Signal=65280");  // a later list wins
    TraceLines trace;
    open();
    for (const displays::ColorTable* table :
         {&strip()->colorTable(), &monitor(1)->colorTable(), &monitor(2)->colorTable()}) {
        EXPECT_EQ(table->find("Signal"), 65280);
        EXPECT_EQ(table->find("Grid"), table->fixedColor("Grid"));
        EXPECT_EQ(table->find("Background"), table->fixedColor("Background"));
    }
    // One line for each bad entry although three displays take the colours: a damaged entry must
    // not be reported once per display.
    EXPECT_EQ(trace.count("Color inválido omitido: Grid=verde"), 1);
    EXPECT_EQ(trace.count("Color inválido omitido: Background=16777216"), 1);
    window = nullptr;

    // A group the database does not hold colours nothing.
    database->writeConfig("colorGroup/name", "no existe");
    open();
    EXPECT_EQ(monitor(1)->colorTable().find("Signal"), monitor(1)->colorTable().fixedColor("Signal"));
}

TEST_F(FormSessionTest, ThePacemakerSwitchStoresTheStateAndShowsAFailedSave)
{
    TErgoStudy* study = newStudy();
    setRiskFactor14(study, RiskFactorData::NO);
    open(study);
    TraceLines trace;
    // Makes the save that the click triggers fail. The attempt still counts in saves, which is why
    // 1 is expected after it.
    database->failSaves = true;
    {
        // The block ends this notifier's life before the next one is created, so that the two do
        // not overlap.
        ScriptedNotifier boxes({{"No se pudieron guardar los cambios del estudio: el disco está lleno",
                                 MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
        click("checkPacemaker");
    }
    EXPECT_EQ(database->saves, 1);
    EXPECT_EQ(study->getRiskFactors()[14].state, RiskFactorData::YES);  // kept for the next save
    EXPECT_TRUE(strip()->pacemakerPulses()->isVisible());
    EXPECT_TRUE(monitor(2)->pacemakerPulses()->isVisible());
    EXPECT_TRUE(trace.has("Click fSession.checkPacemaker. Estado:Activando"));

    // Saving works again, and the second click turns the state from YES back to NO. The empty
    // script stands for no message expected this time.
    database->failSaves = false;
    ScriptedNotifier none;
    click("checkPacemaker");
    EXPECT_EQ(database->saves, 2);
    EXPECT_EQ(study->getRiskFactors()[14].state, RiskFactorData::NO);
    EXPECT_FALSE(monitor(1)->pacemakerPulses()->isVisible());
    EXPECT_TRUE(trace.has("Click fSession.checkPacemaker. Estado:Desactivando"));
}

TEST_F(FormSessionTest, WithoutThePacemakerFactorTheSwitchOnlyShowsTheMarks)
{
    // The pacemaker factor is entry 14, so a list of 14, with last index 13, is the longest one
    // without it; 0 covers the empty list.
    for (const int entries : {0, 14}) {
        TErgoStudy* study = newStudy();
        study->getRiskFactors().resize(entries);
        open(study);
        ScriptedNotifier none;
        // Counted after open(), so the comparison covers the click alone. The marks must appear
        // without the list growing to make room for the factor and without a save.
        const int saves = database->saves;
        click("checkPacemaker");
        EXPECT_TRUE(strip()->pacemakerPulses()->isVisible()) << entries;
        EXPECT_EQ(std::ssize(study->getRiskFactors()), entries);
        EXPECT_EQ(database->saves, saves) << entries;
        window = nullptr;
    }
}

TEST_F(FormSessionTest, TheTablesAndConclusionPanesFillTheirSheetsWithTheirEditingHidden)
{
    TErgoStudy* study = newStudy();
    open(study);
    auto* tables = window->getTableView();
    auto* conclusion = window->getConclusionView();
    ASSERT_NE(tables, nullptr);
    ASSERT_NE(conclusion, nullptr);
    EXPECT_EQ(tables->parentWidget(), child<QWidget>("tabSheetTables"));
    EXPECT_EQ(conclusion->parentWidget(), child<QWidget>("tabSheetConclusion"));
    // Both panes must work on the very study given to open(), so the pointers are compared, not
    // the contents.
    EXPECT_EQ(tables->study, study);
    EXPECT_EQ(conclusion->study, study);
    // isHidden() tells that the widget itself was hidden. A test with isVisible() would pass even
    // without that, as long as the sheet around it is not on screen.
    EXPECT_TRUE(tables->findChild<QWidget*>("pnEdit")->isHidden());
    for (const char* name : {"frmPhraseEdit", "ToolButton1", "ToolButton2", "ToolButton3"})
        EXPECT_TRUE(conclusion->findChild<QWidget*>(name)->isHidden()) << name;
    EXPECT_FALSE(child<QTabWidget>("PageControl1")->isTabVisible(2));  // "Latidos promediados"
}

TEST_F(SessionStageEditTest, TheStageTableEditsThroughTheProgramsEditorAndSavesTheStudy)
{
    TFrameTableView& tables = openWithStage();
    ASSERT_EQ(tables.lvGeneral->topLevelItemCount(), 1);
    const int saves = database->saves;
    // Has to be in place before the double click: the editor is modal and keeps control until it
    // is closed, so nothing after the next line would run without someone to answer it.
    ModalRunner<TFormSummaryEdit> runner(enterReading);
    // Emits the tree's own signal, which takes the same path as a real double click without
    // needing screen positions.
    tables.lvGeneral->itemDoubleClicked(tables.lvGeneral->topLevelItem(0), 0);
    EXPECT_TRUE(runner.answered());
    // studies.back() is the study that openWithStage() created last. The systolic 140 entered in
    // the editor has to be in its results for stage 0, and the edit must cause exactly one save.
    EXPECT_EQ(studies.back()->getResultSet()->sysBpPerStage().getValue(0), 140);
    EXPECT_EQ(database->saves, saves + 1);
}

TEST_F(SessionStageEditTest, AFailedSaveOfAnEditIsToldOnceAsTheTestsWritesAreAndTheEditStays)
{
    TFrameTableView& tables = openWithStage();
    database->failSaves = true;
    TraceLines trace;
    // Scripts one box for two failing edits. A second box would have no entry left in the script.
    ScriptedNotifier box({ExpectedBox("Error al grabar el estudio: el disco está lleno", MessageButtons::Ok,
                                      MessageAnswer::Ok, "Atención")});
    for (int edit = 0; edit < 2; ++edit) {
        tables.lvGeneral->setCurrentItem(tables.lvGeneral->topLevelItem(0));  // the refresh after an edit drops it
        ModalRunner<TFormSummaryEdit> runner(enterReading);
        // Goes through the edit action, which needs a current row, whereas the test above starts
        // the editor by double click.
        tables.ActionEdit->trigger();
        EXPECT_TRUE(runner.answered()) << edit;
    }
    // The second failure, with no save working in between, is only traced.
    EXPECT_TRUE(box.allShown());
    // Both failures reach the trace, even though the operator is told of the first alone.
    EXPECT_EQ(trace.count("Error al grabar el estudio: el disco está lleno"), 2);
    // The edit is kept in the study in memory although neither save worked, so a later save can
    // still store it.
    EXPECT_EQ(studies.back()->getResultSet()->sysBpPerStage().getValue(0), 140);
    EXPECT_TRUE(tables.isLiveSession());
}

}  // namespace form_session_test
