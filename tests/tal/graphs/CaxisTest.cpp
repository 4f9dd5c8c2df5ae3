// The calendar engine of the time axes against ranges worked out by hand: the row chosen, the
// widened range, the major tick labels, the number of minor ticks and the period row.
#include "QorLib42/GEN/Dates.h"
#include "tal/graphs/Caxis.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tal {
namespace {

// Turns a calendar date into the day number held by CalendarTime. The cases rely on consecutive
// dates differing by one, as jun14 + 1 stands for 15 June.
std::int32_t day(int y, int m, int d) { return qor::gen::IYMDJL(y, m, d); }

// One entry expected in the period row: where it starts and the label it carries.
struct Period {
    std::int32_t day;
    std::int32_t minute;
    const char* label;
};

// One range handed to calendarAxis together with all it must give back. Only the first and last
// major ticks are compared; the number of major ticks is checked through the number of labels.
struct Case {
    const char* name;
    CalendarTime start, end;
    int row;
    CalendarTime widenedStart, widenedEnd;
    std::vector<std::string> labels;
    std::vector<CalendarTime> majorAt;   // the first and the last major tick
    size_t minorCount;
    std::vector<Period> periods;
};

std::vector<Case> cases() {
    const std::int32_t jun14 = day(2001, 6, 14), jun14y95 = day(1995, 6, 14);
    // Minutes run from 0 to 1440 within a day, and 1440 is that day's end. For an hour, 600 to 660
    // gives 13 five-minute labels and 61 minor ticks, one per minute inclusive. For 45 minutes,
    // 607 to 652 widens outward to 605 to 655, giving 51 minor ticks. For the day that outgrows
    // its row, the range widens to 1800 minutes, with six-hour labels and 31 hourly minor ticks.
    // Over 120 years, 1900 to 2025 in five-year steps gives 26 minor ticks.
    return {
        {"an hour", {jun14, 600}, {jun14, 660}, 2, {jun14, 600}, {jun14, 660},
         {"1000", "1005", "1010", "1015", "1020", "1025", "1030", "1035", "1040", "1045", "1050", "1055", "1100"},
         {{jun14, 600}, {jun14, 660}}, 61, {{jun14, 600, "14JUN2001"}}},
        {"45 minutes inside an hour", {jun14y95, 607}, {jun14y95, 652}, 2, {jun14y95, 605}, {jun14y95, 655},
         {"1005", "1010", "1015", "1020", "1025", "1030", "1035", "1040", "1045", "1050", "1055"},
         {{jun14y95, 605}, {jun14y95, 655}}, 51, {{jun14y95, 605, "14JUN95"}}},
        {"a day", {jun14, 0}, {jun14, 1440}, 5, {jun14, 0}, {jun14, 1440},
         {"0000", "0200", "0400", "0600", "0800", "1000", "1200", "1400", "1600", "1800", "2000", "2200", "2400"},
         {{jun14, 0}, {jun14 + 1, 0}}, 25, {{jun14, 0, "14JUN2001"}, {jun14 + 1, 0, "15JUN2001"}}},
        {"a day that outgrows its row", {jun14, 60}, {jun14 + 1, 30}, 6, {jun14, 0}, {jun14 + 1, 360},
         {"0000", "0600", "1200", "1800", "2400", "0600"}, {{jun14, 0}, {jun14 + 1, 360}}, 31,
         {{jun14, 0, "14JUN2001"}, {jun14 + 1, 0, "15JUN2001"}}},
        {"a week", {day(1990, 1, 1), 0}, {day(1990, 1, 8), 0}, 8, {day(1989, 12, 31), 1440},
         {day(1990, 1, 7), 1440}, {"01", "02", "03", "04", "05", "06", "07", "08"},
         {{day(1990, 1, 1), 1}, {day(1990, 1, 8), 1}}, 0, {{day(1990, 1, 1), 1, "JAN90"}}},
        {"a month of 31 days", {day(2001, 1, 1), 0}, {day(2001, 1, 31), 1440}, 10, {day(2000, 12, 31), 1440},
         {day(2001, 2, 4), 1440}, {"01", "06", "11", "16", "21", "26", "31", "05"},
         {{day(2001, 1, 1), 1}, {day(2001, 2, 5), 1}}, 36,
         {{day(2001, 1, 1), 1, "JAN2001"}, {day(2001, 2, 1), 1, "FEB2001"}}},
        {"a leap February", {day(2000, 2, 1), 0}, {day(2000, 3, 1), 0}, 9, {day(2000, 1, 31), 1440},
         {day(2000, 3, 1), 1440},
         {"01", "03", "05", "07", "09", "11", "13", "15", "17", "19", "21", "23", "25", "27", "29", "02"},
         {{day(2000, 2, 1), 1}, {day(2000, 3, 2), 1}}, 31,
         {{day(2000, 2, 1), 1, "FEB2000"}, {day(2000, 3, 1), 1, "MAR2000"}}},
        {"a year", {day(2001, 1, 1), 0}, {day(2001, 12, 31), 1440}, 13, {day(2000, 12, 31), 1440},
         {day(2001, 12, 31), 1440},
         {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC", "JAN"},
         {{day(2001, 1, 1), 1}, {day(2002, 1, 1), 1}}, 0,
         {{day(2001, 1, 1), 1, "2001"}, {day(2002, 1, 1), 1, "2002"}}},
        {"a leap year", {day(2000, 1, 1), 0}, {day(2001, 1, 1), 0}, 14, {day(1999, 12, 31), 1440},
         {day(2000, 12, 31), 1440}, {"JAN", "MAR", "MAY", "JUL", "SEP", "NOV", "JAN"},
         {{day(2000, 1, 1), 1}, {day(2001, 1, 1), 1}}, 13,
         {{day(2000, 1, 1), 1, "2000"}, {day(2001, 1, 1), 1, "2001"}}},
        {"ten years", {day(1990, 1, 1), 0}, {day(2000, 1, 1), 0}, 17, {day(1990, 1, 1), 1}, {day(2000, 1, 1), 1},
         {"1990", "1991", "1992", "1993", "1994", "1995", "1996", "1997", "1998", "1999", "2000"},
         {{day(1990, 1, 1), 1}, {day(2000, 1, 1), 1}}, 0, {}},
        {"twenty years", {day(1980, 1, 1), 0}, {day(2000, 1, 1), 0}, 17, {day(1980, 1, 1), 1}, {day(2000, 1, 1), 1},
         {"1980", "1982", "1984", "1986", "1988", "1990", "1992", "1994", "1996", "1998", "2000"},
         {{day(1980, 1, 1), 1}, {day(2000, 1, 1), 1}}, 21, {}},
        {"120 years", {day(1900, 3, 1), 0}, {day(2020, 1, 1), 0}, 17, {day(1900, 1, 1), 1}, {day(2025, 1, 1), 1},
         {"1900", "1925", "1950", "1975", "2000", "2025"}, {{day(1900, 1, 1), 1}, {day(2025, 1, 1), 1}}, 26, {}},
        {"across midnight of 31 December", {day(1999, 12, 31), 1320}, {day(2000, 1, 1), 120}, 4,
         {day(1999, 12, 31), 1320}, {day(2000, 1, 1), 120}, {"2200", "2300", "2400", "0100", "0200"},
         {{day(1999, 12, 31), 1320}, {day(2000, 1, 1), 120}}, 9,
         {{day(1999, 12, 31), 1320, "31DEC1999"}, {day(2000, 1, 1), 0, "01JAN2000"}}},
    };
}

// Each case runs twice. Mode 0 widens the range and fills the ticks; mode 1 must widen to the same
// range and leave the ticks alone.
TEST(CalendarAxis, RangesWorkedOutByHand) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The ends are copied because calendarAxis widens them in place.
        CalendarTime s = c.start, e = c.end;
        CalendarTicks t;
        ASSERT_EQ(calendarAxis(s, e, 0, &t), kCalendarOk);
        EXPECT_EQ(t.row, c.row);
        EXPECT_EQ(s.day, c.widenedStart.day);
        EXPECT_EQ(s.minute, c.widenedStart.minute);
        EXPECT_EQ(e.day, c.widenedEnd.day);
        EXPECT_EQ(e.minute, c.widenedEnd.minute);
        EXPECT_EQ(t.majorLabels, c.labels);
        // Stops the case before front() and back() are read from a vector of the wrong size or an
        // empty one.
        ASSERT_EQ(t.major.size(), c.labels.size());
        EXPECT_EQ(t.major.front().day, c.majorAt[0].day);
        EXPECT_EQ(t.major.front().minute, c.majorAt[0].minute);
        EXPECT_EQ(t.major.back().day, c.majorAt[1].day);
        EXPECT_EQ(t.major.back().minute, c.majorAt[1].minute);
        EXPECT_EQ(t.minor.size(), c.minorCount);
        // Stops before periods are indexed past their end.
        ASSERT_EQ(t.periods.size(), c.periods.size());
        for (size_t i = 0; i < c.periods.size(); ++i) {
            EXPECT_EQ(t.periods[i].day, c.periods[i].day) << i;
            EXPECT_EQ(t.periods[i].minute, c.periods[i].minute) << i;
            EXPECT_EQ(t.periodLabels[i], c.periods[i].label) << i;
        }

        // Widening alone gives the same range and touches no ticks.
        CalendarTime ws = c.start, we = c.end;
        CalendarTicks untouched;
        ASSERT_EQ(calendarAxis(ws, we, 1, &untouched), kCalendarOk);
        EXPECT_EQ(ws.day, s.day);
        EXPECT_EQ(ws.minute, s.minute);
        EXPECT_EQ(we.day, e.day);
        EXPECT_EQ(we.minute, e.minute);
        EXPECT_TRUE(untouched.major.empty());
    }
}

