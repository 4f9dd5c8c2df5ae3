// Tests of the text and character routines and of packing characters into words.
#include "QorLib42/GEN/Text.h"

#include "platform/units/Units.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace qor::gen;

TEST(TextTest, NonBlankPositions) {
    struct Case {
        std::string text;
        std::int32_t first, last;
    };
    // Positions are 1-based, and an empty or all-blank text gives 0 for both the first and last
    // non-blank.
    const Case cases[] = {
        {"", 0, 0}, {"    ", 0, 0}, {"AB  ", 1, 2}, {"  A B ", 3, 5}, {"X", 1, 1}};
    for (const auto &c : cases) {
        std::int32_t last = -1, first = -1, chr = -1;
        CHRLNB(c.text, chr);
        CHRFLB(c.text, first, last);
        EXPECT_EQ(chr, c.last) << "'" << c.text << "'";
        EXPECT_EQ(first, c.first) << "'" << c.text << "'";
        EXPECT_EQ(last, c.last) << "'" << c.text << "'";
    }
    struct Part {
        std::int32_t begin, count, first, length;
    };
    const std::string text = "ab  cd e   ";
    // LFLNB searches count characters from begin and reports the first non-blank and the length
    // through the last non-blank. For example, begin 3 and count 4 cover "  cd", giving first 5
    // and length 2. The range is clipped to the text: begin -3 with count 6 covers only positions
    // 1 and 2, and count 100 from 6 stops at the end of the text.
    const Part parts[] = {{1, 11, 1, 8}, {3, 2, 0, 0},   {3, 4, 5, 2},
                          {2, 0, 0, 0},  {6, 100, 6, 3}, {-3, 6, 1, 2}};
    for (const auto &p : parts) {
        std::int32_t first = -1, length = -1;
        LFLNB(text, p.begin, p.count, first, length);
        EXPECT_EQ(first, p.first) << p.begin << "," << p.count;
        EXPECT_EQ(length, p.length) << p.begin << "," << p.count;
    }
}

TEST(TextTest, GroupAndSubTextSearches) {
    // NINDX returns the first position where the given text does not start, and NINDXR returns the
    // last such position; in "ABABC", "AB" starts at 1 but not at 2, so NINDX gives 2. A pattern
    // that is longer than the text or empty gives 0. INDEXR gives the start of the last
    // occurrence.
    EXPECT_EQ(NINDX("  AB", " "), 3);
    EXPECT_EQ(NINDXR("AB  ", " "), 2);
    EXPECT_EQ(NINDX("ABABC", "AB"), 2);
    EXPECT_EQ(NINDXR("ABABC", "AB"), 4);
    EXPECT_EQ(NINDX("    ", " "), 0);
    EXPECT_EQ(NINDX("A", "AB"), 0);
    EXPECT_EQ(NINDX("AB", ""), 0);
    EXPECT_EQ(INDEXR("A/B/C", "/"), 4);
    EXPECT_EQ(INDEXR("ABCABC", "BC"), 5);
    EXPECT_EQ(INDEXR("ABC", "X"), 0);
    EXPECT_EQ(INDEXR("AB", "ABC"), 0);
}

