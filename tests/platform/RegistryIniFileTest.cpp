/*
 * Runs RegistryIniFile against a registry file in a temporary folder and compares what it reads
 * and writes with what RegistryFile finds in the same file. The fixture builds both objects from
 * one path, so values pass between them through that file. Some tests write with RegistryFile and
 * read with RegistryIniFile, others go the opposite way, which checks the stored form as well as
 * the round trip. Reads come in two kinds: a direct read looks at the file on the call, while
 * ReadSection hands back a copy that later writes leave alone.
 */
#include "platform/RegistryIniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "ScopedEnvironment.h"
#include "platform/Exception.h"
#include "support/TempFolder.h"

namespace registry_ini_file_test {

namespace {

constexpr const char* kDatabaseKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB";
// Has to stay kDatabaseKey plus "\\Config": tests write here directly and read back through the
// section "Config", or the other way round.
constexpr const char* kConfig = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config";

class RegistryIniFileTest : public ::testing::Test {
protected:
    // Gives the path without creating a file, which the tests on missing and unreadable registries
    // depend on.
    std::string registryPath() const { return folder_.file("registry.ini"); }
    RegistryFile registry() const { return RegistryFile(registryPath()); }
    RegistryIniFile settings() const { return RegistryIniFile(kDatabaseKey, registry()); }

    // GoogleTest makes a new fixture object for each test, so every test starts in its own folder
    // with no registry file.
    TempFolder folder_;
};

TEST_F(RegistryIniFileTest, ASectionIsASubKeyAndNamesMatchWithoutRegardToCase)
{
    RegistryIniFile ini = settings();
    ini.WriteString("Config", "show/Classification", "1");
    ini.WriteString("Config", "filter/lineNotchType", " 60hz ");
    ini.WriteString("FormImport", "LastLocation", "/home/someone");

    EXPECT_EQ(registry().readValue(kConfig, "show/Classification")->text, "1");
    // The section header in the file carries the whole key path. The doubled backslashes are C++
    // escapes; the file holds single ones.
    EXPECT_NE(readFileBytes(registryPath()).find("[Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config]\n"),
              std::string::npos);

    EXPECT_EQ(ini.ReadString("Config", "show/classification", "0"), "1");
    EXPECT_EQ(ini.ReadString("CONFIG", "SHOW/CLASSIFICATION", "0"), "1");
    EXPECT_EQ(ini.ReadString("Config", "filter/lineNotchType", "50hz"), " 60hz ");  // texts as stored
    EXPECT_EQ(ini.ReadString("FormImport", "LastLocation", "C:\\"), "/home/someone");
    EXPECT_EQ(ini.ReadString("Config", "LastLocation", "C:\\"), "C:\\");  // each section its own values

    // One value whatever the spelling it was written with.
    ini.WriteString("config", "Show/CLASSIFICATION", "0");
    // The two names are show/Classification and filter/lineNotchType. Had the respelled write
    // added a value instead of replacing one, there would be three.
    EXPECT_EQ(registry().valueNames(kConfig).size(), 2u);
    EXPECT_EQ(ini.ReadString("Config", "show/classification", ""), "0");
}

TEST_F(RegistryIniFileTest, AMissingValueReadsAsTheDefault)
{
    const RegistryIniFile ini = settings();
    EXPECT_EQ(ini.ReadString("Config", "controller/nodeID", "2"), "2");
    EXPECT_EQ(ini.ReadString("Config", "controller/nodeID", ""), "");
    EXPECT_EQ(ini.ReadInteger("FormSession", "EcgDisplayChannel", 12), 12);
    EXPECT_FALSE(ini.ReadSection("Config").ValueExists("controller/nodeID"));
    // Has to come before the write below, which creates the file.
    EXPECT_FALSE(std::filesystem::exists(registryPath())) << "reading created the file";

    // An empty text is a value, not a missing one.
    settings().WriteString("Config", "empty", "");
    // This object was made, and had already read defaults, before the file existed. It still finds
    // the new value, so a direct read must not remember an earlier miss.
    EXPECT_EQ(ini.ReadString("Config", "empty", "default"), "");
}

TEST_F(RegistryIniFileTest, IntegersReadFromNumbersAndDecimalTexts)
{
    // Without a text, the number is stored as a dword; with a text, the number is ignored.
    struct Case {
        std::optional<std::string> text;
        std::uint32_t number;
        int expected;
    };
    // No case expects -99 as a parsed value, so a fallback cannot pass for a successful read.
    constexpr int kDefault = -99;
    // A dword is taken as a signed 32-bit value, so 0x80000000 gives INT_MIN and 0xFFFFFFFF gives
    // -1. A text must be one decimal number, with an optional sign and blanks around it, that fits
    // an int. "2147483648" is one above INT_MAX and gives the default; it is neither clamped nor
    // wrapped.
    const Case cases[] = {
        {std::nullopt, 0u, 0},
        {std::nullopt, 1u, 1},
        {std::nullopt, 32896u, 32896},
        {std::nullopt, 0x7FFFFFFFu, INT_MAX},
        {std::nullopt, 0x80000000u, INT_MIN},
        {std::nullopt, 0xFFFFFFFFu, -1},
        {"0", 0, 0},
        {"1", 0, 1},
        {"8388736", 0, 8388736},
        {" 42 ", 0, 42},
        {"-7", 0, -7},
        {"+5", 0, 5},
        {"007", 0, 7},
        {"2147483647", 0, INT_MAX},
        {"-2147483648", 0, INT_MIN},
        {"2147483648", 0, kDefault},
        {"-2147483649", 0, kDefault},
        {"99999999999999999999", 0, kDefault},
        {"", 0, kDefault},
        {"   ", 0, kDefault},
        {"abc", 0, kDefault},
        {"12abc", 0, kDefault},
        {"1 2", 0, kDefault},
        {"1.0", 0, kDefault},
        {"0x10", 0, kDefault},
        {"$10", 0, kDefault},
        {"+-1", 0, kDefault},
        {"true", 0, kDefault},
    };
    RegistryFile file = registry();
    const RegistryIniFile ini = settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? "text '" + *c.text + "'" : "number " + std::to_string(c.number));
        // The cases overwrite one and the same value, so the step from the last number to the
        // first text also has to replace the stored type.
        if (c.text)
            file.writeString(kConfig, "value", *c.text);
        else
            file.writeDword(kConfig, "value", c.number);
        EXPECT_EQ(ini.ReadInteger("Config", "VALUE", kDefault), c.expected);
        // A section has its own ReadInteger, which must agree with the direct read for the same
        // stored value.
        EXPECT_EQ(ini.ReadSection("config").ReadInteger("VALUE", kDefault), c.expected);
    }
}

