/*
 * Exercises writeFileAtomically, moveWithoutReplacing and writeRefusal on real files in a
 * temporary folder. After a call the tests compare the bytes and, in most cases, the folder's full
 * list of names, so a leftover temporary file shows up as an extra name. Replacements for umask
 * and fsync record what the writer asks for, in counters shared by the whole program, so a test
 * clears them or takes a difference first. Cases that need a resource limit or another user run in
 * a child process, which hands its verdict back as an exit code.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "platform/Exception.h"
#include "support/OpenDescriptors.h"
#include "support/TempFolder.h"

namespace atomic_file_test {

using namespace std::string_literals;

namespace {

// What the writer asked of the C library, noted by the stand-ins below.
struct SyncedDescriptor {
    std::string fileName;
    bool closesOnExec;
};
// Counts the tests' own calls too, so only a difference taken around the writer's call means
// anything.
int umaskCalls = 0;
std::vector<SyncedDescriptor> synced;

}  // namespace

// The test program's own umask and fsync come before the C library's for the code under test:
// they note the call and pass it on to the kernel.
extern "C" mode_t umask(mode_t mask) noexcept
{
    ++umaskCalls;
    // The raw system call reaches the kernel directly; calling umask here would only call this
    // function again.
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

extern "C" int fsync(int fd)
{
    std::error_code error;
    // The link names the file as it is called at this moment, so a file synced before its rename
    // is noted under its temporary name. The error argument keeps a failed lookup from throwing
    // out of a C function.
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    synced.push_back({target.filename().string(), closesOnExec(fd)});
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    // Names only, without descending into subfolders; a set, because a directory is listed in no
    // particular order.
    std::set<std::string> folderContents() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    static mode_t permissions(const std::string& path)
    {
        struct stat info {};
        ::stat(path.c_str(), &info);
        // Drops the file type bits, leaving the permissions with setuid, setgid and sticky.
        return info.st_mode & 07777;
    }

    TempFolder folder_;
};

TEST_F(AtomicFileTest, WritesAndReplacesTheWholeContent)
{
    const std::string path = folder_.file("data.txt");
    // The order matters: each text is written over the one before, so the short and the empty one
    // would show any bytes left from a longer file. The s suffix keeps the text with NUL bytes
    // from ending at the first of them.
    const std::string contents[] = {
        "first version, rather long so that a shorter one would show leftovers",
        "short",
        "",
        "bytes\0with\0zeros\n\xff"s,
        std::string(1 << 20, 'z'),
    };
    for (const std::string& content : contents) {
        writeFileAtomically(path, content);
        EXPECT_EQ(readFileBytes(path), content);
        EXPECT_EQ(folderContents(), std::set<std::string>{"data.txt"});
    }
}

TEST_F(AtomicFileTest, KeepsThePermissionsOfTheReplacedFile)
{
    const std::string path = folder_.file("secret.ini");
    writeFileAtomically(path, "one");
    for (const mode_t mode : {0600, 0640, 0644}) {
        ::chmod(path.c_str(), mode);
        writeFileAtomically(path, "two");
        EXPECT_EQ(permissions(path), mode);
    }

    // A fixed umask makes the expected mode independent of the shell that started the test: 0666
    // without 022 is 0644.
    const mode_t mask = ::umask(022);
    writeFileAtomically(folder_.file("new.txt"), "x");
    ::umask(mask);
    EXPECT_EQ(permissions(folder_.file("new.txt")), 0644u) << "a new file must not stay at mkstemp's 0600";
}

TEST_F(AtomicFileTest, ANewFileGetsTheKernelsModeUnderTheUmaskWhichStaysUntouched)
{
    for (const mode_t mask : {022, 027, 077, 002, 0}) {
        const std::string path = folder_.file("new" + std::to_string(mask));
        const mode_t saved = ::umask(mask);
        // Read after the test's own umask call, and the difference is taken before the mask is
        // restored, so writerCalls holds the writer's calls alone.
        const int callsBefore = umaskCalls;
        writeFileAtomically(path, "x");
        const int writerCalls = umaskCalls - callsBefore;
        ::umask(saved);
        EXPECT_EQ(writerCalls, 0) << "setting the umask, even for a moment, changes it for every thread";
        // For example, mask 027 leaves 0640 and mask 0 leaves 0666.
        EXPECT_EQ(permissions(path), 0666 & ~mask) << std::oct << mask;
    }
}

TEST_F(AtomicFileTest, NoDescriptorOfTheWriterIsLeftOpenOrInheritedByAStartedProgram)
{
    const std::string path = folder_.file("data.txt");
    const std::set<int> before = openDescriptors();
    // The first pass creates the file and the second replaces it; both must sync twice and close
    // what they opened.
    for (const char* contents : {"new file", "replaced file"}) {
        synced.clear();
        writeFileAtomically(path, contents);
        ASSERT_EQ(synced.size(), 2u) << "the temporary file and then its folder are synced";
        for (const SyncedDescriptor& descriptor : synced)
            EXPECT_TRUE(descriptor.closesOnExec) << descriptor.fileName;
        EXPECT_EQ(openDescriptors(), before);
    }
}

TEST_F(AtomicFileTest, LeftoverTemporaryFilesOfTheNextNamesArePassedOverAndKept)
{
    // A crash leaves its temporary file; after a restart the program may well get the same process id.
    const std::string path = folder_.file("registry.ini");
    synced.clear();
    writeFileAtomically(path, "first");
    ASSERT_FALSE(synced.empty());
    // The temporary file is synced before the folder, so the first entry carries its name.
    const std::string used = synced.front().fileName;  // registry.ini.tmp.<process>.<count>
    // The stem keeps its last dot: "registry.ini.tmp.123.7" splits into "registry.ini.tmp.123."
    // and 7, so the leftovers made below end in 8, 9 and 10, the names a counter would reach next.
    const std::string stem = used.substr(0, used.rfind('.') + 1);
    const unsigned last = static_cast<unsigned>(std::stoul(used.substr(stem.size())));

    std::set<std::string> expected{"registry.ini"};
    for (unsigned count = last + 1; count <= last + 3; ++count) {
        const std::string leftover = stem + std::to_string(count);
        std::ofstream(folder_.file(leftover)) << "leftover";
        expected.insert(leftover);
    }
    writeFileAtomically(path, "second");
    EXPECT_EQ(readFileBytes(path), "second");
    EXPECT_EQ(folderContents(), expected);
}

TEST_F(AtomicFileTest, FailureThrowsAndLeavesTheOldStateAndNoTemporaryFile)
{
    // The target is a folder with something in it: the rename fails.
    const std::string occupied = folder_.file("occupied");
    std::filesystem::create_directory(occupied);
    std::ofstream(occupied + "/inside") << "keep";
    try {
        writeFileAtomically(occupied, "new");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // Only the start of the message is compared; the system's reason follows the colon.
        EXPECT_EQ(e.message().rfind("No se pudo guardar el archivo '" + occupied + "': ", 0), 0u) << e.message();
    }
    EXPECT_EQ(readFileBytes(occupied + "/inside"), "keep");

    // The folder is a regular file: not even the temporary file can be made.
    const std::string plain = folder_.file("plain");
    std::ofstream(plain) << "plain";
    EXPECT_THROW(writeFileAtomically(plain + "/child.txt", "new"), Exception);
    EXPECT_EQ(readFileBytes(plain), "plain");

    EXPECT_EQ(folderContents(), (std::set<std::string>{"occupied", "plain"}));
}

TEST_F(AtomicFileTest, WriteFailureHalfWayKeepsTheOldFile)
{
    const std::string path = folder_.file("study.xml");
    writeFileAtomically(path, "old contents");
    // The size limit and the ignored signal last as long as the process, so they are set in a
    // child and cannot disturb later tests.
    const int code = runInChild([&] {
        limitFileSize(4096);  // the disk fills up in the middle of the write
        try {
            writeFileAtomically(path, std::string(100000, 'n'));
        } catch (const Exception&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "the failed write did not throw Exception";
    EXPECT_EQ(readFileBytes(path), "old contents");
    EXPECT_EQ(folderContents(), std::set<std::string>{"study.xml"});
}

TEST_F(AtomicFileTest, AMoveIntoPlaceNeverReplacesAFileThatHoldsTheName)
{
    std::filesystem::create_directory(folder_.file("import"));
    const std::string from = folder_.file("import/00000021.ecg");
    const std::string to = folder_.file("00000021.ecg");
    std::ofstream(from) << "imported signal";
    std::ofstream(to) << "someone's signal";
    // The link's target does not exist. A check that follows links would take this name for free,
    // yet the link itself holds it.
    std::filesystem::create_symlink(folder_.file("elsewhere"), folder_.file("00000021.beats"));
    for (const std::string& taken : {to, folder_.file("00000021.beats")}) {
        try {
            moveWithoutReplacing(from, taken);
            ADD_FAILURE() << "moved over " << taken;
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.message(), "No se pudo mover '" + from + "' a '" + taken + "': El archivo ya existe");
        }
    }
    EXPECT_EQ(readFileBytes(to), "someone's signal");
    EXPECT_FALSE(std::filesystem::exists(folder_.file("elsewhere"))) << "nothing written through the link";
    // A refused move must leave the source where it was, ready for another try.
    EXPECT_EQ(readFileBytes(from), "imported signal");

    // The same source then moves to a free name, which shows that the refusals came from the taken
    // names.
    moveWithoutReplacing(from, folder_.file("00000022.ecg"));
    EXPECT_EQ(readFileBytes(folder_.file("00000022.ecg")), "imported signal");
    EXPECT_FALSE(std::filesystem::exists(from));
}

// A file its user made read-only is no file to replace, though the folder lets a new one take its name: the
// save fails with the reason, and the file keeps its bytes and time. Run as an ordinary user, for whom the
// mode holds; 100: the test could not become one.
TEST_F(AtomicFileTest, AFileMadeReadOnlyIsNeverReplacedAndTheSaveFailsWithTheReason)
{
    const std::string path = folder_.file("00000001.class");
    writeFileAtomically(path, "as the user left it");
    ::chmod(path.c_str(), 0444);
    ::chmod(folder_.path().c_str(), 0777);
    struct stat before {};
    ::stat(path.c_str(), &before);
    const int code = runInChild([&] {
        // The group is changed first, because a process that has given up root may no longer
        // change it. The folder was opened to everyone above so that this user can create files in
        // it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
        const std::string expected = "No se pudo guardar el archivo '" + path + "': Permiso denegado";
        // writeRefusal must foretell the very message the write throws, and give nothing for a new
        // name in the same folder, so the file's mode is the cause and not the folder's. Exit code
        // 1 means it did not, 2 a different message from the write, 3 no exception.
        if (writeRefusal(path) != expected || !writeRefusal(folder_.file("new.txt")).empty()) return 1;
        try {
            writeFileAtomically(path, "written over");
        } catch (const Exception& failure) {
            return failure.message() == expected ? 0 : 2;
        }
        return 3;
    });
    if (code == 100) GTEST_SKIP() << "the test could not run as an ordinary user, so no file mode holds";
    EXPECT_EQ(code, 0);
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(readFileBytes(path), "as the user left it");
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // A rename over the file would bring a new inode even if the bytes were equal.
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced by another file";
    EXPECT_EQ(folderContents(), std::set<std::string>{"00000001.class"});
}

}  // namespace

}  // namespace atomic_file_test
