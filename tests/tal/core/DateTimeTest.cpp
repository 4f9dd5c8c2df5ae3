// Tests of DateTime, TimeSpan and DateTimeArray: parsing, printing, arithmetic and comparison.
#include "tal/core/DateTime.h"

#include "QorLib42/GEN/Dates.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tal;

namespace {

// Stored day number of 5 January 1998. Other days in these tests are written as offsets from it,
// so kJan5_1998 + 1 is 6 January.
constexpr std::int32_t kJan5_1998 = 35799;

// Two-digit years and "today" depend on the clock, so the tests fix it.
class DateTimeTest : public ::testing::Test {
protected:
    // SetAndCurrent reads this fixed reading, 14 March 2026, 09:26:53, back through setCurrent,
    // where hour granularity cuts it to 09:00. The reading also sets the century of two-digit
    // years such as "05 JAN 98", which the parse rows expect to read as 1998.
    void SetUp() override {
        qor::gen::ClockReading now;
        now.year = 2026;
        now.month = 3;
        now.day = 14;
        now.hour = 9;
        now.minute = 26;
        now.second = 53;
        qor::gen::setFixedClock(now);
    }
    // Restores the real clock so the fixed reading does not reach tests outside this fixture.
    void TearDown() override { qor::gen::resetClock(); }
};

// One row of the setText table: the text, the granularity the DateTime is built with, the expected
// return code, and the state, stored day and stored seconds expected afterwards.
struct ParseCase {
    const char *text;
    int granularity;
    int result;
    int state;
    std::int32_t day;
    std::int32_t seconds;
};

// In these rows 12:30 is 12*3600 + 30*60 = 45000 seconds. 24:00 stays on 5 January as 86400 and is
// kDefined, while 00:00 is 0 and only kDateOnly. 25:30 rolls into the next day as 1*3600 + 30*60 =
// 5400. Minute granularity drops the :45 of 12:30:45, and hour granularity cuts 12:30 to 43200.
// "Undefined" returns 0 with state kUndefined. An unreadable date returns -1 and an unreadable or
// oversized time returns -2; a time alone or empty text counts as a bad date.
TEST_F(DateTimeTest, SetTextReadsEveryDateStyleAndTimeForm) {
    const ParseCase cases[] = {
        {"5 January 1998, 24:00", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998, 86400},
        {"5 January 1998 24:00", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998, 86400},
        {"5 January 1998, 00:00", kGranularityMinute, 0, DateTime::kDateOnly, kJan5_1998, 0},
        {"5 January 1998,  12:30", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998, 45000},
        {"05Jan1998 12:30", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998, 45000},
        {"05 JAN 98 12:30", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998, 45000},
        {"January 5, 1998 06:15", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998, 22500},
        {"1/5/1998 12:30", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998, 45000},
        {"01-05-98, 12:30", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998, 45000},
        {"5 January 1998", kGranularityMinute, 0, DateTime::kDateOnly, kJan5_1998, 0},
        {"5 January 1998, 25:30", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998 + 1, 5400},
        {"5 January 1998, 12:30:45", kGranularityMinute, 0, DateTime::kDefined, kJan5_1998, 45000},
        {"5 January 1998, 12:30:45", kGranularitySecond, 0, DateTime::kDefined, kJan5_1998, 45045},
        {"5 January 1998, 12:30", kGranularityHour, 0, DateTime::kDefined, kJan5_1998, 43200},
        {"Undefined", kGranularityMinute, 0, DateTime::kUndefined, 0, 0},
        {"Nodate 5 1998, 12:00", kGranularityMinute, -1, DateTime::kUndefined, 0, 0},
        {"5 January 1998, 12:xx", kGranularityMinute, -2, DateTime::kUndefined, 0, 0},
        {"5 January 1998, 99999999999:00", kGranularityMinute, -2, DateTime::kUndefined, 0, 0},
        {"12:30", kGranularityMinute, -1, DateTime::kUndefined, 0, 0},
        {"", kGranularityMinute, -1, DateTime::kUndefined, 0, 0},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        DateTime t(c.granularity);
        EXPECT_EQ(t.setText(c.text), c.result);
        EXPECT_EQ(t.state(), c.state);
        EXPECT_EQ(t.storedDay(), c.day);
        EXPECT_EQ(t.storedSeconds(), c.seconds);
        if (c.result != 0) {
            // A failure clears a value that was defined before.
            DateTime defined("1 March 2001, 10:00", c.granularity);
            EXPECT_EQ(defined.setText(c.text), c.result);
            EXPECT_EQ(defined.state(), DateTime::kUndefined);
        }
    }
    // A date without a time keeps the time of a value that has one.
    DateTime defined("1 March 2001, 10:00", kGranularityMinute);
    EXPECT_EQ(defined.setText("5 January 1998"), 0);
    EXPECT_EQ(defined.dateTimeText(2), "5 January 1998, 10:00");
}

// setTime also reads bare digits: "2400" gives 86400, and both "0930" and "930" give 9*3600 +
// 30*60 = 34200. A letter separator, empty text or a colon with no minutes returns -2. It leaves
// the stored seconds at 0 and the value undefined, even though its date had been set.
TEST_F(DateTimeTest, SetTimeDigitFormsAndFailures) {
    struct Case {
        const char *time;
        int result;
        std::int32_t seconds;
    };
    const Case cases[] = {{"2400", 0, 86400}, {"0930", 0, 34200}, {"930", 0, 34200},
                          {"12h30", -2, 0},   {"", -2, 0},        {"10:", -2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        DateTime t("5 January 1998", kGranularityMinute);
        EXPECT_EQ(t.setTime(c.time), c.result);
        EXPECT_EQ(t.storedSeconds(), c.seconds);
        EXPECT_EQ(t.isDefined(), c.result == 0 ? 1 : 0);
    }
}

// Equality and order work on the instant, so 00:00 of 5 January matches 24:00 of 4 January. The
// text still shows the day and time the value was built from.
TEST_F(DateTimeTest, DateOnlyValuesStandForMidnightOfTheDayBefore) {
    const DateTime midnight("5 January 1998, 00:00", kGranularityMinute);
    const DateTime endOfDay("4 January 1998, 24:00", kGranularityMinute);
    const DateTime oneMinute("5 January 1998, 00:01", kGranularityMinute);
    EXPECT_TRUE(midnight == endOfDay);
    EXPECT_TRUE(midnight < oneMinute);
    EXPECT_EQ(midnight.dateText(2), "5 January 1998");
    EXPECT_EQ(midnight.timeText(), "00:00");
}

TEST_F(DateTimeTest, TextFormsByStyleAndGranularity) {
    DateTime t(kGranularitySecond);
    ASSERT_EQ(t.setText("5 January 1998, 12:30:45"), 0);
    EXPECT_EQ(t.dateText(2), "5 January 1998");
    EXPECT_EQ(t.dateText(7), "05 Jan 1998");
    EXPECT_EQ(t.dateText(104), "05JAN1998");
    EXPECT_EQ(t.dateText(-11), "01/05/98");
    EXPECT_EQ(t.dateTimeText(2), "5 January 1998, 12:30:45");

    const struct {
        int granularity;
        const char *time;
        const char *hhmm;
    } byGranularity[] = {{kGranularitySecond, "12:30:45", "1230"},
                         {kGranularityMinute, "12:30", "1230"},
                         {kGranularityHour, "12:00", "1200"},
                         {kGranularityDay, "", "0000"}};
    // Assignment keeps g's own granularity, so each row shows one instant cut to a different step.
    // Seconds are kept, then minutes, then minutes are zeroed; at day granularity there is no time
    // text at all and "0000" in the digit form.
    for (const auto &c : byGranularity) {
        SCOPED_TRACE(c.granularity);
        DateTime g(c.granularity);
        g = t; // truncates to g's granularity
        EXPECT_EQ(g.timeText(), c.time);
        EXPECT_EQ(g.timeTextHHMM(), c.hhmm);
    }

    // 24:00 prints as itself in both forms instead of becoming 00:00 of the next day.
    DateTime endOfDay("5 January 1998, 24:00", kGranularityMinute);
    EXPECT_EQ(endOfDay.timeText(), "24:00");
    EXPECT_EQ(endOfDay.timeTextHHMM(), "2400");

    // An undefined value prints "Undefined" everywhere except the four-digit form, which is empty.
    // The numeric getters return -1 or kUndefinedJulian, and getYearMonthDay both returns -1 and
    // writes -1 into y.
    const DateTime undefined(kGranularityMinute);
    EXPECT_EQ(undefined.dateText(2), "Undefined");
    EXPECT_EQ(undefined.timeText(), "Undefined");
    EXPECT_EQ(undefined.dateTimeText(2), "Undefined");
    EXPECT_EQ(undefined.timeTextHHMM(), "");
    EXPECT_EQ(undefined.julian(), kUndefinedJulian);
    EXPECT_EQ(undefined.secondsOfDay(), -1);
    EXPECT_EQ(undefined.minutesOfDay(), -1);
    int y, m, d;
    EXPECT_EQ(undefined.getYearMonthDay(y, m, d), -1);
    EXPECT_EQ(y, -1);
}

TEST_F(DateTimeTest, TextFormsReadBack) {
    const char *texts[] = {"5 January 1998, 24:00", "5 January 1998, 12:30:45",
                           "29 February 2000, 00:01", "31 December 1899, 23:59",
                           "5 January 1998, 00:00"};
    // The loop relies on the granularity constants being consecutive integers, from
    // kGranularitySecond up to kGranularityDay.
    for (int g = kGranularitySecond; g <= kGranularityDay; ++g) {
        for (const char *text : texts) {
            SCOPED_TRACE(std::string(text) + " granularity " + std::to_string(g));
            const DateTime original(text, g);
            ASSERT_TRUE(original.isDefined());

            DateTime fromDateTimeText(g);
            EXPECT_EQ(fromDateTimeText.setText(original.dateTimeText(2)), 0);
            EXPECT_TRUE(fromDateTimeText == original);

            // operator<< spaces its text differently from dateTimeText, with two blanks after the
            // comma for minute values as StreamOutput shows. This checks that setText reads that
            // form back too.
            std::ostringstream out;
            out << original;
            DateTime fromStream(g);
            EXPECT_EQ(fromStream.setText(out.str()), 0);
            EXPECT_TRUE(fromStream == original);
        }
    }
}

// Day granularity prints the date alone, with no comma or time.
TEST_F(DateTimeTest, StreamOutput) {
    std::ostringstream out;
    out << DateTime("5 January 1998, 12:30", kGranularityMinute) << '|'
        << DateTime("5 January 1998", kGranularityDay) << '|' << DateTime(kGranularityMinute);
    EXPECT_EQ(out.str(), "5 January 1998,  12:30|5 January 1998|Undefined");
}

// compareDateTimes returns -1, 0 or 1. Values of different granularity compare at the coarser one:
// 12:30 cut to the hour is 12:00, so it equals hour1200, while 13:00 stays above it. Two undefined
// values are equal, and an undefined value sorts below a defined one.
TEST_F(DateTimeTest, ComparisonsAcrossGranularities) {
    const DateTime minute1230("5 January 1998, 12:30", kGranularityMinute);
    const DateTime hour1200("5 January 1998, 12:00", kGranularityHour);
    const DateTime minute1300("5 January 1998, 13:00", kGranularityMinute);
    const DateTime undefined(kGranularityMinute);
    EXPECT_EQ(compareDateTimes(minute1230, hour1200), 0);
    EXPECT_EQ(compareDateTimes(minute1230, minute1300), -1);
    EXPECT_EQ(compareDateTimes(minute1300, hour1200), 1);
    EXPECT_EQ(compareDateTimes(undefined, DateTime(kGranularityHour)), 0);
    EXPECT_EQ(compareDateTimes(undefined, minute1230), -1);
    EXPECT_TRUE(minute1230 <= hour1200 && minute1230 >= hour1200 && !(minute1230 != hour1200));
    EXPECT_TRUE(minute1300 > minute1230);
}

// Units here are minutes because the values have minute granularity. 23:00 + 60 lands on 24:00 of
// the same day, kDefined, rather than 00:00 of 6 January. Going back 60 from 01:00 on 6 January
// gives the date-only 00:00 of that day, which equals 24:00 of the 5th. Subtracting 3 * 1440 moves
// back three whole days, and adding -1380 = -23 * 60 goes from 23:00 back to 00:00.
TEST_F(DateTimeTest, MovingByUnits) {
    const DateTime at2300("5 January 1998, 23:00", kGranularityMinute);
    const DateTime sum = at2300 + 60;
    EXPECT_EQ(sum.state(), DateTime::kDefined);
    EXPECT_EQ(sum.timeText(), "24:00");
    EXPECT_EQ(sum.julian(), kJan5_1998);
    EXPECT_TRUE(60 + at2300 == sum);

    const DateTime at0100("6 January 1998, 01:00", kGranularityMinute);
    const DateTime back = minusUnits(at0100, 60);
    EXPECT_EQ(back.state(), DateTime::kDateOnly);
    EXPECT_EQ(back.julian(), kJan5_1998 + 1);
    EXPECT_TRUE(back == DateTime("5 January 1998, 24:00", kGranularityMinute));
    EXPECT_TRUE(at0100 - 3 * 1440 == DateTime("3 January 1998, 01:00", kGranularityMinute));
    EXPECT_TRUE(at2300 + (-1380) == DateTime("5 January 1998, 00:00", kGranularityMinute));

    DateTime moved = at2300;
    moved += 120;
    EXPECT_EQ(moved.dateTimeText(2), "6 January 1998, 01:00");

    // Adding to an undefined value stores the 90 minutes as 5400 seconds but leaves the value
    // undefined. operator+ on an undefined value likewise gives an undefined result.
    DateTime undefined(kGranularityMinute);
    undefined += 90;
    EXPECT_EQ(undefined.isDefined(), 0);
    EXPECT_EQ(undefined.storedSeconds(), 5400);
    EXPECT_EQ((DateTime(kGranularityMinute) + 10).isDefined(), 0);

    // At day granularity a unit is one day, so += 3 moves 5 January to 8 January.
    DateTime days("5 January 1998", kGranularityDay);
    days += 3;
    EXPECT_EQ(days.dateText(2), "8 January 1998");
}

TEST_F(DateTimeTest, UnitsRoundTripInEveryGranularity) {
    const DateTime endOfDay("5 January 1998, 24:00", kGranularityMinute);
    // 24:00 of 5 January counts as the start of day 35800, one past kJan5_1998, times 1440 minutes
    // a day.
    EXPECT_EQ(endOfDay.units(), static_cast<std::int64_t>(35800) * 1440);

    const DateTime epoch("1 January 1970, 00:00", kGranularitySecond);
    EXPECT_EQ(epoch.units(), 0);
    // A count of seconds starts in 1970 both ways, so it lands on the day it came from.
    EXPECT_EQ(DateTime(0, kGranularitySecond).dateTimeText(2), "31 December 1969, 24:00:00");
    // Minutes count from 31 December 1899 00:00, which is 24:00 of the day before.
    EXPECT_EQ(DateTime(0, kGranularityMinute).dateTimeText(2), "30 December 1899, 24:00");

    // Each text goes through units() and the units constructor and must come back equal at every
    // granularity. The rows include values either side of the 32-bit second limit and a date in
    // 2150.
    const char *texts[] = {"5 January 1998, 12:30:45", "1 January 1970, 00:00:01",
                           "19 January 2038, 03:14:08", "1 June 2150, 23:59:59",
                           "31 December 1899, 24:00"};
    for (int g = kGranularitySecond; g <= kGranularityDay; ++g) {
        for (const char *text : texts) {
            SCOPED_TRACE(std::string(text) + " granularity " + std::to_string(g));
            const DateTime original(text, g);
            const DateTime back(original.units(), g);
            EXPECT_TRUE(back == original);
            EXPECT_EQ(back.units(), original.units());
        }
    }
    // Past 2038 the seconds since 1970 no longer fit 32 bits.
    const DateTime late("19 January 2038, 03:14:08", kGranularitySecond);
    EXPECT_EQ(late.units(), 2147483648LL);
    // The conversion to std::int64_t gives the same count as units().
    EXPECT_EQ(static_cast<std::int64_t>(late), 2147483648LL);
}

TEST_F(DateTimeTest, AssignmentKeepsGranularityAndTruncates) {
    const DateTime seconds("5 January 1998, 12:30:45", kGranularitySecond);
    DateTime minute(kGranularityMinute);
    // The target keeps its minute granularity, so 12:30:45 is stored as 12*3600 + 30*60 = 45000
    // seconds, not 45045.
    minute = seconds;
    EXPECT_EQ(minute.granularity(), kGranularityMinute);
    EXPECT_EQ(minute.storedSeconds(), 45000);

    // 00:30 truncated to the hour is the start of the same day, not a time before it.
    const DateTime halfPast("5 January 1998, 00:30", kGranularityMinute);
    DateTime hour(kGranularityHour);
    hour = halfPast;
    EXPECT_EQ(hour.dateText(2), "5 January 1998");
    EXPECT_EQ(hour.timeText(), "00:00");
    const DateTime previousEnd("4 January 1998, 24:00", kGranularityHour);
    // The truncated value is the date-only form, so it equals the previous day's 24:00 and is not
    // less than it. It still sorts before 01:00 of the same day.
    EXPECT_TRUE(hour == previousEnd);
    EXPECT_FALSE(hour < previousEnd);
    EXPECT_TRUE(hour < DateTime("5 January 1998, 01:00", kGranularityHour));
}

TEST_F(DateTimeTest, SetAndCurrent) {
    DateTime t(kGranularityMinute);
    // At minute granularity the second argument 90 reads as 90 minutes, giving 01:30. A 0 there
    // gives a date-only value, as the state check below shows.
    t.set(kJan5_1998, 90, 0);
    EXPECT_EQ(t.dateTimeText(2), "5 January 1998, 01:30");
    t.set(kJan5_1998 + 1, -1, 0); // keeps the seconds
    EXPECT_EQ(t.dateTimeText(2), "6 January 1998, 01:30");
    t.set(kJan5_1998, 0, 0);
    EXPECT_EQ(t.state(), DateTime::kDateOnly);

    // Hour granularity cuts the fixed 09:26:53 to 09:00, so getHourMinuteSecond yields 9, 0 and 0,
    // packed here as 9 * 10000 = 90000.
    DateTime now(kGranularityHour);
    now.setCurrent();
    EXPECT_EQ(now.dateTimeText(2), "14 March 2026, 09:00");
    int y, m, d, hh, mm, ss;
    EXPECT_EQ(now.getYearMonthDay(y, m, d), 0);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20260314);
    EXPECT_EQ(now.year(), 2026);
    EXPECT_EQ(now.month(), 3);
    EXPECT_EQ(now.getHourMinuteSecond(hh, mm, ss), 0);
    EXPECT_EQ(hh * 10000 + mm * 100 + ss, 90000);
}

// One span row: the start and end text, the granularity both ends are built with, and the expected
// printed text and unit count.
struct SpanCase {
    const char *from;
    const char *to;
    int granularity;
    const char *text;
    std::int64_t units;
};

// The span is end minus start, so swapping the ends flips the sign. Text is hours:minutes, or
// hours:minutes:seconds at second granularity, with a leading minus even when the hours part is
// zero: 12:00 - 12:30 prints "-0:30". Day granularity prints a bare day count. units() counts in
// the span's own step, so 3 hours at hour granularity is 3 and 24 hours at minute granularity is
// 1440.
TEST_F(DateTimeTest, SpansPrintWithTheirSign) {
    const SpanCase cases[] = {
        {"5 January 1998, 23:00", "6 January 1998, 01:00", kGranularityMinute, "2:00", 120},
        {"6 January 1998, 01:00", "5 January 1998, 23:00", kGranularityMinute, "-2:00", -120},
        {"5 January 1998, 23:00", "5 January 1998, 23:00", kGranularityMinute, "0:00", 0},
        {"5 January 1998, 12:00", "6 January 1998, 12:00", kGranularityMinute, "24:00", 1440},
        {"5 January 1998, 12:30", "5 January 1998, 12:00", kGranularityMinute, "-0:30", -30},
        {"5 January 1998, 13:30", "5 January 1998, 12:00", kGranularityMinute, "-1:30", -90},
        {"5 January 1998, 12:30:30", "5 January 1998, 12:00:00", kGranularitySecond, "-0:30:30",
         -1830},
        {"5 January 1998, 12:00:30", "5 January 1998, 12:00:00", kGranularitySecond, "-0:00:30",
         -30},
        {"5 January 1998, 10:00", "5 January 1998, 13:00", kGranularityHour, "3:00", 3},
        {"5 January 1998", "7 January 1998", kGranularityDay, "2", 2},
        {"7 January 1998", "5 January 1998", kGranularityDay, "-2", -2},
    };
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        const DateTime a(c.to, c.granularity);
        const DateTime b(c.from, c.granularity);
        const TimeSpan span = a - b;
        EXPECT_EQ(span.text(), c.text);
        EXPECT_EQ(span.units(), c.units);
    }
    // A zero span is stored like a date-only time, as day -1 plus 86400 seconds, not as day 0 with
    // 0 seconds.
    const TimeSpan zero = DateTime("5 January 1998, 23:00", kGranularityMinute) -
                          DateTime("5 January 1998, 23:00", kGranularityMinute);
    EXPECT_EQ(zero.days(), -1);
    EXPECT_EQ(zero.seconds(), 86400);

