// Tests of day numbers, date texts, times of day, weekdays and the injectable clock.
#include "QorLib42/GEN/Dates.h"

#include <gtest/gtest.h>

#include <string>

using namespace qor::gen;

namespace {

// Every test runs at a fixed "now": 15 March 2026, 10:20:30.45.
class DatesTest : public ::testing::Test {
protected:
    // The fixed clock matters beyond the clock tests: short years are completed relative to the
    // current year, and date texts without a year take it, so "1/5" must parse to 2026 and 37 must
    // become 1937.
    void SetUp() override { setFixedClock({2026, 3, 15, 10, 20, 30, 45}); }
    // Restoring the default clock keeps a clock set inside a test, such as the 2095 one or the
    // counting callback, from reaching the next test.
    void TearDown() override { resetClock(); }
};

// A plain year, month and day triple for the case tables; the month and day are one-based.
struct Ymd {
    std::int32_t year, month, day;
};

} // namespace

// Day 1 is 1 Jan 1900 and day 0 is 31 Dec 1899; earlier days are negative. 1 Mar 1900 being 60
// shows 1900 has no 29 Feb (31 + 28 days, then day 60). 1 Jan 2000 is 36525: 100 years of 365 days
// plus 24 leap days (1904 to 1996) is 36524 days elapsed, plus one.
TEST_F(DatesTest, DayNumbersOfDates) {
    struct Case {
        Ymd date;
        std::int32_t julian;
    };
    const Case cases[] = {
        {{1900, 1, 1}, 1},      {{1899, 12, 31}, 0},       {{1900, 3, 1}, 60},
        {{2000, 1, 1}, 36525},  {{1998, 1, 5}, 35799},     {{1800, 1, 1}, -36523},
        {{101, 1, 1}, -657070}, {{9999, 12, 31}, 2958464},
    };
    // The streamed date names the failing case, because a bare loop failure would not say which
    // row broke.
    for (const auto &c : cases)
        EXPECT_EQ(IYMDJL(c.date.year, c.date.month, c.date.day), c.julian)
            << c.date.year << "-" << c.date.month << "-" << c.date.day;

    // Leap days by the Gregorian rules.
    EXPECT_EQ(IYMDJL(2000, 3, 1) - IYMDJL(2000, 2, 28), 2);
    // 1900 is divisible by 100 but not by 400, so it has no leap day and the gap over February's
    // end is one day.
    EXPECT_EQ(IYMDJL(1900, 3, 1) - IYMDJL(1900, 2, 28), 1);
    EXPECT_EQ(IYMDJL(2024, 3, 1) - IYMDJL(2024, 2, 28), 2);
    EXPECT_EQ(IYMDJL(2100, 3, 1) - IYMDJL(2100, 2, 28), 1);
}

// Months from 13 to 24 fold into the next year and from 0 to -11 into the previous one; only one
// fold is allowed, so 25 and -12 give UNDEFINED_JULIAN. Days are not folded but run over, so 31
// Feb 1998 is 28 days plus 3, which is 3 Mar, and day 0 is the last day of the month before.
TEST_F(DatesTest, MonthsFoldOnceAndDaysRunOver) {
    EXPECT_EQ(IYMDJL(1998, 13, 1), IYMDJL(1999, 1, 1));
    EXPECT_EQ(IYMDJL(1998, 24, 1), IYMDJL(1999, 12, 1));
    EXPECT_EQ(IYMDJL(1998, 0, 1), IYMDJL(1997, 12, 1));
    EXPECT_EQ(IYMDJL(1998, -11, 1), IYMDJL(1997, 1, 1));
    EXPECT_EQ(IYMDJL(1998, 25, 1), UNDEFINED_JULIAN);
    EXPECT_EQ(IYMDJL(1998, -12, 1), UNDEFINED_JULIAN);
    EXPECT_EQ(IYMDJL(1998, 2, 31), IYMDJL(1998, 3, 3));
    EXPECT_EQ(IYMDJL(2000, 2, 31), IYMDJL(2000, 3, 2));
    EXPECT_EQ(IYMDJL(1998, 3, 0), IYMDJL(1998, 2, 28));
    // Short years are completed into the window around the current year.
    EXPECT_EQ(IYMDJL(98, 1, 5), IYMDJL(1998, 1, 5));
    EXPECT_EQ(IYMDJL(5, 1, 5), IYMDJL(2005, 1, 5));
    // A day number beyond 32 bits is no date.
    EXPECT_EQ(IYMDJL(2026, 1, 2147483000), UNDEFINED_JULIAN);
}

