// Qt's own texts follow the program's language: the save dialog's parts that
// Qt writes come out Spanish in a Spanish program and English again after a
// change to English.

#include "platform/qt/QtTranslation.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QToolButton>
#include <QTreeView>

namespace qt_translation_test {

namespace {

struct DialogTexts {
    QString backTip;
    QString nameColumn;
};

// Builds a new dialog on each call, so its texts are made under the translation installed at that
// moment. The dialog is never shown.
DialogTexts saveDialogTexts()
{
    QFileDialog dialog;
    // The widgets searched for below belong to Qt's own dialog; a native one would not offer them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto* back = dialog.findChild<QToolButton*>("backButton");
    const auto* details = dialog.findChild<QTreeView*>("treeView");
    // These are Qt's internal object names. If either is not found, both texts stay empty and the
    // comparisons fail, instead of a null pointer being read.
    if (back == nullptr || details == nullptr) return {};
    return {back->toolTip(), details->model()->headerData(0, Qt::Horizontal).toString()};
}

class QtTranslationTest : public ::testing::Test {
protected:
    // The translation is shared by the whole process, so English is put back even after a failed
    // assertion.
    ~QtTranslationTest() override { useQtTranslation("en"); }
};

TEST_F(QtTranslationTest, TheSaveDialogsOwnTextsFollowTheLanguage)
{
    ASSERT_TRUE(useQtTranslation("es")) << "Qt's Spanish catalogue is missing: install qt6-translations-l10n";
    const DialogTexts spanish = saveDialogTexts();
    EXPECT_EQ(spanish.backTip, "Atrás");
    EXPECT_EQ(spanish.nameColumn, "Nombre");

    useQtTranslation("en");
    const DialogTexts english = saveDialogTexts();
    EXPECT_EQ(english.backTip, "Back");
    EXPECT_EQ(english.nameColumn, "Name");
}

TEST_F(QtTranslationTest, ALanguageWithoutQtsCatalogueLeavesQtsTextsEnglish)
{
    // Starts from Spanish, so that "Back" below shows the refused change also removed the earlier
    // catalogue.
    ASSERT_TRUE(useQtTranslation("es"));
    EXPECT_FALSE(useQtTranslation("zz"));
    EXPECT_EQ(saveDialogTexts().backTip, "Back");
}

}  // namespace

}  // namespace qt_translation_test

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
