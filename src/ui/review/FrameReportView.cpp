/*
 * Builds the report pane's actions, toolbars and menu, and runs the preparation of the report a
 * step at a time on the GUI thread. updateView readies one of two report holders and
 * startPreparation makes a ReportPreparation from it; a timer then calls prepareStep until there
 * is no more work or a step fails. Success and failure both end in endPreparation, which drops the
 * preparation and runs the commands whenPrepared queued meanwhile. preparation_ is the shared
 * state to respect: non-null means work is running, and the preview still holds the previous pages
 * until prepareStep hands over new ones.
 */
#include "ui/review/FrameReportView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Exception.h"
#include "platform/LocalClock.h"
#include "platform/MailClient.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "reports/ecg/FormEcgReport.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/layer/ReportPreview.h"
#include "reports/layer/ReportPrinting.h"
#include "reports/stress/FormErgoReport.h"
#include "study/DisplayFilterTypes.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/review/FlowLayout.h"
#include "ui/review/FormReportDataEditor.h"
#include "ui/review/FormReportOptions.h"
#include "ui/review/FormReportProgress.h"
#include "ui/review/ReportFiles.h"
#include "ui/review/ZoomSteps.h"

namespace {

constexpr const char* kUnit = "TFrameReportView";
// The protocol type that gets the ECG report and its toolbar group; the other types get the
// stress-test report.
constexpr int kEcgProtocol = 2;

// The texts of a preparation's failures, for the ECG report and for the stress-test report.
constexpr GuardTexts kEcgFailure{
    "updateView.Error durante generacion del informe: ", "Error durante generación del informe: ",
    "updateView.Error no identificado durante generación del informe"};
constexpr GuardTexts kStressFailure{"Error durante generacion del informe: ", "Error durante generación del informe: ",
                                    "Error no identificado durante generacion del informe"};

// Configuration keys of the chosen heading, paired by index with the values array in
// ActionHeadingExecute: a key added, removed or moved here needs the same change there.
const char* const kHeadingKeys[] = {"institution/name",     "institution/department", "institution/data[0]",
                                    "institution/data[1]",  "institution/logo",       "institution/sign",
                                    "institution/printSign"};

// The pattern is translated first and the path filled in afterwards, so the path takes no part in
// the lookup.
std::string keptAtText(const std::string& path)
{
    return filledIn(translated("El informe quedó guardado en '%s'."), {path});
}

// Shows the text as given; a caller that wants it translated does that first.
void showError(const std::string& text)
{
    notifier().showMessage(text, MessageType::Error, MessageButtons::Ok);
}

}  // namespace

TFrameReportView::TFrameReportView(QWidget* owner, TErgoStudy* study) : TFrameStudyView(owner, study)
{
    setObjectName("TFrameReportView");
    stepTimer_ = new QTimer(this);
    // With an interval of 0 Qt fires the timer once the pending events are handled, so painting
    // and input get their turn between two steps.
    stepTimer_->setInterval(0);
    connect(stepTimer_, &QTimer::timeout, this, [this] { prepareStep(); });

    frxPreview1 = new ReportPreview(this);
    frxPreview1->setObjectName("frxPreview1");
    // The order matters: buildPopupMenu reuses the actions that buildToolBar makes and attaches
    // the menu to the preview made above.
    FlowLayout* tools = buildToolBar();
    buildPopupMenu();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(tools);
    layout->addWidget(frxPreview1, 1);

    translateWidgets(this);
    connect(frxPreview1, &ReportPreview::pageChanged, this, &TFrameReportView::showPageNumber);
    const int type = study->getProtocol()->getType();
    // Set after the translation, which would take the setting's value for part of the text; the buttons show
    // their actions' tips.
    const DisplayFilterTypes filterTypes(*ergoDatabase, type);
    ActionFilterLineNotch->setToolTip(translatedText("Filtro Notch de línea ") +
                                      QString::fromStdString(filterTypes.lineNotch()));
    ActionFilterLowPass->setToolTip(translatedText("Filtro de ruido muscular ") +
                                    QString::fromStdString(filterTypes.shownLowPass()));
    updateFilterChecks();

    // The signal covers the whole application, so the pane compares the widget losing the focus
    // with the one gaining it. Moving from the preview to the heading list gives had and has both
    // true, and nothing happens; coming from another pane gives has alone, and leaving gives had
    // alone. A null widget, as when the application loses the focus, counts as outside.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const bool had = old && (old == this || isAncestorOf(old));
        const bool has = now && (now == this || isAncestorOf(now));
        if (has && !had) FrameEnter();
        if (had && !has) FrameExit();
    });
}

