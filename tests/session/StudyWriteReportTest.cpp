#include "session/StudyWriteReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/ErrorReport.h"

namespace study_write_report_test {

namespace {

struct ShownMessages final : IErrorReport {
    void errorMessage(const char* text) override { shown.emplace_back(text); }
    std::vector<std::string> shown;
};

// Two kinds of write of one run: a box when the first starts failing, none
// while any of them still fails, one again once both have worked.
TEST(StudyWriteReportTest, ARunIsShownOnceUntilEveryKindThatFailedHasWorkedAgain)
{
    ShownMessages report;
    WriteFailureRun run;
    StudyWriteReport signal(report, run);
    StudyWriteReport beats(report, run);
    signal.failed("señal");
    beats.failed("latidos");
    signal.succeeded();
    signal.failed("señal");  // the beats still fail: the same run
    EXPECT_EQ(report.shown, std::vector<std::string>{"Error al grabar el estudio: señal"});
    beats.succeeded();
    signal.succeeded();
    signal.succeeded();  // a second success leaves no kind behind
    beats.failed("latidos");
    EXPECT_EQ(report.shown,
              (std::vector<std::string>{"Error al grabar el estudio: señal", "Error al grabar el estudio: latidos"}));
    EXPECT_TRUE(beats.isFailing());
    EXPECT_FALSE(signal.isFailing());
}

}  // namespace

}  // namespace study_write_report_test
