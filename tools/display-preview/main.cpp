// display-preview: shows a display control over a generator recording, or a
// window over a fresh data folder, so a developer can look at it, and saves a
// screenshot of it (or of the whole screen) on request.
//
//   display-preview --control classes|beats [--size WxH] [--cell 40..100] [--color Name=value]...
//                   [--screenshot FILE.png]
//   display-preview --control compressed [--size WxH] [--lines N] [--line-length SECONDS] [--leads N]
//                   [--colour-set NAME] [--color Name=value]... [--screenshot FILE.png]
//   display-preview --control linear|monitor|trends [--size WxH] [--mode 0|1] [--view SECONDS]
//                   [--mm-per-mv MM] [--mm-per-s MM] [--annotations on|off] [--colour-set NAME]
//                   [--color Name=value]... [--caliper X1,Y1,X2,Y2] [--print-dpi DPI] [--screenshot FILE.png]
//
// --colour-set applies one of the colour sets every installation starts with
// ("Blue", "Dark", "default", "Green", "Negative") as the windows apply it;
// --color entries given with it change single colours after it. With
// --print-dpi the strip is drawn as on a 250 × 180 mm page of that
// resolution, and --screenshot saves that page.
//   display-preview --window main|review|open-study|organizer|import [--language es|en|...] [--menu 1..5]
//                   [--res-warning on] [--view-key KEY] [--screenshot FILE.png] [--whole-screen on]
//                   [--size WxH] [--paced on] [--events N] [--kind 0..8] [--editor on]
//                   [--protocol-type 0|1] [--ecg-open leads|popup]
//                   [--averages-cell LEAD,STAGE] [--cursors wave|all|st]
//                   [--stage-page general|st-level|st-slope] [--summary-editor on]
//                   [--classification STAGE,PERCENT]
//   display-preview --window screen --screenshot FILE.png
//   display-preview --window conclusion [--open phrase-dialog|tree-menu] [--screenshot FILE.png]
//   display-preview --window session [--speed K] [--after SECONDS] [--start on]
//                   [--show derivation|bp|config|averages|cursors|editor|question] [--screenshot FILE.png]
//                   [--whole-screen on] [--print-strip FILE.pdf] [--language es|en|...]
//
// The study data dialog opens in edit mode over the review window's study
// (study-data) or in new-test mode (new-study-data), on the page asked for:
//   display-preview --window study-data|new-study-data [--page data|risks|protocol] [--language es|en|...]
//                   [--screenshot FILE.png] [--whole-screen on]
//
// The session window monitors the build's demonstration recording, replayed
// at K times the unit's pace, for SECONDS before the picture; --show puts the
// lead-placement window, the blood-pressure pane or the screen configuration
// dialog on screen first, or shows the averaged-beat grid or the large
// averaged beat with its calipers, averaged from the start with beat detection.
// --start on presses "Iniciar" a second in, so the recording runs into a test;
// there --show editor opens the event editor from the print button and
// --show question asks whether to end the protocol, as Esc does.
// --print-strip FILE.pdf presses the print button of that test after --after seconds, accepts its editor and
// prints the strip page into the PDF file in place of the default printer; the test then ends.
//
//   display-preview --window report-preview [--report strip|texts|stress|ecg] [--zoom page|width|original]
//                   [--report-language es|en] [--screenshot FILE.png] [--pdf FILE.pdf]
//
// The report preview shows the live window's strip page over a generator
// recording, a text-heavy report of many pages, the stress-test report of
// a short treadmill study made by session-run, or the ECG report of the review
// window's study. --pdf writes the prepared report to that file instead of
// showing it. --report-language chooses the language of the stress and ECG
// reports, and of the review window's report pane, which otherwise follows --language.
//
//   display-preview --window filters|source|stcalc|units|language|auxtable|controller|controllertest|
//                   headings|colours|about [--language es|en|...] [--entries N] [--editing on] [--automatic on]
//                   [--machine treadmill|ergometer] [--colour-set NAME] [--tab 0..3] [--screenshot FILE.png]
//
// headings shows N report headings with a logo and a signature (the third
// with another system's logo path, the second the default), in edit mode
// with --editing; colours opens on a set and a tab, typing a new set's name
// with --editing.
//   display-preview --window protocols [--protocol NAME] [--new stage|ramp] [--units km/h|mph]
//   display-preview --window stage-editor [--type 0..3] [--units km/h|mph]
//                   [--language es|en|...] [--screenshot FILE.png] [--whole-screen on]
//
// The review window shows the tests' study: a classified minute of a synthetic
// exercise test, made through session-run when the preview starts, with
// pacemaker marks, added events, a chosen kind of episode or the event editor
// open when asked; --stage-page presses that page of the stage tables and trend
// graphics, and --summary-editor opens the stage summary editor on the tables'
// second row; --size sizes the main window too. --classification shows the
// main window's progress panel as the post-test classification reports that
// stage (merge, classes, labeling, or any other text shown as it stands) at
// that percentage; the stage "start" shows it as it opens. The study
// dialogs open over a data folder of a few studies, that one among them, and
// the import dialog over a folder holding a copy of its recording. "screen"
// opens nothing and saves the whole screen as it stands.

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "display-preview/GridPage.h"
#include "display-preview/LivePreview.h"
#include "display-preview/NewPatientStudy.h"
#include "display-preview/ReportPreviewWindow.h"
#include "display-preview/ReviewPreview.h"
#include "display-preview/SessionPreview.h"
#include "display-preview/SettingsPreview.h"
#include "displays/CompressedEcgDisplay.h"
#include "displays/LinearEcgDisplay.h"
#include "platform/Exception.h"
#include "platform/MailClient.h"
#include "platform/NumberText.h"
#include "platform/RegistryIniFile.h"
#include "platform/qt/XdgEmailClient.h"
#include "reports/layer/PreparedReport.h"
#include "reports/layer/ReportPdfWriter.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/DisplayRecording.h"
#include "sample-studies/FixtureStudy.h"
#include "storage/ColorTable.h"
#include "storage/SettingsStore.h"
#include "storage/StudyFileNames.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormImport.h"
#include "ui/dialogs/FormOpenStudy.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/dialogs/FormStudyOrganizer.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/main/ClassificatorProgress.h"
#include "ui/main/FormScreenRes.h"
#include "ui/main/MainForm.h"
#include "ui/review/ConclusionPanes.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameConclusionView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/PhraseLibrary.h"
#include "ui/review/ReviewPanes.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FrameProtocolEdit.h"

