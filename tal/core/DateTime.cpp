// DateTime, TimeSpan and DateTimeArray: calendar arithmetic over the storage library's dates.
#include "tal/core/DateTime.h"

#include "platform/text/Text.h"
#include "tal/core/TextFormat.h"

#include "QorLib42/GEN/Dates.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tal {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 1 January 1970 as a day number: the start of the count of granularity second.
constexpr std::int64_t kUnixEpochDay = 25568;

// ---- the storage library's date routines, through its entry points ----

int libraryDateToJulian(const std::string &text, std::int32_t &julian) {
    // The status from DATJUL is handed back unchanged; callers treat any nonzero answer as a text
    // that is not a date.
    std::int32_t status = 0;
    qor::gen::DATJUL(text, julian, status);
    return status;
}

std::string libraryJulianToDate(std::int32_t julian, std::int32_t style) {
    constexpr std::size_t kDateTextLength = 19;
    std::string text(kDateTextLength, ' ');
    std::int32_t length = 0;
    qor::gen::JULDAT(julian, style, text, length);
    if (length <= 0)
        return std::string(); // a date the library cannot write
    // The resize keeps the string at 19 characters whatever the call did to its size, so the cut
    // below never reads past its end.
    text.resize(kDateTextLength, ' ');
    return text.substr(0, std::min(static_cast<std::size_t>(length), kDateTextLength));
}

int libraryJulianToYmd(std::int32_t julian, int &year, int &month, int &day) {
    std::int32_t y = 0, m = 0, d = 0;
    // The library's answer is passed on, and callers take 1 as success; the parts are copied even
    // when it fails.
    const std::int32_t result = qor::gen::JLIYMD(julian, y, m, d);
    year = y;
    month = m;
    day = d;
    return result;
}

// Reads a time written without a colon as minutes of the day; setTime treats a negative answer as
// a failure.
int libraryTimeToMinutes(const std::string &time) {
    return qor::gen::IHM2M(time);
}

// Reads the clock as a day number and the seconds of that day.
void libraryClock(std::int32_t &julian, std::int32_t &seconds) {
    qor::gen::SYSTIM(julian, seconds);
}

// ---- helpers ----

// Reads an int the way a "%d" scan does: blanks, an optional sign, then digits; what follows
// the digits is ignored. A number outside the int range does not read.
bool scanInt(const std::string &text, std::int64_t &out) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    // errno is cleared so that an out-of-range strtoll result is seen. strtoll starts at the sign,
    // so " -5x" reads -5, while "+" alone has already failed above.
    errno = 0;
    const long long v = std::strtoll(text.c_str() + start, nullptr, 10);
    if (errno != 0 || v < INT_MIN || v > INT_MAX)
        return false;
    out = v;
    return true;
}

// Brings a (day, seconds) pair into the 24:00 convention; state 2 (date only) is set when a
// day-granularity value lands on 0 seconds, and left when seconds remain.
void normalizePair(std::int64_t &day, std::int64_t &seconds, int granularity, int &state,
                   bool mayBeDateOnly) {
    // Whole days are carried out only when the seconds lie beyond a day in either direction: day
    // 10 with 90000 seconds becomes day 11 with 3600.
    if (seconds > kSecondsPerDay || seconds < -kSecondsPerDay) {
        day += seconds / kSecondsPerDay;
        seconds %= kSecondsPerDay;
    }
    // Zero or negative seconds borrow a day: day 5 with 0 seconds becomes day 4 with 86400
    // (24:00), and day 5 with -100 becomes day 4 with 86300.
    if (seconds < 1) {
        day -= 1;
        seconds += kSecondsPerDay;
    }
    // Day granularity undoes the 24:00 form: day 4 with 86400 becomes day 5 with 0, which marks a
    // defined value as date only when the caller allows it.
    if (granularity == kGranularityDay && seconds >= kSecondsPerDay) {
        day += 1;
        seconds -= kSecondsPerDay;
        if (seconds == 0 && mayBeDateOnly && state != DateTime::kUndefined)
            state = DateTime::kDateOnly;
    }
    // A date only value left with seconds, as after adding minutes to it, becomes a defined time.
    if (mayBeDateOnly && state == DateTime::kDateOnly && seconds > 0)
        state = DateTime::kDefined;
}

