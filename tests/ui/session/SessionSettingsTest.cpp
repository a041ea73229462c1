// The live window's per-user settings: what a first run shows, what comes
// back at the next test, and what a damaged or unwritable registry does.

#include "ui/session/SessionSettings.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "SessionWindowFixture.h"
#include "platform/FileContents.h"
#include "platform/RegistryIniFile.h"
#include "session/ErgoManager.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"

namespace session_settings_test {

using namespace live;

namespace {

// Checks how the live window's choices travel to the per-user registry file and back. A test seeds
// values with store() or works the controls of an open window; the values are loaded as the window
// opens and saved as it is destroyed, so seeding comes before openWith() and the saved result is
// read after closeWindow(). Tests whose cases must not see each other's values call
// startFromFirstRun() between them, while those that overwrite what they check go straight on.
// Leads are numbered 0 to 12, and 12 is CM5, offered only when the database flag is on.
constexpr const char* kSectionHeader = "[Software\\Ulvetta\\Ostreline Zozodazavu\\FormSession]";
// Built from the code's own constants, while the header above is spelled out, so a change to
// either constant makes the test that searches the file's text fail.
const std::string kKey = std::string(SessionSettings::kRegistryKey) + "\\" + SessionSettings::kSection;

using Stored = std::variant<std::uint32_t, std::string>;

class SessionSettingsTest : public SessionWindowFixture {
protected:
    // The flag goes into the database before the window is built, so that the window opens with or
    // without lead 12.
    void openWith(bool cm5, int type = TErgoProtocol::TREADMILL)
    {
        database->writeConfigFlag("show/CM5", cm5);
        open(nullptr, protocolOf(type));
    }

    // The alternative held decides the registry type: 1u is written as a dword and "1" as text,
    // which lets a test tell an untouched value from a rewritten one.
    static void store(const std::string& name, const Stored& value)
    {
        RegistryFile registry(RegistryFile::currentUserPath());
        if (const auto* number = std::get_if<std::uint32_t>(&value))
            registry.writeDword(kKey, name, *number);
        else
            registry.writeString(kKey, name, std::get<std::string>(value));
    }

    // Opens the file again at each call, so it sees what a window has just saved. The result is
    // empty when the name is missing, and callers that dereference it count on the value being
    // there.
    static std::optional<RegistryValue> stored(const std::string& name)
    {
        return RegistryFile(RegistryFile::currentUserPath()).readValue(kKey, name);
    }

    // The strip's leads that are shown.
    std::vector<int> stripChannels() const
    {
        // Filled in ascending order, so it can be compared directly with an expected list.
        std::vector<int> shown;
        for (int channel = 0; channel < 13; ++channel)
            if (strip()->getVisibleChannel(channel)) shown.push_back(channel);
        return shown;
    }