namespace {

const std::set<std::string> kWindows{"main",    "review",     "open-study", "organizer",      "import",        "screen",
                                     "session", "conclusion", "study-data", "new-study-data", "report-preview"};

struct Arguments {
    std::string control = "linear";
    int width = 1600;
    int height = 1020;
    int mode = 1;
    double viewTime = 10;
    double mmPerMv = 10;
    double mmPerS = 25;
    int cellSize = 50;
    int lines = 10;
    double lineLength = 10;
    int leads = 13;
    bool annotations = true;
    std::string colourSet;
    std::vector<std::pair<std::string, int>> colours;
    double printDpi = 0;
    std::optional<std::array<int, 4>> caliper;
    std::string screenshot;
    std::string window;
    std::string language = "es";
    int menu = 0;
    bool resWarning = false;
    bool wholeScreen = false;
    std::string viewKey;
    std::string page = "data";
    std::string open;  // over the conclusion pane: "phrase-dialog" or "tree-menu"
    sessionpreview::Options session;
    std::string report = "strip";
    std::string zoom = "page";
    std::string pdf;  // the prepared report written there, not shown
    std::string reportLanguage;  // "" the default
    settingspreview::Options settings;
    reviewpreview::Options review;
    bool sized = false;  // --size given: the main window takes that size too
    // The progress panel's report: the classifier's stage and percentage.
    std::optional<std::pair<std::string, double>> classification;
};

[[noreturn]] void usage(const std::string& problem)
{
    std::fprintf(
        stderr,
        "display-preview: %s\n"
        "usage: display-preview --control classes|beats [--size WxH] [--cell 40..100]\n"
        "       [--color Name=value]... [--screenshot FILE.png]\n"
        "       display-preview --control compressed [--size WxH] [--lines N] [--line-length SECONDS]\n"
        "       [--leads N] [--colour-set NAME] [--color Name=value]... [--screenshot FILE.png]\n"
        "       display-preview --control linear|monitor|trends [--size WxH] [--mode 0|1] [--view SECONDS]\n"
        "       [--mm-per-mv MM] [--mm-per-s MM] [--annotations on|off] [--colour-set NAME]\n"
        "       [--color Name=value]... [--caliper X1,Y1,X2,Y2] [--print-dpi DPI] [--screenshot FILE.png]\n"
        "       display-preview --window main|review|open-study|organizer|import [--language es|en|...]\n"
        "       [--menu 1..5] [--res-warning on] [--view-key KEY] [--screenshot FILE.png] [--whole-screen on]\n"
        "       [--size WxH] [--paced on] [--events N] [--kind 0..8] [--editor on]\n"
        "       [--protocol-type 0|1] [--ecg-open leads|popup]\n"
        "       [--averages-cell LEAD,STAGE] [--cursors wave|all|st]\n"
        "       [--stage-page general|st-level|st-slope] [--summary-editor on]\n"
        "       [--study stress|ecg] [--zoom page|width|original|two] [--open options|data|progress]\n"
        "       [--classification STAGE,PERCENT]\n"
        "       display-preview --window study-data|new-study-data [--page data|risks|protocol]\n"
        "       [--language es|en|...] [--screenshot FILE.png] [--whole-screen on]\n"
        "       display-preview --window conclusion [--open phrase-dialog|tree-menu] [--screenshot FILE.png]\n"
        "       display-preview --window screen --screenshot FILE.png\n"
        "       display-preview --window session [--speed K] [--after SECONDS] [--start on]\n"
        "       [--show derivation|bp|config|averages|cursors|editor|question] [--print-strip FILE.pdf]\n"
        "       [--screenshot FILE.png] [--whole-screen on] [--language es|en|...]\n"
        "       display-preview --window report-preview [--report strip|texts|stress|ecg]\n"
        "       [--zoom page|width|original] [--report-language es|en] [--screenshot FILE.png] [--pdf FILE.pdf]\n"
        "       display-preview --window filters|source|stcalc|units|language|auxtable|controller|\n"
        "       controllertest|headings|colours|about [--language es|en|...] [--entries N] [--editing on]\n"
        "       [--automatic on] [--machine treadmill|ergometer] [--colour-set NAME] [--tab 0..3]\n"
        "       [--screenshot FILE.png]\n"
        "       display-preview --window protocols [--protocol NAME] [--new stage|ramp] [--units km/h|mph]\n"
        "       display-preview --window stage-editor [--type 0..3] [--units km/h|mph]\n",
        problem.c_str());
    std::exit(2);
}

double number(const std::string& option, const std::string& text)
{
    const std::optional<double> value = numbertext::parseDouble(text);
    if (!value || !(*value > 0)) usage(option + " needs a positive number, not '" + text + "'");
    return *value;
}

std::vector<int> integers(const std::string& option, const std::string& text, char separator, std::size_t count)
{
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        const std::optional<std::int64_t> value = numbertext::parseInt(text.substr(start, end - start));
        if (!value) usage(option + ": '" + text + "' is not a list of whole numbers");
        values.push_back(static_cast<int>(*value));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (values.size() != count) usage(option + ": '" + text + "' needs " + std::to_string(count) + " numbers");
    return values;
}

Arguments parse(int argc, char** argv)
{
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) usage(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--control") {
            if (value != "linear" && value != "monitor" && value != "trends" && value != "classes" &&
                value != "beats" && value != "compressed")
                usage("unknown control '" + value + "'");
            a.control = value;
        } else if (option == "--size") {
            const std::vector<int> size = integers(option, value, 'x', 2);
            a.width = size[0];
            a.height = size[1];
            a.sized = true;
        } else if (option == "--mode") {
            a.mode = integers(option, value, ',', 1)[0];
        } else if (option == "--cell") {
            a.cellSize = integers(option, value, ',', 1)[0];
        } else if (option == "--lines") {
            a.lines = integers(option, value, ',', 1)[0];
        } else if (option == "--line-length") {
            a.lineLength = number(option, value);
        } else if (option == "--leads") {
            a.leads = integers(option, value, ',', 1)[0];
        } else if (option == "--view") {
            a.viewTime = number(option, value);
        } else if (option == "--mm-per-mv") {
            a.mmPerMv = number(option, value);
        } else if (option == "--mm-per-s") {
            a.mmPerS = number(option, value);
        } else if (option == "--annotations") {
            if (value != "on" && value != "off") usage("--annotations takes on or off");
            a.annotations = value == "on";
        } else if (option == "--color") {
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos) usage("--color takes Name=value");
            a.colours.emplace_back(value.substr(0, equals), integers(option, value.substr(equals + 1), ',', 1)[0]);
        } else if (option == "--colour-set") {
            a.colourSet = value;
            a.settings.colourSet = value;
        } else if (option == "--tab") {
            a.settings.tab = std::clamp(integers(option, value, ',', 1)[0], 0, 3);
        } else if (option == "--print-dpi") {
            a.printDpi = number(option, value);
        } else if (option == "--caliper") {
            const std::vector<int> points = integers(option, value, ',', 4);
            a.caliper = {points[0], points[1], points[2], points[3]};
        } else if (option == "--window") {
            if (!kWindows.contains(value) && !settingspreview::isSettingsWindow(value))
                usage("unknown window '" + value + "'");
            a.window = value;
            a.settings.window = value;
        } else if (option == "--speed") {
            a.session.speed = static_cast<int>(number(option, value));
        } else if (option == "--after") {
            a.session.afterSec = number(option, value);
        } else if (option == "--print-strip") {
            a.session.printStrip = value;
        } else if (option == "--start") {
            a.session.start = value == "on";
        } else if (option == "--show") {
            if (value != "derivation" && value != "bp" && value != "config" && value != "averages" &&
                value != "cursors" && value != "editor" && value != "question")
                usage("--show takes derivation, bp, config, averages, cursors, editor or question");
            a.session.show = value;
        } else if (option == "--entries") {
            a.settings.entries = integers(option, value, ',', 1)[0];
        } else if (option == "--editing") {
            a.settings.editing = value == "on";
        } else if (option == "--automatic") {
            a.settings.automatic = value == "on";
        } else if (option == "--machine") {
            if (value != "treadmill" && value != "ergometer") usage("--machine takes treadmill or ergometer");
            a.settings.machine = value;
        } else if (option == "--protocol") {
            a.settings.protocol = value;
        } else if (option == "--new") {
            if (value != "stage" && value != "ramp") usage("--new takes stage or ramp");
            a.settings.newProtocol = value;
        } else if (option == "--units") {
            if (value != "km/h" && value != "mph") usage("--units takes km/h or mph");
            a.settings.speedUnits = value;
        } else if (option == "--type") {
            a.settings.protocolType = integers(option, value, ',', 1)[0];
            if (a.settings.protocolType < 0 || a.settings.protocolType > 3) usage("--type takes 0 to 3");
        } else if (option == "--language") {
            a.language = value;
        } else if (option == "--menu") {
            a.menu = integers(option, value, ',', 1)[0];
        } else if (option == "--classification") {
            const std::size_t comma = value.find(',');
            const std::optional<double> percent =
                comma == std::string::npos ? std::nullopt : numbertext::readDecimal(value.substr(comma + 1));
            if (!percent || *percent < 0 || *percent > 100)
                usage("--classification takes STAGE,PERCENT with a percentage from 0 to 100");
            a.classification = std::make_pair(value.substr(0, comma), *percent);
        } else if (option == "--res-warning") {
            a.resWarning = value == "on";
        } else if (option == "--page") {
            if (value != "data" && value != "risks" && value != "protocol")
                usage("--page takes data, risks or protocol");
            a.page = value;
        } else if (option == "--open") {
            if (value != "phrase-dialog" && value != "tree-menu" && value != "options" && value != "data" &&
                value != "progress")
                usage("--open takes phrase-dialog, tree-menu, options, data or progress");
            a.open = value;
            a.review.reportOpen = value;
        } else if (option == "--view-key") {
            a.viewKey = value;
        } else if (option == "--paced") {
            a.review.paced = value == "on";
        } else if (option == "--events") {
            a.review.events = integers(option, value, ',', 1)[0];
        } else if (option == "--kind") {
            a.review.kind = integers(option, value, ',', 1)[0];
        } else if (option == "--editor") {
            a.review.editor = value == "on";
        } else if (option == "--study") {
            if (value != "stress" && value != "ecg") usage("--study takes stress or ecg");
            // The stress test is a treadmill copy of the fixture's protocol; the fixture itself is an "ECG" study.
            a.review.protocolType = value == "stress" ? 0 : -1;
        } else if (option == "--protocol-type") {
            a.review.protocolType = integers(option, value, ',', 1)[0];
        } else if (option == "--ecg-open") {
            a.review.ecgOpen = value;
        } else if (option == "--averages-cell") {
            const std::vector<int> cell = integers(option, value, ',', 2);
            a.review.averagesLead = cell[0];
            a.review.averagesStage = cell[1];
        } else if (option == "--cursors") {
            if (value != "wave" && value != "all" && value != "st") usage("--cursors takes wave, all or st");
            a.review.cursors = value;
        } else if (option == "--stage-page") {
            if (value != "general" && value != "st-level" && value != "st-slope")
                usage("--stage-page takes general, st-level or st-slope");
            a.review.stagePage = value;
        } else if (option == "--summary-editor") {
            a.review.summaryEditor = value == "on";
        } else if (option == "--whole-screen") {
            a.wholeScreen = value == "on";
        } else if (option == "--report") {
            if (value != "strip" && value != "texts" && value != "stress" && value != "ecg")
                usage("unknown report '" + value + "'");
            a.report = value;
        } else if (option == "--report-language") {
            a.reportLanguage = value;
        } else if (option == "--pdf") {
            a.pdf = value;
        } else if (option == "--zoom") {
            if (value != "page" && value != "width" && value != "original" && value != "two")
                usage("unknown zoom '" + value + "'");
            a.zoom = value;
            a.review.reportZoom = value;
        } else if (option == "--screenshot") {
            a.screenshot = value;
        } else {
            usage("unknown option " + option);
        }
    }
    return a;
}

void sendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Saves the window, or the whole screen with its menus, once everything is drawn, and ends the run.
void screenshotLater(QWidget& window, const Arguments& arguments, int delayMs)
{
    if (arguments.screenshot.empty()) return;
    QTimer::singleShot(delayMs, &window, [&window, &arguments] {
        QWidget* dialog = QApplication::activeModalWidget();
        const QPixmap picture = arguments.wholeScreen ? QGuiApplication::primaryScreen()->grabWindow(0)
                                : dialog              ? dialog->grab()
                                                      : window.grab();
        const bool saved = picture.save(QString::fromStdString(arguments.screenshot));
        if (!saved) std::fprintf(stderr, "display-preview: could not save %s\n", arguments.screenshot.c_str());
        // The menu's own loop ends first.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QApplication::exit(saved ? 0 : 1);
    });
}

// The main window's command that opens each dialog.
const std::map<std::string, QString> kDialogCommands{
    {"open-study", "FileOpen"}, {"organizer", "FileOrganizer"}, {"import", "FileCopyAndLoad"}};

// A few studies of the database, the review windows' study among them, and a
// folder to import that holds a copy of its recording, remembered by the import dialog.
void fillStudyFolder(const QTemporaryDir& folder)
{
    const char* const patients[][3] = {{"María José", "de la Peña Ñandú", "20240112083000"},
                                       {"Ángel", "ÁLVAREZ", "20231201174500"},
                                       {"Luis", "Ortiz", "20220615101500"},
                                       {"Rosa", "Gil", "notadate"}};
    for (const auto& patient : patients)
        ergoDatabase->closeStudy(createNewPatientStudy(*ergoDatabase, patient[0], patient[1], patient[2]));
    TErgoStudy* study = openFixtureStudy(*ergoDatabase);
    const int id = study->getId();
    ergoDatabase->closeStudy(study);
    const std::string recordings = folder.filePath("grabaciones").toStdString();
    std::filesystem::create_directory(recordings);
    for (const char* extension : kStudyFileExtensions) {
        char name[32];
        std::snprintf(name, sizeof name, "/%08d%s", id, extension);
        std::error_code missing;
        std::filesystem::copy_file(ergoDatabase->getDataFolder() + name, recordings + "/00000012" + extension, missing);
    }
    RegistryIniFile("Software\\Ulvetta\\Ostreline Zozodazavu").WriteString("FormImport", "LastLocation", recordings);
}