TEST(TextTest, ScansForAndAgainstASet) {
    struct Case {
        const char *text;
        std::int32_t begin, count;
        const char *set;
        std::int32_t setBegin, setCount;
        std::int32_t iscan, which, nscan;
    };
    // ISCAN returns the first position whose character is in the part of the set chosen by
    // setBegin and setCount, and which gives the 1-based index inside that part; NSCAN returns the
    // first position not in it. A negative count scans backward from begin, so "1/5/98" from 6
    // finds '/' at 4, while '8' at 6 is already outside the set. A zero count gives 0.
    const Case cases[] = {
        {"1/5/98", 1, 6, "/-", 1, 2, 2, 1, 1}, {"1/5/98", 6, -6, "/-", 1, 2, 4, 1, 6},
        {"1-5/98", 1, 6, "/-", 1, 2, 2, 2, 1}, {"   A B", 1, 6, " ", 1, 1, 1, 1, 4},
        {"   A  ", 6, -6, " ", 1, 1, 6, 1, 4}, {"ABC", 1, 3, "xyz", 1, 3, 0, 0, 1},
        {"ABC", 1, 0, "A", 1, 1, 0, 0, 0},     {"AB/", 1, 3, "xx/", 3, 1, 3, 1, 1},
        {"AB/", 2, 50, "/", 1, 1, 3, 1, 2}, // cut at the end of the text
    };
    for (const auto &c : cases) {
        std::int32_t which = -1;
        EXPECT_EQ(ISCAN(c.text, c.begin, c.count, c.set, c.setBegin, c.setCount, which), c.iscan)
            << c.text << " " << c.begin << "," << c.count;
        EXPECT_EQ(which, c.which) << c.text;
        EXPECT_EQ(NSCAN(c.text, c.begin, c.count, c.set, c.setBegin, c.setCount), c.nscan)
            << c.text << " " << c.begin << "," << c.count;
    }
}

TEST(TextTest, ReadsIntegerFields) {
    struct Case {
        std::string text;
        std::int32_t begin, width;
        std::int32_t value, status;
    };
    // A field is read with embedded blanks skipped, so " 1 2" gives 12, and an all-blank field
    // gives 0 with status 0. A sign is accepted only first. A bad character, a sign inside the
    // number, a zero begin or width, a field past the end of the text, or a value beyond 32 bits
    // gives -1 with status -1.
    const Case cases[] = {
        {" 1 2", 1, 4, 12, 0},
        {"    ", 1, 4, 0, 0},
        {"x-17 ", 2, 4, -17, 0},
        {"+42", 1, 3, 42, 0},
        {"12a", 1, 3, -1, -1},
        {"1-2", 1, 3, -1, -1},
        {std::string(60, '1'), 1, 51, -1, -1},
        {"123", 0, 2, -1, -1},
        {"123", 1, 0, -1, -1},
        {"123", 2, 5, -1, -1}, // past the end of the text
        {"99999999999", 1, 11, -1, -1},
        {"2147483647", 1, 10, 2147483647, 0},
    };
    for (const auto &c : cases) {
        std::int32_t status = 7;
        EXPECT_EQ(INTGR(c.text, c.begin, c.width, status), c.value) << "'" << c.text << "'";
        EXPECT_EQ(status, c.status) << "'" << c.text << "'";
    }
    // INTCHR reads the whole text; an empty text gives -1 but an all-blank one gives 0. A blank
    // text of 999 characters still gives 0, while one of 1000 gives -1.
    EXPECT_EQ(INTCHR("  347 "), 347);
    EXPECT_EQ(INTCHR("-5"), -5);
    EXPECT_EQ(INTCHR("5x"), -1);
    EXPECT_EQ(INTCHR(""), -1);
    EXPECT_EQ(INTCHR(std::string(999, ' ')), 0);
    EXPECT_EQ(INTCHR(std::string(1000, ' ')), -1);
}

TEST(TextTest, JustifiesFields) {
    struct Case {
        const char *input;
        std::int32_t begin, count, outBegin;
        const char *left;
        const char *right;
    };
    // Each routine writes exactly count characters at outBegin, left- or right-justifying the
    // non-blank part and filling with blanks; output beyond that field keeps its '#'. Writing is
    // cut at the end of the output, so the right-justified "  AB" placed at 6 keeps only "  A".
    const Case cases[] = {
        {"  AB  ", 1, 6, 1, "AB    ##", "    AB##"},
        {"  AB  ", 1, 6, 3, "##AB    ", "##    AB"},
        {"xx  A B yy", 3, 6, 2, "#A B   #", "#   A B#"},
        {"      ", 1, 6, 2, "#      #", "#      #"},
        {"ABCDEFGH", 1, 8, 1, "ABCDEFGH", "ABCDEFGH"},
        {"  AB", 1, 4, 6, "#####AB ", "#####  A"}, // cut at the end of the output
    };
    for (const auto &c : cases) {
        std::string left(8, '#'), right(8, '#');
        LJSTR(c.input, c.begin, c.count, left, c.outBegin);
        RJSTR(c.input, c.begin, c.count, right, c.outBegin);
        EXPECT_EQ(left, c.left) << c.input;
        EXPECT_EQ(right, c.right) << c.input;
    }
    // Only the first 200 characters of the input count.
    std::string input(210, ' ');
    input[205] = 'Z';
    std::string out(10, '#');
    LJSTR(input, 1, 210, out, 1);
    EXPECT_EQ(out, "          ");
}

