// Tests of the interval table, block starts, block and interval stepping, and time offsets.
#include "QorLib42/GEN/Intervals.h"

#include "QorLib42/GEN/Dates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace qor::gen;

namespace {

// One row of the reference table: the name the lookup accepts, the interval length in minutes (a
// negative code for the irregular rows), and the values stored per block (zero for every irregular
// row).
struct Row {
    const char *name;
    std::int32_t minutes, valuesPerBlock;
};

// The standard intervals, in table order.
const Row kRows[] = {
    {"1YEAR", 525600, 100},    {"1MON", 43200, 120},  {"SEMI-MONTH", 21600, 240},
    {"TRI-MONTH", 14400, 360}, {"1WEEK", 10080, 522}, {"1DAY", 1440, 366},
    {"12HOUR", 720, 62},       {"8HOUR", 480, 93},    {"6HOUR", 360, 124},
    {"4HOUR", 240, 186},       {"3HOUR", 180, 248},   {"2HOUR", 120, 372},
    {"1HOUR", 60, 744},        {"30MIN", 30, 1488},   {"20MIN", 20, 2232},
    {"15MIN", 15, 2976},       {"12MIN", 12, 120},    {"10MIN", 10, 144},
    {"6MIN", 6, 240},          {"5MIN", 5, 288},      {"4MIN", 4, 360},
    {"3MIN", 3, 480},          {"2MIN", 2, 720},      {"1MIN", 1, 1440},
    {"IR-CENTURY", -5, 0},     {"IR-DECADE", -4, 0},  {"IR-YEAR", -3, 0},
    {"IR-MONTH", -2, 0},       {"IR-DAY", -1, 0},
};

// Returns s blank-padded or cut to exactly n characters, the way the routines fill fixed-width
// text outputs; for example "1DAY" with n of 10 becomes "1DAY" followed by six blanks.
std::string padded(const std::string &s, std::size_t n) {
    std::string out = s;
    out.resize(n, ' ');
    return out;
}

// Turns a year, month and day into a julian day number through IYMDJL, so expected results can be
// written as calendar dates and compared with the integers the routines return.
std::int32_t day(std::int32_t y, std::int32_t m, std::int32_t d) {
    return IYMDJL(y, m, d);
}

} // namespace

TEST(IntervalsTest, EveryRowIsFoundByNameAndRegularRowsByMinutes) {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row &row = kRows[i];
        // The input status selects the mode, and 1 asks for a lookup by name; values starts at -9
        // so a call that never wrote it would fail the check.
        std::int32_t minutes = 0, values = -9, status = 1;
        std::string name = row.name;
        ZGINTL(minutes, name, values, status);
        // The first 24 rows are regular and come back with status 0; the five irregular rows still
        // fill minutes and values but report status 1.
        EXPECT_EQ(status, i < 24 ? 0 : 1) << row.name;
        EXPECT_EQ(minutes, row.minutes) << row.name;
        EXPECT_EQ(values, row.valuesPerBlock) << row.name;
        if (i < 24) {
            // The '#' fill shows that the whole 10-character field is overwritten with blanks
            // after the name, not only the name's own characters.
            std::string back(10, '#');
            // Mode 2 is the reverse lookup, from minutes to name and values per block. It is tried
            // only for regular rows, because an irregular code such as -1 is rejected in that
            // mode.
            std::int32_t m = row.minutes, v = 0, mode = 2;
            ZGINTL(m, back, v, mode);
            EXPECT_EQ(mode, 0) << row.name;
            EXPECT_EQ(back, padded(row.name, 10));
            EXPECT_EQ(v, row.valuesPerBlock);
        }
    }
}

