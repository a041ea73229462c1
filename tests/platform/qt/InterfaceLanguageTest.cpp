// The language an empty language setting stands for.

#include <gtest/gtest.h>

#include "platform/qt/InterfaceLanguage.h"

namespace interface_language_test {

namespace {

TEST(InterfaceLanguageTest, TheProgramsLanguagesAreKeptAndAnyOtherIsEnglish)
{
    struct Case {
        QLocale locale;
        const char* language;
    };
    // The language alone decides, whatever the country: Argentina gives es and Brazil pt. German
    // is not among the four languages kept here, so it falls back to en. The result is the bare
    // code, without the country part that a locale's name carries.
    const Case cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "en"},
                          {QLocale(QLocale::Spanish, QLocale::Argentina), "es"},
                          {QLocale(QLocale::Italian, QLocale::Italy), "it"},
                          {QLocale(QLocale::Portuguese, QLocale::Brazil), "pt"},
                          {QLocale(QLocale::German, QLocale::Germany), "en"}};
    for (const Case& c : cases)
        EXPECT_EQ(userInterfaceLanguage(c.locale), c.language) << c.locale.name().toStdString();
}

}  // namespace

}  // namespace interface_language_test
