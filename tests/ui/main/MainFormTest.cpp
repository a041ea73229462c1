// The main window through its actions, the notifier and the trace, with
// review windows that record what they are asked.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <memory>

#include "classification/classes/BeatClassification.h"
#include "classification/clustering/BeatClassificator.h"
#include "display-preview/NewPatientStudy.h"
#include "platform/Exception.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "platform/qt/InterfaceLanguage.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoDatabase.h"
#include "support/BlockedAuxTables.h"
#include "support/EditableStudy.h"
#include "support/ModalRunner.h"
#include "support/ReviewStudy.h"
#include "support/ScriptedNotifier.h"
#include "support/ShownTexts.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/common/SaveFailure.h"
#include "ui/dialogs/FormOpenStudy.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/dialogs/FormStudyOrganizer.h"
#include "ui/dialogs/StudyList.h"
#include "ui/main/FakeReviewWindow.h"
#include "ui/main/FormScreenRes.h"
#include "ui/main/FrameHome.h"
#include "ui/main/MainForm.h"
#include "ui/settings/AboutBox.h"
#include "ui/settings/FormAuxConfig.h"
#include "ui/settings/FormColorCodeConfig.h"
#include "ui/settings/FormControllerConfig.h"
#include "ui/settings/FormControllerTest.h"
#include "ui/settings/FormFilterConfig.h"
#include "ui/settings/FormInstitutionDataConfig.h"
#include "ui/settings/FormLanguageConfig.h"
#include "ui/settings/FormProtocolEdit.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FormSTCalcConfig.h"
#include "ui/settings/FormSourceConfig.h"
#include "ui/settings/FormWorkingUnitsConfig.h"

namespace main_form_test {

namespace {

class MainFormTest : public ::testing::Test {
protected:
    // Stored settings outlive a single test, so the known set is written again before each one. A
    // test that needs another value writes it afterwards and before makeWindow, because the window
    // reads settings such as the language while it is built.
    void SetUp() override { writeWindowTestSettings(); }
    // The translator is shared by the whole process. Without this, a test that ends in English
    // would leave the next ones comparing Spanish captions with English text.
    void TearDown() override { applicationTranslator().setLanguage("es"); }

    // A main window over the temporary data folder, on a screen of the given size.
    std::unique_ptr<TMainForm> makeWindow(QSize screen = {1280, 800})
    {
        // The callbacks read the fixture's flags when they are called, not when the window is
        // built. A test can therefore set failToBuild or openSucceeds after makeWindow and still
        // change what happens next.
        MainFormServices services;
        // Handed over as a pointer, so dialogs put into windows after the main window exists are
        // still found. makeWindow relies on this for screenRes, and addSettingsWindows for the
        // rest.
        services.windows = &windows;
        // The size is captured by value because the callback is called after makeWindow has
        // returned and its parameter is gone.
        services.screenSize = [screen] { return screen; };
        services.programFolder = programFolder.path();
        // The path is recorded before the answer is given, so opened also holds documents whose
        // opening is reported as failed.
        services.openDocument = [this](const std::string& path) {
            opened.push_back(path);
            return openSucceeds;
        };
        // The failure is thrown before made is raised, so a failed build uses up no number: the
        // next window that is built still gets the name it would have had.
        services.makeReviewWindow = [this](TErgoStudy* study) -> ReviewWindow* {
            if (failToBuild) throw Exception("no se pudo construir la ventana");
            auto* window = new FakeReviewWindow(study);
            // Names count up through a test and are not reused after a close: with w1 closed, the
            // next window is w2. The expected trace texts depend on this numbering.
            window->setObjectName(QString("w%1").arg(++made));
            return window;
        };
        auto window = std::make_unique<TMainForm>(std::move(services));
        // Made after the main window because that window is its parent and deletes it. The pointer
        // in windows is left dangling once the main window goes.
        windows.screenRes = new TFormScreenRes(window.get(), screen);
        return window;
    }

    // The configuration dialogs start-up makes, owned by the window.
    void addSettingsWindows(TMainForm& window)
    {
        // Every dialog here is a child of the window, which deletes it; windows merely points at
        // them. Two pairs depend on order: the controller test before the controller
        // configuration, and the stage editor before the protocol editor, since the first of each
        // pair is passed to the second's constructor.
        windows.filterConfig = new TFormFilterConfig(&window);
        windows.languageConfig = new TFormLanguageConfig(&window);
        windows.sourceConfig = new TFormSourceConfig(&window);
        windows.stCalcConfig = new TFormSTCalcConfig(&window);
        windows.workingUnitsConfig = new TFormWorkingUnitsConfig(&window);
        windows.institutionDataConfig = new TFormInstitutionDataConfig(&window);
        windows.aboutBox = new TAboutBox(&window);
        windows.controllerTest = new TFormControllerTest(&window);
        windows.controllerConfig = new TFormControllerConfig(windows.controllerTest, &window);
        windows.protocolStageEdit = new TFormProtocolStageEdit(&window);
        windows.protocolEdit = new TFormProtocolEdit(windows.protocolStageEdit, &window);
    }

    // A study that outlives the test's windows: a review window detaches from its study when it is deleted.
    EditableStudy& newStudy() { return studies.emplace_back(); }

    // Opens the study through the main window's own path and returns the window that became
    // active. The cast relies on the fixture's factory, which makes nothing but FakeReviewWindow.
    // A build failure passes through as an exception, so nothing is returned then.
    FakeReviewWindow* openFake(TMainForm& window, TErgoStudy& study)
    {
        window.openStudyWindow(&study);
        return static_cast<FakeReviewWindow*>(window.activeReviewWindow());
    }

