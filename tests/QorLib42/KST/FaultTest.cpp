// The store under faults: failed and partial writes, kills at any write, a full disk, and the
// damage that such faults and other writers leave in a file.
#include "TimeSeriesTestSupport.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kst_test;
namespace files = plat::files;

constexpr const char* kBefore = "/BASIN/BEFORE/FLOW//1HOUR/RUN/";
constexpr const char* kDuring = "/BASIN/DURING/FLOW//1HOUR/RUN/";

// Two months of hourly values that do not repeat: every block is plain data of its own.
std::vector<float> hourly(int seed) {
    std::vector<float> v(24 * 59);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(seed * 1000 + static_cast<int>(i % 997)) + 0.25f;
    return v;
}

class FaultTest : public TimeSeriesTest {
protected:
    void TearDown() override {
        files::armWriteFault({});
        TimeSeriesTest::TearDown();
    }
    // Closes and opens the file again, as the next program to use it would.
    std::int32_t reopen() {
        qor::kst::ZCLOSE(table());
        return open("ts.kst");
    }
    void expectSeries(const char* p, const std::vector<float>& want) {
        const ReadResult r = read(p, "01JAN2000", "0100", static_cast<std::int32_t>(want.size()));
        EXPECT_EQ(r.status, 0) << p;
        EXPECT_EQ(r.values, want) << p;
    }
    // A series stored under a fault is there whole or not at all.
    void expectWholeOrAbsent(const char* p, const std::vector<float>& want) {
        const ReadResult r = read(p, "01JAN2000", "0100", static_cast<std::int32_t>(want.size()));
        if (r.status == 0)
            EXPECT_EQ(r.values, want) << p;
        else
            EXPECT_EQ(r.status, qor::kst::TS_NOT_FOUND) << p;
    }
    // A series whose store was cut off by a kill: each of its blocks is there whole or not at
    // all, and nothing reads back wrong.
    void expectBlocksWholeOrAbsent(const char* p, const std::vector<float>& want) {
        const ReadResult r = read(p, "01JAN2000", "0100", static_cast<std::int32_t>(want.size()));
        EXPECT_TRUE(r.status == 0 || r.status == qor::kst::TS_BLOCK_ABSENT ||
                    r.status == qor::kst::TS_NOT_FOUND)
            << r.status;
        if (r.status == qor::kst::TS_NOT_FOUND)
            return;
        ASSERT_EQ(r.values.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            if (r.values[i] != want[i] && r.values[i] != qor::kst::TS_NO_BLOCK)
                ADD_FAILURE() << p << " value " << i << " reads " << r.values[i];
    }
    // Writes that storing one series and closing the file make.
    std::int64_t writesOfStoreAndClose() {
        files::armWriteFault({files::WriteFault::Fail, INT64_MAX, 0, 0});
        EXPECT_EQ(store(kDuring, "01JAN2000", "0100", hourly(2)), 0);
        qor::kst::ZCLOSE(table());
        const std::int64_t n = files::writesSinceArmed();
        files::armWriteFault({});
        return n;
    }
};

// Every write of a store, failed outright or cut short as a full disk cuts it: the store
// reports the failure, the file opens again, what was stored before reads back exactly and
// the failed series is absent rather than wrong.
TEST_F(FaultTest, AFailedWriteFailsTheStoreAndDamagesNothing) {
    const auto before = hourly(1), during = hourly(2);
    ASSERT_EQ(store(kBefore, "01JAN2000", "0100", before), 0);
    ASSERT_EQ(reopen(), 0);
    fs::copy_file(path("ts.kst"), path("clean.kst"));
    const std::int64_t writes = writesOfStoreAndClose();
    ASSERT_GT(writes, 2);
    for (const auto kind : {files::WriteFault::Fail, files::WriteFault::Partial}) {
        for (std::int64_t n = 1; n <= writes; ++n) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", write " << n);
            fs::copy_file(path("clean.kst"), path("ts.kst"), fs::copy_options::overwrite_existing);
            ASSERT_EQ(open("ts.kst"), 0);
            files::armWriteFault({kind, n, 700, 0});
            const std::int32_t status = store(kDuring, "01JAN2000", "0100", during);
            const bool failedInStore = files::writesSinceArmed() >= n;
            EXPECT_EQ(status != 0, failedInStore);
            qor::kst::ZCLOSE(table());
            files::armWriteFault({});
            ASSERT_EQ(open("ts.kst"), 0);
            expectSeries(kBefore, before);
            if (status == 0 && failedInStore)
                ADD_FAILURE() << "a store returned 0 although a write of it failed";
            expectWholeOrAbsent(kDuring, during);
            qor::kst::ZCLOSE(table());
        }
    }
}

