/*
 * Drives a StudyList from a search field and a button. Each text change runs edSearchFilterChange,
 * which refills the list, while an event filter on the field catches the arrow keys. clear
 * silences the field's signal, so its callers decide when the database is read. The list and the
 * unit text are held as plain pointers and must outlive their use here.
 */
#include "ui/dialogs/StudySearch.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/common/CommandBoundary.h"
#include "ui/dialogs/StudyList.h"

StudySearch::StudySearch(QWidget* parent, StudyList* list, const char* unit) : QWidget(parent), list_(list), unit_(unit)
{
    auto* label = new QLabel("Buscar (apellido o nombre)", this);
    edSearchFilter = new QLineEdit(this);
    edSearchFilter->setObjectName("edSearchFilter");
    label->setBuddy(edSearchFilter);
    btClearSearch = new QPushButton("Ver todos", this);
    btClearSearch->setObjectName("btClearSearch");
    // Push buttons in a dialog are auto-default, so without this Enter in the search field could
    // press the button and empty the search.
    btClearSearch->setAutoDefault(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(edSearchFilter, 1);
    layout->addWidget(btClearSearch);

    connect(edSearchFilter, &QLineEdit::textChanged, this,
            [this] { runCommand(unit_, "edSearchFilterChange", [this] { edSearchFilterChange(); }); });
    connect(btClearSearch, &QPushButton::clicked, this,
            [this] { runCommand(unit_, "btSearchClearClick", [this] { btSearchClearClick(); }); });
    edSearchFilter->installEventFilter(this);
}

void layOutStudyDialog(QDialog& dialog, StudySearch* search, StudyList* list, QLayout* buttons)
{
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(search);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    const QMargins margins = layout->contentsMargins();
    // The margins are added because the list lies inside them: a natural width of 640 with margins
    // of 9 gives 658, while anything below 619 opens at 619.
    dialog.resize(std::max(619, list->naturalWidth() + margins.left() + margins.right()), 363);
    QWidget::setTabOrder(search->btClearSearch, list);
}

void StudySearch::clear()
{
    // Unblocked, the emptied field would run edSearchFilterChange and fill the list at once, ahead
    // of the caller's own fill.
    const QSignalBlocker quiet(edSearchFilter);
    edSearchFilter->clear();
}

void StudySearch::refill()
{
    list_->fill(edSearchFilter->text());
}

void StudySearch::restart()
{
    clear();
    // Must come before the fill, which would otherwise select the same studies again.
    list_->clearSelection();
    list_->fill(QString());
    edSearchFilter->setFocus();
}

bool StudySearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edSearchFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With an empty list the key passes on to the field as usual.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && list_->topLevelItemCount() > 0) {
            list_->setFocus();
            list_->clearSelection();
            list_->setCurrentItem(list_->topLevelItem(0));
            list_->topLevelItem(0)->setSelected(true);
            // Returning true keeps the key from the field as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StudySearch::edSearchFilterChange()
{
    refill();
    // With several matches the selection stays as the fill restored it.
    if (list_->topLevelItemCount() == 1) {
        list_->setCurrentItem(list_->topLevelItem(0));
        list_->topLevelItem(0)->setSelected(true);
    }
}

void StudySearch::btSearchClearClick()
{
    // The rows selected before stay selected, unlike in restart: a study found by a search that
    // left only it remains marked among all the others.
    clear();
    refill();
    list_->setFocus();
}
