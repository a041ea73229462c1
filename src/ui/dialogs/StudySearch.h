#pragma once
// The search row above a study list: a text that narrows the list at every
// change (a search that leaves one study selects it), Up and Down that move
// to the list's first row, and "Ver todos" that empties the search.

#include <QWidget>

class QDialog;
class QLayout;
class QLineEdit;
class QPushButton;
class StudyList;

class StudySearch : public QWidget {
    Q_OBJECT

public:
    // unit names the window in the trace of a failing handler.
    StudySearch(QWidget* parent, StudyList* list, const char* unit);

    // Empties the search without filling the list.
    void clear();
    // Fills the list with the search as it stands.
    void refill();
    // Where a show starts: no search, no selection, every study, the search focused.
    void restart();

    QLineEdit* edSearchFilter;
    QPushButton* btClearSearch;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edSearchFilterChange();
    void btSearchClearClick();

    StudyList* list_;
    const char* unit_;
};

// A study dialog's layout: the search above the list, the buttons below, at
// the design size or wider when the locale's dates need it.
void layOutStudyDialog(QDialog& dialog, StudySearch* search, StudyList* list, QLayout* buttons);
