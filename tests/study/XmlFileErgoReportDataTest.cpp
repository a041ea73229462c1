/*
 * Checks how TXmlFileErgoReportData moves a report's user data and options between memory and its
 * XML file. The tests write a file, either through a report's own save or as raw bytes, open a new
 * report on the same path, and compare both the values it reads and the exact bytes on disk.
 * ReportFile supplies the path and the golden entries to two fixtures, so the same round trip also
 * runs under a comma-decimal locale. The rest covers defaults, the moment of writing, damaged
 * input and a save that fails.
 */
#include "study/XmlFileErgoReportData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/ChildProcess.h"
#include "study/StudyFileInTempFolder.h"
#include "support/CommaLocale.h"
#include "support/SourceTree.h"
#include "support/TraceInTempFolder.h"

namespace xml_file_ergo_report_data_test {

namespace {

// What a report without entries is saved as. Several tests compare against it byte for byte, line
// break included.
const std::string onlyTheRoot = "<ergoReport/>\n";
// User data with XML specials, Windows-1252 letters and a character beyond
// that code page.
const std::string specialText = "<180> & \"ñ€œ\" Ω";

// The report file of study 12.
class ReportFile : protected StudyFileInTempFolder {
protected:
    ReportFile() : StudyFileInTempFolder("00000012.report") {}

    // Each call builds a new object on the same path, so a report opened later knows only what an
    // earlier one got onto the disk.
    std::unique_ptr<TXmlFileErgoReportData> open(int mode = TXmlFileErgoReportData::openMode)
    {
        return std::make_unique<TXmlFileErgoReportData>(path_.c_str(), mode, clock_);
    }

    // Sets entries out of key order, and one user-data entry only read, then saves.
    void writeGoldenReport()
    {
        // A mode other than 0 starts from an empty report whatever the file holds, so no earlier
        // entry can slip into the golden bytes.
        auto report = open(1);
        report->setUserData("PREDICTED_MAX_BPM", specialText.c_str());
        report->setUserData("MAX_BPM", "172");
        // This read is a step of the setup, not a check: asking for a missing user-data key leaves
        // an empty entry, which the save then writes.
        report->getUserData("MAX_VO2");
        report->setOption("printLead(2)", "false");
        report->setOption("rhythmIndex", "");
        report->setOption("printLead(10)", "true");
        report->setOption("printCompleteEvent", "true");
        // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its
        // own comparisons.
        ASSERT_TRUE(report->save());
    }
};

class XmlFileErgoReportDataTest : public ::testing::Test, protected ReportFile {};

TEST_F(XmlFileErgoReportDataTest, WritesTheGoldenFileAndReadsItBack)
{
    // The byte comparison that follows also fixes entry order, indentation and character encoding,
    // which reading the values back would not reveal.
    writeGoldenReport();
    EXPECT_EQ(readFileBytes(path_), readFileBytes(sourceTreeFile("tests/study/ReportData.report")));

    auto report = open();
    EXPECT_STREQ(report->getUserData("PREDICTED_MAX_BPM"), specialText.c_str());
    EXPECT_STREQ(report->getUserData("MAX_BPM"), "172");
    // Has to come before the getUserData below, since that read could itself create the entry.
    // Here the key can only have come from the file.
    EXPECT_TRUE(report->hasUserData("MAX_VO2"));
    EXPECT_STREQ(report->getUserData("MAX_VO2"), "");
    EXPECT_STREQ(report->getOption("printLead(2)"), "false");
    // Lead 3 was not set, so its default answers, while lead 2 above gives the stored "false".
    EXPECT_STREQ(report->getOption("printLead(3)"), "true");
    EXPECT_TRUE(report->hasUserData("MAX_VO2"));
}

// The base's SetUp switches the locale before the test body runs, so both the writing and the
// reading below happen under it.
class XmlFileErgoReportDataCommaLocaleTest : public CommaLocaleTest, protected ReportFile {};

TEST_F(XmlFileErgoReportDataCommaLocaleTest, WritesAndReadsTheGoldenFile)
{
    writeGoldenReport();
    EXPECT_EQ(readFileBytes(path_), readFileBytes(sourceTreeFile("tests/study/ReportData.report")));
    // The temporary report lives until the whole comparison has ended, so the text it returns can
    // still be read.
    EXPECT_STREQ(open()->getUserData("PREDICTED_MAX_BPM"), specialText.c_str());
}

// Every standard option reads its built-in default until a file sets it; an
// option without one reads the empty text.
TEST_F(XmlFileErgoReportDataTest, ANewReportReadsTheBuiltInDefaults)
{
    const auto report = open();
    EXPECT_FALSE(std::filesystem::exists(path_)) << "loading a missing file writes nothing";
    const auto& keys = TErgoReportData::standardOptions();
    const auto& defaults = TErgoReportData::standardOptionDefaults();
    // A set drops duplicates, so equal sizes prove that no option key is listed twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    // The two lists are matched by position: the default of keys[i] is defaults[i], so an option
    // added to one needs its default at the same place in the other.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_STREQ(report->getDefaultOption(keys[i].c_str()), defaults[i].c_str()) << keys[i];
        EXPECT_STREQ(report->getOption(keys[i].c_str()), defaults[i].c_str()) << keys[i];
    }
    // These positions pin the order of the list. Lead n stands at 14 + n, so lead 15 is at 29.
    EXPECT_EQ(keys[0], "printProtocolTable");
    EXPECT_EQ(keys[14], "printLead(0)");
    EXPECT_EQ(keys[29], "printLead(15)");
    EXPECT_EQ(keys[32], "filterBaseline");
    EXPECT_STREQ(report->getOption("fullDisclosureHeightFactor"), "2.5");
    EXPECT_STREQ(report->getOption("printLead(15)"), "true");
    EXPECT_STREQ(report->getOption("printCompleteEvent"), "false");
    EXPECT_STREQ(report->getOption("rhythmIndex"), "");
    EXPECT_STREQ(report->getDefaultOption("rhythmIndex"), "");
    EXPECT_STREQ(report->getOption("PrintLead(15)"), "") << "keys are exact";
    EXPECT_FALSE(report->hasUserData("MAX_BPM"));

