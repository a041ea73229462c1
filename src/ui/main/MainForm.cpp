/*
 * Drives the main window: one command table becomes the actions that the menus, button bar and
 * start page share, and each command it lists runs through runMainCommand, after which the
 * actions' states are worked out afresh. Review windows live in the workspace, each showing one
 * study. Some work outlasts its command: a new test stays in newTest_ until its end comes back
 * through the event queue, a classification runs on a BackgroundJob, and requests to refresh
 * results merge into one queued call. The database is made before anything reads it and is
 * destroyed after the workspace.
 */
#include "ui/main/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <span>

#include "classification/classes/BeatClassification.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "classification/classes/TypeLabels.h"
#include "classification/clustering/BeatClassificator.h"
#include "classification/clustering/PostTestClassification.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "platform/Updater.h"
#include "platform/qt/InterfaceLanguage.h"
#include "platform/qt/QtTranslation.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/RecordTexts.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "study/StudyEdits.h"
#include "trace/Traza.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/StudyCaption.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/FormImport.h"
#include "ui/dialogs/FormOpenStudy.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/dialogs/FormStudyOrganizer.h"
#include "ui/main/BackgroundJob.h"
#include "ui/main/ButtonBarIcons.h"
#include "ui/main/ClassificatorProgress.h"
#include "ui/main/FormScreenRes.h"
#include "ui/main/FrameHome.h"
#include "ui/review/ReviewWindow.h"
#include "ui/settings/AboutBox.h"
#include "ui/settings/FormAuxConfig.h"
#include "ui/settings/FormColorCodeConfig.h"
#include "ui/settings/FormControllerConfig.h"
#include "ui/settings/FormFilterConfig.h"
#include "ui/settings/FormInstitutionDataConfig.h"
#include "ui/settings/FormLanguageConfig.h"
#include "ui/settings/FormProtocolEdit.h"
#include "ui/settings/FormSTCalcConfig.h"
#include "ui/settings/FormSourceConfig.h"
#include "ui/settings/FormWorkingUnitsConfig.h"

namespace {

// The commands that act on the active review window.
enum class Needs { nothing, reviewWindow };

constexpr const char* kTitle = "Ostreline Zozodazavu";

}  // namespace

// One row of the command table. A viewKey makes the command a checkable toggle of that view and
// takes precedence over handler. An empty shortcut or hint means none, but neither may be null.
// The triggered connection keeps a reference to its row, so rows must outlive the actions.
struct TMainForm::CommandEntry {
    const char* name;
    const char* caption;
    const char* shortcut;
    const char* hint;
    const char* trace;  // written first; none for "Buscar Actualizaciones"
    Needs needs = Needs::nothing;
    const char* viewKey = nullptr;
    void (TMainForm::*handler)() = nullptr;  // none: the command's window comes with a later dialog
};

namespace {

// The eleven information keys of the study that the study data dialog edits: from the age to the comments.
static_assert(std::string_view(kStudyTexts[9].infoKey) == "patient/age" &&
              std::string_view(kStudyTexts[19].infoKey) == "comments");
std::span<const RecordText<Ergo::StudyData>> editedStudyTexts()
{
    // Takes rows 9 to 19. The assertion above checks both ends at compile time, so a row added to
    // the table before them stops the build instead of quietly shifting the fields.
    return std::span(kStudyTexts).subspan(9, 11);
}

void trace(const std::string& line)
{
    Traza::instancia()->imprimir(0, line);
}

// A run-long settings dialog, modally; none in a run that made no such window.
void showSettings(QDialog* dialog)
{
    if (dialog) dialog->exec();
}

// A label is refused when any type holds it already, the type itself included: a type that has it keeps it.
void setTypeLabel(int type, const std::string& label)
{
    // The labels belong to the class and not to a window, so a second main window in the same
    // process meets those already set. A type without a label makes the lookup throw, which leads
    // on to the set below.
    try {
        if (label == TBeatClassification::getBasicTypeLabel(type)) return;
    } catch (const Exception&) {
        // No label yet.
    }
    TBeatClassification::setBasicTypeLabel(type, label.c_str());
}

// The keys of the file commands outside Spanish: the platform's usual ones, the organizer leaving Ctrl+O to
// Open. Spanish keeps the program's own (Abrir Ctrl+A, Guardar Ctrl+G, Imprimir Ctrl+I, Organizador Ctrl+O).
QList<QKeySequence> usualKeys(const QString& command)
{
    if (command == "FileOpen") return QKeySequence::keyBindings(QKeySequence::Open);
    if (command == "FileSaveReport") return QKeySequence::keyBindings(QKeySequence::Save);
    if (command == "FilePrintReport") return QKeySequence::keyBindings(QKeySequence::Print);
    if (command == "FileOrganizer") return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)};
    // An empty list tells applyMenuKeys to leave the command's table key alone in every language.
    return {};
}

}  // namespace

