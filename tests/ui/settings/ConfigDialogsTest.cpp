// The configuration dialogs through their widgets: what each shows for
// the stored settings, what "Aceptar" refuses, writes and traces, and that
// "Cancelar" and a failed write store nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "classification/ClassificationSupport.h"
#include "display-preview/NewPatientStudy.h"
#include "platform/RegistryFile.h"
#include "platform/Translator.h"
#include "session/BeatMeasurement.h"
#include "session/ErgoManager.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/filters/ECGFilter.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "support/IdleSource.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/settings/FormControllerConfig.h"
#include "ui/settings/FormFilterConfig.h"
#include "ui/settings/FormLanguageConfig.h"
#include "ui/settings/FormSTCalcConfig.h"
#include "ui/settings/FormSourceConfig.h"
#include "ui/settings/FormWorkingUnitsConfig.h"

namespace config_dialogs_test {

namespace {

constexpr const char* kConfigKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config";

// The test run has to set this variable: getenv() gives null without it, and a std::string cannot
// be made from null.
std::string registryPath()
{
    return std::getenv("OSTRELINE_REGISTRY");
}

// The registry file's text for a key, as a later reader finds it; none when absent.
std::optional<std::string> stored(const char* key)
{
    const std::optional<RegistryValue> value = RegistryFile(registryPath()).readValue(kConfigKey, key);
    if (!value) return std::nullopt;
    return value->text;
}

class ConfigDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are put in place before the database is built, so it starts from a known
        // registry file. The global pointer is how code without a database argument reaches it,
        // and it has to follow the fixture's object.
        resetSettings();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
    }

    void TearDown() override
    {
        // The test of the failed write leaves a folder where the lock file belongs, and with it
        // there later writes would fail too. The global pointer is cleared while the database
        // still exists, which is destroyed only with the fixture.
        std::filesystem::remove_all(registryPath() + ".lock");
        ergoDatabase = nullptr;
    }

    // Nothing stored but the window tests' own settings.
    static void resetSettings()
    {
        std::filesystem::remove(registryPath());
        writeWindowTestSettings();
    }

    static void store(const std::map<std::string, std::string>& settings)
    {
        SettingsStore store;
        for (const auto& [key, value] : settings)
            store.writeConfig(key.c_str(), value.c_str());
    }

    // The dialog shown as its caller shows it, without a loop of its own.
    template <typename Dialog>
    std::unique_ptr<Dialog> shown()
    {
        // show() returns at once, where exec() would run a loop and keep the test from clicking.
        // The dialogs read the stored settings when they are shown, so a test stores first and
        // calls this afterwards.
        auto dialog = std::make_unique<Dialog>();
        dialog->show();
        return dialog;
    }

    std::unique_ptr<TVclErgoDatabase> database;
    ScriptedNotifier notifier;
};

