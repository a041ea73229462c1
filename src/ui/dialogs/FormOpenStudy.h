#pragma once
// The dialog in which the operator chooses one stored study: the list of
// every study with its patient, searched by surname or name and sorted by any
// column. A study shown in a review window cannot be chosen. "Restablecer
// datos" rebuilds the database's study and patient lists from the files of
// the data folder, and is not offered while that folder cannot be written.
// One dialog lives for the whole run; its sort order stays
// from one show to the next.

#include <QDialog>

class QPushButton;
class StudyList;
class StudySearch;

class TFormOpenStudy : public QDialog {
    Q_OBJECT

public:
    explicit TFormOpenStudy(QWidget* owner);

    // The window "Organizador de estudios..." shows; none leaves the button without effect.
    void setOrganizer(QDialog* organizer) { organizer_ = organizer; }

    // The study chosen with OK; 0 from every show until then.
    int selectedStudyId() const { return selectedStudyId_; }

    void fillStudyList(const QString& filter);
    // "Restablecer datos": the failure of a rebuild goes to the caller.
    void btRestoreClick();

    StudySearch* search;
    StudyList* listStudies;
    QPushButton* btOrganizer;
    QPushButton* btRestore;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void ActionOKExecute();
    void ActionOKUpdate();
    void ActionOrganizerExecute();

    QDialog* organizer_ = nullptr;
    int selectedStudyId_ = 0;
};
