// Catalogues: the file's catalogue, its sorted and condensed forms, reading back, selection,
// the tag table, out-of-date catalogues and catalogues built side by side.
#include "KstTestSupport.h"

#include "QorLib42/GEN/Dates.h"
#include "QorLib42/KST/KstCatalog.h"
#include "QorLib42/KST/KstRecords.h"
#include "platform/units/Units.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace kst_test;
using qor::kst::CatalogState;

// Reads a whole text file as lines without their newlines. A file that cannot be opened gives an
// empty vector, because getline fails at once.
std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> r;
    for (std::string l; std::getline(in, l);)
        r.push_back(l);
    return r;
}

// The entry lines of a catalogue: those after the column heading that hold a pathname.
std::vector<std::string> entryLines(const std::string& path) {
    std::vector<std::string> r;
    for (const auto& l : lines(path))
        if (l.find("  /") != std::string::npos)
            r.push_back(l);
    return r;
}

// TearDown closes every unit the tests may open, whether for catalogue reading (13), zcat (20, 21)
// or the others. It also switches CCDA off, so a test that turns it on does not affect the next
// one.
class CatalogTest : public KstTest {
protected:
    void SetUp() override {
        KstTest::SetUp();
        // The fixed clock is what the title's creation line and the long form's date and time
        // columns show.
        qor::gen::setFixedClock({1998, 1, 5, 9, 7, 0, 0});
    }
    void TearDown() override {
        for (int u : {12, 13, 14, 20, 21})
            plat::units::close(u);
        qor::gen::resetClock();
        qor::kst::ZSET("CCDA", "OFF", 0);
        KstTest::TearDown();
    }
    // Writes a three-word record of the given type through the table at index table. A failing
    // ASSERT here only returns from this helper, so the calling test carries on.
    void write(const std::string& path, std::int32_t type = 100, int table = 0) {
        std::int32_t data[3] = {1, 2, 3};
        const std::int32_t status =
            qor::kst::writeRecord(
                this->table(table),
                {.path = path, .data = data, .areas = {.ndata = 3}, .stamp = {.type = type}})
                .status;
        ASSERT_EQ(status, 0) << path;
    }
    // Opens name.kst with the given records on table i.
    void makeFile(const std::string& name, const std::vector<std::string>& paths, int i = 0) {
        ASSERT_EQ(open(name, i), 0);
        for (const auto& p : paths)
            write(p, 100, i);
    }
    struct Read {
        std::vector<std::string> paths, tags;
    };
    // ZRDPAT keeps its place in ref and last between calls and reports each path's length in n,
    // which is used to trim the path. The guard of 1000 calls stops a reader that never sets end
    // from hanging the test.
    static Read readAll(int unit) {
        Read r;
        std::int32_t ref = 0, last = 0, n = 0;
        bool end = false;
        for (int guard = 0; guard < 1000; ++guard) {
            std::string tag, path;
            qor::kst::ZRDPAT(unit, ref, last, tag, path, n, end);
            if (end)
                break;
            r.paths.push_back(path.substr(0, static_cast<std::size_t>(n)));
            r.tags.push_back(tag);
        }
        return r;
    }
    // Builds a catalogue of table 0 on unit 20 (and the condensed one on 21 when asked).
    std::int32_t zcat(const std::string& instructions, bool abbreviated, bool sort,
                      bool condensed = false) {
        plat::units::open(20, path("cat.txt"), {});
        if (condensed)
            plat::units::open(21, path("cond.txt"), {});
        bool made = false;
        std::int32_t entries = -1;
        qor::kst::ZCAT(table(), {20, condensed ? 21 : 0, 0, instructions, abbreviated, sort}, made,
                       entries);
        plat::units::close(20);
        plat::units::close(21);
        return entries;
    }
};

// Trailing blanks are dropped and the last letter is replaced, so basin.kst with 'c' becomes
// basin.ksc. Once basin.kstc exists, the appended name is chosen instead.
TEST(CatalogName, ReplacesTheLastLetterUnlessTheAppendedNameExists) {
    char tmpl[] = "/tmp/kst-catname-XXXXXX";
    // mkdtemp fills in the XXXXXX with a unique suffix and returns null if the directory cannot be
    // made.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    EXPECT_EQ(qor::kst::catalogFileName(dir + "/basin.kst  ", 'c'), dir + "/basin.ksc");
    EXPECT_EQ(qor::kst::catalogFileName(dir + "/basin.kst", 'd'), dir + "/basin.ksd");
    std::ofstream(dir + "/basin.kstc") << "x\n";
    EXPECT_EQ(qor::kst::catalogFileName(dir + "/basin.kst", 'c'), dir + "/basin.kstc");
    fs::remove_all(dir);
}