// With now in 2026, years 0 to 36 go to the 2000s and 37 to 99 to the 1900s. 100 also becomes
// 2000, and from 101 up the year stands as given.
TEST_F(DatesTest, ShortYearsFallInTheWindowOfTheCurrentYear) {
    struct Case {
        std::int32_t in, out;
    };
    const Case cases[] = {{0, 2000},   {36, 2036}, {37, 1937},   {99, 1999},
                          {100, 2000}, {101, 101}, {1998, 1998}, {5, 2005}};
    for (const auto &c : cases) {
        std::int32_t y = c.in;
        // addCentury rewrites its argument in place, so each case copies the input into y first.
        addCentury(y);
        EXPECT_EQ(y, c.out) << c.in;
    }
    // Moving the clock shows that the window follows the current year rather than a fixed pivot:
    // in 2095, 4 moves forward to 2104 while 5 stays at 2005.
    setFixedClock({2095, 6, 1, 0, 0, 0, 0});
    std::int32_t y = 4; // 2004 is more than ninety years behind 2095
    addCentury(y);
    EXPECT_EQ(y, 2104);
    y = 5;
    addCentury(y);
    EXPECT_EQ(y, 2005);
}

TEST_F(DatesTest, SplitsDayNumbers) {
    std::int32_t y = 0, m = 0, d = 0;
    // JLIYMD returns 1 and fills y, m and d by reference when the day has a date, and returns -1
    // otherwise.
    EXPECT_EQ(JLIYMD(0, y, m, d), 1);
    EXPECT_EQ(y, 1899);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(JLIYMD(IYMDJL(2000, 2, 29), y, m, d), 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    // Days before the year 100 cannot be told apart from short years: no date.
    EXPECT_EQ(JLIYMD(IYMDJL(101, 1, 1) - 400, y, m, d), -1);
    // Both ends of the 32-bit range are refused rather than wrapping around.
    EXPECT_EQ(JLIYMD(-2147483647 - 1, y, m, d), -1);
    EXPECT_EQ(JLIYMD(2147483647, y, m, d), -1);
}

// Every day from the year 101 to 9999: day number -> date -> day number. Every eleventh day
// also goes through a date text with a four-digit year; the stride is prime to the week and to
// the month lengths, and the styles rotate, so every style meets every kind of date.
TEST_F(DatesTest, RoundTripOfEveryDayFrom101To9999) {
    // The walk starts at the year 101 because JLIYMD gives no date for earlier days.
    const std::int32_t first = IYMDJL(101, 1, 1);
    const std::int32_t last = IYMDJL(9999, 12, 31);
    // The styles 0 to 8 write four-digit years and the 100s write them in capitals, so every
    // sampled text carries its full year back through DATJUL. Eleven entries against a stride of
    // 11 make consecutive sampled days take consecutive styles.
    const std::int32_t styles[] = {0, 1, 2, 4, 5, 7, 8, 100, 102, 104, 107};
    std::int32_t expectYear = 101, expectMonth = 1, expectDay = 1;
    // Twenty characters hold the longest text any of these styles writes, such as "September 30,
    // 1998" at 18.
    std::string text(20, ' ');
    // The failure cap stops a systematic error from flooding the output over millions of days.
    int failures = 0;
    for (std::int32_t j = first; j <= last && failures < 10; ++j) {
        std::int32_t y = 0, m = 0, d = 0;
        // The date is checked against an independently advanced counter as well as being converted
        // back, so a pair of conversions that were wrong in matching ways would still fail.
        if (JLIYMD(j, y, m, d) != 1 || y != expectYear || m != expectMonth || d != expectDay ||
            IYMDJL(y, m, d) != j) {
            ADD_FAILURE() << "day " << j << " gave " << y << "-" << m << "-" << d;
            ++failures;
        }
        if ((j - first) % 11 == 0) {
            std::int32_t length = 0;
            const auto pick = static_cast<std::size_t>((j - first) / 11) % std::size(styles);
            JULDAT(j, styles[pick], text, length);
            std::int32_t back = 0, status = 0;
            // Only the first length characters are passed on, leaving out the blank fill after the
            // date.
            DATJUL(text.substr(0, static_cast<std::size_t>(length)), back, status);
            if (status != 0 || back != j) {
                ADD_FAILURE() << "day " << j << " style " << styles[pick] << " text '" << text
                              << "'";
                ++failures;
            }
        }
        // Advance the expected calendar date by one day.
        const bool leap = expectYear % 4 == 0 && (expectYear % 100 != 0 || expectYear % 400 == 0);
        const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (++expectDay > lengths[expectMonth - 1]) {
            expectDay = 1;
            if (++expectMonth > 12) {
                expectMonth = 1;
                ++expectYear;
            }
        }
    }
    // Reaching 10000 shows the loop ran through 31 Dec 9999. If the failure cap had ended it
    // early, the year would fall short and this check would fail too.
    EXPECT_EQ(expectYear, 10000);
}

// A missing year takes the current one ("1/5" gives 2026), and a missing day is 1 ("Jan98"). A
// number after a month name with no day is read as a year: "June 31" is 1 June 2031. A three-digit
// year such as 101 is kept, and blanks or tabs around the text are ignored.
TEST_F(DatesTest, ParsesEveryAcceptedDateForm) {
    struct Case {
        const char *text;
        Ymd date;
    };
    const Case cases[] = {
        {"1/5/98", {1998, 1, 5}},         {"01-05-1998", {1998, 1, 5}},
        {"1/5-98", {1998, 1, 5}},         {"1/5", {2026, 1, 5}},
        {"1/5/", {2026, 1, 5}},           {"12/ 5/98", {1998, 12, 5}},
        {"5JAN98", {1998, 1, 5}},         {"05Jan1998", {1998, 1, 5}},
        {"5 January 1998", {1998, 1, 5}}, {"January 5, 1998", {1998, 1, 5}},
        {"JAN 5 1998", {1998, 1, 5}},     {"jan 5 1998", {1998, 1, 5}},
        {"5 Jan", {2026, 1, 5}},          {"Jan98", {1998, 1, 1}},
        {"January 1998", {1998, 1, 1}},   {"June 31", {2031, 6, 1}},
        {"15 Dec 0101", {101, 12, 15}},   {"15 Dec 101", {101, 12, 15}},
        {"1/5/98\t\t", {1998, 1, 5}},     {"  5Jan98     ", {1998, 1, 5}},
    };
    for (const auto &c : cases) {
        // status starts at 1 so that a parser which never sets it cannot pass.
        std::int32_t y = 0, m = 0, d = 0, status = 1;
        DATYMD(c.text, y, m, d, status);
        EXPECT_EQ(status, 0) << c.text;
        EXPECT_EQ(y, c.date.year) << c.text;
        EXPECT_EQ(m, c.date.month) << c.text;
        EXPECT_EQ(d, c.date.day) << c.text;
    }
}

// Each rejected text must give status -1 from both DATYMD and DATJUL. DATJUL must also set the day
// number to UNDEFINED_JULIAN rather than leave the caller's value.
TEST_F(DatesTest, RejectsTextsThatAreNoDate) {
    const char *const texts[] = {
        "January 5", "5-Jan-98", "1998",       "12/",         "98Jan",  "/5/98",
        "13/5/98",   "1/32/98",  "1/0/98",     "1/x/98",      "12",     "Foo 98",
        "",          "   ",      "1 2 Jan 98", "5 Jan 12345", "1/5/9x",
    };
    for (const char *t : texts) {
        // The outputs are preset to odd values, but only status is checked; the year, month and
        // day after a rejection are not pinned.
        std::int32_t y = -5, m = -5, d = -5, status = 0;
        DATYMD(t, y, m, d, status);
        EXPECT_EQ(status, -1) << t;
        std::int32_t julian = 0;
        DATJUL(t, julian, status);
        EXPECT_EQ(julian, UNDEFINED_JULIAN) << t;
        EXPECT_EQ(status, -1) << t;
    }
    std::int32_t julian = 0, status = 0;
    // A 41-character run of digits is refused.
    DATJUL(std::string(41, '1'), julian, status);
    EXPECT_EQ(julian, UNDEFINED_JULIAN);
    // A day up to 31 is accepted in any month and runs over as in IYMDJL, so 31 Feb 1998 becomes 3
    // Mar. Day 32 is refused above.
    DATJUL("2/31/98", julian, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(julian, IYMDJL(1998, 3, 3));
}

TEST_F(DatesTest, WritesEveryDateStyle) {
    struct Case {
        std::int32_t style;
        const char *text;
    };
    const Case jan5[] = {
        {0, "January 5, 1998"}, {1, "Jan 5, 1998"}, {2, "5 January 1998"},    {3, "January 1998"},
        {4, "05Jan1998"},       {5, "5Jan1998"},    {6, "Jan1998"},           {7, "05 Jan 1998"},
        {8, "5 Jan 1998"},      {9, "Jan 1998"},    {10, "January 5, 98"},    {11, "Jan 5, 98"},
        {12, "5 January 98"},   {13, "January 98"}, {14, "05Jan98"},          {15, "5Jan98"},
        {16, "Jan98"},          {17, "05 Jan 98"},  {18, "5 Jan 98"},         {19, "Jan 98"},
        {24, "05Jan98"},        {97, "05 Jan 98"},  {100, "JANUARY 5, 1998"}, {104, "05JAN1998"},
        {114, "05JAN98"},       {117, "05 JAN 98"}, {200, "JANUARY 5, 98"},   {204, "05JAN98"},
        {-1, "1/5/98"},         {-2, "1-5-98"},     {-5, "1/5/98"},           {-11, "01/05/98"},
        {-12, "01-05-98"},      {-30, "01/05/98"},
    };
    for (const auto &c : jan5) {
        // The text is prefilled with '#' so the test can see which characters are written: styles
        // from 0 up blank out the whole text, while the negative, numeric styles write only their
        // own characters.
        std::string text(20, '#');
        std::int32_t length = 0, status = 1;
        YMDDAT(1998, 1, 5, c.style, text, length, status);
        EXPECT_EQ(status, 0) << c.style;
        const std::string expected = c.text;
        EXPECT_EQ(length, static_cast<std::int32_t>(expected.size())) << c.style;
        if (c.style >= 0)
            EXPECT_EQ(text, expected + std::string(20 - expected.size(), ' ')) << c.style;
        else // the numeric styles leave the rest of the text alone
            EXPECT_EQ(text, expected + std::string(20 - expected.size(), '#')) << c.style;
    }
    // A two-digit month and day show the numeric styles without padding, where the 1998 case could
    // not tell -1 from -11.
    const Case dec25[] = {{0, "December 25, 2003"},
                          {8, "25 Dec 2003"},
                          {-1, "12/25/03"},
                          {-11, "12/25/03"},
                          {2, "25 December 2003"}};
    for (const auto &c : dec25) {
        std::string text(20, ' ');
        std::int32_t length = 0, status = 1;
        YMDDAT(2003, 12, 25, c.style, text, length, status);
        EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), c.text) << c.style;
    }
    // Years below 100: four-digit styles complete them, numeric styles print them as given.
    std::string text(12, ' ');
    std::int32_t length = 0, status = 1;
    // Style 4 completes the year 5 to 2005 through the current-year window, while style -1 prints
    // the two digits as given.
    YMDDAT(5, 7, 4, 4, text, length, status);
    EXPECT_EQ(text.substr(0, 9), "04Jul2005");
    YMDDAT(5, 7, 4, -1, text, length, status);
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(length)), "7/4/05");
}

