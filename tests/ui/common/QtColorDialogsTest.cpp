// The colour dialog on screen, answered through its widget: it starts from
// the colour given and gives back the chosen one as a colour reference (red
// in the low byte), or nothing when cancelled.

#include <gtest/gtest.h>

#include <QColorDialog>

#include "support/ModalRunner.h"
#include "ui/common/QtColorDialogs.h"

namespace qt_color_dialogs_test {

namespace {

TEST(QtColorDialogsTest, StartsFromTheColourGivenAndGivesTheChosenOneAsAReference)
{
    QtColorDialogs dialogs;
    ModalRunner<QColorDialog> runner([](QColorDialog& dialog) {
        EXPECT_EQ(dialog.currentColor(), QColor(0x56, 0x34, 0x12));
        dialog.setCurrentColor(QColor(255, 128, 0));
        dialog.accept();
    });
    EXPECT_EQ(dialogs.chooseColor(0x123456), 0x0080FF);
    EXPECT_TRUE(runner.answered());

    ModalRunner<QColorDialog> cancel([](QColorDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.chooseColor(0x123456), std::nullopt);
    EXPECT_TRUE(cancel.answered());
}

}  // namespace

}  // namespace qt_color_dialogs_test
