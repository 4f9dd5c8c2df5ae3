// Records read back right after writes, deletes and re-opens, and writes of another process
// seen by a process that keeps or skips the record cache.
#include "KstTestSupport.h"

#include "QorLib42/KST/KstRecords.h"
#include "QorLib42/KST/KstTimeSeries.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kst_test;

namespace {

// Hourly values from 01JAN2000 01:00: about three monthly blocks of several records each, so
// that reads take both the multi-record path and the buffers.
constexpr int kValues = 2000;
const std::string kRecordCacheSeries = "/BASIN/OUTLET/FLOW//1HOUR/RUN1/";
const std::string kOther = "/BASIN/INLET/FLOW//1HOUR/RUN1/";
const std::string kRecordCacheJanuary = "/BASIN/OUTLET/FLOW/01JAN2000/1HOUR/RUN1/";
constexpr int kJanuaryValues = 744;
constexpr float kAbsent = -902.0f; // positions of a block that is not in the file

std::vector<float> recordCacheSeries(float base) {
    std::vector<float> v(kValues);
    for (int i = 0; i < kValues; ++i)
        v[static_cast<std::size_t>(i)] = base + 0.5f * static_cast<float>(i % 977);
    return v;
}

std::int32_t store(std::int32_t* t, const std::string& path, const std::vector<float>& v) {
    std::int32_t status = -99;
    qor::kst::ZSRTSX(t,
                     {.path = path,
                      .date = "01JAN2000",
                      .time = "0100",
                      .nvals = static_cast<std::int32_t>(v.size()),
                      .run = {.values = v.data()},
                      .units = "CFS",
                      .type = "INST-VAL"},
                     status);
    return status;
}

std::vector<float> load(std::int32_t* t, const std::string& path) {
    std::vector<float> v(kValues, 12345.0f);
    std::string p = path;
    qor::kst::TsRetrieved got;
    qor::kst::ZRRTSX(t, p,
                     {.date = "01JAN2000",
                      .time = "0100",
                      .capacity = kValues,
                      .values = v.data(),
                      .quiet = true},
                     got);
    if (got.nvals != kValues)
        v.assign(1, 12345.0f);
    return v;
}

// What the recordCacheSeries reads as once its January block has been deleted.
std::vector<float> withoutJanuary(std::vector<float> v) {
    std::fill_n(v.begin(), kJanuaryValues, kAbsent);
    return v;
}

std::int32_t openAs(std::int32_t* t, const std::string& file, const char* mode) {
    if (mode[0] != ' ')
        qor::kst::ZSET(mode, "ON", 0);
    std::int32_t status = -99;
    qor::kst::ZOPEN(t, file, status);
    return status;
}

void quietSleep(double) { usleep(20000); }

TEST_F(KstTest, RecordsReadBackAfterWritesDeletesAndReopen) {
    // Mode 3 keeps the write lock after its first update, mode 4 from the open on.
    for (const char* mode : {" ", "EXCL"}) {
        SCOPED_TRACE(mode);
        const std::string file = path(std::string("own") + (mode[0] == ' ' ? "3" : "4") + ".kst");
        ASSERT_EQ(openAs(table(), file, mode), 0);
        const auto first = recordCacheSeries(10.0f), second = recordCacheSeries(500.0f),
                   other = recordCacheSeries(-40.0f);
        ASSERT_EQ(store(table(), kRecordCacheSeries, first), 0);
        ASSERT_EQ(store(table(), kOther, other), 0);
        EXPECT_EQ(load(table(), kRecordCacheSeries), first);

        ASSERT_EQ(store(table(), kRecordCacheSeries, second), 0);
        EXPECT_EQ(load(table(), kRecordCacheSeries), second)
            << "a rewrite replaces what was read before";
        EXPECT_EQ(load(table(), kOther), other);

        bool found = false;
        qor::kst::ZDELET(table(), kRecordCacheJanuary,
                         static_cast<std::int32_t>(kRecordCacheJanuary.size()), found);
        ASSERT_TRUE(found);
        EXPECT_EQ(load(table(), kRecordCacheSeries), withoutJanuary(second));
        EXPECT_EQ(load(table(), kOther), other);

        qor::kst::ZCLOSE(table());
        ASSERT_EQ(openAs(table(), file, mode), 0);
        EXPECT_EQ(load(table(), kRecordCacheSeries), withoutJanuary(second));
        EXPECT_EQ(load(table(), kOther), other);
        ASSERT_EQ(store(table(), kRecordCacheSeries, first), 0);
        EXPECT_EQ(load(table(), kRecordCacheSeries), first) << "the deleted block is written anew";
        qor::kst::ZCLOSE(table());
    }
}

TEST_F(KstTest, AFileOfTheOtherByteOrderReadsBackInThisMachinesOrder) {
    // A small big-endian file, opened for exclusive use so that its records are kept while it
    // is open; the reads below come after the buffers were emptied.
    saveEmptyBigEndianFile(path("be.kst"));
    qor::kst::ZSET("EXCL", "ON", 0);
    ASSERT_EQ(open("be.kst"), 0);
    ASSERT_EQ(W(table(), 4), 1);
    const std::int32_t base = 763; // word 1 of record 7
    std::vector<std::int32_t> words(4 * 127 + 5);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::int32_t>(0x01020304 * (i + 1));
    ASSERT_TRUE(qor::kst::ZPTREC(table(), words.data(), static_cast<std::int32_t>(words.size()),
                                 base, 0));
    PW(table(), 6) = base + static_cast<std::int32_t>(words.size());
    ASSERT_TRUE(qor::kst::ZPTREC(table(), &PW(table(), 1), 69, 1, 0));
    qor::kst::ZBDUMP(table(), 1);
    std::int32_t committed = -1;
    qor::kst::flushf(W(table(), 6), committed); // an exclusive user's writes wait for a commit
    ASSERT_EQ(committed, 0);
    const auto bytes = readBytes(path("be.kst"));
    const std::size_t at = static_cast<std::size_t>(base - 1) / 127 * 512 + 512; // record 8
    const auto v = static_cast<std::uint32_t>(words[127]);
    const std::vector<unsigned char> expected = {
        static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
        static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 4)),
              expected)
        << "the disk keeps the file's order";

    std::vector<std::int32_t> back(words.size(), 0);
    ASSERT_TRUE(qor::kst::ZGTREC(table(), back.data(), static_cast<std::int32_t>(back.size()),
                                 base, 0));
    EXPECT_EQ(back, words);
    std::int32_t one = 0;
    ASSERT_TRUE(qor::kst::ZGTREC(table(), &one, 1, base + 127 * 4 + 2, 0));
    EXPECT_EQ(one, words[127 * 4 + 2]);
    std::int32_t perm[69] = {};
    ASSERT_TRUE(qor::kst::ZGTREC(table(), perm, 69, 1, 0));
    EXPECT_EQ(perm[5], base + static_cast<std::int32_t>(words.size()));
}

