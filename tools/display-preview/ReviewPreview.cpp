/*
 * Fills a study with sample data and then drives the review window's panes into the state to be
 * pictured. `prepareStudy` changes the study itself and has to run before the window reads it;
 * `arrange` works on the open window by pressing the panes' own buttons and actions, as a user
 * would. Panes that `getView` does not give in the expected type are skipped. Steps that open a
 * popup, an editor or another window are put on timers, so they run from the event loop after
 * `arrange` has returned.
 */
#include "display-preview/ReviewPreview.h"
#include "ui/review/FormReportProgress.h"
#include "ui/review/FrameReportView.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <map>
#include <string>

#include "displays/LinearEcgDisplay.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoProtocolStage.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameArrhythmiaView.h"
#include "ui/review/FrameAverageView.h"
#include "ui/review/FrameECGView.h"
#include "ui/review/FrameEventView.h"
#include "ui/review/FrameGraphicView.h"
#include "ui/review/FrameTableView.h"

namespace reviewpreview {

// Each group of changes has its own switch, so default options leave the study as it was.
void prepareStudy(TErgoStudy& study, const Options& options)
{
    if (options.paced) {
        TValueArray& pulses = study.getResultSet()->pacemakerPulses();
        // Pulses at 0.3, 1.1, 1.9 s and so on up to 63.5 s, written over indices 0 to 79.
        for (int i = 0; i < 80; ++i)
            pulses.setValue(i, 0.3 + i * 0.8);
        // Makes index 14 valid before it is assigned; a longer list would be cut to 15 entries.
        study.getRiskFactors().resize(15);
        study.getRiskFactors()[14] = {"Marcapasos", RiskFactorData::YES, ""};
    }
    // Speed, incline and workload are set whichever type is chosen, so each stage has values for
    // both machines. The third stage (i = 2) gets 5.5 km/h, 14 % and 100 watts.
    if (options.protocolType >= 0) {
        TErgoProtocol& protocol = *study.getProtocol();
        protocol.setType(options.protocolType);
        for (int i = 0; i < protocol.getStageCount(); ++i) {
            protocol.getStage(i).setParameter("speed", 2.7 + i * 1.4, "km/h");
            protocol.getStage(i).setParameter("incline", 10 + i * 2, "%");
            protocol.getStage(i).setParameter("workload", 50 + i * 25, "watts");
        }
    }
    const char* const descriptions[] = {"Dolor precordial", "Mareo", "Disnea", "Extrasístoles", "Fin de etapa"};
    // Descriptions repeat after five with a running number, positions are 2 s apart and durations
    // cycle through 0, 1 and 2. The sixth event (i = 5) is "Dolor precordial 6" at 12 with
    // duration 2. The first of each four events is kept out of the report.
    for (int i = 0; i < options.events; ++i) {
        TErgoEvent& event = *study.getEventList()->addEvent();
        event.setDescription((std::string(descriptions[i % 5]) + " " + std::to_string(i + 1)).c_str());
        event.setPosition(2 + i * 2);
        event.setDuration(i % 3);
        event.setShowReport(i % 4 != 0);
    }
}

// The ECG pane's lead panel dropped or its popup open on a beat in the middle of the strip.
void openEcgPane(TFormStudy& window, const Options& options)
{
    auto* ecg = dynamic_cast<TFrameECGView*>(window.getView("ecg"));
    if (!ecg || options.ecgOpen.empty()) return;
    // The delay gives the window time to lay out the strip, whose size and span are used below.
    // The options are captured by copy because the caller's may be gone by then, and the pane as
    // context cancels the call if it is destroyed first.
    QTimer::singleShot(400, ecg, [ecg, options] {
        if (options.ecgOpen == "leads") {
            ecg->btChannels->click();
            return;
        }
        TBeat beat;
        // Half the visible span past the strip's start; the next beat from there is the one
        // chosen. With no beat after that point nothing is opened.
        const double middle = ecg->stripStartTime() + ecg->ecgDisplay->span() / 2;
        if (!ecg->study->getBeatList()->findNextBeat(middle, beat)) return;
        ecg->showBeat(beat.getId());
        ecg->showTime(ecg->stripStartTime(), 0);
        const QPoint at(ecg->ecgDisplay->width() / 2, ecg->ecgDisplay->height() / 3);
        // Emitted by hand in place of a right click, so the pane's own handler fills and opens the
        // popup. Its reclassify submenu does not open by itself without the mouse, so it is popped
        // up at the popup's right edge.
        emit ecg->ecgDisplay->customContextMenuRequested(at);
        ecg->PopupMenu1->setActiveAction(ecg->miReclassifyBeat->menuAction());
        ecg->miReclassifyBeat->popup(ecg->PopupMenu1->pos() + QPoint(ecg->PopupMenu1->width(), 0));
    });
}

// The page's button of a stage pane, which both panes name alike.
template <class Pane>
void pressStagePage(Pane& pane, const std::string& page)
{
    // A page name other than st-level or st-slope presses the general button.
    QToolButton* button = page == "st-level" ? pane.btSTLevel : page == "st-slope" ? pane.btSTSlope : pane.btGeneral;
    button->click();
}

// Puts the graphics and tables panes on the same page, then opens the summary editor on the table
// of that page if asked for.
void arrangeStagePanes(TFormStudy& window, const Options& options)
{
    if (auto* graphics = dynamic_cast<TFrameGraphicView*>(window.getView("graphics")); graphics)
        pressStagePage(*graphics, options.stagePage);
    auto* tables = dynamic_cast<TFrameTableView*>(window.getView("tables"));
    if (!tables) return;
    pressStagePage(*tables, options.stagePage);
    if (!options.summaryEditor) return;
    // Has to follow the same choice as `pressStagePage`, or the row would be selected in a table
    // that is not shown.
    QTreeWidget* list = options.stagePage == "st-level"   ? tables->lvSTLevel
                        : options.stagePage == "st-slope" ? tables->lvSTSlope
                                                          : tables->lvGeneral;
    // The second row is taken if there is one; a shorter list keeps its current row, and the
    // editor is still triggered.
    if (list->topLevelItemCount() > 1) list->setCurrentItem(list->topLevelItem(1));
    QTimer::singleShot(200, tables, [tables] { tables->ActionEdit->trigger(); });
}

// The report's zoom and windows once its preparation has ended (the progress window while it runs).
void arrangeReport(TFormStudy& window, const Options& options)
{
    auto* report = dynamic_cast<TFrameReportView*>(window.getView("report"));
    if (!report) return;
    if (options.reportOpen == "progress") {
        // Shows the progress window without waiting for the preparation, so the zoom is not
        // applied in this case.
        QTimer::singleShot(0, report, [report] { report->progressWindow().start(3); });
        return;
    }
    // The preparation runs on after the window opens, so its end is polled for every 20 ms. The
    // timer belongs to the pane and goes with it; the first tick that finds the preparation over
    // removes the timer and applies the rest once.
    auto* poll = new QTimer(report);
    QObject::connect(poll, &QTimer::timeout, report, [report, poll, options] {
        if (report->isPreparing()) return;
        poll->deleteLater();
        const std::map<std::string, QAction*> zooms = {{"page", report->ActionOnePage},
                                                       {"width", report->ActionPageWidth},
                                                       {"original", report->ActionZoomOriginal},
                                                       {"two", report->ActionTwoPages}};
        // A name not in the table, such as the empty default, leaves the zoom as the pane set it.
        if (const auto zoom = zooms.find(options.reportZoom); zoom != zooms.end()) zoom->second->trigger();
        // Triggered from a fresh event, after the zoom is applied and this callback has returned,
        // so a dialog with its own event loop does not run inside the poll.
        if (options.reportOpen == "options") QTimer::singleShot(0, report->ActionOptions, &QAction::trigger);
        if (options.reportOpen == "data") QTimer::singleShot(0, report->ActionEdit, &QAction::trigger);
    });
    poll->start(20);
}

void arrange(TFormStudy& window, const Options& options)
{
    arrangeStagePanes(window, options);
    openEcgPane(window, options);
    arrangeReport(window, options);
    if (auto* arrhythmia = dynamic_cast<TFrameArrhythmiaView*>(window.getView("arrhythmia")); arrhythmia) {
        QTreeWidget& tree = *arrhythmia->treeArrhythmia;
        const int kind = options.kind;
        // Kinds number the tree from top to bottom: 0 to 3 are children of the first branch, 4 and
        // 5 children of the second, and from 6 on they are top-level items. Kind 5 is child 1 of
        // the second branch, kind 8 is top-level item 4; a negative kind chooses nothing.
        QTreeWidgetItem* node = kind < 0   ? nullptr
                                : kind < 4 ? tree.topLevelItem(0)->child(kind)
                                : kind < 6 ? tree.topLevelItem(1)->child(kind - 4)
                                           : tree.topLevelItem(kind - 4);
        if (node) tree.setCurrentItem(node);
    }
    if (auto* averages = dynamic_cast<TFrameAverageView*>(window.getView("averages")); averages) {
        // The lead is the row and the stage the column.
        averages->grid->setCurrentCell(options.averagesLead, options.averagesStage);
        QToolButton* set = options.cursors == "wave" ? averages->btCursorsWave
                           : options.cursors == "st" ? averages->btCursorsST
                                                     : averages->btCursorsAll;
        set->click();
    }
    auto* events = dynamic_cast<TFrameEventView*>(window.getView("events"));
    if (!events) return;
    QScrollBar& scroll = *events->listEvents->verticalScrollBar();
    // Half of the scroll range, which stays at 0 when the list fits without scrolling.
    scroll.setValue(scroll.maximum() / 2);
    if (options.editor) QTimer::singleShot(200, events, [events] { events->ActionNew->trigger(); });
}

}  // namespace reviewpreview
