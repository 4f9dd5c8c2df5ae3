// DateTime, TimeSpan and DateTimeArray: points in time, their differences and arrays of them.
#pragma once

#include "tal/core/GrowableArray.h"

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>

namespace tal {

// Granularities: the unit in which a value counts, truncates and prints.
inline constexpr int kGranularitySecond = 0;
inline constexpr int kGranularityMinute = 1;
inline constexpr int kGranularityHour = 2;
inline constexpr int kGranularityDay = 3;

// Day number the storage library gives a date that cannot be converted.
inline constexpr std::int32_t kUndefinedJulian = -777777;

// Seconds of one unit of a granularity: 1, 60, 3600 or 86400 (60 for an unknown code).
int secondsPerUnit(int granularity);

// Styles of DateTime::dateText and dateTimeText.
inline constexpr int kDateStyleMonthDay = 1;     // "Jan 5, 2024"
inline constexpr int kDateStyleDayMonthYear = 2; // "5 January 2024": the model files' dates
inline constexpr int kDateStyleLog = 8;          // "5 Jan 2024": log lines
inline constexpr int kDateStyleShort = 14;       // "05Jan24"
inline constexpr int kDateStyleRecord = 104;     // "05JAN2024": record pathnames and tables
inline constexpr int kDateStyleGageTable = 7;     // "05 Jan 2024": gage windows' tables
inline constexpr int kDateStyleCompact = 15;      // "5Jan24": map titles
inline constexpr int kDateStyleShortSpaced = 17;  // "05 Jan 24": summary headers
inline constexpr int kDateStyleNumeric = -11;     // "01/05/24": month, day and year by number

// Whether a date text names a day that exists: a date the parser takes and whose day lies in
// its month ("31 February 2026" is taken by the parser as 3 March, and is not such a date).
bool isCalendarDate(const std::string &text);

class TimeSpan;

// A day number (1 January 1900 is day 1) and the seconds of that day. Midnight belongs to the
// day that ends: a defined time at midnight is 24:00 of that day (seconds 86400).
class DateTime {
public:
    static constexpr int kUndefined = 0;
    static constexpr int kDefined = 1;
    static constexpr int kDateOnly = 2;

    explicit DateTime(int granularity = kGranularityMinute);
    DateTime(std::int64_t units, int granularity);
    DateTime(const std::string &date, const std::string &time, int granularity);
    DateTime(const std::string &text, int granularity);
    DateTime(const DateTime &other) = default;
    virtual ~DateTime() = default;

    int setGranularity(int granularity);
    int granularity() const { return granularity_; }
    int state() const { return state_; }

    void setUnits(std::int64_t units);
    std::int64_t assignUnits(std::int64_t units);
    int setDateAndTime(const std::string &date, const std::string &time);
    // 0, -1 when the date part is not a date, -2 when the time part is not a time.
    int setText(const std::string &text);
    int setDate(const std::string &date);
    int setTime(const std::string &time);
    void setCurrent();
    // minutes -1 keeps the seconds of a value that has them.
    void set(std::int32_t day, int minutes, int seconds);
    void setUndefined();
    int isDefined() const { return state_ != kUndefined ? 1 : 0; }

    std::string dateText(int style) const;
    std::string timeText() const;
    std::string dateTimeText(int style) const;
    std::string timeTextHHMM() const;
    std::int32_t julian() const;
    int secondsOfDay() const;
    int minutesOfDay() const;
    int getYearMonthDay(int &year, int &month, int &day) const;
    int year() const;
    int month() const;
    int getHourMinuteSecond(int &hours, int &minutes, int &seconds) const;

    // Count of granularity units: seconds since 1 January 1970 00:00 for granularity second,
    // units since 31 December 1899 00:00 for the others; setUnits is its inverse. 64 bits, so
    // seconds do not overflow in 2038.
    std::int64_t units() const;
    std::int64_t operatorInt() const { return units(); }
    explicit operator std::int64_t() const { return units(); }
    int secondsPerUnit() const { return tal::secondsPerUnit(granularity_); }

