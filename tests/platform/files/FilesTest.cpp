// Tests of the file handles, transfers, sizes and open-file-description locks.
#include "platform/files/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace plat::files;

namespace {

// Fixture that gives each test a fresh directory under /tmp and deletes it, with everything the
// test left in it, once the test ends.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so the template has to be a writable
        // array rather than a string literal.
        char tmpl[] = "/tmp/files-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Full path of a file named `name` inside this test's own directory.
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Counts calls to the installed sleeper, so the waiting lock test can count its pauses without
// sleeping.
int g_sleeps = 0;
// The length of the pause is ignored: each call only adds one to g_sleeps and returns at once.
void countingSleeper(double) {
    ++g_sleeps;
}

TEST_F(FilesTest, OpenModesTransfersAndSizes) {
    std::int32_t h = -1;
    // The open calls answer 1 when the file is missing and Create is not given, 0 on success and
    // -1 on other errors, as the later checks show.
    EXPECT_EQ(osOpenFile(path("missing"), ReadWrite, h), 1) << "no create bit, no file";
    EXPECT_EQ(osFileSizeByName(path("missing")), -1);
    ASSERT_EQ(osOpenFile(path("a"), ReadWrite | Create, h), 0);
    std::int32_t done = 0;
    // The new file is empty, so writing 6 bytes at offset 10 leaves a 10-byte gap before them and
    // makes the size 6 + 10 = 16.
    ASSERT_EQ(osWriteAt(h, "abcdef", 6, 10, done), 0);
    EXPECT_EQ(done, 6);
    EXPECT_EQ(osFileSize(h), 16);
    EXPECT_EQ(osFileSizeByName(path("a")), 16);
    char buf[8] = {};
    // Asks for 8 bytes at offset 12, but only offsets 12 to 15 exist; 'a' sits at 10, so the 4
    // bytes read are "cdef".
    ASSERT_EQ(osReadAt(h, buf, 8, 12, done), 0);
    EXPECT_EQ(done, 4) << "a short read at the end is no error";
    EXPECT_EQ(std::string(buf, 4), "cdef");
    std::int64_t pos = 0;
    // The second argument picks where the offset counts from: 0 counts from the start, so the
    // position is 11 and the next read gets offsets 11 and 12, "bc".
    ASSERT_EQ(osSeekFile(h, 0, 11, pos), 0);
    EXPECT_EQ(pos, 11);
    ASSERT_EQ(osReadFile(h, buf, 2, done), 0);
    EXPECT_EQ(std::string(buf, 2), "bc");
    // Origin 2 with offset 0 puts the position at the end (16), so the following 2-byte write
    // appends and the size becomes 18.
    ASSERT_EQ(osSeekFile(h, 2, 0, pos), 0);
    ASSERT_EQ(osWriteFile(h, "XY", 2, done), 0);
    EXPECT_EQ(osFileSize(h), 18);
    EXPECT_EQ(osFlushFile(h), 0);
    EXPECT_EQ(osCloseFile(h), 0);
    // A handle that is already closed is no longer valid, so a second close answers -1.
    EXPECT_EQ(osCloseFile(h), -1) << "closing twice fails";

    // A file opened read only refuses writes.
    ASSERT_EQ(osOpenFile(path("a"), ReadOnly, h), 0);
    // The handle was opened ReadOnly, so a positioned write answers -1.
    EXPECT_EQ(osWriteAt(h, "z", 1, 0, done), -1);
    osCloseFile(h);
    // Quick checks of the disk, time and process helpers against the directory and file made above
    // and against getpid.
    EXPECT_GT(freeDiskSpace(dir_.string()), 0);
    EXPECT_GT(fileModifiedTime(path("a")), 0);
    EXPECT_EQ(fileModifiedTime(path("missing")), -1);
    EXPECT_EQ(processId(), getpid());
}

TEST_F(FilesTest, LocksOfTwoHandlesConflictAndWaitingRetriesTenTimes) {
    std::int32_t a = -1, b = -1;
    ASSERT_EQ(osOpenFile(path("l"), ReadWrite | Create, a), 0);
    // A second, separate open of the same file, so a and b hold locks of their own even though one
    // process owns both.
    ASSERT_EQ(osOpenFile(path("l"), ReadWrite, b), 0);
    ASSERT_EQ(osLockFile(a, TakeNoWait, 100, 4), 0);
    // b asks for bytes 102 to 105, which overlap a's bytes 100 to 103, so the attempt answers 1
    // (conflict) and takes nothing.
    EXPECT_EQ(osLockFile(b, TakeNoWait, 102, 4), 1) << "overlapping range";
    // The Test operation reports the same conflict without taking a lock; the namespace is spelled
    // out for Test because the fixture base is also named Test.
    EXPECT_EQ(osLockFile(b, plat::files::Test, 100, 4), 1);
    EXPECT_EQ(osLockFile(a, plat::files::Test, 100, 4), 0) << "a holder's own lock is no conflict";
    // Bytes 104 to 107 only touch a's range, so b gets them.
    EXPECT_EQ(osLockFile(b, TakeNoWait, 104, 4), 0) << "adjacent range is free";

    // setSleeper answers the sleeper it replaces, so the real one can be put back after the
    // waiting attempt.
    Sleeper old = setSleeper(&countingSleeper);
    g_sleeps = 0;
    // TakeWait keeps retrying while a holds the range and finally answers 1; ten attempts leave
    // nine pauses between them.
    EXPECT_EQ(osLockFile(b, TakeWait, 100, 4), 1);
    EXPECT_EQ(g_sleeps, 9) << "ten attempts, one second apart";
    setSleeper(old);

    ASSERT_EQ(osLockFile(a, Release, 100, 4), 0);
    EXPECT_EQ(osLockFile(b, TakeNoWait, 100, 4), 0);
    // 9 is not one of the lock operations, so the call answers -1.
    EXPECT_EQ(osLockFile(b, 9, 0, 4), -1) << "unknown operation";
    // A negative offset is rejected with -1 instead of being treated as a conflict.
    EXPECT_EQ(osLockFile(b, TakeNoWait, -1, 4), -1);
    osCloseFile(a);
    osCloseFile(b);
}

TEST_F(FilesTest, LockHeldByOneProcessBlocksAnotherAndSurvivesClosingASecondHandle) {
    std::int32_t h = -1, other = -1;
    ASSERT_EQ(osOpenFile(path("p"), ReadWrite | Create, h), 0);
    // Takes bytes 0 to 11 through h; the child later asks for bytes 4 to 7, which lie inside this
    // range.
    ASSERT_EQ(osLockFile(h, TakeNoWait, 0, 12), 0);
    // Closing another handle of the same file in this process keeps the lock.
    ASSERT_EQ(osOpenFile(path("p"), ReadWrite, other), 0);
    // With classic process-wide POSIX locks, closing any descriptor of the file would drop this
    // lock; the child's first attempt shows that it is still held.
    osCloseFile(other);

    // Two pipes make the steps run in order: the child tries while the lock is held, the parent
    // releases it, then the child tries again.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child ends with _exit, so no test machinery or exit handlers run in it; each failed
    // check sets its own bit in the exit status.
    if (pid == 0) {
        std::int32_t c = -1;
        int code = 0;
        if (osOpenFile(path("p"), ReadWrite, c) != 0)
            _exit(10);
        // The parent's lock still covers bytes 4 to 7, so a TakeNoWait from the child's own handle
        // must answer 1.
        if (osLockFile(c, TakeNoWait, 4, 4) != 1)
            code |= 1;
        char go = 0;
        (void)!write(toParent[1], "r", 1);
        (void)!read(toChild[0], &go, 1); // parent has released
        if (osLockFile(c, TakeNoWait, 4, 4) != 0)
            code |= 2;
        _exit(code);
    }
    char ready = 0;
    // Waiting for the child's "r" makes sure the release below comes only after the child's first
    // attempt.
    ASSERT_EQ(read(toParent[0], &ready, 1), 1);
    ASSERT_EQ(osLockFile(h, Release, 0, 12), 0);
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not blocked while held; 2: blocked after release";
    osCloseFile(h);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
}

// The test seam: the Nth write fails, moves part of its bytes, or ends the process there.
TEST_F(FilesTest, InjectedWriteFaultsHitTheNthWriteOnly) {
    std::int32_t h = -1, done = 0;
    ASSERT_EQ(osOpenFile(path("f"), ReadWrite | Create, h), 0);
    // The fault's fields, as these cases use them: the kind, which write after arming it hits
    // (counting from 1), how many bytes that write still moves, and the exit status for Exit.
    armWriteFault({WriteFault::Fail, 2, 0, 0});
    EXPECT_EQ(osWriteAt(h, "aaaa", 4, 0, done), 0);
    EXPECT_EQ(osWriteAt(h, "bbbb", 4, 4, done), -1);
    // The failing write moved no bytes, so it reports 0 done.
    EXPECT_EQ(done, 0);
    EXPECT_EQ(osWriteFile(h, "cccc", 4, done), 0) << "only the second write fails";
    // The failed write counts too, so three writes have happened since arming.
    EXPECT_EQ(writesSinceArmed(), 3);

    armWriteFault({WriteFault::Partial, 1, 3, 0});
    // Write 1 after arming moves 3 of its 6 bytes at offset 100 and then fails, so the file grows
    // to 100 + 3 = 103 while done reports 3.
    EXPECT_EQ(osWriteAt(h, "dddddd", 6, 100, done), -1);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(osFileSize(h), 103) << "three bytes reached the file";
    // An all-default fault disarms the seam, so the next write succeeds.
    armWriteFault({});
    EXPECT_EQ(osWriteAt(h, "eeee", 4, 0, done), 0);

    // The Exit fault ends the process that makes the write, so it is armed only in a forked child;
    // the child writes through the same inherited handle h.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        armWriteFault({WriteFault::Exit, 1, 2, 7});
        std::int32_t d = 0;
        osWriteAt(h, "ffff", 4, 200, d);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    // The child's write at offset 200 moved 2 bytes before the process ended, so the parent sees a
    // size of 200 + 2 = 202.
    EXPECT_EQ(osFileSize(h), 202) << "the killed write moved two bytes";
    EXPECT_EQ(osCloseFile(h), 0);
}

// A new name never replaces an existing file unless asked to.
TEST_F(FilesTest, RenameWithoutReplaceKeepsTheExistingFile) {
    std::int32_t h = -1, done = 0;
    // osCreateNewFile only succeeds when the name does not exist yet, as the second call shows.
    ASSERT_EQ(osCreateNewFile(path("new"), h), 0);
    ASSERT_EQ(osWriteAt(h, "new!", 4, 0, done), 0);
    osCloseFile(h);
    EXPECT_NE(osCreateNewFile(path("new"), h), 0) << "it exists";
    ASSERT_EQ(osOpenFile(path("old"), ReadWrite | Create, h), 0);
    osCloseFile(h);
    // Without the replace flag the rename is refused and "old" keeps its 0 bytes.
    EXPECT_NE(osRenameFile(path("new"), path("old"), false), 0);
    EXPECT_EQ(osFileSizeByName(path("old")), 0);
    // With replace set, "old" now holds the 4 bytes of "new" and the name "new" is gone.
    EXPECT_EQ(osRenameFile(path("new"), path("old"), true), 0);
    EXPECT_EQ(osFileSizeByName(path("old")), 4);
    EXPECT_EQ(osFileSizeByName(path("new")), -1);
    EXPECT_EQ(osRemoveFile(path("old")), 0);
    EXPECT_EQ(osFileSizeByName(path("old")), -1);
}

} // namespace
