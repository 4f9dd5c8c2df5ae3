// Look-ups in damaged files: bin chains that loop under an inflated file size, impossible
// entry lengths, and the longest sound chain that must still be walked to its end.
#include "KstTestSupport.h"

#include "QorLib42/KST/KstRecords.h"

#include <algorithm>

using namespace kst_test;
using qor::kst::ZCHECK;
using qor::kst::ZHASH;

namespace {

const std::string kPath = "/A/B/C/D/E/F/";
constexpr std::int32_t kFirstBin = kTinyFirstBin; // record 3
constexpr std::int32_t kInfo = kTinyInfo;         // record 11, after the eight primary bins
constexpr std::int32_t kBin = 127;

std::int32_t hashOf(const std::string& p) {
    std::int32_t code = 0;
    ZHASH(p, static_cast<std::int32_t>(p.size()), 8, code);
    return code;
}

// A TINY file (hash size 8, eight bins from word 255) with one record of kPath. Its entry is
// put in the bin at entryBin; the caller links the chain to it.
RawImage tinyFile(bool stable, std::int32_t entryBin) {
    RawImage img;
    const auto n = static_cast<std::int32_t>((kPath.size() - 1) / 4 + 1);
    putTinyHeader(img, stable, kInfo + 28 + n + 7, kFirstBin + 7 * kBin);
    putTinyEntry(img, entryBin, kPath, {2, 5, 5, 200});
    img.put(kInfo + 27 + n + 7, 0); // the file reaches its next free address
    return img;
}

// Bin i (0 to 7) of the file.
constexpr std::int32_t bin(int i) { return kFirstBin + i * kBin; }

void continueTo(RawImage& img, std::int32_t from, std::int32_t to) {
    img.put(from, -1);
    img.put(from + 125, to);
}

class DamagedFile : public KstTest {
protected:
    // Looks kPath up with the physical-read trace on; returns the number of records read.
    int lookUpCountingReads(std::int32_t& found) {
        const std::string trace = path("trace.out");
        std::int32_t status = -1;
        qor::kst::openKstOutput(trace, status);
        EXPECT_EQ(status, 0);
        qor::kst::ZSET("MLEVEL", "", 10);
        std::string p = kPath;
        std::int32_t nhead = -1, ndata = -1;
        found = -1;
        ZCHECK(table(), p, static_cast<std::int32_t>(p.size()), nhead, ndata, found);
        qor::kst::ZSET("MLEVEL", "", 0);
        qor::kst::closeKstOutput();
        qor::kst::ZSET("MUNIT", "", 6);
        const std::vector<unsigned char> bytes = readBytes(trace);
        const std::string text(bytes.begin(), bytes.end());
        int reads = 0;
        for (std::size_t at = text.find("Physical  Read"); at != std::string::npos;
             at = text.find("Physical  Read", at + 1))
            ++reads;
        return reads;
    }
};

TEST_F(DamagedFile, ChainLoopsEndWithAnErrorAfterFewReads) {
    const std::int32_t h = hashOf(kPath);
    const std::int32_t home = bin(h - 1);
    // The header claims 10,000 records; the file holds 12. The look-up may read each record
    // a couple of times at most, never once per claimed record.
    constexpr std::int32_t kClaimed = 10000 * kBin;
    struct Case {
        const char* what;
        bool stable;
        std::vector<std::pair<std::int32_t, std::int32_t>> links; // bin continues to bin
        std::int32_t status;
    } cases[] = {
        {"two bins of a stable file continue into each other", true,
         {{home, bin(7)}, {bin(7), home}}, 11},
        {"hash table leads into a loop of two bins", false, {{bin(0), bin(1)}, {bin(1), bin(0)}},
         11},
        {"a loop through three bins", true, {{home, bin(5)}, {bin(5), bin(6)}, {bin(6), home}},
         11},
        {"a bin continues into itself", true, {{home, home}}, 11},
        {"a bin continues past the real end of the file", true, {{home, 500 * kBin + 1}}, 30},
    };
    // Looked up first, the sound chains of other hash codes make the index walk every chain
    // it does not know at once, the damaged one too: that walk leaves it to the usual one.
    for (const bool othersFirst : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(othersFirst ? "after look-ups in other chains" : "first look-up");
        // The record's entry sits in a bin outside every loop, so only the damage is met.
        RawImage img = tinyFile(c.stable, bin(4) == home ? bin(3) : bin(4));
        if (!c.stable)
            img.put(69 + h, bin(0));
        for (auto [from, to] : c.links)
            continueTo(img, from, to);
        img.put(6, kClaimed);
        // The list of bin blocks loops too (the last bin of a block names the next block).
        if (othersFirst)
            for (const std::int32_t last : {bin(3), bin(7)})
                img.put(last + 126, kFirstBin);
        img.save(path("damaged.kst"));
        const auto records = static_cast<int>(img.bytes.size() / 512);
        std::string cleared;
        std::int32_t zero = 0;
        qor::kst::ZINQIR(nullptr, "CLEA", cleared, zero);
        ASSERT_EQ(open("damaged.kst"), 0);

        if (othersFirst) {
            std::vector<std::int32_t> used{h};
            for (auto [from, to] : c.links)
                for (std::int32_t b : {from, to})
                    used.push_back((b - kFirstBin) / kBin + 1);
            for (int i = 0, looked = 0; i < 200 && looked < 3; ++i) {
                std::string other = "/A/B/OTHER" + std::to_string(i) + "/D/E/F/";
                const std::int32_t code = hashOf(other);
                if (std::find(used.begin(), used.end(), code) != used.end())
                    continue;
                used.push_back(code);
                ++looked;
                std::int32_t nhead = 0, ndata = 0, lfound = -1;
                ZCHECK(table(), other, static_cast<std::int32_t>(other.size()), nhead, ndata,
                       lfound);
                EXPECT_EQ(lfound, 0);
                ASSERT_EQ(inquire("STAT"), 0);
            }
        }
        std::int32_t found = -1;
        const int reads = lookUpCountingReads(found);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(inquire("STAT"), c.status);
        EXPECT_LE(reads, 2 * records);
        std::string readOnly;
        inquire("READ", &readOnly);
        EXPECT_EQ(readOnly, "ON") << "a damaged file is not written to";
        qor::kst::ZCLOSE(table());
    }
}

TEST_F(DamagedFile, EntryLengthsAtTheIntegerLimitsAreDamage) {
    // The extreme lengths must be refused without overflowing the word-count arithmetic.
    const std::int32_t home = bin(hashOf(kPath) - 1);
    for (std::int32_t length : {INT32_MIN, INT32_MIN + 1, INT32_MAX}) {
        SCOPED_TRACE(length);
        RawImage img = tinyFile(true, home);
        img.put(home + 1, length);
        img.save(path("length.kst"));
        std::string cleared;
        std::int32_t zero = 0;
        qor::kst::ZINQIR(nullptr, "CLEA", cleared, zero);
        ASSERT_EQ(open("length.kst"), 0);
        std::string p = kPath;
        std::int32_t nhead = -1, ndata = -1, found = -1;
        ZCHECK(table(), p, static_cast<std::int32_t>(p.size()), nhead, ndata, found);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(inquire("STAT"), 11);
        qor::kst::ZCLOSE(table());
    }
}

TEST_F(DamagedFile, SoundChainThroughEveryBinIsStillFound) {
    // The longest chain a file of this size can hold: all eight bins, the record in the last.
    const std::int32_t h = hashOf(kPath);
    std::vector<std::int32_t> order{bin(h - 1)};
    for (int i = 0; i < 8; ++i)
        if (bin(i) != order.front())
            order.push_back(bin(i));
    RawImage img = tinyFile(true, order.back());
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        continueTo(img, order[i], order[i + 1]);
    img.save(path("chain.kst"));
    ASSERT_EQ(open("chain.kst"), 0);

    std::int32_t found = -1;
    lookUpCountingReads(found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(inquire("STAT"), 0);
    qor::kst::ZCLOSE(table());
}

TEST_F(DamagedFile, RecordAreasReachingPastTheAddressRangeReadAsDamage) {
    // Address plus length of the user header and the data overflow 32 bits: the piecewise and
    // whole reads must refuse them with the file's error status and end.
    const std::int32_t home = bin(hashOf(kPath) - 1);
    const auto n = static_cast<std::int32_t>((kPath.size() - 1) / 4 + 1);
    auto word = [&](int k) { return kInfo + n + k - 1; };
    RawImage img = tinyFile(true, home);
    img.put(word(qor::kst::INFO_UHEAD_ADDR), 1073792097);
    img.put(word(qor::kst::INFO_NUHEAD), 1073792097);
    img.put(word(qor::kst::INFO_DATA_ADDR), 1110380510);
    img.put(word(qor::kst::INFO_NDATA), INT32_MAX);
    img.save(path("areas.kst"));
    ASSERT_EQ(open("areas.kst"), 0);

    std::vector<std::int32_t> uh(4), data(4);
    qor::kst::PieceReadResult piece{.end = false};
    int calls = 0;
    for (; calls < 10 && !piece.end; ++calls)
        qor::kst::ZRDBUF(table(), kPath, {.userHeader = {uh.data(), 4}, .data = {data.data(), 4}},
                         piece);
    EXPECT_TRUE(piece.end);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(inquire("STAT"), 0);
    qor::kst::ZCLOSE(table());
}

} // namespace