// The date before a time: trailing blanks and then one trailing comma removed.
std::string datePartOf(std::string text) {
    // "5 January 2024, " comes back as "5 January 2024".
    text = plat::text::stripTrailing(text, ' ');
    if (!text.empty() && text.back() == ',')
        text.pop_back();
    return text;
}

std::int32_t toInt32(std::int64_t v) {
    return static_cast<std::int32_t>(v);
}

// Gives out the hours, minutes and seconds a granularity shows; the finer parts are left alone.
void showByGranularity(int granularity, std::int64_t h, std::int64_t m, std::int64_t s, int &hours,
                       int &minutes, int &seconds) {
    // Larger codes are coarser, so minute granularity sets hours and minutes and leaves seconds
    // alone, and day granularity sets none of the three.
    if (granularity <= kGranularityHour)
        hours = static_cast<int>(h);
    if (granularity <= kGranularityMinute)
        minutes = static_cast<int>(m);
    if (granularity <= kGranularitySecond)
        seconds = static_cast<int>(s);
}

void splitHms(std::int64_t secondsOfDay, int granularity, int &hours, int &minutes, int &seconds) {
    hours = minutes = seconds = 0;
    // 49520 seconds split into 13, 45 and 20; 86400 gives 24, 0 and 0, so midnight prints as
    // 24:00.
    const std::int64_t h = secondsOfDay / 3600;
    const std::int64_t m = (secondsOfDay - 3600 * h) / 60;
    const std::int64_t s = secondsOfDay % 60;
    showByGranularity(granularity, h, m, s, hours, minutes, seconds);
}

} // namespace

int secondsPerUnit(int granularity) {
    switch (granularity) {
    case kGranularitySecond:
        return 1;
    case kGranularityHour:
        return 3600;
    case kGranularityDay:
        return 86400;
    default:
        return 60;
    }
}

// ---- DateTime ----

DateTime::DateTime(int granularity) : granularity_(granularity) {}

DateTime::DateTime(std::int64_t units, int granularity) : granularity_(granularity) {
    setUnits(units);
}

DateTime::DateTime(const std::string &date, const std::string &time, int granularity)
    : granularity_(granularity) {
    setDateAndTime(date, time);
}

DateTime::DateTime(const std::string &text, int granularity) : granularity_(granularity) {
    setText(text);
}

// Only the granularity changes; seconds already stored are not truncated to the new unit.
int DateTime::setGranularity(int granularity) {
    granularity_ = granularity;
    return granularity;
}

// Minute granularity counts 1440 units per day. 1441 gives day 1 with 60 seconds. 1440 gives day 1
// with 0 seconds, which borrows to day 0 with 86400 (24:00). At day granularity 0 seconds stays,
// so 5 gives day 5 with 0. Negative counts borrow as well: -1 minute gives day -1 with 86340.
void DateTime::unitsToDaySeconds(std::int64_t units, int granularity, std::int64_t &day,
                                 std::int64_t &seconds) {
    const std::int64_t u = tal::secondsPerUnit(granularity);
    const std::int64_t perDay = kSecondsPerDay / u;
    day = units / perDay;
    seconds = u * (units % perDay);
    if (seconds < 1 && !(granularity == kGranularityDay && seconds == 0)) {
        day -= 1;
        seconds += kSecondsPerDay;
    }
}

void DateTime::setUnits(std::int64_t units) {
    std::int64_t day = 0;
    std::int64_t seconds = 0;
    unitsToDaySeconds(units, granularity_, day, seconds);
    // The same base as units(), so a count read back lands on the same day.
    if (granularity_ == kGranularitySecond)
        day += kUnixEpochDay;
    // The second assignment below leaves the value defined, even where normalizePair marked it
    // date only.
    state_ = kDefined;
    storeNormalized(day, seconds);
    state_ = kDefined;
}

