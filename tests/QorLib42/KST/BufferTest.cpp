// Word transfers through the shared record buffers, write-out, errors and byte order.
#include "KstTestSupport.h"

#include <cctype>

using namespace kst_test;
using qor::kst::ZBDUMP;
using qor::kst::ZGTREC;
using qor::kst::ZPTREC;

namespace {

// The TINY size setting is used so that the new file ends on a record boundary. A 130-word write
// is then placed right at the file's next free address. It fills that whole record and 3 words of
// the next one, and W(table(), 29) is expected to move exactly 130 past the start.
TEST_F(KstTest, WritesBeyondTheEndMarkTheFollowingWord) {
    qor::kst::ZSET("SIZE", "TINY", 0);
    ASSERT_EQ(open("b.kst"), 0);
    const std::int32_t next = PW(table(), 6);
    // Records hold 127 words and addresses start at 1, so a boundary address a satisfies (a - 1) %
    // 127 == 0. For example, 1, 128 and 255 are boundaries.
    ASSERT_EQ((next - 1) % 127, 0) << "a new file ends at a record boundary";
    std::vector<std::int32_t> words(130);
    for (int i = 0; i < 130; ++i)
        words[static_cast<std::size_t>(i)] = i + 1;
    ASSERT_TRUE(ZPTREC(table(), words.data(), 130, next, 0));
    EXPECT_EQ(W(table(), 29), next + 130);
    // A full record at the start of the next free record prepares the one after it.
    std::vector<std::int32_t> full(127, 7);
    // second is two records past next, so it starts the record after the one that the 130-word
    // write left partly filled.
    const std::int32_t second = next + 2 * 127;
    ASSERT_TRUE(ZPTREC(table(), full.data(), 127, second, 0));
    ZBDUMP(table(), 1);
    auto bytes = readBytes(path("b.kst"));
    EXPECT_EQ(fileWord(bytes, next), 1);
    EXPECT_EQ(fileWord(bytes, next + 129), 130);
    // The word right after the last one written carries the mark value. The rest of that record,
    // next + 131 through next + 253, stays zero; second begins at next + 254.
    EXPECT_EQ(fileWord(bytes, next + 130), -9630);
    for (std::int32_t a = next + 131; a < next + 254; ++a)
        ASSERT_EQ(fileWord(bytes, a), 0) << a;
    EXPECT_EQ(fileWord(bytes, second + 126), 7);
    // second + 127 is the first word of the record after the full one, so the mark lands at the
    // start of a fresh record.
    EXPECT_EQ(fileWord(bytes, second + 127), -9630);
    EXPECT_EQ(bytes.size() % 512, 0u);

    // Reading back through the buffers gives the words, across the record boundary.
    std::vector<std::int32_t> back(130, -1);
    // This read crosses the record boundary at next + 127, so both records must come back in
    // order.
    ASSERT_TRUE(ZGTREC(table(), back.data(), 130, next, 0));
    EXPECT_EQ(back, words);
}

TEST_F(KstTest, RepeatedWordWrites) {
    ASSERT_EQ(open("r.kst"), 0);
    const std::int32_t next = PW(table(), 6);
    std::int32_t seven = 7;
    // A negative count writes the one given word repeatedly, -count times. Here the 7 goes into
    // five words.
    ASSERT_TRUE(ZPTREC(table(), &seven, -5, next, 0));
    std::int32_t count = -300;
    // With a count of -1 and -300 in the word, the test expects 300 zero words from next + 5
    // through next + 304. The mark then follows at next + 305.
    ASSERT_TRUE(ZPTREC(table(), &count, -1, next + 5, 0));
    EXPECT_EQ(count, 0) << "the count word is cleared";
    ZBDUMP(table(), 1);
    auto bytes = readBytes(path("r.kst"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fileWord(bytes, next + i), 7);
    for (int i = 5; i < 305; ++i)
        ASSERT_EQ(fileWord(bytes, next + i), 0) << i;
    EXPECT_EQ(fileWord(bytes, next + 305), -9630);
}

TEST_F(KstTest, TransferErrorsMakeTheFileReadOnlyAndKeepTheFirstError) {
    ASSERT_EQ(open("e.kst"), 0);
    std::int32_t word = 0;
    // Address 0 lies below the first address, 1, so the read fails with status 70. The error text
    // names ZGTREC.
    EXPECT_FALSE(ZGTREC(table(), &word, 1, 0, 0));
    EXPECT_EQ(inquire("STAT"), 70);
    std::string text;
    EXPECT_EQ(inquire("ERRO", &text), 70);
    EXPECT_EQ(text, "Error:  70; Bad Address, detected in ZGTREC");
    std::string readOnly;
    inquire("READ", &readOnly);
    EXPECT_EQ(readOnly, "ON");
    std::int32_t value = 5;
    // After the error the file reports itself read-only, so even a write at the next free address
    // is refused.
    EXPECT_FALSE(ZPTREC(table(), &value, 1, PW(table(), 6), 0)) << "writes refused";

    // A damaged table: the transfer refuses it; the first error stays recorded.
    W(table(), 105) = 1;
    EXPECT_FALSE(ZGTREC(table(), &word, 1, 1, 0));
    // STAT gives the newest status, 50, while ERRO still holds the first one, 70.
    EXPECT_EQ(inquire("STAT"), 50);
    EXPECT_EQ(inquire("ERRO"), 70);
    W(table(), 105) = 13579;

    // Clearing the error lets the next one be recorded.
    std::string blank;
    std::int32_t zero = 0;
    // CLEA takes a blank text and a zero number. Afterwards ERRO reports 0 and empty text.
    qor::kst::ZINQIR(table(), "CLEA", blank, zero);
    EXPECT_EQ(inquire("ERRO", &text), 0);
    EXPECT_EQ(text, "");
}

// With MULT set, a read 2001 words past the next free address is refused as a bad address (70). A
// read exactly 2000 words past is accepted as an address and fails with 30 instead.
TEST_F(KstTest, MultiUserReadsMayNotRunFarPastTheEnd) {
    qor::kst::ZSET("MULT", "", 0);
    ASSERT_EQ(open("m.kst"), 0);
    const std::int32_t next = PW(table(), 6);
    std::int32_t word = 0;
    EXPECT_FALSE(ZGTREC(table(), &word, 1, next + 2001, 0));
    EXPECT_EQ(inquire("STAT"), 70);
    std::string blank;
    std::int32_t zero = 0;
    qor::kst::ZINQIR(table(), "CLEA", blank, zero);
    // 2000 words past the end is a plausible address; the file simply does not reach it.
    EXPECT_FALSE(ZGTREC(table(), &word, 1, next + 2000, 0));
    EXPECT_EQ(inquire("STAT"), 30);
}

// 763 is 6 * 127 + 1, the first word of the seventh record. That record's 512-byte slot starts at
// byte 6 * 512 = 3072, which is where the expected bytes are compared.
TEST_F(KstTest, AFileOfTheOtherByteOrderIsWrittenInItsOwnOrder) {
    // Make a file as a big-endian machine would, then update it here.
    saveEmptyBigEndianFile(path("be.kst"));
    ASSERT_EQ(open("be.kst"), 0);
    ASSERT_EQ(W(table(), 4), 1);
    std::int32_t values[3] = {1, -2, 0x01020304};
    ASSERT_TRUE(ZPTREC(table(), values, 3, 763, 0));
    // The next free address is moved to 766, just past the three values. Then the 69 words from
    // &PW(table(), 1) are written to file address 1, so the new value is stored and is read back
    // after reopening.
    PW(table(), 6) = 766;
    ASSERT_TRUE(ZPTREC(table(), &PW(table(), 1), 69, 1, 0));
    ZBDUMP(table(), 1);
    auto bytes = readBytes(path("be.kst"));
    // Each word is stored most significant byte first, so -2 appears as ff ff ff fe.
    const unsigned char expected[] = {0, 0, 0, 1, 0xff, 0xff, 0xff, 0xfe, 1, 2, 3, 4};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 3072, bytes.begin() + 3084),
              std::vector<unsigned char>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(fileText(bytes, 1, 4), "ZKST") << "texts keep their character order";
    // Only the form of the stamp is checked (a digit first, a capital letter third), because its
    // value follows the clock.
    const std::string stamped = fileText(bytes, 10, 7); // last-write date, as 13DEC25
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamped[0]))) << stamped;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(stamped[2]))) << stamped;
    qor::kst::ZCLOSE(table());

    // Reopening reads the big-endian bytes back as native values, and it also brings back the next
    // free address set above.
    ASSERT_EQ(open("be.kst"), 0);
    std::int32_t back[3] = {};
    ASSERT_TRUE(ZGTREC(table(), back, 3, 763, 0));
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[1], -2);
    EXPECT_EQ(back[2], 0x01020304);
    EXPECT_EQ(PW(table(), 6), 766);
}

} // namespace
