#pragma once
// The compressed ECG pane: one lead of the whole recording as a page of
// lines, beats coloured by class, the pacemaker pulses marked when the
// patient has a pacemaker. A click on a beat picks it; the tool bar chooses
// the lead, the page's lines, seconds per line and amplitude, and jumps to a
// time of the recording.

#include <memory>

#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TCompressedEcgDisplay;
class TPacemakerAdapter;

class TFrameCompressedECGView : public TFrameStudyView, public IBeatPickPane {
    Q_OBJECT

public:
    TFrameCompressedECGView(QWidget* owner, TErgoStudy* study);
    ~TFrameCompressedECGView() override;

    int selectedBeatId() const override { return selectedBeatId_; }
    // The marks follow the study's pacemaker entry; the page is redrawn.
    void updateView() override;

    const bool showCM5;
    QComboBox* cbChannel;
    QLineEdit* edJumpToTime;
    QPushButton* btJumpToTime;
    QComboBox* cbLines;
    QComboBox* cbSecsLine;
    QComboBox* cbHeightFactor;
    TCompressedEcgDisplay* ecgDisplay;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cbChannelChange();
    void cbLinesChange();
    void cbSecsLineChange();
    void cbHeightFactorChange();
    void btJumpToTimeClick();
    void ecgDisplaySelectBeat();
    void applyColours();
    bool pacemakerMarksShown() const;

    std::unique_ptr<TPacemakerAdapter> pacemaker_;
    int selectedBeatId_ = -1;
};
