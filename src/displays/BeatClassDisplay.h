#pragma once
// The morphology classes of a classification as a grid, largest class first
// (equal counts by ascending code), each cell drawing the class's average
// beat of every visible lead and its beat count. A type label filters the
// classes to those labelled with it alone, ignoring the case of A to Z. The
// owner reads the selected class's code when selectClass fires and acts on
// the marked classes. The classes are read again at every drawing, so edits
// of the classification show at the next updateGraphic.

#include <string>
#include <vector>

#include "displays/BeatGrid.h"

class TBeatClass;

class TBeatClassDisplay : public BeatGrid {
    Q_OBJECT

public:
    explicit TBeatClassDisplay(QWidget* parent = nullptr);

    // Clears the marks and selects the first class shown (none for no classification).
    void setBeatClassification(TBeatClassification* classification);
    // Filters by the label ("" shows every class), selects the first class shown and announces it.
    void setSelectedTypeLabel(const std::string& label);
    const std::string& selectedTypeLabel() const { return typeLabel_; }
    // Selects a shown class without scrolling; other codes change nothing.
    int selectedClassId() const { return selectedKey(); }
    void setSelectedClassId(int code);

    // The codes of the marked classes, in display order.
    std::vector<int> getMultipleSelectionClasses() const { return markedKeys(); }

    // More beats first, then the lower code.
    static bool compareClasses(const TBeatClass* a, const TBeatClass* b);
    // The codes of the classes shown, in display order.
    std::vector<int> reselectClasses() const;

signals:
    void selectClass(TBeatClassDisplay* sender);

protected:
    std::vector<int> readKeys() override { return reselectClasses(); }
    void selectionChanged() override;
    bool canSelect(int index) override;
    void drawCell(QPainter& painter, const Cell& cell) override;

private:
    void selectFirst();

    std::string typeLabel_;
};
