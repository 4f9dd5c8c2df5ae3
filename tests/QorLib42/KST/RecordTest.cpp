// Writing, rewriting, reading and deleting whole records.
#include "KstTestSupport.h"

#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <numeric>

using namespace kst_test;
using namespace qor::kst;

namespace {

// Returns count consecutive values starting at first; iota(300, 1000) holds 1000 through 1299.
std::vector<std::int32_t> iota(int count, std::int32_t first) {
    std::vector<std::int32_t> v(static_cast<std::size_t>(count));
    std::iota(v.begin(), v.end(), first);
    return v;
}

// The four areas of a record in the order writeRecord and ZREADX take them: internal header,
// compression header, user header, data.
struct Record {
    std::vector<std::int32_t> ihead, chead, uhead, data;
};

class RecordTest : public KstTest {
protected:
    // Writes r at p through table i and returns the status. nuhead -999 means r.uhead is used as
    // it is. A negative nuhead such as -2 writes a user header of length 0, asks writeRecord to
    // keep 2 stored words, and passes a buffer of 2 zeros; lastUhead keeps that buffer afterwards
    // so a test can see what was put there.
    std::int32_t write(const std::string &p, const Record &r, std::int32_t plan = 0, int i = 0,
                       bool *found = nullptr, std::int32_t nuhead = -999) {
        std::vector<std::int32_t> uhead = r.uhead;
        // The buffer must hold -nuhead words for the kept header to be copied into it.
        if (nuhead != -999 && nuhead < 0)
            uhead.resize(static_cast<std::size_t>(-nuhead), 0);
        const std::int32_t nu = nuhead == -999 ? static_cast<std::int32_t>(r.uhead.size()) : nuhead;
        const RecordWriteResult written = writeRecord(
            table(i), {.path = p,
                       .internalHeader = r.ihead.data(),
                       .compressionHeader = r.chead.data(),
                       .userHeader = uhead.data(),
                       .data = r.data.data(),
                       .areas = {static_cast<std::int32_t>(r.ihead.size()),
                                 static_cast<std::int32_t>(r.chead.size()), std::max(nu, 0),
                                 static_cast<std::int32_t>(r.data.size())},
                       .stamp = {.type = 200},
                       .keepUserHeader = nu < 0 ? -nu : 0,
                       .plan = plan});
        const std::int32_t status = written.status;
        if (found)
            *found = written.found;
        if (nuhead != -999)
            lastUhead = uhead;
        return status;
    }
    // Reads the whole record; false when it is not found.
    bool read(const std::string &p, Record &r, int i = 0, std::int32_t capacity = 4000) {
        // Every area gets capacity zeros before the call.
        r.ihead.assign(static_cast<std::size_t>(capacity), 0);
        r.chead = r.uhead = r.data = r.ihead;
        qor::kst::RecordReadResult read;
        ZREADX(table(i), p,
               {.internalHeader = {r.ihead.data(), capacity},
                .compressionHeader = {r.chead.data(), capacity},
                .userHeader = {r.uhead.data(), capacity},
                .data = {r.data.data(), capacity}},
               read);
        // stored holds the lengths in the file, which can exceed capacity; each area is cut to
        // what was actually read.
        const auto [ni, nc, nu, nd] = read.stored;
        const bool found = read.found;
        r.ihead.resize(static_cast<std::size_t>(std::min(ni, capacity)));
        r.chead.resize(static_cast<std::size_t>(std::min(nc, capacity)));
        r.uhead.resize(static_cast<std::size_t>(std::min(nu, capacity)));
        r.data.resize(static_cast<std::size_t>(std::min(nd, capacity)));
        return found;
    }
    std::int32_t version() { return inquire("RVER"); }
    std::vector<std::int32_t> lastUhead;
};

const std::string kRecordPath = "/BASIN/OUTLET/PDATA///TABLE/";

// Writes a new record (found comes back false) with areas of 3, 2, 4 and 300 words, so the data
// runs past one physical record. It then reopens the file and reads the record back through a
// lower-case pathname.
TEST_F(RecordTest, AllFourAreasRoundTripAcrossPhysicalRecordsAndReopening) {
    ASSERT_EQ(open("a.kst"), 0);
    Record r{{1, 2, 3}, {4, 5}, {6, 7, 8, 9}, iota(300, 1000)};
    bool found = true;
    ASSERT_EQ(write(kRecordPath, r, 0, 0, &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(PW(table(), 2), 1);
    ZCLOSE(table());

    ASSERT_EQ(open("a.kst"), 0);
    Record back;
    ASSERT_TRUE(read("/basin/outlet/pdata///table/", back)) << "look-ups fold to upper case";
    EXPECT_EQ(back.ihead, r.ihead);
    EXPECT_EQ(back.chead, r.chead);
    EXPECT_EQ(back.uhead, r.uhead);
    EXPECT_EQ(back.data, r.data);
    EXPECT_EQ(version(), 1);

    // Capacities smaller than the areas read prefixes but report the stored lengths.
    std::int32_t small[2] = {};
    std::int32_t data[5] = {};
    qor::kst::RecordReadResult prefix;
    // Buffers of 2 and 5 words, with no room for the two middle areas. small[1] gets the second
    // internal header word, 2, and data[4] gets 1000 + 4, while stored still reports 3, 2, 4 and
    // 300.
    ZREADX(table(), kRecordPath,
           {.internalHeader = {small, 2},
            .compressionHeader = {},
            .userHeader = {},
            .data = {data, 5}},
           prefix);
    const auto [ni, nc, nu, nd] = prefix.stored;
    found = prefix.found;
    EXPECT_TRUE(found);
    EXPECT_EQ((std::vector<std::int32_t>{ni, nc, nu, nd}),
              (std::vector<std::int32_t>{3, 2, 4, 300}));
    EXPECT_EQ(small[1], 2);
    EXPECT_EQ(data[4], 1004);

    // For a missing pathname the helper reports false and its areas end up empty.
    EXPECT_FALSE(read("/BASIN/OUTLET/PDATA///OTHER/", back));
    EXPECT_TRUE(back.data.empty() && back.ihead.empty());
}

TEST_F(RecordTest, RewritesStayInPlaceOrMoveAndKeepTheDeadWordsRight) {
    ASSERT_EQ(open("b.kst"), 0);
    // n is the pathname length in 4-character words, rounded up: 28 characters give (28 - 1) / 4 +
    // 1 = 7.
    const int n = (static_cast<int>(kRecordPath.size()) - 1) / 4 + 1;
    ASSERT_EQ(write(kRecordPath, {{1}, {}, {2}, iota(100, 0)}), 0);
    // old space 102 words (1 + 1 + 100)
    struct Step {
        const char *what;
        int dataWords;
        bool moves;
        std::int32_t deadDelta;
    } steps[] = {
        {"same size rewrites the block only", 100, false, 0},
        {"smaller keeps its place, the rest is spare", 60, false, 40},
        {"growing into the spare words reuses them", 90, false, -30},
        {"filling the old space exactly", 100, false, -10},
        {"larger moves to the end", 150, true, n + 102 + 28},
    };
    std::int32_t expectedVersion = 1;
    // Each step rewrites the record with a new data size. The space stays 102 words: 60 leaves 40
    // spare, 90 takes back 30 and 100 the last 10, so the deltas sum to 0. 150 does not fit, so
    // the whole old entry, n + 102 + 28 = 137 words, is added to PW(table(), 7), and PW(table(),
    // 6) grows by 28 + 7 + 2 + 150 = 187.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const std::int32_t dead = PW(table(), 7), next = PW(table(), 6);
        // The data starts at its own size, so each step's words differ from the previous step's.
        Record r{{1}, {}, {2}, iota(s.dataWords, s.dataWords)};
        bool found = false;
        ASSERT_EQ(write(kRecordPath, r, 0, 0, &found), 0);
        EXPECT_TRUE(found);
        EXPECT_EQ(PW(table(), 7) - dead, s.deadDelta);
        EXPECT_EQ(PW(table(), 6) - next, s.moves ? 28 + n + 2 + s.dataWords : 0);
        Record back;
        ASSERT_TRUE(read(kRecordPath, back));
        EXPECT_EQ(back.data, r.data);
        // Every rewrite, whether in place or moved, raises the version by one.
        EXPECT_EQ(version(), ++expectedVersion);
    }
    EXPECT_EQ(PW(table(), 2), 1) << "a rewrite is no new record";
    ZCLOSE(table());
    ASSERT_EQ(open("b.kst"), 0);
    Record back;
    ASSERT_TRUE(read(kRecordPath, back));
    // After reopening, the data of the last, moved write (150 words from 150) is what is read.
    EXPECT_EQ(back.data, iota(150, 150));
}

TEST_F(RecordTest, RecordVersionStopsAt999) {
    ASSERT_EQ(open("v.kst"), 0);
    // With RVER at 998 the new record gets version 998; the two rewrites both give 999.
    ZSET("RVER", "", 998);
    ASSERT_EQ(write(kRecordPath, {{}, {}, {}, {5}}), 0);
    EXPECT_EQ(version(), 998);
    for (std::int32_t expected : {999, 999}) {
        ASSERT_EQ(write(kRecordPath, {{}, {}, {}, {6}}), 0);
        Record back;
        ASSERT_TRUE(read(kRecordPath, back));
        EXPECT_EQ(version(), expected);
    }
    // Set back to 1 so the setting does not stay at 998.
    ZSET("RVER", "", 1);
}

TEST_F(RecordTest, PlansProtectionAndRefusedWrites) {
    ASSERT_EQ(open("p.kst"), 0);
    const Record original{{}, {}, {}, {1, 2, 3}};
    const Record other{{}, {}, {}, {9}};
    // Because the plan 2 call found no record and wrote nothing, the plan 1 write makes a new
    // record.
    EXPECT_EQ(write(kRecordPath, other, 2), -1) << "plan 2 writes only over an existing record";
    ASSERT_EQ(write(kRecordPath, original, 1), 0);
    EXPECT_EQ(write(kRecordPath, other, 1), -2) << "plan 1 writes only new records";
    // With protection on, the next plain write over the existing record fails with -2 and leaves
    // the stored data alone.
    ZSET("PROT", "ON", 0);
    EXPECT_EQ(write(kRecordPath, other), -2);
    Record back;
    ASSERT_TRUE(read(kRecordPath, back));
    EXPECT_EQ(back.data, original.data);
    EXPECT_EQ(write(kRecordPath, other, 2), 0) << "the protection held for one write";

    struct Bad {
        std::string path;
        int dataWords;
        std::int32_t status;
    } bad[] = {
        {"/A/", 1, -10},
        {"", 1, -10},
        {" /A/B/C/D/E/F/", 1, -10},
        {"/A/B/C/D/E/" + std::string(400, 'F') + "/", 1, -10},
        {"/A/B/C/D/E/F/", 0, -11},
    };
    // Each bad call is refused. Too few parts, an empty pathname, a leading blank and a
    // 400-character part each give -10; no data words gives -11.
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.path);
        EXPECT_EQ(
            write(
                b.path,
                {{}, {}, {}, std::vector<std::int32_t>(static_cast<std::size_t>(b.dataWords), 1)}),
            b.status);
    }
    // PW(table(), 2) still reads 1 after all the refusals.
    EXPECT_EQ(PW(table(), 2), 1);
    EXPECT_EQ(W(table(), 32), 0) << "refusals are no file errors";
    ZCLOSE(table());

