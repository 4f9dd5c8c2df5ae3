// The calendar engine of the time axes: picks a tick interval for a range of times, widens the
// range to whole intervals, and gives the major and minor tick times, one short label per major
// tick and a second row of period labels (date, month and year, or year).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tal {

// A time as the date library keeps it: a day number (1 January 1900 is day 1) and the minute
// of that day, 0..1440 (1440 is 24:00, the end of the day).
struct CalendarTime {
    std::int32_t day = 0;
    std::int32_t minute = 0;
};

struct CalendarTicks {
    std::vector<CalendarTime> minor;
    std::vector<CalendarTime> major;
    std::vector<CalendarTime> periods;       // where each period begins
    std::vector<std::string> majorLabels;    // one per major tick
    std::vector<std::string> periodLabels;   // one per period
    int row = 0;                             // the interval row chosen (1..17)
};

inline constexpr int kCalendarOk = 0;
inline constexpr int kCalendarRefused = 1;

// Widens [start, end] in place; with widenOnly 0 also fills ticks. Answers kCalendarOk, or
// kCalendarRefused (range and ticks left as they were) for an end before the start, a minute
// outside 0..1440, an empty span or one above 106000000 minutes.
int calendarAxis(CalendarTime& start, CalendarTime& end, int widenOnly, CalendarTicks* ticks);

// The routine with its library argument list: texts are fixed-length (the string's size() is
// the declared length), the labels packed one after another, each cut to the first label's
// length and followed by a NUL. Arrays must hold 150 minor ticks, 50 major ticks and 25
// periods; counts beyond the room given are cut. mode: 1 widen only, 0 full; on return 0 or 1.
void CAXIS(std::int32_t& startDay, std::int32_t& startMinute, std::int32_t& endDay,
           std::int32_t& endMinute, std::int32_t* minorDays, std::int32_t* minorMinutes,
           std::int32_t& minorCount, std::int32_t* majorDays, std::int32_t* majorMinutes,
           std::int32_t& majorCount, std::int32_t* periodDays, std::int32_t* periodMinutes,
           std::int32_t& periodCount, std::string& tickText, std::string& periodText,
           std::int32_t& mode);

}  // namespace tal

// The entry point: every argument by reference, the texts and the flag behind the thirteen
// integer arguments, the two text lengths last (a negative length counts as 0).
extern "C" void caxis_(std::int32_t* startDay, std::int32_t* startMinute, std::int32_t* endDay,
                       std::int32_t* endMinute, std::int32_t* minorDays, std::int32_t* minorMinutes,
                       std::int32_t* minorCount, std::int32_t* majorDays, std::int32_t* majorMinutes,
                       std::int32_t* majorCount, std::int32_t* periodDays,
                       std::int32_t* periodMinutes, std::int32_t* periodCount, char* tickText,
                       char* periodText, std::int32_t* mode, int tickTextLength,
                       int periodTextLength);