TEST_F(CatalogTest, BuildsTheCatalogueWithItsTitleAndReadsTheSelectionBack) {
    makeFile("basin.kst", {"/A/B/C/01JAN1990/1DAY/F/", "/BASIN/OUT/FLOW/01JAN1990/1HOUR/RUN/"});
    std::int32_t count = 0, unit = -5;
    // makekstcatalog writes the catalogue next to the file, then fills in count and the unit it is
    // opened on for reading, here 13.
    qor::kst::makekstcatalog(path("basin.kst"), table(), "", count, unit);
    ASSERT_EQ(unit, 13);
    EXPECT_EQ(count, 2);

    const auto cat = lines(path("basin.ksc"));
    ASSERT_GE(cat.size(), 12u);
    EXPECT_EQ(cat[0], "");
    EXPECT_EQ(cat[1], "     QORKST Complete Catalog of Record Pathnames in File " + path("basin.kst"));
    EXPECT_EQ(cat[2], "");
    EXPECT_EQ(cat[3], "     Catalog Created on Jan 5, 1998 at  9:07     File Created on Jan 5, 1998");
    EXPECT_EQ(cat[4], "     Number of Records:      2                   KST Version 6-MR,  File 6-MR");
    EXPECT_EQ(cat[5], "     Sort Order: ABCFED");
    EXPECT_EQ(cat[6], "");
    EXPECT_EQ(cat[7], "  Ref.");
    EXPECT_EQ(cat[8], " Number   Tag           Record Pathname");
    EXPECT_EQ(cat[9], "");
    // Tags are numbered in the order the records were written, and the pathname begins after the
    // tag column.
    EXPECT_EQ(cat[10], "     1  T1        /A/B/C/01JAN1990/1DAY/F/");
    EXPECT_EQ(cat[11], "     2  T2        /BASIN/OUT/FLOW/01JAN1990/1HOUR/RUN/");

    const Read r = readAll(unit);
    EXPECT_EQ(r.paths, (std::vector<std::string>{"/A/B/C/01JAN1990/1DAY/F/",
                                                 "/BASIN/OUT/FLOW/01JAN1990/1HOUR/RUN/"}));
    // Tags come back padded with blanks to eight characters.
    EXPECT_EQ(r.tags[0], "T1      ");
    qor::kst::closekstcatalog(unit);
    EXPECT_FALSE(plat::units::isOpen(13));

    // "?" asks only for the count in the catalogue's title.
    count = 0;
    unit = -5;
    // With "?" only count is filled, and unit keeps the -5 it was given.
    qor::kst::makekstcatalog(path("basin.kst"), table(), "?", count, unit);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(unit, -5);
}

TEST_F(CatalogTest, SelectsByPartsAndReportsNothingForNoMatch) {
    makeFile("sel.kst", {"/BASIN/OUT/FLOW/01JAN1990/1DAY/R1/", "/BASIN2/OUT/FLOW/01JAN1990/1DAY/R1/",
                         "/BASIN/OUT/STAGE/01JAN1990/1DAY/R1/"});
    std::int32_t count = 0, unit = 0;
    // Every part=value pair must match. BASIN2 fails the A part and STAGE fails the C part, which
    // leaves one record.
    qor::kst::makekstcatalog(path("sel.kst"), table(), "A=BASIN C=FLOW", count, unit);
    ASSERT_GT(unit, 0);
    EXPECT_GT(count, 0);
    EXPECT_EQ(readAll(unit).paths, std::vector<std::string>{"/BASIN/OUT/FLOW/01JAN1990/1DAY/R1/"});
    const auto sel = lines(path("sel.ksc"));
    qor::kst::closekstcatalog(unit);

    qor::kst::makekstcatalog(path("sel.kst"), table(), "A=NOWHERE", count, unit);
    EXPECT_EQ(count, 0);
    // When nothing matches, the catalogue may or may not be opened, so it is read back only when a
    // unit was returned.
    if (unit > 0) {
        EXPECT_TRUE(readAll(unit).paths.empty());
        qor::kst::closekstcatalog(unit);
    }
}

