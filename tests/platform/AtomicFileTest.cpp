#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ChildProcess.h"
#include "platform/Exception.h"
#include "support/TempFolder.h"

using namespace std::string_literals;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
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
        return info.st_mode & 07777;
    }

    TempFolder folder_;
};

TEST_F(AtomicFileTest, WritesAndReplacesTheWholeContent)
{
    const std::string path = folder_.file("data.txt");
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

    const mode_t mask = ::umask(022);
    writeFileAtomically(folder_.file("new.txt"), "x");
    ::umask(mask);
    EXPECT_EQ(permissions(folder_.file("new.txt")), 0644u) << "a new file must not stay at mkstemp's 0600";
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

}  // namespace
