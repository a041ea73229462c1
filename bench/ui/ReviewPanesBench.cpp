// The review panes that find places in the recording, over a study of a whole
// hour (13 leads at 1000 Hz, see LongStudy.h) in its review window at
// 1600 × 1000, each time to the repainted picture (grab): showing the compressed, events and
// arrhythmia panes (budget 100 ms each); the compressed page's layout,
// amplitude and jump changes at 10 lines × 30 s (50 ms); the events pane with
// 500 events (updateView 30 ms; a report box with the event file's save,
// 20 ms of CPU); the arrhythmia pane choosing a kind of 10,000 episodes after
// updateView (100 ms); the averages pane's construction, strip repaint and
// scroll, and cursor drag step (budgets by each); the beat review panes: the
// ECG strip, its wheel steps and shown beats, the classification pane over a
// study whose largest classes were merged into one of 5,000 beats, and the
// beat edits with their saves (budgets by each; the gap between real and CPU
// time is mostly the saves' fsync). BM_FirstShow gives each pane's first show
// in a window just opened over a 15-min study, BM_PaneBuiltAndShown the pane
// built and first shown alone (budget 300 ms each).

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "../BasicTypeLabels.h"
#include "OffscreenBenchMain.h"
#include "classification/analyses/ErgoAnalysis.h"
#include "classification/analyses/EventList.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "displays/LinearEcgDisplay.h"
#include "platform/AtomicFile.h"
#include "sample-studies/LongStudy.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/SettingsStore.h"
#include "storage/StudyAnalyses.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/StageEdit.h"
#include "ui/common/PaintBox.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameArrhythmiaView.h"
#include "ui/review/FrameAverageView.h"
#include "ui/review/FrameClassificationView.h"
#include "ui/review/FrameCompressedECGView.h"
#include "ui/review/FrameDataView.h"
#include "ui/review/FrameECGView.h"
#include "ui/review/FrameEventView.h"
#include "ui/review/FrameGraphicView.h"
#include "ui/review/FrameTableView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPanes.h"

namespace {

// The database over a folder of its own, with the window settings, for the whole run.
TVclErgoDatabase& database()
{
    static QTemporaryDir folder;
    static const std::unique_ptr<TVclErgoDatabase> made = [] {
        ::setenv("OSTRELINE_COMMON_APPDATA", folder.filePath("appdata").toUtf8().constData(), 1);
        ::setenv("OSTRELINE_REGISTRY", folder.filePath("registry.ini").toUtf8().constData(), 1);
        SettingsStore settings;
        settings.writeConfig("language/application", "es");
        settings.writeConfig("show/resWarning", "1");
        settings.writeConfigFlag("show/CM5", true);
        installBasicTypeLabels();
        auto opened = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = opened.get();
        registerReviewPanes(nullptr);
        return opened;
    }();
    return *made;
}

// A fresh copy of the hour-long study, open and analysed as the main window opens a study.
TErgoStudy* openHourLongStudy()
{
    TErgoStudy* study = database().openStudy(importLongStudy(database()));
    study->analyze(nullptr);
    return study;
}

// The same of the five-minute study.
TErgoStudy* openFiveMinuteStudy()
{
    TErgoStudy* study = database().openStudy(importFiveMinuteStudy(database()));
    study->analyze(nullptr);
    return study;
}

void BM_ShowPane(benchmark::State& state, const char* key)
{
    TErgoStudy* study = openHourLongStudy();
    auto window = std::make_unique<TFormStudy>(nullptr, study, reviewPanes());
    window->resize(1600, 1000);
    window->show();
    window->grab();
    for (auto _ : state) {
        window->showView(key);
        benchmark::DoNotOptimize(window->grab());
        state.PauseTiming();
        window->hideView(key);
        window->grab();
        state.ResumeTiming();
    }
    window->close();
}
BENCHMARK_CAPTURE(BM_ShowPane, compressedEcg, "compressedEcg")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_ShowPane, events, "events")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_ShowPane, arrhythmia, "arrhythmia")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_ShowPane, tables, "tables")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_ShowPane, graphics, "graphics")->Unit(benchmark::kMillisecond)->Iterations(10);