// The preparation's timer and the progress window are children: deleting the pane mid-way leaves nothing running.
TFrameReportView::~TFrameReportView()
{
    // The focus leaves the children while QWidget's destructor deletes them, when this is a pane no more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

QAction* TFrameReportView::action(const char* name, const char* caption, const char* hint)
{
    auto* made = new QAction(caption, this);
    made->setObjectName(name);
    if (hint) setHint(made, hint);
    // Shortcuts such as Home and Page Up act while the focus is in the pane or one of its
    // children, so they do not take those keys from other panes. This context works on the widgets
    // the action was added to, hence the addAction below.
    made->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(made);
    return made;
}

// The button takes its text, enabled state and check mark from the action and triggers it when
// clicked, so later changes are made on the action and not on the button.
QToolButton* TFrameReportView::button(QAction* bound, const char* name)
{
    auto* made = new QToolButton(this);
    made->setObjectName(name);
    made->setDefaultAction(bound);
    made->setAutoRaise(true);
    made->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return made;
}

// Makes the actions first, then connects them, then places them in groups. The returned layout has
// no parent yet; the constructor adds it to the pane's layout, which takes it over.
FlowLayout* TFrameReportView::buildToolBar()
{
    const auto command = [this](QAction* bound, const char* name, std::function<void()> body) {
        // Bodies hang on triggered, which setChecked does not emit, so updateFilterChecks can set
        // the marks without starting an edit. The connection keeps name as a bare pointer, so it
        // has to be a string literal or live as long as the pane.
        connect(bound, &QAction::triggered, this, [name, body] { runCommand(kUnit, name, body); });
    };
    ActionOnePage = action("ActionOnePage", "Página completa");
    ActionPageWidth = action("ActionPageWidth", "Ancho de página");
    ActionZoomOriginal = action("ActionZoomOriginal", "Tamaño original");
    ActionTwoPages = action("ActionTwoPages", "Dos páginas");
    ActionZoomIn = action("ActionZoomIn", "Más zoom");
    ActionZoomOut = action("ActionZoomOut", "Menos zoom");
    ActionFirst = action("ActionFirst", "Primera página");
    ActionLast = action("ActionLast", "Última página");
    ActionPrev = action("ActionPrev", "Página anterior");
    ActionNext = action("ActionNext", "Página siguiente");
    ActionFirst->setShortcut(Qt::Key_Home);
    ActionLast->setShortcut(Qt::Key_End);
    ActionPrev->setShortcut(Qt::Key_PageUp);
    ActionNext->setShortcut(Qt::Key_PageDown);
    ActionPrint = action("ActionPrint", "Imprimir", "Imprimir|Imprimir informe");
    ActionSave = action("ActionSave", "Guardar", "Guardar|Guardar informe");
    ActionEdit = action("ActionEdit", "Modificar datos", "Modificar datos|Modificar datos del informe");
    ActionOptions = action("ActionOptions", "Opciones avanzadas", "Opciones avanzadas|Opciones avanzadas de informe");
    ActionHeading = action("ActionHeading", "Encabezado");
    ActionSelect = action("ActionSelect", "Reporte extendido");
    setHint(ActionSelect, "Reporte extendido");
    ActionSelect->setCheckable(true);
    ActionSelect->setChecked(true);
    ActionUpdate = action("ActionUpdate", "Actualizar", "Actualizar|Actualizar reporte");
    ActionCard = action("ActionCard", "Tarjeta");
    setHint(ActionCard, "Ver Tarjeta");
    ActionCard->setCheckable(true);
    ActionFilterLineNotch = action("ActionFilterLineNotch", "Filtro notch de línea");
    ActionFilterLowPass = action("ActionFilterLowPass", "Filtro pasa bajo");
    ActionFilterBaseline = action("ActionFilterBaseline", "Filtro de línea de base");
    for (QAction* filter : {ActionFilterLineNotch, ActionFilterLowPass, ActionFilterBaseline})
        filter->setCheckable(true);

    using Zoom = ReportPreview::Zoom;
    // The first element spells out std::pair so that the list's type can be deduced; the rest
    // convert to it. The lambda copies zoom by an init capture because structured bindings could
    // not be captured by name before C++20.
    for (const auto& [bound, zoom] : {std::pair{ActionOnePage, Zoom::WholePage},
                                      {ActionPageWidth, Zoom::PageWidth},
                                      {ActionZoomOriginal, Zoom::OriginalSize},
                                      {ActionTwoPages, Zoom::TwoPages}})
        command(bound, "ActionZoomExecute", [this, zoom = zoom] { frxPreview1->setZoom(zoom); });
    command(ActionZoomIn, "ActionZoomInExecute", [this] { zoomBy(true); });
    command(ActionZoomOut, "ActionZoomOutExecute", [this] { zoomBy(false); });
    command(ActionFirst, "ActionFirstExecute", [this] { frxPreview1->firstPage(); });
    command(ActionLast, "ActionLastExecute", [this] { frxPreview1->lastPage(); });
    command(ActionPrev, "ActionPrevExecute", [this] { frxPreview1->previousPage(); });
    command(ActionNext, "ActionNextExecute", [this] { frxPreview1->nextPage(); });
    command(ActionPrint, "ActionPrintExecute", [this] { print(); });
    command(ActionSave, "ActionSaveExecute", [this] { savePdf(); });
    // Edit, options and heading wait for a running preparation, while the three updateView
    // commands below run at once and replace it.
    command(ActionEdit, "ActionEditExecute", [this] { whenPrepared([this] { ActionEditExecute(); }); });
    command(ActionOptions, "ActionOptionsExecute", [this] { whenPrepared([this] { ActionOptionsExecute(); }); });
    command(ActionHeading, "ActionHeadingExecute", [this] { whenPrepared([this] { ActionHeadingExecute(); }); });
    command(ActionSelect, "ActionSelectExecute", [this] { updateView(); });
    command(ActionUpdate, "ActionUpdateExecute", [this] { updateView(); });
    command(ActionCard, "ActionCardExecute", [this] { updateView(); });
    for (const auto& [filter, key] : {std::pair{ActionFilterLineNotch, "filterLineNotch"},
                                      {ActionFilterLowPass, "filterLowPass"},
                                      {ActionFilterBaseline, "filterBaseline"}})
        command(filter, "ActionFilterExecute", [this, filter = filter, key = key] { filterExecute(filter, key); });

    // Groups of commands that belong together, wrapping onto further rows as the pane narrows: two fixed rows
    // hid "Guardar" behind their overflow button and left "Enviar por Mail" out in a window 1280 pixels wide.
    auto* tools = new FlowLayout(nullptr, 0);
    const auto group = [this, tools](std::initializer_list<QAction*> actions) {
        auto* bar = new QToolBar(this);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (QAction* shown : actions)
            bar->addAction(shown);
        tools->addWidget(bar);
        return bar;
    };
    group({ActionOnePage, ActionPageWidth, ActionZoomOriginal, ActionTwoPages});
    group({ActionZoomIn, ActionZoomOut});
    QToolBar* paging = group({ActionFirst, ActionPrev, ActionNext, ActionLast});
    // Which page is shown of how many: the pages themselves only carry their own number.
    lbPages = new QLabel(this);
    lbPages->setObjectName("lbPages");
    lbPages->setContentsMargins(8, 0, 8, 0);
    paging->addWidget(lbPages);

    QToolBar* output = group({ActionPrint, ActionSave});
    ToolButton23 = new QToolButton(this);
    ToolButton23->setObjectName("ToolButton23");
    ToolButton23->setText("Enviar por Mail");
    ToolButton23->setAutoRaise(true);
    setHint(ToolButton23, "Enviar por Mail");
    connect(ToolButton23, &QToolButton::clicked, this, [this] {
        // The outer runCommand covers the case where the command runs at once. If it is queued,
        // this call has returned long before it runs, and endPreparation wraps it in a runCommand
        // of its own.
        runCommand(kUnit, "ToolButton23Click", [this] { whenPrepared([this] { ToolButton23Click(); }); });
    });
    output->addWidget(ToolButton23);

    QToolBar* edits = group({ActionEdit, ActionOptions});
    sbSimpleReport = button(ActionSelect, "sbSimpleReport");
    // A widget in a QToolBar is shown or hidden through the QAction that addWidget returns; hiding
    // the button itself would not hold, since the toolbar's layout shows it again.
    edits->addWidget(sbSimpleReport)->setVisible(false);
    QToolBar* filters = group({});
    ToolButton17 = button(ActionFilterLineNotch, "ToolButton17");
    ToolButton20 = button(ActionFilterLowPass, "ToolButton20");
    ToolButton21 = button(ActionFilterBaseline, "ToolButton21");
    for (QToolButton* filter : {ToolButton17, ToolButton20, ToolButton21})
        filters->addWidget(filter);
    QToolBar* ecgCommands = group({});
    tbUpdate = button(ActionUpdate, "tbUpdate");
    tbCard = button(ActionCard, "tbCard");
    ecgCommands->addWidget(tbUpdate);
    ecgCommands->addWidget(tbCard);
    // Decided once, when the pane is built, whereas updateView reads the protocol type again at
    // each update.
    ecgCommands->setVisible(study->getProtocol()->getType() == kEcgProtocol);
    QToolBar* headings = group({});
    auto* headingLabel = new QLabel("   Encabezado: ", this);
    headingLabel->setObjectName("Label1");
    headings->addWidget(headingLabel);
    cbHeadings = new QComboBox(this);
    cbHeadings->setObjectName("cbHeadings");
    cbHeadings->setMinimumContentsLength(24);
    // The width follows the 24 characters set above and not the longest heading, so a long
    // institution name does not widen the toolbar.
    cbHeadings->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes from a choice by the user, even of the row already shown, and not from
    // setCurrentIndex; filling the list in initView therefore writes no configuration.
    connect(cbHeadings, &QComboBox::activated, ActionHeading, &QAction::trigger);
    headings->addWidget(cbHeadings);
    return tools;
}

void TFrameReportView::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    for (QAction* item : {ActionOnePage, ActionPageWidth, ActionZoomOriginal, ActionTwoPages})
        PopupMenu1->addAction(item);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ActionEdit);
    PopupMenu1->addAction(ActionOptions);
    // Kept in a member because updateView hides it and readyErgoReport shows it again.
    popupSeparator2_ = PopupMenu1->addSeparator();
    PopupMenu1->addAction(ActionPrint);
    PopupMenu1->addAction(ActionSave);
    // A scroll area tells where its pages were clicked in its viewport's coordinates.
    frxPreview1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(frxPreview1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(frxPreview1->viewport()->mapToGlobal(at)); });
}