// The parent keeps the write lock between its updates (mode 3, alone); a second process that
// wants to write waits for it. The parent's next look-up sees the waiting user and gives the
// lock up: from then on it must read what the other process wrote, not copies it kept.
TEST_F(KstTest, AWriterThatWaitedForTheLockIsSeenByTheHolder) {
    const std::string file = path("held.kst");
    ASSERT_EQ(openAs(table(), file, " "), 0);
    const auto mine = recordCacheSeries(1.0f), theirs = recordCacheSeries(700.0f);
    ASSERT_EQ(store(table(), kRecordCacheSeries, mine), 0);
    ASSERT_EQ(load(table(), kRecordCacheSeries), mine);
    ASSERT_EQ(inquire("MULT"), 3);

    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Waits of 20 ms: the parent gives the lock up within its next look-ups.
        plat::files::setSleeper(&quietSleep);
        std::vector<std::int32_t> t(qor::kst::IFLTAB_SIZE, 0);
        int rc = openAs(t.data(), file, "MULT") == 0 ? 0 : 10;
        if (rc == 0 && store(t.data(), kRecordCacheSeries, theirs) != 0)
            rc = 20;
        qor::kst::ZCLOSE(t.data());
        (void)!write(done[1], "d", 1);
        _exit(rc);
    }
    // Fresh look-ups (two missing pathnames in turn) run the other-user check.
    const std::string probes[] = {"/X/Y/Z/A/B/C/", "/X/Y/Z/A/B/D/"};
    bool finished = false;
    for (int i = 0; i < 20000 && !finished; ++i) {
        std::string probe = probes[i % 2];
        std::int32_t nhead = 0, ndata = 0, found = 0;
        qor::kst::ZCHECK(table(), probe, static_cast<std::int32_t>(probe.size()), nhead, ndata,
                         found);
        pollfd p{done[0], POLLIN, 0};
        finished = poll(&p, 1, 1) == 1;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    close(done[0]);
    close(done[1]);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(WIFEXITED(wstatus));
    ASSERT_EQ(WEXITSTATUS(wstatus), 0);
    EXPECT_EQ(inquire("MULT"), 2) << "another user was seen";
    EXPECT_EQ(load(table(), kRecordCacheSeries), theirs);
    // The parent goes on updating under the multi-user protocol.
    ASSERT_EQ(store(table(), kOther, mine), 0);
    EXPECT_EQ(load(table(), kOther), mine);
    EXPECT_EQ(load(table(), kRecordCacheSeries), theirs);
}