    // Everything the event loop has queued runs, closed windows are deleted.
    static void settle()
    {
        // A plain sendPostedEvents can leave deferred deletions waiting when no event loop is
        // running, so they are asked for by type. The rounds repeat because handling an event or
        // deleting a window may post further events; work that chains deeper than three rounds
        // could remain.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // As the user closes it, by its frame in the workspace.
    static void closeReview(FakeReviewWindow* review)
    {
        // The fake's parent is its frame in the workspace, and closing the frame sends the close
        // event on to the fake. Once the fake accepts, settle deletes it, so the caller's pointer
        // must not be used afterwards.
        review->parentWidget()->close();
        settle();
    }

    // A list, because newStudy hands out references that must stay valid while more studies are
    // added; a vector would move its elements as it grows. As a fixture member it also outlives
    // the windows, which are locals of the tests.
    std::list<EditableStudy> studies;
    RunLongWindows windows;
    // Stands for the folder the program is installed in. It holds no manual until a test creates
    // one under locale/<language>, which is how the missing file case is reached.
    TempFolder programFolder;
    std::vector<std::string> opened;
    bool openSucceeds = true;
    bool failToBuild = false;
    // Number of fake windows built so far in this test; the last one built is named "w" followed
    // by this value.
    int made = 0;
    ScriptedNotifier notifier;
};

// The sixteen commands that need an active review window: five that act on the study or its
// report, and the eleven views. A new view command belongs both here, for being enabled, and in
// kViewKeys, for its tick.
const char* const kReviewCommands[] = {"FileClose",          "FileSaveReport", "FilePrintReport", "StudyData",
                                       "RiskFactor",         "ShowECG",        "ShowData",        "ShowCompressedECG",
                                       "ShowClassification", "ShowArrhythmia", "ShowAverages",    "ShowGraphics",
                                       "ShowTables",         "ShowEvents",     "ShowConclusion",  "ShowReport"};

// Pairs each view command with the key the main window passes to showView and hideView. The tick
// tests translate checked actions into keys through this table and compare them with the set of
// views the fake keeps.
const std::pair<const char*, const char*> kViewKeys[] = {{"ShowECG", "ecg"},
                                                         {"ShowData", "data"},
                                                         {"ShowCompressedECG", "compressedEcg"},
                                                         {"ShowClassification", "classification"},
                                                         {"ShowArrhythmia", "arrhythmia"},
                                                         {"ShowAverages", "averages"},
                                                         {"ShowGraphics", "graphics"},
                                                         {"ShowTables", "tables"},
                                                         {"ShowEvents", "events"},
                                                         {"ShowConclusion", "conclusion"},
                                                         {"ShowReport", "report"}};

}  // namespace

// Walks a table of commands, compares each action's texts and keys, then triggers it and requires
// its trace line to come before anything else the command writes. One window serves all the rows,
// so each command must leave it usable for the next.
TEST_F(MainFormTest, EveryCommandHasItsCaptionShortcutHintsAndTraceLine)
{
    // An empty field does not mean the same in every column. An empty shortcut or status tip is
    // compared as it stands, so the action must have none, while an empty tool tip skips the
    // comparison.
    struct Row {
        const char* name;
        const char* caption;
        const char* shortcut;
        const char* toolTip;
        const char* statusTip;
        const char* trace;
    };
    // Trace texts are compared whole, letter case included, so "fmain." and "fMain." are different
    // expectations. RiskFactor shares the trace line of StudyData, since both open the study data
    // dialog.
    const Row rows[] = {
        {"FileNew", "&Nuevo estudio", "Ctrl+N", "Nuevo estudio", "Inicia un nuevo estudio de zozodazavu",
         "Click en fmain.Nuevo estudio"},
        {"FileOpen", "&Abrir estudio", "Ctrl+A", "Abrir estudio", "Abre un estudio existente para revisión/edición",
         "Click en fMain.Abrir Estudio"},
        {"FileClose", "&Cerrar estudio", "", "Cerrar estudio", "Cierra el estudio corriente",
         "Click en fMain.Cerra Estudio"},
        {"FileSaveReport", "&Guardar informe", "Ctrl+G", "Guardar informe",
         "Guarda el informe correspondiente al estudio en un archivo", "Click en fMain.Guardar informe"},
        {"FilePrintReport", "&Imprimir informe", "Ctrl+I", "Imprimir informe",
         "Imprime el informe correspondiente al estudio", "Click en fMain.Imprimir informe"},
        {"FileOrganizer", "&Organizador de estudios...", "Ctrl+O", "Organizador de estudios",
         "Permite archivar estudios, recuperar estudios archivados y eliminar estudios del sistema",
         "Click en fMain.Organizador de estudios"},
        {"FileCopyAndLoad", "Importar desde Carpeta...", "", "", "", "Click en fMain.Importar desde carpeta"},
        {"FileExit", "Salir", "", "Salir", "Salir de la aplicación", "Click en fmain.Salir"},
        {"StudyData", "Datos del estudio...", "F2", "Datos del estudio", "Revisar/modificar los datos del estudio",
         "Click en fMain.Datos del estudio"},
        {"RiskFactor", "Factores de Riesgo...", "", "Factores de Riesgo", "Revisar/modificar factores de riesgo",
         "Click en fMain.Datos del estudio"},
        {"ShowECG", "ECG", "F3", "ECG", "Ver el electrocardiograma", "Click en fMain.ECG"},
        {"ShowData", "Datos del latido", "F4", "Datos del latido", "Ver información del latido seleccionado",
         "Click en fMain.Datos del latido"},
        {"ShowCompressedECG", "ECG comprimido", "", "ECG comprimido",
         "Ver el ECG en formato comprimido (\"full disclosure\")", "Click en fMain.ECG comprimido"},
        {"ShowClassification", "Morfologías", "", "Morfologías", "Ver los latidos agrupados según sus características",
         "Click en fMain.Morfologias"},
        {"ShowArrhythmia", "Arritmias", "", "Arritmias", "Ver los eventos de arritmia encontrados en el estudio",
         "Click en fMain.Arritmias"},
        {"ShowAverages", "Latidos promediados", "", "Latidos promediados", "Ver los latidos promediados de cada etapa ",
         "Click en fMain.Latidos promediados"},
        {"ShowGraphics", "Gráficos", "", "Gráficos", "Ver las tendencias e histogramas de los resultados del estudio",
         "Click en fMain.Gráficos"},
        {"ShowTables", "Tablas", "", "Tablas", "Ver tablas de resultados del estudio", "Click en fMain.Tablas"},
        {"ShowEvents", "Eventos", "", "Eventos", "Ver los eventos ocurridos durante el estudio",
         "Click en fMain.Eventos"},
        {"ShowConclusion", "Conclusiones del estudio", "", "Conclusiones del estudio",
         "Editar las conclusiones del estudio", "Click en fMain.Conclusiones del estudio"},
        {"ShowReport", "Informe", "F9", "Informe", "Ver presentación preliminar del informe", "Click en fMain.Informe"},
        {"ConfigProtocols", "Protocolos...", "", "Tabla de protocolos", "Modificar la tabla de protocolos",
         "Click en fMain.Protocolos"},
        {"ConfigWorkingUnits", "Unidades de trabajo...", "", "Unidades de trabajo",
         "Modificar las unidades de trabajo del sistema", "Click en fMain.Unidades de trabajo"},
        {"ConfigInstitutionData", "Datos institucionales...", "", "Datos institucionales",
         "Modificar los datos institucionales que aparecen en el informe", "Click en fMain.Datos institucionales"},
        {"ConfigRecordingSource", "Dispositivo de adquisición...", "", "Dispositivo de adquisición",
         "Modificar el dispositivo de adquisición del ECG", "Click en fMain.Dispositivo de adquisición"},
        {"ConfigController", "Equipo de zozodazavu...", "", "Equipo de zozodazavu",
         "Modificar el tipo de ergómetro/cinta conectado a la PC", "Click en fMain.Equipo de zozodazavu"},
        {"ConfigFilter", "Filtros de ECG...", "", "Filtros de ECG",
         "Modificar los filtros de adquisición y visualización del ECG", "Click en fMain.Filtros de ECG"},
        {"ConfigSTCalc", "Cálculo de parámetros ST...", "", "Cálculo de parámetros ST",
         "Modificar el método de cálculo de nivel y pendiente ST", "Click en fMain.calculo de parametros ST"},
        {"ConfigColorCode", "Colores de latidos...", "", "Colores de latidos",
         "Modificar la asignación de colores a latidos según tipo", "Click en fMain.Colores de latidos"},
        {"ConfigLanguage", "Lenguaje...", "", "Lenguaje", "Modificar el lenguaje de la aplicación o del informe",
         "Click en fMain.Lenguaje"},
        {"HelpAbout", "&Acerca de...", "", "Acerca de...", "Información de la aplicación", "Click en fMain.Acerca de"},
        {"ReferenceTable0", "Convenios...", "", "", "", "Click en fMain.Tablas de referencias"},
        {"ReferenceTable5", "Observaciones...", "", "", "", "Click en fMain.Tablas de referencias"},
    };
    auto window = makeWindow();
    EditableStudy& study = newStudy();
    // Without an active review window the review commands are disabled, and triggering a disabled
    // action does nothing, so their rows would find an empty trace.
    openFake(*window, study.study);
    for (const Row& row : rows) {
        QAction* action = window->action(row.name);
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_EQ(action->text(), row.caption) << row.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(row.shortcut)) << row.name;
        // Qt makes a tool tip out of the caption when none was set, so an action without one of
        // its own does not report an empty text that could be compared.
        if (*row.toolTip) {
            EXPECT_EQ(action->toolTip(), row.toolTip) << row.name;
        }
        EXPECT_EQ(action->statusTip(), row.statusTip) << row.name;
        if (std::string(row.name) == "FileExit") continue;  // it closes the window: its own test
        // Created anew for each row, so front() is the first line of this command and not one left
        // by an earlier row.
        TraceLines trace;
        const ModalRunner<QDialog> closesAnyDialog;  // a command's own dialog is cancelled at once
        // A new test without a recording source asks for one first.
        if (std::string(row.name) == "FileNew")
            notifier.expect({"Debe definir el origen de la grabación para poder adquirir la señal.", MessageButtons::Ok,
                             MessageAnswer::Ok, "Atención"});
        action->trigger();
        // Stops the test before front() is read, which is undefined on an empty list.
        ASSERT_FALSE(trace.texts().empty()) << row.name;
        EXPECT_EQ(trace.texts().front(), row.trace) << row.name << ": the trace line comes first";
        // FileSaveReport follows FileClose in the table and would be disabled with no review
        // window, so the same study is opened again under the next window name.
        if (!window->activeReviewWindow()) openFake(*window, study.study);  // "Cerrar estudio" closed it
    }