    // Opened read only, a write fails with -12.
    ZSET("READ", "ON", 0);
    ASSERT_EQ(open("p.kst"), 0);
    EXPECT_EQ(write(kRecordPath, other), -12);
}

TEST_F(RecordTest, ANegativeUserHeaderLengthKeepsTheStoredHeader) {
    ASSERT_EQ(open("u.kst"), 0);
    // The stored user header is {7, 8, 9}.
    ASSERT_EQ(write(kRecordPath, {{}, {}, {7, 8, 9}, {1}}), 0);
    struct Case {
        std::int32_t asked;
        std::vector<std::int32_t> kept;
    } cases[] = {{-2, {7, 8}}, {-5, {7, 8}}};
    // Asking to keep 2 words keeps {7, 8}. The next case asks for 5, but the record now holds only
    // those two, so only two come back.
    for (const Case &c : cases) {
        ASSERT_EQ(write(kRecordPath, {{}, {}, {}, {2, 3}}, 0, 0, nullptr, c.asked), 0);
        // The buffer had -asked words; only the kept ones are compared.
        lastUhead.resize(c.kept.size());
        EXPECT_EQ(lastUhead, c.kept) << "the caller's array gets the stored words";
        Record back;
        ASSERT_TRUE(read(kRecordPath, back));
        EXPECT_EQ(back.uhead, c.kept);
        EXPECT_EQ(back.data, (std::vector<std::int32_t>{2, 3}));
    }
    // -3 on a new pathname keeps nothing.
    ASSERT_EQ(write("/NEW/////X/", {{}, {}, {}, {2}}, 0, 0, nullptr, -3), 0);
    Record back;
    ASSERT_TRUE(read("/NEW/////X/", back));
    EXPECT_TRUE(back.uhead.empty()) << "a new record has no header to keep";
}

