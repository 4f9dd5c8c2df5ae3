// Tests of PrecisionNumber and PrecisionNumberArray: reading, printing, arithmetic, statistics.
#include "tal/core/PrecisionNumber.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tal;

namespace {

// setText answers 0 for a number, 1 for empty or blank text, and -1 for anything else, including
// exponents and commas. On 1 or -1 the value becomes -1e38 with decimals -2, the unset state,
// whatever it held before. Decimals count the digits after the point, so "+4.125  " gives 3.
TEST(PrecisionNumber, ReadsTextsAndCountsDecimals) {
    struct Case {
        const char *text;
        int result;
        double value;
        int decimals;
    };
    const Case cases[] = {
        {"12.50", 0, 12.5, 2},   {"-3", 0, -3.0, 0},      {".5", 0, 0.5, 1},
        {"1/2", 0, 1.0, 0},      {"  7", 0, 7.0, 0},      {"+4.125  ", 0, 4.125, 3},
        {"", 1, -1e38, -2},      {"    ", 1, -1e38, -2},  {"abc", -1, -1e38, -2},
        {"1e10", -1, -1e38, -2}, {"12,5", -1, -1e38, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from a defined 2.0 shows that a failed read clears the earlier value instead of
        // keeping it.
        PrecisionNumber n(2.0, 1);
        EXPECT_EQ(n.setText(c.text), c.result);
        EXPECT_DOUBLE_EQ(n.value(), c.value);
        EXPECT_EQ(n.decimals(), c.decimals);
        EXPECT_EQ(n.isDefined(), c.result == 0 ? 1 : 0);
    }
}

TEST(PrecisionNumber, PrintsWithItsDecimals) {
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    // Decimals of -1 print six places; the unset value -1e38 prints as empty text whatever its
    // decimals; 1.04 at one decimal rounds to "1.0"; values of 10^10 and more print in full,
    // without an exponent.
    const Case cases[] = {
        {1.5, 1, "1.5"},          {2.0, 0, "2"},
        {1.04, 1, "1.0"},         {2.5, -1, "2.500000"},
        {-0.125, 3, "-0.125"},    {-1e38, 3, ""},
        {1e10, 0, "10000000000"}, {12345678901.5, 1, "12345678901.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PrecisionNumber(c.value, c.decimals).text(), c.text);
    }
    EXPECT_EQ(PrecisionNumber().text(), "");
    std::ostringstream out;
    out << PrecisionNumber(3.25, 2);
    EXPECT_EQ(out.str(), "3.25");
}

TEST(PrecisionNumber, TextFormReadsBackAtAnySize) {
    const struct {
        double value;
        int decimals;
    } cases[] = {{0.0, 0},  {-3.75, 2},         {123.456, 3},          {9999999999.9, 1},
                 {1e10, 0}, {12345678901.5, 1}, {-250000000000.25, 2}, {1e15, 2}};
    // Printing and then parsing restores both the value and the decimals, including values of
    // 10^10 and more.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const PrecisionNumber original(c.value, c.decimals);
        PrecisionNumber back;
        ASSERT_EQ(back.setText(original.text()), 0);
        EXPECT_DOUBLE_EQ(back.value(), c.value);
        EXPECT_EQ(back.decimals(), c.decimals);
        EXPECT_TRUE(back == original);
    }
}

TEST(PrecisionNumber, EqualityIsByPrintedForm) {
    // Equality compares printed text: 1.5 with one or two decimals differs ("1.5" against "1.50"),
    // two unset numbers match because both print empty, and 1.04 equals 1.0 at one decimal.
    // equalsValue compares raw values, so 1.04 is not 1.0.
    EXPECT_FALSE(PrecisionNumber(1.5, 1) == PrecisionNumber(1.5, 2));
    EXPECT_TRUE(PrecisionNumber() == PrecisionNumber(-1e38, 4));
    EXPECT_TRUE(PrecisionNumber(1.04, 1) == PrecisionNumber(1.0, 1));
    EXPECT_EQ(PrecisionNumber(1.04, 1).equalsText("1.0"), 1);
    EXPECT_EQ(PrecisionNumber(1.04, 1).equalsValue(1.0), 0);
}

TEST(PrecisionNumber, ArithmeticKeepsTheLargerDecimals) {
    const PrecisionNumber a(1.5, 1);
    const PrecisionNumber b(2.25, 2);
    const PrecisionNumber unset;
    struct Case {
        PrecisionNumber result;
        const char *text;
    };
    // Between two numbers the result takes the larger decimals, so 1.5 + 2.25 prints with 2, and
    // 2.5 * 2.0 prints with 1, not 2. With a plain double the number keeps its own decimals: 1.5 /
    // 2.0 = 0.75 prints with 1 as "0.8", and 3.0 over 2.0 with 2 decimals prints "1.50". Any unset
    // operand gives an unset result.
    const Case cases[] = {
        {a + b, "3.75"},
        {b - a, "0.75"},
        {PrecisionNumber(2.5, 1) * PrecisionNumber(2.0, 1), "5.0"},
        {PrecisionNumber(7.0, 0) / PrecisionNumber(2.0, 1), "3.5"},
        {a + unset, ""},
        {unset * b, ""},
        {a + 0.25, "1.8"}, // the number's decimals, so 1.75 prints with 1
        {a - 0.5, "1.0"},
        {a * 3.0, "4.5"},
        {a / 2.0, "0.8"},
        {10.0 - a, "8.5"},
        {3.0 / PrecisionNumber(2.0, 2), "1.50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.result.text(), c.text);
    }
    EXPECT_EQ((a + unset).value(), -1e38);
    EXPECT_EQ((a + unset).decimals(), -2);

    // The compound forms follow the same rules, and adding an unset number leaves the sum unset.
    PrecisionNumber sum(a);
    sum += b;
    EXPECT_EQ(sum.text(), "3.75");
    sum += unset;
    EXPECT_EQ(sum.isDefined(), 0);
    PrecisionNumber scaled(a);
    scaled *= 2.0;
    EXPECT_EQ(scaled.text(), "3.0");
}

TEST(PrecisionNumber, AssignmentsAndDecimalSettings) {
    PrecisionNumber n;
    // A plain double gets decimals -1, -1e38 becomes unset with -2, and text is parsed as setText
    // does.
    n = 2.5;
    EXPECT_EQ(n.decimals(), -1);
    n = -1e38;
    EXPECT_EQ(n.decimals(), -2);
    n = std::string("4.20");
    EXPECT_EQ(n.text(), "4.20");
    EXPECT_EQ(PrecisionNumber(7).text(), "7");

    // setDecimals rejects 10 and -2 with -1 and keeps the 2 it had; -1 is accepted.
    EXPECT_EQ(n.setDecimals(10), -1);
    EXPECT_EQ(n.setDecimals(-2), -1);
    EXPECT_EQ(n.decimals(), 2);
    EXPECT_EQ(n.setDecimals(-1), 0);

    struct Case {
        double value;
        int digits;
        int decimals;
    };
    // Decimals are chosen to keep about the given number of significant digits: 1.5 at 3 digits
    // gets 2 and 0.05 gets 4. 123456, with more integer digits than asked for, gets 0 rather than
    // a negative count, and zero gets 1.
    const Case cases[] = {{1.5, 3, 2},  {0.05, 3, 4},   {0.0, 3, 1},     {10.0, 3, 2},
                          {10.5, 3, 1}, {123456, 3, 0}, {-0.0001, 2, 6}, {1000.0, 4, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        PrecisionNumber p(c.value, 0);
        p.setSignificantDigits(c.digits);
        EXPECT_EQ(p.decimals(), c.decimals);
    }
}

TEST(PrecisionNumber, NumericTextTest) {
    // Blank text, an exponent and a tab are rejected, while a trailing space and a fraction such
    // as -1/2 are accepted.
    EXPECT_EQ(isNumericText("12.5"), 1);
    EXPECT_EQ(isNumericText("-1/2 "), 1);
    EXPECT_EQ(isNumericText(""), 0);
    EXPECT_EQ(isNumericText("   "), 0);
    EXPECT_EQ(isNumericText("1.5e3"), 0);
    EXPECT_EQ(isNumericText("3\t"), 0);
}

// Builds an array of exactly the listed items, in order.
PrecisionNumberArray arrayOf(std::initializer_list<PrecisionNumber> items) {
    PrecisionNumberArray array(static_cast<int>(items.size()));
    int i = 0;
    for (const PrecisionNumber &item : items)
        array.at(i++) = item;
    return array;
}

TEST(PrecisionNumberArray, StatisticsOverDefinedItems) {
    const PrecisionNumber unset;
    // Item 1 is unset, and every statistic below skips it.
    PrecisionNumberArray array = arrayOf({PrecisionNumber(1.5, 1), unset, PrecisionNumber(2.25, 2),
                                          PrecisionNumber(-7.0, 0), PrecisionNumber(2.25, 3)});
    int index = -1;
    // 1.5 + 2.25 - 7 + 2.25 = -1, printed with 1 decimal because 1.5 is the first defined item.
    EXPECT_EQ(array.sum().text(), "-1.0"); // with the first defined item's decimals
    EXPECT_EQ(array.maximum(index).text(), "2.25");
    EXPECT_EQ(index, 2); // the first of equal items wins
    EXPECT_EQ(array.minimum(index).text(), "-7");
    EXPECT_EQ(index, 3);
    // maximumAbsolute picks -7 and returns its absolute value, 7.
    EXPECT_EQ(array.maximumAbsolute(index).text(), "7");
    EXPECT_EQ(index, 3);
    // firstDefined answers 1 when a defined item exists and puts that item's index, 0, in index.
    EXPECT_EQ(array.firstDefined(index), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(array.lastDefined(), 4);
    EXPECT_EQ(array.definedCount(), 4);
    EXPECT_EQ(array.undefinedCount(), 1);
    EXPECT_EQ(array.maxDecimals(), 3);
    EXPECT_EQ(array.hasDefined(), 1);

    // Arithmetic with one number applies item by item: 1.5 + 1.0 prints "2.5", and the unset item
    // stays unset.
    const PrecisionNumberArray plus = array + PrecisionNumber(1.0, 1);
    EXPECT_EQ(plus.count(), 5);
    PrecisionNumberArray plusCopy(plus);
    EXPECT_EQ(plusCopy.at(0).text(), "2.5");
    EXPECT_EQ(plusCopy.at(1).isDefined(), 0);
    PrecisionNumberArray times = array * PrecisionNumber(2.0, 0);
    EXPECT_EQ(times.at(3).text(), "-14");

    // The largest absolute value, 7, sets the decimals for all items: 3 significant digits give 2,
    // so 1.5 prints "1.50".
    EXPECT_EQ(array.setSignificantDigits(3), 0); // from the largest absolute value, 7
    EXPECT_EQ(array.at(0).text(), "1.50");
    EXPECT_EQ(array.setDecimals(-2), 0);
    EXPECT_EQ(array.at(0).text(), "1.50");
    // Too many decimals are rejected here just as for a single number.
    EXPECT_EQ(array.setDecimals(10), -1);
    array.setUndefined();
    EXPECT_EQ(array.hasDefined(), 0);
}

TEST(PrecisionNumberArray, EmptyOrUnsetArraysAnswerUnset) {
    // An empty array answers unset statistics, sets index to 0, reports -1 as its last index and
    // its largest decimals, and rejects both decimal setters.
    PrecisionNumberArray empty;
    int index = -1;
    EXPECT_EQ(empty.maximum(index).isDefined(), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(empty.minimum(index).isDefined(), 0);
    EXPECT_EQ(empty.sum().isDefined(), 0);
    EXPECT_EQ(empty.firstDefined(index), 0);
    EXPECT_EQ(empty.lastDefined(), -1);
    EXPECT_EQ(empty.maxDecimals(), -1);
    EXPECT_EQ(empty.setDecimals(2), -1);
    EXPECT_EQ(empty.setSignificantDigits(3), -1);

    // Three unset items behave like no items for maximumAbsolute.
    PrecisionNumberArray unset(3);
    EXPECT_EQ(unset.maximumAbsolute(index).isDefined(), 0);
    EXPECT_EQ(unset.undefinedCount(), 3);
}

TEST(PrecisionNumberArray, GrowsInPlaceAndGuardsItsIndex) {
    PrecisionNumberArray array(3);
    PrecisionNumber &first = array.at(0);
    first.set(4.5, 1);
    // Indexing past the end grows the array to that index plus one, 1003 items, and the new items
    // are unset.
    array.at(3 + 999).set(1.0, 0);
    EXPECT_EQ(array.count(), 1003);
    EXPECT_EQ(array.at(1001).isDefined(), 0);
    // The reference taken before the growth still names the first item.
    EXPECT_EQ(&first, &array.at(0));
    EXPECT_EQ(first.text(), "4.5");

    // Index 2003 on 1003 items, and any negative index, neither grow the array nor keep the value
    // written through them.
    for (int bad : {1003 + 1000, -1}) {
        array.at(bad).set(9.0, 0);
        EXPECT_EQ(array.at(bad).isDefined(), 0);
        EXPECT_EQ(array.count(), 1003);
    }

    // resize(2, 1002) keeps two items starting at index 1002: item 1002 was set to 1, and index
    // 1003 lies past the old end, so it comes back unset.
    EXPECT_EQ(array.resize(2, 1002), 0);
    EXPECT_EQ(array.at(0).text(), "1");
    EXPECT_EQ(array.at(1).isDefined(), 0);

    PrecisionNumberArray copy;
    copy = array;
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.at(0).text(), "1");
    // A negative size fails, yet it still leaves the copy empty; setSize rejects 0 and fills 5
    // unset items.
    EXPECT_EQ(copy.resize(-1, 0), -1);
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.setSize(0), -1);
    EXPECT_EQ(copy.setSize(5), 0);
    EXPECT_EQ(copy.undefinedCount(), 5);
}

} // namespace
