// The calendar engine of the time axes: interval rows, widening, ticks and their labels.
#include "tal/graphs/Caxis.h"

#include "QorLib42/GEN/Dates.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace tal {

namespace {

using qor::gen::IYMDJL;
using qor::gen::JLIYMD;

// Minutes in a day. Every comparison and step below works in absolute minutes, day × 1440 +
// minute.
constexpr std::int64_t kDay = 1440;
constexpr std::int64_t kLongestSpan = 106000000;   // about 201 years
constexpr std::int32_t kLastTwoDigitYearDay = 36524;   // 31 December 1999
// The month rows hold major and minor as negative multiples of this: -3 means three months and 0
// means no minor ticks. The code turns these back into month counts by negating them.
constexpr int kMonthStep = -1;                      // marks a row stepped in calendar months

// rowFor takes the first row whose limit is at least the span.
struct Row {
    std::int64_t limit;   // spans up to this many minutes use the row
    std::int64_t major;   // minutes; months (negative) for the month rows
    std::int64_t minor;   // 0: none
};
// Rows 1..16; row 17 (longer spans) steps in years.
constexpr std::array<Row, 16> kRows = {{
    {15, 1, 0},
    {60, 5, 1},
    {180, 15, 5},
    {720, 60, 30},
    {1440, 120, 60},
    {4320, 360, 60},
    {8640, 720, 120},
    {21600, 1440, 0},
    {43200, 2880, 1440},
    {86400, 7200, 1440},
    {172800, 14400, 1440},
    {259200, 21600, 2880},
    {525960, 1 * kMonthStep, 0},
    {1051920, 2 * kMonthStep, 1 * kMonthStep},
    {2103840, 3 * kMonthStep, 1 * kMonthStep},
    {3155760, 6 * kMonthStep, 1 * kMonthStep},
}};

const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Day 2 at minute 30 gives 2910. 24:00 of day 1 and 0:00 of day 2 both give 2880, so either form
// of a midnight compares equal here.
std::int64_t absolute(const CalendarTime& t) { return static_cast<std::int64_t>(t.day) * kDay + t.minute; }

// Floor division that also holds for times before day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // -1 / 1440 truncates to 0, but the remainder is not 0 and the signs differ, so the result is
    // -1, the day before day 0.
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The minute always comes out as 0..1439. The callers that need the 24:00 form of a midnight
// restore it themselves.
CalendarTime fromAbsolute(std::int64_t m) {
    std::int64_t d = floorDiv(m, kDay);
    return {static_cast<std::int32_t>(d), static_cast<std::int32_t>(m - d * kDay)};
}

struct Ymd {
    std::int32_t y = 0, m = 0, d = 0;
};
Ymd ymdOf(std::int32_t day) {
    Ymd r;
    JLIYMD(day, r.y, r.m, r.d);
    return r;
}

// "01JAN00" (two-digit years) or "01JAN2000".
std::string dateText(std::int32_t day, bool fourDigitYear) {
    // The month is clamped before it indexes kMonths. The two-digit year adds 100 before the
    // second modulo, so a negative year still gives 00..99.
    Ymd v = ymdOf(day);
    char buffer[32];
    int month = std::clamp(v.m, 1, 12) - 1;
    if (fourDigitYear)
        std::snprintf(buffer, sizeof buffer, "%02d%s%04d", v.d, kMonths[month], v.y);
    else
        std::snprintf(buffer, sizeof buffer, "%02d%s%02d", v.d, kMonths[month], ((v.y % 100) + 100) % 100);
    return buffer;
}

// Minute 1440 comes out as "2400".
std::string hhmm(std::int64_t minuteOfDay) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d%02d", static_cast<int>(minuteOfDay / 60),
                  static_cast<int>(minuteOfDay % 60));
    return buffer;
}

// Months are counted as y × 12 + (m - 1). For November 2000 plus 3, the index is 24010 + 3 =
// 24013. That is year 2001, remainder 1, so the result is 1 February 2001. The result is always
// the first of a month.
std::int32_t addMonths(std::int32_t firstOfMonth, int months) {
    Ymd v = ymdOf(firstOfMonth);
    int index = v.y * 12 + (v.m - 1) + months;
    return IYMDJL(floorDiv(index, 12), static_cast<std::int32_t>(index - floorDiv(index, 12) * 12) + 1, 1);
}