TEST_F(RegistryIniFileTest, BooleansAreIntegersAndAnyOtherThanZeroIsTrue)
{
    struct Case {
        std::optional<std::string> text;  // else the number
        std::uint32_t number;
        std::optional<bool> expected;  // nullopt: the default
    };
    // The integer rules decide first: " -3 " parses as -3 and is true, while "true" and "1.5" are
    // no integers and leave the answer to the default.
    const Case cases[] = {
        {std::nullopt, 1u, true}, {std::nullopt, 0u, false},
        {std::nullopt, 2u, true}, {std::nullopt, 0xFFFFFFFFu, true},
        {"1", 0, true},           {"0", 0, false},
        {" -3 ", 0, true},        {"true", 0, std::nullopt},
        {"", 0, std::nullopt},    {"1.5", 0, std::nullopt},
    };
    RegistryFile file = registry();
    const RegistryIniFile ini = settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? "text '" + *c.text + "'" : "number " + std::to_string(c.number));
        if (c.text)
            file.writeString(kConfig, "flag", *c.text);
        else
            file.writeDword(kConfig, "flag", c.number);
        const RegistryIniSection section = ini.ReadSection("Config");
        // Existence does not depend on the content: a text such as "true", which ReadBool cannot
        // use, still counts as present.
        EXPECT_TRUE(section.ValueExists("FLAG"));
        // Trying both defaults separates a real answer from a fallback. With false alone, a text
        // wrongly read as false would look the same as the default.
        for (const bool defaultValue : {false, true})
            EXPECT_EQ(section.ReadBool("Flag", defaultValue), c.expected.value_or(defaultValue));
    }
    const RegistryIniSection section = ini.ReadSection("Config");
    EXPECT_FALSE(section.ValueExists("missing"));
    EXPECT_TRUE(section.ReadBool("missing", true));
    EXPECT_FALSE(section.ReadBool("missing", false));
}

TEST_F(RegistryIniFileTest, ASectionIsReadOnceAndKeepsWhatItRead)
{
    RegistryIniFile ini = settings();
    ini.WriteValues("FormSession", {{"UseMonitor2", RegistryValue::dword(0)},
                                    {"EcgDisplayChannel", RegistryValue::dword(12)},
                                    {"ShowLead_1[3]", RegistryValue::string("texto")}});
    ini.WriteString("Config", "UseMonitor2", "1");  // another section's value of the same name
    const RegistryIniSection section = ini.ReadSection("formsession");

    // Later changes of the file do not reach a section already read.
    ini.WriteValues("FormSession", {{"UseMonitor2", RegistryValue::dword(1)}, {"New", RegistryValue::dword(1)}});
    // The file holds 1 by now, but the section read 0 before that write. The default is true, so
    // false can come only from the stored value.
    EXPECT_FALSE(section.ReadBool("UseMonitor2", true));
    EXPECT_EQ(section.ReadInteger("EcgDisplayChannel", 0), 12);
    EXPECT_EQ(section.ReadString("ecgdisplaychannel", ""), "12");
    EXPECT_EQ(section.ReadString("ShowLead_1[3]", ""), "texto");
    EXPECT_FALSE(section.ValueExists("New"));
    EXPECT_TRUE(ini.ReadSection("FormSession").ValueExists("New"));

    // A missing section reads empty, and reading creates nothing.
    EXPECT_FALSE(ini.ReadSection("Other").ValueExists("UseMonitor2"));
    EXPECT_EQ(registry().valueNames("Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Other").size(), 0u);
    // An empty key would also list no value names, so this check is what shows that the key was
    // not created.
    EXPECT_FALSE(registry().keyExists("Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Other"));
}

