#pragma once
// Carries the post-test classification's progress into the main window's
// panel: the bar shows the percentage truncated, the label the stage in the
// user's words. The classification reports from its worker thread; each
// report reaches the widgets as a queued call on the GUI thread, and a report
// still queued when the widgets are gone is dropped. The bar and the label
// are not owned.

#include <string>

#include "classification/clustering/BeatClassificatorObserver.h"

class QLabel;
class QProgressBar;

class TClassificatorProgress final : public IBeatClassificatorObserver {
public:
    TClassificatorProgress(QProgressBar* bar, QLabel* label);

    // Any thread; the widgets change on the GUI thread.
    void classificationProgress(TBeatClassificator* classificator, const char* stage, double percent) override;

    // The label's text for a stage: "merge", "classes" and "labeling" in the
    // user's words, any other stage as it came.
    static std::string stageText(const char* stage);
    // The bar's position: the percentage truncated toward zero.
    static int barPosition(double percent);

private:
    QProgressBar* bar_;
    QLabel* label_;
};
