// The entry points: text lengths passed at the end, blank-padded answers, cleared outputs.
#include "QorLib42/mixed/Entry.h"

#include "QorLib42/KST/KstTimeSeries.h"

#include "EntryTestSupport.h"

#include "tests/QorLib42/KST/FullDisk.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace entry_test;
using EntryFiles = EntryTest;

// Settings, opening, inquiries, closing and file-name lookup all go through the entry points, with
// each text length passed after the other arguments.
TEST_F(EntryFiles, FilesSettingsAndInquiriesThroughTheEntryPoints) {
    std::int32_t zero = 0;
    // "ABORT" and "OFF" are passed with their own lengths, 5 and 3.
    zset_("ABORT", "OFF", &zero, 5, 3);
    zset_("MLEV", "", &zero, 4, -1);

    // Blank-padded name of declared length 80.
    const std::string name = fixedText(dir + "/entry", 80);
    std::vector<std::int32_t> table(600, 0);
    std::int32_t status = -1;
    // Only the leading part of the padded 80-character name is used, and the file on disk gets
    // ".kst" added.
    zopen_(table.data(), name.data(), &status, 80);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/entry.kst"));

    char answer[12];
    std::int32_t number = -5;
    // The answer has length 12, so "DYNAMIC" comes back followed by five blanks.
    zinqir_(table.data(), "TABLE", answer, &number, 5, 12);
    EXPECT_EQ(std::string(answer, 12), "DYNAMIC     ");
    EXPECT_EQ(number, -5) << "not an answer of this keyword";
    zinqir_(table.data(), "FVER", answer, &number, 4, 2);
    EXPECT_EQ(std::string(answer, 2), "6-") << "cut at the caller's length";
    EXPECT_EQ(number, 7782);

    // A negative text length is an empty text: the keyword is not recognised.
    number = 0;
    // Filled with 'x' so that the check below shows the call blanked all 12 characters.
    std::memset(answer, 'x', sizeof answer);
    zinqir_(table.data(), "UNIT", answer, &number, -3, 12);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(std::string(answer, 12), std::string(12, ' '));
    zclose_(table.data());
    // Closing clears the table's first word.
    EXPECT_EQ(table[0], 0);

    // zfname_ clears "exists" before it looks.
    char full[200];
    std::int32_t nfull = 0, exists = 1;
    const std::string missing = dir + "/nothing";
    // exists starts at 1; the full name of a missing file still comes back, with ".kst" added.
    zfname_(missing.data(), full, &nfull, &exists, static_cast<std::int32_t>(missing.size()), 200);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(std::string(full, static_cast<std::size_t>(nfull)), missing + ".kst");
    // The blank-padded 80-character name is found, which shows that its trailing blanks are
    // dropped.
    zfname_(name.data(), full, &nfull, &exists, 80, 200);
    EXPECT_EQ(exists, 1);

    std::int32_t empty = -1;
    zopen_(table.data(), name.data(), &empty, -1);
    EXPECT_EQ(empty, -10) << "a negative name length is no name";
    std::int32_t four = 4;
    zset_("MLEV", "", &four, 4, 0);
}

TEST(Entry, DateAndTextRoutines) {
    std::int32_t y = 2000, m = 1, d = 1;
    // Year, month and day to a day number and back, then the same day parsed from text of length
    // 10 with a trailing blank, must all agree.
    const std::int32_t julian = iymdjl_(&y, &m, &d);
    std::int32_t yy = 0, mm = 0, dd = 0, j = julian;
    jliymd_(&j, &yy, &mm, &dd);
    EXPECT_EQ(yy * 10000 + mm * 100 + dd, 20000101);
    std::int32_t back = 0, status = -1;
    datjul_("01JAN2000 ", &back, &status, 10);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back, julian);
    std::int32_t pos = -1;
    // The answer is the position of the last nonblank character counted from 1, so "ab  " gives 2;
    // a negative length gives 0.
    chrlnb_("ab  ", &pos, 4);
    EXPECT_EQ(pos, 2);
    chrlnb_("ab", &pos, -2);
    EXPECT_EQ(pos, 0);
    std::int32_t packed[2] = {0, 0};
    std::int32_t begin = 1, count = 5, pbegin = 1;
    // Five characters are packed from position 1 into words from position 1; two 32-bit words give
    // eight bytes of room, and holchr_ unpacks the same span.
    chrhol_("HELLO", &begin, &count, packed, &pbegin, 5);
    char text[5];
    holchr_(packed, &pbegin, &count, text, &begin, 5);
    EXPECT_EQ(std::string(text, 5), "HELLO");
    char interval[10];
    std::int32_t minutes = 60, perBlock = 0, mode = 2;
    // 60 minutes gives "1HOUR", blank-padded to the caller's 10 characters.
    zgintl_(&minutes, interval, &perBlock, &mode, 10);
    EXPECT_EQ(std::string(interval, 10), "1HOUR     ");
}

// With the file to itself a process writes its records out when it closes; on a full disk (the
// file-size limit reached, SIGXFSZ ignored) that write-out fails, and the close says so to a
// caller that has only the entry points.
TEST_F(EntryFiles, CloseReportsAFailedWriteOut) {
    const std::string name = dir + "/full";
    std::vector<std::int32_t> table(600, 0);
    std::int32_t status = -1;
    zopen_(table.data(), name.data(), &status, static_cast<std::int32_t>(name.size()));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(zclose_(table.data()), 0);
    // The size of the file as it was just created and closed; the child may grow it by only 4096
    // bytes.
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(name + ".kst"));
    // The lambda runs in a child whose file size is limited; its return value is the exit status:
    // 1 if the open fails, 3 if the close reports failure, 0 otherwise.
    const int childStatus = full_disk::exitStatusWithFilesLimitedTo(size + 4096, [&]() -> int {
        std::int32_t zero = 0;
        // EXCL ON gives the process the file to itself, so records are held until the close writes
        // them out.
        zset_("EXCL", "ON", &zero, 4, 2);
        std::vector<std::int32_t> t(600, 0);
        std::int32_t st = -1;
        zopen_(t.data(), name.data(), &st, static_cast<std::int32_t>(name.size()));
        if (st != 0)
            return 1;
        // 24 * 366 * 3 = 26352 floats, about 105 KB, far more than the 4096 bytes left below the
        // limit.
        std::vector<float> values(24 * 366 * 3);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i);
        qor::kst::ZSRTSX(t.data(),
                         {.path = "/BASIN/FULL/FLOW//1HOUR/RUN/",
                          .date = "01JAN2000",
                          .time = "0100",
                          .nvals = static_cast<std::int32_t>(values.size()),
                          .run = {.values = values.data()},
                          .units = "CFS",
                          .type = "INST-VAL"},
                         st);
        return zclose_(t.data()) != 0 ? 3 : 0;
    });
    EXPECT_EQ(childStatus, 3) << "the close of a failed write-out must say so";
}

} // namespace
