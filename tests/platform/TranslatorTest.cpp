/*
 * Looks up Spanish source texts in compiled catalogues, chosen by a language code and a domain. A
 * Translator is given a folder, setLanguage() loads what that folder holds for the language and
 * reports damaged domains, and translate() falls back to the source text when it finds nothing.
 * Tests of ordinary translation read the catalogues the build made. Tests of damaged files or of
 * the list of languages lay out a folder of their own from copies of those.
 */
#include "platform/Translator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace translator_test {

namespace {

const std::string kRunning = "Ostreline Zozodazavu ya se está ejecutando en este equipo.";
const std::string kRunningEn = "Ostreline Zozodazavu is already running on this computer.";
const std::string kUpToDate = "Ostreline Zozodazavu está actualizado.";
const std::string kUpToDateEn = "Ostreline Zozodazavu is up to date.";
const std::string kUntranslated = "Un texto que ningún catálogo traduce.";

// The catalogues the build compiles beside the program.
class TranslatorTest : public ::testing::Test {
protected:
    // Both a skip and a failed assertion here keep the test body from running, so the tests may
    // rely on folder_ naming a folder with the English catalogue.
    void SetUp() override
    {
        const char* binary = std::getenv("OSTRELINE_BINARY_DIR");
        if (!binary) GTEST_SKIP() << "OSTRELINE_BINARY_DIR is not set (run through ctest)";
        folder_ = std::string(binary) + "/bin/locale";
        ASSERT_TRUE(std::filesystem::exists(folder_ + "/en/LC_MESSAGES/default.mo")) << folder_;
    }

    // A catalogue folder of its own: each file named by "<code>/<domain>" is the built English catalogue of
    // that domain ("default" or "TypeLabels"), or seven bytes of garbage when damaged.
    void addCatalogue(const std::string& codeAndDomain, const std::string& builtDomain, bool damaged = false)
    {
        // This path only serves to split the argument and is not created itself. "en/default"
        // gives the folder "en" and the file name "default", and so "en/LC_MESSAGES/default.mo"
        // below own_.
        const std::filesystem::path path(own_.path() + "/" + codeAndDomain);
        const std::string file = path.parent_path().string() + "/LC_MESSAGES/" + path.filename().string() + ".mo";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // Opening the stream truncates an existing file, so a second call for the same name
        // replaces a good catalogue with a damaged one or the reverse. The temporary stream closes
        // at the end of the statement, so the bytes are on file before a Translator reads them.
        std::ofstream(file, std::ios::binary)
            << (damaged ? std::string("garbage") : readFileBytes(folder_ + "/en/LC_MESSAGES/" + builtDomain + ".mo"));
    }