TEST_F(DatesTest, InvalidDatesLeaveTheTextAlone) {
    // Month 0 and day 0 are refused here even though IYMDJL folds them, so YMDDAT checks the date
    // itself rather than converting it first.
    const Ymd bad[] = {{10000, 1, 5}, {-1, 1, 5},   {1998, 0, 5},
                       {1998, 13, 5}, {1998, 1, 0}, {1998, 1, 32}};
    for (const auto &b : bad) {
        std::string text = "untouched";
        // The length is preset to 77, but only status and text are checked after a failure.
        std::int32_t length = 77, status = 0;
        YMDDAT(b.year, b.month, b.day, 13, text, length, status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(text, "untouched");
    }
}

TEST_F(DatesTest, JuldatCutsToTheTextAndKeepsItOnFailure) {
    std::string text(8, ' ');
    std::int32_t length = 0;
    // "January 5, 1998" is cut to the 8 characters the text holds, and length reports the 8
    // written, not the full 15.
    JULDAT(IYMDJL(1998, 1, 5), 0, text, length);
    EXPECT_EQ(text, "January ");
    EXPECT_EQ(length, 8);
    // The numeric styles copy no more than fits.
    std::string shortText(5, ' ');
    JULDAT(IYMDJL(1998, 1, 5), -11, shortText, length);
    EXPECT_EQ(shortText, "01/05");
    EXPECT_EQ(length, 5);
    // A day number without a date leaves text and length as they were.
    text = "keep it ";
    length = 42;
    // A day before the year 101 has no date, so JULDAT must change neither output.
    JULDAT(IYMDJL(101, 1, 1) - 1000, 4, text, length);
    EXPECT_EQ(text, "keep it ");
    EXPECT_EQ(length, 42);
}

// Both routines bring the minutes into 1 to 1440, so midnight is minute 1440 of the day before
// rather than minute 0. For example, (10, -1441) adds two days of 1440 to give (8, 1439), and (-5,
// 4320) gives (-3, 1440). DATCLN and DATCLL must agree on every case.
TEST_F(DatesTest, NormalisesAndComparesTimes) {
    struct Case {
        std::int32_t day, minutes, outDay, outMinutes;
    };
    const Case cases[] = {{10, 0, 9, 1440},  {10, -1, 9, 1439},    {10, -1440, 8, 1440},
                          {10, 1441, 11, 1}, {10, 2880, 11, 1440}, {10, 1440, 10, 1440},
                          {10, 1, 10, 1},    {10, -1441, 8, 1439}, {-5, 4320, -3, 1440}};
    for (const auto &c : cases) {
        std::int32_t d = c.day, m = c.minutes;
        DATCLN(d, m);
        EXPECT_EQ(d, c.outDay) << c.day << "," << c.minutes;
        EXPECT_EQ(m, c.outMinutes) << c.day << "," << c.minutes;
        d = c.day;
        m = c.minutes;
        DATCLL(d, m);
        EXPECT_EQ(d, c.outDay);
        EXPECT_EQ(m, c.outMinutes);
    }
    // ICTIME compares two day-and-minute pairs after normalising them, returning -1, 0 or 1. So
    // (10, 1440) equals (11, 0), and (10, 3000) becomes (12, 120), which is after (12, 100).
    EXPECT_EQ(ICTIME(10, 1440, 11, 0), 0);
    EXPECT_EQ(ICTIME(10, 1439, 10, 1440), -1);
    EXPECT_EQ(ICTIME(11, 1, 10, 1440), 1);
    EXPECT_EQ(ICTIME(10, 3000, 12, 100), 1);
    EXPECT_EQ(ICTIME(9, 1, 10, -1439), 0);
}

TEST_F(DatesTest, ConvertsTimesOfDay) {
    struct ToText {
        std::int32_t minutes;
        std::int32_t result;
        const char *text;
    };
    // M2IHM returns the time as the number hh*100+mm (750 minutes gives 1230) and writes it as
    // four digits padded with blanks. Minutes outside 0 to 1440 return -1 and fill the text with
    // asterisks.
    const ToText toText[] = {{1440, 2400, "2400  "}, {0, 0, "0000  "},     {5, 5, "0005  "},
                             {750, 1230, "1230  "},  {1441, -1, "******"}, {-1, -1, "******"}};
    for (const auto &c : toText) {
        std::string text = "xxxxxx";
        EXPECT_EQ(M2IHM(c.minutes, text), c.result) << c.minutes;
        EXPECT_EQ(text, c.text) << c.minutes;
    }
    std::string tiny = "abc";
    // A text too short for the four digits is left alone, but the number is still returned.
    EXPECT_EQ(M2IHM(5, tiny), 5);
    EXPECT_EQ(tiny, "abc");

    struct FromText {
        const char *text;
        std::int32_t minutes;
    };
    // Colon, dot and semicolon separate hours from minutes, while 'h' and '<' make the text
    // invalid. Empty or blank texts give -1, and "2400" gives 1440.
    const FromText fromText[] = {{"12:30", 750},  {"1230", 750},    {"9:5", 95},  {"930", 570},
                                 {"12345", 1425}, {"12h30", -1},    {"", -1},     {"    ", -1},
                                 {"2400", 1440},  {"12.30  ", 750}, {"0;30", 30}, {"12<30", -1}};
    for (const auto &c : fromText)
        EXPECT_EQ(IHM2M(c.text), c.minutes) << c.text;
}

// Weekdays run from 1 to 7, with 1 for Sunday: 1 Jan 1900 (day 1) was a Monday and gets 2, and 15
// Mar 2026 gets 1. Dates long before 1900 use the same Gregorian count.
TEST_F(DatesTest, DayOfTheWeekBeforeAndAfter1900) {
    struct Case {
        Ymd date;
        std::int32_t weekday;
    };
    const Case cases[] = {
        {{1900, 1, 1}, 2},   {{1899, 12, 31}, 1}, {{1900, 1, 7}, 1},
        {{1899, 12, 30}, 7}, {{1776, 7, 4}, 5},   {{1815, 6, 18}, 1},
        {{1066, 10, 14}, 1}, {{2026, 3, 15}, 1},  {{2000, 2, 29}, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IDAYWK(IYMDJL(c.date.year, c.date.month, c.date.day)), c.weekday)
            << c.date.year << "-" << c.date.month << "-" << c.date.day;
    // Day 0 gets 1, and day 7 also gets 1, so the cycle has period seven across the start of the
    // count.
    EXPECT_EQ(IDAYWK(1), 2);
    EXPECT_EQ(IDAYWK(0), 1);
    EXPECT_EQ(IDAYWK(7), 1);
    // Consecutive days always follow one another through the week, across day 0.
    for (std::int32_t j = -800; j < 800; ++j)
        ASSERT_EQ(IDAYWK(j + 1), IDAYWK(j) % 7 + 1) << j;
}

TEST_F(DatesTest, ClockRoutinesReadTheInjectedClock) {
    std::int32_t julian = 0, seconds = 0;
    // SYSTIM returns today's day number and sets seconds of the day: 10*3600 + 20*60 + 30 is
    // 37230, with the hundredths dropped.
    EXPECT_EQ(SYSTIM(julian, seconds), IYMDJL(2026, 3, 15));
    EXPECT_EQ(julian, IYMDJL(2026, 3, 15));
    EXPECT_EQ(seconds, (10 * 60 + 20) * 60 + 30);
    std::int32_t minutes = 0;
    EXPECT_EQ(CURTIM(julian, minutes), IYMDJL(2026, 3, 15));
    // 620 is 10*60 + 20; the seconds are dropped.
    EXPECT_EQ(minutes, 620);
    std::int32_t year = 0, dayOfYear = 0, hundredths = 0;
    DATIME(year, dayOfYear, hundredths);
    EXPECT_EQ(year, 2026);
    // Day 74 is 31 + 28 + 15. The hundredths are 37230*100 + 45, which is 3723045.
    EXPECT_EQ(dayOfYear, 74);
    EXPECT_EQ(hundredths, 3723045);

    std::string date(10, '#');
    CDATE(date);
    EXPECT_EQ(date, "15 MAR 26 ");
    std::string shortDate(8, '#');
    // CDATE needs ten characters; an eight-character text is filled with asterisks instead.
    CDATE(shortDate);
    EXPECT_EQ(shortDate, "********");
    std::string time(10, '#');
    CTIME(time);
    EXPECT_EQ(time, "10:20:30  ");
    std::string shortTime(7, '#');
    // CTIME likewise needs more than seven characters, and a shorter text is starred out.
    CTIME(shortTime);
    EXPECT_EQ(shortTime, "*******");
    std::string whenDate(9, '#'), whenTime(8, '#');
    WHEN(whenDate, whenTime);
    EXPECT_EQ(whenDate, "15MAR26  ");
    EXPECT_EQ(whenTime, "10:20:30");

    // A callback clock is read afresh at every call.
    int calls = 0;
    // The lambda counts its calls through a captured reference, so two SYSTIM calls showing two
    // reads prove the source is not cached. 23:59:59 gives 86399 seconds.
    setClockSource([&calls] {
        ++calls;
        return ClockReading{1999, 12, 31, 23, 59, 59, 0};
    });
    SYSTIM(julian, seconds);
    SYSTIM(julian, seconds);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seconds, 86399);
}

TEST_F(DatesTest, SystemClockIsTheDefault) {
    // resetClock here undoes the fixed clock from SetUp. Only loose bounds are checked because the
    // real time varies.
    resetClock();
    std::int32_t julian = 0, seconds = -1;
    SYSTIM(julian, seconds);
    EXPECT_GE(julian, IYMDJL(2024, 1, 1));
    EXPECT_GE(seconds, 0);
    EXPECT_LE(seconds, 86399);
}
