/*
 * Checks a wrapper bound to one registry key: opening, creating, writing, and reading with a
 * default to fall back on. The tests write through the manager or straight into the file-backed
 * registry, then look at the result from the other side. The fixture is built anew for each test
 * around its own temporary folder, so a key made in one test is not there in the next.
 */
#include "trace/RegManager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/RegistryFile.h"
#include "support/TempFolder.h"

namespace reg_manager_test {

namespace {

const std::string kKey = "Software\\Ulvetta\\Prueba";

class RegManagerTest : public ::testing::Test {
protected:
    TempFolder temp;
    // Has to stay below temp: its path comes from temp, and members are initialised in the order
    // they are declared.
    RegistryFile registry {temp.file("registry.ini")};
};

TEST_F(RegManagerTest, OpenFailsForAMissingKeyAndCreateMakesIt)
{
    RegManager manager(registry, kKey);
    EXPECT_FALSE(manager.open());
    EXPECT_EQ(manager.create(), RegManager::kSuccess);
    EXPECT_TRUE(registry.keyExists(kKey));
    EXPECT_TRUE(RegManager(registry, "software\\ulvetta\\PRUEBA").open());
}

TEST_F(RegManagerTest, ACreatedKeyIsWriteOnlyUntilOpenedAgain)
{
    RegManager manager(registry, kKey);
    manager.create();
    manager.writeString("Texto", "valor");
    manager.writeDword("Numero", 7);
    // Both values were written above, yet the manager that created the key gets its defaults back:
    // 3, not 7.
    EXPECT_EQ(manager.readString("Texto", 1024, "defecto"), "defecto");
    EXPECT_EQ(manager.readDword("Numero", 3), 3u);

    RegManager again(registry, kKey);
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.readString("Texto", 1024, "defecto"), "valor");
    EXPECT_EQ(again.readDword("Numero", 3), 7u);
}

TEST_F(RegManagerTest, ReadsFallBackToTheirDefaults)
{
    // One character over the 1024 asked for below gives the default; exactly 1024 gives the whole
    // text.
    registry.writeString(kKey, "Largo", std::string(1025, 'a'));
    registry.writeString(kKey, "Justo", std::string(1024, 'b'));
    registry.writeString(kKey, "Blancos", "  con blancos  ");
    registry.writeDword(kKey, "Cero", 0);
    registry.writeString(kKey, "NumeroEnTexto", "12");
    registry.writeString(kKey, "NoNumero", "doce");
    RegManager manager(registry, kKey);
    ASSERT_TRUE(manager.open());

    EXPECT_EQ(manager.readString("Largo", 1024, "defecto"), "defecto");  // never a cut text
    EXPECT_EQ(manager.readString("Justo", 1024, "defecto"), std::string(1024, 'b'));
    EXPECT_EQ(manager.readString("Blancos", 1024, ""), "  con blancos  ");
    EXPECT_EQ(manager.readString("Falta", 1024, "defecto"), "defecto");
    // A stored 0 is a value, not an absence, so the default 10 must not replace it.
    EXPECT_EQ(manager.readDword("Cero", 10), 0u);
    EXPECT_EQ(manager.readDword("Falta", 10), 10u);
    EXPECT_EQ(manager.readDword("NumeroEnTexto", 10), 12u);
    EXPECT_EQ(manager.readDword("NoNumero", 10), 10u);
}

TEST_F(RegManagerTest, CloseWithoutAKeyDoesNothingAndWritesOfAClosedKeyAreLost)
{
    RegManager never(registry, kKey);
    never.close();
    never.writeString("Texto", "x");
    EXPECT_FALSE(registry.keyExists(kKey));
}

TEST_F(RegManagerTest, CreateReportsAFileThatCannotBeWritten)
{
    // A plain file stands where the registry's path needs a folder, so the write fails whatever
    // rights the user has.
    std::ofstream(temp.file("blocker")) << "x";
    RegistryFile unwritable(temp.file("blocker/registry.ini"));
    RegManager manager(unwritable, kKey);
    EXPECT_NE(manager.create(), RegManager::kSuccess);
    manager.writeString("Texto", "x");  // reports nothing, throws nothing
}

}  // namespace

}  // namespace reg_manager_test