    std::string folder_;
    TempFolder own_;
};

TEST_F(TranslatorTest, EnglishCatalogueTranslatesAndSpanishIsTheSource)
{
    Translator translator(folder_);
    // Spanish is in force before setLanguage() is first called.
    EXPECT_EQ(translator.language(), "es");
    EXPECT_EQ(translator.translate(kRunning), kRunning);

    translator.setLanguage("en");
    EXPECT_EQ(translator.language(), "en");
    EXPECT_EQ(translator.translate(kRunning), kRunningEn);
    EXPECT_EQ(translator.translate(kUpToDate), kUpToDateEn);
    // The form without a domain gives the same result as naming "default".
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
    // The source texts of this domain are codes such as "%N", so Spanish needs a translation here
    // as well. These four labels read the same in both languages.
    for (const char* language : {"es", "en"}) {
        translator.setLanguage(language);
        EXPECT_EQ(translator.translate("TypeLabels", "%N"), "Normal") << language;
        EXPECT_EQ(translator.translate("TypeLabels", "%V"), "Ventricular") << language;
        EXPECT_EQ(translator.translate("TypeLabels", "%S"), "Supra ventricular") << language;
        EXPECT_EQ(translator.translate("TypeLabels", "%U"), "Indeterminado") << language;
    }
    translator.setLanguage("es");
    // "%F" does depend on the language: "Fusión" here, while the English catalogue gives "Fusion".
    EXPECT_EQ(translator.translate("TypeLabels", "%F"), "Fusión");
}

TEST_F(TranslatorTest, MissingCatalogueOrLanguageShowsTheSpanishText)
{
    for (const char* language : {"es", "fr", "xx", "de_DE"}) {
        // A new object on each turn keeps the language of the previous turn from hiding a failed
        // change.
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
    // A character set after "." or a modifier after "@" does not hinder the lookup: "en@euro"
    // still gives the English text. Codes that are empty, made of dots, not valid UTF-8 or led by
    // a blank are accepted without an exception and give Spanish.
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
        // "TypeLabels" lacks this text, so it must come back with its accent intact, whichever
        // language was asked for.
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

    // Swapping the languages shows that the choice belongs to each object. A setting shared by the
    // process would make one of the two answers wrong.
    application.setLanguage("en");
    report.setLanguage("es");
    EXPECT_EQ(application.translate(kUpToDate), kUpToDateEn);
    EXPECT_EQ(report.translate(kUpToDate), kUpToDate);
}

TEST_F(TranslatorTest, ADamagedCatalogueIsLeftOutAndNamedAndItsDomainShowsSpanish)
{
    addCatalogue("en/default", "default", true);
    addCatalogue("en/TypeLabels", "TypeLabels");
    Translator translator(own_.path());
    std::vector<std::string> leftOut;
    // Damage is reported through the returned list of domains, not by an exception. The list is
    // declared outside because the macro wraps the statement in a block of its own.
    ASSERT_NO_THROW(leftOut = translator.setLanguage("en"));
    EXPECT_EQ(leftOut, std::vector<std::string>{"default"});
    // The language still changes, since the domains are loaded independently and the other one can
    // be used.
    EXPECT_EQ(translator.language(), "en");
    EXPECT_EQ(translator.translate(kRunning), kRunning);
    EXPECT_EQ(translator.translate("TypeLabels", "%F"), "Fusion");

    // The other way round: the windows' catalogue still speaks English.
    addCatalogue("en/default", "default");
    addCatalogue("en/TypeLabels", "TypeLabels", true);
    // The language is already "en", yet the call must read the files again: they were exchanged
    // after the first load, and a shortcut for an unchanged code would still report "default".
    EXPECT_EQ(translator.setLanguage("en"), std::vector<std::string>{"TypeLabels"});
    EXPECT_EQ(translator.translate(kRunning), kRunningEn);
    EXPECT_EQ(translator.translate("TypeLabels", "%F"), "%F");  // the source text

    // The folder holds no Spanish catalogue at all. One that is absent is not reported as left
    // out.
    EXPECT_EQ(translator.setLanguage("es"), std::vector<std::string>{});
}

TEST_F(TranslatorTest, TheLanguagesOfADomainAreThoseWhoseCatalogueLoadsSortedByCode)
{
    // The content is English in every copy. The code is taken from the folder's name, and the file
    // only has to load.
    addCatalogue("pt/default", "default");
    addCatalogue("en/default", "default");
    addCatalogue("en_GB/default", "default");
    addCatalogue("fr/default", "default", true);
    addCatalogue("it/ErgoReport", "default");
    addCatalogue("de/TypeLabels", "TypeLabels");
    std::filesystem::create_directories(own_.path() + "/nl");  // no LC_MESSAGES
    std::ofstream(own_.path() + "/ru") << "a file named like a language";
    std::filesystem::create_directories(own_.path() + "/sv/LC_MESSAGES/default.mo");  // a folder, not a catalogue
    std::filesystem::create_directories(own_.path() + "/a b/LC_MESSAGES");
    // This catalogue is intact, so the blank in the folder's name is what keeps it off the list.
    addCatalogue("a b/default", "default");

    const Translator translator(own_.path());
    EXPECT_EQ(translator.languagesWithCatalogue("default"), (std::vector<std::string>{"en", "en_GB", "pt"}));
    EXPECT_EQ(translator.languagesWithCatalogue("ErgoReport"), std::vector<std::string>{"it"});
    EXPECT_EQ(translator.languagesWithCatalogue("IsoToLanguageNames"), std::vector<std::string>{});
    // A missing folder gives an empty list, not an exception.
    EXPECT_EQ(Translator(own_.path() + "/missing").languagesWithCatalogue("default"), std::vector<std::string>{});
}

}  // namespace

}  // namespace translator_test