    TraceLines trace;
    window->action("HelpCheckUpdates")->trigger();
    EXPECT_TRUE(trace.texts().empty()) << "\"Buscar Actualizaciones\" writes no trace line";
    EXPECT_EQ(window->action("HelpCheckUpdates")->statusTip(),
              "Buscar Actualizaciones online en la página de Ostreline");
    EXPECT_FALSE(window->action("HelpIndex")->isEnabled());
    EXPECT_EQ(window->action("HelpContents")->shortcut(), QKeySequence("F1"));
    // Automatic refreshing starts switched on; the arrhythmia test counts on this and later turns
    // it off.
    EXPECT_TRUE(window->action("ConfigAutoUpdateResults")->isChecked());
}

// Pins the order of the menus and of the button bar. Entries are compared by object name and not
// by caption, so a change of wording does not disturb this test but a moved, missing or extra
// command does.
TEST_F(MainFormTest, TheMenusHoldTheirCommandsInOrder)
{
    auto window = makeWindow();
    // Turns a menu into a comparable list: "-" for a separator, the caption in brackets for a
    // submenu, which is looked at no deeper, and the object name for a plain command.
    const auto names = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? "-" : action->menu() ? "[" + action->text() + "]" : action->objectName());
        return list;
    };
    const QList<QAction*> menus = window->menuBar()->actions();
    // Checked with ASSERT because the positions 0 to 4 are read below and would run past a shorter
    // list.
    ASSERT_EQ(menus.size(), 5);
    EXPECT_EQ(menus[0]->text(), "&Archivo");
    EXPECT_EQ(names(menus[0]->menu()),
              QStringList({"FileNew", "FileOpen", "FileClose", "-", "FileSaveReport", "FilePrintReport", "-",
                           "FileOrganizer", "FileCopyAndLoad", "-", "FileExit"}));
    EXPECT_EQ(menus[1]->text(), "Estudio");
    EXPECT_EQ(names(menus[1]->menu()), QStringList({"StudyData", "RiskFactor"}));
    EXPECT_EQ(menus[2]->text(), "&Ver");
    EXPECT_EQ(names(menus[2]->menu()),
              QStringList({"ShowECG", "ShowData", "-", "ShowCompressedECG", "ShowClassification", "ShowArrhythmia",
                           "ShowAverages", "ShowGraphics", "ShowTables", "ShowEvents", "ShowConclusion", "-",
                           "ShowReport", "-", "WindowTileHorizontal"}));
    EXPECT_EQ(menus[3]->text(), "Configurar");
    EXPECT_EQ(names(menus[3]->menu()),
              QStringList({"ConfigProtocols", "ConfigWorkingUnits", "ConfigInstitutionData", "ConfigRecordingSource",
                           "ConfigController", "ConfigFilter", "ConfigSTCalc", "ConfigColorCode", "ConfigLanguage",
                           "[Tablas de Referencias]"}));
    EXPECT_EQ(menus[4]->text(), "A&yuda");
    EXPECT_EQ(names(menus[4]->menu()), QStringList({"HelpContents", "HelpCheckUpdates", "HelpIndex", "HelpAbout"}));

    auto* bar = window->findChild<QWidget*>("sPanel1");
    ASSERT_NE(bar, nullptr);
    QStringList buttons;
    // Direct children only, so buttons nested inside other widgets of the bar are not counted.
    // They are listed in the order of the bar's child list, so the expected names also fix the
    // order in which they were added.
    for (QToolButton* button : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        // A button that is not tied to a command has no object name to compare and is left out of
        // the list.
        if (!button->defaultAction()) continue;
        buttons << button->defaultAction()->objectName();
        EXPECT_EQ(button->size(), QSize(44, 40));
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    }
    EXPECT_EQ(buttons, QStringList({"ShowECG", "ShowData", "ShowCompressedECG", "ShowClassification", "ShowArrhythmia",
                                    "ShowAverages", "ShowGraphics", "ShowTables", "ShowEvents", "ShowConclusion",
                                    "ShowReport", "StudyData"}));
    EXPECT_EQ(window->windowTitle(), "Ostreline Zozodazavu");
    EXPECT_FALSE(window->shown);
    EXPECT_FALSE(window->classifiesAfterTest());
    // Building the window is what the other tests rely on to have this global set before they
    // touch tables, studies or fake review windows.
    EXPECT_NE(ergoDatabase, nullptr);
}

// Follows one review window from opening to closing. The commands must be enabled for exactly that
// time, and the ticks must match the fake's visible set however it changes: by command, by key or
// by the window itself.
TEST_F(MainFormTest, ReviewCommandsAreEnabledExactlyWhileAReviewWindowIsActiveAndViewsTickAsTheyShow)
{
    auto window = makeWindow();
    window->show();
    window->activateWindow();
    // Qt delivers a shortcut to the active window, so the F3 checks mean something only once the
    // window has really been activated.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const char* name : kReviewCommands)
        EXPECT_FALSE(window->action(name)->isEnabled()) << name;
    TraceLines beforeKey;
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_FALSE(beforeKey.has("Click en fMain.ECG")) << "a disabled command's key does nothing";

    // A local declared after the window is destroyed before it, yet a review window detaches from
    // its study when it is deleted. The closeReview further down must therefore run before this
    // test ends.
    EditableStudy study;
    FakeReviewWindow* review = openFake(*window, study.study);
    for (const char* name : kReviewCommands)
        EXPECT_TRUE(window->action(name)->isEnabled()) << name;
    // Reads the ticks afresh on each call and returns them as view keys, so they compare directly
    // with sets such as {"ecg", "data"}.
    const auto ticked = [&] {
        std::set<std::string> keys;
        for (const auto& [name, key] : kViewKeys)
            if (window->action(name)->isChecked()) keys.insert(key);
        return keys;
    };
    // The fake starts with these two views visible and sends no signal for them, so the main
    // window has to read the state when the window opens.
    EXPECT_EQ(ticked(), (std::set<std::string>{"ecg", "data"}));

    for (const auto& [name, key] : kViewKeys) {
        // ECG and beat data start visible, so their first trigger would hide instead of show; F3
        // covers that case below. The report command has its own test, where the analysis before
        // it is checked.
        if (std::string(key) == "ecg" || std::string(key) == "data" || std::string(key) == "report") continue;
        // Each view command is a toggle. For "tables" the first trigger gives {ecg, data, tables}
        // and the second gives {ecg, data} again, which also leaves the set ready for the next
        // key.
        window->action(name)->trigger();
        EXPECT_EQ(ticked(), (std::set<std::string>{"ecg", "data", key})) << key;
        window->action(name)->trigger();
        EXPECT_EQ(ticked(), (std::set<std::string>{"ecg", "data"})) << key;
    }
    TraceLines trace;
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_TRUE(trace.has("ventana w1: hideView ecg")) << "F3 hides the visible ECG";
    EXPECT_EQ(ticked(), (std::set<std::string>{"data"}));
    // Called on the window and not through an action, so viewsChanged is the one way the main
    // window can learn of it. From {data}, left by F3, the set becomes {data, tables}.
    review->showView("tables");  // the window changed its views itself
    EXPECT_EQ(ticked(), (std::set<std::string>{"data", "tables"}));

    // Closed while two views are still ticked, so the last check shows that the ticks are cleared
    // with the window and not merely unchanged.
    closeReview(review);
    for (const char* name : kReviewCommands)
        EXPECT_FALSE(window->action(name)->isEnabled()) << name;
    EXPECT_TRUE(ticked().empty());
}