// Each refused range must come back as kCalendarRefused, with its ends unchanged and no major
// ticks produced.
TEST(CalendarAxis, RefusedRangesLeaveTheRangeAlone) {
    const std::int32_t d = day(2001, 6, 14);
    struct Bad {
        CalendarTime s, e;
    } bad[] = {{{d, 600}, {d, 600}},          // empty span
               {{d, 600}, {d - 1, 700}},      // end before start
               {{d, 1441}, {d + 1, 0}},       // minute out of range
               {{d, -5}, {d + 1, 0}},
               {{d, 0}, {d + 80000, 0}}};     // more than about 201 years
    for (const Bad& b : bad) {
        CalendarTime s = b.s, e = b.e;
        CalendarTicks t;
        EXPECT_EQ(calendarAxis(s, e, 0, &t), kCalendarRefused);
        EXPECT_EQ(s.day, b.s.day);
        EXPECT_EQ(e.minute, b.e.minute);
        EXPECT_TRUE(t.major.empty());
    }
}

// The flat entry point takes pointers to every value and writes tick times into caller arrays. The
// two trailing numbers are the byte lengths of the two label buffers. From 600 to 620 it writes
// five four-character labels, each ended by a NUL, which fills 25 bytes, plus 21 minor ticks, one
// per minute inclusive.
TEST(CalendarAxis, EntryPointPacksLabelsAfterTheFirstLabelsLength) {
    std::int32_t sd = day(2001, 6, 14), sm = 600, ed = sd, em = 620;
    std::int32_t minorDays[150], minorMinutes[150], majorDays[50], majorMinutes[50], periodDays[25],
        periodMinutes[25];
    std::int32_t nMinor = 0, nMajor = 0, nPeriods = 0, mode = 0;
    char ticks[250], periods[250];
    // The buffer is filled with 'x' first, so any blank found afterwards was written by caxis_.
    std::memset(ticks, 'x', sizeof ticks);
    caxis_(&sd, &sm, &ed, &em, minorDays, minorMinutes, &nMinor, majorDays, majorMinutes, &nMajor, periodDays,
           periodMinutes, &nPeriods, ticks, periods, &mode, 250, 250);
    ASSERT_EQ(mode, 0);
    ASSERT_EQ(nMajor, 5);   // 1000 to 1020 every 5 minutes
    EXPECT_EQ(nMinor, 21);
    EXPECT_EQ(std::string(ticks, 25), std::string("1000\0" "1005\0" "1010\0" "1015\0" "1020\0", 25));
    // The byte after the last packed label is a space, not the 'x' put there before the call.
    EXPECT_EQ(ticks[25], ' ');
    EXPECT_EQ(std::string(periods, 10), std::string("14JUN2001\0", 10));
    EXPECT_EQ(majorMinutes[4], 620);

    // The second call passes equal start and end times and a label length of -3. The mode passed
    // in as 1 must come back as 1.
    std::int32_t bad = 1;
    sm = 600, em = 600, ed = sd;
    caxis_(&sd, &sm, &ed, &em, minorDays, minorMinutes, &nMinor, majorDays, majorMinutes, &nMajor, periodDays,
           periodMinutes, &nPeriods, ticks, periods, &bad, -3, 250);
    EXPECT_EQ(bad, 1);
}

}  // namespace
}  // namespace tal
