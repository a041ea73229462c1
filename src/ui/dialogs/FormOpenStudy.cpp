/*
 * Shows the stored studies and hands the id of the chosen one to the caller. Showing the dialog
 * forgets the earlier choice and restarts the search; the OK button then follows the selection of
 * the list. OK and a double click take the same path, which refuses a study already open, stores
 * the id and closes the dialog. The organizer and the rebuild both end by refilling the list with
 * the filter text still in the search box.
 */
#include "ui/dialogs/FormOpenStudy.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "study/ErgoDatabase.h"
#include "trace/Traza.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/StudyList.h"
#include "ui/dialogs/StudySearch.h"

namespace {

// Connects a click to a handler run through runCommand. The lambda keeps its own copy of the
// handler but just the pointer to the operation's name, so that name must outlive the button, as
// string literals do.
void onClick(QPushButton* button, const char* operation, std::function<void()> handler)
{
    QObject::connect(button, &QPushButton::clicked, button,
                     [operation, handler] { runCommand("TFormOpenStudy", operation, handler); });
}

}  // namespace

TFormOpenStudy::TFormOpenStudy(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormOpenStudy");
    setWindowTitle("Abrir estudio");
    setSizeGripEnabled(true);

    listStudies = new StudyList(this,
                                {StudyColumn::number, StudyColumn::surname, StudyColumn::name, StudyColumn::date,
                                 StudyColumn::type, StudyColumn::state},
                                QString());
    // ActionOKExecute takes the first selected study, so the list must not let several be
    // selected.
    listStudies->setSelectionMode(QAbstractItemView::SingleSelection);
    search = new StudySearch(this, listStudies, "TFormOpenStudy");
    btOrganizer = new QPushButton("Organizador de estudios...", this);
    btOrganizer->setObjectName("btOrganizer");
    btOrganizer->setAutoDefault(false);
    btRestore = new QPushButton("Restablecer datos", this);
    btRestore->setObjectName("btRestore");
    btRestore->setAutoDefault(false);
    btOK = new QPushButton("Aceptar", this);
    btOK->setObjectName("btOK");
    btOK->setDefault(true);
    btCancel = new QPushButton("Cancelar", this);
    btCancel->setObjectName("btCancel");
    btCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btOrganizer);
    buttons->addWidget(btRestore);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layOutStudyDialog(*this, search, listStudies, buttons);

    onClick(btOrganizer, "ActionOrganizerExecute", [this] { ActionOrganizerExecute(); });
    onClick(btRestore, "btRestoreClick", [this] { btRestoreClick(); });
    onClick(btOK, "ActionOKExecute", [this] { ActionOKExecute(); });
    onClick(btCancel, "ActionCancelExecute", [this] { reject(); });
    // A double click goes through the same checks as OK and can be refused in the same way.
    connect(listStudies, &QTreeWidget::itemDoubleClicked, this,
            [this] { runCommand("TFormOpenStudy", "listStudiesDblClick", [this] { ActionOKExecute(); }); });
    connect(listStudies, &QTreeWidget::itemSelectionChanged, this, &TFormOpenStudy::ActionOKUpdate);
    // Nothing is selected yet and no selection signal has come, so OK is disabled here by hand.
    ActionOKUpdate();
    translateWidgets(this);
}

void TFormOpenStudy::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) runCommand("TFormOpenStudy", "FormShow", [this] { FormShow(); });
}

void TFormOpenStudy::FormShow()
{
    // The language may have changed since the dialog was last shown.
    retranslateWidgets(this);
    // Without this a cancelled dialog would still report the study chosen at an earlier showing.
    selectedStudyId_ = 0;
    // The lists are rewritten by a rebuild: nothing to offer over a data folder that cannot be written.
    btRestore->setEnabled(ergoDatabase->getReadOnlyReason().empty());
    search->restart();
}

// Updates OK itself after the refill, so the button matches the selection even if the list sent no
// selection signal.
void TFormOpenStudy::fillStudyList(const QString& filter)
{
    listStudies->fill(filter);
    ActionOKUpdate();
}

void TFormOpenStudy::ActionOKUpdate()
{
    btOK->setEnabled(!listStudies->selectedItems().isEmpty());
}

void TFormOpenStudy::ActionOKExecute()
{
    const std::vector<int> selected = listStudies->selectedStudies();
    // A double click does not depend on the OK button being enabled, so an empty selection has to
    // be caught here too.
    if (selected.empty()) return;
    // A study open in an editor is refused with a warning. The dialog stays open and the id stays
    // 0, so another study can be chosen.
    if (ergoDatabase->isStudyOpen(selected.front())) {
        notifier().showMessage(translated("El estudio seleccionado ya se encuentra abierto en edición"),
                               MessageType::Warning, MessageButtons::Ok);
        return;
    }
    // The id is set before accept, so it is ready when exec returns to the caller.
    selectedStudyId_ = selected.front();
    Traza::instancia()->imprimir(0, "Click fOpenStudy.btOk. Abriendo el estudio Id:%d", selectedStudyId_);
    accept();
}

void TFormOpenStudy::ActionOrganizerExecute()
{
    // The organizer is modal. The refill after it closes brings in what was changed there.
    if (organizer_) organizer_->exec();
    fillStudyList(search->edSearchFilter->text());
}

void TFormOpenStudy::btRestoreClick()
{
    Traza::instancia()->imprimir(0, "Click en fOpenStudy.restablecer datos");
    BusyCursor busy;
    // The rows go first, so none is left standing for a study list that is being rewritten. The
    // refill is the last step and is not reached when a rebuild throws.
    listStudies->clearRows();
    ergoDatabase->rebuildStudyList();
    ergoDatabase->rebuildPatientList();
    fillStudyList(search->edSearchFilter->text());
}
