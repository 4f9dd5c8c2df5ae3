// Tests of formatted reads from internal texts: conversions, positioning, records, errors.
#include "platform/units/Units.h"

#include <gtest/gtest.h>

namespace plat::units {
namespace {

using V = std::vector<FmtValue>;
using I = std::int64_t;

TEST(ReadText, CatalogueEntryLines) {
    // The catalogue reader builds its format from the pathname column.
    V v{I{0}, std::string(), std::string()};
    // I6 and 2X cover columns 1 to 8 and A8 covers 9 to 16; T19 then skips two blanks to the
    // pathname, which A with an empty seed reads to the end of the record.
    ASSERT_EQ(readText("     1  T12       /A/B/C/01JAN1990/1DAY/F/", "(I6,2X,A8,T19,A)", v), 0);
    EXPECT_EQ(std::get<I>(v[0]), 1);
    // An A8 field keeps the trailing blanks of its columns.
    EXPECT_EQ(std::get<std::string>(v[1]), "T12     ");
    EXPECT_EQ(std::get<std::string>(v[2]), "/A/B/C/01JAN1990/1DAY/F/");

    // A text seeded with a length is a fixed-length field: it takes that many characters.
    V fixed{I{0}, std::string(6, ' ')};
    // I5 reads "   42" and T7 jumps past the blank in column 6 to the first slash.
    ASSERT_EQ(readText("   42 /A/B/C/D/E/F/", "(I5,T7,A)", fixed), 0);
    // The seed's length of 6 limits the field, so only "/A/B/C" is taken from the longer rest of
    // the record.
    EXPECT_EQ(std::get<std::string>(fixed[1]), "/A/B/C");
}

TEST(ReadText, IntegerFieldsReadBlanksAsNothing) {
    struct Case {
        const char *text;
        I value;
    };
    // Blanks inside an integer field are dropped, so " 1 2 " reads as 12; an all-blank field or an
    // empty record reads as 0, and a leading plus sign is allowed.
    const Case cases[] = {{"   12", 12}, {"  -3 ", -3}, {" 1 2 ", 12},
                          {"     ", 0},  {"+0007", 7},  {"", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The seed 99 shows each value is overwritten, including with 0 for blank fields.
        V v{I{99}};
        ASSERT_EQ(readText(c.text, "(I5)", v), 0);
        EXPECT_EQ(std::get<I>(v[0]), c.value);
    }
    V big{I{0}};
    // The 20 characters of the smallest 64-bit integer exactly fill I20 without overflow.
    ASSERT_EQ(readText("-9223372036854775808", "(I20)", big), 0);
    EXPECT_EQ(std::get<I>(big[0]), INT64_MIN);
}

TEST(ReadText, RealFieldsWithImpliedDecimals) {
    struct Case {
        const char *fmt;
        const char *text;
        double value;
    };
    // Without a point, d implied decimals apply ("  1234" with F6.2 is 12.34); an explicit point
    // wins; D and a bare signed exponent ("1.5-3") are accepted; a scale factor divides by its
    // power of ten only when there is no exponent, so "  25.0" under 2P is 0.25 but "  25E1" is
    // 2.5 times 10, or 25.0.
    const Case cases[] = {
        {"(F6.2)", "  1234", 12.34},   {"(F6.2)", "  12.5", 12.5},
        {"(F6.2)", "      ", 0.0},     {"(F5.0)", "1.5E2", 150.0},
        {"(F8.0)", " -1.5D-1", -0.15}, {"(E10.3)", " 0.123E+04", 1230.0},
        {"(F6.1)", " 2 5 ", 2.5},      {"(2PF6.1)", "  25.0", 0.25},
        {"(2PF6.1)", "  25E1", 25.0},  {"(F6.0)", "1.5-3", 0.0015},
        {"(F4.1)", "-.5", -0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " " + c.text);
        // The seed -1.0 fixes the value's type as double, which is what F and E fields need.
        V v{-1.0};
        ASSERT_EQ(readText(c.text, c.fmt, v), 0);
        EXPECT_DOUBLE_EQ(std::get<double>(v[0]), c.value);
    }
}

TEST(ReadText, LogicalFields) {
    V v{false, true};
    // Leading blanks and a leading period are skipped before the T or F.
    ASSERT_EQ(readText("  T .F", "(L3,L3)", v), 0);
    EXPECT_TRUE(std::get<bool>(v[0]));
    EXPECT_FALSE(std::get<bool>(v[1]));
}

TEST(ReadText, ConversionErrorsAreReported) {
    struct Case {
        const char *fmt;
        const char *text;
        FmtValue seed;
    };
    const Case cases[] = {
        {"(I5)", "  1x3", I{0}},  {"(I5)", "  -  ", I{0}},
        {"(I2)", "1.", I{0}},     {"(I25)", "99999999999999999999", I{0}},
        {"(F5.1)", "1.2.3", 0.0}, {"(F5.1)", "  abc", 0.0},
        {"(F5.1)", " 1.5E", 0.0}, {"(F6.1)", "1E9999", 0.0},
        {"(L3)", "  x", false},   {"(L3)", "   ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " " + c.text);
        V v{c.seed};
        EXPECT_EQ(readText(c.text, c.fmt, v), kConversion);
    }
}

TEST(ReadText, RecordsSlashesAndReversion) {
    V two{I{0}, I{0}};
    // The slash moves the second I3 to the next line of the text.
    ASSERT_EQ(readText("  1\n  2\n", "(I3,/,I3)", two), 0);
    EXPECT_EQ(std::get<I>(two[1]), 2);

    // Values left at the end of the format are read from the next record.
    V three{I{0}, I{0}, I{0}};
    // Reversion reads the third value from the second record after (2I3) has used the first.
    ASSERT_EQ(readText("  1  2\n  3", "(2I3)", three), 0);
    EXPECT_EQ(std::get<I>(three[2]), 3);

    // A short record reads as if padded with blanks.
    V padded{I{5}, I{5}, std::string()};
    // I5 and A4 lie beyond the three-character record and read blanks: 0 for the integer, four
    // blanks for the text.
    ASSERT_EQ(readText("  1", "(I3,I5,A4)", padded), 0);
    EXPECT_EQ(std::get<I>(padded[1]), 0);
    EXPECT_EQ(std::get<std::string>(padded[2]), "    ");

    // Tabs move both ways within the record.
    V tabs{std::string(), std::string()};
    // T4 reads "de" from columns 4 to 5; the position is then column 6, so TL4 moves back to
    // column 2 and A1 reads "b".
    ASSERT_EQ(readText("abcdef", "(T4,A2,TL4,A1)", tabs), 0);
    EXPECT_EQ(std::get<std::string>(tabs[0]), "de");
    EXPECT_EQ(std::get<std::string>(tabs[1]), "b");

    V beyond{I{0}, I{0}};
    // The slash asks for a second record the text does not have, which is reported as kEndOfFile.
    EXPECT_EQ(readText("  1", "(I3,/,I3)", beyond), kEndOfFile);
}

TEST(ReadText, FormatAndTypeErrors) {
    V v{I{0}};
    EXPECT_EQ(readText("1", "(I3", v), kFormatError);
    // Read formats refuse quoted literals, since there is nothing to write them to.
    EXPECT_EQ(readText("1", "('x',I3)", v), kFormatError); // no literals in a read
    V wrong{std::string()};
    // The string seed does not match I3, which counts as a format error on reads.
    EXPECT_EQ(readText("1", "(I3)", wrong), kFormatError);
    V endless{I{0}, I{0}};
    // Values remain after the first record but the reverted group has no data descriptor, so the
    // read is refused instead of looping.
    EXPECT_EQ(readText("1\n2", "(I3,('x'))", endless), kFormatError);
}

} // namespace
} // namespace plat::units