// Each pane's first show in a review window just opened over a 15-min study,
// to the repainted picture (budget 300 ms each): the window and the study are
// made anew for each show, untimed, so nothing a show computes is there
// before it. The ECG and beat data panes show from the start: their first
// show is the window's opening, below.
void BM_FirstShow(benchmark::State& state, const char* key)
{
    static const int studyId = importLongStudy(database(), 15);
    bool shown = true;
    for (auto _ : state) {
        state.PauseTiming();
        TErgoStudy* study = database().openStudy(studyId);
        study->analyze(nullptr);
        auto window = std::make_unique<TFormStudy>(nullptr, study, reviewPanes());
        window->resize(1600, 1000);
        window->show();
        QCoreApplication::sendPostedEvents();
        window->grab();
        state.ResumeTiming();
        window->showView(key);
        // The layout the show asks for, as the event loop runs it: the pane takes its size there.
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(window->grab());
        state.PauseTiming();
        const QWidget& pane = *window->getView(key);
        shown = shown && pane.isVisible() && pane.width() >= 800 && pane.height() >= 400;
        window = nullptr;
        database().closeStudy(study);
        state.ResumeTiming();
    }
    if (!shown) state.SkipWithError("the pane was not laid out at its size");
}
BENCHMARK_CAPTURE(BM_FirstShow, compressedEcg, "compressedEcg")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstShow, arrhythmia, "arrhythmia")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstShow, classification, "classification")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstShow, tables, "tables")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstShow, graphics, "graphics")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstShow, events, "events")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FirstShow, averages, "averages")->Unit(benchmark::kMillisecond)->Iterations(5);

// The same pane built alone over the study just opened, then shown and
// painted at 1600 x 1000: in the window, the building is part of its opening.
void BM_PaneBuiltAndShown(benchmark::State& state, const char* key)
{
    static const int studyId = importLongStudy(database(), 15);
    for (auto _ : state) {
        state.PauseTiming();
        TErgoStudy* study = database().openStudy(studyId);
        study->analyze(nullptr);
        state.ResumeTiming();
        {
            std::unique_ptr<TFrameStudyView> pane(reviewPanes().make(key, nullptr, study));
            pane->resize(1600, 1000);
            pane->show();
            QCoreApplication::sendPostedEvents();
            benchmark::DoNotOptimize(pane->grab());
            state.PauseTiming();
        }
        database().closeStudy(study);
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(BM_PaneBuiltAndShown, compressedEcg, "compressedEcg")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PaneBuiltAndShown, arrhythmia, "arrhythmia")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PaneBuiltAndShown, ecg, "ecg")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PaneBuiltAndShown, data, "data")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PaneBuiltAndShown, classification, "classification")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PaneBuiltAndShown, tables, "tables")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PaneBuiltAndShown, graphics, "graphics")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PaneBuiltAndShown, events, "events")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_PaneBuiltAndShown, averages, "averages")->Unit(benchmark::kMillisecond)->Iterations(5);

// What every first show above follows: the 15-min study opened and analysed
// (counter open_ms), then its window built with every pane and first painted.
void BM_WindowOpenedQuarterHour(benchmark::State& state)
{
    static const int studyId = importLongStudy(database(), 15);
    double openMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TErgoStudy* study = database().openStudy(studyId);
        study->analyze(nullptr);
        openMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        {
            TFormStudy window(nullptr, study, reviewPanes());
            window.resize(1600, 1000);
            window.show();
            QCoreApplication::sendPostedEvents();
            benchmark::DoNotOptimize(window.grab());
            state.PauseTiming();
        }
        database().closeStudy(study);
        state.ResumeTiming();
    }
    state.counters["open_ms"] = openMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowOpenedQuarterHour)->Unit(benchmark::kMillisecond)->Iterations(5);

// A pick of the list, as the user makes it.
void choose(QComboBox& combo, int index)
{
    combo.setCurrentIndex(index);
    emit combo.activated(index);
}

