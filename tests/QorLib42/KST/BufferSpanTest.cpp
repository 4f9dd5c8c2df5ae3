// Multi-record word transfers: whole records that bypass the buffers stay coherent with them.
#include "KstTestSupport.h"

using namespace kst_test;
using qor::kst::ZBDUMP;
using qor::kst::ZGTREC;
using qor::kst::ZPTREC;

namespace {

std::vector<std::int32_t> pattern(std::int32_t count, std::int32_t seed) {
    std::vector<std::int32_t> v(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        v[static_cast<std::size_t>(i)] = seed * 100000 + i + 1;
    return v;
}

// The first record-aligned address at least one record past the file's next free address, so
// that writes there are not taken for new records at the end.
std::int32_t recordStartAfter(std::int32_t address) {
    return ((address - 1) / 127 + 2) * 127 + 1;
}

TEST_F(KstTest, SpansOfRecordsReachTheDiskInTheRecordLayout) {
    ASSERT_EQ(open("s.kst"), 0);
    const std::int32_t base = recordStartAfter(PW(table(), 6));
    struct Case {
        std::int32_t offset; // words after base
        std::int32_t count;
    };
    // Whole records only; a partial record at either end; a span inside a single record.
    const Case cases[] = {{0, 3 * 127},
                          {3 * 127 + 50, 5 * 127 + 10},
                          {127 * 9 + 126, 2 * 127 + 2},
                          {127 * 14 + 3, 100}};
    std::int32_t seed = 1;
    for (const Case &c : cases) {
        auto words = pattern(c.count, seed++);
        ASSERT_TRUE(ZPTREC(table(), words.data(), c.count, base + c.offset, 0));
    }
    ZBDUMP(table(), 1);
    const auto bytes = readBytes(path("s.kst"));
    ASSERT_EQ(bytes.size() % 512, 0u);
    seed = 1;
    for (const Case &c : cases) {
        auto words = pattern(c.count, seed++);
        for (std::int32_t i = 0; i < c.count; ++i)
            ASSERT_EQ(fileWord(bytes, base + c.offset + i), words[static_cast<std::size_t>(i)])
                << "offset " << c.offset << " word " << i;
        std::vector<std::int32_t> back(static_cast<std::size_t>(c.count), -1);
        ASSERT_TRUE(ZGTREC(table(), back.data(), c.count, base + c.offset, 0));
        EXPECT_EQ(back, words) << "offset " << c.offset;
    }
    // Every slot keeps its four padding bytes zero, whichever way it was written.
    const std::size_t firstSlot = static_cast<std::size_t>((base - 1) / 127) * 512;
    for (std::size_t slot = firstSlot; slot + 512 <= bytes.size(); slot += 512)
        for (std::size_t k = 508; k < 512; ++k)
            ASSERT_EQ(bytes[slot + k], 0) << "slot at byte " << slot;
}

TEST_F(KstTest, ARepeatedWordFillsWholeRecordsToo) {
    ASSERT_EQ(open("f.kst"), 0);
    const std::int32_t base = recordStartAfter(PW(table(), 6)) + 5;
    std::int32_t nine = 9;
    ASSERT_TRUE(ZPTREC(table(), &nine, -(4 * 127), base, 0));
    ZBDUMP(table(), 1);
    const auto bytes = readBytes(path("f.kst"));
    for (std::int32_t i = 0; i < 4 * 127; ++i)
        ASSERT_EQ(fileWord(bytes, base + i), 9) << i;
}

TEST_F(KstTest, SpanReadsSeeWordsStillWaitingInTheBuffers) {
    ASSERT_EQ(open("d.kst"), 0);
    const std::int32_t base = recordStartAfter(PW(table(), 6));
    auto disk = pattern(6 * 127, 1);
    ASSERT_TRUE(ZPTREC(table(), disk.data(), 6 * 127, base, 0));
    ZBDUMP(table(), 1);

    // Dirty words in the first, a middle and the last record of the coming read.
    std::int32_t a = -11, b = -22, c = -33;
    ASSERT_TRUE(ZPTREC(table(), &a, 1, base + 60, 0));
    ASSERT_TRUE(ZPTREC(table(), &b, 1, base + 2 * 127 + 7, 0));
    ASSERT_TRUE(ZPTREC(table(), &c, 1, base + 5 * 127 + 3, 0));
    auto expected = disk;
    expected[60] = a;
    expected[2 * 127 + 7] = b;
    expected[5 * 127 + 3] = c;

    struct Range {
        std::int32_t from, count;
    };
    // Starting and ending inside dirty records; whole records around a dirty one; ending
    // inside a record that no buffer holds.
    const Range ranges[] = {{0, 6 * 127}, {40, 5 * 127 + 10}, {127, 4 * 127}, {3 * 127, 127 + 50}};
    for (const Range &r : ranges) {
        std::vector<std::int32_t> back(static_cast<std::size_t>(r.count), 0);
        ASSERT_TRUE(ZGTREC(table(), back.data(), r.count, base + r.from, 0));
        EXPECT_TRUE(std::equal(back.begin(), back.end(), expected.begin() + r.from))
            << "from " << r.from;
    }
    // The record where the last read ended is kept whole: a word written into it now
    // leaves its neighbours as they were.
    std::int32_t d = -55;
    ASSERT_TRUE(ZPTREC(table(), &d, 1, base + 4 * 127 + 10, 0));
    // The pending words still reach the disk at the write-out.
    ZBDUMP(table(), 1);
    const auto bytes = readBytes(path("d.kst"));
    EXPECT_EQ(fileWord(bytes, base + 4 * 127 + 10), d);
    for (std::int32_t i : {4 * 127, 4 * 127 + 9, 4 * 127 + 11, 4 * 127 + 126})
        EXPECT_EQ(fileWord(bytes, base + i), disk[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(fileWord(bytes, base + 60), a);
    EXPECT_EQ(fileWord(bytes, base + 2 * 127 + 7), b);
    EXPECT_EQ(fileWord(bytes, base + 5 * 127 + 3), c);
}

TEST_F(KstTest, SpanWritesUpdateRecordsTheBuffersHold) {
    ASSERT_EQ(open("h.kst"), 0);
    const std::int32_t base = recordStartAfter(PW(table(), 6));
    auto first = pattern(8 * 127, 1);
    ASSERT_TRUE(ZPTREC(table(), first.data(), 8 * 127, base, 0));
    ZBDUMP(table(), 1);

    // Record 3 of the span held clean, record 6 held dirty, the others in runs of two that
    // no buffer holds; then one write over all eight.
    std::int32_t word = 0;
    ASSERT_TRUE(ZGTREC(table(), &word, 1, base + 2 * 127 + 3, 0));
    std::int32_t pending = -44;
    ASSERT_TRUE(ZPTREC(table(), &pending, 1, base + 5 * 127 + 9, 0));
    auto second = pattern(8 * 127, 2);
    ASSERT_TRUE(ZPTREC(table(), second.data(), 8 * 127, base, 0));

    // Single words come through the buffers: both the held records and those written past
    // the buffers give the new words, before and after the write-out.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t i :
             {0, 127 + 5, 2 * 127 + 3, 4 * 127 + 126, 5 * 127 + 9, 7 * 127 + 126}) {
            ASSERT_TRUE(ZGTREC(table(), &word, 1, base + i, 0));
            EXPECT_EQ(word, second[static_cast<std::size_t>(i)])
                << "pass " << pass << " word " << i;
        }
        ZBDUMP(table(), 1);
    }
    const auto bytes = readBytes(path("h.kst"));
    for (std::int32_t i = 0; i < 8 * 127; ++i)
        ASSERT_EQ(fileWord(bytes, base + i), second[static_cast<std::size_t>(i)]) << i;
}

TEST_F(KstTest, SpansOfAFileOfTheOtherByteOrder) {
    // A small big-endian file, as in the single-record case, written and read in spans.
    saveEmptyBigEndianFile(path("be.kst"));
    ASSERT_EQ(open("be.kst"), 0);
    ASSERT_EQ(W(table(), 4), 1);
    const std::int32_t base = 763; // word 1 of record 7
    auto words = pattern(4 * 127, 3);
    ASSERT_TRUE(ZPTREC(table(), words.data(), 4 * 127, base, 0));
    PW(table(), 6) = base + 4 * 127;
    ASSERT_TRUE(ZPTREC(table(), &PW(table(), 1), 69, 1, 0));
    ZBDUMP(table(), 1);
    const auto bytes = readBytes(path("be.kst"));
    const std::size_t at = (static_cast<std::size_t>(base - 1) / 127 + 1) * 512;
    const std::int32_t v = words[127];
    const unsigned char expected[] = {
        static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
        static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 4)),
              std::vector<unsigned char>(std::begin(expected), std::end(expected)))
        << "word 1 of the second record, most significant byte first";
    qor::kst::ZCLOSE(table());