// Hands back the count it was given, not units() read back.
std::int64_t DateTime::assignUnits(std::int64_t units) {
    setUnits(units);
    return units;
}

// A failed date stops before the time is read. An empty time keeps the seconds left by the date
// step, which are 0 for a value that was undefined.
int DateTime::setDateAndTime(const std::string &date, const std::string &time) {
    const int result = setDate(date);
    if (result != 0)
        return result;
    if (!time.empty())
        return setTime(time);
    return 0;
}

int DateTime::setText(const std::string &text) {
    // The "Undefined" text that the text methods print reads back as an undefined value.
    if (text == "Undefined") {
        setUndefined();
        return 0;
    }
    const std::size_t colon = text.find(':');
    // A day-granularity value prints "date, " with an empty time: the comma must not hide the
    // year from the date parser, or the value would read back in the current year.
    if (colon == std::string::npos)
        return setDate(datePartOf(text));
    // The time starts after the last blank before the first colon. In "5 January 2024, 13:45" the
    // date is "5 January 2024" and the time is "13:45". When no blank comes before the colon, the
    // whole text goes to the date parser.
    const std::size_t k = text.rfind(' ', colon);
    if (k == std::string::npos)
        return setDate(text);
    const int result = setDate(datePartOf(text.substr(0, k)));
    if (result != 0)
        return result;
    return setTime(text.substr(k + 1));
}

int DateTime::setDate(const std::string &date) {
    std::int32_t julian = 0;
    if (libraryDateToJulian(date, julian) != 0) {
        setUndefined();
        return -1;
    }
    // A value that already had a state keeps its seconds and state; an undefined value becomes
    // date only at 0 seconds.
    day_ = julian;
    if (state_ == kUndefined) {
        seconds_ = 0;
        state_ = kDateOnly;
    }
    return 0;
}

int DateTime::setTime(const std::string &time) {
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    bool ok = true;
    const std::size_t first = time.find(':');
    // Without a colon, the library reads the time as minutes. Otherwise hours, minutes and
    // optional seconds are read between the colons, so "13:45:20" gives 13, 45 and 20.
    if (first == std::string::npos) {
        const int m = libraryTimeToMinutes(time);
        ok = m >= 0;
        minutes = m;
    } else {
        ok = scanInt(time.substr(0, first), hours);
        const std::size_t second = time.find(':', first + 1);
        if (second == std::string::npos) {
            ok = ok && scanInt(time.substr(first + 1), minutes);
        } else {
            ok = ok && scanInt(time.substr(first + 1, second - first - 1), minutes) &&
                 scanInt(time.substr(second + 1), seconds);
        }
    }
    // Any unreadable part leaves the value undefined, which drops the date as well.
    if (!ok) {
        setUndefined();
        return -2;
    }
    const std::int64_t u = secondsPerUnit();
    // The total is truncated to the granularity: 13:45:20 is 49520 seconds, kept as 49500 at
    // minute granularity and 46800 at hour granularity. An undefined value takes day 0, and a
    // total of 0 makes the value date only.
    const std::int64_t total = 3600 * hours + 60 * minutes + seconds;
    storeDaySeconds(state_ == kUndefined ? 0 : day_, total - total % u);
    return 0;
}

void DateTime::setCurrent() {
    std::int32_t julian = 0;
    std::int32_t seconds = 0;
    libraryClock(julian, seconds);
    const int u = secondsPerUnit();
    day_ = julian;
    // The clock time is truncated to the granularity; exactly 0 seconds is stored as date only,
    // without moving to 24:00 of the day before.
    seconds_ = seconds - seconds % u;
    state_ = seconds_ == 0 ? kDateOnly : kDefined;
}