TEST_F(RegistryIniFileTest, ANumberReadsAsItsDecimalText)
{
    RegistryFile file = registry();
    file.writeDword(kConfig, "colorCode/Ventricular", 8388736);
    // As an unsigned number this is 4294967295; the text has to show the signed view, -1.
    file.writeDword(kConfig, "minusOne", 0xFFFFFFFFu);
    const RegistryIniFile ini = settings();
    EXPECT_EQ(ini.ReadString("Config", "colorCode/Ventricular", ""), "8388736");
    EXPECT_EQ(ini.ReadString("Config", "minusOne", ""), "-1");  // as ReadInteger reads it
}

TEST_F(RegistryIniFileTest, SeveralValuesAreWrittenTogetherBesideTheOthers)
{
    RegistryIniFile ini = settings();
    ini.WriteString("FormSession", "Other", "kept");
    ini.WriteString("FormSession", "AutoStep", "1");
    // The first entry differs from the stored AutoStep in case and in type, so it must replace the
    // text "1" with the number 0.
    ini.WriteValues("FormSession", {{"autostep", RegistryValue::dword(0)},
                                    {"EcgDisplayChannel", RegistryValue::dword(12)},
                                    {"ShowLead_1[12]", RegistryValue::string("1")}});
    EXPECT_EQ(ini.ReadInteger("FormSession", "AutoStep", 1), 0);
    EXPECT_EQ(ini.ReadInteger("FormSession", "EcgDisplayChannel", 0), 12);
    EXPECT_EQ(ini.ReadInteger("FormSession", "ShowLead_1[12]", 0), 1);
    EXPECT_EQ(ini.ReadString("FormSession", "Other", ""), "kept");
    // Other, AutoStep, EcgDisplayChannel and ShowLead_1[12] make four. A second entry for the
    // respelled autostep would make five.
    EXPECT_EQ(registry().valueNames("Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\FormSession").size(), 4u);
}

TEST_F(RegistryIniFileTest, AnUnreadableRegistryReadsDefaultsAndRefusesWrites)
{
    // A folder where the file should be: nothing can read it, root included.
    std::filesystem::create_directory(registryPath());
    // Made after the folder took the file's place: construction succeeds, and the trouble shows
    // only when values are read or written.
    RegistryIniFile ini = settings();
    EXPECT_EQ(ini.ReadString("Config", "filter/lineNotchType", "50hz"), "50hz");
    EXPECT_EQ(ini.ReadInteger("Config", "show/CM5", 0), 0);
    // A whole section tells the unreadable file from a missing one.
    EXPECT_THROW(ini.ReadSection("Config"), Exception);
    EXPECT_THROW(ini.WriteString("Config", "filter/lineNotchType", "60hz"), Exception);
    EXPECT_THROW(ini.WriteValues("Config", {{"show/CM5", RegistryValue::string("1")}}), Exception);
    // The refused writes must leave the folder as it was, neither replaced by a file nor holding
    // leftovers.
    EXPECT_TRUE(std::filesystem::is_directory(registryPath()));
    EXPECT_TRUE(std::filesystem::is_empty(registryPath()));
}

TEST_F(RegistryIniFileTest, WithoutAFileGivenItIsTheCurrentUsersRegistry)
{
    ScopedEnvironment environment;
    // Has to be set before the RegistryIniFile below is made, because the constructor without a
    // file takes its path from this variable.
    environment.set("OSTRELINE_REGISTRY", registryPath());
    // The base key here is the parent of DB, so FormImport lands beside DB and not under it.
    RegistryIniFile("Software\\Ulvetta\\Ostreline Zozodazavu").WriteString("FormImport", "LastLocation", "/tmp");
    EXPECT_EQ(registry().readValue("Software\\Ulvetta\\Ostreline Zozodazavu\\FormImport", "LastLocation")->text,
              "/tmp");

    // Each object takes the file named when it is made.
    const std::string other = folder_.file("other.ini");
    environment.set("OSTRELINE_REGISTRY", other);
    RegistryIniFile(kDatabaseKey).WriteString("Config", "x", "y");
    EXPECT_TRUE(RegistryFile(other).readValue(kConfig, "x"));
    // The first file exists since the write above, so the missing value shows that the second
    // object did not go on using it.
    EXPECT_FALSE(registry().readValue(kConfig, "x"));
}

}  // namespace

}  // namespace registry_ini_file_test