// The order of the steps matters. Missing services get their defaults first, then the database is
// opened and the language read from it, then the widgets, actions, menus and button bar are made.
// FormCreate translates what exists by then, and updateActions needs both the actions and the
// database.
TMainForm::TMainForm(MainFormServices services) : services_(std::move(services))
{
    setObjectName("MainForm");
    setWindowTitle(kTitle);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setWindowIcon(buttonBarIcon("ShowECG"));
    // Static because services_ keeps its address after the constructor has returned.
    static const RunLongWindows noWindows;
    if (!services_.windows) services_.windows = &noWindows;
    // Settled before the transport factory below, which takes its own copy of the folder.
    if (services_.programFolder.empty()) services_.programFolder = QCoreApplication::applicationDirPath().toStdString();
    if (!services_.openDocument)
        services_.openDocument = [](const std::string& path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        };
    NewTestSeams& newTest = services_.newTest;
    if (!newTest.makeTransport)
        newTest.makeTransport = [folder = services_.programFolder](const std::string& source) {
            return makeUnitTransport(source, folder);
        };
    // Holds the pointer and not the image, so derivationImage is read each time a runner is made.
    if (!newTest.makeRunner)
        newTest.makeRunner = [windows = services_.windows] {
            return makeLiveWindowRunner(SessionWindows{windows->derivationImage});
        };
    if (!newTest.classify)
        newTest.classify = [](TSignal& recording, TBeatList& beats, TBeatClassification& classification, bool cluster,
                              IBeatClassificatorObserver* observer) {
            classifyRecordedBeats(recording, beats, classification, cluster, observer);
        };

    database_ = std::make_unique<TVclErgoDatabase>();
    // Other code, such as the dialogs, reaches the database through this global, while database_
    // owns it.
    ergoDatabase = database_.get();
    // At most 31 characters of the setting count. Taking them from position 0 is valid for an
    // empty setting too, and an empty language means the system's own.
    language_ = ergoDatabase->readConfig("language/application").substr(0, 31);

    workspace = new QMdiArea(this);
    workspace->setObjectName("workspace");
    setCentralWidget(workspace);
    // A plain child of the viewport and not a sub-window, so it does not appear in subWindowList
    // and the workspace does not lay it out; eventFilter sizes it.
    FrameHome = new TFrameHome(workspace->viewport());
    panelClassificationProgress = new QFrame(workspace->viewport());
    panelClassificationProgress->setObjectName("panelClassificationProgress");
    panelClassificationProgress->setFrameShape(QFrame::StyledPanel);
    panelClassificationProgress->setAutoFillBackground(true);
    panelClassificationProgress->setFixedSize(229, 57);
    lbClassificationStage = new QLabel("Clasificando...", panelClassificationProgress);
    lbClassificationStage->setObjectName("lbClassificationStage");
    progressClassification = new QProgressBar(panelClassificationProgress);
    progressClassification->setObjectName("progressClassification");
    auto* progressLayout = new QVBoxLayout(panelClassificationProgress);
    progressLayout->addWidget(lbClassificationStage);
    progressLayout->addWidget(progressClassification);
    panelClassificationProgress->hide();
    // Installed only now because eventFilter uses both FrameHome and the progress panel as soon as
    // the viewport is resized.
    workspace->viewport()->installEventFilter(this);
    panelClassificationProgress->installEventFilter(this);
    statusBar()->setObjectName("StatusBar");

    createActions();
    createMenus();
    createButtonBar();
    // Needs the finished actions: action returns null for a name not yet added, and bind would
    // dereference it.
    FrameHome->bind(action("FileNew"), action("FileOpen"), action("FileOrganizer"), action("FileExit"));
    connect(workspace, &QMdiArea::subWindowActivated, this, [this] {
        updateActions();
        updateHomePage();
    });
    FormCreate();
    updateActions();
    updateHomePage();
    setWindowState(Qt::WindowMaximized);
}

TMainForm::~TMainForm()
{
    // Every review window closes its study before the database goes.
    workspace->closeAllSubWindows();
    // The workspace's children are deleted after it has stopped being a scroll area: the filter must not look at
    // its viewport then.
    workspace->viewport()->removeEventFilter(this);
    panelClassificationProgress->removeEventFilter(this);
    // Deleted by hand because QObject deletes children only after this body has ended, and by then
    // the database would be gone while review windows might still use it.
    delete workspace;
    // If the global points to another database by now it is left alone; otherwise it is cleared so
    // that nobody follows a pointer to the one destroyed next.
    if (ergoDatabase == database_.get()) ergoDatabase = nullptr;
    database_.reset();
}

