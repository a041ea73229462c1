/*
 * Pins down which folder getSpecialFolderPath gives for CSIDL_COMMON_APPDATA:
 * OSTRELINE_COMMON_APPDATA comes first, then XDG_DATA_HOME, then .local/share under HOME. Each
 * check sets its variables through a ScopedEnvironment before the call.
 */
#include "platform/ApplicationDataFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ScopedEnvironment.h"

namespace application_data_folder_test {

namespace {

TEST(ApplicationDataFolderTest, CommonAppDataFollowsTheEnvironmentAndEndsInASlash)
{
    struct Case {
        std::optional<std::string> commonAppData;
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> home;
        std::string expected;
    };
    // An empty variable counts as unset: "" with "/xdg/data" gives "/xdg/data/". A slash already
    // at the end is not doubled, and with nothing usable the result is empty, not "/".
    const Case cases[] = {
        {"/srv/ostreline", "/xdg", "/home/u", "/srv/ostreline/"},
        {"/srv/ostreline/", "/xdg", "/home/u", "/srv/ostreline/"},
        {"/", std::nullopt, std::nullopt, "/"},
        {"relative/data", std::nullopt, "/home/u", "relative/data/"},
        {"", "/xdg/data", "/home/u", "/xdg/data/"},
        {std::nullopt, "/xdg/data", "/home/u", "/xdg/data/"},
        {std::nullopt, "/xdg/data/", "/home/u", "/xdg/data/"},
        {std::nullopt, "", "/home/u", "/home/u/.local/share/"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/"},
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {std::nullopt, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        // All three variables are given for each row, so a value from the tester's own shell
        // cannot decide the result.
        ScopedEnvironment environment;
        environment.set("OSTRELINE_COMMON_APPDATA", c.commonAppData);
        environment.set("XDG_DATA_HOME", c.xdgDataHome);
        environment.set("HOME", c.home);
        EXPECT_EQ(getSpecialFolderPath(CSIDL_COMMON_APPDATA), c.expected)
            << c.commonAppData.value_or("(unset)") << " | " << c.xdgDataHome.value_or("(unset)") << " | "
            << c.home.value_or("(unset)");
    }
}

TEST(ApplicationDataFolderTest, OtherIdentifiersGiveNothing)
{
    ScopedEnvironment environment;
    environment.set("OSTRELINE_COMMON_APPDATA", "/srv/ostreline");
    // The variable is set here, so an empty answer can only come from the identifier.
    for (const int csidl : {0, 0x001A, 0x0028, 0x0024, -1, CSIDL_COMMON_APPDATA + 1})
        EXPECT_EQ(getSpecialFolderPath(csidl), "") << csidl;
    // The bare number ties the constant to its value.
    EXPECT_EQ(getSpecialFolderPath(0x0023), "/srv/ostreline/");
}

}  // namespace

}  // namespace application_data_folder_test