std::vector<std::string> checkedButtons(QWidget& dialog)
{
    std::vector<std::string> names;
    // The buttons of all groups go into one list, so a group without a choice shows as a missing
    // name. Sorting makes the result independent of the order of the widgets.
    for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
        if (button->isChecked()) names.push_back(button->objectName().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ConfigDialogsTest, TheFilterDialogSelectsOnlyExactValuesAndWarnsWhileAdaptiveIsChosen)
{
    struct Case {
        std::map<std::string, std::string> settings;
        std::vector<std::string> checked;
        bool warning;
    };
    // A missing or blank setting selects the default, 50hz or the adaptive filter, and blanks
    // round a value are ignored. Capitals do count: "50Hz", "25HZ" and "adaptivegaussian" match no
    // button and leave their group empty. The warning needs only one adaptive choice, as in the
    // third row, where just the ergometer has it.
    const Case cases[] = {
        {{}, {"rbLowPassErgometerAdaptive", "rbLowPassTreadmillAdaptive", "rbNotch50hz"}, true},
        {{{"filter/lineNotchType", " 60hz "},
          {"filter/lowPassTypeTreadmill", "25hz"},
          {"filter/lowPassTypeErgometer", "40hz"}},
         {"rbLowPassErgometer40hz", "rbLowPassTreadmill25hz", "rbNotch60hz"},
         false},
        {{{"filter/lineNotchType", "50Hz"},
          {"filter/lowPassTypeTreadmill", "adaptivegaussian"},
          {"filter/lowPassTypeErgometer", "AdaptiveGaussian"}},
         {"rbLowPassErgometerAdaptive"},
         true},
        {{{"filter/lineNotchType", "abc"},
          {"filter/lowPassTypeTreadmill", "40hz"},
          {"filter/lowPassTypeErgometer", "25HZ"}},
         {"rbLowPassTreadmill40hz"},
         false},
        {{{"filter/lineNotchType", "   "}, {"filter/lowPassTypeTreadmill", ""}},
         {"rbLowPassErgometerAdaptive", "rbLowPassTreadmillAdaptive", "rbNotch50hz"},
         true},
    };
    for (const Case& c : cases) {
        // Each round starts from nothing stored, because a setting left over from the row before
        // would hide the default that a row without that setting expects.
        resetSettings();
        store(c.settings);
        auto dialog = shown<TFormFilterConfig>();
        SCOPED_TRACE(::testing::PrintToString(c.checked));
        EXPECT_EQ(checkedButtons(*dialog), c.checked);
        EXPECT_EQ(dialog->lbFilterWarning->isVisible(), c.warning);
    }

    // The last row left both low passes adaptive. Changing the treadmill alone keeps the warning,
    // since the ergometer is still adaptive; it goes when both are changed and comes back with
    // either one.
    auto dialog = shown<TFormFilterConfig>();
    dialog->rbLowPassTreadmill25hz->click();
    EXPECT_TRUE(dialog->lbFilterWarning->isVisible());
    dialog->rbLowPassErgometer25hz->click();
    EXPECT_FALSE(dialog->lbFilterWarning->isVisible());
    dialog->rbLowPassErgometerAdaptive->click();
    EXPECT_TRUE(dialog->lbFilterWarning->isVisible());
}

TEST_F(ConfigDialogsTest, AReusedDialogKeepsWhatItShowedForAValueNoButtonMatches)
{
    // The click on 60hz is cancelled and never stored, yet it is still there when the same dialog
    // is shown again: "abc" matches no button, and reading the settings does not clear a group
    // first. A new dialog would show no line filter at all.
    auto dialog = shown<TFormFilterConfig>();
    dialog->rbNotch60hz->click();
    dialog->btCancel->click();
    store({{"filter/lineNotchType", "abc"}});
    dialog->show();
    EXPECT_TRUE(dialog->rbNotch60hz->isChecked());
}

TEST_F(ConfigDialogsTest, TheFilterDialogWritesTheLineFilterAndEachChosenLowPassThenTraces)
{
    // "abc" leaves the line filter and the treadmill's low pass without a choice. The two are
    // treated differently: without a line filter the dialog refuses and writes nothing, while a
    // low pass group without a choice is passed over and keeps its stored text.
    store({{"filter/lineNotchType", "abc"}, {"filter/lowPassTypeTreadmill", "abc"}});
    auto dialog = shown<TFormFilterConfig>();
    TraceLines trace;
    notifier.expect({"Debe seleccionar un tipo de filtro de línea"});
    dialog->btOK->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(stored("filter/lineNotchType"), "abc");

    dialog->rbNotch60hz->click();
    dialog->rbLowPassErgometer25hz->click();
    dialog->btOK->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(stored("filter/lineNotchType"), "60hz");
    EXPECT_EQ(stored("filter/lowPassTypeTreadmill"), "abc");  // no choice in that group
    EXPECT_EQ(stored("filter/lowPassTypeErgometer"), "25hz");
    // One line in all, so the refused click before it left no trace. It gives every button's
    // state, with three zeros for the treadmill.
    EXPECT_EQ(trace.texts(), std::vector<std::string>{
                                 "Click fFilterConfig.btOK Actualiza configuracion: [Notch:(50 hz: 0, 60 hz: 1), "
                                 "LowPassTreadmill(25 hz: 0, 40 hz: 0, AdaptiveGaussian: 0)Ergometer: (25 hz: 1, 40 "
                                 "hz: 0, AdaptiveGaussian: 0)]"});
}

// The largest sample of the middle second of a display filter's output, for a sine of that frequency at 500 Hz
// through the line filter the setting names.
int filteredPeak(const std::string& notchType, double frequencyHz)
{
    constexpr int kRateHz = 500;
    constexpr int kSamples = 3 * kRateHz;
    TBufferedSignal<short> signal(4096, 4096, 1, kRateHz);
    std::vector<short> sine(kSamples);
    // A sine with a peak of 1000, 500 samples to the second: at 60 Hz sample 1 is 1000 *
    // sin(0.754), rounded to 685.
    for (int i = 0; i < kSamples; ++i)
        sine[i] = static_cast<short>(std::lround(1000 * std::sin(2 * M_PI * frequencyHz * i / kRateHz)));
    const short* channels[] = {sine.data()};
    signal.appendChannelData(channels, kSamples);
    TBufferedBeatList beats(&signal, 10);
    TECGFilter filter(&signal, &beats);
    // The line filter's type is set before configure(), which then switches on the line filter
    // alone, so the peak shows the effect of no other stage.
    filter.setLineNotchOptions(notchType.c_str());
    filter.configure(true, false, false);
    int peak = 0;
    // Samples 500 to 999. The first second is left out because a filter needs time to settle after
    // the signal's start, and its first output would be taken for the peak.
    for (int i = kRateHz; i < 2 * kRateHz; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(filter.getOutputSignal()->getSample(0, i))));
    return peak;
}