    ASSERT_EQ(open("be.kst"), 0);
    std::vector<std::int32_t> back(words.size(), 0);
    ASSERT_TRUE(ZGTREC(table(), back.data(), static_cast<std::int32_t>(back.size()), base, 0));
    EXPECT_EQ(back, words);
}

TEST_F(KstTest, ASpanReadPastTheEndOfTheFileIsAnError) {
    ASSERT_EQ(open("e.kst"), 0);
    ZBDUMP(table(), 1);
    const std::int32_t past = recordStartAfter(PW(table(), 6)) + 3 * 127;
    std::vector<std::int32_t> back(4 * 127, 0);
    EXPECT_FALSE(ZGTREC(table(), back.data(), 4 * 127, past, 0));
    EXPECT_EQ(inquire("STAT"), 30);
}

TEST_F(KstTest, ABadAddressIsRefusedWithTheTransfersName) {
    for (const char *routine : {"ZGTREC", "ZPTREC"}) {
        ASSERT_EQ(open(std::string(routine) + ".kst"), 0);
        const std::string log = path(std::string(routine) + ".out");
        std::int32_t status = -1;
        qor::kst::openKstOutput(log, status);
        ASSERT_EQ(status, 0);
        std::int32_t word = 7;
        const bool done =
            routine[1] == 'G' ? ZGTREC(table(), &word, 1, 0, 0) : ZPTREC(table(), &word, 1, 0, 0);
        qor::kst::closeKstOutput();
        qor::kst::ZSET("MUNIT", "", 6);
        EXPECT_FALSE(done) << routine;
        EXPECT_EQ(inquire("STAT"), qor::kst::KST_BAD_ADDRESS) << routine;
        const std::vector<unsigned char> bytes = readBytes(log);
        EXPECT_NE(std::string(bytes.begin(), bytes.end())
                      .find(std::string(routine) + ", Invalid address:"),
                  std::string::npos)
            << routine;
    }
}

} // namespace