TEST_F(RecordTest, ReadingInPiecesAndMarkedRecords) {
    ASSERT_EQ(open("r.kst"), 0);
    // 30 user header words and 250 data words, read below through buffers of 20 and 100 words.
    ASSERT_EQ(write(kRecordPath, {{}, {}, iota(30, 1), iota(250, 100)}), 0);
    const struct {
        std::int32_t header, data;
        bool end;
    } expected[] = {{20, 100, false}, {10, 100, false}, {0, 50, true}};
    std::vector<std::int32_t> uhead(20), data(100), all;
    // Each ZRDBUF call on the same pathname goes on where the last one stopped. The header comes
    // back as 20, then 10, then none; the data as 100, 100, then the last 50 with end set.
    for (const auto &e : expected) {
        PieceReadResult piece;
        ZRDBUF(table(), kRecordPath, {.userHeader = {uhead.data(), 20}, .data = {data.data(), 100}},
               piece);
        ASSERT_TRUE(piece.found);
        EXPECT_EQ(piece.nuhead, e.header);
        EXPECT_EQ(piece.ndata, e.data);
        EXPECT_EQ(piece.end, e.end);
        // Only the first piece.ndata words of each piece are new.
        all.insert(all.end(), data.begin(), data.begin() + piece.ndata);
    }
    EXPECT_EQ(all, iota(250, 100));

    // A pathname longer than the part kept for reading in pieces still continues.
    const std::string longPath =
        "/" + std::string(100, 'L') + "/B/C/D/E/" + std::string(80, 'F') + "/";
    // An A part of 100 characters and an F part of 80, with 30 data words read 10 at a time. The
    // first word of each piece is 0, 10 and 20, and end comes with the third call.
    ASSERT_EQ(write(longPath, {{}, {}, {}, iota(30, 0)}), 0);
    for (int call = 0; call < 3; ++call) {
        PieceReadResult piece;
        ZRDBUF(table(), longPath, {.userHeader = {}, .data = {data.data(), 10}}, piece);
        ASSERT_TRUE(piece.found);
        EXPECT_EQ(data[0], call * 10);
        EXPECT_EQ(piece.end, call == 2);
    }

    // Word n + 4 of the block set by another writer: found by the look-up, not by the readers.
    std::int32_t nh = 0, nd = 0, status = -9;
    // Before the block is changed, ZRDINF gives status 0 and a data length of 250.
    ZRDINF(table(), kRecordPath, nh, nd, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(nd, 250);
    const int n = (static_cast<int>(kRecordPath.size()) - 1) / 4 + 1;
    std::int32_t one = 1;
    ASSERT_TRUE(ZPTREC(table(), &one, 1, W(table(), 106) + n + 3, 0));
    ZRDINF(table(), kRecordPath, nh, nd, status);
    // After the change ZRDINF reports status 3, and ZREADX no longer finds the record.
    EXPECT_EQ(status, 3);
    Record back;
    EXPECT_FALSE(read(kRecordPath, back));
    // A missing pathname gives status -1 and a data length of 0.
    ZRDINF(table(), "/NO/SUCH/////", nh, nd, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(nd, 0);
}

TEST_F(RecordTest, DeletingRecordsAndWritingThemAgain) {
    ASSERT_EQ(open("d.kst"), 0);
    const std::string log = path("messages.txt");
    std::int32_t status = -1;
    // Messages go to the log file; MLEVEL 3 lets out the delete and write messages checked at the
    // end.
    openKstOutput(log, status);
    ASSERT_EQ(status, 0);
    ZSET("MLEVEL", "", 3);
    ASSERT_EQ(write(kRecordPath, {{}, {}, {1}, iota(10, 0)}), 0);
    ASSERT_EQ(write("/OTHER/////X/", {{}, {}, {}, {1}}), 0);
    const std::int32_t dead = PW(table(), 7);
    bool found = false;
    ZDELET(table(), kRecordPath, static_cast<std::int32_t>(kRecordPath.size()), found);
    EXPECT_TRUE(found);
    EXPECT_EQ(PW(table(), 2), 1);
    const int n = (static_cast<int>(kRecordPath.size()) - 1) / 4 + 1;
    // Deleting frees the whole entry: 28 + n + 1 user header word + 10 data words, that is 28 + 7
    // + 1 + 10 = 46 words.
    EXPECT_EQ(PW(table(), 7) - dead, 28 + n + 1 + 10);
    Record back;
    EXPECT_FALSE(read(kRecordPath, back));
    // Deleting again finds nothing, and that logs "Record Not Found".
    ZDELET(table(), kRecordPath, static_cast<std::int32_t>(kRecordPath.size()), found);
    EXPECT_FALSE(found);
    ZDELET(table(), "/OTHER/////X/", 13, found);
    EXPECT_TRUE(found);
    // Deleting the last record leaves the count at 0 and logs that the file is empty.
    EXPECT_EQ(PW(table(), 2), 0);

    // Written again, the pathname is a new record with the new words.
    ASSERT_EQ(write(kRecordPath, {{}, {}, {}, {42}}, 1), 0);
    ASSERT_TRUE(read(kRecordPath, back));
    EXPECT_EQ(back.data, (std::vector<std::int32_t>{42}));
    // The pathname starts again at version 1.
    EXPECT_EQ(version(), 1);
    // The message level goes back to 0 and the output is closed before the log is read.
    ZSET("MLEVEL", "", 0);
    closeKstOutput();
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("-----KST---ZDELETE Unit"), std::string::npos);
    EXPECT_NE(text.find("ZDELETE; Record Not Found"), std::string::npos);
    EXPECT_NE(text.find("KST File Now Empty."), std::string::npos);
    EXPECT_NE(text.find("-----KST---ZWRITE Unit"), std::string::npos);
}

// A damaged header may claim the largest counts there are: writing and deleting leave them at
// the limit instead of wrapping round to nonsense, and the records themselves are kept.
TEST_F(RecordTest, HeaderCountsAtTheIntegerLimitsStayThere) {
    struct Case {
        const char *what;
        std::int32_t records, dead;
        std::int32_t recordsAfterWrite, recordsAfterDelete;
    } cases[] = {
        {"the most records and dead words", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX - 1},
        {"the fewest records", INT32_MIN, 0, INT32_MIN + 1, INT32_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("limits") + (c.records > 0 ? "1" : "2") + ".kst";
        ASSERT_EQ(open(name), 0);
        ASSERT_EQ(write(kRecordPath, {{}, {}, {}, iota(5, 1)}), 0);
        ZCLOSE(table());
        // FNRECS and FDEAD are 1-based word numbers, so word w starts at byte 4 * (w - 1).
        std::vector<unsigned char> bytes = readBytes(path(name));
        std::memcpy(&bytes[4 * (detail::FNRECS - 1)], &c.records, 4);
        std::memcpy(&bytes[4 * (detail::FDEAD - 1)], &c.dead, 4);
        // The patched bytes replace the file before it is opened again.
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));

        ASSERT_EQ(open(name), 0);
        ASSERT_EQ(write("/OTHER/////X/", {{}, {}, {}, {7, 8}}), 0);
        // From INT32_MAX the write leaves the count there and the delete takes one off. From
        // INT32_MIN the write adds one and the delete takes it back.
        EXPECT_EQ(PW(table(), detail::FNRECS), c.recordsAfterWrite);
        bool found = false;
        ZDELET(table(), "/OTHER/////X/", 13, found);
        EXPECT_TRUE(found);
        EXPECT_EQ(PW(table(), detail::FNRECS), c.recordsAfterDelete);
        // Dead words at INT32_MAX stay there after the delete adds the freed entry.
        if (c.dead == INT32_MAX) {
            EXPECT_EQ(PW(table(), detail::FDEAD), INT32_MAX);
        }
        Record back;
        // The record written before the patch still reads back.
        ASSERT_TRUE(read(kRecordPath, back));
        EXPECT_EQ(back.data, iota(5, 1));
        ZCLOSE(table());
    }
}