// A process killed at any write of a store (the Nth write moves part of its bytes, then the
// process ends): the file opens and what was finished before reads back exactly.
TEST_F(FaultTest, AWriterKilledAtAnyWriteLeavesAReadableFile) {
    const auto before = hourly(1), during = hourly(2);
    ASSERT_EQ(store(kBefore, "01JAN2000", "0100", before), 0);
    ASSERT_EQ(reopen(), 0);
    fs::copy_file(path("ts.kst"), path("clean.kst"));
    const std::int64_t writes = writesOfStoreAndClose();
    for (std::int64_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE(testing::Message() << "killed at write " << n);
        fs::copy_file(path("clean.kst"), path("ts.kst"), fs::copy_options::overwrite_existing);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::int32_t t[qor::kst::IFLTAB_SIZE] = {};
            std::int32_t st = 0;
            qor::kst::ZOPEN(t, path("ts.kst"), st);
            files::armWriteFault({files::WriteFault::Exit, n, 300, 42});
            const auto v = hourly(2);
            qor::kst::ZSRTS(t, kDuring, "01JAN2000", "0100", static_cast<std::int32_t>(v.size()),
                            v.data(), "CFS", "INST-VAL", 0, st);
            qor::kst::ZCLOSE(t);
            _exit(0);
        }
        int wstatus = 0;
        ASSERT_EQ(waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(WEXITSTATUS(wstatus), 42);
        ASSERT_EQ(open("ts.kst"), 0);
        expectSeries(kBefore, before);
        expectBlocksWholeOrAbsent(kDuring, during);
        qor::kst::ZCLOSE(table());
    }
}

// A full disk as the system gives it: the process's file-size limit is reached (with SIGXFSZ
// ignored, the write fails with EFBIG). The store fails and the file stays readable.
TEST_F(FaultTest, AFullDiskFailsTheStore) {
    const auto before = hourly(1);
    ASSERT_EQ(store(kBefore, "01JAN2000", "0100", before), 0);
    ASSERT_EQ(reopen(), 0);
    qor::kst::ZCLOSE(table());
    const auto size = static_cast<rlim_t>(fs::file_size(path("ts.kst")));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{size + 4096, size + 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::int32_t t[qor::kst::IFLTAB_SIZE] = {};
        std::int32_t st = 0;
        qor::kst::ZOPEN(t, path("ts.kst"), st);
        std::vector<float> big(24 * 366 * 3);
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<float>(i);
        qor::kst::ZSRTS(t, kDuring, "01JAN2000", "0100", static_cast<std::int32_t>(big.size()),
                        big.data(), "CFS", "INST-VAL", 0, st);
        qor::kst::ZCLOSE(t);
        _exit(st == 0 ? 0 : 3);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 3) << "the store into a full disk must fail";
    ASSERT_EQ(open("ts.kst"), 0);
    expectSeries(kBefore, before);
    const ReadResult r = read(kDuring, "01JAN2000", "0100", 10);
    EXPECT_EQ(r.status, qor::kst::TS_NOT_FOUND);
}

} // namespace
