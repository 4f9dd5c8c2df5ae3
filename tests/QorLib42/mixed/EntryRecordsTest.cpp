// Entry points of records and pathname parts: fixed-length texts and cleared outputs.
#include "QorLib42/mixed/EntryRecords.h"
#include "QorLib42/KST/KstRecords.h"
#include "QorLib42/mixed/Entry.h"

#include "EntryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace entry_test;
using EntryRecordsFiles = EntryTest;

// A record with two internal-header words, four data words and type 200 is written directly, then
// read, typed and deleted through the entry points with a blank-padded 64-character pathname.
TEST_F(EntryRecordsFiles, ReadDeleteAndTypeThroughTheEntryPoints) {
    std::vector<std::int32_t> table(600, 0);
    std::int32_t status = -1;
    const std::string name = dir + "/rec";
    zopen_(table.data(), name.data(), &status, static_cast<std::int32_t>(name.size()));
    ASSERT_EQ(status, 0);

    const std::string path = "/A/B/C/D/E/F/";
    std::int32_t ihead[2] = {5, 6}, data[4] = {1, 2, 3, 4};
    status = qor::kst::writeRecord(table.data(), {.path = path,
                                                  .internalHeader = ihead,
                                                  .data = data,
                                                  .areas = {.nihead = 2, .ndata = 4},
                                                  .stamp = {.type = 200}})
                 .status;
    ASSERT_EQ(status, 0);

    const std::string padded = fixedText(path, 64);
    std::int32_t ih[2] = {}, ch[1] = {}, uh[1] = {}, dd[4] = {};
    // The k values are the caller's buffer sizes; the n values start at -1 so a count the call
    // never sets stays visible.
    std::int32_t kih = 2, kch = 1, kuh = 1, kd = 4, nih = -1, nch = -1, nuh = -1, nd = -1;
    std::int32_t plan = 0, lfound = 0;
    zreadx_(table.data(), padded.data(), ih, &kih, &nih, ch, &kch, &nch, uh, &kuh, &nuh, dd, &kd,
            &nd, &plan, &lfound, 64);
    EXPECT_EQ(lfound, 1);
    EXPECT_EQ(nih, 2);
    EXPECT_EQ(nd, 4);
    EXPECT_EQ(dd[3], 4);
    EXPECT_EQ(ih[1], 6);

    char type[5];
    std::int32_t exists = 0, itype = 0, ndata = 0;
    // The type text has length 5, so the answer comes back padded with blanks to five characters.
    zdtype_(table.data(), padded.data(), &ndata, &exists, type, &itype, 64, 5);
    EXPECT_EQ(std::string(type, 5), "PD   ");
    EXPECT_EQ(itype, 200);
    EXPECT_EQ(exists, 1);

    // The found flag is cleared first; a negative text length is an empty pathname.
    std::int32_t npath = 13, lf = 1;
    // npath is 13, yet the expectation shows that the trailing length -1 makes the pathname empty,
    // so nothing is found.
    zdelet_(table.data(), path.data(), &npath, &lf, -1);
    EXPECT_EQ(lf, 0);
    zdelet_(table.data(), path.data(), &npath, &lf, 13);
    EXPECT_EQ(lf, 1);
    // Set to 1 so the check below proves that zdtype_ clears it for a deleted record.
    exists = 1;
    zdtype_(table.data(), padded.data(), &ndata, &exists, type, &itype, 64, 5);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(std::string(type, 5), "UND  ");
    zclose_(table.data());
}

TEST(EntryRecords, PathnamePartsThroughTheEntryPoints) {
    char out[48];
    std::int32_t n = 0;
    // The trailing blanks of the A part are dropped: 1 + 5 + 1 + 0 + 1 + 4 + 1 + 9 + 1 + 5 + 1 + 4
    // + 1 = 34 characters, and the rest of the 48 is blanks.
    zpath_("BASIN   ", "", "FLOW", "01JAN2000", "1HOUR", "RUN1", out, &n, 8, 0, 4, 9, 5, 4, 48);
    EXPECT_EQ(n, 34);
    EXPECT_EQ(std::string(out, 48), fixedText("/BASIN//FLOW/01JAN2000/1HOUR/RUN1/", 48));
    // The expected text keeps all seven slashes and only three letters of the A part, 7 + 3 = 10,
    // and drops the B to F parts.
    zpath_("BASIN", "B", "C", "D", "E", "F", out, &n, 5, 1, 1, 1, 1, 1, 10);
    EXPECT_EQ(n, 10) << "cut to the caller's text";
    EXPECT_EQ(std::string(out, 10), "/BAS//////");

    std::int32_t ib[6], ie[6], il[6], status = 9;
    const std::string p = fixedText("/A/BB/C/D/E/F/", 30);
    // Positions count from 1: in "/A/BB/C/D/E/F/" the B part "BB" starts at character 4 and has
    // length 2.
    zupath_(p.data(), ib, ie, il, &status, 30);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(il[1], 2);
    EXPECT_EQ(ib[1], 4);

    char parts[6][8];
    // Every part is filled with asterisks first, so any part the call leaves alone shows up.
    for (auto &part : parts)
        std::memset(part, '*', 8);
    std::int32_t lengths[6] = {};
    // Only C and F are named; the F value is cut to the 8-character part "RUN12345", and its
    // length is 8, not 11.
    const std::string line = "C=FLOW, F=RUN12345678";
    zgpnp_(line.data(), parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], lengths,
           static_cast<std::int32_t>(line.size()), 8, 8, 8, 8, 8, 8);
    EXPECT_EQ(std::string(parts[2], 8), "FLOW    ");
    EXPECT_EQ(std::string(parts[5], 8), "RUN12345");
    EXPECT_EQ(lengths[5], 8);
    EXPECT_EQ(std::string(parts[0], 8), "********") << "parts not named keep the caller's text";
    EXPECT_EQ(lengths[0], -1);
}

} // namespace
