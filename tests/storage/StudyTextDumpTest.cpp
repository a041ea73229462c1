/*
 * Writes text dumps of a small study into a temporary folder and compares them with literal text.
 * dumpLines fills a study, dumps it to path, reads the file back and cuts it at each CR LF; after
 * then picks the lines behind a known heading, so a check depends on a group's content and not on
 * its place in the file. The last test calls dumpStudyText itself, for a path that cannot be
 * written and for a file that must be replaced.
 */
#include "storage/StudyTextDump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "storage/SmallStudy.h"
#include "storage/StorageSupport.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace study_text_dump_test {

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class StudyTextDumpTest : public ::testing::Test {
protected:
    // The dump of the small study with a protocol of that type, cut into its lines.
    std::vector<std::string> dumpLines(int protocolType = TErgoProtocol::TREADMILL)
    {
        TErgoStudy study;
        fillSmallStudy(study, protocolType);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(dumpStudyText(path, smallStudyRecord(), &study));
        const std::string text = readFileBytes(path);
        EXPECT_TRUE(text.ends_with("\r\n"));
        std::vector<std::string> lines;
        // Text behind the last CR LF would be dropped here, hence the check of the ending above.
        // With ab CR LF cd CR LF, end is 2 and then 6, start moves to 4 and then 8, and the next
        // find ends the loop.
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
            EXPECT_EQ(lines.back().find('\n'), std::string::npos) << "a line ended by a bare line feed";
        }
        return lines;
    }

    // The lines that follow the first line equal to first.
    static std::vector<std::string> after(const std::vector<std::string>& lines, const std::string& first,
                                          std::size_t count)
    {
        const auto found = std::find(lines.begin(), lines.end(), first);
        // A missing heading comes back as one line that names it, so the failed comparison tells
        // what was not found.
        if (found == lines.end()) return {"(no line '" + first + "')"};
        const auto from = found + 1;
        // With the heading at index 8 of 10 lines and a count of 6, only 1 line is left and 1 is
        // returned.
        return {from, from + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(count), lines.end() - from)};
    }

    // Must stay above path, whose initializer calls folder.file: members are built in the order
    // they are declared.
    TempFolder folder;
    const std::string path = folder.file("00000012.study.raw");
};

TEST_F(StudyTextDumpTest, TheDumpIndentsEachGroupByFourBlanks)
{
    const std::vector<std::string> lines = dumpLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_THAT(std::vector(lines.begin(), lines.begin() + 4),
                ElementsAre("study:  ", "    id: 12", "    patientId: 12", "    status:PROCESSED_STUDY"));
    EXPECT_THAT(lines, Contains("    HeartAxis:45"));
    // The literal is split because a hex escape takes in the hex digits that follow it, here the a
    // of "and".
    EXPECT_THAT(lines, Contains("    institutionName:Cl\xednica \xd1"
                                "and\xfa"));
    EXPECT_THAT(lines, Contains("    conclusion:Prueba negativa <ST> & fin"));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("protocolType"))));

    EXPECT_THAT(after(lines, "    protocol:  ", 6),
                ElementsAre("        type:TREADMILL", "        mode:STAGE", "        autoPrint: 1",
                            "        name:Bruce modificado", "        stageCount: 2", "        stageCount:  order: 1"));
    // Ten lines reach beyond the stage's eight, so this also shows that nothing follows takeBP and
    // that the indentation drops from twelve blanks to four.
    EXPECT_THAT(
        after(lines, "        stageCount:  order: 2", 10),
        ElementsAre("            phase:EXERCISE", "            duration:183.4", "            speed:2.7",
                    "            incline:10.0", "            comment:Primera etapa", "            printStage:0",
                    "            stageVisible:0", "            takeBP:1", "    riskFactorTable:", "    riskFactor:  "));
    EXPECT_THAT(after(lines, "    riskFactor:  ", 6),
                ElementsAre("        riskFactor: name Hipertensi\xf3n", "        state: 0", "        comment:",
                            "        riskFactor: name Tabaquismo", "        state: 1", "        comment:Dej\xf3"));

    EXPECT_THAT(after(lines, "        valueArrayResult: name BPM_PER_STAGE", 2),
                ElementsAre("            count: 3", "            values:120 130 140 "));
    EXPECT_THAT(after(lines, "        valueResult: name MAX_METS", 1), ElementsAre("            value:10.1235"));
    EXPECT_THAT(after(lines, "        trendResult: name BPM_TREND", 3),
                ElementsAre("            count: 2", "            timestamps:0.5 1.25 ", "            values:88 91.5 "));
    // Each number is followed by a blank, so an empty trend keeps both labels with nothing behind
    // the colon.
    EXPECT_THAT(after(lines, "        trendResult: name DIA_BP_TREND", 3),
                ElementsAre("            count: 0", "            timestamps:", "            values:"));

    // Each dump starts from no indentation, whatever came before it.
    EXPECT_EQ(dumpLines(), lines);
}

TEST_F(StudyTextDumpTest, StagesListTheTargetsOfTheirMachine)
{
    const struct {
        int type;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {TErgoProtocol::TREADMILL, {"speed:2.7", "incline:10.0"}, {"workload:", "mets:"}},
        {TErgoProtocol::ERGOMETER, {"workload:50.0"}, {"speed:", "incline:"}},
        {TErgoProtocol::ECG, {}, {"speed:", "incline:", "workload:"}},
    };
    for (const auto& protocol : cases) {
        const std::vector<std::string> lines = dumpLines(protocol.type);
        // Present targets must match a whole line, indentation and value included; absent ones are
        // sought as part of a line, so they fail with whatever value they carry.
        for (const std::string& target : protocol.present)
            EXPECT_THAT(lines, Contains("            " + target)) << protocol.type;
        for (const std::string& target : protocol.absent)
            EXPECT_THAT(lines, Not(Contains(HasSubstr(target)))) << protocol.type;
    }
}

TEST_F(StudyTextDumpTest, ADumpIsWrittenWholeOrNotAtAll)
{
    TErgoStudy study;
    fillSmallStudy(study);
    EXPECT_FALSE(dumpStudyText(folder.file("missing/00000012.study.raw"), smallStudyRecord(), &study));
    EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr("The study dump could not be written"));

    // A dump replaces the one before it.
    writeBytes(path, std::string(100000, 'x'));
    Ergo::StudyData created = smallStudyRecord();
    // With this status the dump has no status line, and without a study it ends at the conclusion.
    created.status = Ergo::StudyData::UNKNOWN_STATUS;
    ASSERT_TRUE(dumpStudyText(path, created, nullptr));
    const std::string text = readFileBytes(path);
    // The old file held 100000 x characters, so a tail left behind by a shorter dump would show
    // here.
    EXPECT_THAT(text, Not(HasSubstr("xxx")));
    EXPECT_THAT(text, Not(HasSubstr("status")));
    EXPECT_TRUE(text.ends_with("    conclusion:Prueba negativa <ST> & fin\r\n"));
}

}  // namespace

}  // namespace study_text_dump_test