TEST_F(ConfigDialogsTest, TheLineFilterChosenIsTheOneAFreshDatabaseGivesTheDisplayFilter)
{
    // Both frequencies are tried with both buttons: with 60hz chosen, the 60 Hz sine must fall
    // below 50 of its 1000 while the 50 Hz sine keeps more than 900. A filter that damped
    // everything, or nothing, would fail one of the two.
    for (const auto& [button, removed, kept] :
         {std::tuple{"rbNotch60hz", 60.0, 50.0}, std::tuple{"rbNotch50hz", 50.0, 60.0}}) {
        SCOPED_TRACE(button);
        auto dialog = shown<TFormFilterConfig>();
        dialog->findChild<QRadioButton*>(button)->click();
        dialog->rbLowPassTreadmill25hz->click();
        dialog->btOK->click();
        // The old database is destroyed before the new one is built; an assignment alone would
        // have both alive for a moment. The new object can know the choice only from what was
        // stored, and the global pointer has to be moved to it because the old address is no
        // longer valid.
        database.reset();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
        const std::string notch = database->readConfig("filter/lineNotchType");
        EXPECT_LT(filteredPeak(notch, removed), 50);
        EXPECT_GT(filteredPeak(notch, kept), 900);
        EXPECT_EQ(database->readConfig("filter/lowPassTypeTreadmill"), "25hz");
    }
}

TEST_F(ConfigDialogsTest, AStressTestManagerBuiltAfterwardsTakesTheLowPassOfItsProtocolsType)
{
    auto dialog = shown<TFormFilterConfig>();
    dialog->rbLowPassTreadmill40hz->click();
    dialog->rbLowPassErgometer25hz->click();
    dialog->btOK->click();
    database.reset();
    database = std::make_unique<TVclErgoDatabase>();
    ergoDatabase = database.get();
    installBasicTypeLabels();  // a new study's classification names its types
    TErgoStudy* study = createNewPatientStudy(*database, "Ana", "Paz", "20261213100000");
    IdleSource source(1000);
    // The two low passes were chosen to differ, so a manager that took the wrong group's setting
    // would be noticed. Each manager lives for one round only and is gone before the study it uses
    // is closed below.
    for (const auto& [type, lowPass] :
         {std::pair{TErgoProtocol::TREADMILL, "40hz"}, std::pair{TErgoProtocol::ERGOMETER, "25hz"}}) {
        TErgoProtocol protocol;
        protocol.setType(type);
        protocol.insertStage(0).setDuration(600);
        const TErgoManager manager(&source, study, protocol, *database, nullptr);
        EXPECT_EQ(manager.getDisplayLowPassType(), lowPass) << type;
    }
    database->closeStudy(study);
}