    // Copies day, seconds and state; keeps this value's granularity and truncates to it.
    DateTime &operator=(const DateTime &other);
    DateTime &operator+=(std::int64_t units);

    void normalize();
    static void unitsToDaySeconds(std::int64_t units, int granularity, std::int64_t &day,
                                  std::int64_t &seconds);

    std::int32_t storedDay() const { return day_; }
    std::int32_t storedSeconds() const { return seconds_; }

private:
    friend int compareDateTimes(const DateTime &a, const DateTime &b);
    friend TimeSpan operator-(const DateTime &a, const DateTime &b);

    // Stores a pair brought into the 24:00 convention under the state already set.
    void storeNormalized(std::int64_t day, std::int64_t seconds);
    // Stores a day and seconds: date only at 0 seconds, else a defined time.
    void storeDaySeconds(std::int64_t day, std::int64_t seconds);

    std::int32_t day_ = 0;
    std::int32_t seconds_ = 0;
    int granularity_ = kGranularityMinute;
    int state_ = kUndefined;
};

DateTime operator+(const DateTime &value, std::int64_t units);
DateTime operator+(std::int64_t units, const DateTime &value);
DateTime operator-(const DateTime &value, std::int64_t units);
inline DateTime minusUnits(const DateTime &value, std::int64_t units) {
    return value - units;
}
TimeSpan operator-(const DateTime &a, const DateTime &b);

// -1, 0 or 1. Values of different granularities compare at the coarser one; a date only value
// stands as 24:00 of the day before.
int compareDateTimes(const DateTime &a, const DateTime &b);
inline bool operator==(const DateTime &a, const DateTime &b) {
    return compareDateTimes(a, b) == 0;
}
inline bool operator!=(const DateTime &a, const DateTime &b) {
    return compareDateTimes(a, b) != 0;
}
inline bool operator<(const DateTime &a, const DateTime &b) {
    return compareDateTimes(a, b) < 0;
}
inline bool operator>(const DateTime &a, const DateTime &b) {
    return compareDateTimes(a, b) > 0;
}
inline bool operator<=(const DateTime &a, const DateTime &b) {
    return compareDateTimes(a, b) <= 0;
}
inline bool operator>=(const DateTime &a, const DateTime &b) {
    return compareDateTimes(a, b) >= 0;
}

std::ostream &operator<<(std::ostream &os, const DateTime &value);

// The difference of two DateTime values, held normalised like a DateTime. The accessors of an
// undefined span answer INT32_MIN.
class TimeSpan {
public:
    explicit TimeSpan(int granularity = kGranularityMinute);
    TimeSpan(const TimeSpan &) = default;
    virtual ~TimeSpan() = default;

    void set(std::int64_t days, std::int64_t minutes, std::int64_t seconds);
    void setUndefined();
    int isDefined() const { return state_ != 0 ? 1 : 0; }
    int granularity() const { return granularity_; }
    std::string text() const;
    std::int32_t days() const;
    std::int32_t seconds() const;
    int getHourMinuteSecond(int &hours, int &minutes, int &seconds) const;
    std::int64_t units() const;
    std::int64_t operatorInt() const { return units(); }
    explicit operator std::int64_t() const { return units(); }
    TimeSpan &operator=(const TimeSpan &other);
    void normalize();

private:
    std::int32_t days_ = 0;
    std::int32_t seconds_ = 0;
    int granularity_ = kGranularityMinute;
    int state_ = 0;
};

// A growable array of DateTime values of granularity minute. An index up to 999 past the end
// grows the array; any other index gets a spare undefined value owned by the array. Growing
// never moves existing items, so a reference from at() stays valid until setSize or resize.
class DateTimeArray : public GrowableArray<DateTime> {
public:
    using GrowableArray::GrowableArray;
};

} // namespace tal