// Processes that do not hold the write lock for good (read only; mode 3 before its first
// update; mode 2 between updates) must see another process's write at their next read of the
// disk.
TEST_F(KstTest, AWriteBetweenReadsIsSeenWhenTheLockIsNotHeld) {
    struct Case {
        const char* mode;
        bool updatesFirst;
    } cases[] = {{"READ", false}, {" ", false}, {"MULT", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string file = path("between" + std::to_string(n++) + ".kst");
        const auto before = recordCacheSeries(3.0f), after = recordCacheSeries(900.0f);
        ASSERT_EQ(openAs(table(1), file, " "), 0);
        ASSERT_EQ(store(table(1), kRecordCacheSeries, before), 0);
        qor::kst::ZCLOSE(table(1));

        ASSERT_EQ(openAs(table(), file, c.mode), 0);
        if (c.updatesFirst) {
            ASSERT_EQ(store(table(), kOther, before), 0);
        }
        ASSERT_EQ(load(table(), kRecordCacheSeries), before);

        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<std::int32_t> t(qor::kst::IFLTAB_SIZE, 0);
            int rc = openAs(t.data(), file, " ") == 0 ? 0 : 10;
            if (rc == 0 && store(t.data(), kRecordCacheSeries, after) != 0)
                rc = 20;
            qor::kst::ZCLOSE(t.data());
            _exit(rc);
        }
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        ASSERT_TRUE(WIFEXITED(wstatus));
        ASSERT_EQ(WEXITSTATUS(wstatus), 0);
        // Empties the six buffers, so that the read comes from below them.
        qor::kst::ZBDUMP(table(), 1);
        EXPECT_EQ(load(table(), kRecordCacheSeries), after);
        qor::kst::ZCLOSE(table());
    }
}

// A process that keeps the write lock between its updates (mode 3) still puts each update on
// the disk when the update ends: readers of other opens take no lock and read the disk.
TEST_F(KstTest, EachUpdateIsOnTheDiskWhenItEnds) {
    for (const char* mode : {" ", "MULT"}) {
        SCOPED_TRACE(mode);
        const std::string file = path(std::string("ends") + (mode[0] == ' ' ? "3" : "2") + ".kst");
        ASSERT_EQ(openAs(table(), file, mode), 0);
        const auto first = recordCacheSeries(5.0f), second = recordCacheSeries(-300.0f);
        ASSERT_EQ(store(table(), kRecordCacheSeries, first), 0);
        ASSERT_EQ(openAs(table(1), file, "READ"), 0);
        EXPECT_EQ(load(table(1), kRecordCacheSeries), first);
        ASSERT_EQ(store(table(), kRecordCacheSeries, second), 0);
        ASSERT_EQ(store(table(), kOther, first), 0);
        qor::kst::ZBDUMP(table(1), 1); // the reader's next look at the disk
        EXPECT_EQ(load(table(1), kRecordCacheSeries), second);
        EXPECT_EQ(load(table(1), kOther), first);
        qor::kst::ZCLOSE(table(1));
        qor::kst::ZCLOSE(table());
    }
}

// An exclusive user's writes may wait in memory (no other process can open the file), but its
// own reads see them at once, a recordCacheSeries larger than that memory goes out in parts, and
// closing leaves everything on the disk.
TEST_F(KstTest, AnExclusiveUsersWritesAreReadBackAndOnTheDiskAfterClose) {
    const std::string file = path("excl.kst");
    ASSERT_EQ(openAs(table(), file, "EXCL"), 0);
    // About 10,000 records of 127 words: more than the writes kept in memory at once.
    std::vector<float> big(1'100'000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<float>(i % 5003) * 0.25f;
    const auto small = recordCacheSeries(42.0f);
    ASSERT_EQ(store(table(), kRecordCacheSeries, small), 0);
    std::int32_t status = -99;
    qor::kst::ZSRTSX(table(),
                     {.path = "/BASIN/BIG/FLOW//1HOUR/RUN1/",
                      .date = "01JAN1900",
                      .time = "0100",
                      .nvals = static_cast<std::int32_t>(big.size()),
                      .run = {.values = big.data()},
                      .units = "CFS",
                      .type = "INST-VAL"},
                     status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(store(table(), kOther, small), 0);
    EXPECT_EQ(load(table(), kRecordCacheSeries), small);
    EXPECT_EQ(load(table(), kOther), small);
    auto loadBig = [&](std::int32_t* t) {
        std::vector<float> v(big.size(), 0.0f);
        std::string p = "/BASIN/BIG/FLOW//1HOUR/RUN1/";
        qor::kst::TsRetrieved got;
        qor::kst::ZRRTSX(t, p,
                         {.date = "01JAN1900",
                          .time = "0100",
                          .capacity = static_cast<std::int32_t>(v.size()),
                          .values = v.data(),
                          .quiet = true},
                         got);
        return v;
    };
    EXPECT_EQ(loadBig(table()), big);
    qor::kst::ZCLOSE(table());

    ASSERT_EQ(openAs(table(), file, "READ"), 0);
    EXPECT_EQ(load(table(), kRecordCacheSeries), small);
    EXPECT_EQ(load(table(), kOther), small);
    EXPECT_EQ(loadBig(table()), big);
}

} // namespace