TEST_F(ConfigDialogsTest, TheSourceDialogComparesWithoutCaseAndWritesOnlyItsOwnSpellings)
{
    struct Case {
        std::map<std::string, std::string> settings;
        const char* checked;  // none: no source chosen
        bool cm5;
        bool classification;
    };
    // The source is compared without regard to capitals and has no default, so a missing, blank or
    // unknown one leaves both buttons off. The two boxes read their values differently: CM5 is on
    // for "1" and "2" but off for "yes" and "0", while the classification is on only for 1, with
    // or without a blank after it, and off for "2" and "true".
    const Case cases[] = {
        {{}, nullptr, false, false},
        {{{"adquisition/source", "USBV2"}, {"show/CM5", "1"}, {"show/classification", "1 "}}, "rbUSBPort", true, true},
        {{{"adquisition/source", "Demo1000"}, {"show/CM5", "2"}, {"show/Classification", "true"}},
         "rbDemo",
         true,
         false},
        {{{"adquisition/source", "abc"}, {"show/CM5", "yes"}, {"show/CLASSIFICATION", "2"}}, nullptr, false, false},
        {{{"adquisition/source", "  "}, {"show/CM5", "0"}, {"show/classification", "1"}}, nullptr, false, true},
    };
    for (const Case& c : cases) {
        resetSettings();
        store(c.settings);
        auto dialog = shown<TFormSourceConfig>();
        SCOPED_TRACE(::testing::PrintToString(c.settings));
        EXPECT_EQ(checkedButtons(*dialog),
                  c.checked ? std::vector<std::string>{c.checked} : std::vector<std::string>{});
        EXPECT_EQ(dialog->cbCM5->isChecked(), c.cm5);
        EXPECT_EQ(dialog->cbClassifitacion->isChecked(), c.classification);
        EXPECT_EQ(dialog->focusWidget(), dialog->btOK);
    }

    store({{"adquisition/source", "USBV2"}, {"show/classification", "0"}});
    auto dialog = shown<TFormSourceConfig>();
    TraceLines trace;
    // A click turns the box over, and the last row above left CM5 at "0", so here it goes on.
    // setChecked() gives the other box its end state whatever it was.
    dialog->cbCM5->click();
    dialog->cbClassifitacion->setChecked(true);
    dialog->btOK->click();
    // The setting was stored as "USBV2". Saving writes the dialog's own spelling even though the
    // choice itself has not changed.
    EXPECT_EQ(stored("adquisition/source"), "usbV2");
    EXPECT_EQ(stored("show/CM5"), "1");
    EXPECT_EQ(stored("show/Classification"), "1");
    EXPECT_EQ(database->readConfig("show/classification"), "1");
    EXPECT_TRUE(database->readConfigFlag("show/CM5"));
    // One value under that name, whatever its capitals.
    const std::vector<std::string> names = RegistryFile(registryPath()).valueNames(kConfigKey);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& name) {
                                return QString::fromStdString(name).toLower() == "show/classification";
                            }),
              1);
    EXPECT_EQ(trace.texts(), std::vector<std::string>{"Click fSourceConfig.btOk Actualiza configuracion [disp. "
                                                      "conectado: usb 1, simulador: 0; habilita CM5: 1; habilita "
                                                      "clasificacion: 1]"});

    // "none" is no known source, so nothing is chosen and the first click on the button is refused
    // with a message. The same dialog then accepts the click after a source has been picked.
    store({{"adquisition/source", "none"}});
    dialog = shown<TFormSourceConfig>();
    notifier.expect({"Debe seleccionar el dispositivo de adquisición."});
    dialog->btOK->click();
    EXPECT_TRUE(dialog->isVisible());
    dialog->rbDemo->click();
    dialog->cbCM5->setChecked(false);
    dialog->btOK->click();
    EXPECT_EQ(stored("adquisition/source"), "demo1000");
    EXPECT_EQ(stored("show/CM5"), "0");
}

