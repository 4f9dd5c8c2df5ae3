// The look-up index: look-ups that do not walk the bins, kept true by this process's writes,
// refreshed after another process's, and never trusting an entry that no longer says so.
#include "KstTestSupport.h"

#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kst_test;

namespace {

std::string name(int i) {
    return "/IDX/LOC" + std::to_string(i) + "/FLOW//1HOUR/RUN/";
}

class IndexTest : public KstTest {
protected:
    // A TINY file (eight chains): a few dozen records give chains of several bins.
    std::int32_t openTiny(const std::string &file, const char *mode = " ", int i = 0) {
        qor::kst::ZSET("SIZE", "TINY", 0);
        if (mode[0] != ' ')
            qor::kst::ZSET(mode, "", 0);
        return open(file, i);
    }
};

// Three words from value on under the pathname; the store's status.
std::int32_t put(std::int32_t *t, const std::string &p, std::int32_t value) {
    if (t == nullptr)
        return 0;
    std::int32_t data[3] = {value, value + 1, value + 2};
    return qor::kst::writeRecord(
               t, {.path = p, .data = data, .areas = {.ndata = 3}, .stamp = {.type = 100}})
        .status;
}

// The value stored under the pathname, -1 when it is not found, -2 when the record is not the
// three words a put writes.
std::int32_t get(std::int32_t *t, const std::string &p) {
    std::int32_t data[4] = {0, 0, 0, 0};
    qor::kst::RecordReadResult read;
    qor::kst::ZREADX(
        t, p, {.internalHeader = {}, .compressionHeader = {}, .userHeader = {}, .data = {data, 4}},
        read);
    const std::int32_t nd = read.stored.ndata;
    if (!read.found)
        return -1;
    return nd == 3 && data[1] == data[0] + 1 && data[2] == data[0] + 2 ? data[0] : -2;
}

void del(std::int32_t *t, const std::string &p) {
    if (t == nullptr)
        return;
    bool found = false;
    qor::kst::ZDELET(t, p, static_cast<std::int32_t>(p.size()), found);
}

// The value each of n records should hold after a round of changes, -1 for absent. Records
// from n on are new; a rename stores the old value under the new name and deletes the old.
// Without a table only the values that the round leaves are worked out.
struct Expected {
    std::vector<std::int32_t> value;
    void change(std::int32_t *t, int n, int seed) {
        for (int i = 0; i < n; ++i) {
            if (i % 5 == 0) {
                del(t, name(i));
                value[static_cast<std::size_t>(i)] = -1;
            } else if (i % 5 == 1 && value[static_cast<std::size_t>(i)] >= 0) {
                const int to = 1000 + seed * 100 + i;
                ASSERT_EQ(put(t, name(to), value[static_cast<std::size_t>(i)]), 0);
                del(t, name(i));
                if (static_cast<int>(value.size()) <= to)
                    value.resize(static_cast<std::size_t>(to) + 1, -1);
                value[static_cast<std::size_t>(to)] = value[static_cast<std::size_t>(i)];
                value[static_cast<std::size_t>(i)] = -1;
            } else if (i % 5 == 2) {
                // Rewritten in place (same size): nothing in the permanent section changes.
                ASSERT_EQ(put(t, name(i), seed * 10000 + i), 0);
                value[static_cast<std::size_t>(i)] = seed * 10000 + i;
            }
        }
        for (int i = n; i < n + 20; ++i) {
            ASSERT_EQ(put(t, name(i), seed * 10000 + i), 0);
            if (static_cast<int>(value.size()) <= i)
                value.resize(static_cast<std::size_t>(i) + 1, -1);
            value[static_cast<std::size_t>(i)] = seed * 10000 + i;
        }
    }
    void expectIn(std::int32_t *t) const {
        for (std::size_t i = 0; i < value.size(); ++i)
            EXPECT_EQ(get(t, name(static_cast<int>(i))), value[i]) << name(static_cast<int>(i));
    }
};

Expected storeAll(std::int32_t *t, int n) {
    Expected e;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(put(t, name(i), i * 7), 0);
        e.value.push_back(i * 7);
    }
    return e;
}

// Counts the physical record reads that a call makes.
template <class F> int physicalReads(const std::string &trace, F &&call) {
    std::int32_t status = -1;
    qor::kst::openKstOutput(trace, status);
    qor::kst::ZSET("MLEVEL", "", 10);
    call();
    qor::kst::ZSET("MLEVEL", "", 0);
    qor::kst::closeKstOutput();
    qor::kst::ZSET("MUNIT", "", 6);
    const std::vector<unsigned char> bytes = readBytes(trace);
    const std::string text(bytes.begin(), bytes.end());
    int reads = 0;
    for (auto at = text.find("Physical  Read"); at != std::string::npos;
         at = text.find("Physical  Read", at + 1))
        ++reads;
    return reads;
}