// Counts calendar months only, without looking at the days: 31 January to 1 February is 1.
int monthsBetween(std::int32_t a, std::int32_t b) {
    Ymd va = ymdOf(a), vb = ymdOf(b);
    return (vb.y - va.y) * 12 + (vb.m - va.m);
}

// Minute 1440 is accepted at either end. A span of 0 is refused, like an end before the start.
bool valid(const CalendarTime& s, const CalendarTime& e) {
    if (e.day < s.day) return false;
    if (s.minute < 0 || s.minute > kDay || e.minute < 0 || e.minute > kDay) return false;
    std::int64_t span = absolute(e) - absolute(s);
    return span > 0 && span <= kLongestSpan;
}

// Counts the rows whose limit lies below the span, plus one. A span of 100 minutes passes limits
// 15 and 60, so k is 3, which gives 15-minute majors and 5-minute minors. A span above the last
// limit gives 17.
int rowFor(std::int64_t span) {
    int k = 1;
    for (const Row& r : kRows)
        if (r.limit < span) ++k;
    return k;
}

// ---- Rows 1 to 7: ticks within days ---------------------------------------------------------
// Widens to whole major intervals; answers whether the widened span still fits the row.
bool widenSubDay(const Row& row, CalendarTime& s, CalendarTime& e) {
    // The start is floored and the end ceiled to a multiple of the major interval. In row 3 (major
    // 15), 10:07 to 12:52 becomes 10:00 to 13:00. If the widened span passes the row's limit,
    // calendarAxis retries with the widened range, which then falls in a larger row.
    std::int64_t S = absolute(s), E = absolute(e);
    S -= S - floorDiv(S, row.major) * row.major;
    std::int64_t r = E - floorDiv(E, row.major) * row.major;
    if (r != 0) E += row.major - r;
    s = fromAbsolute(S);
    // The end stays in the end-of-day form: midnight is 24:00 of the day before.
    CalendarTime end = fromAbsolute(E);
    if (end.minute == 0) end = {end.day - 1, static_cast<std::int32_t>(kDay)};
    e = end;
    return E - S <= row.limit;
}

void ticksSubDay(const Row& row, const CalendarTime& s, const CalendarTime& e, bool fourDigit, CalendarTicks& t) {
    std::int64_t S = absolute(s), E = absolute(e);
    // A period label is written at the first tick, and again only where the date text differs from
    // the last one written. This gives one period per day the axis crosses.
    for (std::int64_t j = 0; S + j * row.major <= E; ++j) {
        std::int64_t T = S + j * row.major;
        std::int64_t minuteOfDay = T - floorDiv(T, kDay) * kDay;
        // Stepping leaves midnight as 24:00 of the day before; the first tick keeps its own.
        if (j > 0 && minuteOfDay == 0) minuteOfDay = kDay;
        t.majorLabels.push_back(hhmm(minuteOfDay));
        CalendarTime tick = fromAbsolute(T);
        t.major.push_back(tick);
        std::string date = dateText(tick.day, fourDigit);
        if (j == 0) {
            t.periods.push_back(s);
            t.periodLabels.push_back(date);
        } else if (date != t.periodLabels.back()) {
            // The new period starts at 0:00 of the tick's day, not at the tick itself.
            t.periods.push_back({tick.day, 0});
            t.periodLabels.push_back(date);
        }
    }
    if (row.minor > 0)
        for (std::int64_t i = 0; S + i * row.minor <= E; ++i) t.minor.push_back(fromAbsolute(S + i * row.minor));
}

// ---- Rows 8 to 12: ticks on days -------------------------------------------------------------
void alignToDays(CalendarTime& s, CalendarTime& e) {
    // A start at 24:00 becomes the next day, and an end past 0:00 moves to the following day, so
    // the range covers whole days. Both ends are then given minute 1, the form of every tick time
    // of rows 8 to 17.
    if (s.minute == kDay) s = {s.day + 1, 0};
    if (e.minute > 0) e = {e.day + 1, 0};
    s.minute = 1;
    e.minute = 1;
}

void widenDays(const Row& row, CalendarTime& s, CalendarTime& e) {
    alignToDays(s, e);
    while ((static_cast<std::int64_t>(e.day - s.day) * kDay) % row.major != 0) ++e.day;
}