TEST_F(ConfigDialogsTest, TheSTDialogStoresTheUntranslatedWords)
{
    // Capitals make no difference here, and an empty setting means manual. Only a text that is
    // neither word, as "abc" below, leaves both buttons off.
    const std::pair<const char*, const char*> cases[] = {
        {"AUTO", "rbAuto"}, {"manual", "rbManual"}, {"Manual", "rbManual"}, {"", "rbManual"}};
    for (const auto& [value, checked] : cases) {
        resetSettings();
        store({{"process/STCalc", value}});
        auto dialog = shown<TFormSTCalcConfig>();
        EXPECT_EQ(checkedButtons(*dialog), std::vector<std::string>{checked}) << value;
    }

    store({{"process/STCalc", "abc"}});
    auto dialog = shown<TFormSTCalcConfig>();
    EXPECT_EQ(checkedButtons(*dialog), std::vector<std::string>{});
    notifier.expect({"Debe seleccionar un método de cálculo."});
    dialog->btOK->click();
    EXPECT_EQ(stored("process/STCalc"), "abc");

    TraceLines trace;
    dialog->rbAuto->click();
    dialog->btOK->click();
    EXPECT_EQ(stored("process/STCalc"), "auto");
    // The stress-test manager's reader of the setting.
    EXPECT_TRUE(BeatMeasurement::automaticStChosen(*database));
    // The same dialog is shown again after its first save. The trace has been open since before
    // that save, so at the end it must hold both lines in the order of the clicks.
    dialog->show();
    dialog->rbManual->click();
    dialog->btOK->click();
    EXPECT_EQ(stored("process/STCalc"), "manual");
    EXPECT_FALSE(BeatMeasurement::automaticStChosen(*database));
    EXPECT_EQ(trace.texts(), (std::vector<std::string>{
                                 "Click fSTCalcConfig.btOK Actualiza configuracion: [manual: 0, automatico: 1]",
                                 "Click fSTCalcConfig.btOK Actualiza configuracion: [manual: 1, automatico: 0]"}));
}

TEST_F(ConfigDialogsTest, TheWorkingUnitsDialogSaysAnUnknownUnitAndLeavesItStored)
{
    // Units are compared without regard to capitals. The dialog does not rewrite them unless it is
    // accepted, so "MPH" is still stored in capitals after both cancels.
    store({{"workingUnits/treadmillSpeed", "MPH"}, {"workingUnits/ergometerWorkload", "Watts"}});
    auto dialog = shown<TFormWorkingUnitsConfig>();
    EXPECT_EQ(checkedButtons(*dialog), (std::vector<std::string>{"rbSpeedMPH", "rbWorkloadWATTS"}));
    dialog->btCancel->click();

    // Each group is exclusive on its own.
    dialog = shown<TFormWorkingUnitsConfig>();
    dialog->rbSpeedKMH->click();
    dialog->rbWorkloadKGMMIN->click();
    EXPECT_EQ(checkedButtons(*dialog), (std::vector<std::string>{"rbSpeedKMH", "rbWorkloadKGMMIN"}));
    dialog->btCancel->click();
    EXPECT_EQ(stored("workingUnits/treadmillSpeed"), "MPH");

    store({{"workingUnits/treadmillSpeed", "abc"}, {"workingUnits/ergometerWorkload", "kgm/min"}});
    // The message is announced before the dialog is made, because it comes up while the dialog
    // reads its settings and not at a click.
    notifier.expect({"Valor de configuración workingUnits/treadmillSpeed inválido"});
    dialog = shown<TFormWorkingUnitsConfig>();
    EXPECT_EQ(checkedButtons(*dialog), std::vector<std::string>{"rbWorkloadKGMMIN"});
    TraceLines trace;
    // Unlike the filter dialog without a line filter, this one accepts a group without a choice:
    // the speed keeps its stored "abc", the workload is written, and the trace line shows two
    // zeros for the speed.
    dialog->btOK->click();
    EXPECT_EQ(stored("workingUnits/treadmillSpeed"), "abc");
    EXPECT_EQ(stored("workingUnits/ergometerWorkload"), "kgm/min");
    EXPECT_EQ(trace.texts(), std::vector<std::string>{"Click fWorkingUnitsConfig.btOK [Velocidad: (Kmh: 0, Mph 0); "
                                                      "Trabajo: (Watts: 0, Kg/min: 1)]"});

    store({{"workingUnits/treadmillSpeed", "km/h"}, {"workingUnits/ergometerWorkload", ""}});
    dialog = shown<TFormWorkingUnitsConfig>();  // an empty setting reads as its default
    dialog->rbSpeedMPH->click();
    dialog->rbWorkloadWATTS->click();
    dialog->btOK->click();
    EXPECT_EQ(stored("workingUnits/treadmillSpeed"), "mph");
    EXPECT_EQ(stored("workingUnits/ergometerWorkload"), "watts");
}

