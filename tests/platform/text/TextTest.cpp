// Tests of the text operations: case, comparison, search, trimming, splitting, line reads.
#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace plat::text {
namespace {

TEST(TextCase, FoldsAsciiLettersOnly) {
    // Only ASCII letters change; the non-ASCII bytes pass through unchanged in both directions.
    EXPECT_EQ(upper("Basin-1 \xE9t\xE9"), "BASIN-1 \xE9T\xE9");
    EXPECT_EQ(lower("PER-CUM /A/B/"), "per-cum /a/b/");
}

TEST(TextCompare, OrdersLikeBytesAndFoldsCaseOnRequest) {
    struct Case {
        const char *a;
        const char *b;
        int exact;
        int folded;
    };
    // Each case gives the sign expected from the exact comparison and from the case-folded one.
    const Case cases[] =
        {
            {"abc", "abc", 0, 0},     {"abc", "ABC", 1, 0}, {"abc", "abd", -1, -1},
            {"ab", "abc", -1, -1},    {"ABC", "ab", -1, 1}, {"", "", 0, 0},
            {"a\xFF", "a\x01", 1, 1}, // high bytes count as unsigned
        };
    // Reduces any answer to -1, 0 or 1, since compare may answer any magnitude.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(compare(c.a, c.b)), c.exact);
        EXPECT_EQ(sign(compareNoCase(c.a, c.b)), c.folded);
        EXPECT_EQ(equalsNoCase(c.a, c.b), c.folded == 0);
    }
}

TEST(TextSearch, FindsWithAndWithoutCase) {
    EXPECT_TRUE(contains("QORKST Catalog", "KST"));
    EXPECT_FALSE(contains("QORKST Catalog", "catalog"));
    EXPECT_TRUE(containsNoCase("QORKST Catalog", "CATALOG"));
    // "Number " is 7 characters long, so the match starts at index 7.
    EXPECT_EQ(findNoCase("Number of Records:", "OF RECORDS:"), 7u);
    // Starting at 1 skips the match at 0 and finds the next one at 3.
    EXPECT_EQ(findNoCase("abcabc", "ABC", 1), 3u);
    EXPECT_EQ(findNoCase("abc", "abcd"), std::string::npos);
    // A start past the end of the text (4 against a length of 3) finds nothing.
    EXPECT_EQ(findNoCase("abc", "a", 4), std::string::npos);
    EXPECT_TRUE(startsWithNoCase("End: Reach", "end:"));
    // A text shorter than the prefix never starts with it.
    EXPECT_FALSE(startsWithNoCase("En", "end"));
    EXPECT_TRUE(startsWith("*comment", "*"));
    EXPECT_TRUE(endsWith("basin.kst", ".kst"));
}

TEST(TextTrim, RemovesBlanksWhereAsked) {
    // Spaces, tabs, carriage returns and line feeds all count as blanks.
    EXPECT_EQ(trim(" \t Loss Rate: \r\n"), "Loss Rate:");
    EXPECT_EQ(trimLeading("  a b  "), "a b  ");
    EXPECT_EQ(trimTrailing("  a b  "), "  a b");
    EXPECT_EQ(trim("   "), "");
    // strip takes the given character off both ends only; the one inside stays.
    EXPECT_EQ(strip("xxaxbxx", 'x'), "axb");
    EXPECT_EQ(strip("xxx", 'x'), "");
    // Only the given character goes: a tab is kept, as a fixed-length field's data.
    EXPECT_EQ(stripLeading("  \ta b  ", ' '), "\ta b  ");
    EXPECT_EQ(stripTrailing("  a b\t  ", ' '), "  a b\t");
    EXPECT_EQ(stripLeading("   ", ' '), "");
    EXPECT_EQ(stripTrailing("", ' '), "");
    // removeAll also takes out every copy inside the text and leaves other characters, such as the
    // tab.
    EXPECT_EQ(removeAll(" Gridded Subbasin\t", ' '), "GriddedSubbasin\t");
    EXPECT_EQ(removeAll("xxx", 'x'), "");
    EXPECT_EQ(removeBlanks(" Canvas X : "), "CanvasX:");
    EXPECT_TRUE(isAllBlank(" \t"));
    // Any character other than a blank, such as '.', makes isAllBlank false.
    EXPECT_FALSE(isAllBlank(" . "));
}

TEST(TextEdit, ReplacesAndFitsToLength) {
    EXPECT_EQ(replaceAll("a.b.c", ".", "::"), "a::b::c");
    // Matches are replaced left to right without overlap: the first "aa" becomes "b" and the "a"
    // left over stays, giving "ba".
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    // fitToLength pads with spaces or cuts the text to exactly the given length: 7 characters gain
    // one space, 10 lose the last 2.
    EXPECT_EQ(fitToLength("PER-CUM", 8), "PER-CUM ");
    EXPECT_EQ(fitToLength("INST-VALUE", 8), "INST-VAL");
}

TEST(TextSplit, KeepsEmptyPiecesButTokensDropThem) {
    // split keeps the empty piece between two separators, gives one empty piece for empty input
    // and an empty last piece after a trailing separator.
    EXPECT_EQ(split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(split("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(split("a,", ','), (std::vector<std::string>{"a", ""}));
    // tokenize splits on runs of blanks by default and drops the empty pieces.
    EXPECT_EQ(tokenize("  Subbasin:  Sub 1 \t"),
              (std::vector<std::string>{"Subbasin:", "Sub", "1"}));
    // The second argument replaces the default separators.
    EXPECT_EQ(tokenize("/A/B//C/", "/"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(tokenize(" \t ").empty());
}

TEST(TextReadLine, StripsLineEndsAndKeepsLongLines) {
    const std::string longLine(10000, 'q');
    // Mixes CRLF and LF endings, an empty line, a 10000-character line and a last line with no
    // line end.
    std::istringstream in("first\r\n\nthird\n" + longLine + "\nlast");
    std::string line;
    std::vector<std::string> lines;
    while (readLine(in, line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "third", longLine, "last"}));
    // After the last line, readLine answers false and leaves the line empty.
    EXPECT_FALSE(readLine(in, line));
    EXPECT_EQ(line, "");
}

} // namespace
} // namespace plat::text