void TMainForm::createActions()
{
    // Static storage is needed, since each action's connection refers to its row for as long as
    // the action lives. As an example of the path, F3 triggers ShowECG, whose row has the view key
    // "ecg", so runMainCommand calls toggleView with "ecg" and no handler is involved.
    static const CommandEntry commands[] = {
        {"FileNew", "&Nuevo estudio", "Ctrl+N", "Nuevo estudio|Inicia un nuevo estudio de zozodazavu",
         "Click en fmain.Nuevo estudio", Needs::nothing, nullptr, &TMainForm::FileNewExecute},
        {"FileOpen", "&Abrir estudio", "Ctrl+A", "Abrir estudio|Abre un estudio existente para revisión/edición",
         "Click en fMain.Abrir Estudio", Needs::nothing, nullptr, &TMainForm::FileOpenExecute},
        {"FileClose", "&Cerrar estudio", "", "Cerrar estudio|Cierra el estudio corriente",
         "Click en fMain.Cerra Estudio", Needs::reviewWindow, nullptr, &TMainForm::closeActiveReviewWindow},
        {"FileSaveReport", "&Guardar informe", "Ctrl+G",
         "Guardar informe|Guarda el informe correspondiente al estudio en un archivo", "Click en fMain.Guardar informe",
         Needs::reviewWindow, nullptr, &TMainForm::FileSaveReportExecute},
        {"FilePrintReport", "&Imprimir informe", "Ctrl+I",
         "Imprimir informe|Imprime el informe correspondiente al estudio", "Click en fMain.Imprimir informe",
         Needs::reviewWindow, nullptr, &TMainForm::FilePrintReportExecute},
        {"FileOrganizer", "&Organizador de estudios...", "Ctrl+O",
         "Organizador de estudios|Permite archivar estudios, recuperar estudios archivados y eliminar estudios del "
         "sistema",
         "Click en fMain.Organizador de estudios", Needs::nothing, nullptr, &TMainForm::FileOrganizerExecute},
        {"FileCopyAndLoad", "Importar desde Carpeta...", "", "", "Click en fMain.Importar desde carpeta",
         Needs::nothing, nullptr, &TMainForm::FileCopyAndLoadExecute},
        {"FileExit", "Salir", "", "Salir|Salir de la aplicación", "Click en fmain.Salir", Needs::nothing, nullptr,
         &TMainForm::FileExitExecute},
        {"StudyData", "Datos del estudio...", "F2", "Datos del estudio|Revisar/modificar los datos del estudio",
         "Click en fMain.Datos del estudio", Needs::reviewWindow, nullptr, &TMainForm::StudyDataExecute},
        {"RiskFactor", "Factores de Riesgo...", "", "Factores de Riesgo|Revisar/modificar factores de riesgo",
         "Click en fMain.Datos del estudio", Needs::reviewWindow, nullptr, &TMainForm::RiskFactorExecute},
        {"ShowECG", "ECG", "F3", "ECG|Ver el electrocardiograma", "Click en fMain.ECG", Needs::reviewWindow, "ecg"},
        {"ShowData", "Datos del latido", "F4", "Datos del latido|Ver información del latido seleccionado",
         "Click en fMain.Datos del latido", Needs::reviewWindow, "data"},
        {"ShowCompressedECG", "ECG comprimido", "",
         "ECG comprimido|Ver el ECG en formato comprimido (\"full disclosure\")", "Click en fMain.ECG comprimido",
         Needs::reviewWindow, "compressedEcg"},
        {"ShowClassification", "Morfologías", "", "Morfologías|Ver los latidos agrupados según sus características",
         "Click en fMain.Morfologias", Needs::reviewWindow, "classification"},
        {"ShowArrhythmia", "Arritmias", "", "Arritmias|Ver los eventos de arritmia encontrados en el estudio",
         "Click en fMain.Arritmias", Needs::reviewWindow, "arrhythmia"},
        {"ShowAverages", "Latidos promediados", "", "Latidos promediados|Ver los latidos promediados de cada etapa ",
         "Click en fMain.Latidos promediados", Needs::reviewWindow, "averages"},
        {"ShowGraphics", "Gráficos", "", "Gráficos|Ver las tendencias e histogramas de los resultados del estudio",
         "Click en fMain.Gráficos", Needs::reviewWindow, "graphics"},
        {"ShowTables", "Tablas", "", "Tablas|Ver tablas de resultados del estudio", "Click en fMain.Tablas",
         Needs::reviewWindow, "tables"},
        {"ShowEvents", "Eventos", "", "Eventos|Ver los eventos ocurridos durante el estudio", "Click en fMain.Eventos",
         Needs::reviewWindow, "events"},
        {"ShowConclusion", "Conclusiones del estudio", "",
         "Conclusiones del estudio|Editar las conclusiones del estudio", "Click en fMain.Conclusiones del estudio",
         Needs::reviewWindow, "conclusion"},
        {"ShowReport", "Informe", "F9", "Informe|Ver presentación preliminar del informe", "Click en fMain.Informe",
         Needs::reviewWindow, "report"},
        {"ConfigProtocols", "Protocolos...", "", "Tabla de protocolos|Modificar la tabla de protocolos",
         "Click en fMain.Protocolos", Needs::nothing, nullptr, &TMainForm::ConfigProtocolsExecute},
        {"ConfigWorkingUnits", "Unidades de trabajo...", "",
         "Unidades de trabajo|Modificar las unidades de trabajo del sistema", "Click en fMain.Unidades de trabajo",
         Needs::nothing, nullptr, &TMainForm::ConfigWorkingUnitsExecute},
        {"ConfigInstitutionData", "Datos institucionales...", "",
         "Datos institucionales|Modificar los datos institucionales que aparecen en el informe",
         "Click en fMain.Datos institucionales", Needs::nothing, nullptr, &TMainForm::ConfigInstitutionDataExecute},
        {"ConfigRecordingSource", "Dispositivo de adquisición...", "",
         "Dispositivo de adquisición|Modificar el dispositivo de adquisición del ECG",
         "Click en fMain.Dispositivo de adquisición", Needs::nothing, nullptr,
         &TMainForm::ConfigRecordingSourceExecute},
        {"ConfigController", "Equipo de zozodazavu...", "",
         "Equipo de zozodazavu|Modificar el tipo de ergómetro/cinta conectado a la PC",
         "Click en fMain.Equipo de zozodazavu", Needs::nothing, nullptr, &TMainForm::ConfigControllerExecute},
        {"ConfigFilter", "Filtros de ECG...", "",
         "Filtros de ECG|Modificar los filtros de adquisición y visualización del ECG", "Click en fMain.Filtros de ECG",
         Needs::nothing, nullptr, &TMainForm::ConfigFilterExecute},
        {"ConfigSTCalc", "Cálculo de parámetros ST...", "",
         "Cálculo de parámetros ST|Modificar el método de cálculo de nivel y pendiente ST",
         "Click en fMain.calculo de parametros ST", Needs::nothing, nullptr, &TMainForm::ConfigSTCalcExecute},
        {"ConfigColorCode", "Colores de latidos...", "",
         "Colores de latidos|Modificar la asignación de colores a latidos según tipo",
         "Click en fMain.Colores de latidos", Needs::nothing, nullptr, &TMainForm::ConfigColorCodeExecute},
        {"ConfigLanguage", "Lenguaje...", "", "Lenguaje|Modificar el lenguaje de la aplicación o del informe",
         "Click en fMain.Lenguaje", Needs::nothing, nullptr, &TMainForm::ConfigLanguageExecute},
        {"HelpContents", "&Contenido", "F1", "Contenido|Contenido de la ayuda", "Click en fMain.Ayuda, contenido",
         Needs::nothing, nullptr, &TMainForm::HelpContentsExecute},
        {"HelpCheckUpdates", "Buscar Actualizaciones", "", "Buscar Actualizaciones online en la página de Ostreline",
         nullptr, Needs::nothing, nullptr, &TMainForm::checkUpdates},
        {"HelpAbout", "&Acerca de...", "", "Acerca de...|Información de la aplicación", "Click en fMain.Acerca de",
         Needs::nothing, nullptr, &TMainForm::HelpAboutExecute},
    };
    for (const CommandEntry& command : commands)
        addCommand(command);

    static const char* const referenceTables[] = {
        "Convenios...",           "Médicos responsables...",   "Médicos Solicitantes...",
        "Indicaciones/motivo...", "Medicación/tratamiento...", "Observaciones..."};
    // The tag is the index into the list of tables in editReferenceTable, so both arrays must keep
    // the same order: tag 1 is "Médicos responsables..." here and getDoctorsTable there.
    for (int tag = 0; tag < 6; ++tag) {
        auto* item = new QAction(referenceTables[tag], this);
        item->setObjectName(QString("ReferenceTable%1").arg(tag));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, item] {
            trace("Click en fMain.Tablas de referencias");
            runCommand("TMainForm", "Convenios1Click", [this, item] { editReferenceTable(item); });
        });
        actions_[item->objectName()] = item;
    }

    auto* index = new QAction("&Índice", this);
    index->setObjectName("HelpIndex");
    index->setEnabled(false);
    actions_["HelpIndex"] = index;

    auto* tile = new QAction("Distribución Horizontal", this);
    tile->setObjectName("WindowTileHorizontal");
    connect(tile, &QAction::triggered, this,
            [this] { runCommand("TMainForm", "WindowTileHorizontal", [this] { tileHorizontally(); }); });
    actions_["WindowTileHorizontal"] = tile;

    auto* autoUpdate = new QAction("Actualizar resultados automáticamente", this);
    autoUpdate->setObjectName("ConfigAutoUpdateResults");
    autoUpdate->setCheckable(true);
    autoUpdate->setChecked(true);
    setHint(autoUpdate,
            "Actualizar resultados automáticamente|Actualizar los resultados del estudio automáticamente "
            "al cambiar vistas o editar");
    actions_["ConfigAutoUpdateResults"] = autoUpdate;
}

