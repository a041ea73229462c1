#include "display-preview/ReviewPreview.h"

#include <QAction>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <string>

#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameArrhythmiaView.h"
#include "ui/review/FrameAverageView.h"
#include "ui/review/FrameEventView.h"

namespace reviewpreview {

void prepareStudy(TErgoStudy& study, const Options& options)
{
    if (options.paced) {
        TValueArray& pulses = study.getResultSet()->pacemakerPulses();
        for (int i = 0; i < 80; ++i)
            pulses.setValue(i, 0.3 + i * 0.8);
        study.getRiskFactors().resize(15);
        study.getRiskFactors()[14] = {"Marcapasos", RiskFactorData::YES, ""};
    }
    const char* const descriptions[] = {"Dolor precordial", "Mareo", "Disnea", "Extrasístoles", "Fin de etapa"};
    for (int i = 0; i < options.events; ++i) {
        TErgoEvent& event = *study.getEventList()->addEvent();
        event.setDescription((std::string(descriptions[i % 5]) + " " + std::to_string(i + 1)).c_str());
        event.setPosition(2 + i * 2);
        event.setDuration(i % 3);
        event.setShowReport(i % 4 != 0);
    }
}

void arrange(TFormStudy& window, const Options& options)
{
    if (auto* arrhythmia = dynamic_cast<TFrameArrhythmiaView*>(window.getView("arrhythmia")); arrhythmia) {
        QTreeWidget& tree = *arrhythmia->treeArrhythmia;
        const int kind = options.kind;
        QTreeWidgetItem* node = kind < 0   ? nullptr
                                : kind < 4 ? tree.topLevelItem(0)->child(kind)
                                : kind < 6 ? tree.topLevelItem(1)->child(kind - 4)
                                           : tree.topLevelItem(kind - 4);
        if (node) tree.setCurrentItem(node);
    }
    if (auto* averages = dynamic_cast<TFrameAverageView*>(window.getView("averages")); averages) {
        averages->grid->setCurrentCell(options.averagesLead, options.averagesStage);
        QToolButton* set = options.cursors == "wave" ? averages->btCursorsWave
                           : options.cursors == "st" ? averages->btCursorsST
                                                     : averages->btCursorsAll;
        set->click();
    }
    auto* events = dynamic_cast<TFrameEventView*>(window.getView("events"));
    if (!events) return;
    QScrollBar& scroll = *events->listEvents->verticalScrollBar();
    scroll.setValue(scroll.maximum() / 2);
    if (options.editor) QTimer::singleShot(200, events, [events] { events->ActionNew->trigger(); });
}

}  // namespace reviewpreview
