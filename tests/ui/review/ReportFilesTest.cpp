// The report files' names made from patient data, the mail folder's clean-up
// of earlier days' reports, and the preview's zoom steps.

#include "ui/review/ReportFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>

#include "platform/LocalClock.h"
#include "platform/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "ui/review/ZoomSteps.h"

namespace report_files_test {

namespace {

using namespace reportfiles;

TEST(ReportFilesTest, PatientNamesBecomeOneFileNameWithTheirAccents)
{
    for (const auto& [text, name] : {std::pair{"42 Pérez Ana", "42 Pérez Ana"},
                                     {"a/b\\c", "a_b_c"},
                                     {"../../etc/passwd", ".._.._etc_passwd"},
                                     {"tab\there\nline\x7f", "tab_here_line_"},
                                     {"-x \"q\" $(rm -rf ~) 'a'", "-x \"q\" $(rm -rf ~) 'a'"},
                                     {"", ""}})
        EXPECT_EQ(safeFileName(text), name) << text;
    EXPECT_EQ(mailFileName(42, "Pérez", "Ana"), "42 Pérez Ana.pdf");
    // A part that is missing leaves no blank behind: no name starts or ends with one, or has two together.
    EXPECT_EQ(mailFileName(7, "", ""), "7.pdf");
    EXPECT_EQ(mailFileName(7, "", "Ana"), "7 Ana.pdf");
    EXPECT_EQ(mailFileName(7, "Pérez", ""), "7 Pérez.pdf");
    EXPECT_EQ(joinedName({"", "session-run"}), "session-run");
    EXPECT_EQ(joinedName({"", ""}), "");
    EXPECT_EQ(mailFileName(7, "O/Brien", "A"), "7 O_Brien A.pdf");
}

TEST(ReportFilesTest, ALongNameIsCutTo200BytesBetweenCharacters)
{
    EXPECT_EQ(safeFileName(std::string(300, 'a')), std::string(200, 'a'));
    // "é" is two bytes: 199 ASCII bytes and then "é" would end at byte 201, so it is left out whole.
    std::string accented = std::string(199, 'a');
    for (int i = 0; i < 50; ++i)
        accented += "é";
    EXPECT_EQ(safeFileName(accented), std::string(199, 'a'));
    std::string even = std::string(198, 'a') + "éé";
    EXPECT_EQ(safeFileName(even), std::string(198, 'a') + "é");
}

TEST(ReportFilesTest, TheMailFolderIsInTheCommonDataFolderAndMadeWhenMissing)
{
    TempFolder data;
    ScopedEnvironment environment;
    environment.set("OSTRELINE_COMMON_APPDATA", data.path() + "/");
    EXPECT_EQ(mailFolder(), data.path() + "/Ulvetta/TempMail");
    EXPECT_TRUE(makeFolder(mailFolder()));
    EXPECT_TRUE(makeFolder(mailFolder()));

    // A file where the folder should be, and a parent that cannot be written into.
    std::ofstream(data.file("file")) << "x";
    EXPECT_FALSE(makeFolder(data.file("file")));
    EXPECT_FALSE(makeFolder(data.file("file") + "/TempMail"));
    EXPECT_FALSE(makeFolder(""));

    // No common folder known: no folder, never a relative path.
    environment.set("OSTRELINE_COMMON_APPDATA", std::nullopt);
    environment.set("XDG_DATA_HOME", std::nullopt);
    environment.set("HOME", std::nullopt);
    EXPECT_EQ(mailFolder(), "");
}

void touch(const std::string& path, std::time_t when)
{
    if (::access(path.c_str(), F_OK) != 0) std::ofstream(path) << "pdf";
    const timeval times[2] = {{when, 0}, {when, 0}};
    ::lutimes(path.c_str(), times);
}

TEST(ReportFilesTest, EarlierDaysReportsAreDeletedTodaysAndOtherFilesKept)
{
    TempFolder folder;
    const SettableLocalClock clock(LocalTime{2026, 3, 5, 9, 30, 0, 0});
    const std::time_t midnight = todaysMidnight(clock);
    std::tm local{};
    ::localtime_r(&midnight, &local);
    EXPECT_EQ(local.tm_mday, 5);
    EXPECT_EQ(local.tm_hour, 0);
    EXPECT_EQ(local.tm_min, 0);

    TempFolder outside;
    touch(outside.file("target.pdf"), midnight - 86400);
    for (const char* name : {"old.pdf", "OLD2.PDF", "old.Pdf", "readonly.pdf", "other-user.pdf"})
        touch(folder.file(name), midnight - 1);
    ::chmod(folder.file("readonly.pdf").c_str(), 0444);
    // Another user's file where the tests run as root; the user's own elsewhere.
    (void)::lchown(folder.file("other-user.pdf").c_str(), 65534, 65534);
    touch(folder.file("today.pdf"), midnight);
    touch(folder.file("old.txt"), midnight - 86400);
    touch(folder.file("pdf"), midnight - 86400);
    ::symlink(outside.file("target.pdf").c_str(), folder.file("x.pdf").c_str());
    touch(folder.file("x.pdf"), midnight - 86400);
    ::mkdir(folder.file("sub.pdf").c_str(), 0755);
    touch(folder.file("sub.pdf/inner.pdf"), midnight - 86400);

    deleteReportsBefore(folder.path(), midnight);

    for (const char* gone : {"old.pdf", "OLD2.PDF", "old.Pdf", "readonly.pdf", "other-user.pdf", "x.pdf"})
        EXPECT_NE(::access(folder.file(gone).c_str(), F_OK), 0) << gone;
    struct stat info {};
    EXPECT_NE(::lstat(folder.file("x.pdf").c_str(), &info), 0);
    for (const char* kept : {"today.pdf", "old.txt", "pdf", "sub.pdf/inner.pdf"})
        EXPECT_EQ(::access(folder.file(kept).c_str(), F_OK), 0) << kept;
    // The link went, never what it pointed to.
    EXPECT_EQ(::access(outside.file("target.pdf").c_str(), F_OK), 0);
    // A folder that is not there is no failure.
    deleteReportsBefore(folder.file("missing"), midnight);
}

TEST(ReportFilesTest, ZoomStepsGoToTheNextStepAndStopAtTheEnds)
{
    using zoomsteps::zoomIn;
    using zoomsteps::zoomOut;
    EXPECT_EQ(zoomIn(0.6), 0.75);
    EXPECT_EQ(zoomOut(0.6), 0.5);
    EXPECT_EQ(zoomIn(1), 1.5);
    EXPECT_EQ(zoomOut(1), 0.75);
    EXPECT_EQ(zoomIn(0.05), 0.1);
    EXPECT_EQ(zoomOut(3), 2);
    EXPECT_EQ(zoomIn(2), std::nullopt);
    EXPECT_EQ(zoomIn(2.5), std::nullopt);
    EXPECT_EQ(zoomOut(0.1), std::nullopt);
    EXPECT_EQ(zoomOut(0.05), std::nullopt);
}

}  // namespace

}  // namespace report_files_test