// The keypad plus and minus belong to the zoom while the focus is inside the pane; FrameExit gives
// them back.
void TFrameReportView::FrameEnter()
{
    ActionZoomIn->setShortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    ActionZoomOut->setShortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
}

void TFrameReportView::FrameExit()
{
    ActionZoomIn->setShortcut(QKeySequence());
    ActionZoomOut->setShortcut(QKeySequence());
}

TFormReportProgress& TFrameReportView::progressWindow()
{
    // progress_ is a QPointer, so it turns null if the window is deleted elsewhere and the next
    // call makes a new one. The pane is the parent and deletes it; the two dialogs below work the
    // same way.
    if (!progress_) progress_ = new TFormReportProgress(this);
    return *progress_;
}

TFormReportOptions& TFrameReportView::optionsDialog()
{
    if (!options_) options_ = new TFormReportOptions(this, *ergoDatabase);
    return *options_;
}

TFormReportDataEditor& TFrameReportView::dataEditor()
{
    if (!dataEditor_) dataEditor_ = new TFormReportDataEditor(this);
    return *dataEditor_;
}

// The pages of the last preparation that succeeded. During a new one these are still the old
// pages, which is why printing, saving and mailing go through whenPrepared.
const PreparedReport& TFrameReportView::preparedReport() const
{
    return frxPreview1->report();
}