// The study data dialog over the review window's study ("study-data", through the main window's command) or
// for a new test, on the page asked for, with reference lists long enough to scroll.
void showStudyData(TMainForm& window, TFormStudyData& dialog, const Arguments& arguments)
{
    const char* const references[] = {"OSDE Binario 450 - Plan Integral con Copago Reducido",
                                      "Dr. Juan Manuel de la Peña Ñandú",
                                      "Dra. María José Álvarez",
                                      "Dolor precordial atípico en esfuerzo",
                                      "Atenolol 50 mg cada 12 horas",
                                      "Control ergométrico anual"};
    StringList* const tables[] = {&ergoDatabase->getPlansTable(),      &ergoDatabase->getDoctorsTable(),
                                  &ergoDatabase->getRefersTable(),     &ergoDatabase->getTreatmentTable(),
                                  &ergoDatabase->getMedicationTable(), &ergoDatabase->getCommentsTable()};
    for (int tag = 0; tag < 6; ++tag)
        for (int i = 0; i < 30; ++i)
            tables[tag]->add(references[tag] + (i ? " " + std::to_string(i) : std::string()));
    QWidget* const pages[] = {dialog.tsData, dialog.tsRisks, dialog.tsProtocol};
    const int page = arguments.page == "risks" ? 1 : arguments.page == "protocol" ? 2 : 0;
    if (arguments.window == "study-data") {
        window.openStudyWindow(openFixtureStudy(*ergoDatabase));
        QTimer::singleShot(300, &window,
                           [&window, page] { window.action(page == 1 ? "RiskFactor" : "StudyData")->trigger(); });
        return;
    }
    QTimer::singleShot(300, &window, [&dialog, page, pages] {
        dialog.setNewStudyMode(true);
        dialog.setRiskFactors(ergoDatabase->getRiskFactorTable());
        QTimer::singleShot(200, &dialog,
                           [&dialog, page, pages] { dialog.PageControl1->setCurrentWidget(pages[page]); });
        dialog.exec();
    });
}

