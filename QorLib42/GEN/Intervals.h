// Standard time intervals, block start dates, block and interval stepping, and time offsets.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qor::gen {

// Times are (day number, minutes 1..1440) pairs as in Dates.h. Texts are fixed-length: the
// string's size() is the declared length.

// One row of the standard interval table.
struct IntervalRow {
    const char *name;            // up to 10 characters
    std::int32_t minutes;        // interval length, or -1..-5 for irregular block kinds
    std::int32_t valuesPerBlock; // 0 for irregular rows
};

// The 29 rows, from "1YEAR" to "IR-DAY".
std::span<const IntervalRow> intervalTable();

// Interval table look-up; modeStatus is the mode on entry and the status on return.
// Mode 1 name -> minutes (status 0 regular, 1 irregular, -1 none); mode 2 minutes -> name;
// modes 3 and 4 list the rows from "IR-DAY" to "1YEAR" (status 4, then 0 on the last, -1 after).
void ZGINTL(std::int32_t &minutes, std::string &name, std::int32_t &valuesPerBlock,
            std::int32_t &modeStatus);

// Start date and block type (1 day .. 5 century) of the regular block that holds the day.
void ZBEGDT(const std::int32_t &julian, const std::int32_t &minutes, std::int32_t &year,
            std::int32_t &month, std::int32_t &day, std::int32_t &blockType,
            const std::int32_t &versionCode);

// The irregular block (E part "IR-DAY" .. "IR-CENTURY") that holds a day.
struct IrregularBlock {
    std::int32_t year = 0, month = 0, day = 0; // start date
    std::int32_t blockType = -1;               // 1 day .. 5 century; -1 no irregular kind
    std::int32_t minBlockSize = 0;             // the file's minimum for the type, words
    std::int32_t blockIncrement = 0;           // the file's block increment, words
};

// The block of the E part that holds the day, its sizes read from the file table (at least 400
// words). For a name of no irregular kind only blockType is written (-1).
void ZIRBEG(std::span<const std::int32_t> fileTable, const std::int32_t &julian,
            const std::string &ePart, IrregularBlock &block);

// Moves a block start date by one block (sign of blockType = direction); returns the new day.
std::int32_t ZINCBK(const std::int32_t &blockType, std::int32_t &julian, std::int32_t &year,
                    std::int32_t &month, std::int32_t &day);

// end = start + count intervals (interval in minutes when unitFlag is 0, days when 1), with
// calendar steps for tri-month, semi-month, month and year intervals. Returns 0.
std::int32_t INCTIM(const std::int32_t &interval, const std::int32_t &unitFlag,
                    const std::int32_t &count, const std::int32_t &startJulian,
                    const std::int32_t &startMinutes, std::int32_t &endJulian,
                    std::int32_t &endMinutes);

// Number of whole intervals from start to end (negative when end is earlier).
std::int32_t NOPERS(const std::int32_t &interval, const std::int32_t &unitFlag,
                    const std::int32_t &startJulian, const std::int32_t &startMinutes,
                    const std::int32_t &endJulian, const std::int32_t &endMinutes);

// Offset of a time from the interval's standard boundaries. Flag 0 computes it; flag 1 also
// moves the time to the next boundary; flag 2 moves the time to `offset` after the boundary
// that opens its interval. -1: no standard boundaries, or an unusable offset.
void ZOFSET(std::int32_t &julian, std::int32_t &minutes, const std::int32_t &interval,
            const std::int32_t &flag, std::int32_t &offset);

} // namespace qor::gen
