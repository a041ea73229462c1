// The controller settings dialog and the controller test dialog, the latter
// driving simulated machines on pseudo-terminals through the machine worker's
// thread, with the results coming back through the Qt event loop.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "devices/controllers/ErgoController.h"
#include "platform/LocalClock.h"
#include "platform/RegistryFile.h"
#include "platform/qt/QtMainThread.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/ShortTiming.h"
#include "support/SimulatedKinds.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/settings/FormControllerConfig.h"
#include "ui/settings/FormControllerTest.h"

namespace controller_dialogs_test {

namespace {

// Registry key whose values pair a port name with the device behind it; mapCom3 writes the one
// value the tests need.
constexpr const char* kPortsKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\Ports";
const std::string kAttention = "Atención";
// The first log line of each accepted connection. The port is part of the text, which is why
// shownTest connects on COM3 and nothing else.
const std::string kConnecting = "Conectando con el equipo en el puerto COM3";

// The path is read from the environment at each call, so the removal in SetUp, the writes of
// mapCom3 and the byte comparison of the settings all meet the same file.
std::string registryPath()
{
    return std::getenv("OSTRELINE_REGISTRY");
}

std::string connectQuestion(const std::string& port)
{
    // The space before the line break belongs to the dialog's text and has to stay for the
    // expected question to be the same text.
    return "Conecte el equipo de zozodazavu al puerto " + port + " \ny presione <Aceptar> cuando esté listo.";
}

// Each test starts from a newly written registry file, and the process-wide database, main thread
// and clock point into this fixture. Simulated machines and dialogs are locals of the tests, so
// they are gone before TearDown takes those pointers away.
class ControllerDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removing a file that does not exist is no error, so this also works when no earlier test
        // has left one. It comes before the writes below, so that settings stored by another test
        // cannot leak in.
        std::filesystem::remove(registryPath());
        writeWindowTestSettings();
        database = std::make_unique<TVclErgoDatabase>();
        // The global pointer borrows; the unique_ptr in the fixture stays the owner.
        ergoDatabase = database.get();
        setMainThread(&qtMainThread);
        setLocalClock(&clock);
    }

    void TearDown() override
    {
        // The members are destroyed after TearDown returns, so the globals are cleared here, while
        // the objects they point to still exist.
        setLocalClock(nullptr);
        setMainThread(nullptr);
        ergoDatabase = nullptr;
    }

    static void store(const char* key, const char* value) { SettingsStore().writeConfig(key, value); }

    // "COM3" names the simulated machine's terminal.
    static void mapCom3(const std::string& device)
    {
        RegistryFile(registryPath()).writeString(kPortsKey, "COM3", device);
    }

    // The dialog's calls have come back.
    static void settle(const TFormControllerTest& dialog)
    {
        // Waiting has to turn the event loop, because the worker's results are delivered through
        // it; a plain sleep would never see the dialog become idle. An idle dialog returns at
        // once. After ten seconds the assertion fails, but it leaves just this function, and the
        // calling test carries on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isBusy(); }, 10000));
    }

    // For clicks that hand work to the machine's thread. Tests that look at the busy state, or
    // expect a refusal within the click itself, call click() directly instead.
    static void press(TFormControllerTest& dialog, QPushButton* button)
    {
        button->click();
        settle(dialog);
    }

