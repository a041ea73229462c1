// The manuals the build lays out beside the program: "Contenido" finds the
// one of a Spanish or English interface, each a PDF of a few pages in its
// language.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <memory>
#include <string>

#include "storage/SettingsStore.h"
#include "ui/dialogs/StudyFolder.h"
#include "ui/main/MainForm.h"

namespace user_manual_test {

namespace {

// Runs the pdftotext command and collects its standard output. Its error messages are discarded,
// so a missing tool or an unreadable PDF gives an empty string, which then fails the caller's
// search for the section.
std::string pdfText(const std::string& path)
{
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pdftotext '" + path + "' - 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return text;
    char buffer[4096];
    // fread gives 0 at the end of the output, which ends the loop; a shorter block is appended by
    // its count, as the buffer has no terminator.
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
        text.append(buffer, n);
    return text;
}

}  // namespace

TEST(UserManualTest, SpanishAndEnglishInterfacesFindTheirOwnManual)
{
    const struct {
        const char* language;
        const char* file;
        const char* firstSection;
    } cases[] = {{"es", "Manual de Usuario Ostreline Zurozidavo.pdf", "La primera prueba"},
                 {"en", "Ostreline Zurozidavo User Manual.pdf", "Your first test"}};
    for (const auto& c : cases) {
        DataHome home;
        // Written before the window is built, so the manual is looked up under this case's
        // language.
        SettingsStore().writeConfig("language/application", c.language);
        MainFormServices services;
        services.screenSize = [] { return QSize(1280, 800); };
        TMainForm window(std::move(services));
        const std::string manual = window.helpFile();
        EXPECT_EQ(manual,
                  QCoreApplication::applicationDirPath().toStdString() + "/locale/" + c.language + "/" + c.file);
        // Stops the test here, as reading an absent file would only give empty text.
        ASSERT_TRUE(QFile::exists(QString::fromStdString(manual))) << manual;
        const std::string text = pdfText(manual);
        EXPECT_NE(text.find(c.firstSection), std::string::npos) << c.language << ": " << text.substr(0, 200);
    }
}

}  // namespace user_manual_test