// The start page gives way to two things, a classification in progress and an active review
// window, and must come back by itself when either one goes.
TEST_F(MainFormTest, TheStartPageShowsOnlyWithoutAnActiveReviewWindowAndWithoutClassification)
{
    auto window = makeWindow();
    window->show();
    EXPECT_TRUE(window->FrameHome->isVisible());
    EXPECT_EQ(window->FrameHome->panel->size(), QSize(500, 375));
    const QPoint centre = window->FrameHome->panel->geometry().center();
    // Centres are whole pixels, so an odd difference between panel and page leaves half a pixel to
    // be rounded away. The allowance of 2 is the sum of both axes, one pixel in each.
    EXPECT_LE((centre - window->FrameHome->rect().center()).manhattanLength(), 2) << "the panel is centred";
    EXPECT_EQ(window->FrameHome->btNew->description(), "Inicia un nuevo estudio de zozodazavu");

    // The test shows nothing but the panel; the start page must react to the panel's visibility on
    // its own, and come back when the panel is hidden.
    window->panelClassificationProgress->show();
    EXPECT_FALSE(window->FrameHome->isVisible());
    EXPECT_EQ(window->panelClassificationProgress->size(), QSize(229, 57));
    EXPECT_EQ(window->lbClassificationStage->text(), "Clasificando...");
    window->panelClassificationProgress->hide();
    EXPECT_TRUE(window->FrameHome->isVisible());

    EditableStudy study;
    FakeReviewWindow* review = openFake(*window, study.study);
    EXPECT_FALSE(window->FrameHome->isVisible());
    closeReview(review);
    EXPECT_TRUE(window->FrameHome->isVisible());

    TraceLines trace;
    QTest::mouseClick(window->FrameHome->btOrganizer, Qt::LeftButton);
    EXPECT_TRUE(trace.has("Click en fMain.Organizador de estudios")) << "the start page's buttons run the commands";
}

// The main window, its start page, its progress panel and the organizer speak the language the user chose.
TEST_F(MainFormTest, EveryTextOfTheWindowItsStartPageAndTheOrganizerIsTheCataloguesOrData)
{
    // Each language gets a window of its own, since the point here is the texts a window is built
    // with; switching the language of a living window is tested separately.
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        // Written before makeWindow, which reads the language while the window is built.
        SettingsStore().writeConfig("language/application", language);
        auto window = makeWindow();
        windows.organizer = new TFormStudyOrganizer(window.get());
        window->show();
        EXPECT_EQ(uncataloguedTexts(*window, language), std::vector<std::string>{});
        // The organizer is deleted with its window at the end of this round. Clearing the pointers
        // keeps the next round's window from finding a dialog that no longer exists.
        windows = {};
    }
}

// Checks a fixed chain: bring stale results up to date, show the report, then run the command.
// Each step is left out when it has nothing to do, so the exact trace depends on the state before
// the click.
TEST_F(MainFormTest, ShowReportAndSaveReportAnalyseFirstThenShowTheReportThenRunTheCommand)
{
    auto window = makeWindow();
    EditableStudy& study = newStudy();
    openFake(*window, study.study);
    study.editBeat(1);
    // Guards the premise: if the edit had not made the results stale, the analysis line expected
    // below would have no reason to appear.
    ASSERT_TRUE(study.study.needsAnalysis());

    TraceLines trace;
    window->action("FileSaveReport")->trigger();
    EXPECT_EQ(trace.texts(),
              (std::vector<std::string>{"Click en fMain.Guardar informe", TracingAnalysis::kLine,
                                        "ventana w1: showView report", "ventana w1: doCommand saveReport"}));

    // A second collector, holding only what is written from here on. The save has already shown
    // the report and renewed the results, so of the four earlier lines only the click and the
    // command remain, now for printing.
    TraceLines second;
    window->action("FilePrintReport")->trigger();
    EXPECT_EQ(second.texts(),
              (std::vector<std::string>{"Click en fMain.Imprimir informe", "ventana w1: doCommand printReport"}))
        << "with the report shown and the results current, only the command runs";

    window->action("ShowReport")->trigger();  // a second F9 hides it
    // The earlier analysis made the results current, so a new edit is needed for the analysis line
    // to appear again. The report was hidden just before, so the next trigger shows it.
    study.editBeat(2);
    TraceLines show;
    window->action("ShowReport")->trigger();
    EXPECT_EQ(show.texts(), (std::vector<std::string>{"Click en fMain.Informe", TracingAnalysis::kLine,
                                                      "ventana w1: showView report"}));
}

// An edit queues the refresh instead of running it, so several edits made before the event loop
// runs share one analysis. The trace is therefore read both before and after settle to tell queued
// work from immediate work.
TEST_F(MainFormTest, TheArrhythmiaViewRefreshesOnceAfterABurstOfEditsNeverInsideTheNotification)
{
    auto window = makeWindow();
    EditableStudy& study = newStudy();
    openFake(*window, study.study);

    study.editBeat(1);
    settle();
    TraceLines hidden;
    EXPECT_EQ(hidden.count(TracingAnalysis::kLine), 0) << "no refresh while the arrhythmia view is hidden";

    TraceLines shown;
    // The earlier edit left the results stale while the view was hidden; making the view visible
    // is enough to bring them up to date, without a further edit.
    window->action("ShowArrhythmia")->trigger();
    settle();
    EXPECT_EQ(shown.count(TracingAnalysis::kLine), 1) << "showing the view refreshes the stale results";

    // Three edits with no settle in between. A refresh run inside each notification would already
    // have written three analysis lines here; the queued one writes none now and one after settle.
    TraceLines burst;
    study.editBeat(2);
    study.editBeat(3);
    study.editBeat(4);
    EXPECT_EQ(burst.count(TracingAnalysis::kLine), 0) << "never inside the edit's notification";
    settle();
    EXPECT_EQ(burst.count(TracingAnalysis::kLine), 1);
    // The single analysis ran after the last edit, so it covers all three and leaves nothing
    // stale.
    EXPECT_FALSE(study.study.needsAnalysis());

    // The arrhythmia view is still visible, so the option alone accounts for the edit below
    // causing no analysis.
    window->action("ConfigAutoUpdateResults")->setChecked(false);
    TraceLines off;
    study.editBeat(5);
    settle();
    EXPECT_EQ(off.count(TracingAnalysis::kLine), 0);
}

// Every review window is asked, so each study that can be written is; one
// that refuses (its study could not be written) keeps the main window open,
// unless the run ends: then it is told so, and the main window closes.
TEST_F(MainFormTest, ClosingAsksEveryReviewWindowFromTheLastAndARefusalKeepsItOpenUnlessTheRunEnds)
{
    auto window = makeWindow();
    window->show();
    settle();
    EditableStudy &first = newStudy(), &second = newStudy(), &third = newStudy();
    openFake(*window, first.study);
    FakeReviewWindow* w2 = openFake(*window, second.study);

    // The refusing window is the last one opened and so the first one asked. That shows the
    // refusal does not stop the round: w1 is still asked, and closes.
    w2->refuseClose = true;
    TraceLines refused;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(refused.texts(), (std::vector<std::string>{"ventana w2: rehusa cerrar", "ventana w1: cerrada"}));
    // The accepted window is deleted by a queued event, so the workspace is counted only after
    // that has run; w2 is the one that remains.
    settle();
    EXPECT_EQ(window->workspace->subWindowList().size(), 1);
    // An ordinary close that is refused must not mark the window as ending with the run, since the
    // program goes on.
    EXPECT_FALSE(w2->endsWithTheRun());

    // Named w3, as two windows were built before it, though w1 is already gone. Being the newest,
    // it is asked before w2.
    FakeReviewWindow* w3 = openFake(*window, third.study);
    TraceLines ending;
    // The same round as close(), but a refusal no longer counts: w2 still refuses and the main
    // window is hidden all the same.
    window->closeForGood();
    EXPECT_EQ(ending.texts(), (std::vector<std::string>{"ventana w3: cerrada", "ventana w2: rehusa cerrar"}));
    EXPECT_TRUE(w2->endsWithTheRun());
    // Read with no settle in between: w3 has accepted its close, and running the queued deletions
    // first would leave this pointer dangling.
    EXPECT_TRUE(w3->endsWithTheRun());
    EXPECT_FALSE(window->isVisible());
}