TEST_F(CatalogTest, OnceOnlySelectionListsEachSeriesOnce) {
    makeFile("once.kst", {"/A/B/C/01JAN1990/1DAY/F/", "/A/B/C/01JAN1991/1DAY/F/",
                          "/A/B/D/01JAN1990/1DAY/F/", "/A/B/C/PAIRED/CURVE/F/"});
    // With TWCA on, a series whose records differ only in the D part is listed once. The 1991
    // block of /A/B/C/.../1DAY/F/ is dropped, while PAIRED/CURVE has another E part and stays.
    qor::kst::ZSET("TWCA", "ON", 0);
    std::int32_t count = 0, unit = 0;
    qor::kst::makekstcatalog(path("once.kst"), table(), "A=A", count, unit);
    ASSERT_GT(unit, 0);
    const Read r = readAll(unit);
    qor::kst::closekstcatalog(unit);
    EXPECT_EQ(r.paths, (std::vector<std::string>{"/A/B/C/01JAN1990/1DAY/F/", "/A/B/C/PAIRED/CURVE/F/",
                                                 "/A/B/D/01JAN1990/1DAY/F/"}));
    // The setting holds for one listing only.
    qor::kst::makekstcatalog(path("once.kst"), table(), "A=A", count, unit);
    // The second listing has all four records again, because the setting was used up by the first.
    EXPECT_EQ(readAll(unit).paths.size(), 4u);
    qor::kst::closekstcatalog(unit);
}

TEST_F(CatalogTest, AnEmptyFileGivesNoCatalogueEntriesAndNoScratchFile) {
    ASSERT_EQ(open("empty.kst"), 0);
    // Both outputs start at 7 so the test can see them reset to 0.
    std::int32_t count = 7, unit = 7;
    qor::kst::makekstcatalog(path("empty.kst"), table(), "", count, unit);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(unit, 0);
    EXPECT_FALSE(plat::units::isOpen(13));
}

TEST_F(CatalogTest, SortsBlocksByDateAndShortIntervalsFirst) {
    makeFile("sort.kst", {"/A/B/C/01JAN1992/1DAY/F/", "/A/B/C/01JAN1990/1DAY/F/",
                          "/A/B/C/01JAN1991/1DAY/F/", "/A/B/C/01JAN1990/1HOUR/F/"});
    // The order is A, B, C, F, E, D, so these records, equal in A, B, C and F, sort first by
    // interval. 1HOUR comes before 1DAY even though it sorts after it as text, and then the dates
    // follow in time order. T4, written last, ends up first.
    EXPECT_EQ(zcat("", true, true), 4);
    const auto e = entryLines(path("cat.txt"));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0], "     1  T4        /A/B/C/01JAN1990/1HOUR/F/");
    EXPECT_EQ(e[1], "     2  T2        /A/B/C/01JAN1990/1DAY/F/");
    EXPECT_EQ(e[2], "     3  T3        /A/B/C/01JAN1991/1DAY/F/");
    EXPECT_EQ(e[3], "     4  T1        /A/B/C/01JAN1992/1DAY/F/");
}

TEST_F(CatalogTest, OrderInstructionChoosesThePartOrderOrTurnsSortingOff) {
    makeFile("order.kst", {"/B1/X/C/01JAN1990/1DAY/F2/", "/A1/X/C/01JAN1990/1DAY/F1/",
                           "/A2/X/C/01JAN1990/1DAY/F1/"});
    // O=FA puts F and then A in front and keeps the default order for the rest, giving FABCED. The
    // two F1 records (A1, A2) therefore come before the F2 one (B1).
    zcat("O=FA", true, true);
    auto cat = lines(path("cat.txt"));
    EXPECT_EQ(cat[5], "     Sort Order: FABCED");
    auto e = entryLines(path("cat.txt"));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NE(e[0].find("/A1/"), std::string::npos);
    EXPECT_NE(e[1].find("/A2/"), std::string::npos);
    EXPECT_NE(e[2].find("/B1/"), std::string::npos);

    // With sorting off, entries keep the file's order, and the condensed catalogue asked for comes
    // out empty.
    zcat("O=OFF", true, true, true);
    cat = lines(path("cat.txt"));
    EXPECT_EQ(cat[5], "     Pathnames Not Sorted");
    e = entryLines(path("cat.txt"));
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NE(e[0].find("/B1/"), std::string::npos); // file order
    EXPECT_TRUE(lines(path("cond.txt")).empty());
}

