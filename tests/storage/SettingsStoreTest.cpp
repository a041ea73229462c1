/*
 * Checks how settings are read, defaulted, trimmed and written, against a registry kept in a file.
 * The fixture sets OSTRELINE_REGISTRY to a path in a temporary folder, so the store under test and
 * the direct RegistryFile view meet on the same data. Writing through one and reading through the
 * other tells what is stored from what is returned. The last two tests put a folder where a file
 * is needed, to make access fail.
 */
#include "storage/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Exception.h"
#include "platform/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace settings_store_test {

namespace {

// The direct view must use the same key as the store, or its lookups find nothing. The slash in a
// setting such as "filter/lineNotchType" belongs to the value's name; it isn't a further level of
// this path.
constexpr const char* kConfig = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config";

// Each test on a registry file of its own, named before the store is made.
class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsStoreTest() { environment_.set("OSTRELINE_REGISTRY", registryPath()); }

    std::string registryPath() const { return folder_.file("registry.ini"); }
    // Goes round the store: texts come back raw, with neither trimming nor defaults applied.
    RegistryFile registry() const { return RegistryFile(registryPath()); }

    // Declared before environment_ because the constructor body needs the path, and members are
    // destroyed in reverse: the folder outlives the environment setting that points into it.
    TempFolder folder_;
    ScopedEnvironment environment_;
};

TEST_F(SettingsStoreTest, AnEmptyRegistryReadsTheDefaults)
{
    // The rows with an empty text show that a known setting without a default and an unknown key
    // read alike.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"filter/lineNotchType", "50hz"},
        {"filter/lowPassTypeTreadmill", "AdaptiveGaussian"},
        {"filter/lowPassTypeErgometer", "AdaptiveGaussian"},
        {"process/STCalc", "manual"},
        {"workingUnits/treadmillSpeed", "km/h"},
        {"workingUnits/treadmillIncline", "%"},
        {"workingUnits/ergometerWorkload", "kgm/min"},
        {"analysis/ST/depressionLimit", "1.0"},
        {"analysis/ST/elevationLimit", "1.0"},
        {"analysis/arrhythmia/pauseInterval", "2.0"},
        {"analysis/arrhythmia/tachycardiaBPMLimit", "120"},
        {"analysis/arrhythmia/bradycardiaBPMLimit", "60"},
        {"analysis/HRV/awakeStartTime", "12:00"},
        {"analysis/HRV/awakeEndTime", "18:00"},
        {"analysis/HRV/asleepStartTime", "00:00"},
        {"analysis/HRV/asleepEndTime", "06:00"},
        {"show/classification", "0"},
        {"colorCode/Normal", "0"},
        {"colorCode/Ventricular", "8388736"},
        {"colorCode/Supra ventricular", "32896"},
        {"colorCode/Indeterminado", "0"},
        {"colorGroup/name", "default"},
        {"controller/type", ""},
        {"adquisition/source", ""},
        {"institution/printSign", ""},
        {"show/CM5", ""},
        {"no/such/key", ""},
    };
    const SettingsStore settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SettingsStore::getDefaultConfig(c.key), c.value);
        EXPECT_EQ(settings.readConfig(c.key), c.value);
    }
    // Neither making the store nor reading a default may create the file.
    EXPECT_FALSE(std::filesystem::exists(registryPath())) << "reading wrote the registry";
}

// Only the stored keys ignore case; the defaults are matched exactly.
TEST_F(SettingsStoreTest, AReCasedKeyHasNoDefault)
{
    const SettingsStore settings;
    // The last key has a trailing blank: blanks are trimmed from stored texts, not from keys.
    for (const char* key : {"Filter/LineNotchType", "FILTER/LINENOTCHTYPE", "colorcode/supra ventricular",
                            "show/Classification", "filter/lineNotchType "}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(SettingsStore::getDefaultConfig(key), "");
        EXPECT_EQ(settings.readConfig(key), "");
    }
}

TEST_F(SettingsStoreTest, StoredTextsAreReadWithoutTheBlanksAroundThem)
{
    // A text that trims to nothing counts as not set and gives way to the default, here "50hz".
    // Bytes must be compared as unsigned: "ú" ends in 0xBA, which is negative as a signed char and
    // would pass for a control character below the blank.
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {" 60hz ", "60hz"},
        {"\t60hz\r\n", "60hz"},
        {"   ", "50hz"},
        {"\x01\x1f ", "50hz"},
        {"", "50hz"},
        {"60 hz", "60 hz"},
        // The last byte of "ú" and the first of "Ñ" are no blanks.
        {"Ñandú ", "Ñandú"},
        {" \tÑandú\n", "Ñandú"},
        {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},
    };
    SettingsStore settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        settings.writeConfig("filter/lineNotchType", c.stored);
        // Trimming happens on reading only. Even an empty text must leave a value behind, since
        // the result is dereferenced unchecked.
        EXPECT_EQ(registry().readValue(kConfig, "filter/lineNotchType")->text, c.stored) << "stored as given";
        EXPECT_EQ(settings.readConfig("filter/lineNotchType"), c.read);
    }
}