TEST(TextTest, RemovesBlanksAndChangesCase) {
    std::string seven(7, '#'), five(5, '#'), ten(10, '#');
    std::int32_t count = -1;
    // REMBLK copies the non-blank characters and reports how many it wrote. The copy stops when
    // the output is full, and output past the copied characters keeps its old contents.
    REMBLK("05 JAN 98", seven, count);
    EXPECT_EQ(seven, "05JAN98");
    EXPECT_EQ(count, 7);
    REMBLK("05 JAN 98", five, count);
    EXPECT_EQ(five, "05JAN");
    EXPECT_EQ(count, 5);
    REMBLK(" a b ", ten, count);
    EXPECT_EQ(ten, "ab########");
    EXPECT_EQ(count, 2);

    std::string text = "abc-XYZ_z{}`";
    // Only a to z change; '{', '}' and '`' next to them in ASCII are left as they are.
    UPCASE(text);
    EXPECT_EQ(text, "ABC-XYZ_Z{}`");
    chrfil(text, '*');
    EXPECT_EQ(text, "************");
    chrblk(text);
    EXPECT_EQ(text, std::string(12, ' '));
}

TEST(TextTest, SplitsKeywordLists) {
    struct Item {
        char key;
        std::string value;
    };
    struct Case {
        std::string line;
        std::int32_t limit;
        std::vector<Item> items;
    };
    // PARSEQ finds one-character keys followed by '=', and each value runs to a comma or to the
    // blank before the next key, so "RUN 1" keeps its inner blank. Blanks around '=' stay in the
    // value. A key glued to a word, or a second '=', gives an item with a blank key. The limit
    // caps how many items are returned.
    const Case cases[] = {
        {"A=BASIN, B=LOC, F=RUN 1", 10, {{'A', "BASIN"}, {'B', "LOC"}, {'F', "RUN 1"}}},
        {"A=X B=Y", 10, {{'A', "X"}, {'B', "Y"}}},
        {"A = X  B =Y", 10, {{'A', " X "}, {'B', "Y"}}},
        {"A=,B=", 10, {{'A', ""}, {'B', ""}}},
        {"A=X,B=Y,C=Z", 2, {{'A', "X"}, {'B', "Y"}}},
        {"XA=1 B=2", 10, {{' ', "1"}, {'B', "2"}}}, // a key glued to a word is not a key
        {"=X", 10, {}},
        {"", 10, {}},
        {"no keys here", 10, {}},
        {"A==X", 10, {{'A', ""}, {' ', "X"}}},
    };
    for (const auto &c : cases) {
        std::int32_t count = -1;
        std::string keys;
        std::vector<std::int32_t> begins, ends, lengths;
        PARSEQ(c.line, c.limit, count, keys, begins, ends, lengths);
        ASSERT_EQ(count, static_cast<std::int32_t>(c.items.size())) << c.line;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(keys[i], c.items[i].key) << c.line << " item " << i;
            // Begins are 1-based, so 1 is subtracted; a zero length stands for an empty value.
            const std::string value = lengths[i] > 0
                                          ? c.line.substr(static_cast<std::size_t>(begins[i] - 1),
                                                          static_cast<std::size_t>(lengths[i]))
                                          : "";
            EXPECT_EQ(value, c.items[i].value) << c.line << " item " << i;
        }
    }
}