    // Dropping the pointer destroys the form, and that is when the settings are saved.
    void closeWindow() { window = nullptr; }
};

// Fills a lead number into a value name: "ClearLead[%d]" with 6 gives "ClearLead[6]". Names of 32
// characters or more would be cut.
std::string leadValue(const char* format, int lead)
{
    char name[32];
    std::snprintf(name, sizeof name, format, lead);
    return name;
}

TEST_F(SessionSettingsTest, AFirstRunShowsTheFormsStateAndWritesNothing)
{
    for (const bool cm5 : {false, true}) {
        SCOPED_TRACE(cm5 ? "with CM5" : "without CM5");
        openWith(cm5);
        EXPECT_FALSE(monitor(2)->isHidden());
        for (const char* name :
             {"checkFilterLineNotch", "checkFilterLowPass", "checkFilterBaseline", "sbSnd", "sbSndEnd"})
            EXPECT_FALSE(tool(name)->isChecked()) << name;
        for (const char* name : {"checkAutoStep", "sbStrip", "sbTables"})
            EXPECT_TRUE(tool(name)->isChecked()) << name;
        // The default strip lead depends on the list: CM5 when it is offered, otherwise lead 0.
        const int stripLead = cm5 ? 12 : 0;
        EXPECT_EQ(child<QComboBox>("comboEcgDisplayChannel")->currentIndex(), stripLead);
        EXPECT_EQ(stripChannels(), std::vector<int>{stripLead});
        for (int lead = 0; lead < 13; ++lead) {
            const bool shown = lead < 12 || cm5;
            EXPECT_EQ(monitor(1)->getVisibleChannel(lead), shown) << lead;
            EXPECT_EQ(monitor(2)->getVisibleChannel(lead), shown) << lead;
        }
        EXPECT_EQ(window->getManager()->getClearLeads(), (std::array<bool, 13>{}));
        // Must stay before closeWindow(), as closing saves and would create the key.
        EXPECT_FALSE(RegistryFile(RegistryFile::currentUserPath()).keyExists(kKey)) << "the load created the key";
        closeWindow();
        startFromFirstRun();
    }
}

TEST_F(SessionSettingsTest, EveryChoiceComesBackAtTheNextTest)
{
    openWith(true);
    monitor(2)->hide();
    // A click toggles: the two filters start up and go down, while the automatic step and the
    // strip start down and go up.
    for (const char* name : {"checkFilterLineNotch", "checkFilterBaseline", "checkAutoStep", "sbStrip"})
        click(name);
    tool("sbSnd")->setChecked(true);
    child<QComboBox>("comboEcgDisplayChannel")->setCurrentIndex(7);
    for (int lead : {1, 5, 12})
        monitor(1)->setVisibleChannel(lead, false);
    for (int lead : {0, 9})
        monitor(2)->setVisibleChannel(lead, false);
    for (int lead : {2, 12})
        window->getManager()->setClearLead(lead, true);
    closeWindow();

    // One section, each boolean a number 1 or 0 under the names the next version reads too.
    const std::string file = readFileBytes(RegistryFile::currentUserPath());
    const std::size_t header = file.find(kSectionHeader);
    ASSERT_NE(header, std::string::npos) << file;
    // Searching from one character past the first header finds a second copy of the section, if
    // the save appended one instead of updating it.
    EXPECT_EQ(file.find(kSectionHeader, header + 1), std::string::npos);
    const std::string section = file.substr(header);
    // The added line end makes the whole value match, not just its beginning.
    for (const char* line :
         {"UseMonitor2=dword:00000000", "FilterLineNotch=dword:00000001", "FilterLowPass=dword:00000000",
          "FilterBaseline=dword:00000001", "AutoStep=dword:00000000", "BeepBeat=dword:00000001",
          "BeepEndStage=dword:00000000", "ShowStrip=dword:00000000", "ShowTables=dword:00000001",
          "EcgDisplayChannel=dword:00000007", "ShowLead_1[0]=dword:00000001", "ShowLead_1[5]=dword:00000000",
          "ShowLead_2[9]=dword:00000000", "ClearLead[2]=dword:00000001", "ClearLead[12]=dword:00000001",
          "ShowLead_1[12]=dword:00000000", "ShowLead_2[12]=dword:00000001"})
        EXPECT_NE(section.find(std::string(line) + "\n"), std::string::npos) << line;
    // Ten single values plus three groups (ShowLead_1, ShowLead_2, ClearLead) of 13 leads: 49
    // names, so a stray or missing one is noticed.
    EXPECT_EQ(RegistryFile(RegistryFile::currentUserPath()).valueNames(kKey).size(), 10u + 3 * 13);

    // Opened over the file just saved, with no reset in between. sbSnd is not checked below,
    // because a stored beep does not come back down.
    openWith(true);
    EXPECT_TRUE(monitor(2)->isHidden());
    // With the second monitor hidden, the first takes the panel's width less 4 pixels.
    EXPECT_EQ(monitor(1)->width(), child<QWidget>("panelMonitor")->width() - 4);
    EXPECT_TRUE(tool("checkFilterLineNotch")->isChecked());
    EXPECT_FALSE(tool("checkFilterLowPass")->isChecked());
    EXPECT_TRUE(tool("checkFilterBaseline")->isChecked());
    EXPECT_FALSE(tool("checkAutoStep")->isChecked());
    EXPECT_FALSE(tool("sbStrip")->isChecked());
    // isVisibleTo() asks whether the panel would show if the window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(child<QWidget>("Panel1")->isVisibleTo(window.get())) << "the strip panel follows its switch";
    EXPECT_TRUE(tool("sbTables")->isChecked());
    EXPECT_EQ(child<QComboBox>("comboEcgDisplayChannel")->currentIndex(), 7);
    EXPECT_EQ(stripChannels(), std::vector<int>{7});
    for (int lead = 0; lead < 13; ++lead) {
        EXPECT_EQ(monitor(1)->getVisibleChannel(lead), lead != 1 && lead != 5 && lead != 12) << lead;
        EXPECT_EQ(monitor(2)->getVisibleChannel(lead), lead != 0 && lead != 9) << lead;
        EXPECT_EQ(window->getManager()->getClearLeads()[lead], lead == 2 || lead == 12) << lead;
    }
}

TEST_F(SessionSettingsTest, TheSwitchesThatStartDownAreOnlyEverPutUp)
{
    // One stored value and the state its button must have once the window is open. The texts "sí"
    // and "no" leave ShowTables down and FilterLowPass up, just as on a first run, while "7"
    // counts as true.
    struct Case {
        const char* value;
        const char* button;
        Stored stored;
        bool down;
    };
    // The beeps start up in the form: a stored true never puts them down, so no test starts beeping.
    const Case cases[] = {
        {"AutoStep", "checkAutoStep", 0u, false},
        {"AutoStep", "checkAutoStep", 1u, true},
        {"BeepBeat", "sbSnd", 1u, false},
        {"BeepEndStage", "sbSndEnd", 1u, false},
        {"BeepEndStage", "sbSndEnd", 0u, false},
        {"ShowStrip", "sbStrip", 0u, false},
        {"ShowTables", "sbTables", 0u, false},
        {"ShowTables", "sbTables", std::string("7"), true},
        {"ShowTables", "sbTables", std::string("sí"), true},
        {"FilterLowPass", "checkFilterLowPass", std::string("1"), true},
        {"FilterLowPass", "checkFilterLowPass", std::string("no"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.button);
        store(c.value, c.stored);
        openWith(false);
        EXPECT_EQ(tool(c.button)->isChecked(), c.down);
        closeWindow();
        // Without this, the values saved on closing would still be there for the next case.
        startFromFirstRun();
    }
}

TEST_F(SessionSettingsTest, AnEcgTestHidesTheStripAndTablesAndLeavesTheirValuesAsStored)
{
    for (const int type : {TErgoProtocol::TREADMILL, TErgoProtocol::ECG}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        store("ShowStrip", 1u);
        // Stored as text on purpose: a save writes a number, so finding the text "0" afterwards
        // proves that the value was not touched.
        store("ShowTables", std::string("0"));
        openWith(false, type);
        const bool ecg = type == TErgoProtocol::ECG;
        EXPECT_EQ(tool("sbStrip")->isChecked(), !ecg);
        EXPECT_FALSE(tool("sbTables")->isChecked());
        EXPECT_EQ(child<QWidget>("Panel1")->isVisibleTo(window.get()), !ecg);
        EXPECT_FALSE(child<QWidget>("Panel5")->isVisibleTo(window.get()));
        click("sbTables");  // the operator shows the tables during the test
        closeWindow();
        // In the ECG round the strip was hidden, yet the 1 stored before must survive the close.
        EXPECT_EQ(stored("ShowStrip")->number, 1u);
        if (ecg) {
            EXPECT_EQ(stored("ShowTables")->text, "0") << "an ECG test rewrote the stored switch";
        } else {
            EXPECT_EQ(stored("ShowTables")->number, 1u);
        }
    }
}

TEST_F(SessionSettingsTest, CM5IsNeitherShownNorSavedWhenTheLeadIsNotOffered)
{
    // Number and text are mixed so that a rewrite of either lead 12 value would show.
    // ClearLead[12] starts at 0 and is then set in the manager, which must not reach the file.
    store("ShowLead_1[12]", 1u);
    store("ShowLead_2[12]", std::string("1"));
    store("ClearLead[12]", 0u);
    openWith(false);
    EXPECT_FALSE(monitor(1)->getVisibleChannel(12));
    EXPECT_FALSE(monitor(2)->getVisibleChannel(12));
    window->getManager()->setClearLead(12, true);
    closeWindow();
    EXPECT_EQ(stored("ShowLead_1[12]")->number, 1u);
    EXPECT_EQ(stored("ShowLead_2[12]")->text, "1");
    EXPECT_EQ(stored("ClearLead[12]")->number, 0u);
    // Lead 11 was never stored by the test, so finding it proves that the save did run and left
    // out only lead 12.
    EXPECT_EQ(stored("ShowLead_1[11]")->number, 1u);

    // Once CM5 is offered again, the values kept in the file take effect.
    openWith(true);
    EXPECT_TRUE(monitor(1)->getVisibleChannel(12));
    EXPECT_TRUE(monitor(2)->getVisibleChannel(12));
}

TEST_F(SessionSettingsTest, StoredClearedLeadsReachTheManager)
{
    // A number other than 0 counts as set, so 5 clears lead 11; the text "1" works like the
    // number, while 0 and "x" leave leads 3 and 4 alone.
    const std::pair<int, Stored> cleared[] = {{0, 1u}, {6, std::string("1")}, {11, 5u}, {3, 0u}, {4, std::string("x")}};
    for (const auto& [lead, value] : cleared)
        store(leadValue("ClearLead[%d]", lead), value);
    openWith(false);
    const std::array<bool, 13> flags = window->getManager()->getClearLeads();
    for (int lead = 0; lead < 13; ++lead)
        EXPECT_EQ(flags[lead], lead == 0 || lead == 6 || lead == 11) << lead;
}

TEST_F(SessionSettingsTest, AStripLeadTheListDoesNotHoldGivesTheDefaultLead)
{
    struct Case {
        Stored value;
        bool cm5;
        int shown;
    };
    // The list holds 0 to 11, plus 12 with CM5. Anything outside it falls back to the default: 13
    // gives 12 with CM5 and 0 without. Text is read as a number when it can be, spaces included,
    // so " 3 " gives 3.
    const Case cases[] = {
        {5u, false, 5},
        {12u, true, 12},
        {12u, false, 0},  // CM5 switched off since
        {13u, false, 0},
        {13u, true, 12},
        {static_cast<std::uint32_t>(-1), true, 12},
        {99u, false, 0},
        {std::string("texto"), true, 12},
        {std::string(" 3 "), false, 3},
        {0x7FFFFFFFu, false, 0},
    };
    for (const Case& c : cases) {
        // The cast to int makes the stored 0xFFFFFFFF read as -1 in a failure message.
        SCOPED_TRACE(testing::Message() << (std::holds_alternative<std::string>(c.value)
                                                ? std::get<std::string>(c.value)
                                                : std::to_string(static_cast<int>(std::get<std::uint32_t>(c.value))))
                                        << (c.cm5 ? " with CM5" : " without CM5"));
        store("EcgDisplayChannel", c.value);
        openWith(c.cm5);
        EXPECT_EQ(child<QComboBox>("comboEcgDisplayChannel")->currentIndex(), c.shown);
        EXPECT_EQ(stripChannels(), std::vector<int>{c.shown});
        closeWindow();
        // The save writes the lead actually shown, as a number: 99 without CM5 becomes 0, and
        // "texto" with CM5 becomes 12. The next case overwrites this value, so no reset is needed.
        EXPECT_EQ(stored("EcgDisplayChannel")->number, static_cast<std::uint32_t>(c.shown));
    }
}

TEST_F(SessionSettingsTest, AnUnreadableRegistryGivesTheDefaultsAndAFailedSaveIsReported)
{
    // Kept to be put back at the end, because the environment variable outlives this test in the
    // process.
    const std::string previous = RegistryFile::currentUserPath();
    TempFolder folder;
    const std::string unreadable = folder.file("registry.ini");
    std::filesystem::create_directory(unreadable);  // nothing reads a folder as a file, root included
    ::setenv("OSTRELINE_REGISTRY", unreadable.c_str(), 1);
    {
        TraceLines trace;
        openWith(true);
        EXPECT_TRUE(
            trace.has("No se pudo leer la configuración de la ventana, se usan los valores por defecto: "
                      "No se pudo leer '" +
                      unreadable + "': Es una carpeta"));
        EXPECT_FALSE(monitor(2)->isHidden());
        // Only the registry is unreadable; the CM5 flag comes from the database, so the default
        // lead is still 12.
        EXPECT_EQ(child<QComboBox>("comboEcgDisplayChannel")->currentIndex(), 12);
        EXPECT_TRUE(tool("checkAutoStep")->isChecked());

        // The failed save reports a read error, the same cause that the load gave.
        const std::string message =
            "No se pudo guardar la configuración de la ventana: No se pudo leer '" + unreadable + "': Es una carpeta";
        // Must exist before the window closes, since the error box comes up during that close.
        ScriptedNotifier notifier({ExpectedBox(message, MessageButtons::Ok)});
        closeWindow();  // the window closes: nothing escapes its destructor
        EXPECT_TRUE(notifier.allShown());
        EXPECT_TRUE(trace.has(message));
    }
    ::setenv("OSTRELINE_REGISTRY", previous.c_str(), 1);
    // The failed save must not have left a file inside the folder that stands in the registry's
    // place.
    EXPECT_TRUE(std::filesystem::is_empty(unreadable));
}

}  // namespace

}  // namespace session_settings_test
