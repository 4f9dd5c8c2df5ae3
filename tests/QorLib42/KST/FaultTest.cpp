// The store under faults: failed and partial writes, kills at any write, a full disk, and the
// damage that such faults and other writers leave in a file.
#include "TimeSeriesTestSupport.h"

#include "QorLib42/KST/KstIrregular.h"
#include "QorLib42/KST/KstPaired.h"

#include "tests/QorLib42/KST/FullDisk.h"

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

class FaultTestBase : public TimeSeriesTest {
protected:
    void TearDown() override {
        files::armWriteFault({});
        TimeSeriesTest::TearDown();
    }
    void expectValues(const char* p, const std::vector<float>& want) {
        const ReadResult r = read(p, "01JAN2000", "0100", static_cast<std::int32_t>(want.size()));
        EXPECT_EQ(r.status, 0) << p;
        EXPECT_EQ(r.values, want) << p;
    }
};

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
            qor::kst::ZSRTSX(t,
                             {.path = kDuring,
                              .date = "01JAN2000",
                              .time = "0100",
                              .nvals = static_cast<std::int32_t>(v.size()),
                              .run = {.values = v.data()},
                              .units = "CFS",
                              .type = "INST-VAL"},
                             st);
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

// A process with the file to itself (exclusive access) stores several series, which reach
// the disk together when it closes, and is killed at any write of that write-out: the file
// opens, what was there before reads back exactly, and of the series of the session the file
// keeps the first few, each whole, and none after one that is missing.
TEST_F(FaultTest, AKillDuringTheExclusiveWriteOutKeepsTheSeriesInOrder) {
    const auto before = hourly(1);
    ASSERT_EQ(store(kBefore, "01JAN2000", "0100", before), 0);
    ASSERT_EQ(reopen(), 0);
    qor::kst::ZCLOSE(table());
    fs::copy_file(path("ts.kst"), path("clean.kst"));
    constexpr int kSeries = 5;
    auto seriesName = [](int k) { return "/BASIN/S" + std::to_string(k) + "/FLOW//1HOUR/RUN/"; };
    // Stores the session's series and closes; with a fault armed at write n the process ends
    // there. Returns the writes made.
    auto session = [&](std::int64_t n) {
        std::int32_t t[qor::kst::IFLTAB_SIZE] = {};
        std::int32_t st = 0;
        qor::kst::ZSET("EXCL", "ON", 0);
        qor::kst::ZOPEN(t, path("ts.kst"), st);
        files::armWriteFault(n > 0 ? files::WriteFault{files::WriteFault::Exit, n, 300, 42}
                                   : files::WriteFault{files::WriteFault::Fail, INT64_MAX, 0, 0});
        for (int k = 0; k < kSeries; ++k) {
            const auto v = hourly(10 + k);
            const std::string p = seriesName(k);
            qor::kst::ZSRTSX(t,
                             {.path = p,
                              .date = "01JAN2000",
                              .time = "0100",
                              .nvals = static_cast<std::int32_t>(v.size()),
                              .run = {.values = v.data()},
                              .units = "CFS",
                              .type = "INST-VAL"},
                             st);
        }
        qor::kst::ZCLOSE(t);
        const std::int64_t writes = files::writesSinceArmed();
        files::armWriteFault({});
        return writes;
    };
    const std::int64_t writes = session(0);
    ASSERT_GT(writes, 3);
    // A clean close leaves nothing of the intent log behind.
    const auto bytes = readBytes(path("ts.kst"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("KSTINTNT"), std::string::npos);
    EXPECT_EQ(bytes.size() % 512, 0u);
    ASSERT_EQ(open("ts.kst"), 0);
    for (int k = 0; k < kSeries; ++k)
        expectSeries(seriesName(k).c_str(), hourly(10 + k));
    qor::kst::ZCLOSE(table());
    for (std::int64_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE(testing::Message() << "killed at write " << n);
        fs::copy_file(path("clean.kst"), path("ts.kst"), fs::copy_options::overwrite_existing);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            session(n);
            _exit(0);
        }
        int wstatus = 0;
        ASSERT_EQ(waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        EXPECT_EQ(WEXITSTATUS(wstatus), 42);
        ASSERT_EQ(open("ts.kst"), 0);
        expectSeries(kBefore, before);
        bool missing = false;
        for (int k = 0; k < kSeries; ++k) {
            const auto want = hourly(10 + k);
            const ReadResult r = read(seriesName(k).c_str(), "01JAN2000", "0100",
                                      static_cast<std::int32_t>(want.size()));
            if (r.status == qor::kst::TS_NOT_FOUND) {
                missing = true;
                continue;
            }
            EXPECT_FALSE(missing) << "series " << k << " kept after an earlier one was lost";
            EXPECT_EQ(r.status, 0) << "series " << k;
            EXPECT_EQ(r.values, want) << "series " << k;
        }
        // Killed at its very last write, the write-out had reached the disk whole.
        if (n == writes) {
            EXPECT_FALSE(missing);
        }
        qor::kst::ZCLOSE(table());
        // The open replayed a complete log and took it off; a write-out that reached the disk
        // whole leaves a file of the clean session's size (the clock words in it differ).
        const auto replayed = readBytes(path("ts.kst"));
        EXPECT_EQ(std::string(replayed.begin(), replayed.end()).find("KSTINTNT"),
                  std::string::npos);
        if (!missing) {
            EXPECT_EQ(replayed.size(), bytes.size());
        }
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
    const int childStatus = full_disk::exitStatusWithFilesLimitedTo(size + 4096, [&]() -> int {
        std::int32_t t[qor::kst::IFLTAB_SIZE] = {};
        std::int32_t st = 0;
        qor::kst::ZOPEN(t, path("ts.kst"), st);
        std::vector<float> big(24 * 366 * 3);
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<float>(i);
        qor::kst::ZSRTSX(t,
                         {.path = kDuring,
                          .date = "01JAN2000",
                          .time = "0100",
                          .nvals = static_cast<std::int32_t>(big.size()),
                          .run = {.values = big.data()},
                          .units = "CFS",
                          .type = "INST-VAL"},
                         st);
        qor::kst::ZCLOSE(t);
        return st == 0 ? 0 : 3;
    });
    EXPECT_EQ(childStatus, 3) << "the store into a full disk must fail";
    ASSERT_EQ(open("ts.kst"), 0);
    expectSeries(kBefore, before);
    const ReadResult r = read(kDuring, "01JAN2000", "0100", 10);
    EXPECT_EQ(r.status, qor::kst::TS_NOT_FOUND);
}

} // namespace

namespace {

using namespace kst_test;

// Pathnames whose block pathnames (the D part filled in) would pass the longest pathname the
// store keeps: cut to the limit, two series would share one record. Both are refused and
// nothing is written.
TEST_F(TimeSeriesTest, PathnamesTooLongForTheirBlocksAreRefused) {
    const std::string head = "/A/" + std::string(364, 'B') + "/C//1HOUR/";
    const std::string one = head + "RUNONE/", two = head + "RUNTWO/";
    ASSERT_EQ(one.size(), 384u); // 393 with the date of a block
    const std::string fits = "/A/" + std::string(363, 'B') + "/C//1HOUR/RUNONE/";
    EXPECT_EQ(store(fits, "01JAN2000", "0100", {1, 2}), 0);
    const std::int32_t recordsBefore = inquire("NREC");
    EXPECT_EQ(store(one, "01JAN2000", "0100", {1, 2}), qor::kst::TS_BAD_PATH);
    EXPECT_EQ(store(two, "01JAN2000", "0100", {3, 4}), qor::kst::TS_BAD_PATH);
    EXPECT_EQ(inquire("NREC"), recordsBefore);

    const std::vector<std::int32_t> times{60, 120};
    const std::vector<float> values{1, 2};
    const std::string irregular = "/A/" + std::string(364, 'B') + "/C//IR-MONTH/RUNONE/";
    std::int32_t status = 0;
    qor::kst::ZSITSX(table(),
                     {.path = irregular,
                      .times = times.data(),
                      .nvalue = 2,
                      .baseDay = 36525,
                      .run = {.values = values.data()},
                      .units = "CFS",
                      .type = "INST-VAL"},
                     status);
    EXPECT_EQ(status, qor::kst::IRR_BAD_PATH);
    EXPECT_EQ(inquire("NREC"), recordsBefore);
}

} // namespace

namespace {

using namespace kst_test;

constexpr const char* kSeries = "/BASIN/LOC/FLOW//1HOUR/RUN/";

// Three months of hourly values ending in missing ones: three blocks, one after another.
std::vector<float> threeMonths() {
    std::vector<float> v(24 * (31 + 29 + 31));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(i) + 0.5f;
    std::fill(v.end() - 30, v.end(), qor::KST_MISSING);
    return v;
}

class DamageTest : public TimeSeriesTest {
protected:
    // File address of word k of a block's information block, and of its last data word.
    std::int64_t infoAddress(const std::string& block) {
        std::int32_t nh = 0, nd = 0, st = 0;
        qor::kst::ZRDINF(table(), block, nh, nd, st);
        EXPECT_EQ(st, 0) << block;
        return W(table(), 106); // the information block's address
    }
    std::int64_t lastDataWord(const std::string& block) {
        infoAddress(block);
        return infoAt(qor::kst::INFO_DATA_ADDR) + infoAt(qor::kst::INFO_NDATA) - 1;
    }
    void patchWord(std::int64_t address, std::int32_t value) {
        std::fstream f(path("ts.kst"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(((address - 1) / 127) * 512 + ((address - 1) % 127) * 4));
        f.write(reinterpret_cast<const char*>(&value), 4);
    }
};

// The file's last 512-byte slot is missing (a copy cut short): the block whose data it held
// is reported as damaged, not read as zeros.
TEST_F(DamageTest, AMissingLastSlotIsAReadErrorNotZeros) {
    const auto v = threeMonths();
    ASSERT_EQ(store(kSeries, "01JAN2000", "0100", v), 0);
    const std::int64_t last = lastDataWord("/BASIN/LOC/FLOW/01MAR2000/1HOUR/RUN/");
    qor::kst::ZCLOSE(table());
    fs::resize_file(path("ts.kst"), static_cast<std::uintmax_t>((last - 1) / 127) * 512);
    ASSERT_EQ(open("ts.kst"), 0);
    const ReadResult jan = read(kSeries, "01JAN2000", "0100", 24 * 31);
    EXPECT_EQ(jan.status, 0);
    EXPECT_EQ(jan.values, std::vector<float>(v.begin(), v.begin() + 24 * 31));
    const ReadResult all = read(kSeries, "01JAN2000", "0100", static_cast<std::int32_t>(v.size()));
    EXPECT_EQ(all.status, qor::kst::KST_DAMAGED);
    EXPECT_TRUE(all.values.empty());
}

// An information block whose counts claim INT32_MAX values or words: the block is refused as
// damage, and its neighbours still read back exactly.
TEST_F(DamageTest, ABlockClaimingTooManyValuesIsDamageAndSparesItsNeighbours) {
    const auto v = threeMonths();
    for (const int word : {qor::kst::INFO_LOGICAL, qor::kst::INFO_NDATA}) {
        SCOPED_TRACE(word);
        ASSERT_EQ(store(kSeries, "01JAN2000", "0100", v), 0);
        const std::int64_t info = infoAddress("/BASIN/LOC/FLOW/01FEB2000/1HOUR/RUN/");
        const auto n = static_cast<std::int64_t>((std::string(kSeries).size() + 9 - 1) / 4 + 1);
        qor::kst::ZCLOSE(table());
        patchWord(info + n + word - 1, INT32_MAX);
        ASSERT_EQ(open("ts.kst"), 0);
        const ReadResult jan = read(kSeries, "01JAN2000", "0100", 24 * 31);
        EXPECT_EQ(jan.status, 0);
        EXPECT_EQ(jan.values, std::vector<float>(v.begin(), v.begin() + 24 * 31));
        const ReadResult mar = read(kSeries, "01MAR2000", "0100", 24 * 31);
        EXPECT_EQ(mar.status, qor::kst::TS_SOME_MISSING);
        EXPECT_EQ(mar.values, std::vector<float>(v.end() - 24 * 31, v.end()));
        const ReadResult all =
            read(kSeries, "01JAN2000", "0100", static_cast<std::int32_t>(v.size()));
        EXPECT_EQ(all.status, qor::kst::KST_DAMAGED);
        qor::kst::ZCLOSE(table());
        fs::remove(path("ts.kst"));
        ASSERT_EQ(open("ts.kst"), 0);
    }
}

} // namespace

namespace {

using namespace kst_test;

// A block deleted and then stored again through the series store: the store is a locked
// update, so the old entry is marked as renewed (status 4, 14 for a long pathname), as the
// record writer marks it.
TEST_F(TimeSeriesTest, AStoreAfterADeleteRenewsTheOldEntry) {
    const std::string shortName = "/A/B/FLOW//1HOUR/F/";
    const std::string longName = "/A/B/" + std::string(70, 'C') + "//1HOUR/F/";
    for (const auto& [series, renewed] : {std::pair{shortName, 4}, std::pair{longName, 14}}) {
        SCOPED_TRACE(series);
        ASSERT_EQ(store(series, "01JAN2000", "0100", {1, 2, 3}), 0);
        std::string block = series;
        block.insert(block.find("//") + 1, "01JAN2000");
        bool found = false;
        qor::kst::ZDELET(table(), block, static_cast<std::int32_t>(block.size()), found);
        ASSERT_TRUE(found);
        const std::int32_t entry =
            qor::kst::detail::S().binAddress + qor::kst::detail::S().entryPos - 1;
        ASSERT_EQ(store(series, "01JAN2000", "0100", {4, 5, 6}), 0);
        std::int32_t status = 0;
        ASSERT_TRUE(qor::kst::ZGTREC(table(), &status, 1, entry, 0));
        EXPECT_EQ(status, renewed);
        EXPECT_EQ(read(series, "01JAN2000", "0100", 3).values, (std::vector<float>{4, 5, 6}));
    }
}

} // namespace

namespace {

using namespace kst_test;

// Doubles of irregular series (type 115) and paired data (205) lie in a file as the file's own
// machine lays them down: a big-endian file holds 0.25 as 3F D0 00 .. 00, a little-endian one
// as 00 .. 00 D0 3F, and each reads back 0.25 here.
TEST_F(KstTest, DoublesOfIrregularAndPairedDataKeepTheFilesByteOrder) {
    const unsigned char big[8] = {0x3F, 0xD0, 0, 0, 0, 0, 0, 0};
    const unsigned char little[8] = {0, 0, 0, 0, 0, 0, 0xD0, 0x3F};
    for (const bool bigEndian : {true, false}) {
        SCOPED_TRACE(bigEndian ? "big-endian file" : "little-endian file");
        const std::string name = bigEndian ? "be.kst" : "le.kst";
        if (bigEndian)
            saveEmptyBigEndianFile(path(name));
        ASSERT_EQ(open(name), 0);
        ASSERT_EQ(W(table(), 4) != 0, bigEndian);

        const std::string irr = "/A/B/STAGE/01JAN2000/IR-MONTH/F/";
        const std::vector<std::int32_t> times{60};
        const std::vector<double> value{0.25};
        qor::kst::IrrStore s;
        s.path = irr, s.times = times.data(), s.nvalue = 1, s.baseDay = 36525;
        s.run.doubles = value.data(), s.run.isDouble = true, s.userHeaderWords = 0;
        std::int32_t status = -1;
        qor::kst::ZSITSI(table(), s, status);
        ASSERT_EQ(status, 0);
        const std::string pd = "/A/B/STAGE-FLOW///F/";
        const std::vector<double> table2{0.25, 0.5};
        qor::kst::PdStore p;
        p.path = pd, p.nord = 1, p.ncurve = 1, p.doubles = table2.data(), p.isDouble = true;
        qor::kst::ZSPDI(table(), p, status);
        ASSERT_EQ(status, 0);

        auto dataAddress = [&](const std::string& record) {
            std::int32_t nh = 0, nd = 0, st = 0;
            qor::kst::ZRDINF(table(), record, nh, nd, st);
            EXPECT_EQ(st, 0);
            return static_cast<std::int64_t>(infoAt(qor::kst::INFO_DATA_ADDR));
        };
        const std::int64_t irrDouble = dataAddress(irr) + 1; // after the element's time
        const std::int64_t pdDouble = dataAddress(pd);
        qor::kst::ZCLOSE(table());
        const auto bytes = readBytes(path(name));
        for (const std::int64_t address : {irrDouble, pdDouble}) {
            const auto off =
                static_cast<std::size_t>(((address - 1) / 127) * 512 + ((address - 1) % 127) * 4);
            ASSERT_LE(off + 8, bytes.size());
            EXPECT_EQ(std::memcmp(&bytes[off], bigEndian ? big : little, 8), 0) << address;
        }

        ASSERT_EQ(open(name), 0);
        std::vector<std::int32_t> t(4);
        std::vector<double> d(4, 0.0);
        qor::kst::IrrRetrieve q;
        q.path = irr, q.startDay = 36525, q.startMinutes = 0, q.endDay = 36530;
        q.endMinutes = 0, q.times = t.data(), q.doubles = d.data(), q.isDouble = true;
        q.capacity = 4;
        qor::kst::IrrRetrieved r;
        qor::kst::ZRITSI(table(), q, r);
        ASSERT_EQ(r.nvalue, 1);
        EXPECT_EQ(d[0], 0.25);
        std::vector<double> pdv(2, 0.0);
        qor::kst::PdRetrieve pr;
        pr.path = pd, pr.doubles = pdv.data(), pr.isDouble = true, pr.capacity = 2;
        qor::kst::PdTable got;
        qor::kst::ZRPDI(table(), pr, got);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(pdv, table2);
        qor::kst::ZCLOSE(table());
    }
}

} // namespace

namespace {

using namespace kst_test;

// A writer killed at any write while it creates a new file: the file is not there at all, or
// it is there whole (it opens, and a store into it reads back).
TEST_F(KstTest, ANewFileAppearsWholeOrNotAtAll) {
    plat::files::armWriteFault({plat::files::WriteFault::Fail, INT64_MAX, 0, 0});
    ASSERT_EQ(open("count.kst"), 0);
    qor::kst::ZCLOSE(table());
    const std::int64_t writes = plat::files::writesSinceArmed();
    plat::files::armWriteFault({});
    ASSERT_GE(writes, 2);
    for (std::int64_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE(testing::Message() << "killed at write " << n);
        fs::remove(path("new.kst"));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plat::files::armWriteFault({plat::files::WriteFault::Exit, n, 100, 42});
            std::int32_t t[qor::kst::IFLTAB_SIZE] = {};
            std::int32_t st = 0;
            qor::kst::ZOPEN(t, path("new.kst"), st);
            qor::kst::ZCLOSE(t);
            _exit(0);
        }
        int wstatus = 0;
        ASSERT_EQ(waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        if (!fs::exists(path("new.kst")))
            continue;
        ASSERT_EQ(open("new.kst"), 0);
        const std::vector<float> v{1, 2, 3};
        std::int32_t status = -1;
        qor::kst::ZSRTSX(table(),
                         {.path = "/A/B/C//1HOUR/F/",
                          .date = "01JAN2000",
                          .time = "0100",
                          .nvals = 3,
                          .run = {.values = v.data()},
                          .units = "CFS",
                          .type = "INST-VAL"},
                         status);
        EXPECT_EQ(status, 0);
        std::vector<float> back(3);
        std::string p = "/A/B/C//1HOUR/F/";
        qor::kst::TsRetrieved got;
        qor::kst::ZRRTSX(
            table(), p, {.date = "01JAN2000", .time = "0100", .capacity = 3, .values = back.data()},
            got);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(back, v);
        qor::kst::ZCLOSE(table());
    }
}

} // namespace

namespace {

using namespace kst_test;

// Near 2^31 words (8 GiB, made here as a sparse file) the next free word cannot pass the
// largest address: a store that would pass it is refused with KST_FILE_FULL before it writes,
// the file opens again and what it held reads back exactly. With the word at INT32_MAX
// itself nothing is stored either.
TEST_F(TimeSeriesTest, AStorePastTheLargestAddressIsRefused) {
    const std::vector<float> before{1, 2, 3, 4};
    ASSERT_EQ(store("/A/B/BEFORE//1HOUR/F/", "01JAN2000", "0100", before), 0);
    qor::kst::ZCLOSE(table());
    for (const std::int32_t nextFree : {INT32_MAX - 400, INT32_MAX}) {
        SCOPED_TRACE(nextFree);
        {
            std::fstream f(path("ts.kst"), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(20); // file word 6: the next free word
            f.write(reinterpret_cast<const char*>(&nextFree), 4);
        }
        // The file reaches the word before its next free word, as a sound file does.
        fs::resize_file(path("ts.kst"),
                        (static_cast<std::uintmax_t>(nextFree - 2) / 127 + 1) * 512);
        ASSERT_EQ(open("ts.kst"), 0);
        const std::int32_t records = inquire("NREC");
        std::vector<float> during(24 * 31, 5.0f);
        for (std::size_t i = 0; i < during.size(); ++i)
            during[i] = static_cast<float>(i);
        EXPECT_EQ(store("/A/B/DURING//1HOUR/F/", "01JAN2000", "0100", during),
                  qor::kst::KST_FILE_FULL);
        EXPECT_EQ(inquire("NREC"), records);
        EXPECT_EQ(read("/A/B/BEFORE//1HOUR/F/", "01JAN2000", "0100", 4).values, before);
        qor::kst::ZCLOSE(table());
        ASSERT_EQ(open("ts.kst"), 0);
        const ReadResult r = read("/A/B/BEFORE//1HOUR/F/", "01JAN2000", "0100", 4);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.values, before);
        EXPECT_EQ(read("/A/B/DURING//1HOUR/F/", "01JAN2000", "0100", 4).status,
                  qor::kst::TS_NOT_FOUND);
        qor::kst::ZCLOSE(table());
    }
    fs::remove(path("ts.kst")); // give the sparse file's space back at once
}

} // namespace

namespace {

using namespace kst_test;

void writeTwoWordRecord(std::int32_t *t, const std::string &p) {
    const std::int32_t data[2] = {7, 8};
    const std::int32_t status =
        qor::kst::writeRecord(
            t, {.path = p, .data = data, .areas = {.ndata = 2}, .stamp = {.type = 300}})
            .status;
    ASSERT_EQ(status, 0) << p;
}

// The layout details of the file: the longest chain (file word 41) counts the continuation
// mark of a full bin as an entry; the word that ends a pathname or a 7-character date holds
// blanks; the mark of unwritten space (-9630) lies only at or past the next free word.
TEST_F(KstTest, FileLayoutDetails) {
    ASSERT_EQ(open("layout.kst"), 0);
    const std::int32_t hashSize = PW(table(), 15);
    // Ten pathnames of 16 characters (entries of 15 words) in one chain: eight fill the first
    // bin, the ninth starts a second one behind a continuation mark.
    std::vector<std::string> chain;
    std::int32_t wanted = -1;
    for (int i = 0; chain.size() < 10 && i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/A/B/C/D/E/%05d/", i);
        std::int32_t hash = 0;
        qor::kst::ZHASH(name, 16, hashSize, hash);
        if (wanted < 0)
            wanted = hash;
        if (hash == wanted)
            chain.emplace_back(name);
    }
    ASSERT_EQ(chain.size(), 10u);
    for (const auto& p : chain)
        writeTwoWordRecord(table(), p);
    // The tenth look-up passed eight entries, the mark and the ninth entry.
    EXPECT_EQ(PW(table(), 41), 10);

    writeTwoWordRecord(table(),
                       "/A/B/C/D/E/FIVE/X/"); // 18 characters: the last word holds 2 blanks
    std::int32_t nh = 0, nd = 0, st = 0;
    qor::kst::ZRDINF(table(), "/A/B/C/D/E/FIVE/X/", nh, nd, st);
    const std::int64_t info = W(table(), 106);
    const std::int32_t nextFree = PW(table(), 6);
    qor::kst::ZCLOSE(table());
    const auto bytes = readBytes(path("layout.kst"));
    EXPECT_EQ(fileText(bytes, info + 3, 20), "/A/B/C/D/E/FIVE/X/  ");
    EXPECT_EQ(fileText(bytes, 8, 8).substr(7), " ") << "creation date";
    EXPECT_EQ(fileText(bytes, 10, 8).substr(7), " ") << "last write date";
    for (std::int64_t a = 1; a < nextFree; ++a)
        EXPECT_NE(fileWord(bytes, a), -9630) << "address " << a;
}

} // namespace

namespace {

using namespace kst_test;
namespace files = plat::files;

std::vector<float> series(int seed, std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(seed * 1000 + static_cast<int>(i % 997)) + 0.25f;
    return v;
}

std::string seriesName(int k) { return "/BASIN/S" + std::to_string(k) + "/FLOW//1HOUR/RUN/"; }

// A process with the file to itself (exclusive access) stores series while the disk fills up
// (its file-size limit, SIGXFSZ ignored). Its stores keep their records back until the journal
// is full and at the close: a store during or after a failed write-out fails, and a series
// that is not in the file afterwards was reported, by its store or by the close.
TEST_F(FaultTest, AFullDiskInExclusiveModeFailsTheStoresOrTheClose) {
    constexpr int kCount = 60;
    const std::size_t values = 24 * 731; // two years: the journal fills once in the session
    const auto before = hourly(1);
    ASSERT_EQ(store(kBefore, "01JAN2000", "0100", before), 0);
    qor::kst::ZCLOSE(table());
    fs::copy_file(path("ts.kst"), path("clean.kst"));
    const auto size = static_cast<rlim_t>(fs::file_size(path("ts.kst")));
    // The bytes the session adds when nothing fails: the disk fills up during the session, or
    // only at the close (past the journal's write-out in the session).
    rlim_t grown = 0;
    for (const int when : {0, 1, 2}) {
        const rlim_t room = when == 0 ? RLIM_INFINITY : when == 1 ? rlim_t{256} << 10 : grown - (32 << 10);
        SCOPED_TRACE(testing::Message() << "room " << room);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{when == 0 ? RLIM_INFINITY : size + room, when == 0 ? RLIM_INFINITY : size + room};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::int32_t t[qor::kst::IFLTAB_SIZE] = {};
            std::int32_t st = 0;
            qor::kst::ZSET("EXCL", "ON", 0);
            qor::kst::ZOPEN(t, path("ts.kst"), st);
            std::ofstream out(path("statuses"));
            for (int k = 0; k < kCount; ++k) {
                const auto v = series(10 + k, values);
                const std::string p = seriesName(k);
                qor::kst::ZSRTSX(t,
                                 {.path = p,
                                  .date = "01JAN2000",
                                  .time = "0100",
                                  .nvals = static_cast<std::int32_t>(v.size()),
                                  .run = {.values = v.data()},
                                  .units = "CFS",
                                  .type = "INST-VAL"},
                                 st);
                out << st << '\n';
            }
            out << qor::kst::ZCLOSE(t) << '\n';
            out.close();
            _exit(0);
        }
        int wstatus = 0;
        ASSERT_EQ(waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        std::ifstream in(path("statuses"));
        std::vector<std::int32_t> status(kCount);
        std::int32_t closeStatus = -99;
        for (auto& s : status)
            in >> s;
        in >> closeStatus;
        ASSERT_TRUE(in) << "the child wrote every status";
        if (when == 0) {
            EXPECT_EQ(std::count(status.begin(), status.end(), 0), kCount);
            EXPECT_EQ(closeStatus, 0);
            grown = static_cast<rlim_t>(fs::file_size(path("ts.kst"))) - size;
            ASSERT_GT(grown, rlim_t{4} << 20);
            fs::copy_file(path("clean.kst"), path("ts.kst"), fs::copy_options::overwrite_existing);
            continue;
        }
        ASSERT_EQ(open("ts.kst"), 0);
        expectSeries(kBefore, before);
        int lost = 0, failed = -1;
        for (int k = 0; k < kCount; ++k) {
            if (status[k] != 0 && failed < 0)
                failed = k;
            if (failed >= 0) {
                EXPECT_NE(status[k], 0) << "store " << k << " after the failed store " << failed;
            }
            const auto want = series(10 + k, values);
            const ReadResult r =
                read(seriesName(k), "01JAN2000", "0100", static_cast<std::int32_t>(want.size()));
            if (r.status == 0 && r.values == want)
                continue;
            ++lost;
            if (status[k] == 0) {
                EXPECT_NE(closeStatus, 0) << "series " << k << " is lost and nothing said so";
            }
        }
        EXPECT_GT(lost, 0) << "the disk must fill up";
        if (when == 1) {
            EXPECT_GE(failed, 0) << "the write-out of the full journal fails its store";
        } else {
            EXPECT_NE(closeStatus, 0) << "the write-out of the close fails";
        }
        qor::kst::ZCLOSE(table());
        fs::copy_file(path("clean.kst"), path("ts.kst"), fs::copy_options::overwrite_existing);
    }
}

} // namespace

namespace {

using namespace kst_test;
namespace files = plat::files;

constexpr const char* kCoded = "/BASIN/CODED/FLOW//1HOUR/RUN/";
constexpr const char* kJanuary = "/BASIN/CODED/FLOW/01JAN2000/1HOUR/RUN/";

// Two months of hourly steps that repeat (repeat flags pay off), but for three values of
// January that stand alone; a later store changes those three.
std::vector<float> steps(float odd) {
    std::vector<float> v(24 * 60);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(i / 30);
    for (std::size_t i = 100; i < 103; ++i)
        v[i] = odd + static_cast<float>(i);
    return v;
}

class TornWriteTest : public FaultTestBase {
protected:
    std::int32_t storeCoded(const std::vector<float>& v, const char* date, const char* time) {
        std::int32_t status = -99;
        qor::kst::TsStore r;
        r.path = kCoded, r.date = date, r.time = time;
        r.nvals = static_cast<std::int32_t>(v.size());
        r.run.values = v.data();
        r.units = "CFS", r.type = "INST-VAL";
        r.compression.scheme = 1;
        qor::kst::ZSRTSX(table(), r, status);
        return status;
    }
    std::int64_t infoAddress(const char* block) {
        std::int32_t nh = 0, nd = 0, st = 0;
        qor::kst::ZRDINF(table(), block, nh, nd, st);
        EXPECT_EQ(st, 0);
        return qor::kst::detail::S().infoValid ? W(table(), 106) : -1;
    }
};

// A later store changes three values of a block of compressed values that the file already
// holds; the block is rewritten where it lies. Each write that rewrites it is torn at every
// byte (the bytes before reach the disk, then the power goes): the file then reads as before
// the store or as after it, never wrong with status 0.
TEST_F(TornWriteTest, ATornRewriteOfFinishedValuesNeverReadsWrong) {
    const auto before = steps(1000), changed = steps(2000);
    const std::vector<float> after = [&] {
        auto v = before;
        std::copy(changed.begin() + 100, changed.begin() + 103, v.begin() + 100);
        return v;
    }();
    const std::vector<float> three(changed.begin() + 100, changed.begin() + 103);
    ASSERT_EQ(storeCoded(before, "01JAN2000", "0100"), 0);
    ASSERT_EQ(record(kJanuary).scheme, 1);
    const std::int64_t info = infoAddress(kJanuary);
    const std::int64_t data = infoAt(qor::kst::INFO_DATA_ADDR);
    qor::kst::ZCLOSE(table());
    fs::copy_file(path("ts.kst"), path("clean.kst"));
    const auto oldSize = static_cast<std::int64_t>(fs::file_size(path("ts.kst")));

    // The writes of the later store: those that rewrite the block's data where it lies.
    ASSERT_EQ(open("ts.kst"), 0);
    files::armWriteFault({files::WriteFault::Fail, INT64_MAX, 0, 0});
    ASSERT_EQ(storeCoded(three, "05JAN2000", "0500"), 0);
    ASSERT_EQ(qor::kst::ZCLOSE(table()), 0);
    const auto seen = files::writesSeenSinceArmed();
    files::armWriteFault({});
    ASSERT_EQ(open("ts.kst"), 0);
    ASSERT_EQ(infoAddress(kJanuary), info) << "the block is rewritten in place";
    expectValues(kCoded, after);
    qor::kst::ZCLOSE(table());
    const std::int64_t dataByte = (data - 1) / 127 * 512 + (data - 1) % 127 * 4;
    std::vector<std::int64_t> rewrites;
    for (std::size_t n = 0; n < seen.size(); ++n)
        if (seen[n].offset >= 0 && seen[n].offset <= dataByte &&
            dataByte < seen[n].offset + seen[n].count && seen[n].offset < oldSize)
            rewrites.push_back(static_cast<std::int64_t>(n) + 1);
    ASSERT_FALSE(rewrites.empty());
    // A tear after a byte that the write leaves as it was gives the file of the tear before
    // it: only the tears that make a file of their own are made.
    const auto oldBytes = readBytes(path("clean.kst")), newBytes = readBytes(path("ts.kst"));

    for (const std::int64_t n : rewrites) {
        const std::int64_t offset = seen[static_cast<std::size_t>(n - 1)].offset;
        const std::int32_t bytes = seen[static_cast<std::size_t>(n - 1)].count;
        ASSERT_LE(offset + bytes, static_cast<std::int64_t>(newBytes.size()));
        for (std::int32_t at = 0; at < bytes; ++at) {
            const auto last = static_cast<std::size_t>(offset + at - 1);
            if (at > 0 && last < oldBytes.size() && oldBytes[last] == newBytes[last])
                continue;
            SCOPED_TRACE(testing::Message() << "write " << n << " torn at byte " << at);
            fs::copy_file(path("clean.kst"), path("ts.kst"), fs::copy_options::overwrite_existing);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (open("ts.kst") == 0) {
                    files::armWriteFault({files::WriteFault::Exit, n, at, 42});
                    storeCoded(three, "05JAN2000", "0500");
                }
                _exit(0);
            }
            int wstatus = 0;
            ASSERT_EQ(waitpid(child, &wstatus, 0), child);
            ASSERT_TRUE(WIFEXITED(wstatus));
            EXPECT_EQ(WEXITSTATUS(wstatus), 42);
            ASSERT_EQ(open("ts.kst"), 0);
            const ReadResult r =
                read(kCoded, "01JAN2000", "0100", static_cast<std::int32_t>(before.size()));
            if (r.status == 0 && r.values != before && r.values != after) {
                std::size_t wrong = 0;
                for (std::size_t i = 0; i < before.size(); ++i)
                    wrong += r.values[i] != before[i] && r.values[i] != after[i];
                ADD_FAILURE() << wrong << " values read wrong with status 0";
            }
            EXPECT_TRUE(r.status == 0 || r.status >= 10) << r.status;
            qor::kst::ZCLOSE(table());
            if (HasFailure())
                return;
        }
    }
}

} // namespace

namespace {

using namespace kst_test;

// Near the largest address (a sparse file of 8 GiB) a store of three monthly blocks whose
// third would pass it is refused as a whole: the file holds none of its blocks and does not
// grow, also when the same session (exclusive access) stored a series before it, which stays.
TEST_F(TimeSeriesTest, AStoreRefusedAtTheLargestAddressLeavesNothing) {
    const std::vector<float> before{1, 2, 3, 4}, earlier{5, 6, 7};
    std::vector<float> during(24 * (31 + 29 + 31));
    for (std::size_t i = 0; i < during.size(); ++i)
        during[i] = static_cast<float>(i) + 0.5f;
    ASSERT_EQ(store("/A/B/BEFORE//1HOUR/F/", "01JAN2000", "0100", before), 0);
    qor::kst::ZCLOSE(table());
    // Room for two of the blocks (about 800 words each), not for the third.
    const std::int32_t nextFree = INT32_MAX - 127 - 2000;
    {
        std::fstream f(path("ts.kst"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(20); // file word 6: the next free word
        f.write(reinterpret_cast<const char*>(&nextFree), 4);
    }
    // The file reaches the word before its next free word, as a sound file does.
    fs::resize_file(path("ts.kst"), (static_cast<std::uintmax_t>(nextFree - 2) / 127 + 1) * 512);
    const auto size = fs::file_size(path("ts.kst"));
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive access" : "single user");
        if (exclusive)
            qor::kst::ZSET("EXCL", "ON", 0);
        ASSERT_EQ(open("ts.kst"), 0);
        if (exclusive) {
            ASSERT_EQ(store("/A/B/EARLIER//1HOUR/F/", "01JAN2000", "0100", earlier), 0);
        }
        const std::int32_t records = inquire("NREC");
        const std::int32_t next = PW(table(), 6);
        EXPECT_EQ(store("/A/B/DURING//1HOUR/F/", "01JAN2000", "0100", during),
                  qor::kst::KST_FILE_FULL);
        EXPECT_EQ(inquire("NREC"), records);
        EXPECT_EQ(PW(table(), 6), next);
        EXPECT_EQ(read("/A/B/DURING//1HOUR/F/", "01JAN2000", "0100", 4).status,
                  qor::kst::TS_NOT_FOUND);
        // The file takes what fits after the refusal.
        if (exclusive) {
            EXPECT_EQ(store("/A/B/AFTER//1HOUR/F/", "01JAN2000", "0100", earlier), 0);
        }
        EXPECT_EQ(qor::kst::ZCLOSE(table()), 0);
        ASSERT_EQ(open("ts.kst"), 0);
        EXPECT_EQ(read("/A/B/BEFORE//1HOUR/F/", "01JAN2000", "0100", 4).values, before);
        if (exclusive) {
            EXPECT_EQ(read("/A/B/EARLIER//1HOUR/F/", "01JAN2000", "0100", 3).values, earlier);
            EXPECT_EQ(read("/A/B/AFTER//1HOUR/F/", "01JAN2000", "0100", 3).values, earlier);
        } else {
            EXPECT_EQ(fs::file_size(path("ts.kst")), size);
        }
        for (const char* month : {"01JAN2000", "01FEB2000", "01MAR2000"})
            EXPECT_EQ(read("/A/B/DURING//1HOUR/F/", month, "0100", 4).status,
                      qor::kst::TS_NOT_FOUND)
                << month;
        qor::kst::ZCLOSE(table());
    }
    fs::remove(path("ts.kst")); // give the sparse file's space back at once
}

} // namespace
