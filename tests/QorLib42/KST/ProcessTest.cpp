// Two processes sharing one KST file under the multi-user access modes.
#include "KstTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace kst_test;
using qor::kst::ZCLOSE;
using qor::kst::ZMULTU;
using qor::kst::ZPTREC;

namespace {

// One locked update: take the lock (re-reading the permanent section), raise the file's tag
// counter, write the section back, write out and release.
void bumpCounter(std::int32_t* t) {
    ZMULTU(t, true, true);
    PW(t, 3) += 1;
    // The 69 words from PW(t, 1) go back to word 1 before the unlock, so the other process reads
    // the raised count when it next takes the lock.
    ZPTREC(t, &PW(t, 1), 69, 1, 0);
    ZMULTU(t, false, true);
}

// Returns the exit code for a child: 0 when all count updates succeed, 10 when the open fails, and
// 20 when the status word t[31] is set after an update. A mode starting with a blank leaves the
// settings as they are.
int runUpdates(const std::string& file, const char* mode, int count) {
    std::vector<std::int32_t> t(qor::kst::IFLTAB_SIZE, 0);
    if (mode[0] != ' ')
        qor::kst::ZSET(mode, "", 0);
    std::int32_t status = -1;
    qor::kst::ZOPEN(t.data(), file, status);
    if (status != 0)
        return 10;
    for (int i = 0; i < count; ++i) {
        bumpCounter(t.data());
        if (t[31] != 0)
            return 20; // status word: an update failed
    }
    ZCLOSE(t.data());
    return 0;
}

// Each pair of access modes gets its own file. The parent creates and closes it before the fork,
// so both processes open an existing file. With 60 updates each, a final count of 120 shows that
// no update overwrote another.
TEST_F(KstTest, TwoProcessesUpdatingLoseNothing) {
    struct Case {
        const char* parentMode;
        const char* childMode;
    } cases[] = {{"MULT", "MULT"}, {" ", " "}, {"MULT", " "}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parentMode) + "/" + c.childMode);
        const std::string file = path("shared" + std::to_string(i++) + ".kst");
        std::int32_t status = -1;
        qor::kst::ZOPEN(table(), file, status);
        ASSERT_EQ(status, 0);
        ZCLOSE(table());
        constexpr int kUpdates = 60;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(runUpdates(file, c.childMode, kUpdates));
        EXPECT_EQ(runUpdates(file, c.parentMode, kUpdates), 0);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(WEXITSTATUS(wstatus), 0);
        qor::kst::ZOPEN(table(), file, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(PW(table(), 3), 2 * kUpdates) << "every update of both processes counted";
        ZCLOSE(table());
    }
}

// The pipes order the steps. The child reports 'o' when its open succeeded (else 'f'), waits for
// 'g', closes, and then sends 'c'. Between those points the parent's open must fail with -5; once
// the child has closed, the open succeeds and sees the child's single update.
TEST_F(KstTest, AnExclusiveHolderShutsOthersOutUntilItCloses) {
    const std::string file = path("excl.kst");
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::vector<std::int32_t> t(qor::kst::IFLTAB_SIZE, 0);
        qor::kst::ZSET("EXCL", "", 0);
        std::int32_t status = -1;
        qor::kst::ZOPEN(t.data(), file, status);
        bumpCounter(t.data()); // unlock requests leave the exclusive lock in place
        char c = status == 0 ? 'o' : 'f';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1);
        ZCLOSE(t.data());
        (void)!write(toParent[1], "c", 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'o');
    EXPECT_EQ(open("excl.kst"), -5);
    const auto before = readBytes(file);
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    // Waits for 'c', so the child has closed before the parent opens the file again.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    EXPECT_EQ(open("excl.kst"), 0);
    EXPECT_EQ(PW(table(), 3), 1);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
    EXPECT_FALSE(before.empty());
}

} // namespace