TEST_F(ConfigDialogsTest, CancelEscAndTheCloseBoxWriteOnlyTheirTraceLine)
{
    struct Case {
        // The dialogs are of different classes, so each row brings a function that makes its own,
        // and the loop works with the buttons of the common base class.
        std::function<std::unique_ptr<SettingsDialog>()> make;
        const char* cancelLine;  // none for the language dialog
    };
    const Case cases[] = {
        {[] { return std::make_unique<TFormFilterConfig>(); }, "Click en fFilterConfig.btCancel"},
        {[] { return std::make_unique<TFormSourceConfig>(); }, "Click en fSorceConfig.btCancel"},
        {[] { return std::make_unique<TFormSTCalcConfig>(); }, "Click en fSTCalcConfig.btCancel"},
        {[] { return std::make_unique<TFormWorkingUnitsConfig>(); }, "Click en fWorkingUnitsConfig.btCancel"},
        {[] { return std::make_unique<TFormLanguageConfig>(); }, nullptr},
        {[] { return std::make_unique<TFormControllerConfig>(nullptr); }, "Click en fControllerConfig.btCancel"},
    };
    // One setting is written first so that the file has known contents. Its bytes are compared
    // after all six dialogs have been through, so a single write by any of them would show.
    store({{"adquisition/source", "demo1000"}});
    const std::string before = readFileBytes(registryPath());
    for (const Case& c : cases) {
        std::unique_ptr<SettingsDialog> dialog = c.make();
        SCOPED_TRACE(dialog->objectName().toStdString());
        TraceLines trace;
        // The button, the Esc key and the close box must all end in the same rejection. Each
        // leaves the dialog's trace line once, which makes three equal lines per dialog, and none
        // for the language dialog.
        const std::function<void()> ways[] = {[&] { dialog->btCancel->click(); },
                                              [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); },
                                              [&] { dialog->close(); }};
        for (const auto& cancel : ways) {
            dialog->show();
            // Checking every button in turn leaves an exclusive group on its last one, so the
            // dialogs hold choices that may differ from the stored ones when they are cancelled.
            for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
                button->setChecked(true);
            cancel();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        }
        EXPECT_EQ(trace.texts(), c.cancelLine ? std::vector<std::string>(3, c.cancelLine) : std::vector<std::string>{});
        EXPECT_TRUE(dialog->btOK->isDefault());
    }
    EXPECT_EQ(readFileBytes(registryPath()), before);
}

TEST_F(ConfigDialogsTest, AFailedWriteIsTracedAndShownAndTheDialogStaysOpenWithoutItsOkLine)
{
    struct Case {
        std::function<std::unique_ptr<SettingsDialog>()> make;
        const char* unit;
    };
    const Case cases[] = {
        {[] { return std::make_unique<TFormFilterConfig>(); }, "fFilterConfig"},
        {[] { return std::make_unique<TFormSourceConfig>(); }, "fSourceConfig"},
        {[] { return std::make_unique<TFormSTCalcConfig>(); }, "fSTCalcConfig"},
        {[] { return std::make_unique<TFormWorkingUnitsConfig>(); }, "fWorkingUnitsConfig"},
        {[] { return std::make_unique<TFormLanguageConfig>(); }, "fLanguageConfig"},
        {[] { return std::make_unique<TFormControllerConfig>(nullptr); }, "fControllerConfig"},
    };
    // A source has to be stored because the source dialog would otherwise refuse for lack of a
    // choice and never come to the write. This must happen before the lock is blocked below, as it
    // is a write itself.
    store({{"adquisition/source", "demo1000"}});
    const std::string before = readFileBytes(registryPath());
    // A folder in place of the lock file cannot be opened as a file, so each save fails without
    // touching the settings. The file that an earlier write may have left is removed first, since
    // a folder cannot be made over it.
    std::filesystem::remove(registryPath() + ".lock");
    std::filesystem::create_directory(registryPath() + ".lock");
    const std::string failure = "No se pudo abrir '" + registryPath() + ".lock': Es una carpeta";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        std::unique_ptr<SettingsDialog> dialog = c.make();
        dialog->show();
        TraceLines trace;
        notifier.expect({failure});
        dialog->btOK->click();
        EXPECT_TRUE(dialog->isVisible());
        // The error line stands alone: a dialog that traced its click before writing, or in spite
        // of the failure, would add a second one.
        EXPECT_EQ(trace.texts(),
                  std::vector<std::string>{std::string(c.unit) + ".Error al guardar la configuración: " + failure});
        dialog->btCancel->click();
    }
    EXPECT_EQ(readFileBytes(registryPath()), before);
}

