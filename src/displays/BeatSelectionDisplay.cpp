/*
 * Supplies the grid with the beats of one class and draws them. The class is looked up from its
 * code whenever it is needed, so no class pointer is held between calls. A new classification or
 * class code rereads the keys, recomputes the size, drops the marks and redraws. When drawing, the
 * trace colour and the room for RR labels are settled once, before the base grid draws the cells
 * that use them.
 */
#include "displays/BeatSelectionDisplay.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "displays/BeatColours.h"
#include "platform/NumberFormat.h"
#include "signal/beats/Beat.h"

TBeatSelectionDisplay::TBeatSelectionDisplay(QWidget* parent) : BeatGrid(parent)
{
    changed();
}

void TBeatSelectionDisplay::setBeatClassification(TBeatClassification* classification)
{
    // The class code is kept, so the keys read next are those of the class with that code in the
    // new classification.
    setClassification(classification);
    refreshKeys();
    recalcSize();
    BeatGrid::clearMultipleSelection();
    changed();
}

TBeatClass* TBeatSelectionDisplay::getSelectedClass() const
{
    TBeatClassification* classes = classification();
    if (classes == nullptr) return nullptr;
    if (shownClassId_ > 0) return classes->getClass(shownClassId_);
    if (shownClassId_ == 0) return classes->getUnclassifiedClass();
    if (shownClassId_ == -1) return classes->getDiscardedClass();
    // Any other code, such as noClass, gives null, which hasContent takes as nothing to show.
    return nullptr;
}

bool TBeatSelectionDisplay::hasContent() const
{
    return getSelectedClass() != nullptr;
}

std::vector<int> TBeatSelectionDisplay::readKeys()
{
    const TBeatClass* shown = getSelectedClass();
    return shown != nullptr ? shown->getBeatIds() : std::vector<int>();
}

void TBeatSelectionDisplay::setSelectedClassId(int code)
{
    if (classification() == nullptr || code == shownClassId_) return;
    shownClassId_ = code;
    refreshKeys();
    recalcSize();
    BeatGrid::clearMultipleSelection();
    selectIndex(keys().empty() ? -1 : 0);
    selectionChanged();
    changed();
}

void TBeatSelectionDisplay::setSelectedBeatId(int id)
{
    if (id == selectedKey() || getSelectedClass() == nullptr) return;
    // The keys are reread before the search, so a beat that has just joined the class is found.
    refreshKeys();
    if (std::find(keys().begin(), keys().end(), id) == keys().end()) return;
    setSelectedKey(id);
    selectionChanged();
    changed();
}

void TBeatSelectionDisplay::selectionChanged()
{
    // An empty class ends here: the key is dropped and no signal is sent.
    if (classification() == nullptr || selectedIndex() < 0) {
        setSelectedKey(-1);
        return;
    }
    emit selectBeat(this);
}

bool TBeatSelectionDisplay::canSelect(int index)
{
    TBeat beat;
    return getSelectedClass()->getBeat(index, beat);
}

VectorPropio TBeatSelectionDisplay::getBeatPattern(const TBeat& beat, int lead) const
{
    const TBeatClass* shown = getSelectedClass();
    if (shown == nullptr) return VectorPropio(0);
    VectorPropio pattern = shown->getBeatVector(beat, lead);
    pattern.normalize();
    return pattern;
}

int TBeatSelectionDisplay::earliness(double rr, double meanRR)
{
    // With an RR of 0.6 s and a mean of 0.8 s, d is -0.2 and the result 50 (0.4 × 127, truncated).
    // A NaN passes through the clamp, and the next line turns it into 0 because it cannot be cast
    // to int.
    const double d = std::clamp(rr - meanRR, -0.5, 0.0);
    return std::isfinite(d) ? static_cast<int>(-2 * d * 127) : 0;
}

QColor TBeatSelectionDisplay::traceColour() const
{
    TBeatClassification* classes = classification();
    const TBeatClass* shown = getSelectedClass();
    // The discarded and unclassified beats have fixed colours, so both are ruled out before the
    // colour table is consulted.
    if (shown == classes->getDiscardedClass()) return QColor::fromRgb(0xC0C0C0);
    if (shown == classes->getUnclassifiedClass()) return Qt::black;
    return QColor::fromRgb(
        displays::BeatColours(colors(), classes, qRgb(0, 0, 0), qRgb(255, 255, 255)).ofClass(*shown));
}

void TBeatSelectionDisplay::drawContents(QPainter& painter, QSize size, double dotsPerInch)
{
    if (hasContent()) {
        traceColour_ = traceColour();
        rrLabels_ = QFontMetrics(painter.font()).horizontalAdvance("RR=0.00") < getCellWidth();
    }
    BeatGrid::drawContents(painter, size, dotsPerInch);
}

void TBeatSelectionDisplay::drawCell(QPainter& painter, const Cell& cell)
{
    TBeat beat;
    if (!getSelectedClass()->getBeat(cell.index, beat)) return;
    painter.setPen(QPen(traceColour_, 1));
    int lane = 0;
    // The lane advances per visible lead, not per channel number, so hidden leads leave no gap.
    for (int lead : visibleLeads())
        drawShape(painter, cell, getBeatPattern(beat, lead), lane++);
    if (!rrLabels_) return;
    const double rr = beat.getBeatValue(TBeat::rrValue);
    const int a = earliness(rr, beat.getBeatValue(TBeat::meanRRValue));
    // A negative or NaN RR fails the test and shows dashes.
    const std::string label = rr >= 0
                                  ? numberformat::formatPrintf(QLocale().decimalPoint().toStdString(), "RR=%.2f", rr)
                                  : std::string("RR=---");
    // Since a stays within 0..127, the colour runs from (0, 127, 0) on time to (254, 0, 0) at half
    // a second early.
    painter.setPen(QColor(2 * a, 127 - a, 0));
    drawCornerText(painter, cell, QString::fromStdString(label));
}