TEST_F(RecordTest, FullBinChainsAndLongPathnames) {
    // SIZE TINY is set before the open, so the 70 pathnames below need chains that go on in
    // further bins.
    ZSET("SIZE", "TINY", 0);
    ASSERT_EQ(open("t.kst"), 0);
    std::vector<std::string> paths;
    // Every seventh pathname (i = 0, 7, 14 ...) has an F part of 40 characters.
    for (int i = 0; i < 70; ++i)
        paths.push_back("/A/LOC" + std::to_string(i) + "/FLOW/01JAN2000/1HOUR/" +
                        (i % 7 == 0 ? std::string(40, 'R') : "RUN") + "/");
    for (std::size_t i = 0; i < paths.size(); ++i)
        ASSERT_EQ(write(paths[i], {{}, {}, {}, {static_cast<std::int32_t>(i)}}), 0) << paths[i];
    EXPECT_GT(PW(table(), 40), 0) << "some chains went on in further bins";
    ZCLOSE(table());
    ASSERT_EQ(open("t.kst"), 0);
    EXPECT_EQ(PW(table(), 2), 70);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Record back;
        ASSERT_TRUE(read(paths[i], back)) << paths[i];
        EXPECT_EQ(back.data, (std::vector<std::int32_t>{static_cast<std::int32_t>(i)}));
    }
    // The bin entry of a long pathname has status 11.
    std::int32_t nh = 0, nd = 0, found = 0;
    std::string p = paths[7];
    // After ZCHECK finds the record, the word at W(table(), 108) + W(table(), 109) - 1 is read as
    // the entry status: 11 for paths[7], with its long F part.
    ZCHECK(table(), p, static_cast<std::int32_t>(p.size()), nh, nd, found);
    ASSERT_EQ(found, 1);
    std::int32_t entryStatus = 0;
    ASSERT_TRUE(ZGTREC(table(), &entryStatus, 1, W(table(), 108) + W(table(), 109) - 1, 0));
    EXPECT_EQ(entryStatus, 11);
    // The second byte of PW 53 and PW 54 holds the longest B and F parts seen: "LOC10" to "LOC69"
    // are 5 characters, and the long F parts are 40.
    EXPECT_EQ(PW(table(), 53) >> 8 & 0xff, 5) << "longest part B";
    EXPECT_EQ(PW(table(), 54) >> 8 & 0xff, 40) << "longest part F";
}

