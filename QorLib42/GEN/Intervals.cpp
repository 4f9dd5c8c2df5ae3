// Standard time intervals, block start dates, block and interval stepping, and time offsets.
#include "QorLib42/GEN/Intervals.h"

#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Text.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace qor::gen {

namespace {

using i32 = std::int32_t;

// Rows 1 to 24 are the regular intervals, ordered from the longest to the shortest. Rows 25 to 29
// are the irregular kinds: they carry minutes -5 to -1 and 0 values per block. ZGINTL lists the
// rows starting from the last one, and its mode 2 searches only the regular rows.
constexpr std::array<IntervalRow, 29> kIntervals = {{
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
}};
// Rows after this one are irregular. ZGINTL mode 1 compares them on six characters instead of
// four, and mode 2 never reaches them.
constexpr i32 kRegularRows = 24;

// Irregular block names in block-type order (1 day .. 5 century), told apart by six characters.
constexpr std::array<std::string_view, 5> kIrregularKeys = {"IR-DAY", "IR-MON", "IR-YEA", "IR-DEC",
                                                            "IR-CEN"};

// Words of the file table (0-based) that hold the irregular block increment and the minimum
// block sizes of block types 1 to 5 (file words 45 to 50).
constexpr std::size_t kIncrementWord = 79;
// ZIRBEG reads words 80 to 84 by block type 1 to 5, so it needs a table longer than 84 words
// before it reads anything.
constexpr std::size_t kMinimumSizeWord = 80;

// Position of the ZGINTL listing: the row returned by the next mode-4 call (1-based), 0 at end.
i32 listingPosition = 0;

// First `n` characters of a text, blank-padded.
std::string head(std::string_view text, std::size_t n) {
    // substr keeps at most n characters and resize pads with blanks, so "IR-CENTURY" becomes
    // "IR-CEN" and "IR" becomes "IR" followed by four blanks.
    std::string s(text.substr(0, n));
    s.resize(n, ' ');
    return s;
}

// The row is 1-based and must lie in 1..29. storeFixed cuts the name to the caller's text length
// or pads it with blanks.
void returnRow(i32 row, i32 &minutes, std::string &name, i32 &valuesPerBlock) {
    const IntervalRow &r = kIntervals[static_cast<std::size_t>(row - 1)];
    storeFixed(r.name, name);
    minutes = r.minutes;
    valuesPerBlock = r.valuesPerBlock;
}

// Start date of the block of a type that holds the date.
void truncateToBlock(i32 blockType, i32 &year, i32 &month, i32 &day) {
    // The block types are cumulative: a month block resets the day, and a year block also resets
    // the month. A decade block rounds the year down to a multiple of ten (1987 becomes 1980), and
    // a century block rounds it to a hundred (1987 becomes 1900). Type 1 leaves the date as it is.
    if (blockType >= 2)
        day = 1;
    if (blockType >= 3)
        month = 1;
    if (blockType == 4)
        year = year / 10 * 10;
    if (blockType == 5)
        year = year / 100 * 100;
}

i32 lastDayOfMonth(i32 year, i32 month) {
    // IYMDJL folds month 13 into January of the next year, so December works too: for 1999 and 12
    // the result is the day number of 1 January 2000 minus one, which is 31 December 1999.
    return IYMDJL(year, month + 1, 1) - 1;
}

i32 daysInMonth(i32 year, i32 month) {
    // The difference of two month starts, so February 2000 gives 29.
    return IYMDJL(year, month + 1, 1) - IYMDJL(year, month, 1);
}

// Saturates 64-bit intermediate results to the int32 range instead of letting them wrap.
i32 clampToInt(std::int64_t v) {
    if (v > std::numeric_limits<i32>::max())
        return std::numeric_limits<i32>::max();
    if (v < std::numeric_limits<i32>::min())
        return std::numeric_limits<i32>::min();
    return static_cast<i32>(v);
}

// Calendar families: periods a year (0 for a fixed number of minutes).
i32 periodsPerYear(std::int64_t minutes) {
    // 14400 minutes (10 days) gives 36 tri-month periods and 21600 (15 days) gives 24 semi-month
    // periods. Lengths near 30 days give 12 monthly periods and lengths near 365 days give one
    // yearly period. Every other length is stepped as a fixed number of minutes.
    if (minutes == 14400)
        return 36;
    if (minutes == 21600)
        return 24;
    if (minutes >= 40000 && minutes < 45000)
        return 12;
    if (minutes > 520000 && minutes < 530000)
        return 1;
    return 0;
}

} // namespace

