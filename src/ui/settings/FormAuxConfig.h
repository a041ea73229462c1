#pragma once
// Edits one reference table (health plans, doctors, indications, ...): the
// caller passes a title and its list; entries are added, changed, deleted and
// moved in a working copy, and "&Aceptar" copies the copy into the caller's
// list in order. Nothing is sorted and the texts are not examined: empty and
// repeated entries are kept. The caller saves the tables after OK.
//
// While an entry is being added or edited, the list and the buttons that act
// on it wait for the entry to be confirmed or discarded.

#include <QDialog>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class StringList;

class TFormAuxConfig : public QDialog {
    Q_OBJECT

public:
    // list must outlive the dialog; it is written only by "&Aceptar".
    TFormAuxConfig(QWidget* owner, const QString& title, StringList& list);

    QLabel* lAuxName;
    QListWidget* lbAuxTable;
    QLineEdit* edAuxItem;
    QToolButton* sbCheck;
    QToolButton* sbCancel;
    QToolButton* SpeedButton1;  // up
    QToolButton* SpeedButton2;  // down
    QAction* acAdd;
    QAction* acEdit;
    QPushButton* btAdd;
    QPushButton* btEdit;
    QPushButton* btDelete;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Editing { none, adding, editing };

    void FormShow();
    void lbAuxTableClick();
    void acEditUpdate();
    void acEditExecute(Editing editing);
    void sbCheckClick();
    void sbCancelClick();
    void btDeleteClick();
    void moveSelected(int step);
    void btOKClick();
    // Runs a handler inside the command boundary, then brings the controls' states up to date.
    void handle(const char* operation, void (TFormAuxConfig::*handler)());

    StringList& list_;
    Editing editing_ = Editing::none;
};