TEST_F(CatalogTest, LongFormColumnsAndSelectionByLastWriteAndProgram) {
    // The record is stamped with HYDRO when it is written. The setting is then changed, so the
    // column shows the stored program, not the current one.
    qor::kst::ZSET("PROGRAM", "HYDRO", 0);
    makeFile("long.kst", {"/A/B/C/01JAN1990/1DAY/F/"});
    qor::kst::ZSET("PROGRAM", "Undefi", 0);
    EXPECT_EQ(zcat("", false, false), 1);
    auto e = entryLines(path("cat.txt"));
    ASSERT_EQ(e.size(), 1u);
    // Reference, tag, program, date, time, type, version, data length, pathname from column 57.
    EXPECT_EQ(e[0].substr(0, 56), "     1  T1        HYDRO   05JAN98 09:07  RTS   1    3   ");
    EXPECT_EQ(e[0].substr(56), "/A/B/C/01JAN1990/1DAY/F/");
    // ZRDPAT reads a long-form catalogue too, so the pathname is found at column 57.
    plat::units::open(20, path("cat.txt"), {});
    Read r = readAll(20);
    plat::units::close(20);
    EXPECT_EQ(r.paths, std::vector<std::string>{"/A/B/C/01JAN1990/1DAY/F/"});

    struct Case {
        const char* instructions;
        int entries;
    } cases[] = {{"LW>01JAN1998", 1}, {"LW<01JAN1998", 0}, {"LW=05JAN1998", 1},
                 {"PR=HYDRO", 1},     {"PR=OTHER", 0},     {"LW*01JAN1998", 0},
                 {"PR=", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(zcat(c.instructions, false, false), c.entries) << c.instructions;
        EXPECT_EQ(entryLines(path("cat.txt")).size(), static_cast<std::size_t>(c.entries))
            << c.instructions;
    }
}

TEST(CatalogSelect, PartPatternsMatchAsTheirFormsSay) {
    struct Case {
        const char* instructions;
        const char* path;
        bool match;
    } cases[] = {
        {"A=BASIN", "/BASIN/B/C/D/E/F/", true},
        {"A=BASIN", "/BASIN2/B/C/D/E/F/", false},
        {"A=BAS@", "/BASIN2/B/C/D/E/F/", true},
        {"A=@IN", "/BASIN/B/C/D/E/F/", true},
        {"A=@IN", "/BASIN2/B/C/D/E/F/", false},
        {"A=@SI@", "/BASIN/B/C/D/E/F/", true},
        {"A=#BASIN", "/OTHER/B/C/D/E/F/", true},
        {"A=#BASIN", "//B/C/D/E/F/", true},
        {"A=#BASIN", "/BASIN/B/C/D/E/F/", false},
        {"A=", "//B/C/D/E/F/", true},
        {"A=", "/X/B/C/D/E/F/", false},
        {"B=#LONGNAME@", "/A/XY/C/D/E/F/", true},
        {"B=#@LONGNAME", "/A/XY/C/D/E/F/", true},
        {"B=#@LONGNAME@", "/A/XY/C/D/E/F/", true},
        {"B=#@ME@", "/A/NAMES/C/D/E/F/", false},
        {"B=@", "/A/ANY/C/D/E/F/", true},
        {"A=BASIN C=FLOW", "/BASIN/B/FLOW/D/E/F/", true},
        {"A=BASIN C=FLOW", "/BASIN/B/STAGE/D/E/F/", false},
        // Long patterns are kept whole.
        {"C=@ABCDEFGHIJKLMNOPQRSTUVWXY", "/A/B/0ABCDEFGHIJKLMNOPQRSTUVWXY/D/E/F/", true},
    };
    for (const Case& c : cases) {
        CatalogState st;
        // ZSETCA parses the instructions into st. ZUPATH splits the path into begin, end and
        // length arrays for its six parts, which are copied into the int arrays ZMATCA takes.
        qor::kst::ZSETCA(c.instructions, st);
        ASSERT_FALSE(st.invalid) << c.instructions;
        EXPECT_TRUE(st.select) << c.instructions;
        std::array<std::int32_t, 6> b{}, e{}, l{};
        std::int32_t status = 0;
        // The cases show @ at the end as a prefix match, @ at the start as a suffix match, and @
        // at both ends as a contains match. A leading # negates the match, so #@ME@ rejects NAMES,
        // and an empty value matches only an empty part.
        qor::kst::ZUPATH(c.path, b.data(), e.data(), l.data(), status);
        std::array<int, 6> bi{}, ei{}, li{};
        for (int i = 0; i < 6; ++i) {
            bi[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)];
            ei[static_cast<std::size_t>(i)] = e[static_cast<std::size_t>(i)];
            li[static_cast<std::size_t>(i)] = l[static_cast<std::size_t>(i)];
        }
        bool match = false;
        qor::kst::ZMATCA(st, c.path, bi, ei, li, "", "", match);
        EXPECT_EQ(match, c.match) << c.instructions << " " << c.path;
    }
}