void DateTime::set(std::int32_t day, int minutes, int seconds) {
    std::int64_t s;
    // set(day, 90, 30) stores 5430 seconds. Minutes -1 keeps the current seconds, 0 for an
    // undefined value.
    if (minutes != -1)
        s = 60 * static_cast<std::int64_t>(minutes) + seconds;
    else
        s = state_ == kUndefined ? 0 : seconds_;
    storeDaySeconds(day, s);
}

void DateTime::storeNormalized(std::int64_t day, std::int64_t seconds) {
    normalizePair(day, seconds, granularity_, state_, true);
    day_ = toInt32(day);
    seconds_ = toInt32(seconds);
}

void DateTime::storeDaySeconds(std::int64_t day, std::int64_t seconds) {
    // Zero seconds is stored unchanged as date only, without normalising. Any other count is
    // normalised: day 3 with 172800 seconds becomes day 4 with 86400, and at day granularity day 5
    // date only.
    if (seconds == 0) {
        state_ = kDateOnly;
        day_ = toInt32(day);
        seconds_ = 0;
        return;
    }
    state_ = kDefined;
    storeNormalized(day, seconds);
}

void DateTime::setUndefined() {
    state_ = kUndefined;
    day_ = 0;
    seconds_ = 0;
}

// Below day granularity, a date only value moves to day-1 with 86400 and so becomes a defined
// 24:00 of the day before.
void DateTime::normalize() { storeNormalized(day_, seconds_); }

std::string DateTime::dateText(int style) const {
    if (state_ == kUndefined)
        return "Undefined";
    // An empty text comes back for a day the library cannot write.
    return libraryJulianToDate(day_, style);
}

std::string DateTime::timeText() const {
    if (state_ == kUndefined)
        return "Undefined";
    int h, m, s;
    splitHms(seconds_, granularity_, h, m, s);
    // Day granularity has no time text, which is why dateTimeText then ends in ", " and setText
    // strips that comma.
    switch (granularity_) {
    case kGranularitySecond:
        return formatText("%2.2d:%2.2d:%2.2d", h, m, s);
    case kGranularityMinute:
        return formatText("%2.2d:%2.2d", h, m);
    case kGranularityHour:
        return formatText("%2.2d:00", h);
    default:
        return std::string();
    }
}

std::string DateTime::dateTimeText(int style) const {
    if (state_ == kUndefined)
        return "Undefined";
    return dateText(style) + ", " + timeText();
}

std::string DateTime::timeTextHHMM() const {
    // Unlike the other text methods, this answers an empty text for an undefined value; 13:45
    // prints as "1345" and midnight as "2400".
    if (state_ == kUndefined)
        return std::string();
    int h, m, s;
    splitHms(seconds_, granularity_, h, m, s);
    return formatText("%2.2d%2.2d", h, m);
}

std::int32_t DateTime::julian() const {
    // Undefined values answer kUndefinedJulian here, and -1 from secondsOfDay and minutesOfDay.
    return state_ == kUndefined ? kUndefinedJulian : day_;
}

int DateTime::secondsOfDay() const {
    return state_ == kUndefined ? -1 : seconds_;
}

int DateTime::minutesOfDay() const {
    return state_ == kUndefined ? -1 : seconds_ / 60;
}

int DateTime::getYearMonthDay(int &year, int &month, int &day) const {
    // The library answers 1 on success; any other answer, or an undefined value, sets all three
    // parts to -1, which year() and month() then return.
    if (state_ != kUndefined && libraryJulianToYmd(day_, year, month, day) == 1)
        return 0;
    year = month = day = -1;
    return -1;
}

int DateTime::year() const {
    int y, m, d;
    getYearMonthDay(y, m, d);
    return y;
}

int DateTime::month() const {
    int y, m, d;
    getYearMonthDay(y, m, d);
    return m;
}

int DateTime::getHourMinuteSecond(int &hours, int &minutes, int &seconds) const {
    // Unlike getYearMonthDay, the undefined case zeroes the parts; parts finer than the
    // granularity stay 0.
    if (state_ == kUndefined) {
        hours = minutes = seconds = 0;
        return -1;
    }
    splitHms(seconds_, granularity_, hours, minutes, seconds);
    return 0;
}