void ticksDays(const Row& row, const CalendarTime& s, const CalendarTime& e, bool fourDigit, CalendarTicks& t) {
    std::int32_t majorDays = static_cast<std::int32_t>(row.major / kDay);
    for (std::int32_t d = s.day; d <= e.day; d += majorDays) {
        std::string date = dateText(d, fourDigit);
        t.major.push_back({d, 1});
        // The tick's label is the two-digit day. The rest of the date, such as "JAN00", names its
        // period.
        t.majorLabels.push_back(date.substr(0, 2));
        std::string monthYear = date.substr(2);
        if (d == s.day) {
            t.periods.push_back(s);
            t.periodLabels.push_back(monthYear);
        } else if (monthYear != t.periodLabels.back()) {
            Ymd v = ymdOf(d);
            // A later period starts on the first of its month, even when the first tick in it
            // falls later.
            t.periods.push_back({IYMDJL(v.y, v.m, 1), 1});
            t.periodLabels.push_back(monthYear);
        }
    }
    if (row.minor > 0) {
        std::int32_t minorDays = static_cast<std::int32_t>(row.minor / kDay);
        for (std::int32_t d = s.day; d <= e.day; d += minorDays) t.minor.push_back({d, 1});
    }
}

// ---- Rows 13 to 16: ticks on months ----------------------------------------------------------
void widenMonths(const Row& row, CalendarTime& s, CalendarTime& e) {
    if (s.minute == kDay) s = {s.day + 1, 0};
    if (e.minute > 0) e = {e.day + 1, 0};
    Ymd vs = ymdOf(s.day);
    s.day = IYMDJL(vs.y, vs.m, 1);
    // The end goes to the close of its month; an end already at the start of a month (the
    // midnight that closes the month before) is a month boundary and stays.
    Ymd ve = ymdOf(e.day);
    std::int32_t firstOfEndMonth = IYMDJL(ve.y, ve.m, 1);
    std::int32_t endBoundary = e.day == firstOfEndMonth ? firstOfEndMonth : addMonths(firstOfEndMonth, 1);
    int perMajor = static_cast<int>(-row.major);
    int months = monthsBetween(s.day, endBoundary);
    // Rounds up to whole majors: with 3 months per major, 4 months become 6. A range inside one
    // boundary still gets one major.
    months = (months + perMajor - 1) / perMajor * perMajor;
    if (months == 0) months = perMajor;
    e.day = addMonths(s.day, months);
    s.minute = 1;
    e.minute = 1;
}

void ticksMonths(const Row& row, const CalendarTime& s, const CalendarTime& e, CalendarTicks& t) {
    int perMajor = static_cast<int>(-row.major);
    int months = monthsBetween(s.day, e.day);
    for (int j = 0; j * perMajor <= months; ++j) {
        std::int32_t d = addMonths(s.day, j * perMajor);
        std::string date = dateText(d, true);
        t.major.push_back({d, 1});
        // The four-digit text is always used here, so the month sits at offsets 2..4 and the year
        // at 5..8.
        t.majorLabels.push_back(date.substr(2, 3));
        std::string year = date.substr(5, 4);
        if (j == 0) {
            t.periods.push_back(s);
            t.periodLabels.push_back(year);
        } else if (year != t.periodLabels.back()) {
            t.periods.push_back({IYMDJL(ymdOf(d).y, 1, 1), 1});
            t.periodLabels.push_back(year);
        }
    }
    // Minor ticks fall on every month from the start to the end when the row has any.
    if (row.minor != 0)
        for (int i = 0; i <= months; ++i) t.minor.push_back({addMonths(s.day, i), 1});
}