// The first part checks the size limits, the second the check box, the third that one window warns
// at most once even if the setting would allow it again.
TEST_F(MainFormTest, TheResolutionWarningShowsOnceOnASmallScreenAndCanBeSilenced)
{
    struct Case {
        QSize screen;
        bool warned;
    };
    // The limits are 1024 wide and 600 high, and either one below is enough. 1024x599 fails by
    // height, 1023x768 by width, and 1024x600 sits exactly on both and gives no warning.
    for (const Case& c : {Case{{1024, 599}, true}, Case{{1023, 768}, true}, Case{{1024, 600}, false}}) {
        // Written in every round so that each case starts with the warning allowed, whatever an
        // earlier one stored.
        SettingsStore().writeConfig("show/resWarning", "0");
        auto window = makeWindow(c.screen);
        // Set up before the window is shown because the warning is modal: it opens during show or
        // settle, and something must be waiting to close it.
        ModalRunner<TFormScreenRes> runner;
        window->show();
        settle();
        EXPECT_EQ(runner.answered(), c.warned) << c.screen.width() << "x" << c.screen.height();
    }

    SettingsStore().writeConfig("show/resWarning", "0");
    auto window = makeWindow({800, 600});
    ModalRunner<TFormScreenRes> runner([](TFormScreenRes& dialog) {
        EXPECT_EQ(dialog.lbRes->text(), "800 x 600");
        dialog.cbDisable->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btOk"), Qt::LeftButton);
    });
    window->show();
    settle();
    ASSERT_TRUE(runner.answered());
    // The tick is stored as "1", meaning that the warning is silenced; "0" leaves it allowed.
    EXPECT_EQ(SettingsStore().readConfig("show/resWarning"), "1");
    EXPECT_TRUE(window->shown);

    // Puts back the value that allows the warning. The hide and show that follow could then warn
    // again, so the window's own memory of having been shown is what must prevent it.
    SettingsStore().writeConfig("show/resWarning", "0");
    ModalRunner<TFormScreenRes> again;
    window->hide();
    window->show();
    settle();
    EXPECT_FALSE(again.answered()) << "at most once per run";
}

// The checks run inside the warning's handler, while it is open, since the point is that it
// follows the main window as that window moves and changes size.
TEST_F(MainFormTest, TheResolutionWarningStaysCentredOnTheMainWindowWhereverTheWindowManagerPutsIt)
{
    SettingsStore().writeConfig("show/resWarning", "0");
    auto window = makeWindow({800, 600});
    std::vector<QRect> placed;
    ModalRunner<TFormScreenRes> runner([&](TFormScreenRes& dialog) {
        // Compares the frames, title bars included, and requires the very same centre pixel. On
        // failure the main window's geometry is printed, which helps because a window manager may
        // not grant the position asked for.
        const auto centred = [&] {
            EXPECT_EQ(dialog.frameGeometry().center(), window->frameGeometry().center())
                << "main window " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
                << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        };
        centred();
        // The window manager maximises the main window once the warning is already up.
        for (const QRect& geometry : {QRect(0, 20, 800, 580), QRect(60, 40, 500, 420)}) {
            window->setGeometry(geometry);
            // Lets the move and resize events be handled, so that the warning has had its chance
            // to follow before it is measured. For a frameless window at 0,20 sized 800x580 the
            // centre is (399, 309).
            QCoreApplication::processEvents();
            centred();
        }
    });
    // Drops any starting state such as maximised, so that the geometry set next is the one the
    // window opens with and the later changes are real moves.
    window->setWindowState(Qt::WindowNoState);
    window->setGeometry(100, 100, 300, 200);
    window->show();
    settle();
    // All the centring checks sit in the handler, so without this a warning that did not open
    // would let the test pass with nothing checked.
    ASSERT_TRUE(runner.answered());
}

// The counterpart of the silencing test: OK alone leaves "0" in place, so the warning may return
// with the next window.
TEST_F(MainFormTest, AcceptingTheWarningUntickedStoresNothing)
{
    SettingsStore().writeConfig("show/resWarning", "0");
    auto window = makeWindow({800, 600});
    ModalRunner<TFormScreenRes> runner(
        [](TFormScreenRes& dialog) { QTest::mouseClick(dialog.findChild<QPushButton*>("btOk"), Qt::LeftButton); });
    window->show();
    settle();
    ASSERT_TRUE(runner.answered());
    EXPECT_EQ(SettingsStore().readConfig("show/resWarning"), "0");
}

// The expected language comes from the same system locale the program uses, so the test holds on a
// machine set to any language instead of assuming Spanish.
TEST_F(MainFormTest, AnEmptyLanguageSettingFollowsTheUserInterfaceLanguage)
{
    SettingsStore().writeConfig("language/application", "");
    auto window = makeWindow();
    EXPECT_EQ(applicationTranslator().language(), userInterfaceLanguage(QLocale::system()));
    // Both the folder and the file name depend on the language: the folder is the language code
    // and the name goes through the catalogue.
    EXPECT_EQ(window->helpFile(), programFolder.path() + "/locale/" + userInterfaceLanguage(QLocale::system()) + "/" +
                                      translated("Manual de Usuario Ostreline Zurozidavo.pdf"));
}

// Covers two kinds of text. Captions change in the living window, while the RR subtype labels
// belong to TBeatClassificator and are looked at again only after a new window has been built in
// the other language.
TEST_F(MainFormTest, TheWindowRetranslatesWhenTheLanguageChanges)
{
    auto window = makeWindow();
    EXPECT_EQ(window->action("FileNew")->text(), "&Nuevo estudio");
    EXPECT_EQ(TBeatClassificator::getRRSubtypeLabel(TBeatClassificator::RRSubtype::premature), "RR prematuro");

    SettingsStore().writeConfig("language/application", "en");
    // The setting is written by hand and no language dialog was put into windows, so this
    // exercises what the command does after the dialog: read the setting and switch to it.
    window->action("ConfigLanguage")->trigger();
    EXPECT_EQ(applicationTranslator().language(), "en");
    EXPECT_EQ(window->action("FileNew")->text(), "&New study");
    EXPECT_EQ(window->action("FileNew")->statusTip(), "Starts a new stress test");
    EXPECT_EQ(window->menuBar()->actions()[0]->text(), "&File");
    EXPECT_EQ(window->FrameHome->btNew->text(), "&New study");

    // The old window must go before the new one is built. Assigning directly would run makeWindow
    // first, while the old window still held the data folder, and a second holder of that folder
    // is refused.
    window.reset();
    window = makeWindow();
    EXPECT_EQ(TBeatClassificator::getRRSubtypeLabel(TBeatClassificator::RRSubtype::premature), "RR premature")
        << "a window made in English sets the RR subtype labels in English";
    window.reset();
    SettingsStore().writeConfig("language/application", "es");
    window = makeWindow();  // the labels go back to Spanish for the other tests
}

// Spanish keeps the program's own file keys; English takes the platform's usual ones, the organizer leaving
// Ctrl+O to Open; a switch of language switches the keys.
TEST_F(MainFormTest, TheFileCommandsKeysFollowTheLanguage)
{
    struct Case {
        const char* language;
        const char* open;
        const char* save;
        const char* print;
        const char* organizer;
    };
    // Spanish comes twice on purpose: the last row checks that switching back restores the first
    // set of keys. In English Ctrl+O belongs to Open, so the organizer moves to Ctrl+Shift+O and
    // the two do not clash.
    const Case cases[] = {{"es", "Ctrl+A", "Ctrl+G", "Ctrl+I", "Ctrl+O"},
                          {"en", "Ctrl+O", "Ctrl+S", "Ctrl+P", "Ctrl+Shift+O"},
                          {"es", "Ctrl+A", "Ctrl+G", "Ctrl+I", "Ctrl+O"}};
    auto window = makeWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SettingsStore().writeConfig("language/application", c.language);
        // One window goes through all three rows, so the keys must change on existing actions and
        // not merely be right when the window is built.
        window->action("ConfigLanguage")->trigger();
        EXPECT_EQ(window->action("FileOpen")->shortcut().toString(), c.open);
        EXPECT_EQ(window->action("FileSaveReport")->shortcut().toString(), c.save);
        EXPECT_EQ(window->action("FilePrintReport")->shortcut().toString(), c.print);
        EXPECT_EQ(window->action("FileOrganizer")->shortcut().toString(), c.organizer);
        // These two keys are the same in both languages, so a switch must leave them alone.
        EXPECT_EQ(window->action("FileNew")->shortcut().toString(), "Ctrl+N");
        EXPECT_EQ(window->action("StudyData")->shortcut().toString(), "F2");
    }
}

