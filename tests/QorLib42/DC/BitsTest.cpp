// Tests of the bit, tolerance, word-copy and fixed-point routines.
#include "QorLib42/DC/Bits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace qor::dc;

TEST(Bits, SetAndGetAcrossWords) {
    std::array<std::int32_t, 2> a{0, 0};
    for (std::int32_t bit : {1, 8, 9, 32, 33, 64}) {
        std::int32_t one = 1;
        BITS(a, bit, one, 0);
    }
    // Bit 1 is the lowest bit of the first word, bit 32 its highest, bit 33 starts word 2.
    EXPECT_EQ(static_cast<std::uint32_t>(a[0]), 0x80000181u);
    EXPECT_EQ(static_cast<std::uint32_t>(a[1]), 0x80000001u);
    std::int32_t v = -1;
    BITS(a, 9, v, 1);
    EXPECT_EQ(v, 1);
    BITS(a, 10, v, 1);
    EXPECT_EQ(v, 0);
    std::int32_t zero = 0;
    BITS(a, 9, zero, 0);
    BITS(a, 9, v, 2);
    EXPECT_EQ(v, 0);
    // Outside the array nothing is written and reads give 0.
    std::int32_t one = 1;
    BITS(a, 65, one, 0);
    BITS(a, 0, one, 0);
    BITS(a, 65, v, 1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(a[1]), 0x80000001u);
}

TEST(Bits, WordTests) {
    EXPECT_TRUE(LBTEST(1, 0));
    EXPECT_FALSE(LBTEST(1, 1));
    EXPECT_TRUE(LBTEST(static_cast<std::int32_t>(0x80000000u), 31));
    EXPECT_FALSE(LBTEST(-1, 32));
    EXPECT_EQ(ZTSTQP(static_cast<std::int32_t>(0x80000000u)), 1);
    EXPECT_EQ(ZTSTQP(0x7FFFFFFF), 0);
    // The flag-protection bit and BITS agree on numbering: bit 32 of BITS is ZTSTQP's bit.
    std::array<std::int32_t, 1> w{0};
    std::int32_t one = 1;
    BITS(w, 32, one, 0);
    EXPECT_EQ(ZTSTQP(w[0]), 1);
}

TEST(Bits, ToleranceAndWordCopy) {
    EXPECT_TRUE(LEQNER(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(LEQNER(1.0f, 1.6f, 0.5f));
    EXPECT_TRUE(leqnerd(-2.0, -2.25, 0.25));
    EXPECT_FALSE(leqnerd(-2.0, -2.26, 0.25));

    std::int32_t word = 0;
    CHGTYP(-901.0f, word);
    EXPECT_EQ(static_cast<std::uint32_t>(word), 0xC4614000u);
    float back = 0.0f;
    CHGTYP(word, back);
    EXPECT_EQ(back, -901.0f);
}

TEST(Bits, FixedPointText) {
    struct Case {
        float value;
        int column, width, decimals;
        const char *expected; // in a text of 10 characters that started as "abcdefghij"
    };
    const std::vector<Case> cases = {
        {3.14159f, 1, 6, 2, "  3.14ghij"},
        {-2.5f, 3, 5, 1, "ab -2.5hij"},
        {0.5f, 1, 3, 2, ".50defghij"}, // the leading zero gives way
        {-0.5f, 1, 4, 2, "-.50efghij"},
        {3.0f, 1, 4, 0, "  3.efghij"},     // zero decimals keep the point
        {12345.0f, 1, 5, 1, "*****fghij"}, // does not fit
        {1.0f, 1, 3, 3, "***defghij"},     // decimals not below the width
        {1.0f, 8, 5, 1, "abcdefg  1"},     // cut at the end of the text
        {1.0f, 0, 5, 1, "abcdefghij"},     // no column
        {1.0f, 1, 100, 1, "abcdefghij"},   // width out of range: no field at all
    };
    for (const Case &c : cases) {
        std::string text = "abcdefghij";
        XREALC(c.value, text, c.column, c.width, c.decimals);
        EXPECT_EQ(text, c.expected) << c.value << " F" << c.width << "." << c.decimals;
    }
    // A value far wider than any buffer still gives a clear row of stars.
    std::string wide(99, ' ');
    XREALC(3.0e38f, wide, 1, 99, 98);
    EXPECT_EQ(wide, std::string(99, '*'));
}