// Fills the list in the order of the heading table; ActionHeadingExecute uses the row number as an
// index into that table, so sorting or filtering here would pick the wrong heading.
void TFrameReportView::initView()
{
    const QSignalBlocker blocker(cbHeadings);
    cbHeadings->clear();
    for (const Ergo::HeadingData& heading : ergoDatabase->getHeadingTable())
        cbHeadings->addItem(QString::fromStdString(heading.name));
    // Selects the configured institution by its exact name. With no match findText returns -1 and
    // the list shows no selection; with duplicate names the first row is taken.
    cbHeadings->setCurrentIndex(
        cbHeadings->findText(QString::fromStdString(ergoDatabase->readConfig("institution/name")),
                             Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Can be called at any time, also from a command that endPreparation is running. waiting_ is left
// alone here, so queued commands survive the restart.
void TFrameReportView::updateView()
{
    popupSeparator2_->setVisible(false);
    // A running preparation gives way to the new one; what waited for it runs after the new one.
    stepTimer_->stop();
    preparation_.reset();
    // Set before guarded is called, which chooses its failure texts by this flag.
    ecgBranch_ = study->getProtocol()->getType() == kEcgProtocol;
    busy_.emplace();
    const bool readied = guarded([this] { ecgBranch_ ? readyEcgReport() : readyErgoReport(); });
    // Readying failed before a preparation existed, so no timer tick will follow; the clean-up and
    // the queued commands have to be run from here.
    if (!readied) endPreparation();
}

// Returns whether body ran without a failure; callers must not use its results otherwise. Both the
// readying and each step pass through here.
bool TFrameReportView::guarded(const std::function<void()>& body)
{
    return runGuarded("", ecgBranch_ ? kEcgFailure : kStressFailure, [&] {
        try {
            body();
        } catch (...) {
            // The cursor comes back before the failure is shown.
            busy_.reset();
            // Rethrown so that runGuarded deals with the failure; this handler just releases the
            // cursor.
            throw;
        }
    });
}

// The holder is made on the first stress-test report and kept for later ones, with this pane as
// the receiver of its progress and warnings. startPreparation comes last: if setStudy throws, no
// preparation exists and the timer stays stopped.
void TFrameReportView::readyErgoReport()
{
    optionsDialog().setErgoOptionsEnabled(true);
    if (!ergoReport) ergoReport = std::make_unique<TFormErgoReport>(*ergoDatabase, this);
    ActionEdit->setVisible(true);
    popupSeparator2_->setVisible(true);
    currentReport = &ergoReport->activeReport();
    ergoReport->setEventStripAmplitude(ecgAmplitude_);
    ergoReport->setStudy(*study);
    startPreparation(*currentReport, ergoReport->reportTranslator(), ergoReport->reportFormat());
}

void TFrameReportView::readyEcgReport()
{
    optionsDialog().setErgoOptionsEnabled(false);
    if (!ecgReport) ecgReport = std::make_unique<TFormEcgReport>(*ergoDatabase, this);
    currentReport = &ecgReport->activeReport();
    ecgReport->setStudy(*study);
    // The card button's state is read at each readying, so ActionCard's command needs nothing more
    // than updateView.
    ecgReport->setCardPrinted(tbCard->isChecked());
    startPreparation(*currentReport, ecgReport->reportTranslator(), ecgReport->reportFormat());
}

void TFrameReportView::startPreparation(ReportDefinition& definition, const Translator& translator,
                                        const ReportFormat& format)
{
    warnings_.clear();
    preparation_ = std::make_unique<ReportPreparation>(definition, translator, format, localClock());
    // While the report is prepared, so the first zoom to the largest step finds its memory mapped.
    frxPreview1->reservePictures(zoomsteps::kSteps.back());
    // Started once preparation_ is set, since prepareStep uses it without a null check.
    stepTimer_->start();
}

// Does one step per timer tick. If advance returns true, true and false, the first two ticks
// return early and leave the timer running, and the third hands the result to the preview and ends
// the preparation. A step that throws also ends it, but skips the hand-over.
void TFrameReportView::prepareStep()
{
    bool more = false;
    const bool advanced = guarded([&] { more = preparation_->advance(); });
    if (advanced && more) return;
    // A failed preparation leaves the preview with the last pages that were prepared whole.
    if (advanced) {
        frxPreview1->setReport(preparation_->result());
        showPageNumber();
    }
    endPreparation();
}

// Reached after the last step, after a failed step and after a failed readying. The timer, the
// preparation and the cursor are released before messages or commands, because from here on
// isPreparing must answer false: otherwise the queued commands would just queue themselves again.
void TFrameReportView::endPreparation()
{
    stepTimer_->stop();
    preparation_.reset();
    busy_.reset();
    // Tests the pointer instead of calling progressWindow(), which would create a window just to
    // close it.
    if (progress_) progress_->close();
    // Comes before the queued commands, so a filter click still waiting loses its mark here;
    // filterExecute has saved the wanted state beforehand.
    updateFilterChecks();
    // The list is emptied before the messages are shown, so a warning added meanwhile starts a new
    // list instead of changing the one being walked.
    for (const QString& text : std::exchange(warnings_, {}))
        notifier().showMessage(text.toStdString(), MessageType::Warning, MessageButtons::Ok);
    // A command that starts a preparation again leaves the rest waiting for that one, in their order.
    std::vector<std::function<void()>> commands = std::exchange(waiting_, {});
    for (auto command = commands.begin(); command != commands.end(); ++command) {
        if (isPreparing()) {
            // With A, B and C waiting, if A calls updateView then B and C go back to the front of
            // waiting_, ahead of anything queued while A ran. They run in that order when the new
            // preparation ends.
            waiting_.insert(waiting_.begin(), command, commands.end());
            break;
        }
        runCommand(kUnit, "whenPrepared", *command);
    }
}

// Runs the command before returning if nothing is being prepared; otherwise it is kept in order of
// arrival. A queued command runs much later, so it must capture by value, not by reference to the
// caller's locals.
void TFrameReportView::whenPrepared(std::function<void()> command)
{
    if (isPreparing())
        waiting_.push_back(std::move(command));
    else
        command();
}

void TFrameReportView::progressStart(int page)
{
    progressWindow().start(page);
}

void TFrameReportView::progressPage(int page)
{
    progressWindow().setPage(page);
}

// Closes the window if there is one; without a prior progressStart there is nothing to do.
void TFrameReportView::progressStop()
{
    if (progress_) progress_->close();
}

void TFrameReportView::warning(const QString& text)
{
    warnings_.push_back(text);
}

// Just remembers the beat; the report is not prepared again.
void TFrameReportView::setSelectedBeat(int beatId)
{
    if (beatId != selectedBeat_) selectedBeat_ = beatId;
}

void TFrameReportView::print()
{
    whenPrepared([this] {
        // An empty text means there is no failure to show.
        const QString failure =
            ReportPrinting::printWithDialog(preparedReport(), QString::fromStdString(reportName()), this);
        if (!failure.isEmpty()) showError(translated(failure.toStdString()));
    });
}

void TFrameReportView::savePdf()
{
    whenPrepared([this] {
        const auto path = fileDialogs().saveFileName(SaveFileRequest{translated("Guardar informe"),
                                                                     translated("Archivos Adobe PDF (*.pdf)"), "pdf",
                                                                     reportName(), true, reportfiles::savingFolder()});
        // No path means no file was chosen, and nothing is written.
        if (!path) return;
        const QString failure = ReportPdfWriter::write(preparedReport(), QString::fromStdString(*path), "Ostreline");
        if (!failure.isEmpty()) showError(failure.toStdString());
    });
}

// Surname "Gil" and name "Ana" give "Gil Ana - Informe Zozodazavu", with the title translated; a
// patient without either name gives the title alone. safeFileName is applied to the whole, since
// names may hold characters a file name cannot.
std::string TFrameReportView::reportName() const
{
    const std::string patient =
        reportfiles::joinedName({study->getInfo("patient/surname"), study->getInfo("patient/name")});
    return reportfiles::safeFileName(patient.empty() ? translated("Informe Zozodazavu")
                                                     : patient + " - " + translated("Informe Zozodazavu"));
}

// Writes the PDF to the mail folder even when mail is unavailable, so that the user still ends up
// with a file; the reason, empty when mail can be used, is acted on after the writing. A folder
// that cannot be made throws, and runCommand around this call receives it.
void TFrameReportView::ToolButton23Click()
{
    const std::string unavailable = mailClient().whyUnavailable();
    const std::string folder = reportfiles::mailFolder();
    if (!reportfiles::makeFolder(folder))
        throw Exception(translated("No se pudo crear el directorio. No se enviará el mail."));
    // The limit is today's midnight, so earlier reports are cleared and those of today stay,
    // including one a mail program may still be attaching.
    reportfiles::deleteReportsBefore(folder, reportfiles::todaysMidnight(localClock()));
    const std::string path =
        folder + "/" +
        reportfiles::mailFileName(study->getId(), study->getInfo("patient/surname"), study->getInfo("patient/name"));
    const QString failure = ReportPdfWriter::write(preparedReport(), QString::fromStdString(path), "Ostreline");
    if (!failure.isEmpty()) {
        showError(failure.toStdString());
        return;
    }
    if (!unavailable.empty()) {
        Traza::instancia()->imprimir(0, "No se puede enviar el e-mail: " + unavailable);
        const MessageAnswer answer =
            notifier().showMessage(translated("No se puede enviar el informe por e-mail: ") + unavailable + "\n" +
                                       keptAtText(path) + "\n" + translated("¿Desea guardarlo en otra carpeta?"),
                                   MessageType::Confirmation, MessageButtons::YesNo);
        // Yes saves a further copy through the usual dialog; the one in the mail folder stays
        // where it is.
        if (answer == MessageAnswer::Yes) savePdf();
        return;
    }
    // Told after the pane may be gone: it names the file, which stays.
    const auto mailFailed = [path] {
        Traza::instancia()->imprimir(0, "Error al generar e-mail");
        showError(translated("Error al generar e-mail.") + "\n" + keptAtText(path));
    };
    // A refusal at once and a failure reported later lead to the same message through the same
    // handler.
    if (!mailClient().compose("Estudio Ostreline", "Ostreline", path, mailFailed)) mailFailed();
}

// Page 2 of 5 reads "Página 2 de 5", translated; a preview without pages leaves the label empty.
// Called on pageChanged and after a new report is set.
void TFrameReportView::showPageNumber()
{
    const int count = frxPreview1->pageCount();
    lbPages->setText(count == 0 ? QString()
                                : translatedText("Página %1 de %2").arg(frxPreview1->currentPage()).arg(count));
}

void TFrameReportView::zoomBy(bool in)
{
    const double zoom = frxPreview1->zoomFactor();
    // An empty result means there is no further step in that direction, and the zoom stays as it
    // is.
    if (const auto next = in ? zoomsteps::zoomIn(zoom) : zoomsteps::zoomOut(zoom)) frxPreview1->setZoomFactor(*next);
}

// The marks follow the stored options and not the last click. Without report data the three are
// off, and any value other than "true" counts as off.
void TFrameReportView::updateFilterChecks()
{
    TErgoReportData* data = study->getReportData();
    for (const auto& [filter, key] : {std::pair{ActionFilterLineNotch, "filterLineNotch"},
                                      {ActionFilterLowPass, "filterLowPass"},
                                      {ActionFilterBaseline, "filterBaseline"}})
        filter->setChecked(data && std::string(data->getOption(key)) == "true");
}

void TFrameReportView::filterExecute(QAction* filter, const char* key)
{
    // Read now and not inside the queued command, because endPreparation resets the marks first.
    // With "false" stored and a click during a preparation, on is true; the mark is then cleared,
    // and the command still writes "true".
    const bool on = filter->isChecked();
    // The review window prepares the report again once the edit is told.
    whenPrepared([this, on, key] {
        tellEditOutcome(kUnit, edits().edit(StudyAspect::ReportData, [this, on, key] {
            study->getReportData()->setOption(key, on ? "true" : "false");
        }));
    });
}

// The filters are here because switching one edits the report data. The heading is not: it writes
// to the configuration, not to the study.
void TFrameReportView::writeCommandsChanged()
{
    for (QAction* command :
         {ActionEdit, ActionOptions, ActionFilterLineNotch, ActionFilterLowPass, ActionFilterBaseline})
        command->setEnabled(writeCommandsEnabled());
}

void TFrameReportView::ActionHeadingExecute()
{
    const auto& headings = ergoDatabase->getHeadingTable();
    const int index = cbHeadings->currentIndex();
    // The index is -1 when the configured name matched no row, and the table is read anew here, so
    // it may be shorter than the list filled by initView.
    if (index < 0 || index >= static_cast<int>(headings.size())) return;
    const Ergo::HeadingData& heading = headings[index];
    // Same order and same count as kHeadingKeys; the loop is bounded by the keys, so a value
    // missing here would be read past the end.
    const std::string* values[] = {&heading.name, &heading.department, &heading.data0,    &heading.data1,
                                   &heading.logo, &heading.sign,       &heading.printSign};
    for (std::size_t i = 0; i < std::size(kHeadingKeys); ++i)
        ergoDatabase->writeConfig(kHeadingKeys[i], values[i]->c_str());
    // Called directly because the heading is not written through the study's edits, which would
    // otherwise bring the update about.
    updateView();
}

void TFrameReportView::ActionEditExecute()
{
    // The review window prepares the report again once the edit is told.
    TFormReportDataEditor& editor = dataEditor();
    // Handed over at each opening, since the dialog is kept between uses.
    editor.setEdits(edits());
    editor.exec();
}

void TFrameReportView::ActionOptionsExecute()
{
    // The same dialog in which readyErgoReport and readyEcgReport switch the stress-test options
    // on or off, so it matches the report last readied.
    TFormReportOptions& options = optionsDialog();
    options.setEdits(edits());
    options.exec();
}
