/*
 * Builds a page with a class grid and a beat grid over one classification, where selecting a class
 * in the first chooses the beats shown in the second. Both grids get raw pointers into the
 * recording, which must outlive the page.
 */
#include "display-preview/GridPage.h"

#include <QHBoxLayout>

#include "displays/BeatClassDisplay.h"
#include "displays/BeatSelectionDisplay.h"

namespace gridpage {

std::unique_ptr<QWidget> make(displayrecording::Recording& recording, const Options& options)
{
    auto page = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(page.get());
    auto* classGrid = new TBeatClassDisplay(page.get());
    auto* beatGrid = new TBeatSelectionDisplay(page.get());
    layout->addWidget(classGrid, 1);
    layout->addWidget(beatGrid, 2);
    classGrid->setVisible(options.grids == "classes");
    QObject::connect(classGrid, &TBeatClassDisplay::selectClass, beatGrid, [beatGrid](TBeatClassDisplay* sender) {
        beatGrid->setSelectedClassId(sender->selectedClassId());
    });
    for (BeatGrid* grid : {static_cast<BeatGrid*>(classGrid), static_cast<BeatGrid*>(beatGrid)}) {
        grid->setCellSize(options.cellSize);
        grid->setColorCode("Ventricular", 8388736);
        grid->setColorCode("Supra ventricular", 32896);
        for (const auto& [name, colour] : options.colours)
            grid->setColorCode(name, colour);
    }
    beatGrid->setBeatClassification(recording.classes.get());
    classGrid->setBeatClassification(recording.classes.get());
    // The connection acts only when the class grid signals, so the first selection is passed on by
    // hand. This also serves the "beats" option, where the class grid is hidden but still decides
    // the class.
    beatGrid->setSelectedClassId(classGrid->selectedClassId());
    return page;
}

}  // namespace gridpage