    // The log's texts without their times, which must be the clock's.
    static std::vector<std::string> logTexts(const TFormControllerTest& dialog)
    {
        std::vector<std::string> texts;
        // Empty parts are skipped, so an empty log gives an empty list and not one blank entry.
        // The prefix "09:05:07: " is 10 characters long, hence mid(10): "09:05:07: Start OK"
        // becomes "Start OK".
        for (const QString& line : dialog.mmLog->toPlainText().split('\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(line.startsWith("09:05:07: ")) << line.toStdString();
            texts.push_back(line.mid(10).toStdString());
        }
        return texts;
    }

    static std::vector<std::string> actions(const SimulatedTreadmill& machine)
    {
        std::vector<std::string> done;
        // Entries without an action and the "check" entries are left out, so the expected lists
        // hold just the commands that change the machine, however many checks ran in between. The
        // log covers the machine's whole life, so a later comparison also includes the earlier
        // commands.
        for (const SimulatedTreadmill::LogEntry& entry : machine.log())
            if (!entry.action.empty() && entry.action != "check") done.push_back(entry.action);
        return done;
    }

    // A test dialog shown for the machine, connected when connect is set.
    std::unique_ptr<TFormControllerTest> shownTest(const char* type, const char* title, bool connect = true)
    {
        auto dialog = std::make_unique<TFormControllerTest>();
        dialog->setMachine(type, "COM3", title);
        dialog->show();
        // Without connect no answer is queued either, and the test has to queue its own question
        // before it clicks.
        if (connect) {
            // Queued before the click, because the question is asked while the click is being
            // handled.
            notifier.expect({connectQuestion("COM3"), MessageButtons::OkCancel, MessageAnswer::Ok, kAttention});
            press(*dialog, dialog->btConnect);
            // An EXPECT and not an ASSERT: a fatal assertion returns without a value, which a
            // function returning the dialog does not allow.
            EXPECT_TRUE(dialog->isConnected());
        }
        return dialog;
    }

    QtMainThread qtMainThread;
    // A clock that stands still, so each log line carries 09:05:07; the 400 milliseconds do not
    // show there.
    SettableLocalClock clock{LocalTime{2026, 12, 13, 9, 5, 7, 400}};
    // The three tries against a silent machine have to finish within the ten seconds settle
    // allows, so the timing is set for the whole life of the fixture.
    FactoryTiming timing{shortTiming(20, {5, 100, 5, 100})};
    std::unique_ptr<TVclErgoDatabase> database;
    // Holds the boxes a test expects and the answers to give. A box is queued before the action
    // that raises it, and several are queued in the order they should appear.
    ScriptedNotifier notifier;
};

TEST_F(ControllerDialogsTest, TheSettingsDialogOffersTheKindsAndShowsTheStoredOne)
{
    TFormControllerConfig dialog(nullptr);
    ASSERT_EQ(dialog.cbControllerName->count(), 11);
    EXPECT_EQ(dialog.cbControllerName->itemText(0), "Cinta TrackMaster Treadmill");
    EXPECT_EQ(dialog.cbControllerName->itemText(7), "Cicloergometro KIP Machines");
    EXPECT_EQ(dialog.cbControllerName->itemText(10), "Controlador de prueba");
    // No entry mentions this kind, which lets the tests below store it as a type that selects
    // automatic control yet matches nothing in the list.
    EXPECT_EQ(dialog.cbControllerName->findText("inbraSportCicloErgometer", Qt::MatchContains), -1);
    // Six ports ending in COM6, so the stored COM9 matches none of them and index 2 is COM3.
    ASSERT_EQ(dialog.cbControllerPort->count(), 6);
    EXPECT_EQ(dialog.cbControllerPort->itemText(5), "COM6");

    // An empty stored type means manual control, and any other text means automatic, even one the
    // list does not know. The expected texts depend on the rows before: row three selects Parker
    // and COM2 regardless of case, row four changes the machine by the part before the slash and
    // keeps COM2, and row five keeps both.
    struct Case {
        const char* type;
        const char* port;
        bool automatic;
        const char* equipment;  // empty: none chosen
        const char* shownPort;
    };
    // One dialog, as the run keeps it: a stored value that matches nothing keeps what it showed before.
    const Case cases[] = {
        {"inbraSportCicloErgometer", "COM9", true, "", ""},
        {"", "COM2", false, "", ""},
        {"PARKERTREADMILL", "com2", true, "Cinta Parker Treadmill", "COM2"},
        {"kipMachinesErgometer/anything", "COM9", true, "Cicloergometro KIP Machines", "COM2"},
        {"inbraSportCicloErgometer", "/dev/ttyUSB0", true, "Cicloergometro KIP Machines", "COM2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        store("controller/type", c.type);
        store("controller/port", c.port);
        // Settings are read again at each show, so the values are stored first and the dialog is
        // closed at the end of the round.
        dialog.show();
        EXPECT_EQ(dialog.rbAutomatic->isChecked(), c.automatic);
        EXPECT_EQ(dialog.rbManual->isChecked(), !c.automatic);
        for (QWidget* widget : std::initializer_list<QWidget*>{dialog.cbControllerName, dialog.lbControllerNameLabel,
                                                               dialog.cbControllerPort, dialog.lbControllerPortLabel,
                                                               dialog.btControllerTest})
            EXPECT_EQ(widget->isEnabled(), c.automatic) << widget->objectName().toStdString();
        EXPECT_EQ(dialog.cbControllerName->currentText().toStdString(), c.equipment);
        EXPECT_EQ(dialog.cbControllerPort->currentText().toStdString(), c.shownPort);
        dialog.btCancel->click();
    }
}

TEST_F(ControllerDialogsTest, OkStoresTheTypeAndPortOrTwoEmptyTextsAndRefusesAutomaticWithoutAMachine)
{
    TFormControllerConfig dialog(nullptr);
    // Automatic control with a kind and a port that are not offered: both boxes stay empty, so OK
    // has no machine to store and must refuse.
    store("controller/type", "inbraSportCicloErgometer");
    store("controller/port", "COM9");
    dialog.show();
    TraceLines trace;
    notifier.expect({"Debe seleccionar un equipo de zozodazavu."});
    dialog.btOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(SettingsStore().readConfig("controller/type"), "inbraSportCicloErgometer");
    dialog.btCancel->click();
    // The trace was opened before OK was clicked, yet it holds the Cancel line alone: a refused OK
    // leaves no line and changes no setting.
    EXPECT_EQ(trace.texts(), std::vector<std::string>{"Click en fControllerConfig.btCancel"});
    EXPECT_EQ(SettingsStore().readConfig("controller/type"), "inbraSportCicloErgometer");

    // Choosing automatic control picks the first machine and port where none is chosen.
    dialog.show();
    // The dialog opens with automatic already chosen, so the test goes by way of manual to make
    // the next click a real change of choice.
    dialog.rbManual->click();
    EXPECT_FALSE(dialog.cbControllerName->isEnabled());
    dialog.rbAutomatic->click();
    EXPECT_TRUE(dialog.cbControllerName->isEnabled());
    EXPECT_EQ(dialog.cbControllerName->currentIndex(), 0);
    EXPECT_EQ(dialog.cbControllerPort->currentIndex(), 0);
    dialog.cbControllerPort->setCurrentIndex(2);
    TraceLines okTrace;
    dialog.btOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(SettingsStore().readConfig("controller/type"), "trackmasterTreadmill");
    EXPECT_EQ(SettingsStore().readConfig("controller/port"), "COM3");
    // The trace names the machine as type and title joined by a slash, while the stored type is
    // the part before the slash.
    EXPECT_EQ(okTrace.texts(), std::vector<std::string>{"Click fControllerConfig.btOK Actualiza configuracion:[tipo: "
                                                        "manual: 0, automatico: 1;equipo:'trackmasterTreadmill/Cinta "
                                                        "TrackMaster Treadmill'; conexion:'COM3']"});

    // What the new test reads builds a controller that talks to the machine.
    MachineOnPort machine(kTrackmaster);
    mapCom3(machine.port());
    // The temporary strings behind both c_str() calls live until the end of the full expression,
    // so they outlast createController. The unique_ptr takes ownership of the controller it
    // returns.
    std::unique_ptr<TErgoController> controller(TErgoController::createController(
        database->readConfig("controller/type").c_str(), database->readConfig("controller/port").c_str()));
    EXPECT_TRUE(controller->check());
    controller.reset();

    dialog.show();
    dialog.rbManual->click();
    TraceLines manualTrace;
    dialog.btOK->click();
    // Manual control clears the port along with the type, although COM3 was stored a moment ago.
    EXPECT_EQ(SettingsStore().readConfig("controller/type"), "");
    EXPECT_EQ(SettingsStore().readConfig("controller/port"), "");
    EXPECT_EQ(manualTrace.texts(),
              std::vector<std::string>{"Click fControllerConfig.btOK Actualiza configuracion:[tipo: "
                                       "manual: 1, automatico: 0;equipo:''; conexion:'']"});
    // The empty type just stored is what brings the dialog back in manual mode.
    dialog.show();
    EXPECT_TRUE(dialog.rbManual->isChecked());
    EXPECT_FALSE(dialog.cbControllerName->isEnabled());
    dialog.btCancel->click();
}

TEST_F(ControllerDialogsTest, TryingTheMachineOnScreenStoresNothingEvenWhenTheSettingsAreCancelled)
{
    MachineOnPort machine(kTrackmaster);
    mapCom3(machine.port());
    store("controller/type", "");
    // Declared before the settings dialog, which gets a pointer to it, so it is destroyed after
    // that dialog.
    TFormControllerTest test;
    TFormControllerConfig dialog(&test);
    dialog.show();
    // With no machine chosen, automatic picks the first entry; that is where the TrackMaster title
    // checked below comes from.
    dialog.rbAutomatic->click();
    dialog.cbControllerPort->setCurrentIndex(2);
    // Taken after the port mapping and the settings are written, so a later difference can only
    // come from the dialogs.
    const std::string before = readFileBytes(registryPath());
    notifier.expect({connectQuestion("COM3"), MessageButtons::OkCancel, MessageAnswer::Ok, kAttention});
    // Set up before the button is clicked, since the lambda drives the test dialog while it is
    // open. answered() then shows that the lambda ran; without that check a dialog that never
    // opened would skip the expectations inside it unnoticed.
    ModalRunner<TFormControllerTest> runner([&](TFormControllerTest& shown) {
        EXPECT_EQ(shown.lbTitle->text(), "Cinta TrackMaster Treadmill");
        press(shown, shown.btConnect);
        press(shown, shown.btStart);
        EXPECT_EQ(logTexts(shown),
                  (std::vector<std::string>{kConnecting, "Conexión OK", "Incline OK", "Speed OK", "Start OK"}));
        // Closing a started machine first has to stop it, which takes the worker thread, so the
        // lambda settles before it returns.
        shown.reject();
        settle(shown);
    });
    dialog.btControllerTest->click();
    EXPECT_TRUE(runner.answered());
    EXPECT_FALSE(test.isVisible());
    EXPECT_FALSE(machine.machine().state().running) << "closed while started: stopped first";
    dialog.btCancel->click();
    EXPECT_EQ(readFileBytes(registryPath()), before);
}

TEST_F(ControllerDialogsTest, TheTestDialogLogsEachAnswerAndSendsTheValuesInTheMachinesUnits)
{
    MachineOnPort machine(kTrackmaster);
    mapCom3(machine.port());
    // Stored before the dialog is shown, because the unit label is filled in at show.
    store("workingUnits/treadmillSpeed", "km/h");
    auto dialog = shownTest("trackmasterTreadmill", "Cinta TrackMaster Treadmill", false);
    EXPECT_TRUE(dialog->btConnect->isEnabled());
    for (QWidget* widget :
         std::initializer_list<QWidget*>{dialog->btStart, dialog->btStop, dialog->btSend, dialog->edSpeed,
                                         dialog->edIncline, dialog->edWorkload, dialog->mmLog})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_EQ(dialog->lbSpeedUnit->text(), "km/h");
    EXPECT_EQ(dialog->lbInclineUnit->text(), "%");

    // A question answered Cancel connects nothing.
    notifier.expect({connectQuestion("COM3"), MessageButtons::OkCancel, MessageAnswer::Cancel, kAttention});
    // A refused question starts no work, so the idle state can be checked straight after the
    // click.
    dialog->btConnect->click();
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_FALSE(dialog->isConnected());

    notifier.expect({connectQuestion("COM3"), MessageButtons::OkCancel, MessageAnswer::Ok, kAttention});
    press(*dialog, dialog->btConnect);
    EXPECT_FALSE(dialog->btConnect->isEnabled());
    EXPECT_TRUE(dialog->edSpeed->isEnabled());
    EXPECT_TRUE(dialog->edIncline->isEnabled());
    EXPECT_FALSE(dialog->edWorkload->isEnabled());

    press(*dialog, dialog->btSend);
    EXPECT_EQ(actions(machine.machine()), std::vector<std::string>{}) << "nothing sent before the start";
    // Both decimal signs and surrounding blanks are accepted, and the machine counts in tenths:
    // "6" km/h becomes speed 60, " 2,5 " becomes incline 25 and "3.5" becomes speed 35.
    dialog->edSpeed->setText("6");
    dialog->edIncline->setText(" 2,5 ");
    press(*dialog, dialog->btStart);
    press(*dialog, dialog->btStart);
    dialog->edSpeed->setText("3.5");
    // Sending passes on both values, so the unchanged incline 25 goes out again beside the new
    // speed.
    press(*dialog, dialog->btSend);
    press(*dialog, dialog->btStop);
    press(*dialog, dialog->btStop);
    EXPECT_EQ(logTexts(*dialog),
              (std::vector<std::string>{kConnecting, "Conexión OK", "No ha comenzado el equipo", "Incline OK",
                                        "Speed OK", "Start OK", "El equipo ya está listo", "Incline OK", "Speed OK",
                                        "Stop OK", "El equipo ya está parado"}));
    // The kind's own start and stop sequences around the values sent.
    EXPECT_EQ(actions(machine.machine()),
              (std::vector<std::string>{"speed 5", "incline 0", "start", "speed 60", "incline 25", "speed 35",
                                        "incline 25", "stop request", "stop"}));

    // Closing and reopening without connecting releases nothing and logs nothing.
    dialog->reject();
    // The belt has already been stopped, so the dialog closes at once; closing while started has
    // to wait for the stop.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->edSpeed->text(), "0");
    store("workingUnits/treadmillSpeed", "MPH");
    dialog->show();
    EXPECT_EQ(dialog->lbSpeedUnit->text(), "MPH");
    EXPECT_TRUE(dialog->mmLog->toPlainText().isEmpty());
    dialog->reject();

    // The right side runs first: the new dialog is shown and connected while the old, closed one
    // still exists, and the assignment then destroys the old one.
    dialog = shownTest("trackmasterTreadmill", "Cinta TrackMaster Treadmill");
    dialog->edSpeed->setText("6");
    press(*dialog, dialog->btStart);
    // The last command is the incline field's initial 0, sent after the speed.
    EXPECT_EQ(actions(machine.machine()).back(), "incline 0");
    // 6 times 1.609344 is 9.656064 km/h, or 96.56 tenths. The expected 96 shows that the fraction
    // is cut off; rounding would give 97.
    EXPECT_EQ(machine.machine().state().speed, 96) << "6 mph is 9.656064 km/h";
    dialog->reject();
    settle(*dialog);
    EXPECT_FALSE(machine.machine().state().running);
}

TEST_F(ControllerDialogsTest, AValueThatIsNotANumberStartsNothing)
{
    MachineOnPort machine(kTrackmaster);
    mapCom3(machine.port());
    auto dialog = shownTest("trackmasterTreadmill", "Cinta TrackMaster Treadmill");
    // The pointer to member names the field that should hold the focus after the refusal, so one
    // loop can check both fields.
    struct Case {
        const char* speed;
        const char* incline;
        const char* message;
        QLineEdit* TFormControllerTest::*field;
    };
    // Each row has one wrong field, so the message and the focus show which was refused. "1e400"
    // is beyond the range of a double, about 1.8e308, while "nan" and "inf" are texts that number
    // parsers commonly accept and so need refusing as values.
    const Case cases[] = {
        {"abc", "0", "Debe ingresar un valor válido para la velocidad", &TFormControllerTest::edSpeed},
        {"", "0", "Debe ingresar un valor válido para la velocidad", &TFormControllerTest::edSpeed},
        {"-1", "0", "Debe ingresar un valor válido para la velocidad", &TFormControllerTest::edSpeed},
        {"1e400", "0", "Debe ingresar un valor válido para la velocidad", &TFormControllerTest::edSpeed},
        {"5", "nan", "Debe ingresar un valor válido para la inclinación", &TFormControllerTest::edIncline},
        {"5", "inf", "Debe ingresar un valor válido para la inclinación", &TFormControllerTest::edIncline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed + std::string(" ") + c.incline);
        dialog->edSpeed->setText(c.speed);
        dialog->edIncline->setText(c.incline);
        notifier.expect({c.message});
        // The refusal comes within the click, with no work handed to the machine, so there is
        // nothing to settle.
        dialog->btStart->click();
        EXPECT_FALSE(dialog->isBusy());
        EXPECT_FALSE(dialog->isStarted());
        // unique_ptr has no ->* operator, so the dialog is dereferenced before the member pointer
        // is applied.
        EXPECT_EQ(dialog->focusWidget(), (*dialog).*(c.field));
    }
    EXPECT_EQ(actions(machine.machine()), std::vector<std::string>{}) << "the belt never started";
    EXPECT_FALSE(machine.machine().state().running);

    // Sending refuses the same way once started.
    dialog->edSpeed->setText("4");
    dialog->edIncline->setText("1");
    press(*dialog, dialog->btStart);
    // A leading number is not enough; the whole text has to be one.
    dialog->edSpeed->setText("4 km");
    notifier.expect({"Debe ingresar un valor válido para la velocidad"});
    dialog->btSend->click();
    // The list ends with the values of the start, 4 and 1 in tenths. The valid incline was not
    // sent either, so one bad field holds back the whole send.
    EXPECT_EQ(actions(machine.machine()),
              (std::vector<std::string>{"speed 5", "incline 0", "start", "speed 40", "incline 10"}));
    dialog->reject();
    settle(*dialog);
}

TEST_F(ControllerDialogsTest, AMachineThatDoesNotAnswerIsSaidAndCanBeTriedAgain)
{
    MachineOnPort machine(kTrackmaster);
    mapCom3(machine.port());
    machine.machine().setFault(SimulatedTreadmill::Fault::Silent);
    auto dialog = shownTest("trackmasterTreadmill", "Cinta TrackMaster Treadmill", false);
    const std::string failure = "No se pudo establecer comunicación con el equipo de zozodazavu (puerto COM3)";
    notifier.expect({connectQuestion("COM3"), MessageButtons::OkCancel, MessageAnswer::Ok, kAttention});
    notifier.expect({failure, MessageButtons::Ok, MessageAnswer::Ok, kAttention});
    TraceLines trace;
    // While it tries, the dialog says so, and the log tells each new attempt and the end.
    dialog->btConnect->click();
    // The event loop has not turned since the click, so no result can have arrived, and the busy
    // state is there to be seen however quickly the worker runs.
    EXPECT_FALSE(dialog->btConnect->isEnabled()) << "waiting for the machine";
    EXPECT_TRUE(dialog->lbBusy->isVisible());
    EXPECT_EQ(dialog->lbBusy->text(), "Conectando con el equipo...");
    EXPECT_TRUE(dialog->mmLog->isEnabled()) << "the log shows the tries";
    settle(*dialog);
    EXPECT_FALSE(dialog->lbBusy->isVisible());
    EXPECT_TRUE(dialog->mmLog->isEnabled()) << "the tries stay readable after the failure";
    // The hidden label keeps its last text, which shows that the third try was announced.
    EXPECT_EQ(dialog->lbBusy->text(), "Conectando con el equipo: intento 3 de 3...");
    // The first try has no line of its own beyond the connecting one, so three tries give two
    // lines about a new attempt. The list is extended further down, because connecting again adds
    // to the log instead of clearing it.
    std::vector<std::string> log{kConnecting, "El equipo no respondió; intento 2 de 3",
                                 "El equipo no respondió; intento 3 de 3", "Conexión fallida: " + failure};
    EXPECT_EQ(logTexts(*dialog), log);
    EXPECT_TRUE(trace.has("fControllerTest.Error al conectar con el equipo: " + failure));
    EXPECT_FALSE(dialog->isConnected());
    EXPECT_TRUE(dialog->btConnect->isEnabled());
    EXPECT_FALSE(dialog->btStart->isEnabled());
    EXPECT_TRUE(notifier.allShown());

    machine.machine().setFault(SimulatedTreadmill::Fault::None);
    notifier.expect({connectQuestion("COM3"), MessageButtons::OkCancel, MessageAnswer::Ok, kAttention});
    press(*dialog, dialog->btConnect);
    EXPECT_TRUE(dialog->isConnected());
    log.insert(log.end(), {kConnecting, "Conexión OK"});
    EXPECT_EQ(logTexts(*dialog), log);

    // A stop refused at closing is said before the log goes.
    press(*dialog, dialog->btStart);
    // Silenced after the start, so the stop is the first command to go unanswered.
    machine.machine().setFault(SimulatedTreadmill::Fault::Silent);
    notifier.expect({"No se pudo detener el equipo de zozodazavu. Deténgalo en forma manual.", MessageButtons::Ok,
                     MessageAnswer::Ok, kAttention});
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible()) << "closing waits for the stop";
    settle(*dialog);
    // A failed stop delays the closing but does not prevent it: once the operator has been told,
    // the dialog closes and the connection is gone.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isConnected());
}

TEST_F(ControllerDialogsTest, AnUnknownKindOrWorkingUnitIsSaidAndNothingLeavesTheDialog)
{
    // The kind is looked up after the question is accepted, so two boxes are queued: the question
    // and then the error.
    auto dialog = shownTest("noSuchMachine", "?", false);
    const std::string invalid = "TErgoController::createController : El controlador especificado es inválido";
    notifier.expect({connectQuestion("COM3"), MessageButtons::OkCancel, MessageAnswer::Ok, kAttention});
    notifier.expect({invalid, MessageButtons::Ok, MessageAnswer::Ok, kAttention});
    press(*dialog, dialog->btConnect);
    EXPECT_TRUE(dialog->btConnect->isEnabled());
    dialog->reject();

    MachineOnPort machine(kTrackmaster);
    mapCom3(machine.port());
    store("workingUnits/treadmillSpeed", "abc");
    // Connecting succeeds with an unknown unit, because the unit first matters when a value has to
    // be converted at the start.
    dialog = shownTest("trackmasterTreadmill", "Cinta TrackMaster Treadmill");
    const std::string unknownUnit =
        "TErgoProtocolStage::convertToDefaultUnits : unidad no reconocida para el parámetro 'speed'";
    notifier.expect({unknownUnit, MessageButtons::Ok, MessageAnswer::Ok, kAttention});
    TraceLines trace;
    dialog->btStart->click();
    EXPECT_FALSE(dialog->isStarted());
    EXPECT_EQ(trace.texts(),
              std::vector<std::string>{"fControllerTest.Error al conectar con el equipo: " + unknownUnit});
    // The conversion fails before the kind's own start sequence, so not even its first speed
    // command reaches the machine.
    EXPECT_EQ(actions(machine.machine()), std::vector<std::string>{});
    dialog->reject();
    settle(*dialog);

    // An empty type connects nothing and asks nothing.
    dialog = shownTest("", "", false);
    // No question is queued, so the click has to pass without a box.
    dialog->btConnect->click();
    EXPECT_FALSE(dialog->isBusy());
}

TEST_F(ControllerDialogsTest, AnErgometerTakesTheWorkloadInWatts)
{
    MachineOnPort machine(kKipErgometer);
    mapCom3(machine.port());
    store("workingUnits/ergometerWorkload", "kgm/min");
    auto dialog = shownTest("kipMachinesErgometer", "Cicloergometro KIP Machines");
    EXPECT_TRUE(dialog->edWorkload->isEnabled());
    EXPECT_FALSE(dialog->edSpeed->isEnabled());
    EXPECT_EQ(dialog->lbWorkloadUnit->text(), "kgm/min");
    dialog->edWorkload->setText("600");
    press(*dialog, dialog->btStart);
    // 600 kgm/min has to show as 100 at the machine, six to one; the strict physical conversion
    // would give about 98.07 watts.
    EXPECT_EQ(machine.machine().state().workload, 100);
    EXPECT_EQ(logTexts(*dialog), (std::vector<std::string>{kConnecting, "Conexión OK", "Workload OK", "Start OK"}));
    dialog->reject();
    settle(*dialog);
    EXPECT_FALSE(machine.machine().state().running);
}

TEST_F(ControllerDialogsTest, TheTestControllersBoxesComeInOrder)
{
    // No simulated terminal and no port mapping are set up here: this kind answers with message
    // boxes instead of talking to a machine.
    auto dialog = shownTest("testController", "Controlador de prueba", false);
    notifier.expect({connectQuestion("COM3"), MessageButtons::OkCancel, MessageAnswer::Ok, kAttention});
    // In the operator's words, as the machine would take them.
    for (const char* box :
         {"Equipo de prueba conectado: no hay ninguna cinta ni bicicleta detrás.", "Equipo de prueba en marcha.",
          "Velocidad fijada en 2 km/h.", "Inclinación fijada en 1 %.", "Equipo de prueba detenido."})
        notifier.expect({box, MessageButtons::Ok, MessageAnswer::Ok, "Equipo de prueba"});
    press(*dialog, dialog->btConnect);
    dialog->edSpeed->setText("2");
    dialog->edIncline->setText("1");
    // Connecting takes the first box, the start the next three for running, speed and incline, and
    // closing the last one.
    press(*dialog, dialog->btStart);
    // The dialog is still started, so closing it stops the test controller and brings up the final
    // box; settle waits for that before visibility is checked.
    dialog->reject();
    settle(*dialog);
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace

}  // namespace controller_dialogs_test