// The conclusion pane alone over the fixture study given a long conclusion, with a library of a few groups;
// --open shows the phrase dialog or the tree's menu over it.
int previewConclusion(Arguments arguments)
{
    TErgoStudy* study = openFixtureStudy(*ergoDatabase);
    study->setInfo("conclusion",
                   "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Liberation Sans;}{\\f1\\fnil\\fcharset2 "
                   "Symbol;}{\\f2\\fnil Liberation Serif;}}{\\colortbl ;\\red192\\green0\\blue0;}\\viewkind4\\uc1\n"
                   "\\pard\\f0\\fs24\\b Conclusi\\'f3n:\\b0  prueba ergom\\'e9trica \\cf1 positiva\\cf0  para isquemia."
                   "\\par{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li360 "
                   "Infradesnivel del ST de 2 mm en V4 a V6 en el pico del esfuerzo.\\par{\\pntext\\f1\\'B7\\tab}"
                   "Frecuencia card\\'edaca m\\'e1xima \\u8805?85 % de la te\\'f3rica.\\par\\pard\\qr\\f2\\fs20\\i "
                   "Dr. P\\'e9rez\\i0\\par}");
    PhraseLibrary& library = phraseLibrary();
    library.loadPhrases();
    const char* const groups[][3] = {{"Isquemia", "Positiva", "Negativa"},
                                     {"Arritmias", "Extrasístoles aisladas", "Sin arritmias"},
                                     {"Capacidad funcional", "Buena", "Reducida"}};
    for (const auto& names : groups) {
        QStandardItem* group = library.addNode(nullptr);
        group->setText(names[0]);
        for (int i = 1; i < 3; ++i) {
            QStandardItem* phrase = library.addNode(group);
            phrase->setText(names[i]);
            phrase->setData(QByteArray("{\\rtf1 \\b ") + names[i] + "\\b0 : texto de la frase.\\par}",
                            PhraseLibrary::PhraseRole);
        }
    }
    TFrameConclusionView pane(nullptr, study);
    pane.resize(709, 390);
    pane.show();
    auto* tree = pane.findChild<QTreeView*>("tvPhrases");
    tree->expandAll();
    tree->setCurrentIndex(library.item(0)->child(0)->index());
    if (arguments.open == "phrase-dialog") {
        QTimer::singleShot(200, &pane, [&pane] { pane.findChild<QAction*>("acEditItem")->trigger(); });
    } else if (arguments.open == "tree-menu") {
        arguments.wholeScreen = true;
        QTimer::singleShot(200, &pane, [tree] {
            emit tree->customContextMenuRequested(tree->visualRect(tree->currentIndex()).center());
        });
    }
    screenshotLater(pane, arguments, 600);
    return QApplication::exec();
}