std::int64_t DateTime::units() const {
    if (state_ == kUndefined)
        return 0;
    const std::int64_t u = secondsPerUnit();
    const std::int64_t base = granularity_ == kGranularitySecond ? kUnixEpochDay : 0;
    // At minute granularity, day 1 with 60 seconds counts 1441, and 24:00 of day 0 counts 1440,
    // which are the counts unitsToDaySeconds turns back into those pairs. At second granularity
    // the day counts from kUnixEpochDay, so that day at 0 seconds counts 0.
    return seconds_ / u + (kSecondsPerDay / u) * (static_cast<std::int64_t>(day_) - base);
}

DateTime &DateTime::operator=(const DateTime &other) {
    if (this == &other)
        return *this;
    day_ = other.day_;
    seconds_ = other.seconds_;
    state_ = other.state_;
    // Only a defined value from a finer granularity is truncated, since larger codes are coarser:
    // 13:45 copied into an hour value becomes 13:00. Date only and undefined values are copied as
    // they are.
    if (other.state_ == kDefined && other.granularity_ < granularity_) {
        const int u = secondsPerUnit();
        seconds_ -= seconds_ % u;
        // Truncating 00:30 to the hour leaves the start of the same day: a date only value,
        // which stays on its day and equals 24:00 of the day before.
        if (seconds_ == 0)
            state_ = kDateOnly;
    }
    return *this;
}

// Adds without checking the state. 23:30 of day 5 plus 60 minutes gives day 5 with 88200 seconds,
// normalised to 00:30 of day 6. A date only value that gains seconds becomes defined.
DateTime &DateTime::operator+=(std::int64_t units) {
    std::int64_t d = 0;
    std::int64_t s = 0;
    unitsToDaySeconds(units, granularity_, d, s);
    storeNormalized(day_ + d, seconds_ + s);
    return *this;
}

DateTime operator+(const DateTime &value, std::int64_t units) {
    DateTime out(value.granularity());
    // An undefined operand gives an undefined result of its granularity. A date only day 5 plus 60
    // minutes calls set(5, 0, 3600) and gives 01:00 of day 5, one hour after the 24:00 of day 4
    // that it stands for.
    if (!value.isDefined())
        return out;
    std::int64_t d = 0;
    std::int64_t s = 0;
    DateTime::unitsToDaySeconds(units, value.granularity(), d, s);
    // Both seconds counts lie within a day, so their sum fits the int that set() takes.
    out.set(toInt32(value.storedDay() + d), 0, static_cast<int>(value.storedSeconds() + s));
    return out;
}

DateTime operator+(std::int64_t units, const DateTime &value) {
    return value + units;
}

DateTime operator-(const DateTime &value, std::int64_t units) {
    DateTime out(value.granularity());
    if (!value.isDefined())
        return out;
    std::int64_t d = 0;
    std::int64_t s = 0;
    DateTime::unitsToDaySeconds(units, value.granularity(), d, s);
    // 120 minutes before 01:00 of day 5 passes set(5, 0, -3600), which borrows a day to reach
    // 23:00 of day 4.
    out.set(toInt32(value.storedDay() - d), 0, static_cast<int>(value.storedSeconds() - s));
    return out;
}

TimeSpan operator-(const DateTime &a, const DateTime &b) {
    // The span takes the finer granularity. 13:00 of day 5 minus 14:00 of day 4 sets 1 day and
    // -3600 seconds, normalised to 0 days and 82800 seconds. If either operand is undefined, the
    // span is undefined.
    TimeSpan span(a.granularity_ < b.granularity_ ? a.granularity_ : b.granularity_);
    if (a.state_ != DateTime::kUndefined && b.state_ != DateTime::kUndefined)
        span.set(static_cast<std::int64_t>(a.day_) - b.day_, 0,
                 static_cast<std::int64_t>(a.seconds_) - b.seconds_);
    return span;
}

