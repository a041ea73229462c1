#include "platform/Translator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string kRunning = "Ostreline Zozodazavu ya se está ejecutando en este equipo.";
const std::string kRunningEn = "Ostreline Zozodazavu is already running on this computer.";
const std::string kUpToDate = "Ostreline Zozodazavu está actualizado.";
const std::string kUpToDateEn = "Ostreline Zozodazavu is up to date.";
const std::string kUntranslated = "Un texto que ningún catálogo traduce.";

// The catalogues the build compiles beside the program.
class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* binary = std::getenv("OSTRELINE_BINARY_DIR");
        if (!binary) GTEST_SKIP() << "OSTRELINE_BINARY_DIR is not set (run through ctest)";
        folder_ = std::string(binary) + "/bin/locale";
        ASSERT_TRUE(std::filesystem::exists(folder_ + "/en/LC_MESSAGES/default.mo")) << folder_;
    }

    std::string folder_;
};

TEST_F(TranslatorTest, EnglishCatalogueTranslatesAndSpanishIsTheSource)
{
    Translator translator(folder_);
    EXPECT_EQ(translator.language(), "es");
    EXPECT_EQ(translator.translate(kRunning), kRunning);

    translator.setLanguage("en");
    EXPECT_EQ(translator.language(), "en");
    EXPECT_EQ(translator.translate(kRunning), kRunningEn);
    EXPECT_EQ(translator.translate(kUpToDate), kUpToDateEn);
    EXPECT_EQ(translator.translate("default", kRunning), kRunningEn);
    EXPECT_EQ(translator.translate(kUntranslated), kUntranslated);
    EXPECT_EQ(translator.translate(""), "");
    // A text the "TypeLabels" catalogue lacks stays as it is.
    EXPECT_EQ(translator.translate("TypeLabels", kRunning), kRunning);

    translator.setLanguage("es");
    EXPECT_EQ(translator.translate(kRunning), kRunning);
    translator.setLanguage("en");
    EXPECT_EQ(translator.translate(kRunning), kRunningEn);
}

TEST_F(TranslatorTest, TypeLabelsAreTheNamesTheColourSetsCarry)
{
    Translator translator(folder_);
    for (const char* language : {"es", "en"}) {
        translator.setLanguage(language);
        EXPECT_EQ(translator.translate("TypeLabels", "%N"), "Normal") << language;
        EXPECT_EQ(translator.translate("TypeLabels", "%V"), "Ventricular") << language;
        EXPECT_EQ(translator.translate("TypeLabels", "%S"), "Supra ventricular") << language;
        EXPECT_EQ(translator.translate("TypeLabels", "%U"), "Indeterminado") << language;
    }
    translator.setLanguage("es");
    EXPECT_EQ(translator.translate("TypeLabels", "%F"), "Fusión");
}

TEST_F(TranslatorTest, MissingCatalogueOrLanguageShowsTheSpanishText)
{
    for (const char* language : {"es", "fr", "xx", "de_DE"}) {
        Translator translator(folder_);
        translator.setLanguage(language);
        EXPECT_EQ(translator.translate(kRunning), kRunning) << language;
    }
    Translator nowhere(folder_ + "/does-not-exist");
    nowhere.setLanguage("en");
    EXPECT_EQ(nowhere.translate(kRunning), kRunning);
}

TEST_F(TranslatorTest, ALanguageWithACharacterSetOrNoLanguageAtAllNeverThrowsOrLosesAccents)
{
    struct Case {
        std::string language;
        std::string upToDate;
    };
    const Case cases[] = {
        {"en_GB.UTF-8", kUpToDateEn},
        {"en.ISO-8859-1", kUpToDateEn},
        {"en@euro", kUpToDateEn},
        {"", kUpToDate},
        {"..", kUpToDate},
        {"../..", kUpToDate},
        {"a.b.c", kUpToDate},
        {"\xff\xfe", kUpToDate},
        {" en", kUpToDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Translator translator(folder_);
        EXPECT_NO_THROW(translator.setLanguage(c.language));
        EXPECT_EQ(translator.translate(kUpToDate), c.upToDate);
        EXPECT_EQ(translator.translate("TypeLabels", kUpToDate), kUpToDate);
    }
}

TEST_F(TranslatorTest, TwoTranslatorsSpeakTwoLanguagesAtOnce)
{
    Translator application(folder_);
    Translator report(folder_);
    application.setLanguage("es");
    report.setLanguage("en");
    EXPECT_EQ(application.translate(kRunning), kRunning);
    EXPECT_EQ(report.translate(kRunning), kRunningEn);

    application.setLanguage("en");
    report.setLanguage("es");
    EXPECT_EQ(application.translate(kUpToDate), kUpToDateEn);
    EXPECT_EQ(report.translate(kUpToDate), kUpToDate);
}

}  // namespace
