#pragma once
// The list of stored studies that the open-study dialog and the study
// organizer show: one row per study of the database's study list with its
// patient, date, protocol type and state, narrowed by a search text and
// sorted by the column the user clicked. The sort column and direction stay
// as they are from one fill to the next, for as long as the list lives.

#include <QCollator>
#include <QString>
#include <QTreeWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

class TErgoDatabase;

// What one column shows and sorts by.
enum class StudyColumn { number, surname, name, date, type, state };

struct StudyRow {
    int id = 0;
    int patientId = 0;
    QString surname;
    QString name;
    std::string studyDateTime;      // as stored, "yyyymmddhhnnss"
    std::optional<TDateTime> date;  // none when the stored text is no valid date and time
    QString dateText;
    QString typeText;
    QString stateText;

    QString text(StudyColumn column) const;
};

// The rows of the database's studies whose patient's surname or name holds
// the filter (trimmed; both sides case-folded alike), in study-list order. A
// study whose patient has no record shows missingName as its surname and name.
std::vector<StudyRow> studyRows(TErgoDatabase& database, const QString& filter, const QString& missingName);

// The order of the rows sorted by a column in a direction (1 or -1): the
// number and the date latest first at 1, texts alphabetically at 1 in the
// user's locale without regard to case; equal dates fall back to the number,
// and rows without a valid date come after every dated row in either direction.
class StudyRowOrder {
public:
    StudyRowOrder(StudyColumn column, int direction);
    // Whether a comes before b.
    bool operator()(const StudyRow& a, const StudyRow& b) const;

private:
    StudyColumn column_;
    int direction_;
    QCollator collator_;
};

class StudyList : public QTreeWidget {
    Q_OBJECT

public:
    // The columns in their order; "Estudio N°" must be the first.
    StudyList(QWidget* parent, std::vector<StudyColumn> columns, QString missingName);

    // Fills the list from the database, narrowed by filter and sorted; the
    // rows that were selected and are listed again stay selected.
    void fill(const QString& filter);
    void clearRows();

    int sortColumn() const { return sortColumn_; }
    int sortDirection() const { return sortDirection_; }
    // A click on the current column reverses the direction; another column keeps it.
    void sortByColumn(int column);

    // The study numbers of the selected rows, in list order.
    std::vector<int> selectedStudies() const;
    // The rows, in list order.
    const std::vector<StudyRow>& rows() const { return rows_; }
    const StudyRow& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    int indexOfStudy(int studyId) const;
    // The width that shows every column whole beside a vertical scroll bar.
    int naturalWidth() const;

private:
    void showRows();
    // The type column made wide enough for every type's name in the interface's language, never narrower.
    void widenTypeColumn();

    std::vector<StudyColumn> columns_;
    QString missingName_;
    std::vector<StudyRow> rows_;
    int sortColumn_ = 0;
    int sortDirection_ = 1;
};
