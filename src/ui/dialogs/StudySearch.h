#pragma once
// The search row above a study list: a text that narrows the list at every
// change (a search that leaves one study selects it), Up and Down that move
// to the list's first row, and "Ver todos" that empties the search.

#include <QWidget>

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
