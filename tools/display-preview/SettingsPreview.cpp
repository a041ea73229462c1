/*
 * Opens one settings dialog by name, with sample data and settings put in place first. `show`
 * writes what the dialog reads, builds it and returns a shared pointer; for most windows its
 * deleter also holds a `Held` with the helpers the dialog needs. Follow-up clicks and edits are
 * queued on timers and happen once the caller runs the event loop. The headings and protocols
 * windows work on the global `ergoDatabase`, which must be set before `show` is called. The
 * controller test can run against a simulated machine, reached through a pseudo-terminal
 * registered as port COM3.
 */
#include "display-preview/SettingsPreview.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <deque>

#include "JpegEncoder.h"
#include "platform/Notifier.h"
#include "platform/PseudoTerminal.h"
#include "platform/RegistryFile.h"
#include "platform/StringList.h"
#include "platform/qt/QtMainThread.h"
#include "storage/SettingsStore.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "treadmill-sim/SimulatedTreadmill.h"
#include "ui/common/WidgetTranslation.h"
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
#include "ui/settings/FrameProtocolEdit.h"

namespace settingspreview {

namespace {

// What a preview keeps alive beside its dialog.
struct Held {
    // Filled before the auxtable window is constructed from it.
    StringList entries;
    // The controller settings window gets this dialog as a plain pointer, so it has to stay alive
    // beside it.
    std::unique_ptr<TFormControllerTest> test;
    std::unique_ptr<PseudoTerminal> terminal;
    // Works on the terminal's master descriptor. Declared after `terminal`, it is destroyed before
    // it, so the descriptor stays open while the machine exists.
    std::unique_ptr<SimulatedTreadmill> machine;
    // Registered globally by plain pointer, like the notifier below, so both have to live as long
    // as the dialog that relies on them.
    std::unique_ptr<QtMainThread> mainThread;
    std::unique_ptr<HeadlessNotifier> notifier;
    // The folder is deleted with this object, while the stored headings name files in it.
    std::unique_ptr<QTemporaryDir> pictures;
    // Passed to the protocol library dialog as a plain pointer, which does not keep it alive.
    std::unique_ptr<TFormProtocolStageEdit> stageEditor;
};

// A logo as an institution would have one: a 600 x 600 JPEG, and a signature as a wide PNG.
void drawPictures(const QString& folder)
{
    QImage logo(600, 600, QImage::Format_RGB888);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(20, 90, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(60, 60, 480, 480);
    // A white cross on the disc: two bars of 80 by 320 that meet at the image's centre, (300,
    // 300).
    painter.setBrush(Qt::white);
    painter.drawRect(260, 140, 80, 320);
    painter.drawRect(140, 260, 320, 80);
    // Painting has to end before the pixels are read.
    painter.end();
    DecodedPicture rgb{logo.width(), logo.height(), {}};
    // Copied line by line because QImage pads each scan line to a multiple of 4 bytes. At 600
    // pixels a line is 1800 bytes and has no padding, but another width could have some, and the
    // encoder is handed packed rows.
    for (int y = 0; y < logo.height(); ++y)
        rgb.rgb.insert(rgb.rgb.end(), logo.constScanLine(y), logo.constScanLine(y) + 3 * logo.width());
    QFile file(folder + "/logo.jpg");
    file.open(QIODevice::WriteOnly);
    const std::string bytes = encodeJpeg(rgb);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    QImage sign(500, 160, QImage::Format_RGB32);
    sign.fill(Qt::white);
    QPainter pen(&sign);
    pen.setRenderHint(QPainter::Antialiasing);
    pen.setPen(QPen(QColor(10, 10, 80), 6));
    QPainterPath stroke(QPointF(30, 120));
    stroke.cubicTo(120, -20, 160, 200, 250, 80);
    stroke.cubicTo(320, 0, 380, 180, 470, 60);
    pen.drawPath(stroke);
    pen.end();
    sign.save(folder + "/firma.png");
}

// Replaces the heading table with `count` rows and saves it; 0 leaves it empty. Names repeat after
// four with a number added, so the sixth row (i = 5) is "Clínica del Sur 2". The third row has a
// Windows-style logo path in place of the drawn logo, and the two flags vary between rows, so that
// the list shows different cases.
void storeHeadings(int count, const QString& folder)
{
    const char* const names[] = {"Hospital Central de Cardiología", "Clínica del Sur", "Sanatorio Ñuñoa",
                                 "Centro Médico Šumava"};
    std::vector<Ergo::HeadingData>& headings = ergoDatabase->getHeadingTable();
    headings.clear();
    for (int i = 0; i < count; ++i) {
        const std::string logo = (folder + "/logo.jpg").toStdString();
        const std::string sign = (folder + "/firma.png").toStdString();
        headings.push_back({std::string(names[i % 4]) + (i < 4 ? "" : " " + std::to_string(i / 4 + 1)),
                            "Servicio de Ergometría", i == 2 ? "C:\\Logos\\logo.bmp" : logo, sign, i % 2 ? "1" : "0",
                            "Av. Siempreviva 742, Springfield", "Tel. (011) 4555-1234", i == 1 ? "true" : "false"});
    }
    ergoDatabase->saveHeadings();
}

// Presses the test dialog's buttons one after the other, each once the machine answered the one before.
void pressInTurn(TFormControllerTest& test, std::deque<QPushButton*> buttons)
{
    // Owned by the dialog, so the presses end with it.
    auto* timer = new QTimer(&test);
    // The queue is moved into the callback and lives there between ticks, one button leaving it
    // per press. A tick that finds the dialog busy or not yet connected does nothing, so no button
    // is lost while waiting; the timer stops on the first ready tick with the queue empty.
    QObject::connect(timer, &QTimer::timeout, &test, [&test, timer, queue = std::move(buttons)]() mutable {
        if (test.isBusy() || !test.isConnected()) return;
        if (queue.empty()) {
            timer->stop();
            return;
        }
        QPushButton* next = queue.front();
        queue.pop_front();
        next->click();
    });
    timer->start(150);
}

// With no machine named, the dialog is returned as it is, unconnected. Otherwise a simulated
// machine is started and the buttons are pressed against it.
std::shared_ptr<QDialog> controllerTest(QWidget& owner, const Options& options, const std::shared_ptr<Held>& held)
{
    const bool ergometer = options.machine == "ergometer";
    auto* test = new TFormControllerTest(&owner);
    // Named as the settings dialog names it: the translated entry after its "/".
    test->setMachine(ergometer ? "kipMachinesErgometer" : "trackmasterTreadmill", "COM3",
                     translatedText(ergometer ? "kipMachinesErgometer/Cicloergometro KIP Machines"
                                              : "trackmasterTreadmill/Cinta TrackMaster Treadmill")
                         .section('/', 1));
    // The deleter destroys the dialog first and lets go of `held` afterwards, so the terminal,
    // machine and notifier outlive it.
    std::shared_ptr<QDialog> dialog(test, [held](QDialog* shown) { delete shown; });
    if (options.machine.empty()) return dialog;
    held->terminal = std::make_unique<PseudoTerminal>();
    held->machine = std::make_unique<SimulatedTreadmill>(
        held->terminal->masterFd(), '2',
        ergometer ? SimulatedTreadmill::Model::KipMachines : SimulatedTreadmill::Model::SharedSet);
    // Maps the COM3 name given to the dialog to the terminal's slave side; it has to be stored
    // before the connect button is pressed below.
    RegistryFile::currentUser().writeString("Software\\Ulvetta\\Ostreline Zozodazavu\\Ports", "COM3",
                                            held->terminal->slavePath());
    held->mainThread = std::make_unique<QtMainThread>();
    setMainThread(held->mainThread.get());
    // Questions are answered without a box on screen, with one Ok supplied in advance.
    held->notifier = std::make_unique<HeadlessNotifier>(std::function<void(const std::string&)>(),
                                                        std::deque<MessageAnswer>{MessageAnswer::Ok});
    setNotifier(held->notifier.get());
    (ergometer ? test->edWorkload : test->edSpeed)->setText("6,5");
    test->edIncline->setText("2");
    // The start, send and stop buttons recur so that they are also pressed when the machine is
    // already in that state, and once more after a stop.
    pressInTurn(*test, {test->btSend, test->btStart, test->btStart, test->btSend, test->btSend, test->btStop,
                        test->btStop, test->btStart, test->btSend, test->btStop});
    // Pressed before the first 150 ms tick; the queued presses wait until the connection is up.
    QTimer::singleShot(100, test->btConnect, &QPushButton::click);
    return dialog;
}

// The protocol library dialog on the named protocol, or on a new one in the given mode.
std::shared_ptr<QDialog> protocols(QWidget& owner, const Options& options, const std::shared_ptr<Held>& held)
{
    // The settings are written before the dialog is built, so that it opens on them. The units
    // apply to the treadmill speed.
    SettingsStore settings;
    settings.writeConfig("workingUnits/treadmillSpeed", options.speedUnits.c_str());
    TErgoProtocol protocol;
    // The type is stored only for a protocol found in the database; for an unknown name the
    // earlier type stays, while the name is written all the same.
    if (ergoDatabase->getProtocol(options.protocol.c_str(), protocol))
        settings.writeConfig("protocol/type", std::to_string(protocol.getType()).c_str());
    settings.writeConfig("protocol/name", options.protocol.c_str());
    held->stageEditor = std::make_unique<TFormProtocolStageEdit>(&owner);
    auto* dialog = new TFormProtocolEdit(held->stageEditor.get(), &owner);
    if (!options.newProtocol.empty()) {
        TFrameProtocolEdit* frame = dialog->FrameProtocolEdit1;
        const bool ramp = options.newProtocol == "ramp";
        // The mode button is pressed after the new protocol is begun, so that it acts on the new
        // one. A value other than "ramp" keeps the mode the action starts with.
        QTimer::singleShot(200, frame, [frame, ramp] {
            frame->ActionNewProtocol->trigger();
            if (ramp) frame->modeButtons->button(TErgoProtocol::RAMP)->click();
        });
    }
    return std::shared_ptr<QDialog>(dialog, [held](QDialog* shown) { delete shown; });
}

// The stage editor on the third stage of a protocol of the given type, as the editor fills it.
std::shared_ptr<QDialog> stageEditor(QWidget& owner, const Options& options)
{
    // Stored before the editor is made, as the speed is shown in these units.
    SettingsStore().writeConfig("workingUnits/treadmillSpeed", options.speedUnits.c_str());
    auto* editor = new TFormProtocolStageEdit(&owner);
    editor->protocolType = options.protocolType;
    editor->phase = TErgoProtocolStage::EXERCISE;
    editor->duration = 180;
    editor->speed = 5.4;
    editor->incline = 14;
    editor->workload = 100;
    editor->comment = "Etapa 3";
    editor->print = true;
    editor->bloodPressure = true;
    // Needs no helpers, so the default deleter is enough.
    return std::shared_ptr<QDialog>(editor);
}

}  // namespace

// These names have to match the ones `show` compares against: a name added here without a branch
// there would leave `show` with no dialog.
bool isSettingsWindow(const std::string& window)
{
    for (const char* name : {"filters", "source", "stcalc", "units", "language", "auxtable", "controller",
                             "controllertest", "headings", "colours", "protocols", "stage-editor", "about"})
        if (window == name) return true;
    return false;
}

// `options.window` must be a name that `isSettingsWindow` accepts; with another, `dialog` stays
// null and the final call on it is invalid. The caller has to keep the returned pointer, since
// dropping the last copy deletes the dialog.
std::shared_ptr<QDialog> show(QWidget& owner, const Options& options)
{
    auto held = std::make_shared<Held>();
    // The deleter's copy of `held` keeps the helpers alive until after the dialog is deleted.
    const auto keep = [held](QDialog* dialog) {
        return std::shared_ptr<QDialog>(dialog, [held](QDialog* d) { delete d; });
    };
    std::shared_ptr<QDialog> dialog;
    if (options.window == "filters") dialog = keep(new TFormFilterConfig(&owner));
    if (options.window == "source") dialog = keep(new TFormSourceConfig(&owner));
    if (options.window == "stcalc") dialog = keep(new TFormSTCalcConfig(&owner));
    if (options.window == "units") dialog = keep(new TFormWorkingUnitsConfig(&owner));
    if (options.window == "language") dialog = keep(new TFormLanguageConfig(&owner));
    if (options.window == "auxtable") {
        const char* const names[] = {"Dr. Juan Pérez", "Dra. Ana María Gómez", "Dr. Luis Núñez", "Dra. Šárka Novák"};
        // The four names repeat with a number added: entry 7 (i = 6) is "Dr. Luis Núñez 2".
        for (int i = 0; i < options.entries; ++i)
            held->entries.add(std::string(names[i % 4]) + (i < 4 ? "" : " " + std::to_string(i / 4 + 1)));
        auto* aux = new TFormAuxConfig(&owner, translatedText("Médicos responsables"), held->entries);
        dialog = keep(aux);
        // Runs after the dialog is shown; the add button comes first, so the text is typed into a
        // new entry.
        if (options.editing)
            QTimer::singleShot(100, aux, [aux] {
                aux->btAdd->click();
                aux->edAuxItem->setText("Dr. Roberto Fernández");
            });
    }
    if (options.window == "controller") {
        // An empty type when not automatic overwrites an earlier choice, so the result does not
        // depend on the registry's contents. The port is written in both cases.
        SettingsStore().writeConfig("controller/type", options.automatic ? "kipMachinesErgometer" : "");
        SettingsStore().writeConfig("controller/port", "COM3");
        held->test = std::make_unique<TFormControllerTest>(&owner);
        dialog = keep(new TFormControllerConfig(held->test.get(), &owner));
    }
    if (options.window == "controllertest") dialog = controllerTest(owner, options, held);
    if (options.window == "headings") {
        // In this order: the pictures need the folder, the rows hold the pictures' paths, and the
        // dialog is built once the rows are stored.
        held->pictures = std::make_unique<QTemporaryDir>();
        drawPictures(held->pictures->path());
        storeHeadings(options.entries, held->pictures->path());
        auto* headings = new TFormInstitutionDataConfig(&owner);
        dialog = keep(headings);
        if (options.editing) QTimer::singleShot(100, headings, [headings] { headings->btEdit->click(); });
    }
    if (options.window == "colours") {
        // With no set named, the stored choice stays.
        if (!options.colourSet.empty()) SettingsStore().writeConfig("colorGroup/name", options.colourSet.c_str());
        auto* colours = new TFormColorCodeConfig(&owner);
        dialog = keep(colours);
        const int tab = options.tab;
        // `tab` indexes both the pages and the colour lists, so it must be valid for both. The
        // second colour is selected, and when editing, a new set is begun before its name is
        // typed.
        QTimer::singleShot(100, colours, [colours, tab, editing = options.editing] {
            colours->PageControl->setCurrentIndex(tab);
            colours->colorLists[tab]->setCurrentRow(1);
            if (editing) {
                colours->sbColorListAdd->click();
                colours->cbGroupName->setEditText("Mi configuración");
            }
        });
    }
    if (options.window == "protocols") dialog = protocols(owner, options, held);
    if (options.window == "stage-editor") dialog = stageEditor(owner, options);
    if (options.window == "about") dialog = keep(new TAboutBox(&owner));
    // Does not block: the dialog appears and the queued steps run once the caller's event loop
    // does.
    dialog->show();
    return dialog;
}

}  // namespace settingspreview