TEST_F(ConfigDialogsTest, TheLanguageListsOfferTheSystemLanguageSpanishAndEveryCatalogue)
{
    TFormLanguageConfig dialog;
    // The codes run parallel to the entries of the two lists, so an entry's index is also its
    // code's index. The empty code at 0 stands for the system's language.
    EXPECT_EQ(dialog.applicationCodes(), (std::vector<std::string>{"", "es", "en"}));
    EXPECT_EQ(dialog.reportCodes(), (std::vector<std::string>{"", "es", "en"}));

    struct Case {
        const char* stored;
        const char* application;  // the entry shown
        int index;
    };
    // Capitals are ignored and a code without a catalogue falls back to the system's language.
    // Accepting then writes the code of the entry shown, so "EN" is stored as "en" and "xx" as an
    // empty text.
    const Case cases[] = {{"EN", "Inglés", 2},
                          {"es", "Español", 1},
                          {"xx", "(Predeterminado del sistema)", 0},
                          {"", "(Predeterminado del sistema)", 0}};
    for (const Case& c : cases) {
        store({{"language/application", c.stored}, {"language/report", c.stored}});
        dialog.show();
        EXPECT_EQ(dialog.cbAppLanguage->currentText().toStdString(), c.application) << c.stored;
        EXPECT_EQ(dialog.cbAppLanguage->currentIndex(), c.index) << c.stored;
        EXPECT_EQ(dialog.cbReportLanguage->currentText().toStdString(), c.application) << c.stored;
        EXPECT_EQ(dialog.cbReportLanguage->currentIndex(), c.index) << c.stored;
        dialog.btOK->click();
        EXPECT_EQ(stored("language/application"), dialog.applicationCodes()[c.index]) << c.stored;
    }

    dialog.show();
    // Different entries in the two lists show that each is stored under its own name.
    dialog.cbAppLanguage->setCurrentIndex(2);
    dialog.cbReportLanguage->setCurrentIndex(1);
    TraceLines trace;
    dialog.btOK->click();
    EXPECT_EQ(stored("language/application"), "en");
    EXPECT_EQ(stored("language/report"), "es");
    EXPECT_EQ(trace.texts(), std::vector<std::string>{});

    // A translator set from the stored setting speaks it; the dialog then names the languages in it.
    Translator translator(Translator::defaultCatalogueFolder());
    translator.setLanguage(database->readConfig("language/application"));
    EXPECT_EQ(translator.translate("Aceptar"), "OK");
    // The dialog was made in Spanish and is reused, so its button and the names in its lists have
    // to be renewed when it is shown.
    applicationTranslator().setLanguage("en");
    dialog.show();
    EXPECT_EQ(dialog.cbAppLanguage->currentText().toStdString(), "English");
    EXPECT_EQ(dialog.cbAppLanguage->itemText(0).toStdString(), "(System default)");
    EXPECT_EQ(dialog.cbAppLanguage->itemText(1).toStdString(), "Spanish");
    EXPECT_EQ(dialog.btOK->text().toStdString(), "OK");
    dialog.btCancel->click();
    // The fixture does not reset the language, which holds for the whole process, so the test sets
    // it back itself for those that follow.
    applicationTranslator().setLanguage("es");
}

}  // namespace

}  // namespace config_dialogs_test
