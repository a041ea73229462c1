// session-run as a program of its own under a file-size limit (which binds
// root too), so that the study's writes fail for real part way through a
// test: the operator hears of each kind of failed write once, the program
// ends on its own with a failure status, and the study opens afterwards with
// everything written before the limit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "storage/EcgHeader.h"
#include "support/TempFolder.h"
#include "tools/sessionrun/ChildSessionRun.h"

namespace study_write_limit_test {

namespace {

using ::testing::HasSubstr;

constexpr int kSampleBytes = 26;  // 13 leads of 16 bits
constexpr double kRateHz = 1000;

// The lines of the run's messages that report a failed write to the study.
std::vector<std::string> writeErrors(const std::string& err)
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.find("Error al grabar el estudio: ") != std::string::npos) lines.push_back(line);
    return lines;
}

TEST(StudyWriteLimitTest, AFileSizeLimitMidTestIsReportedOnceAndTheStudyKeepsWhatWasWritten)
{
    const struct {
        rlim_t limit;
        const char* firstFailure;  // the one shown
    } cases[] = {
        // The stage change's averaged beats fail first; the signal file, two seconds in, and the save fail in the
        // same failure run.
        {60 * 1024, "no se pudieron guardar los latidos promediados"},
        // Forty seconds in, only the signal file is that large.
        {1024 * 1024, "no se pudo grabar la señal del estudio"},
    };
    for (const auto& c : cases) {
        const rlim_t limit = c.limit;
        SCOPED_TRACE("limit " + std::to_string(limit));
        const TempFolder home;
        const pid_t child = startSessionRun({"--data", home.path(), "--speed", "0", "--monitor", "2", "--at", "1:next",
                                             "--at", "100:next", "--at", "150:end", builtRecording()},
                                            home.file("out.txt"), home.file("err.txt"), limit);
        EXPECT_EQ(waitChildFor(child, std::chrono::seconds(600)), 1) << "ended on its own, as a failed test";
        const std::string err = readFileBytes(home.file("err.txt"));

        // The operator heard the first failed write once, though the writes went on failing.
        const std::vector<std::string> reported = writeErrors(err);
        ASSERT_EQ(reported.size(), 1u) << err;
        EXPECT_THAT(reported[0], HasSubstr(std::string("Error al grabar el estudio: ") + c.firstFailure));

        // Every whole sample below the limit is kept, and the test's clock stood still where the signal stopped.
        const ShownStudy shown({"--show", "--data", home.path()});
        ASSERT_EQ(shown.run.status, 0) << shown.run.err;
        const double written = static_cast<double>((limit - kEcgHeaderSize) / kSampleBytes) / kRateHz;
        EXPECT_NEAR(shown.recorded, written, 0.0015);
        // The second stage's clock started at the whole second the first one ended in.
        ASSERT_EQ(shown.stages, 2) << shown.run.out;
        EXPECT_NEAR(std::floor(shown.lastStageStart) + shown.lastStageDuration, shown.recorded, 0.06) << shown.run.out;
        EXPECT_GT(shown.beats, 0);
    }
}

}  // namespace

}  // namespace study_write_limit_test