// The main window over a fresh data folder and registry, in the language asked for.
int previewMainWindow(const Arguments& arguments, const QTemporaryDir& folder)
{
    ::setenv("OSTRELINE_COMMON_APPDATA", folder.filePath("appdata").toUtf8().constData(), 1);
    ::setenv("OSTRELINE_REGISTRY", folder.filePath("registry.ini").toUtf8().constData(), 1);
    SettingsStore settings;
    settings.writeConfig("language/application", arguments.language.c_str());
    // Without --report-language the report speaks the windows' language: a preview shows one language,
    // whatever the machine's.
    const std::string& reportLanguage =
        arguments.reportLanguage.empty() ? arguments.language : arguments.reportLanguage;
    settings.writeConfig("language/report", reportLanguage.c_str());
    settings.writeConfig("show/resWarning", arguments.resWarning ? "0" : "1");
    QApplication::setApplicationName("Ostreline Zozodazavu");

    RunLongWindows windows;
    MainFormServices services;
    services.windows = &windows;
    services.makeReviewWindow = [](TErgoStudy* study) { return new TFormStudy(nullptr, study, reviewPanes()); };
    TMainForm window(std::move(services));
    windows.screenRes = new TFormScreenRes(&window, primaryScreenSize());
    windows.eventEditor = new TFormEventEditor(&window);
    windows.summaryEdit = new TFormSummaryEdit(&window);
    registerReviewPanes(windows.eventEditor, windows.summaryEdit);
    registerReportPanes(reviewPanes());
    registerReportViews();
    windows.import = new TFormImport(&window);
    windows.openStudy = new TFormOpenStudy(&window);
    windows.organizer = new TFormStudyOrganizer(&window);
    windows.openStudy->setOrganizer(windows.organizer);
    // The study data dialog hosts the protocol editor on its protocol page, as in the program.
    windows.protocolStageEdit = new TFormProtocolStageEdit(&window);
    windows.studyData = new TFormStudyData(&window, new TFrameProtocolEdit(windows.protocolStageEdit, nullptr));
    windows.studyData->setOpenStudy(windows.openStudy);
    windows.derivationImage =
        new TFormDerivationImage(&window, [&windows] { return windows.studyData->protocolName().toStdString(); });
    windows.studyData->setDerivationImage(windows.derivationImage);
    if (arguments.window == "conclusion") return previewConclusion(arguments);
    window.show();
    if (settingspreview::isSettingsWindow(arguments.window)) {
        const std::shared_ptr<QDialog> dialog = settingspreview::show(window, arguments.settings);
        // A simulated machine takes its pauses to answer the dozen commands of the log.
        screenshotLater(*dialog, arguments, arguments.settings.machine.empty() ? 900 : 15000);
        return QApplication::exec();
    }
    if (const auto command = kDialogCommands.find(arguments.window); command != kDialogCommands.end()) {
        fillStudyFolder(folder);
        QTimer::singleShot(300, &window, [&window, command] { window.action(command->second)->trigger(); });
    }
    if (arguments.sized) {
        // Without a window manager a maximised window keeps Qt's default size.
        window.setWindowState(Qt::WindowNoState);
        window.setGeometry(0, 0, arguments.width, arguments.height);
    }
    if (arguments.window == "study-data" || arguments.window == "new-study-data") {
        showStudyData(window, *windows.studyData, arguments);
        screenshotLater(window, arguments, 900);
        return QApplication::exec();
    }
    if (arguments.window == "review") {
        TErgoStudy* study = openFixtureStudy(*ergoDatabase);
        reviewpreview::prepareStudy(*study, arguments.review);
        window.openStudyWindow(study);
        if (!arguments.viewKey.empty()) window.activeReviewWindow()->showView(arguments.viewKey);
        reviewpreview::arrange(*static_cast<TFormStudy*>(window.activeReviewWindow()), arguments.review);
        // The report is prepared in steps first.
        if (arguments.viewKey == "report") {
            screenshotLater(window, arguments, 5000);
            return QApplication::exec();
        }
    }
    TClassificatorProgress progress(window.progressClassification, window.lbClassificationStage);
    if (arguments.classification) {
        // As the classification after a test shows it: in front of the start page, the menus refused.
        window.panelClassificationProgress->show();
        window.panelClassificationProgress->raise();
        window.menuBar()->setEnabled(false);
        window.progressClassification->setValue(0);
        const auto& [stage, percent] = *arguments.classification;
        if (stage != "start") progress.classificationProgress(nullptr, stage.c_str(), percent);
    }
    if (arguments.menu > 0) {
        QTimer::singleShot(300, &window, [&window, &arguments] {
            const QList<QAction*> menus = window.menuBar()->actions();
            if (arguments.menu > menus.size()) usage("no such menu");
            QAction* item = menus[arguments.menu - 1];
            window.menuBar()->setActiveAction(item);
        });
    }
    screenshotLater(window, arguments, 900);
    return QApplication::exec();
}

