/*
 * Exercises ZipReader with archives made on the spot, both well-formed and deliberately
 * inconsistent. An archive is opened from a file or from bytes, which already refuses truncated
 * data and repeated names; entries are then extracted one by one under a size limit given by the
 * caller. Failures are expected as Exceptions whose Spanish text names the archive or the entry.
 * Beyond the message, the tests look at what is left behind: no partial output, no overwritten
 * file and no open descriptor.
 */
#include "storage/ZipReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "storage/CraftedZip.h"
#include "storage/StorageSupport.h"
#include "support/OpenDescriptors.h"
#include "support/TempFolder.h"

namespace zip_reader_test {

namespace {

using ::testing::HasSubstr;

// 2^40 bytes, far more than the entries here hold, so that an extraction given this limit fails
// for some other reason than its size.
constexpr std::uint64_t kNoLimit = 1ULL << 40;

// The bytes as a raw Deflate stream, as an entry stores them.
std::string rawDeflate(const std::string& bytes)
{
    z_stream stream{};
    // Negative window bits make zlib write the bare stream, without its own header and checksum.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH can
    // complete; the string is cut to the real length afterwards.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

class ZipReaderTest : public ::testing::Test {
protected:
    // "00000001.study" and "00000001.ecg", and the comment "[ergoArchive]".
    std::string honestArchive()
    {
        const std::string path = folder_.file("honest.zip");
        CraftedZip zip(path);
        zip.add("00000001.study", "<ergoStudy/>").add("00000001.ecg", std::string(100000, 'e'));
        zip.close("[ergoArchive]\n");
        return path;
    }

    // Only a path: nothing exists there until an extraction makes it.
    std::string out() const { return folder_.file("out"); }

    TempFolder folder_;
};

TEST_F(ZipReaderTest, AnArchiveReadsAlikeFromItsFileAndFromItsBytesAndNamesMatchExactly)
{
    const std::string path = honestArchive();
    auto fromFile = ZipReader::openFile(path);
    const auto fromBytes = ZipReader::openBytes(readFileBytes(path), "honest.zip");
    // Taken while both readers are open: the single descriptor is that of the file reader, as the
    // other works from bytes already read.
    const std::set<int> held = descriptorsOpenOn(path);
    EXPECT_EQ(held.size(), 1u);
    for (const int fd : held)
        EXPECT_TRUE(closesOnExec(fd)) << "a program started meanwhile would hold the archive";
    for (ZipReader* reader : {fromFile.get(), fromBytes.get()}) {
        EXPECT_EQ(reader->comment(), "[ergoArchive]\n");
        EXPECT_TRUE(reader->contains("00000001.ecg"));
        EXPECT_FALSE(reader->contains("00000001.ECG"));
        EXPECT_FALSE(reader->contains("00000001.ecg "));
        EXPECT_FALSE(reader->contains("00000002.ecg"));
        reader->extract("00000001.ecg", out(), kNoLimit);
        EXPECT_EQ(readFileBytes(out()), std::string(100000, 'e'));
        EXPECT_EQ(std::filesystem::status(out()).permissions() & std::filesystem::perms::owner_exec,
                  std::filesystem::perms::none);
        // The path must be free again for the next reader, because extract refuses to replace an
        // existing file.
        std::filesystem::remove(out());
        try {
            reader->extract("00000001.STUDY", out(), kNoLimit);
            FAIL() << "a name of another case was found";
        } catch (const Exception& failure) {
            EXPECT_THAT(failure.message(), HasSubstr("'00000001.STUDY' no está en el archivo."));
        }
    }
    fromFile.reset();
    EXPECT_TRUE(descriptorsOpenOn(path).empty());
}

TEST_F(ZipReaderTest, HostileEntriesAreRefusedAndLeaveNoFile)
{
    const std::string bytes = "the study's bytes";
    // The true checksum of the plain bytes; the cases below state it as it is or with one bit
    // flipped.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    struct Case {
        CraftedZip::Entry entry;
        std::uint64_t maxBytes;
        const char* message;
    };
    // Each case is one entry, the limit it is extracted under and the part of the message that
    // tells its refusal apart. The text has 17 bytes: declared as 27 it ends too early and is
    // incomplete, while declared as 16 it is cut short and the checksum of all 17 no longer
    // matches. The last case holds 3 MiB against a limit of 1 MiB, the 1048576 of its message.
    const Case cases[] = {
        {{"encrypted", bytes, Z_DEFLATED, "secret"}, kNoLimit, "está cifrado."},
        {{"bzip2", bytes, 0}, kNoLimit, "método de compresión no admitido"},
        {{"link", "/etc/passwd", 0, nullptr, S_IFLNK | 0777}, kNoLimit, "no es un archivo."},
        {{"folder", "", 0, nullptr, S_IFDIR | 0755}, kNoLimit, "no es un archivo."},
        {{"bad crc", bytes, 0, nullptr, 0, true, static_cast<std::uint32_t>(crc) ^ 1u, bytes.size()},
         kNoLimit,
         "su CRC no coincide."},
        {{"said longer", bytes, 0, nullptr, 0, true, static_cast<std::uint32_t>(crc), bytes.size() + 10},
         kNoLimit,
         "está incompleto."},
        {{"said shorter", bytes, 0, nullptr, 0, true, static_cast<std::uint32_t>(crc), bytes.size() - 1},
         kNoLimit,
         "su CRC no coincide."},
        {{"no deflate stream", "\xff\xff\xff\xff garbage", Z_DEFLATED, nullptr, 0, true, 0, 1000},
         kNoLimit,
         "no se pueden descomprimir."},
        {{"bomb", std::string(3 << 20, '\0')}, 1 << 20, "es demasiado grande: pasa de 1048576 bytes."},
    };
    const std::string path = folder_.file("hostile.zip");
    {
        CraftedZip zip(path);
        for (const Case& c : cases)
            zip.add(c.entry);
        zip.close("");
    }
    // The method is changed in the finished archive's bytes, so this has to come after close and
    // before the reader opens the file.
    writeBytes(path, CraftedZip::withMethod(readFileBytes(path), "bzip2", Z_BZIP2ED));
    EXPECT_LT(std::filesystem::file_size(path), 100000u) << "the bomb is small";
    const auto reader = ZipReader::openFile(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.name);
        try {
            reader->extract(c.entry.name, out(), c.maxBytes);
            FAIL() << "extracted";
        } catch (const Exception& failure) {
            EXPECT_THAT(failure.message(), HasSubstr("'" + c.entry.name + "' "));
            EXPECT_THAT(failure.message(), HasSubstr(c.message));
        }
        // symlink_status does not follow links, so even a link to nowhere left at the output path
        // would be noticed.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(out())));
    }
    // An entry just within its limit is read whole.
    CraftedZip(folder_.file("limit.zip")).add("exact", std::string(1 << 20, '\0')).close("");
    // The limit is inclusive: 1048576 bytes pass under a limit of 1048576.
    ZipReader::openFile(folder_.file("limit.zip"))->extract("exact", out(), 1 << 20);
    EXPECT_EQ(std::filesystem::file_size(out()), 1u << 20);
}

TEST_F(ZipReaderTest, AnEntryInflatesNoFurtherThanItDeclares)
{
    // 3 MiB of zeros said to be 1000 bytes: what a caller counts on from the declared sizes holds.
    const std::string zeros(1000, '\0');
    // The checksum is that of the 1000 declared zeros, not of the 3 MiB in the stream. Extraction
    // therefore succeeds only if inflating stops at 1000 bytes.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    const std::string path = folder_.file("small.zip");
    CraftedZip(path)
        .add({"said small", rawDeflate(std::string(3 << 20, '\0')), Z_DEFLATED, nullptr, 0, true,
              static_cast<std::uint32_t>(crc), zeros.size()})
        .close("");
    const auto reader = ZipReader::openFile(path);
    EXPECT_EQ(reader->inflatedSize("said small"), 1000u);
    // An unknown name answers 0 here, whereas extract throws for one.
    EXPECT_EQ(reader->inflatedSize("no such entry"), 0u);
    reader->extract("said small", out(), kNoLimit);
    EXPECT_EQ(readFileBytes(out()), zeros);
}

TEST_F(ZipReaderTest, AnArchiveHoldingTwoEntriesOfOneNameIsRefusedWhole)
{
    const std::string path = folder_.file("twice.zip");
    // "00000001.ECG" differs in case and is a name of its own; only the exact repetition of
    // "00000001.ecg" makes the archive unacceptable, as the message shows.
    CraftedZip(path)
        .add("00000001.study", "<ergoStudy/>")
        .add("00000001.ecg", "one signal")
        .add("00000001.ECG", "another name")
        .add("00000001.ecg", "another signal")
        .close("[ergoArchive]\n");
    // The bytes are given the file's path as their name, so one expected message serves both ways
    // of opening.
    for (const auto& open : std::vector<std::function<void()>>{
             [&] { ZipReader::openFile(path); }, [&] { ZipReader::openBytes(readFileBytes(path), path); }}) {
        try {
            open();
            ADD_FAILURE() << "opened";
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.message(),
                      "No se pudo leer el archivo '" + path + "': '00000001.ecg' figura más de una vez.");
        }
    }
    // A refused opening must also close the file it had opened.
    EXPECT_TRUE(descriptorsOpenOn(path).empty());
}