int compareDateTimes(const DateTime &a, const DateTime &b) {
    // When only one value is undefined, it is compared by its stored fields like any other.
    if (a.state_ == DateTime::kUndefined && b.state_ == DateTime::kUndefined)
        return 0;
    DateTime x(a);
    DateTime y(b);
    // Copies are normalised whenever either value is date only, so below day granularity a date
    // only day 5 becomes 24:00 of day 4 and equals a defined 24:00 of day 4.
    if (a.state_ == DateTime::kDateOnly || b.state_ == DateTime::kDateOnly) {
        x.normalize();
        y.normalize();
    }
    if (x.day_ != y.day_)
        return x.day_ < y.day_ ? -1 : 1;
    std::int64_t sx = x.seconds_;
    std::int64_t sy = y.seconds_;
    // Different granularities compare in units of the coarser one: 13:45 at minute granularity and
    // 13:00 at hour granularity both give 13 and are equal.
    if (x.granularity_ != y.granularity_) {
        const std::int64_t u =
            secondsPerUnit(x.granularity_ > y.granularity_ ? x.granularity_ : y.granularity_);
        sx /= u;
        sy /= u;
    }
    return sx < sy ? -1 : (sx > sy ? 1 : 0);
}

std::ostream &operator<<(std::ostream &os, const DateTime &value) {
    if (!value.isDefined())
        return os << "Undefined";
    os << value.dateText(kDateStyleDayMonthYear);
    // Day granularity prints the date alone. Finer granularities add the time after a comma and
    // two blanks, unlike the single blank of dateTimeText.
    if (value.granularity() < kGranularityDay)
        os << ",  " << value.timeText();
    return os;
}

// ---- TimeSpan ----

TimeSpan::TimeSpan(int granularity) : granularity_(granularity) {}

void TimeSpan::normalize() {
    std::int64_t days = days_;
    std::int64_t seconds = seconds_;
    int unusedState = 1;
    // A span has no date only state: the state passed is a dummy and mayBeDateOnly is false, so
    // only the days and seconds move.
    normalizePair(days, seconds, granularity_, unusedState, false);
    days_ = toInt32(days);
    seconds_ = toInt32(seconds);
}

void TimeSpan::set(std::int64_t days, std::int64_t minutes, std::int64_t seconds) {
    std::int64_t d = days;
    // Minutes fold into seconds, so set(0, 90, 0) holds 5400 seconds. Under the 24:00 convention,
    // set(2, 0, 0) at minute granularity holds 1 day and 86400 seconds, which still counts 2880
    // units.
    std::int64_t s = seconds + 60 * minutes;
    int unusedState = 1;
    normalizePair(d, s, granularity_, unusedState, false);
    days_ = toInt32(d);
    seconds_ = toInt32(s);
    state_ = 1;
}

void TimeSpan::setUndefined() {
    state_ = 0;
    days_ = 0;
    seconds_ = 0;
}

std::int32_t TimeSpan::days() const {
    return state_ == 0 ? INT32_MIN : days_;
}

std::int32_t TimeSpan::seconds() const {
    return state_ == 0 ? INT32_MIN : seconds_;
}

int TimeSpan::getHourMinuteSecond(int &hours, int &minutes, int &seconds) const {
    hours = minutes = seconds = 0;
    if (state_ == 0)
        return -1;
    const std::int64_t total = kSecondsPerDay * days_ + seconds_;
    const std::int64_t size = total < 0 ? -total : total;
    std::int64_t h = size / 3600;
    std::int64_t m = (size % 3600) / 60;
    std::int64_t s = size % 60;
    // The sign goes on the first nonzero part so that it survives printing: -90 minutes gives -1,
    // 30 and 0, and -30 minutes gives 0, -30 and 0.
    if (total < 0) {
        if (h != 0)
            h = -h;
        else if (m != 0)
            m = -m;
        else
            s = -s;
    }
    showByGranularity(granularity_, h, m, s, hours, minutes, seconds);
    return 0;
}

