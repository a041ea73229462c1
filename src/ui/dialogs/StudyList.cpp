/*
 * Reads studies from the database, filters and sorts them, and shows them as tree items. fill
 * loads rows_ through studyRows; showRows then sorts rows_ in place with StudyRowOrder and
 * rebuilds the items from it, so position i in the tree and rows_[i] are the same study. A header
 * click only sorts and rebuilds, without reading the database. Selection survives a rebuild
 * through the study number kept under Qt::UserRole in column 0. ergoDatabase must point to a
 * database before fill runs.
 */
#include "ui/dialogs/StudyList.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/qt/DisplayFormat.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoRecords.h"
#include "study/ErgoStudy.h"
#include "ui/common/WidgetTranslation.h"

namespace {

// The caption is in the catalogue's source language. The width is a starting value in pixels,
// which the date and type columns may exceed.
struct ColumnHeading {
    const char* caption;
    int width;
};

ColumnHeading headingOf(StudyColumn column)
{
    switch (column) {
        case StudyColumn::number:
            return {"Estudio N°", 70};
        case StudyColumn::surname:
            return {"Apellido", 120};
        case StudyColumn::name:
            return {"Nombre", 120};
        case StudyColumn::date:
            return {"Fecha estudio", 120};
        case StudyColumn::type:
            return {"Tipo", 70};
        case StudyColumn::state:
            return {"Estado", 75};
    }
    return {"", 70};
}

// The protocol types as a study's record stores them, and as the interface names them (in the
// catalogue's source language). A type the program never writes is the user's and shows as stored.
constexpr std::pair<const char*, const char*> kProtocolTypes[] = {
    {"TREADMILL", "Cinta"}, {"ERGOMETER", "Ergómetro"}, {"ECG", "ECG"}, {"GENERIC", "Genérico"}};

// Blanks around the stored type and its case do not matter: " treadmill " shows as the translation
// of "Cinta".
QString protocolTypeText(const std::string& stored)
{
    const QString type = QString::fromStdString(stored).trimmed();
    for (const auto& [storedName, shownName] : kProtocolTypes)
        if (type.compare(QLatin1String(storedName), Qt::CaseInsensitive) == 0) return translatedText(shownName);
    return type;
}

// A status other than these two shows as an empty cell.
QString stateText(int status)
{
    if (status == TErgoStudy::ACQUIRED_STUDY) return translatedText("Adquirido");
    if (status == TErgoStudy::PROCESSED_STUDY) return translatedText("Procesado");
    return {};
}

struct PatientNames {
    QString surname;
    QString name;
};

// One walk of the patient list, so a fill stays linear in the number of studies.
std::unordered_map<int, PatientNames> patientIndex(TErgoDatabase& database)
{
    std::unordered_map<int, PatientNames> patients;
    Ergo::PatientData patient;
    // One record serves as the buffer for the whole walk. emplace ignores an id already present,
    // so the first of two patients with the same id counts.
    for (bool more = database.getFirstPatient(patient); more; more = database.getNextPatient(patient))
        patients.emplace(patient.id,
                         PatientNames{QString::fromStdString(patient.surname), QString::fromStdString(patient.name)});
    return patients;
}

}  // namespace

QString StudyRow::text(StudyColumn column) const
{
    switch (column) {
        case StudyColumn::number:
            return QString::number(id);
        case StudyColumn::surname:
            return surname;
        case StudyColumn::name:
            return name;
        case StudyColumn::date:
            return dateText;
        case StudyColumn::type:
            return typeText;
        case StudyColumn::state:
            return stateText;
    }
    return {};
}

std::vector<StudyRow> studyRows(TErgoDatabase& database, const QString& filter, const QString& missingName)
{
    // A filter of blanks alone trims to nothing and lets every study through.
    const QString folded = filter.trimmed().toCaseFolded();
    const std::unordered_map<int, PatientNames> patients = patientIndex(database);
    std::vector<StudyRow> rows;
    Ergo::StudyData study;
    for (bool more = database.getFirstStudy(study); more; more = database.getNextStudy(study)) {
        StudyRow row;
        row.id = study.id;
        row.patientId = study.patientId;
        const auto patient = patients.find(study.patientId);
        // The placeholder is set before the filter runs, so a search can also find studies by
        // missingName.
        row.surname = patient == patients.end() ? missingName : patient->second.surname;
        row.name = patient == patients.end() ? missingName : patient->second.name;
        // Surname and name are searched separately; a text that spans both, such as "Pérez Ana",
        // does not match a patient with surname Pérez and name Ana.
        if (!folded.isEmpty() && !row.surname.toCaseFolded().contains(folded) &&
            !row.name.toCaseFolded().contains(folded))
            continue;
        row.studyDateTime = study.studyDateTime;
        // A stamp that cannot be parsed leaves date and dateText empty, but the study is still
        // listed.
        row.date = displayformat::parseStamp(study.studyDateTime);
        if (row.date) row.dateText = displayformat::shortDateTimeText(*row.date);
        row.typeText = protocolTypeText(study.protocolType);
        row.stateText = stateText(study.status);
        rows.push_back(std::move(row));
    }
    return rows;
}

StudyRowOrder::StudyRowOrder(StudyColumn column, int direction) : column_(column), direction_(direction)
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