// ---- Row 17: ticks on years ------------------------------------------------------------------
void years(CalendarTime& s, CalendarTime& e, int widenOnly, CalendarTicks* t) {
    // Rounding through absolute minutes turns a 24:00 end into 0:00 of the next day. That lets the
    // 1 January test below see it.
    CalendarTime start = fromAbsolute(absolute(s));
    std::int32_t y1 = ymdOf(start.day).y;
    CalendarTime end = fromAbsolute(absolute(e));
    Ymd ve = ymdOf(end.day);
    // The range ends on a 1 January: an end already there stays, any other end moves on.
    std::int32_t y2 = (ve.m == 1 && ve.d == 1 && end.minute == 0) ? ve.y : ve.y + 1;
    std::int32_t d = y2 - y1;
    int labelStep = 1, minorStep = 0;
    // Floors the first year and ceils the last to the multiple: 1987..2021 with 5 becomes
    // 1985..2025.
    auto outward = [&](int multiple) {
        y1 = static_cast<std::int32_t>(floorDiv(y1, multiple) * multiple);
        y2 = static_cast<std::int32_t>(-floorDiv(-y2, multiple) * multiple);
    };
    if (d <= 10) {
        labelStep = 1;
    } else if (d <= 20) {
        // An odd count of years gains one at the end, so the two-year labels reach the last year.
        if (d % 2) ++y2;
        labelStep = 2, minorStep = 1;
    } else if (d <= 50) {
        outward(5);
        labelStep = 5, minorStep = 1;
    } else if (d <= 100) {
        outward(10);
        labelStep = 10, minorStep = 2;
    } else {
        outward(25);
        labelStep = 25, minorStep = 5;
    }
    s = {IYMDJL(y1, 1, 1), 1};
    e = {IYMDJL(y2, 1, 1), 1};
    // With widenOnly set, or no ticks given, only the range is widened.
    if (widenOnly || !t) return;
    for (std::int32_t y = y1; y <= y2; y += labelStep) {
        t->major.push_back({IYMDJL(y, 1, 1), 1});
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04d", y);
        t->majorLabels.push_back(buffer);
    }
    if (minorStep)
        for (std::int32_t y = y1; y <= y2; y += minorStep) t->minor.push_back({IYMDJL(y, 1, 1), 1});
}

}  // namespace

int calendarAxis(CalendarTime& start, CalendarTime& end, int widenOnly, CalendarTicks* ticks) {
    // Work is done on copies, so a refused range leaves the caller's start and end as they were.
    CalendarTime s = start, e = end;
    // Each further pass follows a widening that outgrew its row, so it takes a larger row;
    // the bound only guards against a loop.
    for (int pass = 0; pass < 32; ++pass) {
        if (!valid(s, e)) return kCalendarRefused;
        std::int64_t span = absolute(e) - absolute(s);
        // Four-digit years are used when either end lies before day 1 or after the last day of
        // 1999.
        bool fourDigit = s.day < 1 || e.day > kLastTwoDigitYearDay;
        int k = rowFor(span);
        // Row 17 has no limit, so it always fits, and years both widens and fills the ticks in one
        // pass.
        if (k == 17) {
            CalendarTicks t;
            years(s, e, widenOnly, &t);
            t.row = 17;
            if (!widenOnly && ticks) *ticks = std::move(t);
            start = s;
            end = e;
            return kCalendarOk;
        }
        const Row& row = kRows[static_cast<size_t>(k - 1)];
        CalendarTime ws = s, we = e;
        bool fits;
        if (k <= 7) {
            fits = widenSubDay(row, ws, we);
        } else {
            if (k <= 12) widenDays(row, ws, we);
            else widenMonths(row, ws, we);
            // Rows 8 to 16 compare the widened whole days, in minutes, with the row's limit.
            fits = static_cast<std::int64_t>(we.day - ws.day) * kDay <= row.limit;
        }
        if (fits) {
            if (!widenOnly && ticks) {
                CalendarTicks t;
                t.row = k;
                if (k <= 7) ticksSubDay(row, ws, we, fourDigit, t);
                else if (k <= 12) ticksDays(row, ws, we, fourDigit, t);
                else ticksMonths(row, ws, we, t);
                *ticks = std::move(t);
            }
            if (k >= 8) {
                // The same midnights in the end-of-day form.
                ws = {ws.day - 1, static_cast<std::int32_t>(kDay)};
                we = {we.day - 1, static_cast<std::int32_t>(kDay)};
            }
            start = ws;
            end = we;
            return kCalendarOk;
        }
        // A range that outgrew its row goes back to the 24:00 form before the next pass. Its span
        // is now larger, so rowFor picks a later row.
        if (k >= 8) {
            ws = {ws.day - 1, static_cast<std::int32_t>(kDay)};
            we = {we.day - 1, static_cast<std::int32_t>(kDay)};
        }
        if (absolute(we) < absolute(ws)) return kCalendarRefused;
        s = ws;
        e = we;
    }
    return kCalendarRefused;
}