TEST_F(SettingsStoreTest, AKeyIsOneValueWhateverItsCapitals)
{
    SettingsStore settings;
    settings.writeConfig("show/Classification", "1");
    EXPECT_EQ(settings.readConfig("show/classification"), "1");
    settings.writeConfig("SHOW/classification", "0");
    EXPECT_EQ(settings.readConfig("show/Classification"), "0");
    // Two writes with different capitals must leave one value, not two that could disagree.
    EXPECT_EQ(registry().valueNames(kConfig).size(), 1u);

    // Another store on the same registry reads what this one wrote.
    EXPECT_EQ(SettingsStore().readConfig("show/classification"), "0");
}

TEST_F(SettingsStoreTest, ANumberValueReadsAsItsDecimalText)
{
    registry().writeDword(kConfig, "colorCode/Ventricular", 255);
    EXPECT_EQ(SettingsStore().readConfig("colorCode/Ventricular"), "255");
}

TEST_F(SettingsStoreTest, FlagsAreIntegersOtherThanZero)
{
    // The whole trimmed text must be an integer: " 2 " is true, while "1x" is false despite its
    // leading digit.
    const struct {
        const char* stored;
        bool flag;
    } cases[] = {{"1", true}, {"0", false}, {" 2 ", true}, {"-1", true}, {"", false}, {"yes", false}, {"1x", false}};
    SettingsStore settings;
    EXPECT_FALSE(settings.readConfigFlag("show/CM5"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        settings.writeConfig("show/CM5", c.stored);
        EXPECT_EQ(settings.readConfigFlag("show/CM5"), c.flag);
    }
    registry().writeDword(kConfig, "show/resWarning", 1);
    EXPECT_TRUE(settings.readConfigFlag("show/resWarning"));

    settings.writeConfigFlag("show/CM5", true);
    EXPECT_EQ(settings.readConfig("show/CM5"), "1");
    EXPECT_TRUE(settings.readConfigFlag("SHOW/cm5"));
    settings.writeConfigFlag("show/CM5", false);
    // Clearing a flag stores "0" and doesn't remove the value.
    EXPECT_EQ(registry().readValue(kConfig, "show/CM5")->text, "0");
    EXPECT_FALSE(settings.readConfigFlag("show/CM5"));
}

TEST_F(SettingsStoreTest, AnUnreadableRegistryReadsDefaultsAndRefusesWrites)
{
    // A folder where the file should be: nothing can read it, root included.
    std::filesystem::create_directory(registryPath());
    SettingsStore settings;
    EXPECT_EQ(settings.readConfig("filter/lineNotchType"), "50hz");
    EXPECT_FALSE(settings.readConfigFlag("show/CM5"));
    // Reads fall back quietly, but a write must throw, or the caller would take a lost setting for
    // a saved one.
    EXPECT_THROW(settings.writeConfig("filter/lineNotchType", "60hz"), Exception);
    EXPECT_THROW(settings.writeConfigFlag("show/CM5", true), Exception);
    EXPECT_TRUE(std::filesystem::is_empty(registryPath()));
}

TEST_F(SettingsStoreTest, SeveralSettingsAreWrittenTogetherOrNotAtAll)
{
    SettingsStore settings;
    settings.writeConfig("institution/name", "Hospital Central");
    settings.writeConfig("institution/logo", "/logos/central.jpg");
    // Entries apply in order, so the later "institution/name" wins. The logo isn't listed and must
    // survive.
    settings.writeConfigs({{"institution/name", "Clínica del Sur"},
                           {"INSTITUTION/department", "Cardiología"},
                           {"institution/printSign", "1"},
                           {"institution/name", "Clínica del Sur II"}});
    EXPECT_EQ(settings.readConfig("institution/name"), "Clínica del Sur II");
    EXPECT_EQ(settings.readConfig("institution/department"), "Cardiología");
    EXPECT_EQ(settings.readConfig("institution/printSign"), "1");
    EXPECT_EQ(settings.readConfig("institution/logo"), "/logos/central.jpg");

    // A folder in place of the lock file makes the write fail: the file keeps every old value.
    const std::string before = readFileBytes(registryPath());
    // The earlier writes may have left a lock file, and a folder can't be created while a file has
    // its name.
    std::filesystem::remove(registryPath() + ".lock");
    std::filesystem::create_directory(registryPath() + ".lock");
    EXPECT_THROW(settings.writeConfigs({{"institution/name", "Otra"}, {"institution/department", "Otro"}}), Exception);
    EXPECT_EQ(readFileBytes(registryPath()), before);
    EXPECT_EQ(settings.readConfig("institution/name"), "Clínica del Sur II");
}

}  // namespace

}  // namespace settings_store_test