TEST_F(RecordTest, TagsOfNewRecords) {
    ASSERT_EQ(open("tag.kst"), 0);
    // Returns the 8 characters unpacked from s.info[n + 15], where n is wordsFor(info[2]).
    auto storedTag = [&]() {
        auto &s = detail::S();
        const int n = detail::wordsFor(s.info[2]);
        return detail::unpackChars(&s.info[static_cast<std::size_t>(n + 15)], 1, 8, false);
    };
    // Without a setting, new records get T1 and then T2: the numbered tag skips the record given
    // "MY TAG", and blanks pad every tag to 8 characters.
    ASSERT_EQ(write("/A/////1/", {{}, {}, {}, {1}}), 0);
    EXPECT_EQ(storedTag(), "T1      ");
    ZSET("TAG", "MY\x01TAG", 0);
    ASSERT_EQ(write("/A/////2/", {{}, {}, {}, {1}}), 0);
    EXPECT_EQ(storedTag(), "MY TAG  ") << "control characters become blanks";
    ASSERT_EQ(write("/A/////3/", {{}, {}, {}, {1}}), 0);
    EXPECT_EQ(storedTag(), "T2      ") << "a tag setting holds for one record";
}

TEST_F(RecordTest, AFileOfTheOtherByteOrderRoundTrips) {
    saveEmptyBigEndianFile(path("be.kst"));
    ASSERT_EQ(open("be.kst"), 0);
    ASSERT_EQ(W(table(), 4), 1);
    const Record r{{11, 12}, {}, {13}, iota(200, -50)};
    ASSERT_EQ(write(kRecordPath, r), 0);
    ASSERT_EQ(write(kRecordPath, {{11, 12}, {}, {13}, iota(250, 7)}), 0) << "moved";
    ZCLOSE(table());

    auto bytes = readBytes(path("be.kst"));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(kRecordPath), std::string::npos)
        << "the pathname keeps its character order on disk";
    ASSERT_EQ(open("be.kst"), 0);
    Record back;
    ASSERT_TRUE(read(kRecordPath, back));
    EXPECT_EQ(back.ihead, r.ihead);
    EXPECT_EQ(back.data, iota(250, 7));
    // Version 2, from one write and one moving rewrite, survives the reopen.
    EXPECT_EQ(version(), 2);
    bool found = false;
    ZDELET(table(), kRecordPath, static_cast<std::int32_t>(kRecordPath.size()), found);
    EXPECT_TRUE(found);
    EXPECT_FALSE(read(kRecordPath, back));
}