// This must stay a strict ordering, false for two equal rows, because std::stable_sort depends on
// it.
bool StudyRowOrder::operator()(const StudyRow& a, const StudyRow& b) const
{
    // At direction 1, ids 12 and 7 give (7 − 12) × 1 = −5, so 12 comes first; at −1 the sign turns
    // and 7 does.
    const auto byNumber = [&] { return (b.id - a.id) * direction_ < 0; };
    switch (column_) {
        case StudyColumn::number:
            return byNumber();
        case StudyColumn::date:
            // The direction is left out here, which keeps undated rows last both ways.
            if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
            // Equal dates must leave before the next line: at direction −1 it would answer true
            // for a pair of equal dates in both orders.
            if (!a.date || *a.date == *b.date) return byNumber();
            return (*a.date > *b.date) == (direction_ > 0);
        default:
            // Equal texts answer false both ways, which leaves their order to the stable sort.
            return collator_.compare(a.text(column_), b.text(column_)) * direction_ < 0;
    }
}

StudyList::StudyList(QWidget* parent, std::vector<StudyColumn> columns, QString missingName)
    : QTreeWidget(parent), columns_(std::move(columns)), missingName_(std::move(missingName))
{
    setObjectName("listStudies");
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList captions;
    for (StudyColumn column : columns_)
        captions << headingOf(column).caption;
    setHeaderLabels(captions);
    // A date and time in the user's locale may not fit the column's width: the column grows to hold one.
    const QString longDate = displayformat::shortDateTimeText(*displayformat::parseStamp("20001228235959"));
    // The sample date has two digits in day, month and hour; two average characters are added as
    // room around the text.
    const int dateWidth = fontMetrics().horizontalAdvance(longDate) + 2 * fontMetrics().averageCharWidth();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const int width = headingOf(columns_[c]).width;
        setColumnWidth(static_cast<int>(c), columns_[c] == StudyColumn::date ? std::max(width, dateWidth) : width);
    }
    widenTypeColumn();
    // Only clickable sections send sectionClicked. The tree's own sorting stays unused, since it
    // would move items without moving rows_.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &StudyList::sortByColumn);
}

void StudyList::fill(const QString& filter)
{
    // The tree still holds the old items here; showRows reads the selection from them before it
    // replaces them.
    rows_ = studyRows(*ergoDatabase, filter, missingName_);
    // The language may have changed since the list was made.
    widenTypeColumn();
    showRows();
}

void StudyList::widenTypeColumn()
{
    const auto type = std::find(columns_.begin(), columns_.end(), StudyColumn::type);
    if (type == columns_.end()) return;
    const int column = static_cast<int>(type - columns_.begin());
    // An item's text is cut where it passes the column less the focus frame's margins.
    const int textMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // The caption is measured in the header's font and the type names in the list's own, as the
    // two may differ. The larger need wins.
    int needed = header()->fontMetrics().horizontalAdvance(translatedText(headingOf(StudyColumn::type).caption)) +
                 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    for (const auto& [storedName, shownName] : kProtocolTypes)
        needed = std::max(needed, fontMetrics().horizontalAdvance(translatedText(shownName)) + textMargin);
    // The width is only ever raised, so a column the user has dragged wider keeps its width.
    if (columnWidth(column) < needed) setColumnWidth(column, needed);
}

// Rows and items are emptied together so that their positions keep matching. The selection goes
// with the items, so the next fill has none to restore; the sort column and direction stay.
void StudyList::clearRows()
{
    rows_.clear();
    clear();
}

void StudyList::sortByColumn(int column)
{
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    // From the initial state (column 0, direction 1), a click on column 0 gives −1, lowest number
    // first. A click on the surname then keeps −1 and lists the surnames from Z to A.
    if (column == sortColumn_)
        sortDirection_ = -sortDirection_;
    else
        sortColumn_ = column;
    showRows();
}

void StudyList::showRows()
{
    // The numbers are taken now because clear() below deletes the items that hold them.
    const std::vector<int> selected = selectedStudies();
    const int current = currentItem() ? currentItem()->data(0, Qt::UserRole).toInt() : 0;
    // Rows that compare equal keep their previous order: sorting by number and then by surname
    // leaves the studies of one surname in number order.
    std::stable_sort(rows_.begin(), rows_.end(),
                     StudyRowOrder(columns_[static_cast<std::size_t>(sortColumn_)], sortDirection_));
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows_.size()));
    for (const StudyRow& row : rows_) {
        auto* item = new QTreeWidgetItem;
        for (std::size_t c = 0; c < columns_.size(); ++c)
            item->setText(static_cast<int>(c), row.text(columns_[c]));
        // The stored values, which the shown texts of the locale do not give back.
        item->setData(0, Qt::UserRole, row.id);
        const auto date = std::find(columns_.begin(), columns_.end(), StudyColumn::date);
        item->setData(static_cast<int>(date - columns_.begin()), Qt::UserRole,
                      QString::fromStdString(row.studyDateTime));
        items.push_back(item);
    }
    // Painting is held back so that the emptied list does not flash before the new items are in
    // place.
    setUpdatesEnabled(false);
    clear();
    // The tree takes ownership of the items here. Selecting has to wait until now, since
    // setSelected has no effect on an item outside a tree.
    addTopLevelItems(items);
    for (QTreeWidgetItem* item : items) {
        const int id = item->data(0, Qt::UserRole).toInt();
        if (std::find(selected.begin(), selected.end(), id) != selected.end()) item->setSelected(true);
        // NoUpdate moves the current row without touching the selection being restored around it.
        if (id == current) setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    setUpdatesEnabled(true);
}

std::vector<int> StudyList::selectedStudies() const
{
    std::vector<int> ids;
    // Walking the rows from the top gives list order, which selectedItems() does not promise.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected()) ids.push_back(topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return ids;
}

// Gives −1 for a study the filter has left out. Otherwise the result is also a valid index for
// row().
int StudyList::indexOfStudy(int studyId) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, Qt::UserRole).toInt() == studyId) return i;
    return -1;
}

// Adds up the widths as they are now; a later fill may still widen the type column.
int StudyList::naturalWidth() const
{
    int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    return width;
}