TEST(CatalogSelect, DateReferencesResolveFromToday) {
    qor::gen::setFixedClock({1998, 1, 5, 12, 0, 0, 0});
    struct Case {
        const char* value;
        const char* resolved;
    } cases[] = {{"T-1D", "04JAN1998"}, {"D-7D", "29DEC1997"}, {"M-1M", "01DEC1997"},
                 {"Y+0Y", "01JAN1998"}, {"Y-2Y", "01JAN1996"}};
    for (const Case& c : cases) {
        std::string v = c.value;
        std::int32_t n = 0;
        // T and D count days from today, M counts from the first of this month and Y from the
        // first of this year. A resolved date sets n to its length, 9.
        qor::kst::ZCATDR(v, n);
        EXPECT_EQ(v, c.resolved) << c.value;
        EXPECT_EQ(n, 9) << c.value;
    }
    for (const char* bad : {"T1D", "X-1D", "T-D", "01JAN9"}) {
        std::string v = bad;
        std::int32_t n = -1;
        // A malformed reference leaves the text as it was and sets n to 0.
        qor::kst::ZCATDR(v, n);
        EXPECT_EQ(n, 0) << bad;
        EXPECT_EQ(v, bad);
    }
    CatalogState st;
    qor::kst::ZSETCA("D=T-1D", st);
    // ZSETCA resolves the reference while parsing, storing the D part's date in text[3].
    EXPECT_EQ(st.text[3], "04JAN1998");
    qor::gen::resetClock();
}

TEST_F(CatalogTest, CondensedCatalogueJoinsConsecutiveBlocks) {
    makeFile("cond.kst", {"/A/B/C/01JAN1990/1DAY/F/", "/A/B/C/01JAN1991/1DAY/F/",
                          "/A/B/C/01JAN1992/1DAY/F/", "/A//C/01JAN1990/1DAY/F/"});
    // The three consecutive yearly blocks of /A/B/C/ are joined into one date range. The record
    // with an empty B part shows (null) and sorts first. A part equal to the line above prints as
    // - - -.
    zcat("", true, true, true);
    auto c = lines(path("cond.txt"));
    ASSERT_GE(c.size(), 10u);
    EXPECT_EQ(c[1].substr(0, 33), "     QORKST Condensed Catalog of ");
    EXPECT_EQ(c[7], " Tag  A Part  B Part  C Part  F Part  E Part  D Part");
    EXPECT_EQ(c[9], " T4   A       (null)  C       F       1DAY    01JAN1990");
    EXPECT_EQ(c[10], " T1   - - -   B       C       F       1DAY    01JAN1990 - 01JAN1992");
    EXPECT_EQ(c.size(), 11u);
}

TEST_F(CatalogTest, CondensedCatalogueShowsMissingBlocks) {
    makeFile("gap.kst", {"/A/B/C/01JAN1990/1DAY/F/", "/A/B/C/01JAN1992/1DAY/F/"});
    // The 1990 and 1992 blocks are not consecutive, so by default they stay on two lines, and the
    // second repeats every part but D as - - -.
    zcat("", true, true, true);
    auto c = lines(path("cond.txt"));
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(c[9], " T1   A       B       C       F       1DAY    01JAN1990");
    EXPECT_EQ(c[10], " T2   - - -   - - -   - - -   - - -   - - -   01JAN1992");

    // With CCDA on, the two are joined anyway, and a star plus a note line mark the missing
    // period.
    qor::kst::ZSET("CCDA", "ON", 0);
    zcat("", true, true, true);
    c = lines(path("cond.txt"));
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(c[9], " T1   A       B       C       F       1DAY    01JAN1990 - 01JAN1992 *");
    EXPECT_EQ(c[10], "   *  Record time span has missing periods.");
}