// A key that a text field uses belongs to the field while it has the focus: Ctrl+A selects what was typed
// and opens no study, whichever kind of field it is.
TEST_F(MainFormTest, ATextFieldKeepsTheKeysItUses)
{
    auto window = makeWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EditableStudy study;
    FakeReviewWindow* review = openFake(*window, study.study);
    // Each field is made by a function so that just one exists at a time and it is created inside
    // the review window, where the main window's shortcuts also apply.
    const std::pair<const char*, std::function<QWidget*()>> fields[] = {
        {"line", [&] { return new QLineEdit("texto", review); }},
        {"text", [&] { return new QTextEdit("texto", review); }},
        {"plain", [&] { return new QPlainTextEdit("texto", review); }},
        {"spin", [&] { return new QSpinBox(review); }},
        {"double", [&] { return new QDoubleSpinBox(review); }},
        {"time", [&] { return new QTimeEdit(review); }},
        {"date", [&] { return new QDateEdit(review); }},
        {"combo",
         [&] {
             auto* combo = new QComboBox(review);
             // A combo box takes typed text only when it is editable; otherwise it would not be a
             // text field for this test.
             combo->setEditable(true);
             return combo;
         }},
    };
    for (const auto& [kind, make] : fields) {
        QWidget* field = make();
        field->show();
        field->setFocus();
        // In a compound field the focus may rest on the field itself or on a widget inside it, and
        // either counts. The key is then sent to whichever widget really has the focus, as a
        // keyboard would.
        ASSERT_TRUE(field->hasFocus() || field->focusWidget() == QApplication::focusWidget()) << kind;
        TraceLines trace;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_FALSE(trace.has("Click en fMain.Abrir Estudio")) << kind;
        // Removed at once, so that the next field is tried alone and cannot pass because of the
        // one before it.
        delete field;
    }
}

TEST_F(MainFormTest, TheConfigurationCommandsShowTheirDialogsModallyAfterTheirOwnTraceLine)
{
    auto window = makeWindow();
    // The commands show the dialogs found in windows, so these must be in place before the table
    // below copies their pointers.
    addSettingsWindows(*window);
    const std::pair<const char*, QDialog*> cases[] = {{"ConfigFilter", windows.filterConfig},
                                                      {"ConfigRecordingSource", windows.sourceConfig},
                                                      {"ConfigSTCalc", windows.stCalcConfig},
                                                      {"ConfigWorkingUnits", windows.workingUnitsConfig},
                                                      {"ConfigLanguage", windows.languageConfig},
                                                      {"ConfigController", windows.controllerConfig},
                                                      {"ConfigInstitutionData", windows.institutionDataConfig},
                                                      {"ConfigProtocols", windows.protocolEdit},
                                                      {"HelpAbout", windows.aboutBox}};
    for (const auto& [command, dialog] : cases) {
        TraceLines trace;
        // Reset for each command, so one that shows no dialog fails the comparison instead of
        // passing on the previous dialog.
        QDialog* shown = nullptr;
        ModalRunner<QDialog> runner([&](QDialog& modal) { shown = &modal; });
        window->action(command)->trigger();
        EXPECT_EQ(shown, dialog) << command;
        ASSERT_FALSE(trace.texts().empty());
        // rfind with position 0 matches only at the start of the text, so this asks whether the
        // line begins with the prefix. The full wording is checked in the command table test.
        EXPECT_EQ(trace.texts().front().rfind("Click en fMain.", 0), 0u) << command;
    }
    // The colour sets get a dialog of their own at every use.
    std::vector<QDialog*> colourDialogs;
    // Two uses, to show that a second dialog can be made after the first has gone. The collected
    // pointers are merely counted, not followed, because the dialogs they point to no longer
    // exist.
    for (int use = 0; use < 2; ++use) {
        ModalRunner<TFormColorCodeConfig> runner([&](TFormColorCodeConfig& modal) { colourDialogs.push_back(&modal); });
        window->action("ConfigColorCode")->trigger();
        EXPECT_TRUE(runner.answered());
    }
    ASSERT_EQ(colourDialogs.size(), 2u);
    EXPECT_EQ(window->findChildren<TFormColorCodeConfig*>().size(), 0u) << "each deleted once closed";
}

// The whole path through the dialog: OK stores the choice, and the command then reads the setting
// and switches the translator and the captions.
TEST_F(MainFormTest, TheLanguageChosenInItsDialogIsTheOneTheWindowSwitchesTo)
{
    auto window = makeWindow();
    addSettingsWindows(*window);
    ModalRunner<TFormLanguageConfig> runner([](TFormLanguageConfig& dialog) {
        // Chosen by its visible text, so the order of the languages in the list does not matter.
        // The dialog is still in Spanish here, hence "Inglés".
        dialog.cbAppLanguage->setCurrentIndex(dialog.cbAppLanguage->findText("Inglés"));
        dialog.btOK->click();
    });
    window->action("ConfigLanguage")->trigger();
    EXPECT_TRUE(runner.answered());
    EXPECT_EQ(SettingsStore().readConfig("language/application"), "en");
    EXPECT_EQ(applicationTranslator().language(), "en");
    EXPECT_EQ(window->action("FileNew")->text(), "&New study");
}

// Follows one table through three outcomes: accepted and written, cancelled with nothing changed,
// and accepted while the file cannot be written.
TEST_F(MainFormTest, AReferenceTableItemEditsItsTableAndSavesItAfterOk)
{
    auto window = makeWindow();
    // Starts the table empty both in memory and on disk, so the counts of 1 and 2 below come from
    // this test's own entries.
    ergoDatabase->getRefersTable().clear();
    ergoDatabase->saveAuxTables();
    // Builds a handler that adds one name and accepts. The inner function keeps the pointer by
    // value, which is enough because the names passed in are string literals.
    const auto addReferringDoctor = [](const char* name) {
        return [name](TFormAuxConfig& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Médicos Solicitantes");
            dialog.btAdd->click();
            dialog.edAuxItem->setText(name);
            dialog.btOK->click();
        };
    };
    {
        ModalRunner<TFormAuxConfig> runner(addReferringDoctor("Dr. Pérez"));
        TraceLines trace;
        window->action("ReferenceTable2")->trigger();
        EXPECT_TRUE(runner.answered());
        // Compared as the complete list, so the click line is all a successful save may write; a
        // failure would add a line of its own.
        EXPECT_EQ(trace.texts(), std::vector<std::string>{"Click en fMain.Tablas de referencias"});
    }
    const std::string file = ergoDatabase->getDataFolder() + "/AUXTABLES";
    const std::string saved = readFileBytes(file);
    // 0xE9 is the single byte for é in Windows-1252. In UTF-8 the letter takes two bytes, 0xC3
    // 0xA9, so this search would fail on a file written that way.
    EXPECT_NE(saved.find("Dr. P\xe9rez"), std::string::npos) << "written in Windows-1252";
    EXPECT_EQ(ergoDatabase->getRefersTable().count(), 1u);

    // Cancelled: the list and the file stay as they were.
    {
        // The entry is deleted in the dialog but OK is not pressed, so the dialog must be working
        // on a copy: the table still counts 1 and the file is the same byte for byte.
        ModalRunner<TFormAuxConfig> runner([](TFormAuxConfig& dialog) { dialog.btDelete->click(); });
        window->action("ReferenceTable2")->trigger();
        EXPECT_TRUE(runner.answered());
    }
    EXPECT_EQ(ergoDatabase->getRefersTable().count(), 1u);
    EXPECT_EQ(readFileBytes(file), saved);

    // A save that fails (a folder where the file goes) is traced and said; the list keeps what was accepted.
    blockAuxTables(*ergoDatabase);
    // Taken after the file has been blocked, so that it is the text of the real failure. The check
    // that follows makes sure the block works, since otherwise the test would be waiting for an
    // empty notice.
    const std::string failure = auxTablesFailure(*ergoDatabase);
    ASSERT_FALSE(failure.empty());
    notifier.expect({failure});
    {
        ModalRunner<TFormAuxConfig> runner(addReferringDoctor("Dra. Gómez"));
        TraceLines trace;
        window->action("ReferenceTable2")->trigger();
        EXPECT_TRUE(trace.has("fMain.Error al guardar las tablas de referencia: " + failure));
    }
    // The first name was kept and the second accepted, so memory holds 2 although the file could
    // not be written.
    EXPECT_EQ(ergoDatabase->getRefersTable().count(), 2u);
    // Takes away the folder standing where the file goes and saves again, so that the data folder
    // is left with a proper table file.
    std::filesystem::remove_all(file);
    ergoDatabase->saveAuxTables();
}