    // When either end is undefined the span prints "Undefined", reports INT32_MIN days and 0
    // units.
    const TimeSpan undefined = DateTime(kGranularityMinute) - DateTime("5 January 1998", 1);
    EXPECT_EQ(undefined.text(), "Undefined");
    EXPECT_EQ(undefined.days(), INT32_MIN);
    EXPECT_EQ(undefined.units(), 0);

    // The span takes the finer granularity of the two.
    const TimeSpan mixed = DateTime("5 January 1998, 12:30:15", kGranularitySecond) -
                           DateTime("5 January 1998, 12:00", kGranularityHour);
    EXPECT_EQ(mixed.text(), "0:30:15");
}

// at() grows the array to index + 1 when the index is past the end, so index 1001 gives 1002
// items. The new items are undefined and have minute granularity. Items already present keep their
// addresses, so earlier references stay valid.
TEST_F(DateTimeTest, ArrayGrowsInPlaceAndGuardsItsIndex) {
    DateTimeArray array(2);
    EXPECT_EQ(array.count(), 2);
    DateTime &first = array.at(0);
    first.setText("5 January 1998, 12:30");

    DateTime &grown = array.at(2 + 999);
    EXPECT_EQ(array.count(), 1002);
    EXPECT_EQ(grown.granularity(), kGranularityMinute);
    EXPECT_EQ(grown.isDefined(), 0);
    // The reference taken before the growth still names the first item.
    EXPECT_EQ(first.dateTimeText(2), "5 January 1998, 12:30");
    EXPECT_EQ(&first, &array.at(0));

    // An index 1000 past the count, or a negative one, does not grow the array. at() hands back a
    // spare item instead, and a value set through it is gone by the next call.
    for (int bad : {1002 + 1000, -1}) {
        DateTime &spare = array.at(bad);
        spare.setText("1 January 2000");
        EXPECT_EQ(array.at(bad).isDefined(), 0);
        EXPECT_EQ(array.count(), 1002);
    }

    // After resize(3, 1000) the first item is undefined. After resize(2, 1) the item that was at
    // index 1 sits at index 0, so the second argument picks the first old item kept.
    EXPECT_EQ(array.resize(3, 1000), 0);
    EXPECT_EQ(array.count(), 3);
    EXPECT_EQ(array.at(0).isDefined(), 0);
    array.at(1).setText("2 February 2002, 02:02");
    EXPECT_EQ(array.resize(2, 1), 0);
    EXPECT_EQ(array.at(0).dateTimeText(2), "2 February 2002, 02:02");
    // Resizing to 0 and setSize with a negative count both return -1, yet each still leaves the
    // array empty.
    EXPECT_EQ(array.resize(0, 0), -1);
    EXPECT_EQ(array.count(), 0);
    EXPECT_EQ(array.setSize(4), 0);
    EXPECT_EQ(array.count(), 4);
    EXPECT_EQ(array.setSize(-1), -1);
    EXPECT_EQ(array.count(), 0);
}

} // namespace
