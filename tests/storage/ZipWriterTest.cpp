/*
 * Runs ZipWriter against real files in a temporary folder and reads the results back through
 * ZipReader and the raw entry headers. The calls follow the order the writer needs: construct it
 * with target path and comment, add files, then commit. The tests list the folder as well as
 * reading the archive, because a temporary file left behind counts as a failure too. Failures are
 * provoked by a missing file, a folder, a limit on file size and unsuitable comments, and after
 * each one the folder must hold just what it held before.
 */
#include "storage/ZipWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "storage/CraftedZip.h"
#include "storage/StorageSupport.h"
#include "storage/ZipReader.h"
#include "support/OpenDescriptors.h"
#include "support/Random.h"
#include "support/TempFolder.h"

namespace zip_writer_test {

namespace {

using ::testing::HasSubstr;

class ZipWriterTest : public ::testing::Test {
protected:
    // Lies inside folder_, so names() sees the archive together with whatever else the writer
    // leaves beside it.
    std::string target() const { return folder_.file("studies.zip"); }

    // Returned as a set because directory iteration has no specified order, and the tests compare
    // the whole listing at once.
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            found.insert(entry.path().filename().string());
        return found;
    }

    // Bytes deflate can hardly shrink.
    static std::string noise(std::size_t size)
    {
        Random random(1);
        std::string bytes(size, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random.next());
        return bytes;
    }

    TempFolder folder_;
};

TEST_F(ZipWriterTest, EntriesAreDeflatedInOrderDatedAsTheirFilesInTheClassicFormatWithTheComment)
{
    // 200012 bytes, nearly all the same, so the bound of 2000 compressed bytes below can hold only
    // if the data was really deflated and not just stored.
    const std::string study = std::string(200000, 'x') + "<ergoStudy/>";
    writeBytes(folder_.file("a"), study);
    writeBytes(folder_.file("b"), "");
    // 2024-03-05 09:10:12 local time, which a DOS date keeps to the even second.
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024.
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 10;
    local.tm_sec = 12;
    // A negative value lets mktime work out whether daylight saving applies, so the hour stays 9
    // in any time zone.
    local.tm_isdst = -1;
    const timeval times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(::utimes(folder_.file("a").c_str(), times), 0);

    // Taken before the writer exists, so that descriptors found later but not in this set are the
    // ones opened with it.
    const std::set<int> before = openDescriptors();
    ZipWriter writer(target(), "[ergoArchive]\n\nStudyID=3\n \n");
    for (const int fd : openDescriptors()) {
        if (before.count(fd) == 0) {
            EXPECT_TRUE(closesOnExec(fd)) << "a program started meanwhile would hold the archive";
        }
    }
    writer.addFile("00000003.study", folder_.file("a"));
    writer.addFile("00000003.ecg", folder_.file("b"));
    writer.commit();

    const std::vector<ZipEntryHeader> headers = zipEntryHeaders(target());
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].name, "00000003.study");
    EXPECT_EQ(headers[1].name, "00000003.ecg");
    for (const ZipEntryHeader& header : headers) {
        EXPECT_EQ(header.info.compression_method, static_cast<uLong>(Z_DEFLATED)) << header.name;
        // Version 20 stands for 2.0, enough for deflate; an entry with Zip64 fields would ask for
        // 45.
        EXPECT_EQ(header.info.version_needed, 20u) << header.name << ": no Zip64 fields";
        // Bit 0 of the flags marks an encrypted entry.
        EXPECT_EQ(header.info.flag & 1u, 0u) << header.name;
    }
    EXPECT_LT(headers[0].info.compressed_size, 2000u);
    // Unlike std::tm, this date holds the full year, while its month still counts from 0, so 2 is
    // March again.
    EXPECT_EQ(headers[0].info.tmu_date.tm_year, 2024u);
    EXPECT_EQ(headers[0].info.tmu_date.tm_mon, 2u);
    EXPECT_EQ(headers[0].info.tmu_date.tm_mday, 5u);
    EXPECT_EQ(headers[0].info.tmu_date.tm_hour, 9u);
    EXPECT_EQ(headers[0].info.tmu_date.tm_min, 10u);
    EXPECT_EQ(headers[0].info.tmu_date.tm_sec, 12u);

    const auto reader = ZipReader::openFile(target());
    EXPECT_EQ(reader->comment(), "[ergoArchive]\n\nStudyID=3\n \n");
    reader->extract("00000003.study", folder_.file("back"), 1 << 20);
    EXPECT_EQ(readFileBytes(folder_.file("back")), study);
    EXPECT_EQ(names(), (std::set<std::string>{"a", "b", "back", "studies.zip"})) << "no temporary file is left";
}

