// Pathname parts: locating, splitting, building, reading "A=..." texts; data types by pathname.
#include "KstTestSupport.h"

#include "QorLib42/KST/KstRecords.h"

using namespace kst_test;
using namespace qor::kst;

namespace {

// Each case gives ZUPATH's expected status and, for status 0, the length and 1-based start column
// of every part. In "/BASIN/..." the B of BASIN is at column 2, and in "  /A//C///F/   " the
// leading blanks are skipped, so A is at column 4. The -1 cases either lack the leading or closing
// slash, have too few slashes ("////" bounds only three parts), or are empty.
TEST(KstPath, LocatingParts) {
    struct Case {
        const char *path;
        std::int32_t status;
        std::array<std::int32_t, 6> lengths, begins;
    } cases[] = {
        {"/BASIN/OUTLET/FLOW/01JAN2000/1HOUR/RUN1/", 0, {5, 6, 4, 9, 5, 4}, {2, 8, 15, 20, 30, 36}},
        {"///////", 0, {0, 0, 0, 0, 0, 0}, {2, 3, 4, 5, 6, 7}},
        {"  /A//C///F/   ", 0, {1, 0, 1, 0, 0, 1}, {4, 6, 7, 9, 10, 11}},
        {"////", -1, {}, {}},
        {"/A/B/C/D/E/F", -1, {}, {}},
        {"A/B/C/D/E/F/", -1, {}, {}},
        {"NO SLASH", -1, {}, {}},
        {"", -1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // The outputs start at values that ZUPATH must overwrite; status 9 matches neither
        // expected result.
        std::int32_t ib[6] = {}, ie[6] = {}, il[6] = {}, status = 9;
        ZUPATH(c.path, ib, ie, il, status);
        EXPECT_EQ(status, c.status);
        if (c.status != 0)
            continue;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(il[i], c.lengths[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(ib[i], c.begins[static_cast<std::size_t>(i)]) << i;
            // The end column is the last character of a part, start + length - 1, so BASIN gives 2
            // + 5 - 1 = 6; an empty part ends where it starts.
            EXPECT_EQ(ie[i], il[i] == 0 ? ib[i] : ib[i] + il[i] - 1) << i;
        }
    }
}

TEST(KstPath, SplittingIntoTexts) {
    PathnameParts parts;
    std::int32_t status = 0;
    // Blanks after the closing slash are ignored, and the empty B part gives an empty text of
    // length 0.
    const std::string p = "/BASIN//FLOW/01JAN2000/1HOUR/RUN1/   ";
    ZUFPN(p, static_cast<std::int32_t>(p.size()), parts, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(parts.text,
              (std::array<std::string, 6>{"BASIN", "", "FLOW", "01JAN2000", "1HOUR", "RUN1"}));
    EXPECT_EQ(parts.length, (std::array<std::int32_t, 6>{5, 0, 4, 9, 5, 4}));

    // Only the first npath characters count; none gives blank parts and keeps the status.
    ZUFPN(p, 10, parts, status);
    // The first 10 characters, "/BASIN//FL", hold only three slashes.
    EXPECT_EQ(status, -1);
    status = 7;
    ZUFPN("   ", 3, parts, status);
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(parts.text[0].empty() && parts.text[5].empty());
    EXPECT_EQ(parts.length[0] + parts.length[5], 0);
}

// declared is the size limit handed to ZPATH. Blanks around a part are dropped, and '/' or a tab
// inside a part becomes '?'. A tight limit keeps all seven slashes and cuts the parts: 12 leaves
// room for five characters, all taken by A as ABCDE, and 16 cuts FFFFFFFF to FFFF while FFF still
// fits in 15.
TEST(KstPath, BuildingPathnames) {
    struct Case {
        std::array<const char *, 6> parts;
        std::int32_t declared;
        const char *expected;
    } cases[] = {
        {{"BASIN", "OUTLET", "FLOW", "01JAN2000", "1HOUR", "RUN1"},
         392,
         "/BASIN/OUTLET/FLOW/01JAN2000/1HOUR/RUN1/"},
        {{"BASIN", "", "FLOW", "01JAN2000", "1HOUR", "RUN1"},
         392,
         "/BASIN//FLOW/01JAN2000/1HOUR/RUN1/"},
        {{"  BASIN  ", " ", "A/B", "X\tY", "", ""}, 392, "/BASIN//A?B/X?Y///"},
        {{"ABCDEFGHIJ", "B", "C", "D", "E", "F"}, 12, "/ABCDE//////"},
        {{"A", "B", "C", "D", "E", "FFFFFFFF"}, 16, "/A/B/C/D/E/FFFF/"},
        {{"A", "B", "C", "D", "E", "FFF"}, 16, "/A/B/C/D/E/FFF/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        std::string path;
        std::int32_t npath = -1;
        ZPATH({c.parts[0], c.parts[1], c.parts[2], c.parts[3], c.parts[4], c.parts[5]}, path, npath,
              c.declared);
        EXPECT_EQ(path, c.expected);
        EXPECT_EQ(npath, static_cast<std::int32_t>(std::string(c.expected).size()));
        // Every result, cut or not, still holds the seven slashes.
        EXPECT_EQ(std::count(path.begin(), path.end(), '/') >= 7, true);
    }
    // With long pathnames off the pathname stops at 80 characters.
    ZSET("LONG", "OFF", 0);
    std::string path;
    std::int32_t npath = 0;
    const std::string longPart(100, 'X');
    ZPATH({"A", longPart, "C", "D", "E", "F"}, path, npath);
    // Restored right after the call, before any check runs.
    ZSET("LONG", "ON", 0);
    EXPECT_EQ(npath, 80);
    // 80 characters: "/A/" (3), plus 72 X, plus the five closing slashes.
    EXPECT_EQ(path, "/A/" + std::string(72, 'X') + "/////");
}

// Pairs are split by commas or blanks. A part that is not named comes back empty with length -1,
// an unknown letter such as G sets lengths[0] to -10, and "B=" names B with length 0. In the third
// case lengths[0] starts at -2 and A's value is not taken: that part reads back empty with -1.
TEST(KstPath, PartsFromAssignmentTexts) {
    struct Case {
        const char *text;
        std::array<std::int32_t, 6> incoming, lengths;
        std::array<const char *, 6> parts;
    } cases[] = {
        {"A=X,F=Y", {0, 0, 0, 0, 0, 0}, {1, -1, -1, -1, -1, 1}, {"X", "", "", "", "", "Y"}},
        {"A=BASIN, C=FLOW E=1HOUR",
         {0, 0, 0, 0, 0, 0},
         {5, -1, 4, -1, 5, -1},
         {"BASIN", "", "FLOW", "", "1HOUR", ""}},
        {"A=X B=Y", {-2, 0, 0, 0, 0, 0}, {-1, 1, -1, -1, -1, -1}, {"", "Y", "", "", "", ""}},
        {"G=1, Q=2", {0, 0, 0, 0, 0, 0}, {-10, -1, -1, -1, -1, -1}, {"", "", "", "", "", ""}},
        {"B=", {0, 0, 0, 0, 0, 0}, {-1, 0, -1, -1, -1, -1}, {"", "", "", "", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string p[6];
        std::int32_t lengths[6];
        // lengths are copied in because ZGPNP reads them as well as writing them.
        std::copy(c.incoming.begin(), c.incoming.end(), lengths);
        ZGPNP(c.text, p[0], p[1], p[2], p[3], p[4], p[5], lengths);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(lengths[i], c.lengths[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(p[i], c.parts[static_cast<std::size_t>(i)]) << i;
        }
    }
    std::string p[6];
    std::int32_t lengths[6] = {};
    ZGPNP("A=" + std::string(100, 'Z'), p[0], p[1], p[2], p[3], p[4], p[5], lengths);
    EXPECT_EQ(lengths[0], 64) << "a part holds at most 64 characters";
}

// The record at stored carries type 200, so ZDTYPE reports it from the file with its 3 data words.
// Every other pathname is absent and is typed from its D and E parts: a date with a regular
// interval gives 100, lower-case "ts-a" in D gives 101, and IR- intervals give 110 or 111. Unknown
// intervals such as 1HR or 7MONTH, and text that is no pathname, give 0 and UND.
TEST_F(KstTest, DataTypesOfRecordsAndOfPathnames) {
    ASSERT_EQ(open("types.kst"), 0);
    const std::string stored = "/A/B/PAIRED/X/Y/Z/";
    std::int32_t data[3] = {1, 2, 3};
    ASSERT_EQ(
        writeRecord(table(),
                    {.path = stored, .data = data, .areas = {.ndata = 3}, .stamp = {.type = 200}})
            .status,
        0);
    struct Case {
        std::string path;
        std::int32_t type;
        const char *name;
        bool exists;
        std::int32_t ndata;
    } cases[] = {
        {stored, 200, "PD", true, 3},
        {"/A/B/FLOW/01JAN2000/1HOUR/F/", 100, "RTS", false, 0},
        {"/A/B/FLOW/ts-a/1HOUR/F/", 101, "RTP", false, 0},
        {"/A/B/FLOW/01JAN2000/IR-MONTH/F/", 110, "ITS", false, 0},
        {"/A/B/FLOW/TS-X/IR-DAY/F/", 111, "ITP", false, 0},
        {"/A/B/FLOW/01JAN2000/1HR/F/", 0, "UND", false, 0},
        {"/A/B/FLOW/01JAN2000/7MONTH/F/", 0, "UND", false, 0},
        {"NOT A PATHNAME", 0, "UND", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::int32_t ndata = -1, type = -1;
        // exists starts opposite its expected value, so a call that never sets it fails the check.
        bool exists = !c.exists;
        std::string name;
        // The trailing blanks show that they do not change the result.
        ZDTYPE(table(), c.path + "   ", ndata, exists, name, type);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(exists, c.exists);
        EXPECT_EQ(ndata, c.ndata);
    }
}

} // namespace