TEST_F(IndexTest, ALookUpInALongChainReadsOnlyItsOwnBin) {
    ASSERT_EQ(openTiny("long.kst"), 0);
    storeAll(table(), 400); // about fifty records a chain, nine bins each
    qor::kst::ZCLOSE(table());
    ASSERT_EQ(open("long.kst"), 0);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(get(table(), name(i)), i * 7);
    // Each chain was walked once. A look-up now reads the permanent section (the proof that
    // no other process changed the file) and the bin that holds the entry.
    for (int i : {399, 3, 251}) {
        std::string p = name(i);
        std::int32_t nhead = 0, ndata = 0, found = 0;
        const int reads = physicalReads(path("trace.out"), [&] {
            qor::kst::ZCHECK(table(), p, static_cast<std::int32_t>(p.size()), nhead, ndata, found);
        });
        EXPECT_EQ(found, 1);
        EXPECT_EQ(ndata, 3);
        EXPECT_LE(reads, 2) << p;
    }
}

// New, deleted, renamed and rewritten records are seen at once by the process that changed
// them, in every access mode, and after a close and a new open.
// A damaged header may claim any number of records and any size: the index makes room for
// no more records than the file on disk can hold.
TEST_F(IndexTest, ADamagedHeaderTakesNoMemoryForRecordsTheFileCannotHold) {
    ASSERT_EQ(openTiny("claims.kst"), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(put(table(), name(i), 10 * i), 0);
    qor::kst::ZCLOSE(table());
    std::vector<unsigned char> bytes = readBytes(path("claims.kst"));
    const std::int32_t records = 50'000'000, nextFree = INT32_MAX - 4096;
    std::memcpy(&bytes[4 * (qor::kst::detail::FNRECS - 1)], &records, 4);
    std::memcpy(&bytes[4 * (qor::kst::detail::FNXFRE - 1)], &nextFree, 4);
    std::ofstream(path("claims.kst"), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    ASSERT_EQ(open("claims.kst"), 0);
    EXPECT_EQ(get(table(), name(3)), 30);
    const auto &indexes = qor::kst::detail::S().indexes;
    const auto index = indexes.find(table()[qor::kst::detail::KHANDL - 1]);
    ASSERT_NE(index, indexes.end());
    EXPECT_GE(index->second.entries.capacity(), 5u);
    EXPECT_LE(index->second.entries.capacity(), bytes.size() / 4);
}

TEST_F(IndexTest, OwnChangesAreSeenAtOnce) {
    for (const char *mode : {" ", "MULT", "EXCL"}) {
        SCOPED_TRACE(mode);
        const std::string file = std::string("own") + (mode[0] == ' ' ? "" : mode) + ".kst";
        ASSERT_EQ(openTiny(file, mode), 0);
        Expected e = storeAll(table(), 60);
        e.expectIn(table()); // every chain indexed
        e.change(table(), 60, 1);
        e.expectIn(table());
        e.change(table(), 80, 2); // the renamed and the new ones change again
        e.expectIn(table());
        qor::kst::ZCLOSE(table());
        ASSERT_EQ(open(file), 0);
        e.expectIn(table());
        qor::kst::ZCLOSE(table());
    }
}

// Another process stores, deletes, renames and rewrites records (in place, so that only the
// bins and blocks change) while this one has the file open and its chains indexed: this
// process sees every change, and its own stores into the same chains afterwards lose nothing.
TEST_F(IndexTest, AnotherProcessesChangesAreSeen) {
    for (const char *mode : {" ", "MULT"}) {
        SCOPED_TRACE(mode);
        const std::string file = std::string("shared") + (mode[0] == ' ' ? "" : mode) + ".kst";
        ASSERT_EQ(openTiny(file, mode), 0);
        Expected e = storeAll(table(), 60);
        if (mode[0] == ' ') {
            // A writer in the default mode keeps the lock: this process reads a new open.
            qor::kst::ZCLOSE(table());
            ASSERT_EQ(open(file), 0);
        }
        e.expectIn(table());
        Expected theirs = e;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<std::int32_t> t(qor::kst::IFLTAB_SIZE, 0);
            qor::kst::ZSET("MULT", "", 0);
            std::int32_t status = -1;
            qor::kst::ZOPEN(t.data(), path(file), status);
            theirs.change(t.data(), 60, 3);
            qor::kst::ZCLOSE(t.data());
            _exit(status == 0 && !testing::Test::HasFailure() ? 0 : 1);
        }
        int wstatus = 0;
        ASSERT_EQ(waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        ASSERT_EQ(WEXITSTATUS(wstatus), 0);
        theirs.change(nullptr, 60, 3);
        theirs.expectIn(table());
        // Stores into the chains the other process grew.
        for (int i = 200; i < 240; ++i) {
            ASSERT_EQ(put(table(), name(i), i), 0);
            theirs.value.resize(std::max<std::size_t>(theirs.value.size(), 241), -1);
            theirs.value[static_cast<std::size_t>(i)] = i;
        }
        theirs.expectIn(table());
        qor::kst::ZCLOSE(table());
        ASSERT_EQ(open(file), 0);
        theirs.expectIn(table());
        qor::kst::ZCLOSE(table());
    }
}

// A bin entry changed behind the process's back while nothing in the permanent section did
// (another program, or damage): the index's answer is checked against the bin, so the
// record is not found rather than read from where the entry used to be.
TEST_F(IndexTest, AChangedEntryIsNotTakenOnTrust) {
    ASSERT_EQ(openTiny("changed.kst"), 0);
    storeAll(table(), 30);
    qor::kst::ZCLOSE(table());
    ASSERT_EQ(open("changed.kst"), 0);
    const std::string target = name(17);
    ASSERT_EQ(get(table(), target), 17 * 7);
    ASSERT_EQ(get(table(), name(4)), 4 * 7); // the remembered look-up is another record's

    std::vector<unsigned char> bytes = readBytes(path("changed.kst"));
    const std::string text(bytes.begin(), bytes.end());
    const auto at = text.find(target); // the bin entry comes before the information block
    ASSERT_NE(at, std::string::npos);
    bytes[at + 8] = 'X'; // "/IDX/LOC17/..." now reads "/IDX/LOCX7/..."
    {
        std::ofstream out(path("changed.kst"), std::ios::binary | std::ios::in);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EQ(get(table(), target), -1);
    EXPECT_EQ(get(table(), name(16)), 16 * 7);
}

} // namespace

namespace {

// A record that another process stores under a hash code that had no chain yet: no bin of
// this process's index can tell, the permanent section does.
TEST_F(IndexTest, ARecordInANewChainIsSeen) {
    ASSERT_EQ(open("sparse.kst"), 0); // the default size: most hash codes have no chain
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(put(table(), name(i), i), 0);
    qor::kst::ZCLOSE(table());
    ASSERT_EQ(open("sparse.kst"), 0);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(get(table(), name(i)), i < 3 ? i : -1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<std::int32_t> t(qor::kst::IFLTAB_SIZE, 0);
        std::int32_t status = -1;
        qor::kst::ZOPEN(t.data(), path("sparse.kst"), status);
        for (int i = 3; i < 40; ++i)
            status = status != 0 ? status : put(t.data(), name(i), i);
        qor::kst::ZCLOSE(t.data());
        _exit(status == 0 ? 0 : 1);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    ASSERT_EQ(WEXITSTATUS(wstatus), 0);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(get(table(), name(i)), i);
}

} // namespace

namespace {

// A permanent section that claims a hash table no size class has: the look-up gets no index
// (nothing is sized from the damaged word) and answers as it does without one.
TEST_F(IndexTest, ADamagedHashSizeGetsNoIndex) {
    for (const std::int32_t hashSize : {INT32_MAX, -5, 0, 100000}) {
        SCOPED_TRACE(hashSize);
        RawImage img;
        putTinyHeader(img, false, 2000, kTinyFirstBin);
        img.put(15, hashSize);
        img.put(2000, 0);
        img.save(path("hash.kst"));
        ASSERT_EQ(open("hash.kst"), 0);
        std::string p = name(1);
        std::int32_t nhead = 0, ndata = 0, found = -1;
        qor::kst::ZCHECK(table(), p, static_cast<std::int32_t>(p.size()), nhead, ndata, found);
        EXPECT_EQ(found, 0);
        qor::kst::ZCLOSE(table());
    }
}

} // namespace

namespace {

// The flat table of the index's entries: after growing and after removals out of the middle
// of probe runs (keys chosen to crowd few slots), every key left is found with its own
// entry and every removed one is gone.
TEST(IndexEntriesTest, RemovalsInsideProbeRunsLoseNoOtherKey) {
    using qor::kst::detail::IndexEntries;
    for (const std::uint64_t stride : {1ull, 1ull << 32, 0x9E3779B97F4A7C15ull}) {
        SCOPED_TRACE(stride);
        IndexEntries table;
        const int n = 5000;
        auto key = [&](int i) { return static_cast<std::uint64_t>(i + 1) * stride; };
        for (int i = 0; i < n; ++i)
            table[key(i)].binAddress = i;
        for (int i = 0; i < n; i += 3)
            table.erase(key(i));
        table.erase(key(n + 7)); // absent: nothing changes
        for (int i = 0; i < n; ++i) {
            const auto *e = table.find(key(i));
            if (i % 3 == 0)
                ASSERT_EQ(e, nullptr) << i;
            else
                ASSERT_TRUE(e != nullptr && e->binAddress == i) << i;
        }
        EXPECT_EQ(table.size(), static_cast<std::size_t>(n - (n + 2) / 3));
    }
}

} // namespace
