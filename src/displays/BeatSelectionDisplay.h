#pragma once
// The member beats of one class as a grid, in member order: each cell draws
// the beat's half-second window of every visible lead at unit norm and, when
// the cell is wide enough, its RR, reddening as the beat comes earlier than
// its mean RR. The owner chooses the class by code (above 0 a class, 0 the
// unclassified beats, -1 the discarded ones), reads the selected beat's id
// when selectBeat fires and acts on the marked beats.

#include <vector>

#include "displays/BeatGrid.h"
#include "signal/core/VectorPropio.h"

class TBeat;
class TBeatClass;

class TBeatSelectionDisplay : public BeatGrid {
    Q_OBJECT

public:
    static constexpr int noClass = -999;

    explicit TBeatSelectionDisplay(QWidget* parent = nullptr);

    // Clears the marks; the shown code and the selected beat stay.
    void setBeatClassification(TBeatClassification* classification);
    int selectedClassId() const { return shownClassId_; }
    // Shows the class of that code, selects its first beat and announces it.
    void setSelectedClassId(int code);
    // The class shown, or null.
    TBeatClass* getSelectedClass() const;
    int selectedBeatId() const { return selectedKey(); }
    // Selects a member of the shown class without scrolling; other ids change nothing.
    void setSelectedBeatId(int id);

    // The ids of the marked beats, in member order.
    std::vector<int> getMultipleSelectionBeats() const { return markedKeys(); }

    // The beat's window of the lead at unit norm (as it is when nearly flat).
    VectorPropio getBeatPattern(const TBeat& beat, int lead) const;
    // The RR label's red share 0..127: 0 for a beat on time or late, 127 for one 0.5 s or more early.
    static int earliness(double rr, double meanRR);

signals:
    void selectBeat(TBeatSelectionDisplay* sender);

protected:
    bool hasContent() const override;
    std::vector<int> readKeys() override;
    void selectionChanged() override;
    bool canSelect(int index) override;
    void drawContents(QPainter& painter, QSize size, double dotsPerInch) override;
    void drawCell(QPainter& painter, const Cell& cell) override;

private:
    QColor traceColour() const;

    int shownClassId_ = noClass;
    // Drawing state: the pen of the traces and whether the RR labels fit.
    QColor traceColour_;
    bool rrLabels_ = false;
};