TEST_F(ZipWriterTest, AFailedArchiveLeavesTheFileItWasToReplaceAndNothingElse)
{
    writeBytes(target(), "the user's old archive");
    writeBytes(folder_.file("a"), "study");
    {
        // The inner block destroys the writer without a commit, so the checks after it see the
        // folder as the destructor leaves it.
        ZipWriter writer(target(), "[ergoArchive]\n");
        writer.addFile("00000001.study", folder_.file("a"));
        try {
            writer.addFile("00000001.ecg", folder_.file("missing"));
            FAIL() << "a missing file was added";
        } catch (const Exception& failure) {
            EXPECT_THAT(failure.message(), HasSubstr("No se pudo escribir el archivo '" + target() + "'"));
            EXPECT_THAT(failure.message(), HasSubstr("No existe el archivo o la carpeta"));
        }
        EXPECT_THROW(writer.addFile("00000001.beats", folder_.path()), Exception) << "a folder is no file";
    }
    EXPECT_EQ(readFileBytes(target()), "the user's old archive");
    EXPECT_EQ(names(), (std::set<std::string>{"a", "studies.zip"}));

    // A full disk, forced by a limit on the size of the files this process writes.
    writeBytes(folder_.file("big"), noise(300000));
    // The limit holds for a whole process, so it is set in a child and the test itself can go on
    // writing. The noise stays far above 100000 bytes even when deflated, so the limit is reached.
    const int code = runInChild([&] {
        limitFileSize(100000);
        try {
            ZipWriter writer(target(), "[ergoArchive]\n");
            writer.addFile("00000001.ecg", folder_.file("big"));
            writer.commit();
        } catch (const Exception& failure) {
            // The outcome travels back as a number: 0 for the expected text, 2 for another
            // failure, 1 if nothing was thrown.
            return failure.message().find("Archivo demasiado grande") != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFileBytes(target()), "the user's old archive");
    EXPECT_EQ(names(), (std::set<std::string>{"a", "big", "studies.zip"}));
}

TEST_F(ZipWriterTest, ACommentTheFormatCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    // One comment is a single byte too long, the other holds a zero byte. The explicit length 3 is
    // needed, as building the string from the literal alone would stop at the zero and give "a".
    for (const std::string& comment : {std::string(ZipWriter::MAX_COMMENT_BYTES + 1, 'c'), std::string("a\0b", 3)}) {
        try {
            ZipWriter writer(target(), comment);
            FAIL() << "the comment was taken";
        } catch (const Exception& failure) {
            EXPECT_THAT(failure.message(), HasSubstr("el comentario del archivo no cabe"));
        }
        EXPECT_TRUE(names().empty());
    }
    // The longest comment allowed is one this system reads back.
    const std::string longest(ZipWriter::MAX_COMMENT_BYTES, 'c');
    writeBytes(folder_.file("a"), "study");
    ZipWriter writer(target(), longest);
    writer.addFile("00000001.study", folder_.file("a"));
    writer.commit();
    EXPECT_EQ(ZipReader::openFile(target())->comment(), longest);
}

}  // namespace

}  // namespace zip_writer_test