QAction* TMainForm::addCommand(const CommandEntry& command)
{
    auto* item = new QAction(command.caption, this);
    item->setObjectName(command.name);
    item->setShortcut(QKeySequence(command.shortcut));
    // The table's key is kept aside because applyMenuKeys replaces the shortcut in other languages
    // and has to bring this one back for Spanish.
    item->setProperty("ownKey", QKeySequence(command.shortcut));
    if (*command.hint) setHint(item, command.hint);
    if (command.viewKey) {
        item->setCheckable(true);
        // Lets updateActions find the view behind an action and set its tick from the view's real
        // state.
        viewKeys_[command.name] = command.viewKey;
    }
    item->setProperty("needsReviewWindow", command.needs == Needs::reviewWindow);
    // The tick follows the view, never the click: the handler decides from the state before it.
    connect(item, &QAction::triggered, this, [this, &command] { runMainCommand(command); });
    actions_[command.name] = item;
    return item;
}

// The common road of the commands in the table: refuse while a new test runs, trace, run inside
// the command boundary, then bring the actions and results up to date. The name given to the
// boundary is built from the row, so "FileOpen" is reported as "FileOpenExecute".
void TMainForm::runMainCommand(const CommandEntry& command)
{
    // One road at a time: the new test holds its study and the screen until it has ended.
    if (newTest_) return;
    if (command.trace) trace(command.trace);
    // A modal dialog opened by the command runs its own event loop, so a queued refreshResults can
    // arrive in the middle of it; it returns at once while this count is above zero. A count and
    // not a flag, so that an inner run ending does not release the outer one.
    ++runningCommands_;
    runCommand("TMainForm", (std::string(command.name) + "Execute").c_str(), [&] {
        if (command.viewKey)
            toggleView(command.viewKey);
        else if (command.handler)
            (this->*command.handler)();
    });
    // Lowered by hand and not by a scope guard, so this relies on runCommand keeping in what the
    // command throws. It comes before the refresh is queued, which would otherwise be turned away
    // if it ran while the count was still raised.
    --runningCommands_;
    updateActions();
    queueResultsRefresh();
}

void TMainForm::createMenus()
{
    // Adds actions by name, with "-" standing for a separator. The names must already be in
    // actions_, so createActions has to run before this method.
    const auto addActions = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (*name == '-')
                menu->addSeparator();
            else
                menu->addAction(action(name));
        }
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* file = bar->addMenu("&Archivo");
    file->setObjectName("menuFile");
    addActions(file, {"FileNew", "FileOpen", "FileClose", "-", "FileSaveReport", "FilePrintReport", "-",
                      "FileOrganizer", "FileCopyAndLoad", "-", "FileExit"});
    QMenu* study = bar->addMenu("Estudio");
    study->setObjectName("menuStudy");
    addActions(study, {"StudyData", "RiskFactor"});
    QMenu* view = bar->addMenu("&Ver");
    view->setObjectName("menuView");
    addActions(view, {"ShowECG", "ShowData", "-", "ShowCompressedECG", "ShowClassification", "ShowArrhythmia",
                      "ShowAverages", "ShowGraphics", "ShowTables", "ShowEvents", "ShowConclusion", "-", "ShowReport",
                      "-", "WindowTileHorizontal"});
    QMenu* config = bar->addMenu("Configurar");
    config->setObjectName("menuConfig");
    addActions(config, {"ConfigProtocols", "ConfigWorkingUnits", "ConfigInstitutionData", "ConfigRecordingSource",
                        "ConfigController", "ConfigFilter", "ConfigSTCalc", "ConfigColorCode", "ConfigLanguage"});
    QMenu* tables = config->addMenu("Tablas de Referencias");
    tables->setObjectName("menuReferenceTables");
    addActions(tables, {"ReferenceTable0", "ReferenceTable1", "ReferenceTable2", "ReferenceTable3", "ReferenceTable4",
                        "ReferenceTable5"});
    QMenu* help = bar->addMenu("A&yuda");
    help->setObjectName("menuHelp");
    addActions(help, {"HelpContents", "HelpCheckUpdates", "HelpIndex", "HelpAbout"});
}

void TMainForm::createButtonBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName("sPanel1");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(32, 32));
    for (const char* name :
         {"ShowECG", "ShowData", "ShowCompressedECG", "ShowClassification", "ShowArrhythmia", "ShowAverages",
          "ShowGraphics", "ShowTables", "ShowEvents", "ShowConclusion", "ShowReport", "StudyData"}) {
        QAction* command = action(name);
        command->setIcon(buttonBarIcon(name));
        auto* button = new QToolButton(bar);
        button->setObjectName(QString("bt") + name);
        // From here the button follows the action's icon, tick and enabled state, so updateActions
        // has no need to know the buttons.
        button->setDefaultAction(command);
        button->setFixedSize(44, 40);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, bar);
}

void TMainForm::FormCreate()
{
    // A stored language wins over the system's. This comes first because the labels below are
    // translated with the catalogues it loads.
    applyLanguage(language_.empty() ? userInterfaceLanguage(QLocale::system()) : language_);
    for (int type = 0; type <= 4; ++type)
        setTypeLabel(type, translateTypeLabel(type));
    TBeatClassificator::setRRSubtypeLabels(translated("RR indeterminado").c_str(), translated("RR prematuro").c_str(),
                                           translated("RR compensatorio").c_str(), translated("RR normal").c_str());
}