TEST_F(ZipReaderTest, ATruncatedOrForeignFileFailsToOpenClearly)
{
    const std::string whole = readFileBytes(honestArchive());
    // Tries every shorter length, from no bytes at all to one byte missing. Even the last cut must
    // be noticed, although it takes only the end of the archive comment.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        try {
            ZipReader::openBytes(whole.substr(0, size), "cut.zip");
            FAIL() << "a truncated archive opened";
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.message(),
                      "No se pudo leer el archivo 'cut.zip': no es un archivo ZIP o está incompleto.");
        }
    }
    writeBytes(folder_.file("cut.zip"), whole.substr(0, whole.size() / 2));
    writeBytes(folder_.file("text.zip"), "[ergoArchive]\nStudyID=1\n");
    for (const char* name : {"cut.zip", "text.zip"})
        EXPECT_THROW(ZipReader::openFile(folder_.file(name)), Exception) << name;
    try {
        ZipReader::openFile(folder_.file("missing.zip"));
        FAIL() << "a missing file opened";
    } catch (const Exception& failure) {
        // A file that does not exist is reported as such, not as a damaged ZIP.
        EXPECT_THAT(failure.message(), HasSubstr("No existe el archivo o la carpeta"));
    }
}

TEST_F(ZipReaderTest, AnEntryNeverReplacesAFileNorFollowsALink)
{
    const auto reader = ZipReader::openFile(honestArchive());
    writeBytes(out(), "someone's file");
    EXPECT_THROW(reader->extract("00000001.study", out(), kNoLimit), Exception);
    EXPECT_EQ(readFileBytes(out()), "someone's file");

    const std::string link = folder_.file("link");
    // The link's target does not exist, so an ordinary open for writing would follow the link and
    // create "elsewhere".
    std::filesystem::create_symlink(folder_.file("elsewhere"), link);
    EXPECT_THROW(reader->extract("00000001.study", link, kNoLimit), Exception);
    EXPECT_FALSE(std::filesystem::exists(folder_.file("elsewhere")));
}

TEST_F(ZipReaderTest, AWriteThatFailsLeavesNoPartialFile)
{
    const auto reader = ZipReader::openFile(honestArchive());
    // The size limit holds for a whole process, so it is set in a child and the test program keeps
    // its own. The entry inflates to 100000 bytes and crosses the 50000 allowed midway. The child
    // answers 0 for the expected message, 2 for another one and 1 if the extraction succeeded.
    const int code = runInChild([&] {
        limitFileSize(50000);
        try {
            reader->extract("00000001.ecg", out(), kNoLimit);
        } catch (const Exception& failure) {
            return failure.message().find("no se pudo escribir: Archivo demasiado grande") != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    // Checked from the parent, after the child has ended, as both use the same folder.
    EXPECT_FALSE(std::filesystem::exists(out()));
}

}  // namespace

}  // namespace zip_reader_test