// Puts a built-in colour set's colours for the control before the single --color changes.
void expandColourSet(Arguments& arguments, const std::string& folder)
{
    if (arguments.colourSet.empty()) return;
    ColorTable table(folder);
    table.writeDefaultColorTable();
    table.readColorTable();
    const Ergo::EcgColorData* set = table.getColorGroup(arguments.colourSet.c_str());
    if (set == nullptr) usage("no colour set named '" + arguments.colourSet + "'");
    const StringList& traces = arguments.control == "monitor" ? set->colorMonitor : set->colorBase;
    std::vector<std::pair<std::string, int>> colours;
    for (const StringList* list : {&traces, &set->colorClass, &set->colorPoint})
        for (std::size_t i = 0; i < list->count(); ++i)
            colours.emplace_back(list->name(i),
                                 static_cast<int>(numbertext::parseInt(list->valueFromIndex(i)).value_or(0)));
    colours.insert(colours.end(), arguments.colours.begin(), arguments.colours.end());
    arguments.colours = std::move(colours);
}

// The strip drawn as on a 250 × 180 mm page at the resolution asked for, saved as the screenshot.
int savePrintedStrip(TLinearEcgDisplay& strip, const Arguments& arguments)
{
    const double pixelsPerMm = arguments.printDpi / 25.4;
    QImage page(static_cast<int>(std::lround(250 * pixelsPerMm)), static_cast<int>(std::lround(180 * pixelsPerMm)),
                QImage::Format_RGB32);
    page.setDotsPerMeterX(static_cast<int>(std::lround(arguments.printDpi / 0.0254)));
    page.setDotsPerMeterY(page.dotsPerMeterX());
    {
        QPainter painter(&page);
        painter.setFont(strip.font());
        strip.draw(painter, page.rect(), arguments.printDpi);
    }
    if (arguments.screenshot.empty()) usage("--print-dpi needs --screenshot");
    return page.save(QString::fromStdString(arguments.screenshot)) ? 0 : 1;
}