// Three stages: no file, a file that opens, and a file the desktop fails to open. The first and
// last show the same notice.
TEST_F(MainFormTest, HelpOpensTheManualOfTheLanguageOrSaysWhichFileIsMissing)
{
    auto window = makeWindow();
    const std::string manual = programFolder.path() + "/locale/es/Manual de Usuario Ostreline Zurozidavo.pdf";
    EXPECT_EQ(window->helpFile(), manual);

    notifier.expect({"No se encontró el manual de usuario: " + manual, MessageButtons::Ok});
    window->action("HelpContents")->trigger();
    // With no file there, openDocument was not called at all: the window looks for the file first.
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(notifier.allShown());

    std::filesystem::create_directories(programFolder.path() + "/locale/es");
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the command looks for it. The content does not matter, as the fixture's openDocument does
    // not read it.
    std::ofstream(manual) << "%PDF-1.4";
    window->action("HelpContents")->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{manual});

    openSucceeds = false;
    notifier.expect({"No se encontró el manual de usuario: " + manual, MessageButtons::Ok});
    window->action("HelpContents")->trigger();
    EXPECT_TRUE(notifier.allShown()) << "a manual the desktop cannot open is told too";
}

// A failed build must leave no trace on the study: it is closed, so that it can be opened again,
// and the exception still reaches whoever asked for the window.
TEST_F(MainFormTest, AReviewWindowThatCannotBeBuiltClosesItsStudyAndTheFailureGoesToTheCaller)
{
    auto window = makeWindow();
    TErgoStudy* study = createReviewStudy(*ergoDatabase);
    ASSERT_NE(study, nullptr);
    // Kept because the failed call below closes the study, after which the old pointer must not be
    // used; the study is looked up again by this number.
    const int id = study->getId();

    failToBuild = true;
    TraceLines trace;
    EXPECT_THROW(window->openStudyWindow(study), Exception);
    EXPECT_TRUE(trace.has("Ocurrio un error al construir TFormStudy"));
    EXPECT_FALSE(ergoDatabase->isStudyOpen(id)) << "the study is not left blocked as open";
    // Opening it again is the practical proof that it was released. The new pointer is the one
    // used from here on.
    TErgoStudy* again = ergoDatabase->openStudy(id);
    ASSERT_NE(again, nullptr);

    failToBuild = false;
    window->openStudyWindow(again);
    ASSERT_NE(window->activeReviewWindow(), nullptr);
    EXPECT_EQ(window->activeReviewWindow()->windowTitle(),
              QString("Estudio: %1 %2 - %3")
                  .arg(again->getInfo("patient/name"), again->getInfo("patient/surname"),
                       QLocale(QLocale::Spanish).toString(QDate(2024, 3, 5), QLocale::ShortFormat)));
    EXPECT_TRUE(window->workspace->currentSubWindow()->isMaximized());
    // The window goes before its study is closed, because it detaches from the study when it is
    // deleted.
    closeReview(static_cast<FakeReviewWindow*>(window->activeReviewWindow()));
    ergoDatabase->closeStudy(again);
}

// An exception inside a command must stop at that command: it is traced with the name of the
// method, shown to the user, and does not leave the action.
TEST_F(MainFormTest, AFailingCommandIsShownAndTheWindowGoesOn)
{
    auto window = makeWindow();
    EditableStudy& study = newStudy();
    FakeReviewWindow* review = openFake(*window, study.study);
    review->failToShow = true;
    // The notice carries just the exception's own message, while the trace line below wraps the
    // same text with the place where it was caught.
    notifier.expect({"no se pudo mostrar la vista"});
    TraceLines trace;
    window->action("ShowTables")->trigger();
    EXPECT_TRUE(
        trace.has("Error. Ocurrio una excepcion en TMainForm::ShowTablesExecute 'no se pudo mostrar la vista'"));

    review->failToShow = false;
    window->action("ShowTables")->trigger();
    EXPECT_TRUE(window->action("ShowTables")->isChecked()) << "the next command works as usual";
}

// Another copy of the program holds the data folder: the main window is not
// built, and start-up shows the reason, naming the folder, and ends.
TEST_F(MainFormTest, AMainWindowIsNotBuiltOnADataFolderAnotherCopyHolds)
{
    // Holds the data folder for as long as it lives, so it has to stay in scope until makeWindow
    // has failed.
    const TVclErgoDatabase held;
    try {
        makeWindow();
        FAIL() << "a main window opened the held data folder";
    } catch (const Exception& refused) {
        EXPECT_EQ(refused.message(),
                  "La carpeta de datos '" + held.getDataFolder() + "' ya está en uso por otra copia del programa.");
    }
}