std::string TimeSpan::text() const {
    if (state_ == 0)
        return "Undefined";
    int h, m, s;
    getHourMinuteSecond(h, m, s);
    switch (granularity_) {
    case kGranularityDay:
        // Day granularity prints only the stored day count.
        return formatText("%d", days_);
    case kGranularityHour:
        return formatText("%1.1d:00", h);
    case kGranularityMinute:
        // A negative part below the hours needs its sign written out, since %d of 0 has none: -30
        // minutes prints as "-0:30".
        if (h == 0 && m < 0)
            return formatText("-%1.1d:%2.2d", 0, -m);
        return formatText("%1.1d:%2.2d", h, m);
    default:
        if (h == 0 && m < 0)
            return formatText("-%1.1d:%2.2d:%2.2d", 0, -m, s);
        if (h == 0 && m == 0 && s < 0)
            return formatText("-%1.1d:%2.2d:%2.2d", 0, 0, -s);
        return formatText("%1.1d:%2.2d:%2.2d", h, m, s);
    }
}

std::int64_t TimeSpan::units() const {
    if (state_ == 0)
        return 0;
    const std::int64_t u = secondsPerUnit(granularity_);
    // At minute granularity, 1 day and 120 seconds count 1440 + 2 = 1442.
    return static_cast<std::int64_t>(days_) * (kSecondsPerDay / u) + seconds_ / u;
}

TimeSpan &TimeSpan::operator=(const TimeSpan &other) {
    if (this == &other)
        return *this;
    days_ = other.days_;
    seconds_ = other.seconds_;
    state_ = other.state_;
    // As with DateTime assignment, a defined span from a finer granularity is cut to this span's
    // unit, and this span keeps its own granularity.
    if (other.state_ == 1 && other.granularity_ < granularity_) {
        const int u = secondsPerUnit(granularity_);
        seconds_ -= seconds_ % u;
    }
    return *this;
}


namespace {

// The day of the month that a date text names, by the parser's rules: the field after the first
// separator of a numeric date; else the digits left once the year (the trailing digits) is
// taken off, 1 when there are none. -1 when no such number can be read.
int namedDay(const std::string &text) {
    std::string s = text;
    // Control characters become blanks, so trailing ones are dropped with the blanks and the
    // trailing year digits can be found.
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    std::string field;
    const std::size_t separator = s.find_first_of("/-");
    if (separator != std::string::npos) {
        const std::size_t next = s.find_first_of("/-", separator + 1);
        // "01/05/24" gives the field "05", which is day 5.
        field = s.substr(separator + 1, next == std::string::npos ? std::string::npos
                                                                  : next - separator - 1);
    } else {
        std::size_t end = s.size();
        // "5 January 2024" drops the year 2024 and keeps the digit 5; "January 2024" leaves no
        // digits and names day 1.
        while (end > 0 && std::isdigit(static_cast<unsigned char>(s[end - 1])))
            --end;
        for (std::size_t i = 0; i < end; ++i)
            if (std::isdigit(static_cast<unsigned char>(s[i])))
                field += s[i];
        if (field.empty())
            return 1;
    }
    int day = 0;
    bool digits = false;
    for (char c : field) {
        if (c == ' ')
            continue;
        // Blanks inside the field are skipped. A letter, or a further digit once the count has
        // passed 100, reads as -1, so "05-Jan-24" names no day.
        if (!std::isdigit(static_cast<unsigned char>(c)) || day > 100)
            return -1;
        day = day * 10 + (c - '0');
        digits = true;
    }
    return digits ? day : -1;
}

} // namespace

bool isCalendarDate(const std::string &text) {
    std::int32_t julian = 0;
    if (libraryDateToJulian(text, julian) != 0)
        return false;
    int year = 0, month = 0, day = 0;
    if (libraryJulianToYmd(julian, year, month, day) != 1)
        return false;
    // "31 February 2026" parses to 3 March, whose day 3 differs from the named 31, so it is not a
    // calendar date.
    return namedDay(text) == day;
}

} // namespace tal