// Shows the window, and saves a screenshot of it once drawn when asked to.
int showAndSave(QWidget& window, const Arguments& arguments)
{
    window.show();
    screenshotLater(window, arguments, 300);
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The report pane's e-mail opens the desktop's mail client, as in the program.
    XdgEmailClient mailClient;
    setMailClient(&mailClient);
    Arguments arguments = parse(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) usage("no temporary folder");
    expandColourSet(arguments, folder.path().toStdString());
    if (arguments.window == "session") {
        const std::string& show = arguments.session.show;
        if ((show == "editor" || show == "question") && !arguments.session.start)
            usage("--show editor and --show question need --start on: only a test being recorded shows them");
        arguments.session.screenshot = arguments.screenshot;
        arguments.session.wholeScreen = arguments.wholeScreen;
        arguments.session.language = arguments.language;
        try {
            return sessionpreview::run(arguments.session, folder.path().toStdString());
        } catch (const Exception& e) {
            std::fprintf(stderr, "display-preview: %s\n", e.what());
            return 1;
        }
    }
    if (arguments.window == "report-preview") {
        try {
            const PreparedReport report =
                reportwindow::prepared(arguments.report, folder.path().toStdString(), arguments.reportLanguage);
            if (!arguments.pdf.empty()) {
                const QString failure = ReportPdfWriter::write(report, QString::fromStdString(arguments.pdf),
                                                               QString::fromStdString(arguments.report));
                if (failure.isEmpty()) return 0;
                std::fprintf(stderr, "display-preview: %s\n", failure.toUtf8().constData());
                return 1;
            }
            const std::unique_ptr<QWidget> window = reportwindow::make(arguments.report, report, arguments.zoom);
            return showAndSave(*window, arguments);
        } catch (const Exception& e) {
            std::fprintf(stderr, "display-preview: %s\n", e.what());
            return 1;
        }
    }
    if (arguments.window == "screen") {
        if (arguments.screenshot.empty()) usage("--window screen needs --screenshot");
        QWidget context;
        arguments.wholeScreen = true;
        screenshotLater(context, arguments, 0);
        return QApplication::exec();
    }
    if (!arguments.window.empty()) {
        try {
            return previewMainWindow(arguments, folder);
        } catch (const Exception& e) {
            std::fprintf(stderr, "display-preview: %s\n", e.what());
            return 1;
        }
    }
    displayrecording::Options options;
    const bool monitor = arguments.control == "monitor";
    // Where the view shows them: the strip's first pages, the monitor's newest seconds.
    options.clipped = {monitor ? std::pair{57.0, 57.3} : std::pair{31.2, 31.5}};
    options.pacemakerPulses =
        monitor ? std::vector<double>{56.45, 57.25, 58.05, 58.85, 59.65} : std::vector<double>{3.05, 3.85, 4.65, 5.45};
    try {
        if (arguments.control == "trends") {
            const std::unique_ptr<QWidget> window = livepreview::trendWindow();
            window->setWindowTitle("display-preview: trends");
            return showAndSave(*window, arguments);
        }
        displayrecording::Recording recording = displayrecording::write(folder.path().toStdString(), options);
        if (monitor) {
            const std::unique_ptr<QWidget> window = livepreview::monitorWindow(recording, arguments.colours);
            window->setWindowTitle("display-preview: monitor");
            return showAndSave(*window, arguments);
        }
        displayrecording::PulseList pulses(recording.pacemakerPulses);
        displayrecording::LimitClippingFinder finder(*recording.signal);

        TLinearEcgDisplay display;
        display.setWindowTitle("display-preview: linear");
        display.resize(arguments.width, arguments.height);
        display.setSignal(recording.signal.get());
        display.setBeatList(recording.beats.get());
        display.setBeatClassification(recording.classes.get());
        display.setPacemakerPulses(&pulses);
        display.setClippingFinder(&finder);
        display.setMode(arguments.mode);
        display.setHeightUnit(10 / arguments.mmPerMv);
        display.setWidthUnit(25 / arguments.mmPerS);
        display.setViewTime(arguments.viewTime);
        display.setShowAnnotations(arguments.annotations);
        display.setSignalStart(46097 + 10.5 / 24);  // 16 March 2026, 10:30
        for (const auto& [name, colour] : arguments.colours)
            display.setColorCode(name, colour);
        display.setSelectedBeatId(3);
        if (arguments.printDpi > 0) return savePrintedStrip(display, arguments);
        TCompressedEcgDisplay compressed;
        if (arguments.control == "compressed") {
            compressed.setWindowTitle("display-preview: compressed");
            compressed.resize(arguments.width, arguments.height);
            compressed.setSignal(recording.signal.get());
            compressed.setBeatList(recording.beats.get());
            compressed.setBeatClassification(recording.classes.get());
            compressed.setPacemakerPulses(&pulses);
            compressed.setSignalStart(46097 + (10 * 3600 + 20 * 60 + 37) / 86400.0);  // 16 March 2026, 10:20:37
            compressed.setMode(1);
            compressed.setLineCount(arguments.lines);
            compressed.setLineLength(arguments.lineLength);
            for (int lead = arguments.leads; lead < TCompressedEcgDisplay::channelFlags; ++lead)
                compressed.setVisibleChannel(lead, false);
            for (const auto& [name, colour] : arguments.colours)
                compressed.setColorCode(name, colour);
        }
        std::unique_ptr<QWidget> grids;
        if (arguments.control == "classes" || arguments.control == "beats") {
            grids = gridpage::make(recording, {arguments.cellSize, arguments.control, arguments.colours});
            grids->setWindowTitle(QString::fromStdString("display-preview: " + arguments.control));
            grids->resize(arguments.width, arguments.height);
        }
        QWidget& shown = grids                               ? *grids
                         : arguments.control == "compressed" ? static_cast<QWidget&>(compressed)
                                                             : static_cast<QWidget&>(display);
        shown.show();

        if (arguments.control == "compressed") {  // selects the first beat
            QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QApplication::sendEvent(&compressed, &home);
        }
        if (arguments.caliper) {
            const auto& c = *arguments.caliper;
            display.setMode(0);
            sendMouse(display, QEvent::MouseButtonPress, {c[0], c[1]}, Qt::LeftButton);
            sendMouse(display, QEvent::MouseMove, {c[2], c[3]}, Qt::LeftButton);
        }
        return showAndSave(shown, arguments);
    } catch (const Exception& e) {
        std::fprintf(stderr, "display-preview: %s\n", e.what());
        return 1;
    }
}