// One byte per entry field, packed first character first.
void putBytes(std::vector<std::int32_t> &area, int word, const std::vector<int> &bytes) {
    // Example: 19 bytes at word 3 need (19 + 3) / 4 = 5 words, so the area grows to at least 7
    // words, and existing words are kept.
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    area.resize(
        std::max<std::size_t>(area.size(), static_cast<std::size_t>(word - 1 + (s.size() + 3) / 4)),
        0);
    detail::packChars(&area[static_cast<std::size_t>(word - 1)], 1, s, false);
}

TEST_F(RecordTest, CompressionSettingsMatchPathnameParts) {
    ASSERT_EQ(open("c.kst"), 0);
    // Entry at 1: method 2, base 1.5, high precision, precision -2, C part "FLOW@", E "@HOUR".
    // Entry at 12: method 1 for any record whose F part contains "OBS".
    // Entry at 20: terminator.
    std::vector<std::int32_t> area(22, 0);
    // area[0] is word 1: the entry at word 1 chains to word 12, whose chain word area[11] points
    // on to the terminator at word 20.
    area[0] = 12;
    // Word 2 takes the float's bits as they are.
    float base = 1.5f;
    std::memcpy(&area[1], &base, 4);
    putBytes(area, 3,
             {2, 1, 2, 48, 2, 3, 5, 'F', 'L', 'O', 'W', '@', 5, 5, '@', 'H', 'O', 'U', 'R'});
    area[11] = 20;
    putBytes(area, 14, {1, 0, 0, 50, 1, 6, 4, '@', 'O', 'B', 'S'});
    area[19] = 0;
    // The area goes at PW(table(), 6), which then moves past it; PW 43 and PW 44 get its address
    // and length.
    const std::int32_t address = PW(table(), 6);
    ASSERT_TRUE(ZPTREC(table(), area.data(), static_cast<std::int32_t>(area.size()), address, 0));
    PW(table(), 6) += static_cast<std::int32_t>(area.size());
    PW(table(), 43) = address;
    PW(table(), 44) = static_cast<std::int32_t>(area.size());

    struct Case {
        std::array<std::string_view, 6> parts;
        std::int32_t method, precision;
        bool baseSet, high;
    } cases[] = {
        {{"A", "B", "FLOW-IN", "D", "1HOUR", "RUN"}, 2, -2, true, true},
        {{"A", "B", "FLOW", "D", "1DAY", "RUN"}, 0, 99, false, false},
        {{"A", "B", "STAGE", "D", "1DAY", "OBS2"}, 1, 99, false, false},
        {{"A", "B", "STAGE", "D", "1DAY", "RUN"}, 0, 99, false, false},
    };
    // FLOW-IN with 1HOUR matches both patterns of the first entry, while FLOW with 1DAY misses its
    // E pattern. STAGE with OBS2 matches only the second entry (method 1), and STAGE with RUN
    // matches none (method 0). In the last three cases precision stays 99 and no base is set.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.parts[2]) + " " + std::string(c.parts[4]));
        std::int32_t method = -1, precision = 99;
        float b = 0;
        bool baseSet = false, high = false;
        ZGETCI(table(), c.parts, method, b, baseSet, high, precision);
        EXPECT_EQ(method, c.method);
        EXPECT_EQ(precision, c.precision);
        EXPECT_EQ(baseSet, c.baseSet);
        EXPECT_EQ(high, c.high);
        if (c.baseSet) {
            EXPECT_FLOAT_EQ(b, 1.5f);
        }
    }
    // Asked for the position, patterns match literally.
    std::int32_t method = 0, position = -99;
    float b = 0;
    bool baseSet = false, high = false;
    // The pattern texts themselves, FLOW@ and @HOUR, find the entry at word 1; FLOW-IN and 1HOUR,
    // which matched above, give 0.
    ZGETCI(table(), {"A", "B", "FLOW@", "D", "@HOUR", "X"}, method, b, baseSet, high, position);
    EXPECT_EQ(position, 1);
    position = -99;
    ZGETCI(table(), {"A", "B", "FLOW-IN", "D", "1HOUR", "X"}, method, b, baseSet, high, position);
    EXPECT_EQ(position, 0);
}