    EXPECT_STREQ(TErgoReportData::exerciseUserDataKeys()[3].caption,
                 "Máx. frecuencia cardíaca alcanzada (% sobre máx. prevista)");
    EXPECT_STREQ(TErgoReportData::exerciseUserDataKeys()[9].key, "MAX_VO2");
    EXPECT_STREQ(TErgoReportData::ecgUserDataKeys()[2].caption, "Int.QT/QTc");
}

// Only what was set is written; the file changes only through save, and a
// mode other than 0 writes at once.
TEST_F(XmlFileErgoReportDataTest, WritesOnlyWhatWasSetAndOnlyWhenSaved)
{
    write("<ergoReport><userData key=\"MAX_BPM\">150</userData></ergoReport>");
    {
        // The inner scope destroys the report before the bytes are compared, so a write made on
        // closing would show up.
        auto report = open();
        report->setOption("printCompleteEvent", "true");
        report->removeUserData("MAX_BPM");
        report->removeUserData("absent");
        EXPECT_FALSE(report->hasUserData("MAX_BPM"));
    }
    EXPECT_EQ(readFileBytes(path_), "<ergoReport><userData key=\"MAX_BPM\">150</userData></ergoReport>")
        << "closing writes nothing";

    // Loads the untouched file again: the option has to be set anew, and MAX_BPM is back because
    // its removal was not saved.
    auto report = open();
    report->setOption("printCompleteEvent", "true");
    EXPECT_STREQ(report->getUserData("MAX_BPM"), "150");
    ASSERT_TRUE(report->save());
    EXPECT_EQ(readFileBytes(path_),
              "<ergoReport>\n"
              "    <userData key=\"MAX_BPM\">150</userData>\n"
              "    <option key=\"printCompleteEvent\">true</option>\n"
              "</ergoReport>\n");

    // The new report is built before the assignment destroys the old one. The old one still holds
    // MAX_BPM, but closing writes nothing, so the file keeps the bare root.
    report = open(7);
    EXPECT_FALSE(report->hasUserData("MAX_BPM"));
    EXPECT_EQ(readFileBytes(path_), onlyTheRoot);
}

// A file of length 0 is made a document before anything reads it.
TEST_F(XmlFileErgoReportDataTest, RewritesAnEmptyFile)
{
    write("");
    auto report = open();
    EXPECT_EQ(readFileBytes(path_), onlyTheRoot);
    EXPECT_FALSE(report->isFileEmpty());
    EXPECT_FALSE(report->isFileUnparseable());
    EXPECT_FALSE(report->hasUserData("MAX_BPM"));
    // No set-aside copy or temporary file may remain beside the report.
    EXPECT_EQ(folderContents(), std::set<std::string>{"00000012.report"});

    // The same report object now answers differently, so isFileEmpty looks at the disk on each
    // call. Only an existing file of length 0 counts: a missing path and a folder both give false.
    write("");
    EXPECT_TRUE(report->isFileEmpty());
    std::filesystem::remove(path_);
    EXPECT_FALSE(report->isFileEmpty());
    std::filesystem::create_directory(path_);
    EXPECT_FALSE(report->isFileEmpty());
}

// Files as this system, another workstation or damage leave them, each
// shown by what a save then writes. Whatever loading could not take whole is
// kept aside before the file is written over.
TEST_F(XmlFileErgoReportDataTest, LoadsWhatTheFileHolds)
{
    // In these cases an unparseable file is also kept aside, but not the other way round: skipped
    // elements or a repeated key lose data from a file that parses well.
    struct Case {
        const char* name;
        std::string bytes;
        std::string saved;
        bool keptAside;
        bool unparseable;
    };
    // Saving sorts by key and puts user data before options, so "b" then "a" comes back as "a"
    // then "b". Of a repeated key the last value wins, and the lost first one is why the original
    // is kept. A file cut short yields nothing, not even the complete entry ahead of the cut.
    const Case cases[] = {
        {"written by hand",
         "<ergoReport><option key=\"b\">2</option><userData key=\"a\">x y\nz</userData><option key='a'/></ergoReport>",
         "<ergoReport>\n    <userData key=\"a\">x y\nz</userData>\n    <option key=\"a\"/>\n"
         "    <option key=\"b\">2</option>\n</ergoReport>\n",
         false, false},
        {"\"Option\" and elements without a key",
         "<ergoReport><Option key=\"a\">1</Option><option>2</option><userData>3</userData><other key=\"c\"/>"
         "<option key=\"d\">4</option></ergoReport>",
         "<ergoReport>\n    <option key=\"d\">4</option>\n</ergoReport>\n", true, false},
        {"a repeated key", "<ergoReport><option key=\"a\">1</option><option key=\"a\">2</option></ergoReport>",
         "<ergoReport>\n    <option key=\"a\">2</option>\n</ergoReport>\n", true, false},
        {"a root of another name", "<report><userData key=\"a\">1</userData></report>",
         "<ergoReport>\n    <userData key=\"a\">1</userData>\n</ergoReport>\n", false, false},
        {"the bytes 0x80 to 0x9F", "<ergoReport><userData key=\"\x80\">\x8C\x9C\x81</userData></ergoReport>",
         "<ergoReport>\n    <userData key=\"\x80\">\x8C\x9C\x81</userData>\n</ergoReport>\n", false, false},
        {"no element at all", "<?xml version=\"1.0\"?>", onlyTheRoot, false, false},
        {"cut short", "<ergoReport><userData key=\"a\">1</userData><option key=", onlyTheRoot, true, true},
        {"no XML", "\x80\x9F\xFF garbage", onlyTheRoot, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copy left by the case before, so the existence check below speaks for this
        // case alone. Removing a missing file is no error.
        std::filesystem::remove(damagedCopy_);
        write(c.bytes);
        auto report = open();
        EXPECT_EQ(report->isFileUnparseable(), c.unparseable);
        EXPECT_EQ(readFileBytes(path_), c.bytes) << "loading writes nothing";
        EXPECT_TRUE(report->save());
        EXPECT_EQ(readFileBytes(path_), c.saved);
        EXPECT_EQ(std::filesystem::exists(damagedCopy_), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(readFileBytes(damagedCopy_), c.bytes);
        }
    }
    // The trace is read once after the loop, so it holds the messages of all cases, and they share
    // one path.
    const std::string traced = TraceInTempFolder::tracedText();
    const std::string file = "report file " + path_;
    // The four are "Option", the option and the userData without a key, and "other", all from the
    // second case.
    EXPECT_NE(traced.find(file +
                          " has 4 elements skipped: only \"userData\" and \"option\" elements with a \"key\" are read"),
              std::string::npos)
        << traced;
    EXPECT_NE(traced.find(file + " not loaded: it does not parse: Error=XML_ERROR"), std::string::npos);
    EXPECT_NE(traced.find(file + " loaded with damage: its original is kept as " + damagedCopy_), std::string::npos);
}

// The disk fills up while the file is written: save answers false and the
// file holds what it held.
TEST_F(XmlFileErgoReportDataTest, AFailedSaveLeavesTheFileAsItWas)
{
    writeGoldenReport();
    const std::string before = readFileBytes(path_);
    // The size limit is set inside the child, so it does not bind the files this test program
    // writes later.
    const int code = runInChild([&] {
        auto report = open();
        report->setUserData("CONCLUSION", std::string(4096, 'x').c_str());
        // The limit lies above the old size but far below what 4096 more characters need, so the
        // write starts well and breaks off partway.
        limitFileSize(before.size() + 100);
        // Turned round on purpose: the child ends with 0 when save reports the failure, and with 1
        // when it claims success.
        return report->save() ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "the failed save answered true";
    EXPECT_EQ(readFileBytes(path_), before);
    EXPECT_EQ(folderContents(), std::set<std::string>{"00000012.report"});
}

}  // namespace

}  // namespace xml_file_ergo_report_data_test