TEST(IntervalsTest, NamesMatchByPrefixAndCase) {
    struct Case {
        const char *name;
        std::int32_t minutes, values, status;
    };
    const Case cases[] = {
        {"1hour", 60, 744, 0},     {"1HOURLY", 60, 744, 0}, {"15MINUTE", 15, 2976, 0},
        {"1MONTH", 43200, 120, 0}, {"1day", 1440, 366, 0},  {"IR-DAY", -1, 0, 1},
        {"IR-DECADE", -4, 0, 1},   {"ir-month", -2, 0, 1},  {"7MIN", 99, 99, -1},
        {"1DA", 99, 99, -1},       {"IR-", 99, 99, -1},     {"", 99, 99, -1},
    };
    for (const auto &c : cases) {
        // The 99 inputs show that a failed lookup (status -1) leaves minutes and values as they
        // were. Matching ignores case and accepts a longer name that starts with a row name, as
        // "1HOURLY" does, but a shortened name such as "1DA" fails.
        std::int32_t minutes = 99, values = 99, status = 1;
        std::string name = c.name;
        ZGINTL(minutes, name, values, status);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(minutes, c.minutes) << c.name;
        EXPECT_EQ(values, c.values) << c.name;
    }
    // Minutes that are no regular row leave the name alone; a short text gets the cut name.
    std::string name = "unchanged";
    // Seven minutes is no row, so the lookup fails and the name text is not touched.
    std::int32_t minutes = 7, values = 0, status = 2;
    ZGINTL(minutes, name, values, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(name, "unchanged");
    // Minus one is the code the IR-DAY row uses, yet mode 2 only maps regular rows and fails.
    minutes = -1;
    status = 2;
    ZGINTL(minutes, name, values, status);
    EXPECT_EQ(status, -1);
    // The 12HOUR name is cut to the four characters the text holds; values is still written, as
    // 62.
    std::string four(4, ' ');
    minutes = 720;
    status = 2;
    ZGINTL(minutes, four, values, status);
    EXPECT_EQ(four, "12HO");
    EXPECT_EQ(values, 62);
    // Any mode outside the known ones is rejected with -1.
    status = 9;
    ZGINTL(minutes, four, values, status);
    EXPECT_EQ(status, -1);
}

TEST(IntervalsTest, ListsTheRowsFromLastToFirst) {
    // Status 3 starts a listing at the last row, IR-DAY at index 28. Each later call returns the
    // next row toward the first and reports 4 while rows remain, and 0 when it returns the first
    // row.
    std::int32_t minutes = 0, values = 0, status = 3;
    std::string name(12, '#');
    for (int i = 28; i >= 0; --i) {
        ZGINTL(minutes, name, values, status);
        EXPECT_EQ(name, padded(kRows[i].name, 12)) << i;
        EXPECT_EQ(minutes, kRows[i].minutes);
        EXPECT_EQ(values, kRows[i].valuesPerBlock);
        EXPECT_EQ(status, i > 0 ? 4 : 0) << i;
        // The call that returned the first row set status to 0, so 4 is written back explicitly to
        // ask for the next row.
        status = 4;
    }
    // One call past the first row ends the listing: status -1, the name all blanks, and minutes
    // and values set to zero.
    ZGINTL(minutes, name, values, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(name, std::string(12, ' '));
    EXPECT_EQ(minutes, 0);
    EXPECT_EQ(values, 0);
    // A new listing starts over.
    status = 3;
    ZGINTL(minutes, name, values, status);
    EXPECT_EQ(name, padded("IR-DAY", 12));
    EXPECT_EQ(status, 4);
}

TEST(IntervalsTest, RegularBlockStarts) {
    struct Case {
        std::int32_t minutes, version;
        std::int32_t y, m, d, blockType;
    };
    const std::int32_t date = day(1987, 8, 17);
    // Each case is an interval in minutes and a version, with the expected block start and block
    // type. Types run from 1 (daily start) through 2 (month), 3 (year) and 4 (decade) to 5
    // (century). The version matters only at 15 minutes: below 7300 a 15-minute series stays in
    // type 1 blocks, and from 7300 on it moves to type 2. One week through one month share decade
    // blocks, which start at the year rounded down to a multiple of ten.
    const Case cases[] = {
        {1, 7782, 1987, 8, 17, 1},    {14, 7782, 1987, 8, 17, 1},   {15, 7299, 1987, 8, 17, 1},
        {15, 7300, 1987, 8, 1, 2},    {59, 7782, 1987, 8, 1, 2},    {60, 7299, 1987, 8, 1, 2},
        {1439, 7782, 1987, 8, 1, 2},  {1440, 7782, 1987, 1, 1, 3},  {10079, 7782, 1987, 1, 1, 3},
        {10080, 7782, 1980, 1, 1, 4}, {43200, 7782, 1980, 1, 1, 4}, {525600, 7782, 1900, 1, 1, 5},
    };
    for (const auto &c : cases) {
        std::int32_t y = 0, m = 0, d = 0, type = 0;
        ZBEGDT(date, c.minutes, y, m, d, type, c.version);
        EXPECT_EQ(type, c.blockType) << c.minutes << " v" << c.version;
        EXPECT_EQ(y, c.y) << c.minutes;
        EXPECT_EQ(m, c.m) << c.minutes;
        EXPECT_EQ(d, c.d) << c.minutes;
    }
}

TEST(IntervalsTest, IrregularBlockStartsAndSizes) {
    // Only slots 79 to 84 matter: index 79 holds the block increment, and index 80+t holds the
    // minimum block size for block type t+1, so IR-DAY (type 1) expects 101.
    std::vector<std::int32_t> table(600, 0);
    table[79] = 50; // block increment
    for (int t = 0; t < 5; ++t)
        table[80 + static_cast<std::size_t>(t)] = 101 + t; // minimum sizes per block type
    struct Case {
        const char *ePart;
        std::int32_t type, y, m, d, minSize;
    };
    const Case cases[] = {
        {"IR-DAY", 1, 1987, 8, 17, 101},    {"IR-MONTH", 2, 1987, 8, 1, 102},
        {"IR-YEAR", 3, 1987, 1, 1, 103},    {"IR-DECADE", 4, 1980, 1, 1, 104},
        {"IR-CENTURY", 5, 1900, 1, 1, 105},
    };
    for (const auto &c : cases) {
        IrregularBlock block{0, 0, 0, 0, 0, 0};
        ZIRBEG(table, day(1987, 8, 17), c.ePart, block);
        // The binding order is year, month, day, type, minimum size and increment, the field order
        // of IrregularBlock.
        const auto [y, m, d, type, minSize, increment] = block;
        EXPECT_EQ(type, c.type) << c.ePart;
        EXPECT_EQ(y, c.y) << c.ePart;
        EXPECT_EQ(m, c.m) << c.ePart;
        EXPECT_EQ(d, c.d) << c.ePart;
        EXPECT_EQ(minSize, c.minSize) << c.ePart;
        EXPECT_EQ(increment, 50) << c.ePart;
    }
    // Only the exact upper-case irregular names are accepted. Lower case "ir-day" fails here,
    // unlike in ZGINTL, and so do a regular name and an unknown IR name. A failure sets only the
    // type to -1; the -3 fields show that nothing else is written.
    for (const char *other : {"1HOUR", "IR-WEEK", "ir-day", ""}) {
        IrregularBlock block{-3, -3, -3, 0, -3, -3};
        ZIRBEG(table, day(1987, 8, 17), other, block);
        const auto [y, m, d, type, minSize, increment] = block;
        EXPECT_EQ(type, -1) << other;
        EXPECT_EQ(y, -3);
        EXPECT_EQ(minSize, -3);
        EXPECT_EQ(increment, -3);
    }
}

// ZINCBK moves a date one block of the given type forward, or back for a negative type. It writes
// both the new date and its julian day, and returns that julian day. A day step follows leap days
// and year ends, and a decade or century step moves 10 or 100 years.
TEST(IntervalsTest, StepsBlocksAcrossMonthEndsAndLeapYears) {
    struct Case {
        std::int32_t type;
        std::int32_t y, m, d;
        std::int32_t ny, nm, nd;
    };
    const Case cases[] = {
        {1, 2000, 2, 28, 2000, 2, 29}, {1, 2000, 2, 29, 2000, 3, 1}, {1, 1999, 12, 31, 2000, 1, 1},
        {-1, 2001, 3, 1, 2001, 2, 28}, {2, 1999, 12, 1, 2000, 1, 1}, {-2, 2000, 1, 1, 1999, 12, 1},
        {2, 2000, 1, 1, 2000, 2, 1},   {3, 1999, 1, 1, 2000, 1, 1},  {-3, 2000, 1, 1, 1999, 1, 1},
        {4, 1990, 1, 1, 2000, 1, 1},   {-4, 1990, 1, 1, 1980, 1, 1}, {5, 1900, 1, 1, 2000, 1, 1},
        {-5, 2000, 1, 1, 1900, 1, 1},
    };
    for (const auto &c : cases) {
        // Julian starts at 0, so matching day() proves the routine computed it and did not keep
        // the input.
        std::int32_t y = c.y, m = c.m, d = c.d, julian = 0;
        const std::int32_t result = ZINCBK(c.type, julian, y, m, d);
        EXPECT_EQ(y, c.ny) << c.type << " from " << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(m, c.nm) << c.type;
        EXPECT_EQ(d, c.nd) << c.type;
        EXPECT_EQ(julian, day(c.ny, c.nm, c.nd)) << c.type;
        EXPECT_EQ(result, julian);
    }
    // Types outside plus or minus 1 to 5 leave the date alone and return the julian value passed
    // in.
    for (std::int32_t unknown : {0, 6, -7}) {
        std::int32_t y = 2000, m = 5, d = 1, julian = 12345;
        EXPECT_EQ(ZINCBK(unknown, julian, y, m, d), 12345);
        EXPECT_EQ(y, 2000);
        EXPECT_EQ(m, 5);
        EXPECT_EQ(d, 1);
    }
}

// Times are a julian day plus minutes from 1 to 1440, so the end of a day is minute 1440 of that
// day, not minute 0 of the next. For example, 100 steps of 15 minutes from minute 15 add 1500
// minutes, giving 1515, which is day+1 at minute 75. A negative interval or a negative count steps
// back. With unitFlag 1 the interval is counted in days, so 2 days twice moves 4 days.
TEST(IntervalsTest, StepsTimesByIntervals) {
    struct Case {
        std::int32_t interval, unitFlag, count;
        std::int32_t startDay, startMinutes;
        std::int32_t endDay, endMinutes;
    };
    const std::int32_t d = day(2001, 6, 10);
    // Month, semi-month and tri-month steps are calendar steps. A month end maps to the month end
    // of the target month, and any other day keeps its day number. Semi-month points are the 15th
    // and the month end. Tri-month points are the 10th, 20th and month end, though a step from a
    // day that is no such point moved ten days in the case from the 1st.
    const Case cases[] = {
        // Fixed lengths in minutes and days.
        {60, 0, 1, d, 1440, d + 1, 60},
        {-60, 0, 1, d, 60, d - 1, 1440},
        {60, 0, -1, d, 60, d - 1, 1440},
        {15, 0, 100, d, 15, d + 1, 75},
        {1440, 0, 3, d, 600, d + 3, 600},
        {2, 1, 2, d, 600, d + 4, 600},
        {10080, 0, -2, d, 1440, d - 14, 1440},
        {7, 0, 0, d, 1440, d, 1440},
        // Calendar months, from month ends and from mid-month, leap years and back.
        {43200, 0, 1, day(2001, 1, 31), 1440, day(2001, 2, 28), 1440},
        {43200, 0, 1, day(2000, 1, 31), 1440, day(2000, 2, 29), 1440},
        {43200, 0, 1, day(2000, 1, 15), 720, day(2000, 2, 15), 720},
        {43200, 0, 13, day(2000, 1, 15), 720, day(2001, 2, 15), 720},
        {43200, 0, -1, day(2000, 3, 31), 1440, day(2000, 2, 29), 1440},
        {43200, 0, -1, day(2000, 1, 15), 1440, day(1999, 12, 15), 1440},
        {30, 1, 1, day(2001, 1, 31), 1440, day(2001, 2, 28), 1440},
        // Semi-months and tri-months.
        {21600, 0, 1, day(2001, 1, 15), 1440, day(2001, 1, 31), 1440},
        {21600, 0, 1, day(2001, 1, 31), 1440, day(2001, 2, 15), 1440},
        {21600, 0, 1, day(2001, 2, 15), 1440, day(2001, 2, 28), 1440},
        {21600, 0, -1, day(2001, 2, 28), 1440, day(2001, 2, 15), 1440},
        {21600, 0, -1, day(2001, 2, 15), 1440, day(2001, 1, 31), 1440},
        {21600, 0, 24, day(2001, 2, 15), 1440, day(2002, 2, 15), 1440},
        {14400, 0, 1, day(2001, 1, 10), 1440, day(2001, 1, 20), 1440},
        {14400, 0, 1, day(2001, 1, 20), 1440, day(2001, 1, 31), 1440},
        {14400, 0, 1, day(2001, 1, 31), 1440, day(2001, 2, 10), 1440},
        {14400, 0, 3, day(2001, 1, 10), 1440, day(2001, 2, 10), 1440},
        {14400, 0, -1, day(2001, 2, 10), 1440, day(2001, 1, 31), 1440},
        {14400, 0, 1, day(2001, 1, 1), 60, day(2001, 1, 11), 60},
        // Years, from a leap day.
        {525600, 0, 1, day(2000, 2, 29), 1440, day(2001, 2, 28), 1440},
        {525600, 0, -2, day(2000, 6, 15), 600, day(1998, 6, 15), 600},
    };
    for (const auto &c : cases) {
        std::int32_t endDay = 0, endMinutes = 0;
        // A return of 0 means the step succeeded.
        EXPECT_EQ(
            INCTIM(c.interval, c.unitFlag, c.count, c.startDay, c.startMinutes, endDay, endMinutes),
            0);
        std::int32_t y = 0, m = 0, dd = 0;
        // The calendar form of the result is used only in the failure message.
        JLIYMD(endDay, y, m, dd);
        EXPECT_EQ(endDay, c.endDay) << c.interval << " x" << c.count << " from " << c.startDay
                                    << " gave " << y << "-" << m << "-" << dd;
        EXPECT_EQ(endMinutes, c.endMinutes) << c.interval << " x" << c.count;
    }
}

TEST(IntervalsTest, CountsWholeIntervals) {
    struct Case {
        std::int32_t interval, unitFlag;
        std::int32_t startDay, startMinutes, endDay, endMinutes;
        std::int32_t periods;
    };
    const std::int32_t d = day(2001, 6, 10);
    // NOPERS counts whole intervals from start to end. The count is negative when the end comes
    // first, and a part of an interval counts as nothing, so 59 minutes at a 60-minute interval
    // gives 0. The 1-minute case covers two centuries with 49 leap days: 73049 days times 1440 is
    // 105190560, which still fits in 32 bits. A zero interval gives 0.
    const Case cases[] = {
        {1440, 0, d, 1440, d + 3, 1440, 3},
        {1, 1, d, 1440, d + 5, 1440, 5},
        {60, 0, d, 60, d, 600, 9},
        {60, 0, d, 600, d, 60, -9},
        {60, 0, d, 60, d, 119, 0},
        // One hourly month block of a leap February.
        {60, 0, day(2000, 2, 1), 0, day(2000, 3, 1), 0, 696},
        {1, 0, day(1900, 1, 1), 0, day(2100, 1, 1), 0, 105190560},
        {43200, 0, day(2001, 1, 31), 1440, day(2001, 2, 28), 1440, 1},
        {43200, 0, day(2001, 1, 15), 1440, day(2002, 1, 15), 1440, 12},
        {21600, 0, day(2001, 1, 1), 0, day(2001, 1, 16), 0, 1},
        {14400, 0, day(2001, 1, 1), 0, day(2001, 2, 1), 0, 3},
        {525600, 0, day(2000, 1, 1), 0, day(2003, 1, 1), 0, 3},
        {0, 0, d, 0, d + 1, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            NOPERS(c.interval, c.unitFlag, c.startDay, c.startMinutes, c.endDay, c.endMinutes),
            c.periods)
            << c.interval << " from " << c.startDay << "," << c.startMinutes;
}

TEST(IntervalsTest, OffsetsFromStandardBoundaries) {
    struct Case {
        std::int32_t interval;
        std::int32_t julian, minutes;
        std::int32_t offset;
    };
    const std::int32_t d = day(2001, 6, 10);
    // With flag 0, ZOFSET gives the minutes from the boundary that opens the interval holding the
    // time. A boundary belongs to the interval it closes, so minute 1440, or minute 0 (the
    // previous midnight), gives 0. For 7 minutes, 1440 leaves 5 after 205 whole steps of 7. For a
    // year, the second day at minute 360 gives 1440 + 360 = 1800. Weeks close at Saturday 24:00.
    // An interval of zero or below gives -1.
    const Case cases[] = {
        {60, d, 630, 30},
        {60, d, 1440, 0},
        {60, d, 0, 0}, // midnight of the day before
        {15, d, 640, 10},
        {1440, d, 600, 600},
        {7, d, 1440, 5},
        {2880, d, 600, -1},
        {2880, day(2001, 6, 30), 1440, 0},
        {10080, day(2026, 3, 14), 1440, 0}, // Saturday 24:00
        {10080, day(2026, 3, 15), 60, 60},  // Sunday 01:00
        {10080, day(2026, 3, 18), 720, 3 * 1440 + 720},
        {43200, day(2001, 1, 15), 720, 14 * 1440 + 720},
        {43200, day(2001, 1, 31), 720, 29 * 1440 + 720},
        {43200, day(2001, 1, 31), 1440, 0},
        {21600, day(2001, 1, 16), 60, 60},
        {21600, day(2001, 1, 15), 1440, 0},
        {14400, day(2001, 1, 21), 60, 60},
        {14400, day(2001, 3, 30), 360, 8 * 1440 + 360},
        {525600, day(2001, 1, 2), 360, 1800},
        {525600, day(2001, 12, 31), 1440, 0},
        {0, d, 600, -1},
        {-60, d, 600, -1},
        // The tenth, twentieth and fifteenth lie inside their periods (never a negative
        // offset, never -1 for a valid time).
        {14400, day(2001, 1, 10), 360, 9 * 1440 + 360},
        {14400, day(2001, 1, 10), 1439, 9 * 1440 + 1439},
        {14400, day(2001, 1, 20), 1440, 0},
        {21600, day(2001, 1, 15), 720, 14 * 1440 + 720},
    };
    for (const auto &c : cases) {
        std::int32_t julian = c.julian, minutes = c.minutes, offset = 12345;
        // Flag 0 only computes the offset; the day and minute must come back unchanged.
        ZOFSET(julian, minutes, c.interval, 0, offset);
        EXPECT_EQ(offset, c.offset) << c.interval << " at " << c.julian << "," << c.minutes;
        EXPECT_EQ(julian, c.julian) << "flag 0 moves nothing";
        EXPECT_EQ(minutes, c.minutes) << "flag 0 moves nothing";
    }
}

TEST(IntervalsTest, OffsetsMoveTimes) {
    struct Case {
        std::int32_t interval, flag, offsetIn;
        std::int32_t julian, minutes;
        std::int32_t newJulian, newMinutes, offsetOut;
    };
    const std::int32_t d = day(2001, 6, 10);
    // Flag 1 moves the time forward to the boundary that closes its interval and reports the
    // offset it had; a time already on a boundary stays there with offset 0. Flag 2 sets the time
    // to the given offset after the opening boundary. An offset of 0, or one outside the interval
    // such as 90 in an hour or -5, lands on the closing boundary with offset -1, except that 0 is
    // kept. For a month, an offset of 1440 lands at the end of the month's first day.
    const Case cases[] = {
        // Flag 1: to the next boundary, the offset is kept.
        {60, 1, 0, d, 630, d, 660, 30},
        {60, 1, 0, d, 660, d, 660, 0},
        {60, 1, 0, d, 1410, d, 1440, 30},
        {10080, 1, 0, day(2026, 3, 18), 720, day(2026, 3, 21), 1440, 3 * 1440 + 720},
        {14400, 1, 0, day(2001, 3, 30), 360, day(2001, 3, 31), 1440, 8 * 1440 + 360},
        {14400, 1, 0, day(2001, 3, 10), 360, day(2001, 3, 10), 1440, 9 * 1440 + 360},
        {14400, 1, 0, day(2001, 3, 12), 360, day(2001, 3, 20), 1440, 1440 + 360},
        {21600, 1, 0, day(2001, 2, 20), 360, day(2001, 2, 28), 1440, 4 * 1440 + 360},
        {43200, 1, 0, day(2000, 2, 3), 60, day(2000, 2, 29), 1440, 2 * 1440 + 60},
        {525600, 1, 0, day(2001, 5, 3), 60, day(2001, 12, 31), 1440,
         (day(2001, 5, 3) - day(2001, 1, 1)) * 1440 + 60},
        // Flag 2: the given offset after the boundary that opens the interval.
        {60, 2, 15, d, 630, d, 615, 15},
        {60, 2, 15, d, 660, d, 615, 15}, // a boundary belongs to the interval it closes
        {60, 2, 0, d, 630, d, 660, 0},
        {60, 2, 90, d, 630, d, 660, -1},
        {60, 2, -5, d, 630, d, 660, -1},
        {1440, 2, 360, d, 1440, d, 360, 360},
        {43200, 2, 1440, day(2001, 3, 15), 600, day(2001, 3, 1), 1440, 1440},
        {2880, 2, 10, d, 600, d, 600, -1},
    };
    for (const auto &c : cases) {
        std::int32_t julian = c.julian, minutes = c.minutes, offset = c.offsetIn;
        ZOFSET(julian, minutes, c.interval, c.flag, offset);
        EXPECT_EQ(julian, c.newJulian)
            << c.interval << " flag " << c.flag << " at " << c.julian << "," << c.minutes;
        EXPECT_EQ(minutes, c.newMinutes) << c.interval << " flag " << c.flag;
        EXPECT_EQ(offset, c.offsetOut) << c.interval << " flag " << c.flag;
    }
}