TEST(TextTest, SplitsLinesIntoFields) {
    struct Case {
        std::string line;
        std::int32_t limit;
        std::vector<std::string> fields;
    };
    // PARSLI splits on commas and blanks. A run of blanks is one separator, but two commas, or a
    // comma with blanks around it, yield an empty field, and so does a leading comma. A limit of 0
    // returns no fields.
    const Case cases[] = {
        {"SORT,CONDENSED", 10, {"SORT", "CONDENSED"}},
        {"SORT CONDENSED", 10, {"SORT", "CONDENSED"}},
        {"SORT,,CONDENSED", 10, {"SORT", "", "CONDENSED"}},
        {"SORT , CONDENSED", 10, {"SORT", "", "CONDENSED"}},
        {",A", 10, {"", "A"}},
        {"  A   B  ", 10, {"A", "B"}},
        {"A B C D", 2, {"A", "B"}},
        {"", 10, {}},
        {"A B", 0, {}},
    };
    for (const auto &c : cases) {
        std::int32_t count = -1;
        std::vector<std::int32_t> begins, ends, lengths;
        PARSLI(c.line, c.limit, count, begins, ends, lengths);
        ASSERT_EQ(count, static_cast<std::int32_t>(c.fields.size())) << c.line;
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            const std::string field = lengths[i] > 0
                                          ? c.line.substr(static_cast<std::size_t>(begins[i] - 1),
                                                          static_cast<std::size_t>(lengths[i]))
                                          : "";
            EXPECT_EQ(field, c.fields[i]) << c.line << " field " << i;
            if (lengths[i] == 0) {
                // An empty field is reported with its end equal to its begin.
                EXPECT_EQ(ends[i], begins[i]);
            }
        }
    }
}

TEST(TextTest, PacksCharactersIntoWords) {
    std::array<std::int32_t, 3> words{};
    // Character 1 is the low byte of its word: ABCD is the little-endian integer.
    CHRHOL("ABCD", 1, 4, words, 1);
    EXPECT_EQ(words[0], 0x44434241);
    std::int32_t code = 0;
    // This copies the 4th character, 'E', to packed position 5, which is the low byte of the
    // second word.
    CHRHOL("xyzE", 4, 1, words, 5);
    GETHOL(words, 5, code);
    EXPECT_EQ(code, 'E');
    // Every code from 0 to 255 must read back as itself, so codes above 127 are not returned as
    // negative numbers.
    for (std::int32_t c = 0; c <= 255; ++c) {
        PUTHOL(words, 7, c);
        GETHOL(words, 7, code);
        ASSERT_EQ(code, c);
    }
    // Neighbouring characters are left alone, codes above 127 included.
    PUTHOL(words, 2, 0xE9);
    GETHOL(words, 1, code);
    EXPECT_EQ(code, 'A');
    GETHOL(words, 2, code);
    EXPECT_EQ(code, 0xE9);
    GETHOL(words, 3, code);
    EXPECT_EQ(code, 'C');
    // Positions outside the array are neither written nor read.
    PUTHOL(words, 13, 'Q');
    PUTHOL(words, 0, 'Q');
    GETHOL(words, 13, code);
    EXPECT_EQ(code, ' ');

    std::string text = "..........";
    // HOLCHR unpacks positions 1 to 4 into the text from position 3. The second call starts at 9,
    // where only two characters fit.
    HOLCHR(words, 1, 4, text, 3);
    EXPECT_EQ(text, "..A\xE9"
                    "CD....");
    HOLCHR(words, 1, 4, text, 9); // cut at the end of the text
    EXPECT_EQ(text, "..A\xE9"
                    "CD..A\xE9");
}