// Used at start and after the language dialog. The catalogues are switched first, since the texts
// set afterwards come from them. Qt's texts and the menu keys follow the language the translator
// reports, not the argument.
void TMainForm::applyLanguage(const std::string& language)
{
    // A damaged catalogue is left out: its texts stay Spanish and the run goes on.
    for (const std::string& domain : applicationTranslator().setLanguage(language))
        trace("No se pudo cargar el catálogo de traducción '" + domain + "' del lenguaje '" + language + "'");
    // Qt's own dialogs (the save dialog's lists, buttons and questions) speak the same language.
    useQtTranslation(applicationTranslator().language());
    retranslateWidgets(this);
    applyMenuKeys(applicationTranslator().language());
    update();
}

// Switches the file commands between the program's own keys and the platform's usual ones. In
// Spanish, FileOpen has Ctrl+A and the organizer Ctrl+O; elsewhere Open takes its usual key and
// the organizer moves to Ctrl+Shift+O. Both have to change together, because Qt triggers neither
// of two enabled actions that share a key in the same window.
void TMainForm::applyMenuKeys(const std::string& language)
{
    // A prefix test, so a regional form such as "es_AR" counts as Spanish too.
    const bool spanish = language.starts_with("es");
    for (const auto& [name, item] : actions_) {
        const QList<QKeySequence> usual = usualKeys(name);
        if (!usual.isEmpty())
            item->setShortcuts(spanish ? QList{item->property("ownKey").value<QKeySequence>()} : usual);
    }
}

// Builds the manual's path from the folder, the language and a file name that is itself
// translated. With the folder "/opt/app" and the language "en" it begins "/opt/app/locale/en/".
// The file may be missing; HelpContentsExecute checks for that.
std::string TMainForm::helpFile() const
{
    const std::string language = language_.empty() ? userInterfaceLanguage(QLocale::system()) : language_;
    return services_.programFolder + "/locale/" + language + "/" +
           translated("Manual de Usuario Ostreline Zurozidavo.pdf");
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for example when the window is restored from minimised, but the
    // start-up messages belong to the first one only.
    if (shown) return;
    shown = true;
    // After the window is on screen, so the warning is centred over it.
    QTimer::singleShot(0, this, [this] { runCommand("TMainForm", "FormShow", [this] { FormShow(); }); });
}

void TMainForm::FormShow()
{
    // An empty reason means the folder can be written, and nothing is said.
    if (const std::string readOnly = ergoDatabase->getReadOnlyReason(); !readOnly.empty()) {
        trace("The data folder is read-only: " + readOnly);
        notifier().showMessage(filledIn(translated("El programa trabaja sólo para lectura: %s. Los estudios se abren "
                                                   "sólo para lectura, y no se pueden hacer pruebas nuevas ni "
                                                   "importar o eliminar estudios."),
                                        {readOnly}),
                               MessageType::Warning, MessageButtons::Ok);
    }
    const bool warned = ergoDatabase->readConfigFlag("show/resWarning");
    // The constructor gives screenSize no default, so whoever creates the window has to supply it.
    const QSize screen = services_.screenSize();
    // One short side is enough: 1000 x 768 brings the warning, 1024 x 600 does not.
    if ((screen.width() < 1024 || screen.height() < 600) && !warned && services_.windows->screenRes)
        services_.windows->screenRes->exec();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (newTest_) {
        // Carried out once the test has ended: a test being recorded ends now, saved, without a question.
        closeHeld_ = true;
        newTest_->terminate();
        // Refused for now. When the test has ended, newTestEnded finds closeHeld_ set and calls
        // close again, which then gets past this branch.
        event->ignore();
        return;
    }
    // Every window is tried, so each study that can be written is, and each
    // one that cannot is told by its window (traced, when the run ends).
    bool allClosed = true;
    // The list is a copy, so windows may leave the workspace while it is walked. It is walked from
    // the back, so the window created last closes first.
    const QList<QMdiSubWindow*> windows = workspace->subWindowList();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        // Has to be told before its close, so that the window already knows while closing that the
        // run is ending.
        if (auto* review = qobject_cast<ReviewWindow*>((*window)->widget()); review && closingForGood_)
            review->endWithTheRun();
        // The call stands left of the && so that it is made for every window. The other way round,
        // the first refusal would short-circuit the rest and their studies would not be closed.
        allClosed = (*window)->close() && allClosed;
    }
    if (allClosed || closingForGood_)
        event->accept();
    else
        event->ignore();
}

void TMainForm::closeForGood()
{
    // Never reset, so a close held back by a running test is still for good when newTestEnded
    // repeats it. A window's refusal then no longer keeps the main window open.
    closingForGood_ = true;
    close();
}

