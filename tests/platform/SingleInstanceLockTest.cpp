/*
 * Builds several holders of one lock name, first inside one process and then across a child
 * process that either returns or is killed. The outcome is read through alreadyExists(), which is
 * false for the holder and true for an object that was refused. Tests work in temporary folders,
 * so their lock files do not meet those of a running program. The child case is ordered by two
 * pipes, not by waiting times.
 */
#include "platform/SingleInstanceLock.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ChildProcess.h"
#include "ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace single_instance_lock_test {

namespace {

constexpr const char* kName = "OstrelineZozodazavuMutex";

TEST(SingleInstanceLockTest, SecondHolderOfTheSameNameIsRefusedUntilTheFirstGoes)
{
    TempFolder folder;
    TempFolder otherFolder;
    // Held by pointer so that reset() below can end this holder in the middle of the test.
    auto first = std::make_unique<SingleInstanceLock>(kName, folder.path());
    EXPECT_FALSE(first->alreadyExists());
    EXPECT_EQ(first->lockPath(), folder.path() + "/" + kName + ".lock");
    EXPECT_TRUE(std::filesystem::exists(first->lockPath()));

    {
        // flock conflicts between separate opens even within one process.
        SingleInstanceLock second(kName, folder.path());
        EXPECT_TRUE(second.alreadyExists());
        SingleInstanceLock third(kName, folder.path());
        EXPECT_TRUE(third.alreadyExists());
        // Name and folder together identify a lock: changing either one gives a free lock while
        // the first is still held.
        EXPECT_FALSE(SingleInstanceLock("OtherName", folder.path()).alreadyExists());
        EXPECT_FALSE(SingleInstanceLock(kName, otherFolder.path()).alreadyExists());
    }
    // The refused objects held nothing: the first still has the name.
    EXPECT_TRUE(SingleInstanceLock(kName, folder.path()).alreadyExists());

    first.reset();
    SingleInstanceLock again(kName, folder.path());
    EXPECT_FALSE(again.alreadyExists());
    EXPECT_TRUE(SingleInstanceLock(kName, folder.path()).alreadyExists());
}

// A child takes the lock, tells the parent, and waits until the parent lets it end.
TEST(SingleInstanceLockTest, LockOfAProcessThatEndsIsReleasedHoweverItEnds)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "normal exit");
        TempFolder folder;
        // The child sends one byte through ready. Nothing is ever written to release: closing its
        // write end is the signal to go on.
        int ready[2];
        int release[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(release), 0);
        // The child must close its copy of release[1]. If it kept that end open, its own read
        // would never reach end of file and it would wait forever.
        const pid_t child = startChild([&] {
            ::close(ready[0]);
            ::close(release[1]);
            SingleInstanceLock lock(kName, folder.path());
            const char got = lock.alreadyExists() ? 'n' : 'y';
            if (::write(ready[1], &got, 1) != 1) return 3;
            char ignored;
            while (::read(release[0], &ignored, 1) > 0) {
            }
            return 0;  // the lock object is never destroyed when a process is killed
        });
        ::close(ready[1]);
        ::close(release[0]);
        char got = 0;
        // Blocks until the child has tried the lock, so the checks below cannot run ahead of it.
        // If the child ends without writing, read returns 0 and the assertion fails.
        ASSERT_EQ(::read(ready[0], &got, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(got, 'y');

        EXPECT_TRUE(SingleInstanceLock(kName, folder.path()).alreadyExists());

        // The signal goes out before the pipe closes, so the child is still waiting in read and
        // cannot return normally first.
        if (killed) ::kill(child, SIGKILL);
        ::close(release[1]);
        // A negative result carries the signal number. Waiting here also ensures the child has
        // ended before the lock is tried again.
        EXPECT_EQ(waitChild(child), killed ? -SIGKILL : 0);
        EXPECT_FALSE(SingleInstanceLock(kName, folder.path()).alreadyExists());
    }
}

TEST(SingleInstanceLockTest, AFolderThatCannotHoldTheLockDoesNotKeepTheProgramOut)
{
    TempFolder folder;
    const std::string plain = folder.file("plain");
    std::ofstream(plain) << "not a folder";
    // No file can be created below a plain file, and that failure gives the same answer as a free
    // name.
    EXPECT_FALSE(SingleInstanceLock(kName, plain).alreadyExists());
    EXPECT_FALSE(SingleInstanceLock(kName, plain).alreadyExists());
}

TEST(SingleInstanceLockTest, DefaultFolderIsTheRuntimeFolderElseTheTemporaryOne)
{
    TempFolder folder;
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", folder.path());
    EXPECT_EQ(SingleInstanceLock::defaultFolder(), folder.path());
    {
        SingleInstanceLock lock(kName);
        EXPECT_EQ(lock.lockPath(), folder.path() + "/" + kName + ".lock");
        EXPECT_FALSE(lock.alreadyExists());
        EXPECT_TRUE(SingleInstanceLock(kName).alreadyExists());
    }
    // An empty variable is treated like an absent one, so the lock path never starts from an empty
    // folder.
    environment.set("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(SingleInstanceLock::defaultFolder(), std::filesystem::temp_directory_path().string());
    environment.set("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(SingleInstanceLock::defaultFolder(), std::filesystem::temp_directory_path().string());
}

}  // namespace

}  // namespace single_instance_lock_test