void BM_CompressedPageChange(benchmark::State& state)
{
    TErgoStudy* study = openHourLongStudy();
    {
        TFrameCompressedECGView pane(nullptr, study);
        pane.resize(1600, 500);
        pane.show();
        choose(*pane.cbLines, 3);
        choose(*pane.cbSecsLine, 3);
        pane.edJumpToTime->setText("00:01");
        pane.btJumpToTime->click();
        pane.grab();
        int step = 0;
        for (auto _ : state) {
            switch (step++ % 4) {
                case 0:
                    choose(*pane.cbLines, 2 + step % 2);
                    break;
                case 1:
                    choose(*pane.cbSecsLine, 2 + step % 2);
                    break;
                case 2:
                    choose(*pane.cbHeightFactor, step % 5);
                    break;
                case 3:
                    pane.btJumpToTime->click();
                    break;
            }
            benchmark::DoNotOptimize(pane.grab());
        }
    }
    database().closeStudy(study);
}
BENCHMARK(BM_CompressedPageChange)->Unit(benchmark::kMillisecond)->Iterations(40);

TErgoStudy* studyWithEvents(int count)
{
    TErgoStudy* study = openHourLongStudy();
    for (int i = study->getEventList()->getCount(); i < count; ++i) {
        TErgoEvent& event = *study->getEventList()->addEvent();
        event.setDescription("Evento de la prueba");
        event.setPosition(i * 0.1);
        event.setDuration(1);
    }
    study->getEventList()->save();
    return study;
}

void BM_EventsUpdateView500(benchmark::State& state)
{
    TErgoStudy* study = studyWithEvents(500);
    {
        TFrameEventView pane(nullptr, study, nullptr);
        pane.resize(1600, 500);
        pane.show();
        for (auto _ : state) {
            pane.updateView();
            benchmark::DoNotOptimize(pane.grab());
        }
    }
    database().closeStudy(study);
}
BENCHMARK(BM_EventsUpdateView500)->Unit(benchmark::kMillisecond)->Iterations(20);