TEST(TextTest, PacksWholeTexts) {
    std::array<std::int32_t, 3> words = {7, 7, 7};
    // Three words hold 12 characters, but the text fills only two of them, and the last of those
    // is padded with blanks.
    CH2HOL("ABCDEF", words, 3);
    EXPECT_EQ(words[0], 0x44434241);
    EXPECT_EQ(words[1], 0x20204645); // "EF" and two blanks
    EXPECT_EQ(words[2], 7);          // past the end of the text: not written
    std::array<std::int32_t, 1> one = {7};
    CH2HOL("ABCDEF", one, 3); // never beyond the array
    EXPECT_EQ(one[0], 0x44434241);

    std::string text(10, '#');
    // Two words give eight characters; a longer text keeps its remaining characters, and a shorter
    // one is cut.
    HOL2CH(words, text, 2);
    EXPECT_EQ(text, "ABCDEF  ##");
    std::string shortText(3, '#');
    HOL2CH(words, shortText, 2);
    EXPECT_EQ(shortText, "ABC");

    // A round trip through words keeps every character code.
    std::string all(256, ' ');
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    std::vector<std::int32_t> packed(64);
    CH2HOL(all, packed, 64);
    std::string back(256, ' ');
    HOL2CH(packed, back, 64);
    EXPECT_EQ(back, all);
}

TEST(TextTest, ScratchAndFullNames) {
    struct Case {
        std::int32_t unit;
        const char *name;
    };
    // The unit number fills a three-character field, so 1000 is shown as asterisks.
    const Case cases[] = {
        {12, "SCRATCH.12"}, {7, "SCRATCH.7"}, {200, "SCRATCH.200"}, {1000, "SCRATCH.***"}};
    for (const auto &c : cases) {
        std::string text(14, '#');
        tempname(text, c.unit);
        const std::string expected = c.name;
        EXPECT_EQ(text, expected + std::string(14 - expected.size(), ' ')) << c.unit;
    }

    // A relative name is resolved against the current directory with ".." removed and trailing
    // blanks ignored. The length is reported, and the rest of the output is blank. A blank name,
    // an output too short for the result, or a 271-character path gives length 0, the last even
    // though the output could hold it.
    std::string full(300, '#');
    std::int32_t length = -1;
    fullpathname("data/../file.kst   ", full, length);
    const std::string expected = (std::filesystem::current_path() / "file.kst").string();
    EXPECT_EQ(length, static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(full.substr(0, expected.size()), expected);
    EXPECT_EQ(full.find_first_not_of(' ', expected.size()), std::string::npos);

    fullpathname("/abs/x.kst", full, length);
    EXPECT_EQ(full.substr(0, 11), "/abs/x.kst ");
    fullpathname("    ", full, length);
    EXPECT_EQ(length, 0);
    std::string tooShort(4, '#');
    fullpathname("/abs/x.kst", tooShort, length);
    EXPECT_EQ(length, 0);
    fullpathname("/" + std::string(270, 'a'), full, length);
    EXPECT_EQ(length, 0);
}

TEST(TextTest, UnitNamesAndLineWrites) {
    namespace fs = std::filesystem;
    // mkdtemp makes a private directory, so the unit's file cannot clash with other runs.
    std::string dirTemplate = (fs::temp_directory_path() / "qor_gen_XXXXXX").string();
    ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
    const fs::path dir = dirTemplate;
    const std::string file = (dir / "lines.txt").string();
    const int unit = 71;
    ASSERT_EQ(plat::units::open(unit, file), 0);

    // GETNAM gives the file open on the unit, blank-padded. Into a text too short to hold it, it
    // writes blanks and a nonzero status rather than a cut name.
    std::string name(file.size() + 5, '#');
    std::int32_t status = 9;
    GETNAM(unit, name, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(name, file + "     ");
    std::string shortName(4, '#');
    GETNAM(unit, shortName, status); // never a cut name
    EXPECT_NE(status, 0);
    EXPECT_EQ(shortName, "    ");

    // chrwt writes one line of at most the given number of characters. A count of 0 writes no
    // line, and a count larger than the text writes the text without padding.
    chrwt(unit, "first line  ", 10);
    chrwt(unit, "skipped", 0);
    chrwt(unit, "short", 50);
    ASSERT_EQ(plat::units::close(unit), 0);
    // Once the unit is closed, GETNAM reports -1 and an all-blank name.
    GETNAM(unit, name, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(name.find_first_not_of(' '), std::string::npos);

    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "first line\nshort\n");
    fs::remove_all(dir);
}
