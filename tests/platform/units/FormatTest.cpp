// Tests of formatted output: the storage library's own message formats, field edge cases,
// reversion, termination and malformed formats.
#include "platform/units/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace plat::units {
namespace {

using V = std::vector<FmtValue>;
using I = std::int64_t;

// Builds n blanks for expected text that starts at a tab column: T24 puts the next character in
// column 24, so sp(23) precedes it.
std::string sp(std::size_t n) {
    return std::string(n, ' ');
}

// One table case: name becomes the test's suffix, values feed the data descriptors in order, and
// expected is the whole output, with a newline ending each record.
struct Row {
    const char *name;
    std::string fmt;
    V values;
    std::string expected;
};

// googletest finds this overload by argument-dependent lookup and uses it to print a parameter in
// failure messages, so a failing case shows only its format text.
void PrintTo(const Row &row, std::ostream *os) {
    *os << row.fmt;
}

// Parameterised fixture shared by the three row tables below, each instantiated under its own
// prefix.
class FormatRows : public ::testing::TestWithParam<Row> {};

TEST_P(FormatRows, WritesExactText) {
    const Row &row = GetParam();
    // The format text is streamed after a failure as well, since the instantiation name alone does
    // not show it.
    EXPECT_EQ(format(row.fmt, row.values), row.expected) << row.fmt;
}

// Formats as the storage library prints them, with the exact records they give.
const Row kLibraryFormats[] = {
    {"NewFileOpened",
     "(T5,'-----KST---ZOPEN:  New File Opened,  File: ',A,/,T24,'Unit:',I4,';  KST Version: ',"
     "A)",
     {std::string("basin.kst"), I{71}, std::string("6-YA")},
     "    -----KST---ZOPEN:  New File Opened,  File: basin.kst\n" + sp(23) +
         "Unit:  71;  KST Version: 6-YA\n"},
    {"CatalogueEntry",
     "(I6,2X,A,2X,A)",
     {I{1}, std::string("T12     "), std::string("/A/B/C/01JAN1990/1DAY/F/")},
     "     1  T12       /A/B/C/01JAN1990/1DAY/F/\n"},
    {"LongCatalogueEntry",
     "(I6,2X,A8,2X,A6,2X,A7,1X,A5,2X,A3,I4,I5,3X,A)",
     {I{12}, std::string("T1      "), std::string("QORTAL"), std::string("05JAN98"),
      std::string("13:45"), std::string("RTS"), I{2}, I{365}, std::string("/A/B/FLOW/")},
     "    12  T1        QORTAL  05JAN98 13:45  RTS   2  365   /A/B/FLOW/\n"},
    {"CloseSummaryEndsWithEmptyRecord",
     "(T5,'-----KST---ZCLOSE Unit:',I4,',   File: ',A,/,T16,'Pointer Utilization:',F6.2,/,"
     "T16,'Number of Records:',I7,/,T16,'File Size:',F9.1,2X,'Kbytes',/,T16,"
     "'Percent Inactive: ',F5.1,/)",
     {I{71}, std::string("a.kst"), 0.25, I{12}, 32.5, 3.14159},
     "    -----KST---ZCLOSE Unit:  71,   File: a.kst\n" + sp(15) + "Pointer Utilization:  0.25\n" +
         sp(15) + "Number of Records:     12\n" + sp(15) + "File Size:     32.5  Kbytes\n" +
         sp(15) + "Percent Inactive:   3.1\n\n"},
    {"LeadingSlashesGiveEmptyRecords",
     "(/,/,' ***** ILLEGAL UNIT NUMBER FOR KST FILE:',I9)",
     {I{250}},
     "\n\n ***** ILLEGAL UNIT NUMBER FOR KST FILE:      250\n"},
    {"RepeatedDescriptorStopsWhenValuesRunOut",
     "(/,/,/,' ********* KST ********* ERROR ON WRITE REQUEST',/,' ROUTINE ZGTREC, RECORD =',"
     "I8,'  STATUS =',I8,/,'  Record Buffer: ',8I9)",
     {I{5}, I{-1}, I{1}, I{2}, I{3}},
     "\n\n\n ********* KST ********* ERROR ON WRITE REQUEST\n ROUTINE ZGTREC, RECORD =       5"
     "  STATUS =      -1\n  Record Buffer:         1        2        3\n"},
    {"MissingValueOverflowsItsField",
     "(' Element',I4,',  Time:',I8,',  Value:',F10.1)",
     {I{3}, I{1440}, -1e38},
     " Element   3,  Time:    1440,  Value:**********\n"},
    {"Logical",
     "(T10,'Tolerance Set: ',L1,',   Tolerance:',F12.9)",
     {true, 0.5},
     sp(9) + "Tolerance Set: T,   Tolerance: 0.500000000\n"},
    {"CompressionSettings",
     "(T5,'Compression Set, Scheme:',I3,', Size:',L2,',  Precision:',I3,', Base:',L2,2X,F8.2)",
     {I{1}, true, I{-2}, false, 12.5},
     "    Compression Set, Scheme:  1, Size: T,  Precision: -2, Base: F     12.50\n"},
    {"TimeOfDay", "(I2.2,':',I2.2,':',I2.2)", {I{7}, I{5}, I{0}}, "07:05:00\n"},
    {"ScratchName", "('SCRATCH.',I3)", {I{13}}, "SCRATCH. 13\n"},
    {"RepeatedGroup",
     "(/,/,' ***** ERROR - ZMOVBK - Illegal Starting Date',4(2X,I6))",
     {I{1}, I{2}, I{3}, I{4}},
     "\n\n ***** ERROR - ZMOVBK - Illegal Starting Date       1       2       3       4\n"},
    {"GroupEndingInSlash",
     "(2(' Element',I4,', Value:',F8.3,' Time offset',I6,/))",
     {I{1}, 2.5, I{60}, I{2}, -0.125, I{120}},
     " Element   1, Value:   2.500 Time offset    60\n"
     " Element   2, Value:  -0.125 Time offset   120\n\n"},
    {"BuiltReadFormat", "('(I6,2X,A8,T',I2.2,',A)')", {I{19}}, "(I6,2X,A8,T19,A)\n"},
    {"BuiltTabFormat", "('(T',I3.3,',I6)')", {I{57}}, "(T057,I6)\n"},
    {"NoValuesPrintsUpToFirstDataDescriptor", "(' Pathname: ',A)", {}, " Pathname: \n"},
};
// googletest requires each generated name to be unique within the instantiation and made only of
// letters, digits and underscores, so every Row name in a table must keep to that.
INSTANTIATE_TEST_SUITE_P(LibraryFormats, FormatRows, ::testing::ValuesIn(kLibraryFormats),
                         [](const auto &info) { return std::string(info.param.name); });

// Field widths, rounding, optional leading zeros, asterisks and positioning.
const Row kFields[] = {
    {"IntegerFits", "(I3,'|',I3)", {I{-99}, I{999}}, "-99|999\n"},
    {"IntegerTooWide", "(I3,'|',I3)", {I{1000}, I{-100}}, "***|***\n"},
    {"IntegerMinDigits", "(I5.3,I3.0,'|')", {I{-7}, I{0}}, " -007   |\n"},
    {"IntegerNaturalWidth", "(I0,'|',I0)", {I{-42}, I{INT64_MIN}}, "-42|-9223372036854775808\n"},
    {"FixedRounds", "(F8.3,F6.1)", {2.0 / 3.0, -0.06}, "   0.667  -0.1\n"},
    {"FixedNoDecimalsKeepsPoint", "(F5.0)", {12.4}, "  12.\n"},
    {"FixedDropsLeadingZeroWhenNarrow",
     "(F4.2,'|',F3.2,'|',F4.2)",
     {0.5, 0.5, -0.5},
     "0.50|.50|-.50\n"},
    {"FixedTooWide", "(F3.2,'|',F4.1)", {-0.5, 123.45}, "***|****\n"},
    {"FixedNonFinite",
     "(F9.2,F4.1,F3.0)",
     {1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0},
     " Infinity-InfNaN\n"},
    {"Exponent",
     "(E12.4,E12.4,E12.4)",
     {1234.56, -0.000123456, 0.0},
     "  0.1235E+04 -0.1235E-03  0.0000E+00\n"},
    {"ExponentNarrow", "(E9.4,'|',E8.4)", {1234.56, 1234.56}, ".1235E+04|********\n"},
    {"ExponentThreeDigits", "(E11.3)", {1.5e200}, "  0.150+201\n"},
    {"ExponentRoundsUpAPower", "(E10.3)", {9.9996}, " 0.100E+02\n"},
    {"ScaledExponent",
     "(1PE10.4,1X,E11.4,1X,1PE16.9)",
     {1.0e10, -3.5e-5, 9.99999999996},
     "1.0000E+10 -3.5000E-05  1.000000000E+01\n"},
    {"ScaleStaysUntilChanged",
     "(1P,E10.3,0P,E10.3,-1PE10.3,2PF6.1)",
     {12.6, 12.6, 12.6, 0.5},
     " 1.260E+01 0.126E+02 0.013E+03  50.0\n"},
    {"CharacterWidths",
     "(A3,'|',A6,'|',A)",
     {std::string("abcdef"), std::string("ab"), std::string("  x  ")},
     "abc|    ab|  x  \n"},
    {"TabLeftOverwrites", "(A,TL2,A)", {std::string("abcd"), std::string("X")}, "abXd\n"},
    {"TabRightAndX",
     "(A,TR3,A,2X,A)",
     {std::string("ab"), std::string("c"), std::string("d")},
     "ab   c  d\n"},
    {"TabBackToStart", "(T10,'x',T1,'y')", {}, "y        x\n"},
    {"TrailingTabAddsNoBlanks", "(A,T20)", {std::string("ab")}, "ab\n"},
    {"QuotesAndEscapes", "('It''s',\"say \"\"hi\"\"\",'(,)')", {}, "It'ssay \"hi\"(,)\n"},
    {"LowerCaseDescriptors", "(i3,1x,a,tr1,f4.1,tl4,'.')", {I{5}, std::string("a"), 2.26},
     "  5 a .2.3\n"},
    {"BlanksInFormatIgnored", "( 1 X , I 3 , ' a b ' )", {I{5}}, "   5 a b \n"},
    {"SlashWithoutCommas", "('a'/'b'2/'c')", {}, "a\nb\n\nc\n"},
    {"EmptyFormat", "()", {}, "\n"},
};
// Same row test over the field cases; names must stay unique within this table.
INSTANTIATE_TEST_SUITE_P(Fields, FormatRows, ::testing::ValuesIn(kFields),
                         [](const auto &info) { return std::string(info.param.name); });

// Values left at the end of the format start a new record at the last top-level group.
const Row kReversion[] = {
    {"ToLastGroup",
     "(' Values:',3I4,/,(1X,3I4))",
     {I{1}, I{2}, I{3}, I{4}, I{5}, I{6}, I{7}, I{8}},
     " Values:   1   2   3\n    4   5   6\n    7   8\n"},
    {"GroupKeepsItsRepeat",
     "(I2,2(1X,I2))",
     {I{1}, I{2}, I{3}, I{4}, I{5}, I{6}, I{7}},
     " 1  2  3\n  4  5\n  6  7\n"},
    {"WholeFormatWithoutGroup",
     "('>',I3,I3)",
     {I{1}, I{2}, I{3}, I{4}, I{5}},
     ">  1  2\n>  3  4\n>  5\n"},
    {"ColonStopsBeforeLiteral", "(I3,:,' and',I3)", {I{1}}, "  1\n"},
    {"ColonPassesWhileValuesRemain", "(I3,:,' and',I3)", {I{1}, I{2}}, "  1 and  2\n"},
    {"ColonInRevertedGroup", "(4(I3,:,','))", {I{1}, I{2}}, "  1,  2\n"},
};
// Reversion rows: values left over after the last descriptor restart the format at the last
// top-level group, or at the whole format when there is none.
INSTANTIATE_TEST_SUITE_P(Reversion, FormatRows, ::testing::ValuesIn(kReversion),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FormatErrors, MalformedFormatsThrow) {
    // Each text has one fault, among them an unclosed or unopened parenthesis, an unknown letter,
    // F without decimals, a trailing comma, an unclosed quote, zero repeat or width, T0, E with
    // zero decimals, minimum digits above the width, a repeat on T or colon, P without a number,
    // an oversized width, an empty text and text after the closing parenthesis.
    const char *bad[] = {"(I3",  "I3)",   "(Q3)",    "(F5)",     "(I3,)",  "('abc)", "(0I3)",
                         "(A0)", "(T0)",  "(E10.0)", "(I2.3)",   "(L2.1)", "(I3) x", "(2T5)",
                         "(2:)", "(-1X)", "(P)",     "(I99999)", "",       "(F5.2"};
    for (const char *fmt : bad) {
        // Labels any failure with the format being tried, since the loop body is the same for all
        // of them.
        SCOPED_TRACE(fmt);
        // One integer value is passed so that a format rejected here fails on its text, not for
        // lack of data.
        EXPECT_THROW(format(fmt, {I{1}}), FormatError);
    }
}

// nested(d) wraps I3 in d groups inside the format's own parentheses, so nested(64) is "(" then 65
// opening and 65 closing around I3.
TEST(FormatErrors, DeeplyNestedGroupsThrowInsteadOfExhaustingTheStack) {
    auto nested = [](int depth) {
        return "(" + std::string(static_cast<std::size_t>(depth), '(') + "I3" +
               std::string(static_cast<std::size_t>(depth), ')') + ")";
    };
    // Sixty-four inner groups are still accepted and print the value with width 3.
    EXPECT_EQ(format(nested(64), {I{7}}), "  7\n");
    EXPECT_THROW(format(nested(65), {I{7}}), FormatError);
    // Two hundred thousand levels must be refused with an exception, showing the depth limit stops
    // parsing before any deep recursion.
    EXPECT_THROW(format(nested(200000), {I{7}}), FormatError);
}

TEST(FormatErrors, RepeatsThatMultiplyPastAnyRecordAreRefused) {
    // Nested repeats that write nothing but blanks: 32767 to the fourth items to walk.
    const std::string runaway = "(32767(32767(32767(32767(1X)))))";
    // No values are given, so the refusal comes from counting steps through the repeats, not from
    // running out of data.
    EXPECT_THROW(format(runaway, {}), FormatError);
    std::vector<FmtValue> read{I{0}};
    // The same step bound holds for reads, where it comes back as the kFormatError status instead
    // of an exception.
    EXPECT_EQ(readText("12", "(32767(32767(32767(32767(1X)))),I2)", read), kFormatError);
    // Empty groups have no items, but every pass through one is a step too.
    EXPECT_THROW(format("(32767(32767(32767(32767()))))", {}), FormatError);
    // Nor may a repeated slash end records past the bound.
    EXPECT_THROW(format("(32767(32767(32767/)))", {}), FormatError);
    // Long transfers that are sound still run: a hundred thousand values through reversion.
    std::vector<FmtValue> many(100000, FmtValue{I{1}});
    // With 20 values per record and reversion to the whole format, 100000 values make 100000 / 20
    // = 5000 records.
    const std::string written = format("(20I2)", many);
    // Each record ends with one newline, so 5000 newlines confirm no record was lost or split.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 5000);
}

TEST(FormatErrors, WrongTypeOrEndlessFormatThrows) {
    EXPECT_THROW(format("(I3)", {std::string("x")}), FormatError);
    EXPECT_THROW(format("(F6.2)", {I{1}}), FormatError);
    EXPECT_THROW(format("(A)", {1.0}), FormatError);
    EXPECT_THROW(format("(L2)", {I{1}}), FormatError);
    EXPECT_THROW(format("(5PE10.3)", {1.0}), FormatError);  // k >= d + 2
    EXPECT_THROW(format("(-3PE10.3)", {1.0}), FormatError); // k <= -d
    // Values that no descriptor takes would make records for ever.
    EXPECT_THROW(format("('abc')", {I{1}}), FormatError);
    // Reversion goes back to ('x'), which has no data descriptor, so the second value could never
    // be taken.
    EXPECT_THROW(format("(I3,('x'))", {I{1}, I{2}}), FormatError);
}

TEST(WriteText, PadsToTheFieldAndReportsOverflow) {
    std::string text = "old";
    // writeText fills a fixed-length text: "SCRATCH. 12" is 11 characters, so 19 blanks pad it to
    // 30; status 0 means success.
    EXPECT_EQ(writeText(text, 30, "('SCRATCH.',I3)", {I{12}}), 0);
    EXPECT_EQ(text, "SCRATCH. 12" + sp(19));

    // The record is cut to the text's length, here the first 5 characters, and kRecordOverflow is
    // returned instead of 0.
    EXPECT_EQ(writeText(text, 5, "('SCRATCH.',I3)", {I{12}}), kRecordOverflow);
    EXPECT_EQ(text, "SCRAT");

    // An internal text holds one record, so the slash that would start a second is an overflow;
    // the first record " 1" is kept, blank-padded to 6.
    EXPECT_EQ(writeText(text, 6, "(I2,/,I2)", {I{1}, I{2}}), kRecordOverflow);
    EXPECT_EQ(text, " 1    ");

    // Even on a format error the text is resized to the given length and blanked, so no old
    // content from the previous call survives.
    EXPECT_EQ(writeText(text, 4, "(I2", {I{1}}), kFormatError);
    EXPECT_EQ(text, sp(4));
}

// Formats are parsed once and kept: a text used again, texts that differ in one character,
// texts built at run time past what is kept, and a malformed text met again all format as
// they would the first time.
TEST(FormatReuse, RepeatedAndManyTextsFormatAsTheFirstTime) {
    // The second round meets texts already parsed once, and must give the same results, including
    // the throw for the malformed text.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(format("(' Unit:',I4)", {I{7}}), " Unit:   7\n");
        EXPECT_EQ(format("(' Unit:',I5)", {I{7}}), " Unit:    7\n");
        EXPECT_THROW(format("(I4", {I{7}}), FormatError);
    }
    // Each n gives a different format text, 1200 in all; the slash sits inside quotes, so it is
    // printed, not a record break.
    for (int n = 1; n <= 1200; ++n) {
        const std::string fmt = "(I4,'/" + std::to_string(n) + "')";
        const std::string number = std::to_string(n % 1000);
        // Worked case n = 1001: the value is 1, printed as "   1", then "/1001" and the newline.
        ASSERT_EQ(format(fmt, {I{n % 1000}}),
                  sp(4 - number.size()) + number + "/" + std::to_string(n) + "\n");
    }
    // After the many run-time texts, the first format still works with a new value.
    EXPECT_EQ(format("(' Unit:',I4)", {I{8}}), " Unit:   8\n");
}

} // namespace
} // namespace plat::units