namespace {
// The room in each caller's array; the counts written are cut to these.
constexpr int kMinorRoom = 150, kMajorRoom = 50, kPeriodRoom = 25;

// Every slot is as wide as the first label with its trailing spaces trimmed. Longer labels are
// cut, shorter ones padded, and each slot ends in a NUL. Labels "0600" and "1200" fill "0600",
// NUL, "1200", NUL, and the rest stays blank. Packing stops at the first label whose slot and NUL
// would not fit in the text.
void packLabels(const std::vector<std::string>& labels, std::string& text) {
    std::fill(text.begin(), text.end(), ' ');
    if (labels.empty()) return;
    std::string first = labels.front();
    while (!first.empty() && first.back() == ' ') first.pop_back();
    size_t length = first.size(), at = 0;
    for (const std::string& label : labels) {
        if (at + length + 1 > text.size()) break;
        std::string piece = label.substr(0, length);
        piece.resize(length, ' ');
        text.replace(at, length, piece);
        text[at + length] = '\0';
        at += length + 1;
    }
}

void copyTimes(const std::vector<CalendarTime>& from, std::int32_t* days, std::int32_t* minutes, std::int32_t& count,
               int room) {
    // The count is set even when an array pointer is null; only the copying into that array is
    // skipped.
    count = static_cast<std::int32_t>(std::min<size_t>(from.size(), static_cast<size_t>(room)));
    for (std::int32_t i = 0; i < count; ++i) {
        if (days) days[i] = from[static_cast<size_t>(i)].day;
        if (minutes) minutes[i] = from[static_cast<size_t>(i)].minute;
    }
}
}  // namespace

void CAXIS(std::int32_t& startDay, std::int32_t& startMinute, std::int32_t& endDay, std::int32_t& endMinute,
           std::int32_t* minorDays, std::int32_t* minorMinutes, std::int32_t& minorCount, std::int32_t* majorDays,
           std::int32_t* majorMinutes, std::int32_t& majorCount, std::int32_t* periodDays,
           std::int32_t* periodMinutes, std::int32_t& periodCount, std::string& tickText,
           std::string& periodText, std::int32_t& mode) {
    CalendarTime s{startDay, startMinute}, e{endDay, endMinute};
    CalendarTicks t;
    // Only mode 1 asks for widening alone; any other value asks for the full result.
    int widenOnly = mode == 1 ? 1 : 0;
    if (calendarAxis(s, e, widenOnly, &t) != kCalendarOk) {
        // A refused range leaves every argument except mode as it was.
        mode = 1;
        return;
    }
    startDay = s.day, startMinute = s.minute, endDay = e.day, endMinute = e.minute;
    mode = 0;
    // After widening alone, the arrays, counts and texts are left untouched.
    if (widenOnly) return;
    copyTimes(t.minor, minorDays, minorMinutes, minorCount, kMinorRoom);
    copyTimes(t.major, majorDays, majorMinutes, majorCount, kMajorRoom);
    copyTimes(t.periods, periodDays, periodMinutes, periodCount, kPeriodRoom);
    packLabels(t.majorLabels, tickText);
    packLabels(t.periodLabels, periodText);
}

}  // namespace tal

extern "C" void caxis_(std::int32_t* startDay, std::int32_t* startMinute, std::int32_t* endDay,
                       std::int32_t* endMinute, std::int32_t* minorDays, std::int32_t* minorMinutes,
                       std::int32_t* minorCount, std::int32_t* majorDays, std::int32_t* majorMinutes,
                       std::int32_t* majorCount, std::int32_t* periodDays, std::int32_t* periodMinutes,
                       std::int32_t* periodCount, char* tickText, char* periodText, std::int32_t* mode,
                       int tickTextLength, int periodTextLength) {
    // The texts are copied into strings of exactly their declared lengths. A null or zero-length
    // text becomes blank. The same number of bytes are copied back afterwards, with no terminator
    // added beyond those bytes.
    size_t tl = static_cast<size_t>(std::max(tickTextLength, 0));
    size_t pl = static_cast<size_t>(std::max(periodTextLength, 0));
    std::string ticks(tickText && tl ? std::string(tickText, tl) : std::string(tl, ' '));
    std::string periods(periodText && pl ? std::string(periodText, pl) : std::string(pl, ' '));
    tal::CAXIS(*startDay, *startMinute, *endDay, *endMinute, minorDays, minorMinutes, *minorCount, majorDays,
               majorMinutes, *majorCount, periodDays, periodMinutes, *periodCount, ticks, periods, *mode);
    if (tickText && tl) std::memcpy(tickText, ticks.data(), tl);
    if (periodText && pl) std::memcpy(periodText, periods.data(), pl);
}
