#pragma once
// A review window that writes each call the main window makes to the trace
// ("ventana: showView report"), keeps its views as a set of keys, may refuse
// to close, forwards its study's notifications as a real one does, and
// writes each change its study's edits tell ("ventana: changed 2").

#include <gtest/gtest.h>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <set>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "study/ErgoStudyObserver.h"
#include "study/StudyEdits.h"
#include "trace/Traza.h"
#include "ui/review/ReviewWindow.h"

class FakeReviewWindow : public ReviewWindow, private IErgoStudyObserver, private IStudyEditsObserver {
public:
    explicit FakeReviewWindow(TErgoStudy* study) : study_(study), edits_(*study, *ergoDatabase)
    {
        study_->attachObserver(this);
        edits_.attachObserver(this);
    }

    bool isViewVisible(const std::string& key) const override { return visible_.count(key) > 0; }
    void showView(const std::string& key) override
    {
        if (failToShow) throw Exception("no se pudo mostrar la vista");
        record("showView " + key);
        if (key != "ecg" && key != "data") {
            for (auto it = visible_.begin(); it != visible_.end();)
                it = (*it == "ecg" || *it == "data") ? std::next(it) : visible_.erase(it);
        }
        visible_.insert(key);
        emit viewsChanged();
    }
    void hideView(const std::string& key) override
    {
        record("hideView " + key);
        visible_.erase(key);
        emit viewsChanged();
    }
    void updateView(const std::string& key) override { record("updateView " + key); }
    void doCommand(const std::string& command) override { record("doCommand " + command); }
    TErgoStudy* getStudy() const override { return study_; }
    StudyEdits& getEdits() const override { return edits_; }

    bool refuseClose = false;
    bool failToShow = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        record(refuseClose ? "rehusa cerrar" : "cerrada");
        if (refuseClose) event->ignore();
    }

private:
    void beatsChanged(TErgoStudy*) override { emit studyBeatsChanged(); }
    void resultsChanged(TErgoStudy*) override { emit studyResultsChanged(); }
    void changed(StudyAspect aspect) override { record("changed " + std::to_string(static_cast<int>(aspect))); }
    void record(const std::string& call)
    {
        Traza::instancia()->imprimir(0, "ventana " + objectName().toStdString() + ": " + call);
    }

    TErgoStudy* study_;
    mutable StudyEdits edits_;
    std::set<std::string> visible_ = {"ecg", "data"};
};

// The main window's review windows go, then their studies close (the fake windows leave them open).
inline void closeFakeReviews(QMdiArea& workspace)
{
    std::vector<TErgoStudy*> studies;
    for (QMdiSubWindow* frame : workspace.subWindowList())
        studies.push_back(static_cast<ReviewWindow*>(frame->widget())->getStudy());
    workspace.closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (TErgoStudy* study : studies)
        EXPECT_TRUE(ergoDatabase->closeStudy(study));
}
