/*
 * Saves and loads an XML table in a temporary folder and checks the bytes on disk, the result of
 * load, the notices shown to the user and the trace. A load ends as Loaded, Missing or Damaged, or
 * throws when the path exists but cannot be read; the tests bring about each of these by what they
 * put at path() beforehand. Text is UTF-8 in memory and Windows-1252 on disk, so the expected
 * values differ between the two sides.
 */
#include "storage/TableDocument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "storage/StorageSupport.h"
#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace table_document_test {

namespace {

using ::testing::HasSubstr;

class TableDocumentTest : public ::testing::Test {
protected:
    // Each call builds a new object on the same folder, name and clock, so what a test reads back
    // comes from the disk and not from the object that saved it.
    TableDocument document() { return TableDocument(folder_.path(), "PROTOCOLS", clock_); }
    std::string path() const { return folder_.file("PROTOCOLS"); }
    // The time stamp in the name has to match the time the fake clock starts with, since no test
    // here sets it.
    std::string keptCopy() const { return folder_.file("PROTOCOLS.damaged-20240305-090503"); }

    TempFolder folder_;
    std::shared_ptr<FakeTrazaClock> clock_ = std::make_shared<FakeTrazaClock>();
    RecordingNotifier notices_;
};

TEST_F(TableDocumentTest, WritesTheRootWithItsVersionFirstAndReadsItBack)
{
    tinyxml2::XMLDocument written;
    tinyxml2::XMLElement* root = TableDocument::newRoot(written, "protocolTable");
    root->SetAttribute("count", 2);
    root->InsertNewChildElement("protocol")->SetAttribute("name", "Bruce €");
    document().save(written, "Error while parsing the protocol list. ");

    // The euro sign is three bytes in the UTF-8 literal and the single byte 80 in the file. The
    // version comes before count because newRoot has already set it.
    EXPECT_EQ(readFileBytes(path()),
              "<protocolTable version=\"1\" count=\"2\">\n"
              "    <protocol name=\"Bruce \x80\"/>\n"
              "</protocolTable>\n");
    tinyxml2::XMLDocument read;
    TableDocument reader = document();
    ASSERT_EQ(reader.load(read, "diagnostic"), TableDocument::Load::Loaded);
    EXPECT_STREQ(read.RootElement()->FirstChildElement("protocol")->Attribute("name"), "Bruce €");
    EXPECT_TRUE(notices_.messages.empty());
}

TEST_F(TableDocumentTest, AMissingDocumentIsToldApartSilently)
{
    tinyxml2::XMLDocument read;
    TableDocument reader = document();
    EXPECT_FALSE(reader.exists());
    EXPECT_EQ(reader.load(read, "diagnostic"), TableDocument::Load::Missing);
    EXPECT_TRUE(notices_.messages.empty());
}

// Whatever a damaged document held stays on disk beside it, and the user hears of it once.
TEST_F(TableDocumentTest, ADamagedDocumentIsKeptAsideTracedAndTold)
{
    // An element left open, text without markup, and a comment that is well-formed but leaves the
    // document without a root element.
    const std::string cases[] = {"<protocolTable><protocol name='Bruce'>", "not xml at all \x80\x9f",
                                 "<!-- only a comment -->"};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        // The clock gives each round the same copy name, so a copy from the round before could
        // pass for this one. Removing a file that does not exist is no error, which covers the
        // first round.
        std::filesystem::remove(keptCopy());
        writeBytes(path(), bytes);
        notices_.messages.clear();
        tinyxml2::XMLDocument read;
        TableDocument reader = document();

        EXPECT_EQ(reader.load(read, "Error while parsing the protocol list."), TableDocument::Load::Damaged);
        EXPECT_EQ(read.RootElement(), nullptr);
        EXPECT_EQ(readFileBytes(keptCopy()), bytes);
        // The damaged file is copied and not moved, so its bytes are found in both places.
        EXPECT_EQ(readFileBytes(path()), bytes);
        ASSERT_EQ(notices_.messages.size(), 1u);
        EXPECT_THAT(notices_.messages[0], HasSubstr(path()));
        EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr("Error while parsing the protocol list. " + path()));
    }
}

TEST_F(TableDocumentTest, AnEmptyDocumentIsDamagedWithNothingToKeep)
{
    writeBytes(path(), "");
    tinyxml2::XMLDocument read;
    TableDocument reader = document();
    // A file of zero bytes counts as damaged, not missing. The third argument takes the place of
    // the notice that otherwise names the path.
    EXPECT_EQ(reader.load(read, "diagnostic", "the table's own notice"), TableDocument::Load::Damaged);
    EXPECT_FALSE(std::filesystem::exists(keptCopy()));
    EXPECT_THAT(notices_.messages, ::testing::ElementsAre("the table's own notice"));
}

TEST_F(TableDocumentTest, ADocumentThatCannotBeReadIsNeverTakenForAMissingOne)
{
    // A folder in the file's place cannot be read as a file even by root, whom permission bits
    // would not stop.
    ASSERT_EQ(::mkdir(path().c_str(), 0700), 0);
    tinyxml2::XMLDocument read;
    TableDocument reader = document();
    EXPECT_THROW(reader.load(read, "diagnostic"), Exception);
}

TEST_F(TableDocumentTest, AFailedSaveIsTracedAndRaisedWithTheOldFileIntact)
{
    const std::string old = "<protocolTable version=\"1\"/>\n";
    writeBytes(path(), old);
    const int code = runInChild([&] {
        // Room for the trace line, none for the document.
        limitFileSize(TraceInTempFolder::tracedText().size() + 64 * 1024);
        tinyxml2::XMLDocument written;
        tinyxml2::XMLElement* root = TableDocument::newRoot(written, "protocolTable");
        // The name alone takes 1048576 bytes, while the limit leaves 65536 beyond the present size
        // of the trace, so the save must fail partway.
        root->InsertNewChildElement("protocol")->SetAttribute("name", std::string(1024 * 1024, 'x').c_str());
        // The child's result tells the outcomes apart: 0 for an exception that was also traced, 2
        // for one missing from the trace, 1 for a save that raised nothing.
        try {
            document().save(written, "Error while parsing the protocol list. ");
        } catch (const Exception& failure) {
            const bool traced = TraceInTempFolder::tracedText().find("Error while parsing the protocol list. " +
                                                                     failure.message()) != std::string::npos;
            return traced ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFileBytes(path()), old);
}

TEST_F(TableDocumentTest, BuiltInDocumentsAreWrittenAsWindows1252)
{
    document().writeBuiltIn(
        "<?xml version='1.0' encoding='ISO-8859-1'?>\n<riskFactorTable version='1'>"
        "<riskFactor name='Hipertensión'/></riskFactorTable>\n");
    // The single quotes survive, whereas a saved document gets double ones. The accented letter,
    // two bytes in the literal, is the one byte f3 on disk.
    EXPECT_THAT(readFileBytes(path()), HasSubstr("name='Hipertensi\xf3n'"));
    tinyxml2::XMLDocument read;
    TableDocument reader = document();
    ASSERT_EQ(reader.load(read, "diagnostic"), TableDocument::Load::Loaded);
    EXPECT_STREQ(read.RootElement()->FirstChildElement()->Attribute("name"), "Hipertensión");
}

}  // namespace

}  // namespace table_document_test
