/*
 * Feeds beat classes to the base grid: reselectClasses() supplies class codes as the keys, and
 * drawCell() turns a key back into its class through the classification. A new classification or
 * label re-reads the keys and recomputes the layout before the first cell is selected, because
 * selectIndex() works on the current keys. Selections end in selectionChanged(), which either
 * announces them or clears the stored key.
 */
#include "displays/BeatClassDisplay.h"

#include <QPainter>

#include <algorithm>

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "classification/classes/LabelText.h"
#include "displays/BeatColours.h"

TBeatClassDisplay::TBeatClassDisplay(QWidget* parent) : BeatGrid(parent)
{
    changed();
}

void TBeatClassDisplay::setBeatClassification(TBeatClassification* classification)
{
    setClassification(classification);
    refreshKeys();
    recalcSize();
    BeatGrid::clearMultipleSelection();
    if (classification != nullptr) selectFirst();
    changed();
}

void TBeatClassDisplay::setSelectedTypeLabel(const std::string& label)
{
    if (label == typeLabel_) return;
    typeLabel_ = label;
    refreshKeys();
    recalcSize();
    BeatGrid::clearMultipleSelection();
    selectFirst();
    changed();
}

void TBeatClassDisplay::selectFirst()
{
    // With no cells the index is -1, and selectionChanged() then clears the key without emitting
    // selectClass.
    selectIndex(keys().empty() ? -1 : 0);
    selectionChanged();
}

void TBeatClassDisplay::setSelectedClassId(int code)
{
    if (code == selectedKey()) return;
    // Read again before the search, so that a class added since the last drawing is found.
    refreshKeys();
    if (std::find(keys().begin(), keys().end(), code) == keys().end()) return;
    setSelectedKey(code);
    selectionChanged();
    changed();
}

void TBeatClassDisplay::selectionChanged()
{
    if (selectedIndex() < 0) {
        setSelectedKey(-1);
        return;
    }
    emit selectClass(this);
}

bool TBeatClassDisplay::canSelect(int index)
{
    // The keys are codes read earlier, so a code may no longer have a class.
    return classification()->getClass(keys()[static_cast<std::size_t>(index)]) != nullptr;
}

bool TBeatClassDisplay::compareClasses(const TBeatClass* a, const TBeatClass* b)
{
    // Codes 3, 7 and 5 with 40, 12 and 12 beats come out as 3, 5, 7. Breaking ties by code keeps
    // equal classes from changing places between refreshes.
    if (a->getBeatCount() != b->getBeatCount()) return a->getBeatCount() > b->getBeatCount();
    return a->getCode() < b->getCode();
}

std::vector<int> TBeatClassDisplay::reselectClasses() const
{
    std::vector<int> codes;
    if (classification() == nullptr) return codes;
    std::vector<const TBeatClass*> classes;
    // nextClass() takes no position, so the classification itself holds the place in the walk;
    // nothing in this loop may start another one.
    for (const TBeatClass* c = classification()->firstClass(); c != nullptr; c = classification()->nextClass())
        classes.push_back(c);
    std::sort(classes.begin(), classes.end(), compareClasses);
    for (const TBeatClass* c : classes)
        if (typeLabel_.empty() || labelText::equalsIgnoringCase(typeLabel_, c->getLabel()))
            codes.push_back(c->getCode());
    return codes;
}

void TBeatClassDisplay::drawCell(QPainter& painter, const Cell& cell)
{
    const TBeatClass* beatClass = classification()->getClass(keys()[static_cast<std::size_t>(cell.index)]);
    if (beatClass == nullptr) return;
    const QRgb colour =
        displays::BeatColours(colors(), classification(), qRgb(0, 0, 0), qRgb(255, 255, 255)).ofClass(*beatClass);
    painter.setPen(QPen(QColor::fromRgb(colour), 1));
    // Lanes count the leads drawn, not channel numbers: with leads 0 and 2 visible, lead 2 goes in
    // lane 1.
    int lane = 0;
    for (int lead : visibleLeads())
        drawShape(painter, cell, beatClass->getTemplate(lead), lane++);
    painter.setPen(QColor::fromRgb(0x808080));
    drawCornerText(painter, cell, QString::number(beatClass->getBeatCount()));
}