// Does by hand what no layout does for the two plain children of the viewport: the start page
// fills it and the progress panel stays in its middle. The events are only watched and go on to
// the base class.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == workspace->viewport() && event->type() == QEvent::Resize) {
        FrameHome->setGeometry(workspace->viewport()->rect());
        // Starts from the panel's size at the origin and moves its centre. In a viewport of 1000 x
        // 600 the 229 x 57 panel lands at (385, 271).
        QRect progress = panelClassificationProgress->rect();
        progress.moveCenter(workspace->viewport()->rect().center());
        panelClassificationProgress->move(progress.topLeft());
    } else if (watched == panelClassificationProgress &&
               (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // The hidden state has already changed when these events arrive, so updateHomePage reads
        // the new one.
        updateHomePage();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Gives null for an unknown name. Callers that use the result straight away depend on
// createActions having added that name.
QAction* TMainForm::action(const QString& name) const
{
    const auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

ReviewWindow* TMainForm::activeReviewWindow() const
{
    // The current sub-window and not the active one, because it is still known while another
    // application has the focus. The cast gives null for a sub-window that holds something other
    // than a review window.
    QMdiSubWindow* current = workspace->currentSubWindow();
    return current ? qobject_cast<ReviewWindow*>(current->widget()) : nullptr;
}

// Hides the view if it is shown and shows it if not, going by the window's state and not by the
// action's tick, which the click has already flipped.
void TMainForm::toggleView(const std::string& key)
{
    ReviewWindow* window = activeReviewWindow();
    if (!window) return;
    if (window->isViewVisible(key)) {
        window->hideView(key);
        return;
    }
    // The report alone is brought up to date before it appears, so that it is not shown with old
    // results. If the analysis throws, the view stays hidden.
    if (key == "report" && window->getStudy()->needsAnalysis()) updateAnalysisResults(window->getStudy());
    window->showView(key);
}

// Saving and printing both work through the report view, so a hidden one is analysed if needed and
// opened first. A report already on screen gets the command directly, without a new analysis from
// here.
void TMainForm::reportCommand(const std::string& command)
{
    ReviewWindow* window = activeReviewWindow();
    if (!window) return;
    if (!window->isViewVisible("report")) {
        if (window->getStudy()->needsAnalysis()) updateAnalysisResults(window->getStudy());
        window->showView("report");
    }
    window->doCommand(command);
}

void TMainForm::FileNewExecute()
{
    newTest_ = std::make_unique<NewTest>(*this, *services_.windows, services_.newTest);
    // After the step that ended it has returned.
    connect(newTest_.get(), &NewTest::finished, this, &TMainForm::newTestEnded, Qt::QueuedConnection);
    // Returns at the test's first wait; the rest is carried on by the event loop. Meanwhile
    // newTest_ stays set, which makes runMainCommand turn commands away and closeEvent hold a
    // close back.
    newTest_->start();
    // A road that ended before its first wait frees the window for the next command at once.
    if (newTest_->hasEnded()) newTestEnded();
}

// May be reached twice for one test, directly from FileNewExecute and through the queued signal.
// The second call finds no test, or a newer one still running, and leaves it alone.
void TMainForm::newTestEnded()
{
    if (!newTest_ || !newTest_->hasEnded()) return;
    newTest_.reset();
    updateActions();
    updateHomePage();
    if (!closeHeld_) return;
    // Cleared before the repeated close, and newTest_ is already empty, so closeEvent now goes on
    // to the review windows.
    closeHeld_ = false;
    close();
}

// Starts the classification and returns at once; done is called later on the GUI thread, with the
// failure or with null. The worker holds the bare study pointer, so the study must stay open until
// then. Only one run fits at a time, as its cursor, observer and callback are single members.
void TMainForm::classifyBeats(TErgoStudy* study, std::function<void(std::exception_ptr)> done)
{
    lbClassificationStage->setText(translatedText("Clasificando..."));
    progressClassification->setValue(0);
    panelClassificationProgress->show();
    panelClassificationProgress->raise();
    // The event loop goes on during the work, so the menus and the review windows are switched off
    // to keep the user from editing or closing a study the worker is using.
    menuBar()->setEnabled(false);
    for (QMdiSubWindow* window : workspace->subWindowList())
        window->setEnabled(false);
    classificationCursor_ = std::make_unique<BusyCursor>();
    classificationProgress_ = std::make_unique<TClassificatorProgress>(progressClassification, lbClassificationStage);
    classificationDone_ = std::move(done);
    // Created last because the worker may start at once and reads classificationProgress_. The
    // cluster choice is copied here, on the GUI thread, so a later change of classifyAfterTest_
    // does not reach a run under way.
    classification_ = std::make_unique<BackgroundJob>(
        this,
        [this, study, cluster = classifyAfterTest_] {
            // A study without a signal is not classified, but the job still ends normally and done
            // is still called.
            if (study->getSignal())
                services_.newTest.classify(*study->getSignal(), *study->getBeatList(), *study->getBeatClassification(),
                                           cluster, classificationProgress_.get());
        },
        [this](std::exception_ptr failure) { classificationEnded(failure); });
}

void TMainForm::classificationEnded(std::exception_ptr failure)
{
    // This runs inside the job's own delivery, after its thread has been joined, so the reset does
    // not wait, and the callback being run lives on in the shared Delivery. The job goes before
    // the observer that its worker was using.
    classification_.reset();
    classificationProgress_.reset();
    classificationCursor_.reset();
    panelClassificationProgress->hide();
    menuBar()->setEnabled(true);
    for (QMdiSubWindow* window : workspace->subWindowList())
        window->setEnabled(true);
    // Comes last, when the window is usable again. The member is emptied before the call, so done
    // may itself start another classification and store its own callback.
    std::exchange(classificationDone_, nullptr)(failure);
}

void TMainForm::FileOpenExecute()
{
    if (!services_.windows || !services_.windows->openStudy) return;
    TFormOpenStudy& dialog = *services_.windows->openStudy;
    if (dialog.exec() != QDialog::Accepted) return;
    const int studyId = dialog.selectedStudyId();
    static constexpr GuardTexts kTexts{
        "Error al abrir estudio: ", "Error al abrir estudio: ", "Error no especificado al abrir estudio"};
    runGuarded("", kTexts, [&] {
        // Painted at once and not through the queue, because opening and analysing the study keep
        // the event loop from running and the area the dialog covered would stay stale.
        FrameHome->repaint();
        TErgoStudy* study = ergoDatabase->openStudy(studyId);
        if (!study) throw Exception(numbertext::formatC(translated("No se encontró el estudio %d.").c_str(), studyId));
        try {
            updateAnalysisResults(study);
        } catch (...) {
            // A study left open without a window could not be opened again until the program restarts.
            ergoDatabase->closeStudy(study);
            throw;
        }
        // Outside the try block on purpose: openStudyWindow closes the study itself when it fails,
        // and the handler above would close it a second time.
        openStudyWindow(study);
        trace("Estudio abierto Id:" + numbertext::formatInt(studyId));
    });
}

void TMainForm::FileOrganizerExecute()
{
    if (services_.windows && services_.windows->organizer) services_.windows->organizer->exec();
}

void TMainForm::FileCopyAndLoadExecute()
{
    if (services_.windows && services_.windows->import) services_.windows->import->exec();
}

void TMainForm::FileSaveReportExecute()
{
    reportCommand("saveReport");
}

void TMainForm::FilePrintReportExecute()
{
    reportCommand("printReport");
}

void TMainForm::closeActiveReviewWindow()
{
    workspace->closeActiveSubWindow();
}

void TMainForm::FileExitExecute()
{
    close();
}

void TMainForm::checkUpdates()
{
    if (services_.updater) services_.updater->checkUpdateWithUi();
}

void TMainForm::ConfigControllerExecute()
{
    showSettings(services_.windows->controllerConfig);
}

void TMainForm::ConfigInstitutionDataExecute()
{
    showSettings(services_.windows->institutionDataConfig);
}

void TMainForm::HelpAboutExecute()
{
    showSettings(services_.windows->aboutBox);
}

void TMainForm::ConfigColorCodeExecute()
{
    // A new dialog for every use: it reads the sets and opens its previews each time.
    TFormColorCodeConfig dialog(this);
    dialog.exec();
}

void TMainForm::ConfigFilterExecute()
{
    showSettings(services_.windows->filterConfig);
}

void TMainForm::ConfigRecordingSourceExecute()
{
    showSettings(services_.windows->sourceConfig);
}

void TMainForm::ConfigSTCalcExecute()
{
    showSettings(services_.windows->stCalcConfig);
}

void TMainForm::ConfigProtocolsExecute()
{
    showSettings(services_.windows->protocolEdit);
}

void TMainForm::ConfigWorkingUnitsExecute()
{
    showSettings(services_.windows->workingUnitsConfig);
}

void TMainForm::ConfigLanguageExecute()
{
    showSettings(services_.windows->languageConfig);
    // The setting is read again whatever the dialog did.
    language_ = ergoDatabase->readConfig("language/application").substr(0, 31);
    applyLanguage(language_.empty() ? userInterfaceLanguage(QLocale::system()) : language_);
}

void TMainForm::editReferenceTable(const QAction* item)
{
    // Indexed by the tag, 0 to 5, that createActions stored in the action. The accessor is called
    // on the current ergoDatabase at each use, and the dialog is given a reference to the table.
    static StringList& (TErgoDatabase::*const tables[])() = {
        &TErgoDatabase::getPlansTable,     &TErgoDatabase::getDoctorsTable,    &TErgoDatabase::getRefersTable,
        &TErgoDatabase::getTreatmentTable, &TErgoDatabase::getMedicationTable, &TErgoDatabase::getCommentsTable};
    // The item's caption as shown, without its accelerator and the dots that promise a dialog.
    QString title = item->text().remove('&');
    // Turns "Convenios..." into "Convenios" for the dialog's title.
    if (title.endsWith("...")) title.chop(3);
    TFormAuxConfig dialog(this, title, (ergoDatabase->*tables[item->data().toInt()])());
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        ergoDatabase->saveAuxTables();
    } catch (const Exception& error) {
        // The list keeps the accepted entries; the next save writes them.
        trace("fMain.Error al guardar las tablas de referencia: " + error.message());
        notifier().showMessage(error.message(), MessageType::Error, MessageButtons::Ok);
    }
}

void TMainForm::StudyDataExecute()
{
    editStudyData(false);
}

void TMainForm::RiskFactorExecute()
{
    editStudyData(true);
}

// Serves both study commands, which differ only in the page shown first. The study's data are
// copied into the dialog's records, the user edits those, and the save step writes them back to
// the study as one edit.
void TMainForm::editStudyData(bool riskPage)
{
    ReviewWindow* window = activeReviewWindow();
    TFormStudyData* dialog = services_.windows->studyData;
    if (!window || !dialog) return;
    TErgoStudy* study = window->getStudy();
    dialog->PageControl1->setCurrentWidget(riskPage ? dialog->tsRisks : dialog->tsData);
    // The same dialog is used again and again, so its mode, texts and risk factors are set anew
    // each time, or those of an earlier study would remain.
    dialog->setNewStudyMode(false);
    // A reference into the dialog, not a copy, so the save step below reads what the user has
    // entered by then.
    Ergo::StudyData& record = dialog->studyData();
    record.id = study->getId();
    record.patientId = study->getPatientId();
    // The same table of keys and fields serves for reading here and for writing below, so a field
    // cannot be shown and then left out of the save.
    for (const RecordText<Ergo::StudyData>& text : editedStudyTexts())
        record.*text.field = study->getInfo(text.infoKey);
    record.recordingDateTime = study->getRecordingDateTime();
    record.studyDateTime = study->getStudyDateTime();
    // What the study says of its patient, for a study whose patient record is missing.
    Ergo::PatientData& patient = dialog->patientData();
    patient.id = study->getPatientId();
    for (const RecordText<Ergo::PatientData>& text : kPatientTexts)
        patient.*text.field = study->getInfo(text.infoKey);
    dialog->setRiskFactors(study->getRiskFactors());
    // Kept on the screen until the data are saved or the user gives up; the study's panes follow the edit
    // through the study's edits.
    dialog->execSaving([&] {
        // Can run more than once, since the dialog stays open after a save that failed. Everything
        // is captured by reference, so each attempt takes the dialog's current values.
        return tellEditOutcome("fMain", window->getEdits().edit(StudyAspect::StudyData, [&] {
            study->getRiskFactors() = dialog->getRiskFactors();
            study->setPatientId(record.patientId);
            for (const RecordText<Ergo::StudyData>& text : editedStudyTexts())
                study->setInfo(text.infoKey, (record.*text.field).c_str());
            // Stores at most the first 16 characters; a shorter text passes whole.
            study->setRecordingDateTime(record.recordingDateTime.substr(0, 16).c_str());
            study->setStudyDateTime(record.studyDateTime.substr(0, 16).c_str());
            for (const RecordText<Ergo::PatientData>& text : kPatientTexts)
                study->setInfo(text.infoKey, (patient.*text.field).c_str());
            // Lists from before patients were numbered as their studies: the record under the study's patient
            // number.
            Ergo::PatientData listed;
            // When the two numbers are equal the list is not searched at all, as the && stops
            // there. Otherwise the record is updated only if the list has one under that number.
            if (study->getPatientId() != study->getId() && ergoDatabase->findPatient(study->getPatientId(), listed)) {
                Ergo::PatientData updated = patient;
                // Taken from the study, which received the dialog's patient number a few steps
                // above, so the record updated is the one just found.
                updated.id = study->getPatientId();
                ergoDatabase->updatePatient(updated);
            }
        }));
    });
    // The caption is made from the study's data, so it is built again after the dialog, whichever
    // way that was closed.
    window->setWindowTitle(studyCaption(*study));
}

void TMainForm::HelpContentsExecute()
{
    const std::string file = helpFile();
    // The document is opened only if the file exists, and a viewer that fails to open it leads to
    // the same message as a missing file.
    if (QFileInfo::exists(QString::fromStdString(file)) && services_.openDocument(file)) return;
    notifier().showMessage(filledIn(translated("No se encontró el manual de usuario: %s"), {file}),
                           MessageType::Warning, MessageButtons::Ok);
}

void TMainForm::tileHorizontally()
{
    const QList<QMdiSubWindow*> windows = workspace->subWindowList();
    // Without windows there is nothing to place, and the division below would be by zero.
    if (windows.isEmpty()) return;
    const QRect area = workspace->viewport()->rect();
    // Whole pixels only: three windows in a height of 700 get 233 each, and one pixel stays free
    // at the bottom.
    const int height = area.height() / static_cast<int>(windows.size());
    int top = 0;
    for (QMdiSubWindow* window : windows) {
        // Review windows open maximised, so each is brought back to its normal state before it
        // takes its strip.
        window->showNormal();
        window->setGeometry(0, top, area.width(), height);
        top += height;
    }
}

// Works out the states from scratch and keeps nothing from the last call, so it may be called at
// any time after createActions, as often as needed. The links on the start page follow through the
// actions' changed signal.
void TMainForm::updateActions()
{
    ReviewWindow* window = activeReviewWindow();
    for (const auto& [name, item] : actions_)
        if (item->property("needsReviewWindow").toBool()) item->setEnabled(window != nullptr);
    // Nothing is made, brought in or changed where it could not be written.
    const bool folderWritable = ergoDatabase->getReadOnlyReason().empty();
    action("FileNew")->setEnabled(folderWritable);
    action("FileCopyAndLoad")->setEnabled(folderWritable);
    // Must come after the loop above, which has just enabled these two for any review window; a
    // study open for reading only turns them off again.
    for (const char* edit : {"StudyData", "RiskFactor"})
        action(edit)->setEnabled(window && !window->getStudy()->isReadOnly());
    // A click flips the tick of a checkable action by itself, and this puts it back to what the
    // window shows. Setting a tick emits toggled and not triggered, so no command runs from here.
    for (const auto& [name, key] : viewKeys_)
        action(name)->setChecked(window && window->isViewVisible(key));
    action("WindowTileHorizontal")->setEnabled(!workspace->subWindowList().isEmpty());
}

void TMainForm::repaintHome()
{
    FrameHome->repaint();
}

void TMainForm::updateHomePage()
{
    // Shown only while there is neither a review window nor a classification in progress. Start
    // page, sub-windows and progress panel are siblings in the viewport, so their order is set
    // here: the page at the bottom, the panel on top.
    FrameHome->setVisible(!activeReviewWindow() && panelClassificationProgress->isHidden());
    FrameHome->lower();
    panelClassificationProgress->raise();
}

void TMainForm::watchReviewWindow(ReviewWindow* window)
{
    connect(window, &ReviewWindow::viewsChanged, this, [this] {
        updateActions();
        queueResultsRefresh();
    });
    connect(window, &ReviewWindow::studyBeatsChanged, this, &TMainForm::queueResultsRefresh);
    connect(window, &ReviewWindow::studyResultsChanged, this, &TMainForm::updateActions);
    // The signal comes from the window's destructor. Queued, the update runs once the window is
    // gone, so activeReviewWindow no longer finds it.
    connect(
        window, &QObject::destroyed, this,
        [this] {
            updateActions();
            updateHomePage();
        },
        Qt::QueuedConnection);
}

// Merges requests: however many come before the event loop turns, one call of refreshResults
// follows. A command that shows a view asks through viewsChanged and again at its end, yet one
// refresh is queued.
void TMainForm::queueResultsRefresh()
{
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, &TMainForm::refreshResults, Qt::QueuedConnection);
}

void TMainForm::refreshResults()
{
    // Cleared first, so that a request made during the analysis below queues a new call and is not
    // lost.
    refreshQueued_ = false;
    // A running command queues the refresh again when it ends.
    if (runningCommands_ > 0) return;
    ReviewWindow* window = activeReviewWindow();
    // Only an open arrhythmia view makes the analysis worth running now. Otherwise the study goes
    // on needing it until the report is opened, where toggleView or reportCommand sees to it.
    if (!window || !action("ConfigAutoUpdateResults")->isChecked() || !window->isViewVisible("arrhythmia") ||
        !window->getStudy()->needsAnalysis())
        return;
    ++runningCommands_;
    runCommand("TMainForm", "ShowArrhythmiaUpdate", [&] { updateAnalysisResults(window->getStudy()); });
    // Unlike runMainCommand, no new refresh is queued after this. If the analysis failed and the
    // study still needed it, asking again from here would repeat the failure without end.
    --runningCommands_;
    updateActions();
}

// Runs the analysis on the calling thread and returns when it is done. The busy cursor lives until
// the method is left, whether by return or by a throw.
void TMainForm::updateAnalysisResults(TErgoStudy* study)
{
    BusyCursor busy;
    study->analyze(nullptr);
}

// Takes charge of an open study. If the window cannot be made, the study is closed here and the
// exception goes on to the caller, who must not close it again.
void TMainForm::openStudyWindow(TErgoStudy* study)
{
    const QString caption = studyCaption(*study);
    BusyCursor busy;
    try {
        ReviewWindow* window = services_.makeReviewWindow(study);
        window->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow* frame = workspace->addSubWindow(window);
        // Frame and content are both deleted on close, so a closed study leaves the workspace's
        // list and the destroyed signal reaches watchReviewWindow's connection.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(caption);
        // Connected before the window is shown, so that signals it sends while appearing already
        // update the actions.
        watchReviewWindow(window);
        frame->showMaximized();
        workspace->setActiveSubWindow(frame);
    } catch (...) {
        // Closed here, or the study would stay blocked as open in edition until the program restarts.
        trace("Ocurrio un error al construir TFormStudy");
        ergoDatabase->closeStudy(study);
        throw;
    }
    updateActions();
    updateHomePage();
}