// CPU time is the budget's figure; the real time adds the event file's fsync.
void BM_EventReportBoxWithSave500(benchmark::State& state)
{
    TErgoStudy* study = studyWithEvents(500);
    {
        TFrameEventView pane(nullptr, study, nullptr);
        pane.resize(1600, 500);
        pane.show();
        QTreeWidgetItem& row = *pane.listEvents->topLevelItem(250);
        for (auto _ : state) {
            row.setCheckState(4, row.checkState(4) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            benchmark::DoNotOptimize(pane.grab());
        }
    }
    database().closeStudy(study);
}
BENCHMARK(BM_EventReportBoxWithSave500)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ArrhythmiaKindOf10000(benchmark::State& state)
{
    TErgoStudy study;
    const auto analyses = StudyAnalyses::createAnalyses(study, [](const char*) { return std::string(); });
    auto& bigeminy = dynamic_cast<TEventList&>(*study.getAnalysis("BIGEMINY")->getResult("BIGEMINY_EVENTS"));
    for (int i = 0; i < 10000; ++i) {
        TEvent event(0, "BIGEMINY_EVENTS");
        event.set(i * 0.36, 5 + i % 100, 0);
        bigeminy.addEvent(event);
    }
    TFrameArrhythmiaView pane(nullptr, &study);
    pane.resize(1600, 500);
    pane.show();
    for (auto _ : state) {
        pane.updateView();
        pane.treeArrhythmia->setCurrentItem(pane.treeArrhythmia->topLevelItem(0)->child(2));
        benchmark::DoNotOptimize(pane.grab());
    }
}
BENCHMARK(BM_ArrhythmiaKindOf10000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The study's protocol copy replaced by stageCount stages with a reading each (ramp: every tenth).
void setStages(TErgoStudy& study, int stageCount, bool ramp)
{
    TErgoProtocol& protocol = *study.getProtocol();
    protocol.clearStages();
    protocol.setType(TErgoProtocol::TREADMILL);
    protocol.setMode(ramp ? 1 : 0);
    TErgoResultSet& results = *study.getResultSet();
    for (int i = 0; i < stageCount; ++i) {
        TErgoProtocolStage& stage = protocol.insertStage(i);
        stage.setPhase(i == 0 ? 0 : i == stageCount - 1 ? 2 : 1);
        stage.setDuration(3600.0 / stageCount);
        stage.setTakeBP(!ramp || i % 10 == 0);
        stage.setStageVisible(!ramp || i % 10 == 1);
        stage.setParameter("speed", 2 + i * 0.1, "km/h");
        results.metsPerStage().setValue(i, 1 + i * 0.1);
        for (int lead = 0; lead < 13; ++lead)
            results.stLevelPerStage(lead).setValue(i, -0.1 * lead);
    }
}

void BM_TablesUpdateView(benchmark::State& state, int stageCount, bool ramp)
{
    TErgoStudy* study = openHourLongStudy();
    setStages(*study, stageCount, ramp);
    {
        TFrameTableView pane(nullptr, *study->getProtocol(), study);
        pane.resize(1600, 500);
        pane.show();
        for (auto _ : state) {
            pane.updateView();
            benchmark::DoNotOptimize(pane.grab());
        }
    }
    database().closeStudy(study);
}
BENCHMARK_CAPTURE(BM_TablesUpdateView, stages20, 20, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_TablesUpdateView, ramp200, 200, true)->Unit(benchmark::kMillisecond)->Iterations(20);

// From the editor's confirmed values: the write-back, the save, the tables and the graphics redrawn.
void BM_StageEdit(benchmark::State& state)
{
    TErgoStudy* study = openHourLongStudy();
    {
        TFrameTableView tables(nullptr, *study->getProtocol(), study);
        TFrameGraphicView graphics(nullptr, study);
        tables.resize(1600, 500);
        graphics.resize(1600, 500);
        tables.show();
        graphics.show();
        int step = 0;
        for (auto _ : state) {
            StageEdit edit;
            edit.row = {1, 1};
            edit.durationSec = study->getProtocol()->getStage(1).getDuration();
            edit.heartRate = 120 + step % 2;
            edit.systolic = 150;
            edit.diastolic = 80 + step++ % 2;
            edit.doubleProduct = edit.heartRate * edit.systolic;
            applyStageEdit(*study, edit);
            database().saveStudy(study);
            tables.updateView();
            graphics.updateView();
            benchmark::DoNotOptimize(tables.grab());
            benchmark::DoNotOptimize(graphics.grab());
        }
    }
    database().closeStudy(study);
}
BENCHMARK(BM_StageEdit)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Graphics(benchmark::State& state, int what)
{
    TErgoStudy* study = openHourLongStudy();
    {
        auto pane = std::make_unique<TFrameGraphicView>(nullptr, study);
        pane->resize(1600, 500);
        pane->show();
        pane->grab();
        for (auto _ : state) {
            if (what == 0) {
                pane = std::make_unique<TFrameGraphicView>(nullptr, study);
                pane->resize(1600, 500);
                pane->show();
            } else if (what == 1) {
                pane->updateView();
            } else {
                (state.iterations() % 2 ? pane->btGeneral : pane->btSTLevel)->click();
            }
            benchmark::DoNotOptimize(pane->grab());
        }
    }
    database().closeStudy(study);
}
BENCHMARK_CAPTURE(BM_Graphics, construction, 0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_Graphics, updateView, 1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_Graphics, pageSwitch, 2)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SummaryEditorShown13(benchmark::State& state)
{
    TErgoStudy* study = openHourLongStudy();
    {
        TFormSummaryEdit editor;
        editor.signal = study->getSignal();
        editor.leads = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        for (auto _ : state) {
            editor.show();
            benchmark::DoNotOptimize(editor.grab());
            state.PauseTiming();
            editor.hide();
            state.ResumeTiming();
        }
    }
    database().closeStudy(study);
}
BENCHMARK(BM_SummaryEditorShown13)->Unit(benchmark::kMillisecond)->Iterations(20);

// The averages pane over the hour's averages, filtered at open: built and
// first painted at 1600 × 1000 (budget 100 ms).
void BM_AveragesConstructAndPaint(benchmark::State& state)
{
    TErgoStudy* study = openHourLongStudy();
    for (auto _ : state) {
        TFrameAverageView pane(nullptr, study);
        pane.resize(1600, 1000);
        pane.show();
        benchmark::DoNotOptimize(pane.grab());
    }
    database().closeStudy(study);
}
BENCHMARK(BM_AveragesConstructAndPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// The strip at its largest cells, 1600 × 1000: a full repaint of what shows
// (budget 50 ms) and a scroll step of a row's height and repaint (16 ms).
void BM_AveragesStrip(benchmark::State& state, bool scroll)
{
    TErgoStudy* study = openHourLongStudy();
    {
        TFrameAverageView pane(nullptr, study);
        pane.resize(1600, 1000);
        pane.show();
        for (int i = 0; i < 4; ++i)
            pane.ActionZoomIn->trigger();
        QWidget& cells = *pane.grid->viewport();
        QScrollBar& rows = *pane.grid->verticalScrollBar();
        state.counters["columns"] = pane.grid->columnCount();
        int step = 0;
        for (auto _ : state) {
            if (scroll) rows.setValue(++step % 2 ? rows.singleStep() * 4 : 0);
            benchmark::DoNotOptimize(cells.grab());
        }
    }
    database().closeStudy(study);
}
BENCHMARK_CAPTURE(BM_AveragesStrip, repaint, false)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_CAPTURE(BM_AveragesStrip, scroll, true)->Unit(benchmark::kMillisecond)->Iterations(40);

// One step of a cursor drag over the enlarged view at 1000 × 700: the
// measurements and the view's picture (budget 8 ms).
void BM_AveragesCursorDragStep(benchmark::State& state)
{
    TErgoStudy* study = openHourLongStudy();
    {
        TFrameAverageView pane(nullptr, study);
        pane.resize(1600, 1000);
        pane.show();
        pane.Splitter1->setSizes({600, 1000});
        QWidget& view = *pane.pbAverageBeat;
        view.resize(1000, 700);
        const auto move = [&view](int x, Qt::MouseButtons buttons) {
            const QPointF at(x, 300);
            QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(&view, &event);
        };
        move(view.width() * 36 / 80, Qt::NoButton);  // catches J
        int step = 0;
        for (auto _ : state)
            move(400 + ++step % 200, Qt::LeftButton);
    }
    database().closeStudy(study);
}
BENCHMARK(BM_AveragesCursorDragStep)->Unit(benchmark::kMillisecond)->Iterations(200);

// The ECG pane over the hour at 1600 × 700 with its three filters on (13 leads, 10 s):
// a redraw where the strip has been, its picture drawn again from filter
// blocks already computed (budget 20 ms), a first visit of a place (150 ms), a
// filter button with its configure and redraw (150 ms).
void BM_EcgStrip(benchmark::State& state, int what, bool fiveMinutes)
{
    TErgoStudy* study = fiveMinutes ? openFiveMinuteStudy() : openHourLongStudy();
    {
        TFrameECGView pane(nullptr, study, nullptr);
        pane.resize(1600, 700);
        pane.show();
        pane.cbChannels->setCurrentIndex(pane.cbChannels->count() - 1);
        pane.ecgDisplay->setViewTime(10);
        // Ten minutes in, or the middle of a shorter recording.
        const double at = std::min(600.0, study->getSignal()->getDuration() / 2);
        pane.ecgDisplay->setStartTime(at + 5);
        pane.grab();
        pane.ecgDisplay->setStartTime(at);
        pane.grab();
        int step = 0;
        for (auto _ : state) {
            ++step;
            if (what == 1) pane.ecgDisplay->setStartTime(at + 100 + step * 37.0);
            if (what == 2) pane.checkFilterLowPass->click();
            if (what == 0) pane.ecgDisplay->setStartTime(step % 2 ? at + 5 : at);
            benchmark::DoNotOptimize(pane.ecgDisplay->grab());
        }
        state.counters["leads"] = pane.ecgDisplay->getVisibleChannelCount();
        state.counters["span"] = pane.ecgDisplay->span();
    }
    database().closeStudy(study);
}
BENCHMARK_CAPTURE(BM_EcgStrip, redraw, 0, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_EcgStrip, newPlace, 1, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_EcgStrip, filterButton, 2, false)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_EcgStrip, filterButtonFiveMinutes, 2, true)->Unit(benchmark::kMillisecond)->Iterations(10);

// 100 wheel steps forward along the strip, each a tenth of the span further (mean budget 30 ms).
void BM_EcgWheelStep(benchmark::State& state)
{
    TErgoStudy* study = openHourLongStudy();
    {
        TFrameECGView pane(nullptr, study, nullptr);
        pane.resize(1600, 700);
        pane.show();
        TLinearEcgDisplay& strip = *pane.ecgDisplay;
        strip.setStartTime(600);
        strip.grab();
        for (auto _ : state) {
            const QPointF at(400, 200);
            QWheelEvent wheel(at, strip.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&strip, &wheel);
            benchmark::DoNotOptimize(strip.grab());
        }
        state.counters["endSec"] = strip.startTime();
    }
    database().closeStudy(study);
}
BENCHMARK(BM_EcgWheelStep)->Unit(benchmark::kMillisecond)->Iterations(100);

// A beat shown in the ECG pane from another pane, with the beat data pane
// rebuilt (budget 30 ms): far jumps, each to a place never shown (so its
// filter blocks computed then, as a first visit of the strip), and jumps
// among four beats some seconds apart whose places were shown before (their
// filter blocks still held).
void BM_EcgShowBeatWithData(benchmark::State& state, bool far)
{
    TErgoStudy* study = openHourLongStudy();
    {
        TFrameECGView ecg(nullptr, study, nullptr);
        TFrameDataView data(nullptr, study);
        ecg.resize(1600, 700);
        data.resize(300, 700);
        ecg.show();
        data.show();
        const int beats = study->getBeatList()->getCount();
        const auto beatAt = [&](int step) { return far ? (step * 997) % beats : beats / 2 + (step % 4) * 10; };
        if (!far)
            for (int step = 0; step < 4; ++step) {
                ecg.showBeat(beatAt(step));
                ecg.grab();
            }
        int step = 0;
        for (auto _ : state) {
            const int id = beatAt(++step);
            ecg.showBeat(id);
            data.setBeat(id);
            // The beat data is built when the event loop next runs.
            QCoreApplication::sendPostedEvents();
            benchmark::DoNotOptimize(ecg.grab());
            benchmark::DoNotOptimize(data.grab());
        }
    }
    database().closeStudy(study);
}
BENCHMARK_CAPTURE(BM_EcgShowBeatWithData, far, true)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_EcgShowBeatWithData, shownBefore, false)->Unit(benchmark::kMillisecond)->Iterations(30);

// The hour-long study with its largest classes merged into one of at least
// 5,000 beats (the others stay); answers that class's code.
int mergeIntoLargeClass(TErgoStudy& study)
{
    TBeatClassification& classes = *study.getBeatClassification();
    std::vector<std::pair<int, int>> bySize;  // beats, code
    for (TBeatClass* c = classes.firstClass(); c != nullptr; c = classes.nextClass())
        bySize.emplace_back(c->getBeatCount(), c->getCode());
    std::sort(bySize.rbegin(), bySize.rend());
    const int target = bySize.front().second;
    for (std::size_t i = 1; i < bySize.size() && classes.getClass(target)->getBeatCount() < 5000; ++i)
        classes.mergeClasses(target, bySize[i].second);
    database().saveStudy(&study);
    return target;
}

// The classification pane: built and shown, updateView, the first root or a label chosen.
void BM_Classification(benchmark::State& state, int what)
{
    TErgoStudy* study = openHourLongStudy();
    mergeIntoLargeClass(*study);
    state.counters["classes"] = study->getBeatClassification()->getClassCount();
    {
        auto pane = std::make_unique<TFrameClassificationView>(nullptr, study);
        pane->resize(1600, 700);
        pane->show();
        pane->grab();
        int step = 0;
        for (auto _ : state) {
            if (what == 0) {
                pane = std::make_unique<TFrameClassificationView>(nullptr, study);
                pane->resize(1600, 700);
                pane->show();
            } else if (what == 1) {
                pane->updateView();
            } else {
                QTreeWidgetItem& root = *pane->classTree->topLevelItem(0);
                pane->classTree->setCurrentItem(++step % 2 || root.childCount() == 0 ? &root : root.child(0));
            }
            benchmark::DoNotOptimize(pane->grab());
        }
    }
    database().closeStudy(study);
}
BENCHMARK_CAPTURE(BM_Classification, shown, 0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_Classification, updateView, 1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_Classification, chooseNode, 2)->Unit(benchmark::kMillisecond)->Iterations(20);

// The hour-long study with its classes split, the largest one halved each
// time, until there are `count`; saved once.
void splitIntoClasses(TErgoStudy& study, int count)
{
    TBeatClassification& classes = *study.getBeatClassification();
    while (classes.getClassCount() < count) {
        TBeatClass* largest = nullptr;
        for (TBeatClass* c = classes.firstClass(); c != nullptr; c = classes.nextClass())
            if (largest == nullptr || c->getBeatCount() > largest->getBeatCount()) largest = c;
        if (largest == nullptr || largest->getBeatCount() < 2) break;
        TBeatClass& made = *classes.createClass();
        if (!largest->getLabel().empty()) classes.labelClass(made.getCode(), largest->getLabel().c_str());
        const std::vector<int> ids = largest->getBeatIds();
        for (std::size_t i = 0; i < ids.size() / 2; ++i) {
            largest->removeBeat(ids[i]);
            made.addBeat(ids[i]);
        }
    }
    database().saveStudy(&study);
}

// Milliseconds of a call, the mean of a few.
template <typename Call>
double millisecondsOf(Call call)
{
    constexpr int runs = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        call();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / runs;
}

// The class file's save and, apart, its own bytes written over it whole with
// the fsync (the difference is the building of the bytes), as counters.
void countClassFileSave(benchmark::State& state, TRawFileBeatClassification& classes)
{
    std::ifstream saved(classes.getPath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    const double saveMs = millisecondsOf([&] { classes.save(); });
    const double writeMs = millisecondsOf([&] { writeFileAtomically(classes.getPath(), bytes); });
    state.counters["classes"] = classes.getClassCount();
    state.counters["classFileMB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["classSaveMs"] = saveMs;
    state.counters["writeMs"] = writeMs;
}

// One beat marked false and recovered from the ECG pane's menu, saved, and
// the window's beat panes refreshed (budget 100 ms each); and the same on a
// classification of 800 classes, whose whole class file (42 MB) every save
// rewrites (reported against 300 ms, with the class file's save counted).
void BM_EcgBeatDeleteRecover(benchmark::State& state, int classCount)
{
    TErgoStudy* study = openHourLongStudy();
    if (classCount > 0) splitIntoClasses(*study, classCount);
    auto window = std::make_unique<TFormStudy>(nullptr, study, reviewPanes());
    window->resize(1600, 1000);
    window->show();
    window->showView("ecg");
    window->showView("data");
    window->showView("classification");
    auto& ecg = dynamic_cast<TFrameECGView&>(*window->getView("ecg"));
    ecg.showBeat(study->getBeatList()->getCount() / 2);
    window->grab();
    for (auto _ : state) {
        ecg.PopupMenu1->aboutToShow();
        (ecg.ActionDeleteBeat->isEnabled() ? ecg.ActionDeleteBeat : ecg.ActionUndeleteBeat)->trigger();
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(window->grab());
    }
    if (classCount > 0) countClassFileSave(state, *study->getBeatClassification());
    window->close();
}
BENCHMARK_CAPTURE(BM_EcgBeatDeleteRecover, asClassified, 0)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_EcgBeatDeleteRecover, classes800, 800)->Unit(benchmark::kMillisecond)->Iterations(10);

// The edits of the large class as the classification pane's menu makes them,
// each saved and the window's beat panes refreshed, in a fresh study each time:
// the class relabelled (budget 300 ms), the class made false beats in one
// deleteBeats call (2 s), its beats relabelled as a multiple selection (2 s).
void BM_LargeClassEdit(benchmark::State& state, int what)
{
    for (auto _ : state) {
        state.PauseTiming();
        TErgoStudy* study = openHourLongStudy();
        const int code = mergeIntoLargeClass(*study);
        auto window = std::make_unique<TFormStudy>(nullptr, study, reviewPanes());
        window->resize(1600, 1000);
        window->show();
        window->showView("ecg");
        window->showView("data");
        window->showView("classification");
        window->grab();
        TBeatClass& large = *study->getBeatClassification()->getClass(code);
        const std::vector<int> ids = large.getBeatIds();
        const char* label = large.getLabel() == "N" ? "V" : "N";
        state.counters["beats"] = static_cast<double>(ids.size());
        state.ResumeTiming();
        if (what == 0) study->reclassifyClass(code, label);
        if (what == 1) study->deleteBeats(ids.data(), static_cast<int>(ids.size()));
        if (what == 2) study->reclassifyBeats(ids.data(), static_cast<int>(ids.size()), label);
        database().saveStudy(study);
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(window->grab());
        state.PauseTiming();
        window->close();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_LargeClassEdit, relabelClass, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LargeClassEdit, deleteClass, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LargeClassEdit, relabelBeats, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