TEST_F(RecordTest, CompressionSettingsChainPointingFarPastTheAreaEndsTheSearch) {
    ASSERT_EQ(open("far.kst"), 0);
    // One entry for "FLOW" records whose chain word names the largest word number there is.
    std::vector<std::int32_t> area(12, 0);
    // The only entry's chain word is INT32_MAX.
    area[0] = std::numeric_limits<std::int32_t>::max();
    putBytes(area, 3, {1, 0, 0, 50, 1, 3, 4, 'F', 'L', 'O', 'W'});
    const std::int32_t address = PW(table(), 6);
    ASSERT_TRUE(ZPTREC(table(), area.data(), static_cast<std::int32_t>(area.size()), address, 0));
    PW(table(), 6) += static_cast<std::int32_t>(area.size());
    PW(table(), 43) = address;
    PW(table(), 44) = static_cast<std::int32_t>(area.size());

    std::int32_t method = -1, precision = 99;
    float b = 0;
    bool baseSet = false, high = false;
    ZGETCI(table(), {"A", "B", "STAGE", "D", "1DAY", "RUN"}, method, b, baseSet, high, precision);
    // STAGE misses the one entry, and the search ends at its chain word with method 0.
    EXPECT_EQ(method, 0);
    ZGETCI(table(), {"A", "B", "FLOW", "D", "1DAY", "RUN"}, method, b, baseSet, high, precision);
    EXPECT_EQ(method, 1) << "the entry before the damaged chain word still counts";
}