// One study goes through a series of edits, each building on the last: a normal edit, a look at
// the risk page, a patient record that belongs to someone else, and a save that fails and is
// repeated. The result is checked in the study, the patient list, the files and the window title.
TEST_F(MainFormTest, StudyDataEditsTheActiveStudyAndItsPatientAndSaysWhenTheSaveFailed)
{
    auto window = makeWindow();
    windows.studyData = new TFormStudyData(window.get(), nullptr);
    TErgoStudy* study = createNewPatientStudy(*ergoDatabase, "Ana", "Peña", "20240305090503");
    // Gives the study the full list of risk factors, so that there is an entry behind the button
    // for factor 14.
    study->getRiskFactors() = ergoDatabase->getRiskFactorTable();
    ASSERT_TRUE(ergoDatabase->saveStudy(study));
    FakeReviewWindow* review = openFake(*window, *study);
    // Remembers the current default locale, which is shared by the process and put back at the
    // end. Spanish is set so that a decimal comma is what the dialog expects.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));

    {
        ModalRunner<TFormStudyData> runner([](TFormStudyData& dialog) {
            EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsData);
            EXPECT_EQ(dialog.btOK->text(), "Aceptar");
            EXPECT_EQ(dialog.edSurname->text(), "Peña");
            dialog.edSurname->setText("Peñalba");
            dialog.cbGender->setCurrentIndex(0);
            dialog.edPatientAge->setText("50");
            // Typed with a comma and expected below as "80.5": the study stores the number with a
            // point, whatever the locale.
            dialog.edPatientWeight->setText("80,5");
            dialog.cbDoctorName->setEditText("Dr. Pérez");
            dialog.memoComments->setPlainText("Sin novedad");
            dialog.findChild<QRadioButton*>("rbYes14")->click();
            dialog.btOK->click();
        });
        TraceLines trace;
        window->action("StudyData")->trigger();
        EXPECT_TRUE(runner.answered());
        EXPECT_EQ(trace.count("Click en fMain.Datos del estudio"), 1);
        // The fake writes the aspect as its number, so the expected text is built from the same
        // enumeration value instead of a fixed figure.
        EXPECT_TRUE(trace.has("ventana w1: changed " + std::to_string(static_cast<int>(StudyAspect::StudyData))));
    }
    // What the study must hold afterwards, as stored and not as shown: the gender is the text of
    // the first entry in its list, the weight has a decimal point, and the birth date is empty
    // because the edit gave an age alone.
    const std::pair<const char*, const char*> keys[] = {{"patient/surname", "Peñalba"},
                                                        {"patient/name", "Ana"},
                                                        {"patient/gender", "Femenino"},
                                                        {"patient/age", "50"},
                                                        {"patient/weight", "80.5"},
                                                        {"patient/trainingZoneMax", "160"},
                                                        {"patient/trainingZoneSubMax", "136"},
                                                        {"doctorName", "Dr. Pérez"},
                                                        {"comments", "Sin novedad"},
                                                        {"patient/birthDate", ""}};
    for (const auto& [key, value] : keys)
        EXPECT_STREQ(study->getInfo(key), value) << key;
    EXPECT_STREQ(study->getStudyDateTime(), "20240305090503");
    EXPECT_EQ(study->getRiskFactors()[14].state, RiskFactorData::YES);
    // The neighbouring factor must stay untouched, which shows that the number in the button's
    // name is the index in the table, with no shift by one.
    EXPECT_EQ(study->getRiskFactors()[13].state, RiskFactorData::NOT_STATED);
    // The title was set when the window opened; it has to follow the new surname without the study
    // being opened again.
    EXPECT_EQ(review->windowTitle(),
              "Estudio: Ana Peñalba - " + displayformat::shortDateText(*displayformat::parseStamp("20240305090503")));

    // The open-study dialog lists the new name.
    {
        TFormOpenStudy list(window.get());
        list.show();
        const int row = list.listStudies->indexOfStudy(study->getId());
        // A study that is not listed must stop the test here, before its row number is used to
        // fetch an item.
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.listStudies->topLevelItem(row)->text(1), "Peñalba");
    }
    // The patient list has the new name, in memory and in its file, and the next edit shows it.
    Ergo::PatientData patient;
    ASSERT_TRUE(ergoDatabase->findPatient(study->getPatientId(), patient));
    EXPECT_EQ(patient.surname, "Peñalba");
    // 0xF1 is ñ in Windows-1252. The literal is split because a hexadecimal escape takes in every
    // hexadecimal digit after it, and the "a" of "alba" would be read as part of the number.
    const std::string surname =
        "Pe\xf1"
        "alba";  // the list's file is written in Windows-1252
    EXPECT_NE(readFileBytes(ergoDatabase->getDataFolder() + "/PATIENTS").find(surname), std::string::npos);
    {
        ModalRunner<TFormStudyData> runner([](TFormStudyData& dialog) {
            // The same dialog as before, opened by the other command and so on its risk page. It
            // must show what the first edit stored, and it is closed without OK.
            EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsRisks);
            EXPECT_EQ(dialog.edSurname->text(), "Peñalba");
            EXPECT_TRUE(dialog.findChild<QRadioButton*>("rbYes14")->isChecked());
        });
        window->action("RiskFactor")->trigger();
        EXPECT_TRUE(runner.answered());
    }

    // A study whose patient number is not its own: that record follows the edit too.
    Ergo::PatientData other;
    other.surname = "Otro";
    ergoDatabase->addPatient(other);
    // The study now points to another patient while its own stored surname is still "Peñalba". The
    // dialog showing "Otro" proves that its patient fields come from the patient record.
    study->setPatientId(other.id);
    {
        ModalRunner<TFormStudyData> runner([](TFormStudyData& dialog) {
            EXPECT_EQ(dialog.edSurname->text(), "Otro");
            dialog.edSurname->setText("Ortiz");
            dialog.btOK->click();
        });
        window->action("StudyData")->trigger();
    }
    // Read again from the list into the same variable, so the new surname comes from the stored
    // record and not from the copy made above.
    ASSERT_TRUE(ergoDatabase->findPatient(other.id, other));
    EXPECT_EQ(other.surname, "Ortiz");

    // A save that fails is said with its reason, and the dialog stays open with the entries: the edit is kept
    // unsaved, and OK saves it once the study's file can be written again.
    const std::string studyFile =
        ergoDatabase->getDataFolder() + "/" + QString("%1.study").arg(study->getId(), 8, 10, QChar('0')).toStdString();
    std::filesystem::remove(studyFile);
    // A folder with something inside takes the file's name, so the save can neither write over it
    // nor simply replace it. The name is the study number padded to eight digits, for example
    // 00000007.study for study 7.
    std::filesystem::create_directories(studyFile + "/in the way");
    // Does two jobs: it proves that the save really fails now, and it records the failure whose
    // text is used for the expected notice just below.
    ASSERT_FALSE(ergoDatabase->saveStudyDocument(study));
    notifier.expect({saveFailureText(ergoDatabase->getLastSaveFailure()) + "\n" +
                     "El cambio se conserva sin guardar y se guardará al cerrar el estudio."});
    {
        ModalRunner<TFormStudyData> runner([&](TFormStudyData& dialog) {
            dialog.edName->setText("Luisa");
            dialog.memoComments->setPlainText("Repetir en un mes");
            // The first OK fails. The dialog must stay open, and the entries are already in the
            // study, marked as unsaved.
            dialog.btOK->click();
            EXPECT_TRUE(dialog.isVisible()) << "closed over a failed save";
            EXPECT_TRUE(review->getEdits().isUnsaved(StudyAspect::StudyData));
            // Clears the way while the dialog is still open, so that the second OK can save the
            // same entries without their being typed again.
            std::filesystem::remove_all(studyFile);
            dialog.btOK->click();
        });
        window->action("StudyData")->trigger();
        EXPECT_TRUE(runner.answered());
    }
    EXPECT_TRUE(notifier.allShown());
    EXPECT_STREQ(study->getInfo("patient/name"), "Luisa");
    EXPECT_FALSE(review->getEdits().isUnsaved(StudyAspect::StudyData));
    // Looks in the file itself, since the study in memory already held the comment after the
    // failed save.
    EXPECT_NE(readFileBytes(studyFile).find("Repetir en un mes"), std::string::npos);
    // The default locale is shared by the process, so the one remembered at the start is put back
    // for the tests that follow.
    QLocale::setDefault(previous);
    closeReview(review);
}

TEST_F(MainFormTest, EachReferenceTableItemOpensItsOwnTable)
{
    auto window = makeWindow();
    // The position in this list is the number at the end of the action's name, so ReferenceTable2
    // must open the third table. The titles below follow the same order.
    StringList* const tables[] = {&ergoDatabase->getPlansTable(),      &ergoDatabase->getDoctorsTable(),
                                  &ergoDatabase->getRefersTable(),     &ergoDatabase->getTreatmentTable(),
                                  &ergoDatabase->getMedicationTable(), &ergoDatabase->getCommentsTable()};
    const char* const titles[] = {"Convenios",           "Médicos responsables",   "Médicos Solicitantes",
                                  "Indicaciones/motivo", "Medicación/tratamiento", "Observaciones"};
    // All six tables are filled before any is opened, each with its own number. An item tied to
    // the wrong table would then show, say, "tabla 3" where "tabla 2" is expected.
    for (int tag = 0; tag < 6; ++tag) {
        tables[tag]->clear();
        tables[tag]->add("tabla " + std::to_string(tag));
    }
    for (int tag = 0; tag < 6; ++tag) {
        // The handler checks the title and the single entry and does not press OK, so no table is
        // changed on the way to the next one.
        ModalRunner<TFormAuxConfig> runner([tag, &titles](TFormAuxConfig& editor) {
            EXPECT_EQ(editor.windowTitle(), QString::fromUtf8(titles[tag]));
            ASSERT_EQ(editor.lbAuxTable->count(), 1) << tag;
            EXPECT_EQ(editor.lbAuxTable->item(0)->text(), QString("tabla %1").arg(tag));
        });
        window->action(QString("ReferenceTable%1").arg(tag))->trigger();
        EXPECT_TRUE(runner.answered()) << tag;
    }
}

}  // namespace main_form_test