std::span<const IntervalRow> intervalTable() {
    // The table has static storage, so the returned span stays valid for the whole program.
    return kIntervals;
}

void ZGINTL(std::int32_t &minutes, std::string &name, std::int32_t &valuesPerBlock,
            std::int32_t &modeStatus) {
    // The mode is read before modeStatus is reused for the status.
    const i32 mode = modeStatus;
    if (mode == 1) {
        // The name's first six characters, blank-padded and in upper case; rows compare on
        // four (regular) or six (irregular) of them. Every store and retrieval looks its
        // interval up, so this builds no text.
        std::array<char, 6> key{};
        // Names shorter than six characters are padded with blanks, and ASCII lower-case letters
        // are raised by 32 to upper case.
        for (std::size_t i = 0; i < key.size(); ++i) {
            const char c = i < name.size() ? name[i] : ' ';
            key[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
        // A row name shorter than n compares as if padded with blanks. Because only four
        // characters count for regular rows, "1MONTH" matches "1MON" and "1DAYS" matches "1DAY".
        auto headMatches = [&key](std::string_view rowName, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                if ((i < rowName.size() ? rowName[i] : ' ') != key[i])
                    return false;
            return true;
        };
        // Rows are tried in table order and the first match wins; six characters tell "IR-MONTH"
        // apart from "IR-MINUTE"-like inputs only when those differ in the first six characters.
        for (i32 row = 1; row <= 29; ++row) {
            const std::string_view rowName = kIntervals[static_cast<std::size_t>(row - 1)].name;
            const bool match = headMatches(rowName, row <= kRegularRows ? 4 : 6);
            if (match) {
                minutes = kIntervals[static_cast<std::size_t>(row - 1)].minutes;
                valuesPerBlock = kIntervals[static_cast<std::size_t>(row - 1)].valuesPerBlock;
                modeStatus = row <= kRegularRows ? 0 : 1;
                return;
            }
        }
        modeStatus = -1;
        return;
    }
    // Looks for an exact match on minutes among the regular rows only, so a negative irregular
    // code gives -1. The caller's minutes stay unchanged, because the row's minutes go into a
    // local that is discarded.
    if (mode == 2) {
        for (i32 row = 1; row <= kRegularRows; ++row) {
            if (kIntervals[static_cast<std::size_t>(row - 1)].minutes == minutes) {
                i32 m = 0;
                returnRow(row, m, name, valuesPerBlock);
                modeStatus = 0;
                return;
            }
        }
        modeStatus = -1;
        return;
    }
    // Mode 3 restarts the listing at row 29 ("IR-DAY") and then behaves like mode 4.
    if (mode == 3)
        listingPosition = 29;
    if (mode == 3 || mode == 4) {
        // Once the listing is used up, each further mode-4 call blanks the name, zeroes the
        // numbers and returns -1, until mode 3 restarts it.
        if (listingPosition < 1) {
            chrblk(name);
            minutes = 0;
            valuesPerBlock = 0;
            modeStatus = -1;
            return;
        }
        returnRow(listingPosition, minutes, name, valuesPerBlock);
        // Status 4 means more rows follow; row 1 ("1YEAR") returns 0, after which the position
        // drops to 0.
        modeStatus = listingPosition > 1 ? 4 : 0;
        --listingPosition;
        return;
    }
    modeStatus = -1;
}

// The interval picks the block type. Under 15 minutes gives day blocks. 15 to 59 minutes gives day
// blocks when versionCode is below 7300 and month blocks otherwise. Hourly intervals up to a day
// give month blocks, daily up to a week give year blocks, weekly up to a year give decade blocks,
// and a year or more gives century blocks. For example, 15 March 1987 with 1440 minutes gives type
// 3 and the start 1 January 1987.
void ZBEGDT(const std::int32_t &julian, const std::int32_t &minutes, std::int32_t &year,
            std::int32_t &month, std::int32_t &day, std::int32_t &blockType,
            const std::int32_t &versionCode) {
    JLIYMD(julian, year, month, day);
    if (minutes < 15)
        blockType = 1;
    else if (minutes < 60)
        blockType = versionCode < 7300 ? 1 : 2;
    else if (minutes < 1440)
        blockType = 2;
    else if (minutes < 10080)
        blockType = 3;
    else if (minutes < 525600)
        blockType = 4;
    else
        blockType = 5;
    truncateToBlock(blockType, year, month, day);
}

void ZIRBEG(std::span<const std::int32_t> fileTable, const std::int32_t &julian,
            const std::string &ePart, IrregularBlock &block) {
    // These references make every later assignment land directly in the caller's block.
    std::int32_t &year = block.year, &month = block.month, &day = block.day;
    std::int32_t &blockType = block.blockType, &minBlockSize = block.minBlockSize;
    std::int32_t &blockIncrement = block.blockIncrement;
    i32 y = 0, m = 0, d = 0;
    JLIYMD(julian, y, m, d);
    // Compares the first six characters, padded with blanks, so "IR-MONTH" becomes "IR-MON", which
    // is type 2.
    const std::string key = head(ePart, 6);
    i32 type = -1;
    for (std::size_t k = 0; k < kIrregularKeys.size(); ++k)
        if (key == kIrregularKeys[k]) {
            type = static_cast<i32>(k) + 1;
            break;
        }
    blockType = type;
    // For an E part of no irregular kind only blockType (-1) changes; the date and sizes keep
    // their previous values.
    if (type < 0)
        return;
    // For a table of 84 words or fewer, both sizes keep their previous values.
    if (fileTable.size() > kMinimumSizeWord + 4) {
        blockIncrement = fileTable[kIncrementWord];
        minBlockSize = fileTable[kMinimumSizeWord + static_cast<std::size_t>(type - 1)];
    }
    // For example, "IR-DECADE" with 15 March 1987 gives 1 January 1980.
    truncateToBlock(type, y, m, d);
    year = y;
    month = m;
    day = d;
}

std::int32_t ZINCBK(const std::int32_t &blockType, std::int32_t &julian, std::int32_t &year,
                    std::int32_t &month, std::int32_t &day) {
    // The sign of blockType gives the direction of the step and its magnitude gives the block
    // type.
    const i32 direction = blockType < 0 ? -1 : 1;
    const i32 type = blockType < 0 ? -blockType : blockType;
    switch (type) {
    case 1:
        // Day steps go through the day number, so JLIYMD handles the ends of months and years.
        julian = IYMDJL(year, month, day) + direction;
        JLIYMD(julian, year, month, day);
        return julian;
    case 2:
        // A step of one month can cross at most one year boundary, so a single wrap is enough.
        month += direction;
        if (month > 12) {
            month = 1;
            ++year;
        } else if (month < 1) {
            month = 12;
            --year;
        }
        break;
    case 3:
        year += direction;
        break;
    case 4:
        year += 10 * direction;
        break;
    case 5:
        year += 100 * direction;
        break;
    default:
        // For type 0 or above 5, the day number is returned unchanged and the date is left
        // untouched.
        return julian;
    }
    // The day number is rebuilt from the moved date, which keeps the day of the month as it was.
    julian = IYMDJL(year, month, day);
    return julian;
}

std::int32_t INCTIM(const std::int32_t &interval, const std::int32_t &unitFlag,
                    const std::int32_t &count, const std::int32_t &startJulian,
                    const std::int32_t &startMinutes, std::int32_t &endJulian,
                    std::int32_t &endMinutes) {
    // Uses 64 bits so that a day count times 1440 cannot overflow. For example, 30 days with
    // unitFlag 1 gives 43200 minutes, which takes the monthly calendar path.
    const std::int64_t minutes = std::int64_t{interval} * (unitFlag == 1 ? 1440 : 1);
    const i32 k = periodsPerYear(minutes);
    i32 ej = 0;
    i32 em = 0;
    if (k == 0) {
        if (minutes % 1440 == 0) {
            // Whole-day intervals move only the day number. For example, "1WEEK" with count 3 adds
            // 21 days and keeps the time of day.
            ej = clampToInt(std::int64_t{startJulian} + std::int64_t{count} * (minutes / 1440));
            em = startMinutes;
        } else {
            // Splits the total into whole days and a remainder. For example, 6HOUR, count 5, from
            // minute 1200 of day J: the total is 1800, giving 1 day and 360 minutes. That yields
            // J+1 at 1560, which DATCLN turns into J+2 at 120. With count -5 the remainder is
            // -360, giving J-1 at 840.
            const std::int64_t total = minutes * count;
            const std::int64_t wholeDays = total / 1440;
            ej = clampToInt(startJulian + wholeDays);
            em = clampToInt(std::int64_t{startMinutes} + (total - wholeDays * 1440));
            if (em < 1 || em > 1440)
                DATCLN(ej, em);
        }
    } else {
        em = startMinutes;
        // Tri-month periods step by 10 days and semi-month periods by 15; monthly and yearly
        // intervals use no day steps.
        const i32 stepDays = minutes == 14400 ? 10 : (minutes == 21600 ? 15 : 0);
        i32 Y = 0, M = 0, D = 0, Y2 = 0, M2 = 0, D2 = 0;
        JLIYMD(startJulian, Y, M, D);
        // A start in the last two days of its month lands on the last day of the target month. For
        // example, 30 January plus one month gives the end of February.
        JLIYMD(startJulian + 2, Y2, M2, D2);
        // The last two days of a month stand for its end.
        const bool endOfMonth = M2 != M;
        // The day's position within its period, for example 20 January gives 5 for semi-months.
        // The value is 0 for an end-of-month start or a day that closes a period.
        const i32 P = endOfMonth ? 0 : (stepDays > 0 ? D % stepDays : 0);
        // Whole years are taken out first; integer division truncates toward zero, so monthly
        // count 14 gives 1 year and 2 months.
        const i32 years = count / k;
        Y += years;
        std::int64_t rest = 0;
        if (k >= 12) {
            // Whole months beyond the years, then leftover periods. Tri-month count 5 gives 1
            // month and 2 periods. Semi-month count -1 gives 0 months and a rest of -1, which the
            // next branch turns into one month back and one period forward.
            const std::int64_t months = std::int64_t{count} * 12 / k - 12 * std::int64_t{years};
            M = clampToInt(M + months);
            if (k > 12) {
                rest = count - std::int64_t{k} * years - (k * months) / 12;
                if (rest < 0) {
                    rest += k / 12;
                    M -= 1;
                }
            }
        }
        // Fold the month into 1..12, carrying into the year.
        i32 carry = (M - 1) / 12;
        if (M - 1 < 0 && (M - 1) % 12 != 0)
            carry -= 1;
        Y += carry;
        M -= carry * 12;
        if (k <= 12 || rest == 0) {
            ej = endOfMonth ? lastDayOfMonth(Y, M) : IYMDJL(Y, M, D);
        } else {
            // Each leftover period adds stepDays. L, the month length capped at 30, is where the
            // day passes into the next month. There the new day is position P in that month: for
            // semi-months from 20 January, day 35 becomes 5 February. A start on the 15th (P=0)
            // lands on 31 January.
            for (std::int64_t i = 1; i <= rest; ++i) {
                const i32 monthDays = daysInMonth(Y, M);
                const i32 L = monthDays < 30 ? monthDays : 30;
                D += stepDays;
                if (D >= L) {
                    M += 1;
                    ej = IYMDJL(Y, M, 1) + P - 1;
                    if (D > 32 && P == 0)
                        ej += stepDays;
                    JLIYMD(ej, Y, M, D);
                    // When the landing day is itself at a month end and more steps remain, day 0
                    // of the next month becomes the base for the next step.
                    if (D >= L && i != rest) {
                        D = 0;
                        M += 1;
                    }
                }
            }
            ej = IYMDJL(Y, M, D);
        }
    }
    // A time of 0 is the midnight that ends the previous day, so it is moved to 1440 of the day
    // before.
    if (em == 0) {
        ej -= 1;
        em = 1440;
    }
    endJulian = ej;
    endMinutes = em;
    return 0;
}

std::int32_t NOPERS(const std::int32_t &interval, const std::int32_t &unitFlag,
                    const std::int32_t &startJulian, const std::int32_t &startMinutes,
                    const std::int32_t &endJulian, const std::int32_t &endMinutes) {
    // Uses the same unit conversion as INCTIM; the interval is a number of days when unitFlag is
    // 1.
    const std::int64_t minutes = std::int64_t{interval} * (unitFlag == 1 ? 1440 : 1);
    // No interval fits any number of times into a span: answer 0 instead of dividing by 0.
    if (minutes == 0)
        return 0;
    // Calendar intervals are counted from the month difference, with the day difference adding
    // partial periods. For tri-months, 5 January to 25 March gives 3×2 + 20/8 = 8. For months, 31
    // January to 28 February gives 1 + (-3)/27 = 1. Other lengths above 14000 fall through to
    // minute division.
    if (minutes > 14000) {
        i32 y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
        JLIYMD(startJulian, y1, m1, d1);
        JLIYMD(endJulian, y2, m2, d2);
        const std::int64_t months = (std::int64_t{y2} - y1) * 12 + m2 - m1;
        if (minutes == 14400)
            return clampToInt((d2 - d1) / 8 + 3 * months);
        if (minutes == 21600)
            return clampToInt((d2 - d1) / 13 + 2 * months);
        if (minutes >= 40000 && minutes < 45000)
            return clampToInt((d2 - d1) / 27 + months);
        if (minutes > 520000 && minutes < 530000)
            return clampToInt(((d2 - d1) / 28 + m2 - m1) / 12 + std::int64_t{y2} - y1);
    }
    // The span is in minutes and the division truncates toward zero, so a partial interval is
    // dropped. For example, 1HOUR from minute 60 to minute 179 of the same day gives 119/60 = 1.
    const std::int64_t span =
        (std::int64_t{endJulian} - startJulian) * 1440 + endMinutes - startMinutes;
    return clampToInt(span / minutes);
}

void ZOFSET(std::int32_t &julian, std::int32_t &minutes, const std::int32_t &interval,
            const std::int32_t &flag, std::int32_t &offset) {
    // The work is done on normalised copies; the caller's time changes only when flag 1 or 2 moves
    // it.
    i32 J = julian;
    i32 T = minutes;
    DATCLN(J, T);

    i32 Y = 0, M = 0, D = 0;
    JLIYMD(J, Y, M, D);
    i32 b = -1;
    if (interval <= 0) {
        b = -1; // no boundaries to measure from
    } else if (interval <= 1440) {
        // For intervals of a day or less, the boundaries are multiples of the interval counted
        // from midnight. For example, 15MIN at minute 50 gives 5.
        b = T % interval;
    } else if (interval == 10080) {
        // IDAYWK counts from Sunday, so weeks close at 24:00 on Saturday. Monday 06:00 gives 1440
        // + 360 = 1800, and Saturday 24:00 gives 10080, which becomes 0.
        b = (IDAYWK(J) - 1) * 1440 + T;
        if (b == 10080)
            b = 0;
    } else {
        i32 Y1 = 0, M1 = 0, D1 = 0;
        // 24:00 on the last day of a month is a boundary for every calendar interval. For yearly
        // intervals only 31 December counts, through the branch below.
        JLIYMD(J + 1, Y1, M1, D1);
        if (D1 == 1 && T == 1440) {
            b = 0;
        } else if (interval == 14400) {
            // The tenth and twentieth are the last days of their periods, not the first.
            const i32 dayInPeriod = D >= 30 ? 9 : (D % 10 == 0 ? 10 : D % 10);
            // For example, tri-months on the 15th give a period day of 5, so the offset is 4×1440
            // + T.
            b = (dayInPeriod - 1) * 1440 + T;
            if (b == interval)
                b = 0; // 24:00 of the tenth or twentieth closes a period
        } else if (interval == 21600) {
            const i32 dayInPeriod = D >= 30 ? 14 : (D % 15 == 0 ? 15 : D % 15);
            b = (dayInPeriod - 1) * 1440 + T;
            if (b == interval)
                b = 0; // 24:00 of the fifteenth closes a period
        } else if (interval == 43200) {
            // Measured from the first of the month; the 31st is measured as the 30th.
            b = (D - 1) * 1440 + T;
            if (b > 43200)
                b = T + 41760;
        }
        if (interval == 525600) {
            if (D1 == 1 && M1 == 1 && T == 1440)
                b = 0;
            else
                b = (J - IYMDJL(Y, 1, 1)) * 1440 + T;
        }
    }

    // Without standard boundaries the result is -1, both for a non-positive interval and for an
    // unlisted length over one day. The time stays as it was.
    if (b == -1) {
        offset = -1;
        return;
    }

    if ((flag == 1 || flag == 2) && b != 0) {
        // Fixed intervals move forward by whatever remains to the next boundary. For example,
        // 15MIN at minute 50 moves to 60.
        if (interval <= 10080) {
            T = T + interval - b;
            DATCLL(J, T);
        } else {
            // Calendar intervals move to 24:00 of the last day of the current period. For
            // tri-months that is the 10th, the 20th or the month end. For semi-months it is the
            // 15th or the month end. For years it is 31 December.
            i32 targetDay = 0; // 0 stands for the end of the month
            if (interval == 14400 && D <= 10)
                targetDay = 10;
            else if (interval == 14400 && D <= 20)
                targetDay = 20;
            else if (interval == 21600 && D <= 15)
                targetDay = 15;
            if (interval == 525600)
                M = 12;
            J = targetDay == 0 ? lastDayOfMonth(Y, M) : IYMDJL(Y, M, targetDay);
            T = 1440;
        }
        julian = J;
        minutes = T;
    }

    if (flag == 2) {
        // Offset 0 leaves the time on the closing boundary. Otherwise one interval is stepped back
        // from that boundary and the offset is added. For example, 1HOUR at minute 620 with offset
        // 15 moves to 660, back to 600, and ends at 615.
        if (offset != 0) {
            // This refusal comes after the move above, so the caller's time has already been
            // placed on the closing boundary.
            if (offset > interval || offset < 0) {
                offset = -1;
                return;
            }
            i32 pj = 0, pm = 0;
            INCTIM(interval, 0, -1, J, T, pj, pm);
            pm += offset;
            DATCLL(pj, pm);
            julian = pj;
            minutes = pm;
        }
        return;
    }
    // Flags 0 and 1 return the offset measured before any move; flag 2 leaves the caller's offset
    // as passed.
    offset = b;
}

} // namespace qor::gen
