// The settings dialogs speak the interface's language: each text they show is
// the catalogue's (or data: numbers, stock names the settings store), in
// English and in Spanish alike.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "devices/controllers/ErgoController.h"
#include "platform/ProductAddresses.h"
#include "platform/Translator.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "support/ScriptedNotifier.h"
#include "support/ShownTexts.h"
#include "support/WindowTestSettings.h"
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

namespace settings_language_test {

namespace {

class SettingsLanguageTest : public ::testing::TestWithParam<const char*> {
protected:
    SettingsLanguageTest()
    {
        writeWindowTestSettings();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
    }
    ~SettingsLanguageTest() override { ergoDatabase = nullptr; }

    // Every text of the dialog made in the test's language, each outside the catalogue a failure.
    void expectCatalogueTexts(const std::function<std::unique_ptr<QWidget>()>& make)
    {
        EXPECT_EQ(uncataloguedTextsWhenMadeIn(GetParam(), make, stockNames()), std::vector<std::string>{});
    }

    // Names shown as they are stored or given: the stock protocols and colour sets, the serial ports, the maker's
    // addresses, and each language named in itself, so a user who cannot read the shown one finds theirs.
    std::set<std::string> stockNames() const
    {
        std::set<std::string> names = {product::kSupportAddress, product::kWebSite, "Español", "English"};
        for (int type = TErgoProtocol::TREADMILL; type <= TErgoProtocol::GENERIC; ++type)
            for (const char* name = database->getFirstProtocolName(type); name;
                 name = database->getNextProtocolName(type))
                names.insert(name);
        for (const char* group = database->getFirstColorGroupName(); group; group = database->getNextColorGroupName())
            names.insert(group);
        for (const std::string& port : TErgoController::controllerPortList())
            names.insert(port);
        return names;
    }

    std::unique_ptr<TVclErgoDatabase> database;
    ScriptedNotifier notifier;
    StringList list;
    TFormControllerTest controllerTest;
    TFormProtocolStageEdit stageEdit;
};

}  // namespace

TEST_P(SettingsLanguageTest, EveryTextOfEverySettingsDialogIsTheCataloguesOrData)
{
    expectCatalogueTexts([] { return std::make_unique<TAboutBox>(nullptr); });
    // Its caller gives it the caption of the menu item that opened it.
    expectCatalogueTexts([this] {
        return std::make_unique<TFormAuxConfig>(nullptr, QString::fromStdString(translated("Convenios...")), list);
    });
    expectCatalogueTexts([] { return std::make_unique<TFormColorCodeConfig>(nullptr); });
    expectCatalogueTexts([this] { return std::make_unique<TFormControllerConfig>(&controllerTest); });
    expectCatalogueTexts([] { return std::make_unique<TFormControllerTest>(); });
    expectCatalogueTexts([] { return std::make_unique<TFormFilterConfig>(); });
    expectCatalogueTexts([] { return std::make_unique<TFormInstitutionDataConfig>(nullptr); });
    expectCatalogueTexts([] { return std::make_unique<TFormLanguageConfig>(); });
    expectCatalogueTexts([] { return std::make_unique<TFormProtocolStageEdit>(); });
    expectCatalogueTexts([this] { return std::make_unique<TFormProtocolEdit>(&stageEdit); });
    expectCatalogueTexts([] { return std::make_unique<TFormSTCalcConfig>(); });
    expectCatalogueTexts([] { return std::make_unique<TFormSourceConfig>(); });
    expectCatalogueTexts([] { return std::make_unique<TFormWorkingUnitsConfig>(); });
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsLanguageTest, ::testing::Values("en", "es"));

}  // namespace settings_language_test
