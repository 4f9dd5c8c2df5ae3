// Day numbers, calendar dates, date and time texts, and the clock of the storage library.
#include "QorLib42/GEN/Dates.h"

#include "QorLib42/GEN/Text.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <mutex>
#include <string_view>

namespace qor::gen {

namespace {

// Days before each month of a common year.
constexpr std::array<std::int32_t, 12> kDaysBefore = {0,   31,  59,  90,  120, 151,
                                                      181, 212, 243, 273, 304, 334};
// Shifts the day count so that 1 January 1900 is day 1.
constexpr std::int64_t kDayOffset = 693960;

// Each month name is blank-padded to ten characters, so month k starts at (k - 1) * 10; the
// lengths below trim the padding, e.g. month 3 gives substr(20, 5), "March".
constexpr std::string_view kMonthNames = "January   February  March     April     May       "
                                         "June      July      August    September October   "
                                         "November  December  ";
constexpr std::array<std::int32_t, 12> kMonthNameLengths = {7, 8, 5, 5, 3, 4, 4, 6, 9, 7, 8, 8};
// Three-letter keys in calendar order; DATYMD takes the first key found anywhere in the text, so
// the earliest month in this order wins when a text holds two keys.
constexpr std::string_view kMonthKeys = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Guards the clock source; both are function-local statics, so they are constructed on first use.
std::mutex &clockMutex() {
    static std::mutex m;
    return m;
}

// An empty source means readClock falls back to the system clock.
ClockSource &clockSource() {
    static ClockSource source;
    return source;
}

// Local time via localtime_r; hundredths come from the milliseconds past the whole second divided
// by ten, clamped to 0..99.
ClockReading systemClock() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto sinceSecond = now - std::chrono::system_clock::from_time_t(t);
    const auto centis =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
    ClockReading r;
    r.year = local.tm_year + 1900;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second reads as :59
    r.hundredths = static_cast<std::int32_t>(centis < 0 ? 0 : (centis > 99 ? 99 : centis));
    return r;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool isLeap(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// A date's number field: as a formatted integer read, but an empty or over-long field is no
// number.
bool readIntField(std::string_view field, std::int32_t &value) {
    if (field.empty() || field.size() > 50)
        return false;
    return readIntegerField(field, value);
}

// Writes a non-negative value as exactly `width` digits with leading zeros ("(Iw.w)").
void putZeroPadded(std::string &field, std::size_t at, std::int32_t value, int width) {
    // Digits are written from the right, so a wider value keeps only its low digits (2024 at width
    // 2 gives "24"); field must already hold at + width characters.
    for (int i = width - 1; i >= 0; --i) {
        field[at + i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// month must be 1..12; no check is made here.
std::string_view monthName(std::int32_t month) {
    return kMonthNames.substr(static_cast<std::size_t>((month - 1) * 10),
                              static_cast<std::size_t>(kMonthNameLengths[month - 1]));
}

// Copies `field` into the fixed-length text, cut or blank-padded to its length.
} // namespace

void setClockSource(ClockSource source) {
    std::lock_guard lock(clockMutex());
    clockSource() = std::move(source);
}

// The lambda captures a copy of the reading, so every readClock returns that same moment until the
// source is replaced or reset.
void setFixedClock(const ClockReading &now) {
    setClockSource([now] { return now; });
}

void resetClock() {
    setClockSource(nullptr);
}

// The source is copied under the lock and called after it is released, so a slow source does not
// block setters, and a replacement made meanwhile does not affect this call.
ClockReading readClock() {
    ClockSource source;
    {
        std::lock_guard lock(clockMutex());
        source = clockSource();
    }
    return source ? source() : systemClock();
}

// Years above 100 pass unchanged; others land in the window current - 90 .. current + 10. With
// current 2024: 30 gives 2030, 50 gives 2050 > 2034 and so 1950, and 100 gives 2100 and so 2000.
void addCentury(std::int32_t &year) {
    if (year > 100)
        return;
    const std::int32_t current = readClock().year;
    std::int32_t y = (current - current % 100) + year;
    if (y > current + 10)
        y -= 100;
    if (y < current - 90)
        y += 100;
    year = y;
}

// Returns a day number with 1 January 1900 as day 1: for 1900-01-01, 365 * 1900 + 1 + 460 leap
// days (474 - 18 + 4) = 693961, minus the offset gives 1. Month 13 wraps to January of the next
// year and 0 to December of the previous one, only once. The day is not checked, so 32 January
// counts as 1 February.
std::int32_t IYMDJL(const std::int32_t &year, const std::int32_t &month, const std::int32_t &day) {
    std::int32_t y = year;
    std::int32_t m = month;
    if (m > 12) {
        m -= 12;
        ++y;
    }
    if (m < 1) {
        m += 12;
        --y;
    }
    if (y < 100)
        addCentury(y);
    // Reached only by months that one wrap could not bring into 1..12, such as 25 or -12.
    if (m < 1 || m > 12)
        return UNDEFINED_JULIAN;
    const std::int64_t Y = y;
    const std::int64_t leapDay = (m >= 3 && isLeap(Y)) ? 1 : 0;
    const std::int64_t q = (Y - 1) / 4 - (Y - 1) / 100 + (Y - 1) / 400;
    const std::int64_t jul = kDaysBefore[m - 1] + 365 * Y + day + leapDay + q - kDayOffset;
    // A date whose day number does not fit 32 bits cannot be converted.
    if (jul > std::numeric_limits<std::int32_t>::max() ||
        jul < std::numeric_limits<std::int32_t>::min())
        return UNDEFINED_JULIAN;
    return static_cast<std::int32_t>(jul);
}

// The year is estimated as the day count since year 0 times roughly 1/365.25, then stepped
// forward, at most 20 times, to the first year whose 1 January lies after julian; stepping back
// one gives the year. Returns 1 on success and -1 when the search fails or the year is below 100,
// leaving the outputs untouched.
std::int32_t JLIYMD(const std::int32_t &julian, std::int32_t &year, std::int32_t &month,
                    std::int32_t &day) {
    const double estimate =
        (static_cast<double>(julian) + static_cast<double>(kDayOffset)) * 0.002737907;
    std::int32_t y = static_cast<std::int32_t>(estimate);
    bool found = false;
    for (int i = 0; i < 20; ++i) {
        if (IYMDJL(y, 1, 1) > julian) {
            found = true;
            break;
        }
        ++y;
    }
    if (!found)
        return -1;
    --y;
    // Below the year 100 a year would be taken as a short one, so no date can be given.
    if (y < 100)
        return -1;
    const std::int32_t jan1 = IYMDJL(y, 1, 1);
    // Starting guess for the month; the loop advances while the month's first day is on or before
    // julian, and the final step back gives the month. For 31 December the guess is capped at 12,
    // the loop reaches 13 (which IYMDJL wraps to next January), and the step back gives 12.
    std::int32_t m = (julian - jan1 + 28) / 28;
    if (m > 12)
        m = 12;
    while (m <= 12 && IYMDJL(y, m, 1) <= julian)
        ++m;
    --m;
    year = y;
    month = m;
    day = julian - IYMDJL(y, m, 1) + 1;
    return 1;
}

// status stays -1 until a date is accepted. The text is cut to its last non-blank character (3 to
// 40 allowed), control characters become blanks, trailing blanks are dropped and letters are
// uppercased.
void DATYMD(const std::string &text, std::int32_t &year, std::int32_t &month, std::int32_t &day,
            std::int32_t &status) {
    status = -1;
    std::int32_t n = lastNonBlank(text);
    if (n < 3 || n > 40)
        return;
    std::string s = text.substr(0, static_cast<std::size_t>(n));
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    s.resize(static_cast<std::size_t>(lastNonBlank(s)));
    UPCASE(s);
    n = static_cast<std::int32_t>(s.size());

    // Any '/' or '-' selects the numeric form; a text starting with a separator is refused.
    const auto sep = s.find_first_of("/-");
    if (sep != std::string::npos) {
        // Numeric: month, separator, day, separator, year.
        const auto p = static_cast<std::int32_t>(sep) + 1;
        if (p == 1)
            return;
        std::int32_t m = 0;
        if (!readIntField(std::string_view(s).substr(0, sep), m) || m < 1 || m > 12)
            return;
        // q is the 1-based position of the second separator, or n + 1 when there is none, so the
        // day field is always the characters between the separators.
        const auto sep2 = s.find_first_of("/-", sep + 1);
        const std::int32_t q =
            sep2 == std::string::npos ? n + 1 : static_cast<std::int32_t>(sep2) + 1;
        std::int32_t d = 0;
        if (!readIntField(std::string_view(s).substr(static_cast<std::size_t>(p),
                                                     static_cast<std::size_t>(q - p - 1)),
                          d) ||
            d < 1 || d > 31)
            return;
        std::int32_t y = 0;
        // With no year after the day (no second separator, or one in last place) the current year
        // is used; only a two-digit year goes through addCentury, other widths are taken as
        // written.
        if (q >= n) {
            y = readClock().year;
        } else {
            const auto yearField = std::string_view(s).substr(static_cast<std::size_t>(q));
            if (!readIntField(yearField, y))
                return;
            if (yearField.size() == 2)
                addCentury(y);
        }
        year = y;
        month = m;
        day = d;
        status = 0;
        return;
    }

    // Alphabetic: the trailing digits are the year, a month key anywhere, digits left the day.
    std::int32_t run = 0;
    // Counts the run of trailing digits; a text of digits only has no month and is refused.
    while (run < n && s[n - 1 - run] >= '0' && s[n - 1 - run] <= '9')
        ++run;
    if (run == n)
        return;
    std::int32_t y = 0;
    if (run == 0) {
        y = readClock().year;
    } else {
        // A year of one digit or more than four is refused; two or three digits go through
        // addCentury. A trailing number is always the year, so "MAR 15" reads as 1 March 2015.
        if (run == 1 || run > 4)
            return;
        y = 0;
        for (std::int32_t i = n - run; i < n; ++i)
            y = y * 10 + (s[i] - '0');
        if (run < 4)
            addCentury(y);
        s.resize(static_cast<std::size_t>(n - run));
    }
    std::int32_t m = 0;
    for (std::int32_t k = 0; k < 12; ++k) {
        if (s.find(kMonthKeys.substr(static_cast<std::size_t>(k * 3), 3)) != std::string::npos) {
            m = k + 1;
            break;
        }
    }
    if (m == 0)
        return;
    // With the year cut off and letters blanked, the remaining digits are the day: "15 MAR 24"
    // leaves "15", giving 15 March 2024. The positions from CHRFLB are used as 1-based, first
    // being 0 when no digit remains, and then the day defaults to 1; digits spanning more than two
    // places, as in "1X2", are refused.
    for (char &c : s)
        if (c < '0' || c > '9')
            c = ' ';
    std::int32_t first = 0;
    std::int32_t last = 0;
    CHRFLB(s, first, last);
    std::int32_t d = 1;
    if (first != 0) {
        if (last - first + 1 > 2)
            return;
        d = 0;
        for (std::int32_t i = first; i <= last; ++i)
            d = d * 10 + (s[i - 1] - '0');
        if (d < 1 || d > 31)
            return;
    }
    year = y;
    month = m;
    day = d;
    status = 0;
}

// julian is UNDEFINED_JULIAN when the text is refused; the day is not checked against its month,
// so "2/31/24" rolls into March.
void DATJUL(const std::string &text, std::int32_t &julian, std::int32_t &status) {
    std::int32_t y = 0, m = 0, d = 0;
    DATYMD(text, y, m, d, status);
    julian = status == 0 ? IYMDJL(y, m, d) : UNDEFINED_JULIAN;
}

// Negative styles give month/day/yy: '-' for -2 and -12, '/' otherwise; -1..-10 print month and
// day without a leading zero, -11 and below pad them. Styles from 0 use s % 10 for the layout, s
// >= 10 for a two-digit year and +100 for uppercase; style 117 gives "07 MAR 24" for 7 March 2024.
void YMDDAT(const std::int32_t &year, const std::int32_t &month, const std::int32_t &day,
            const std::int32_t &style, std::string &text, std::int32_t &length,
            std::int32_t &status) {
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        status = -1;
        return;
    }
    status = 0;
    if (style < 0) {
        const char sep = (style == -2 || style == -12) ? '-' : '/';
        const std::int32_t yy = year >= 100 ? year % 100 : year;
        std::string field(8, ' ');
        if (style >= -10) {
            // "(I2)" for month and day: no leading zero.
            const auto i2 = [&field](std::size_t at, std::int32_t v) {
                if (v >= 10)
                    field[at] = static_cast<char>('0' + v / 10);
                field[at + 1] = static_cast<char>('0' + v % 10);
            };
            i2(0, month);
            i2(3, day);
        } else {
            putZeroPadded(field, 0, month, 2);
            putZeroPadded(field, 3, day, 2);
        }
        field[2] = sep;
        field[5] = sep;
        putZeroPadded(field, 6, yy, 2);
        REMBLK(field, text, length);
        return;
    }

    std::int32_t s = style;
    const bool upper = s >= 100;
    if (upper)
        s -= 100;
    std::int32_t fullYear = year;
    if (fullYear < 100)
        addCentury(fullYear);
    // The pieces meet in a small fixed area, without building texts: block pathnames write a
    // date per block. The longest date ("September 30, 2024") has 18 characters.
    char yearDigits[4];
    // fullYear % 10000 as four digits with leading zeros; the last two serve as the short year.
    for (int i = 3, v = fullYear % 10000; i >= 0; --i, v /= 10)
        yearDigits[i] = static_cast<char>('0' + v % 10);
    const std::string_view yearText =
        s >= 10 ? std::string_view(yearDigits + 2, 2) : std::string_view(yearDigits, 4);
    const std::string_view name = monthName(month);
    const std::string_view abbrev = name.substr(0, 3);
    const char day2Digits[2] = {static_cast<char>('0' + day / 10),
                                static_cast<char>('0' + day % 10)};
    const std::string_view day2(day2Digits, 2);
    const std::string_view dayPlain = day >= 10 ? day2 : day2.substr(1);

    // 32 characters hold the longest layout with room to spare.
    std::array<char, 32> area{};
    std::size_t n = 0;
    const auto add = [&area, &n](std::string_view piece) {
        for (char c : piece)
            area[n++] = c;
    };
    switch (s % 10) {
    case 0:
        add(name), add(" "), add(dayPlain), add(", "), add(yearText);
        break;
    case 1:
        add(abbrev), add(" "), add(dayPlain), add(", "), add(yearText);
        break;
    case 2:
        add(dayPlain), add(" "), add(name), add(" "), add(yearText);
        break;
    case 3:
        add(name), add(" "), add(yearText);
        break;
    case 4:
        add(day2), add(abbrev), add(yearText);
        break;
    case 5:
        add(dayPlain), add(abbrev), add(yearText);
        break;
    case 6:
        add(abbrev), add(yearText);
        break;
    case 7:
        add(day2), add(" "), add(abbrev), add(" "), add(yearText);
        break;
    case 8:
        add(dayPlain), add(" "), add(abbrev), add(" "), add(yearText);
        break;
    default:
        add(abbrev), add(" "), add(yearText);
        break;
    }
    if (upper)
        for (std::size_t i = 0; i < n; ++i)
            if (area[i] >= 'a' && area[i] <= 'z')
                area[i] = static_cast<char>(area[i] - 32);
    const std::string_view field(area.data(), n);
    const auto length32 = static_cast<std::int32_t>(n);
    const auto cap = static_cast<std::int32_t>(text.size());
    // length is clipped to the caller's text size, matching what storeFixed keeps.
    length = length32 < cap ? length32 : cap;
    storeFixed(field, text);
}

// On a failed split the text and length are left as they were; YMDDAT's status is discarded.
void JULDAT(const std::int32_t &julian, const std::int32_t &style, std::string &text,
            std::int32_t &length) {
    std::int32_t y = 0, m = 0, d = 0;
    // Without a valid split the date is left unwritten rather than written from garbage.
    if (JLIYMD(julian, y, m, d) != 1)
        return;
    std::int32_t status = 0;
    YMDDAT(y, m, d, style, text, length, status);
}

// Brings minutes into 1..1440, with 1440 the midnight that ends a day: 1500 gives the next day at
// 60, -30 the previous day at 1410, 2880 the next day at 1440, and 0 becomes 1440 of the day
// before.
void DATCLN(std::int32_t &julian, std::int32_t &minutes) {
    if (minutes > 1440) {
        julian += minutes / 1440;
        minutes %= 1440;
    } else if (minutes < 0) {
        julian += minutes / 1440 - 1;
        minutes = minutes % 1440 + 1440;
    }
    if (minutes == 0) {
        --julian;
        minutes = 1440;
    }
}

void DATCLL(std::int32_t &julian, std::int32_t &minutes) {
    DATCLN(julian, minutes);
}

// Returns -1, 0 or 1. Only out-of-range minutes are normalized, so (J, 1440) and (J + 1, 0)
// compare as equal.
std::int32_t ICTIME(const std::int32_t &julian1, const std::int32_t &minutes1,
                    const std::int32_t &julian2, const std::int32_t &minutes2) {
    std::int32_t j1 = julian1, m1 = minutes1, j2 = julian2, m2 = minutes2;
    if (m1 > 1440 || m1 <= 0)
        DATCLN(j1, m1);
    if (m2 > 1440 || m2 <= 0)
        DATCLN(j2, m2);
    if (j1 != j2)
        return j1 < j2 ? -1 : 1;
    if (m1 != m2)
        return m1 < m2 ? -1 : 1;
    return 0;
}

// Writes "hhmm" into the first four characters of a text that can hold them, so 1440 gives "2400"
// and 2400; a shorter text is left as it is but the value is still returned. Out of range, the
// text is filled with '*' and -1 is returned.
std::int32_t M2IHM(const std::int32_t &minutes, std::string &text) {
    if (minutes < 0 || minutes > 1440) {
        chrfil(text, '*');
        return -1;
    }
    const std::int32_t hours = minutes / 60;
    const std::int32_t mins = minutes % 60;
    if (text.size() >= 4) {
        chrblk(text);
        putZeroPadded(text, 0, hours, 2);
        putZeroPadded(text, 2, mins, 2);
    }
    return hours * 100 + mins;
}

// Scans from the right, keeping the last four digits right-aligned; characters up to ';' (blanks,
// ':', '.') are skipped, others refuse the text. "9:05" gives field " 905" and so 545; from
// "123:45" the leading 1 is dropped, giving "2345".
std::int32_t IHM2M(const std::string &text) {
    const std::int32_t n = lastNonBlank(text);
    if (n == 0)
        return -1;
    std::string field(4, ' ');
    int free = 3;
    for (std::int32_t i = n - 1; i >= 0; --i) {
        const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        if (c >= '0' && c <= '9') {
            if (free >= 0)
                field[static_cast<std::size_t>(free--)] = static_cast<char>(c);
        } else if (c > ';') {
            return -1;
        }
    }
    const auto twoDigits = [&field](std::size_t at) {
        std::int32_t v = 0;
        for (std::size_t i = at; i < at + 2; ++i)
            if (field[i] != ' ')
                v = v * 10 + (field[i] - '0');
        return v;
    };
    return twoDigits(0) * 60 + twoDigits(2);
}

// Day 1 gives 2 and day 0 gives 1, so 1 is the weekday of 31 December 1899, a Sunday.
std::int32_t IDAYWK(const std::int32_t &julian) {
    // A floored remainder, so that days before 1900 get the right weekday as well.
    return (julian % 7 + 7) % 7 + 1;
}

// One clock reading, so the day and the seconds since midnight belong to the same moment.
std::int32_t SYSTIM(std::int32_t &julian, std::int32_t &seconds) {
    const ClockReading now = readClock();
    julian = IYMDJL(now.year, now.month, now.day);
    seconds = (now.hour * 60 + now.minute) * 60 + now.second;
    return julian;
}

std::int32_t CURTIM(std::int32_t &julian, std::int32_t &minutes) {
    const ClockReading now = readClock();
    julian = IYMDJL(now.year, now.month, now.day);
    minutes = now.hour * 60 + now.minute;
    return julian;
}

void DATIME(std::int32_t &year, std::int32_t &dayOfYear, std::int32_t &hundredths) {
    const ClockReading now = readClock();
    year = now.year;
    dayOfYear = IYMDJL(now.year, now.month, now.day) - IYMDJL(now.year, 1, 1) + 1;
    // Hundredths since midnight, at most 8639999.
    hundredths = ((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
}

// Style 117 writes nine characters ("07 MAR 24"), so a text of eight or fewer gets '*' instead.
void CDATE(std::string &text) {
    if (text.size() <= 8) {
        chrfil(text, '*');
        return;
    }
    const ClockReading now = readClock();
    std::int32_t length = 0;
    std::int32_t status = 0;
    YMDDAT(now.year, now.month, now.day, 117, text, length, status);
    if (status != 0)
        chrfil(text, '*');
}

// "hh:mm:ss" takes eight characters, so a text of seven or fewer gets '*'.
void CTIME(std::string &text) {
    if (text.size() <= 7) {
        chrfil(text, '*');
        return;
    }
    const ClockReading now = readClock();
    std::string field = "00:00:00";
    putZeroPadded(field, 0, now.hour, 2);
    putZeroPadded(field, 3, now.minute, 2);
    putZeroPadded(field, 6, now.second, 2);
    storeFixed(field, text);
}

// Both texts are blanked first; the date is built in a ten-character field and passed through
// REMBLK into date, whose length is discarded.
void WHEN(std::string &date, std::string &time) {
    chrblk(date);
    chrblk(time);
    CTIME(time);
    std::string field(10, ' ');
    CDATE(field);
    std::int32_t count = 0;
    REMBLK(field, date, count);
}

} // namespace qor::gen