// Forty-five records overflow one tag-table block. Each block starts with a two-word head (-8642,
// then the record count) and holds 3-word entries: an eight-character tag in two words, then an
// address. Forty-one entries fill offsets 2 to 124, and offset 126 links to the next block; the
// last block's link is 0.
TEST_F(CatalogTest, TagTableListsEveryRecordInChainedBlocks) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 45; ++i)
        paths.push_back("/A/B/C" + std::to_string(i) + "/01JAN1990/1DAY/F/");
    makeFile("tags.kst", paths);
    EXPECT_EQ(zcat("", true, false), 45);
    // The first block's address is taken from PW(table(), 14), and after ZCLOSE the same value
    // must sit in file word 14.
    const std::int32_t first = PW(table(), 14);
    ASSERT_GT(first, 0);
    qor::kst::ZCLOSE(table());
    const auto bytes = readBytes(path("tags.kst"));
    EXPECT_EQ(fileWord(bytes, 14), first);
    EXPECT_EQ(fileWord(bytes, first), -8642);
    EXPECT_EQ(fileWord(bytes, first + 1), 45);
    const std::int32_t second = fileWord(bytes, first + 126);
    ASSERT_GT(second, 0);
    EXPECT_EQ(fileWord(bytes, second), -8642);
    EXPECT_EQ(fileWord(bytes, second + 126), 0);
    // 41 entries in the first block, the other 4 in the second: every tag once.
    std::vector<std::string> tags;
    for (int i = 0; i < 41; ++i)
        tags.push_back(fileText(bytes, first + 2 + 3 * i, 8));
    for (int i = 0; i < 4; ++i)
        tags.push_back(fileText(bytes, second + 2 + 3 * i, 8));
    // second + 16 is the address word of a fifth entry in the second block. Its 0 shows that the
    // block holds only four entries.
    EXPECT_EQ(fileWord(bytes, second + 2 + 3 * 4 + 2), 0);
    std::vector<std::string> expected;
    for (int i = 1; i <= 45; ++i)
        expected.push_back(("T" + std::to_string(i) + "        ").substr(0, 8));
    // Both lists are sorted because the order of entries within the blocks is not part of the
    // check.
    std::sort(tags.begin(), tags.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tags, expected);
    // Each entry's address leads to its record's information block.
    const std::int32_t info = fileWord(bytes, first + 4);
    EXPECT_EQ(fileWord(bytes, info), -9753);
}

TEST_F(CatalogTest, RewrittenFileWithTheSameCountIsCataloguedAfresh) {
    makeFile("stale.kst", {"/A/B/OLD/01JAN1990/1DAY/F/", "/A/B/KEEP/01JAN1990/1DAY/F/"});
    std::int32_t count = 0, unit = 0;
    qor::kst::makekstcatalog(path("stale.kst"), table(), "", count, unit);
    qor::kst::closekstcatalog(unit);
    const std::string cat = path("stale.ksc");
    const auto built = fs::last_write_time(cat);

    // Unchanged file: the catalogue is served as it is.
    qor::kst::makekstcatalog(path("stale.kst"), table(), "", count, unit);
    qor::kst::closekstcatalog(unit);
    // An unchanged file reuses the catalogue, so its modification time stays the same.
    EXPECT_EQ(fs::last_write_time(cat), built);

    // Same record count, other records: the catalogue must follow.
    fs::last_write_time(cat, built - std::chrono::seconds(5));
    bool found = false;
    // 26 is the length of the pathname.
    qor::kst::ZDELET(table(), "/A/B/OLD/01JAN1990/1DAY/F/", 26, found);
    ASSERT_TRUE(found);
    write("/A/B/NEW/01JAN1990/1DAY/F/");
    qor::kst::makekstcatalog(path("stale.kst"), table(), "", count, unit);
    const Read r = readAll(unit);
    qor::kst::closekstcatalog(unit);
    ASSERT_EQ(r.paths.size(), 2u);
    EXPECT_NE(std::find(r.paths.begin(), r.paths.end(), "/A/B/NEW/01JAN1990/1DAY/F/"), r.paths.end());
    EXPECT_EQ(std::find(r.paths.begin(), r.paths.end(), "/A/B/OLD/01JAN1990/1DAY/F/"), r.paths.end());
}