// Writes count records under /P<who>/R<i>/////, record i holding 50 + i copies of who * 1000 + i.
// Returns 0 on success, 10 on a failed open and 20 on a failed write, for use as an exit code.
int writeMany(const std::string &file, int who, int count) {
    std::vector<std::int32_t> t(IFLTAB_SIZE, 0);
    std::int32_t status = -1;
    ZOPEN(t.data(), file, status);
    if (status != 0)
        return 10;
    for (int i = 0; i < count; ++i) {
        const std::string p = "/P" + std::to_string(who) + "/R" + std::to_string(i) + "/////";
        std::vector<std::int32_t> data(static_cast<std::size_t>(50 + i), who * 1000 + i);
        status = writeRecord(t.data(), {.path = p,
                                        .data = data.data(),
                                        .areas = {.ndata = static_cast<std::int32_t>(data.size())},
                                        .stamp = {}})
                     .status;
        if (status != 0)
            return 20;
    }
    ZCLOSE(t.data());
    return 0;
}

TEST_F(RecordTest, TwoProcessesWritingRecordsLoseNone) {
    const std::string file = path("shared.kst");
    // Created and closed before the fork, so both processes open the same existing file.
    ASSERT_EQ(open("shared.kst"), 0);
    ZCLOSE(table());
    constexpr int kEach = 25;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(writeMany(file, 2, kEach));
    EXPECT_EQ(writeMany(file, 1, kEach), 0);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);

    ASSERT_EQ(open("shared.kst"), 0);
    // 50 records in all; the data of each one is checked below.
    EXPECT_EQ(PW(table(), 2), 2 * kEach);
    for (int who = 1; who <= 2; ++who)
        for (int i = 0; i < kEach; ++i) {
            Record back;
            const std::string p = "/P" + std::to_string(who) + "/R" + std::to_string(i) + "/////";
            ASSERT_TRUE(read(p, back)) << p;
            EXPECT_EQ(back.data,
                      std::vector<std::int32_t>(static_cast<std::size_t>(50 + i), who * 1000 + i));
        }
}

} // namespace
