/*
 * Enters a maker function for each review pane into the shared factory, under the key by which the
 * pane is asked for. No pane is built here: a maker gets its owner and study when it is called.
 * The dialogs are held as plain pointers, so they must outlive every later use of the makers.
 */
#include "ui/review/ReviewPanes.h"

#include "study/ErgoStudy.h"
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

void registerReviewPanes(TFormEventEditor* eventEditor, TFormSummaryEdit* summaryEdit)
{
    PaneFactory& panes = reviewPanes();
    panes.add("compressedEcg",
              [](QWidget* owner, TErgoStudy* study) { return new TFrameCompressedECGView(owner, study); });
    // The pointer is captured by value, because the parameter is gone by the time the maker runs.
    panes.add("events", [eventEditor](QWidget* owner, TErgoStudy* study) {
        return new TFrameEventView(owner, study, eventEditor);
    });
    panes.add("ecg", [eventEditor](QWidget* owner, TErgoStudy* study) {
        return new TFrameECGView(owner, study, eventEditor);
    });
    panes.add("data", [](QWidget* owner, TErgoStudy* study) { return new TFrameDataView(owner, study); });
    panes.add("classification",
              [](QWidget* owner, TErgoStudy* study) { return new TFrameClassificationView(owner, study); });
    panes.add("arrhythmia", [](QWidget* owner, TErgoStudy* study) { return new TFrameArrhythmiaView(owner, study); });
    panes.add("graphics", [](QWidget* owner, TErgoStudy* study) { return new TFrameGraphicView(owner, study); });
    // Unlike the other makers, this one dereferences the study's protocol, so both must exist when
    // the pane is made. summaryEdit is handed on as it is, null by default.
    panes.add("tables", [summaryEdit](QWidget* owner, TErgoStudy* study) {
        return new TFrameTableView(owner, *study->getProtocol(), study, summaryEdit);
    });
    panes.add("averages", [](QWidget* owner, TErgoStudy* study) { return new TFrameAverageView(owner, study); });
}