TEST_F(CatalogTest, TwoSelectionsAreReadSideBySideAndLeaveNoScratchFiles) {
    const fs::path before = fs::current_path();
    // Working in dir_ makes any scratch file written to the current directory show up in the
    // listing below. The original directory is restored at the end.
    fs::current_path(dir_);
    makeFile("one.kst", {"/ONE/B/C/01JAN1990/1DAY/F/"}, 0);
    makeFile("two.kst", {"/TWO/B/C/01JAN1990/1DAY/F/", "/TWO/B/D/01JAN1990/1DAY/F/"}, 1);
    std::int32_t c1 = 0, u1 = 0, c2 = 0, u2 = 0;
    qor::kst::makekstcatalog(path("one.kst"), table(0), "", c1, u1);
    qor::kst::makekstcatalog(path("two.kst"), table(1), "", c2, u2);
    ASSERT_GT(u1, 0);
    ASSERT_GT(u2, 0);
    EXPECT_NE(u1, u2);
    // The two catalogues are read on different units in turns, the second first, and neither
    // disturbs the other.
    EXPECT_EQ(readAll(u2).paths.size(), 2u);
    EXPECT_EQ(readAll(u1).paths, std::vector<std::string>{"/ONE/B/C/01JAN1990/1DAY/F/"});
    qor::kst::closekstcatalog(u1);
    qor::kst::closekstcatalog(u2);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.ksc", "one.kst", "two.ksc", "two.kst"}));
    fs::current_path(before);
}

TEST_F(CatalogTest, ReadingSomethingThatIsNoCatalogueEndsAtOnce) {
    {
        std::ofstream out(path("plain.txt"));
        for (int i = 0; i < 25; ++i)
            out << "just a line /with a slash\n";
        out << "     1  T1        /A/B/C/D/E/F/\n";
    }
    plat::units::open(20, path("plain.txt"), {});
    std::int32_t ref = 0, last = 0, n = 0;
    bool end = false;
    std::string tag, p;
    // The entry-shaped line comes after 25 other lines, and the reader stops at once instead of
    // searching that far.
    qor::kst::ZRDPAT(20, ref, last, tag, p, n, end);
    EXPECT_TRUE(end);
    plat::units::close(20);
}

TEST_F(CatalogTest, CatalogueInUseByAnotherWriterIsNotOverwritten) {
    makeFile("busy.kst", {"/A/B/C/01JAN1990/1DAY/F/"});
    plat::units::OpenOptions deny;
    deny.share = plat::units::Share::DenyWrite;
    // Unit 14 holds other.txt with writes denied. ZCAT, handed unit 20 on the same file, reports
    // no entries and leaves the "kept" text alone.
    ASSERT_EQ(plat::units::open(14, path("other.txt"), deny), 0);
    std::ofstream(path("other.txt")) << "kept\n";
    plat::units::open(20, path("other.txt"), {});
    bool made = false;
    std::int32_t entries = -1;
    qor::kst::ZCAT(table(), {20, 0, 0, "", true, true}, made, entries);
    EXPECT_EQ(entries, 0);
    plat::units::close(20);
    plat::units::close(14);
    EXPECT_EQ(lines(path("other.txt")), std::vector<std::string>{"kept"});
}

// A link planted under the catalogue's name: the catalogue replaces the link (a temporary
// file renamed into place) and the file it points at keeps its content.
TEST_F(CatalogTest, TheCatalogueReplacesALinkUnderItsNameInsteadOfWritingThroughIt) {
    makeFile("linked.kst", {"/A/B/C/01JAN1990/1DAY/F/"});
    std::ofstream(path("victim.txt")) << "precious\n";
    fs::create_symlink(path("victim.txt"), path("linked.ksc"));
    std::int32_t count = -1, unit = 0;
    qor::kst::makekstcatalog(path("linked.kst"), table(), "", count, unit);
    EXPECT_EQ(count, 1);
    qor::kst::closekstcatalog(unit);
    EXPECT_EQ(lines(path("victim.txt")), (std::vector<std::string>{"precious"}));
    // The link itself is replaced by a regular file holding the catalogue.
    EXPECT_FALSE(fs::is_symlink(path("linked.ksc")));
    const auto cat = lines(path("linked.ksc"));
    ASSERT_GE(cat.size(), 2u);
    EXPECT_NE(cat[1].find("QORKST Complete Catalog"), std::string::npos);
    // No temporary file ending in .new is left behind after the rename.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path();
}

} // namespace
