/*
 * Checks that the filter keeps digits and one decimal separator in a line edit, whether the text
 * is typed or pasted. The fixture makes Spanish the default locale before each test, so a point
 * shows as a comma, and puts the earlier default back afterwards.
 */
#include "ui/common/DecimalKeyFilter.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace decimal_key_filter_test {

namespace {

class DecimalKeyFilterTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void TearDown() override { QLocale::setDefault(previous); }

    // Built with the fixture, before SetUp changes the default, so it holds the locale to restore.
    QLocale previous;
    QLineEdit edit;
};

TEST_F(DecimalKeyFilterTest, TypedKeysKeepDigitsAndOneSeparatorInTheUsersForm)
{
    filterDecimalKey(edit);
    // In 1.2.3 the first point becomes the comma, the second is dropped and the digits go on:
    // 1,23.
    const std::pair<QString, QString> cases[] = {
        {"3.5", "3,5"}, {"3,5", "3,5"}, {"1.2.3", "1,23"}, {"6km", "6"}, {"-4 e", "4"},
    };
    for (const auto& [typed, shown] : cases) {
        edit.clear();
        QTest::keyClicks(&edit, typed);
        EXPECT_EQ(edit.text(), shown) << typed.toStdString();
    }
    // The last case left 4 in the field, so one Backspace must pass the filter and empty it.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "");
}

TEST_F(DecimalKeyFilterTest, PastedTextPassesTheSameFilter)
{
    filterDecimalKey(edit);
    QApplication::clipboard()->setText("72.5");
    edit.paste();
    EXPECT_EQ(edit.text(), "72,5");
    QApplication::clipboard()->setText("1.5");  // a second separator
    edit.paste();
    EXPECT_EQ(edit.text(), "72,5");
    edit.clear();
    // A paste with a refused character adds nothing at all, while typing 6km keeps its 6.
    QApplication::clipboard()->setText("12 kg");
    edit.paste();
    EXPECT_EQ(edit.text(), "");
}

}  // namespace

}  // namespace decimal_key_filter_test
