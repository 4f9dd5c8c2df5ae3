// Day numbers, calendar dates, date and time texts, and the clock of the storage library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qor::gen {

// Day numbers count days from 1 January 1900 (day 1); day 0 is 31 December 1899.
// Times of day are minutes 1..1440 (midnight is 1440 of the day before).
// Text arguments are fixed-length texts: the string's size() is the declared length.
// Routines that write a text write inside that length and never resize the string.

// Day number returned for a date that cannot be converted.
inline constexpr std::int32_t UNDEFINED_JULIAN = -777777;

// One reading of the local clock.
struct ClockReading {
    std::int32_t year = 1900;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t hundredths = 0;
};

using ClockSource = std::function<ClockReading()>;

// Replaces the clock (tests fix "now" with it); an empty source restores the system clock.
void setClockSource(ClockSource source);
// Convenience: the clock reads this fixed time until reset.
void setFixedClock(const ClockReading &now);
// Back to the operating system's local clock.
void resetClock();
// Reads the current clock (the injected source, or the local system time).
ClockReading readClock();

// Completes a short year (100 or below) into the window 90 years back to 10 years ahead.
void addCentury(std::int32_t &year);

// Day number of a date; months 13..24 and -11..0 fold once into the next/previous year.
std::int32_t IYMDJL(const std::int32_t &year, const std::int32_t &month, const std::int32_t &day);
// Splits a day number; returns 1, or -1 when no year was found.
std::int32_t JLIYMD(const std::int32_t &julian, std::int32_t &year, std::int32_t &month,
                    std::int32_t &day);

// Parses a date text; status 0, or -1 when it is not a date.
void DATYMD(const std::string &text, std::int32_t &year, std::int32_t &month, std::int32_t &day,
            std::int32_t &status);
// Day number of a date text (UNDEFINED_JULIAN when not a date) with DATYMD's status.
void DATJUL(const std::string &text, std::int32_t &julian, std::int32_t &status);
// Writes a date in a style; status -1 (text untouched) for an invalid year, month or day.
void YMDDAT(const std::int32_t &year, const std::int32_t &month, const std::int32_t &day,
            const std::int32_t &style, std::string &text, std::int32_t &length,
            std::int32_t &status);
// Writes the date of a day number in a style; text and length stay as they were on failure.
void JULDAT(const std::int32_t &julian, const std::int32_t &style, std::string &text,
            std::int32_t &length);

// Normalise (day, minutes) so that minutes lie in 1..1440; the two are the same operation.
void DATCLN(std::int32_t &julian, std::int32_t &minutes);
void DATCLL(std::int32_t &julian, std::int32_t &minutes);
// -1 when the first time is earlier, 0 when equal, 1 when later.
std::int32_t ICTIME(const std::int32_t &julian1, const std::int32_t &minutes1,
                    const std::int32_t &julian2, const std::int32_t &minutes2);

// Minutes of the day to hhmm (result) and its four-character text; -1 and "****" when out of range.
std::int32_t M2IHM(const std::int32_t &minutes, std::string &text);
// Time text (hhmm, hh:mm, ...) to minutes; -1 when it is no time.
std::int32_t IHM2M(const std::string &text);

// Day of the week: 1 Sunday .. 7 Saturday.
std::int32_t IDAYWK(const std::int32_t &julian);

// Current day number and seconds since midnight; returns the day number.
std::int32_t SYSTIM(std::int32_t &julian, std::int32_t &seconds);
// Current day number and minutes since midnight; returns the day number.
std::int32_t CURTIM(std::int32_t &julian, std::int32_t &minutes);
// Current year, day of the year, and time of day in hundredths of a second since midnight.
void DATIME(std::int32_t &year, std::int32_t &dayOfYear, std::int32_t &hundredths);
// Current date text in style 117 ("05 JAN 98").
void CDATE(std::string &text);
// Current time text hh:mm:ss.
void CTIME(std::string &text);
// Current date (style 117 without blanks) and time (hh:mm:ss).
void WHEN(std::string &date, std::string &time);

} // namespace qor::gen
