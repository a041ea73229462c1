// The dialogs of the studies speak the interface's language: each text they
// show is the catalogue's (or data: numbers, the names and dates of the
// stored studies), in English and in Spanish alike.

#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <memory>

#include "support/ScriptedNotifier.h"
#include "support/ShownTexts.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormImport.h"
#include "ui/dialogs/FormOpenStudy.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/dialogs/FormStudyOrganizer.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/dialogs/StandInProtocolFrame.h"
#include "ui/dialogs/StudyFolder.h"

namespace dialogs_language_test {

namespace {

class DialogsLanguageTest : public StudyFolder, public ::testing::WithParamInterface<const char*> {
protected:
    DialogsLanguageTest() { addStudy("Ana", "Peña", "20240305090503"); }

    // Every text of the dialog made in the test's language, each outside the catalogue a failure.
    void expectCatalogueTexts(const std::function<std::unique_ptr<QWidget>()>& make)
    {
        // The stored study's patient and protocol, and the folder the import starts in.
        const std::set<std::string> data = {"Ana", "Peña", "Bruce", QDir::homePath().toStdString()};
        EXPECT_EQ(uncataloguedTextsWhenMadeIn(GetParam(), make, data), std::vector<std::string>{});
    }

    ScriptedNotifier notifier;
};

}  // namespace

TEST_P(DialogsLanguageTest, EveryTextOfEveryDialogIsTheCataloguesOrData)
{
    expectCatalogueTexts([] { return std::make_unique<TFormOpenStudy>(nullptr); });
    expectCatalogueTexts([] { return std::make_unique<TFormStudyOrganizer>(nullptr); });
    expectCatalogueTexts([] { return std::make_unique<TFormImport>(nullptr); });
    expectCatalogueTexts([] { return std::make_unique<TFormEventEditor>(nullptr); });
    expectCatalogueTexts([] { return std::make_unique<TFormSummaryEdit>(nullptr); });
    expectCatalogueTexts([] { return std::make_unique<TFormStudyData>(nullptr, new StandInFrame); });
    expectCatalogueTexts([] { return std::make_unique<TFormDerivationImage>(nullptr, [] { return "Bruce"; }); });
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogsLanguageTest, ::testing::Values("en", "es"));

}  // namespace dialogs_language_test
