/*
 * Holds a project's compute window (start, end and interval in minutes), reads and writes it as a
 * keyword-block control file, and checks whether the window can be computed. Each setter stores
 * its value and then calls changed, which marks the model and compute dirty and tells each
 * ControlObserver listener. readControlFile first collects the start and end lines and sets each
 * end only after the whole block is read, through applyWindowEnd, which checks the time, date and
 * year text before trusting the DateTime parser. stepCount, validate and memoryFor all derive from
 * the window, and memoryFor weighs the step count against plannableMemory, which setMemoryCeiling
 * can lower.
 */
#include "tal/project/ControlManager.h"

#include "platform/text/Text.h"
#include "tal/core/EndLine.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tal {

namespace {

// The codes changed uses to pick the observer call; any value other than these two start and end
// codes reaches intervalChanged.
enum { kStartChanged = 4, kEndChanged = 5, kIntervalChanged = 6 };

using plat::text::lower;

// Whether a text is a time of day as the file writes it: hours and minutes (seconds may
// follow), each in its range, 24:00 for the midnight that ends a day. The time parser takes
// "-1:00" or "25:10" and moves the day; a window read that way is not the one the file names.
bool isClockTime(const std::string &text) {
    std::string time = plat::text::trim(text);
    // Four digits alone are hours and minutes too.
    if (time.size() == 4 && std::all_of(time.begin(), time.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        time.insert(2, ":");
    // fields holds hours, minutes and seconds, and count (the colons seen so far) indexes the
    // field being filled: "9:05" ends with fields {9,5,0} and count 1.
    int fields[3] = {0, 0, 0};
    int count = 0;
    std::size_t digits = 0;
    for (char c : time) {
        if (c == ':') {
            // An empty field ("9::05", ":30") or a third colon is refused.
            if (digits == 0 || ++count > 2)
                return false;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && digits < 2) {
            // At most two digits per field, so "123:00" fails at its third digit.
            fields[count] = fields[count] * 10 + (c - '0');
            ++digits;
        } else {
            // A sign, a letter, an inner blank or a third digit lands here, which is how "-1:00"
            // is refused.
            return false;
        }
    }
    // A trailing colon ("9:") or a lone number without any colon ("9") is refused.
    if (digits == 0 || count == 0)
        return false;
    if (fields[1] > 59 || fields[2] > 59)
        return false;
    // Hour 24 passes only as 24:00 or 24:00:00, so "24:01" is refused.
    return fields[0] < 24 || (fields[0] == 24 && fields[1] == 0 && fields[2] == 0);
}

// Whether the year a date names is the year it was read as: four digits are taken as they
// stand ("0001" is not 2001); a shorter year is the parser's to complete.
bool isYearAsWritten(const std::string &text, const DateTime &read) {
    const std::string date = plat::text::trim(text);
    // Walks back over the trailing digits: for "01Jan0001" the year text is "0001", which is
    // compared as 1 with the year read.
    std::size_t begin = date.size();
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(date[begin - 1])))
        --begin;
    const std::string year = date.substr(begin);
    // Years of fewer than four digits pass unchecked, and so does a date that ends in no digit,
    // since its year text is empty.
    if (year.size() < 4)
        return true;
    return std::atoi(year.c_str()) == read.year();
}

// A whole number of minutes, its digits alone or followed by the word minutes; -1 otherwise.
int wholeMinutes(const std::string &text) {
    const std::string value = plat::text::trim(text);
    std::size_t digits = 0;
    while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits])))
        ++digits;
    // Ten or more digits could overflow atoi, so they are refused; nine digits stay below INT_MAX.
    if (digits == 0 || digits > 9)
        return -1;
    // The rest, trimmed and lowered, must be empty or a minute unit: "15 Minutes" gives 15, and
    // "15.5" fails because ".5" is no unit.
    const std::string unit = lower(plat::text::trim(value.substr(digits)));
    if (!unit.empty() && unit != "min" && unit != "minute" && unit != "minutes")
        return -1;
    return std::atoi(value.substr(0, digits).c_str());
}

} // namespace

ControlManager::ControlManager(const std::string &name) : ProjectComponent(name) {}

// Copies the window, interval and display flag; the base copy handles the rest.
ControlManager::ControlManager(const ControlManager &other)
    : ProjectComponent(other), start_(other.start_), end_(other.end_),
      interval_(other.interval_), showIntervalInHours_(other.showIntervalInHours_) {}

int ControlManager::setUnitSystem(int) {
    return 0;
}

void ControlManager::changed(int which) {
    // Every call dirties both the saved model and any compute result, even when the value did not
    // change; the dynamic_cast skips listeners that are not ControlObservers.
    setModelDirty(1);
    setComputeDirty(1);
    for (ComponentObserver *listener : listeners()) {
        auto *observer = dynamic_cast<ControlObserver *>(listener);
        if (!observer)
            continue;
        if (which == kStartChanged)
            observer->startChanged(start_);
        else if (which == kEndChanged)
            observer->endChanged(end_);
        else
            observer->intervalChanged(interval_);
    }
}

void ControlManager::setStart(const DateTime &start) {
    start_ = start;
    // The stored start is forced to minute granularity, whatever granularity the caller's value
    // had.
    start_.setGranularity(kGranularityMinute);
    changed(kStartChanged);
}

int ControlManager::setStartDate(const std::string &date) {
    // Listeners are told even when setDate fails; the status comes back after they ran.
    int status = start_.setDate(date);
    changed(kStartChanged);
    return status;
}

int ControlManager::setStartTime(const std::string &time) {
    int status = start_.setTime(time);
    changed(kStartChanged);
    return status;
}

void ControlManager::setEnd(const DateTime &end) {
    end_ = end;
    end_.setGranularity(kGranularityMinute);
    changed(kEndChanged);
}

int ControlManager::setEndDate(const std::string &date) {
    int status = end_.setDate(date);
    changed(kEndChanged);
    return status;
}

int ControlManager::setEndTime(const std::string &time) {
    int status = end_.setTime(time);
    changed(kEndChanged);
    return status;
}

void ControlManager::setTimeInterval(int minutes) {
    interval_ = minutes;
    changed(kIntervalChanged);
}

int ControlManager::numberOfIntervals() const {
    // The cast cuts counts above INT_MAX; memoryFor judges that case from stepCount.
    return static_cast<int>(stepCount());
}

long long ControlManager::stepCount() const {
    if (interval_ <= 0 || !start_.isDefined() || !end_.isDefined())
        return -1;
    // The day difference is widened to long long before it is multiplied by 1440, so long windows
    // do not overflow an int.
    long long minutes = (static_cast<long long>(end_.julian()) - start_.julian()) * 1440LL +
                        (end_.secondsOfDay() - start_.secondsOfDay()) / 60;
    // Both ends are counted: 1 Jan 00:00 to 2 Jan 00:00 at 60 minutes gives 1440/60 + 1 = 25
    // steps.
    return minutes / interval_ + 1;
}

namespace {
// 0 means no ceiling; setMemoryCeiling turns negatives into 0.
long long g_memoryCeiling = 0;
} // namespace

long double plannableMemory() {
    const long long pages = ::sysconf(_SC_PHYS_PAGES);
    const long long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 for an unknown value, and memory then stays 0.
    long double memory = pages > 0 && pageSize > 0 ? static_cast<long double>(pages) * pageSize : 0;
    // The ceiling wins when it is smaller than physical memory or when physical memory is unknown.
    if (g_memoryCeiling > 0 && (memory <= 0 || g_memoryCeiling < memory))
        memory = static_cast<long double>(g_memoryCeiling);
    return memory;
}

void setMemoryCeiling(long long bytes) { g_memoryCeiling = std::max(bytes, 0LL); }

ControlManager::WindowMemory ControlManager::memoryFor(long long series) const {
    WindowMemory m;
    m.steps = stepCount();
    // Without a countable window, needed and available stay 0 and fits stays true.
    if (m.steps <= 0)
        return m;
    // Series below 1 count as 1; 35041 steps × 4 series × 8 bytes = 1,121,312 bytes, which
    // neededMegabytes gives as 1.
    m.needed = static_cast<long double>(m.steps) * static_cast<long double>(std::max(series, 1LL)) *
               sizeof(double);
    m.available = plannableMemory();
    // Without a known memory size only the count is judged.
    m.fits = m.steps <= INT_MAX && (m.available <= 0 || m.needed < m.available);
    return m;
}

int ControlManager::validate() const {
    // Faults are tested in this order and only the first one is posted.
    const char *fault = nullptr;
    if (interval_ <= 0) {
        fault = "Time interval is not valid";
    } else if (start_.isDefined() && end_.isDefined() && start_ > end_) {
        fault = "Start time is after End time";
    } else {
        // An undefined end gives -1 ("not valid") and start equal to end gives 1; 00:00 to 01:10
        // at 15 minutes gives 70/15 + 1 = 5 steps, but start + 60 minutes is not the end, so that
        // window has partial intervals.
        int n = numberOfIntervals();
        if (n < 1)
            fault = "Time window is not valid";
        else if (n == 1)
            fault = "Time window contains no intervals";
        else if (start_ + static_cast<std::int64_t>(n - 1) * interval_ != end_)
            fault = "Time window contains partial intervals";
    }
    if (!fault)
        return 0;
    postMessage(fault, kSeverityError, kMessageList);
    return -1;
}

int ControlManager::writeFile(const std::string &path, const std::string &) {
    // A dirty model is touched before its last-modified lines are written.
    if (isModelDirty())
        touch();
    std::ostringstream out;
    out << "Control: " << name();
    endLine(out);
    if (!description().empty()) {
        out << "     Description: " << description();
        endLine(out);
    }
    if (lastModified().isDefined()) {
        out << "     Last Modified Date: " << lastModified().dateText(kDateStyleDayMonthYear);
        endLine(out);
        out << "     Last Modified Time: " << lastModified().timeText();
        endLine(out);
    }
    if (start_.isDefined()) {
        out << "     Start Date: " << start_.dateText(kDateStyleDayMonthYear);
        endLine(out);
        out << "     Start Time: " << start_.timeText();
        endLine(out);
    }
    if (end_.isDefined()) {
        out << "     End Date: " << end_.dateText(kDateStyleDayMonthYear);
        endLine(out);
        out << "     End Time: " << end_.timeText();
        endLine(out);
    }
    // INT_MIN marks an interval that was never set, while a refused interval stored as 0 is still
    // written.
    if (interval_ != INT_MIN) {
        out << "     Time Interval: " << interval_;
        endLine(out);
    }
    if (showIntervalInHours_ == 1) {
        out << "     Show interval in hours: Yes";
        endLine(out);
    }
    out << "End:";
    endLine(out);
    // The stream is checked before replaceFile, so a failed format leaves the old file in place.
    if (!out) {
        postMessage1("Error during write to file %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    if (!replaceFile(path, out.str())) {
        postMessage1("Cannot write to file %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    // The model stays dirty after either failure above.
    setModelDirty(0);
    return 0;
}

namespace {

// The date and time lines of one end of the window, as the file gives them.
struct WindowEnd {
    // These point into the KeywordList of readControlFile and are valid only while it lives.
    const std::string *date = nullptr;
    const std::string *time = nullptr;
};

// Sets one end of the window from its lines. A date that is missing, unreadable or not a day of
// the calendar leaves that end unset (the window is then refused when it is validated), rather
// than a day the file never named.
void applyWindowEnd(ControlManager &control, const WindowEnd &lines, const char *which,
                    void (ControlManager::*set)(const DateTime &)) {
    // The setter runs in every case, so each end is replaced and its listeners told, even when the
    // file gave no line for it.
    DateTime value(kGranularityMinute);
    // The checks come in order: date present, calendar text, parse, year as written, then the time
    // if given; without a time line the value keeps the time of day setDate left.
    if (!lines.date) {
        // A window never given is left unset without a word; a time without its date is
        // named, as it cannot be placed.
        if (lines.time)
            postMessage2("Control specifications %s have no %s date", control.name(), which,
                         kSeverityError, kMessageList);
    } else if (!isCalendarDate(*lines.date) || value.setDate(*lines.date) != 0 ||
               !isYearAsWritten(*lines.date, value)) {
        postMessage(formatMessage("Control specifications %s: %s date is not a valid date: %s",
                                  {control.name(), which, *lines.date}),
                    kSeverityError, kMessageList);
        // An end that fails a check is made undefined, so validate later refuses the window as not
        // valid.
        value.setUndefined();
    } else if (lines.time && (!isClockTime(*lines.time) || value.setTime(*lines.time) != 0)) {
        postMessage(formatMessage("Control specifications %s: %s time is not a valid time: %s",
                                  {control.name(), which, *lines.time}),
                    kSeverityError, kMessageList);
        value.setUndefined();
    }
    (control.*set)(value);
}

} // namespace

int readControlFile(const std::string &path, ControlManager &control) {
    // A missing file passes this check and then fails at the open below, with its own message.
    if (fileState(path) != FileState::Missing && ::access(path.c_str(), R_OK | W_OK) != 0) {
        postMessage1("Control file, %s, does not have read and write permission", path,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    std::ifstream in(path);
    if (!in) {
        postMessage1("Cannot open control file: %s\n", path, kSeverityError, kMessageList);
        return -1;
    }
    KeywordList block;
    if (readKeywordBlock(in, block) <= 0 || block.front().key != "control") {
        postMessage1("Invalid control file: %s\n", path, kSeverityError, kMessageList);
        return -1;
    }
    WindowEnd start, end;
    // Snapshot and state keys are marked used and otherwise dropped, so they raise no warning.
    static const char *const kIgnored[] = {"usesnapshot",   "snapshotdate",  "snapshottime",
                                           "snapshotrunid", "savebasinstate", "savestatedate",
                                           "savestatetime", "statedescription"};
    // Index 0 is the control header line, checked above.
    for (std::size_t i = 1; i < block.size(); ++i) {
        KeywordLine &line = block[i];
        const std::string &key = line.key;
        // Every line counts as used unless the last branch clears it.
        line.used = 1;
        if (key == "description") {
            control.setDescription(line.value);
        } else if (key == "lastmodifieddate") {
            control.setLastModifiedDate(line.value);
        } else if (key == "lastmodifiedtime") {
            control.setLastModifiedTime(line.value);
        } else if (key == "startdate") {
            start.date = &line.value;
        } else if (key == "starttime") {
            start.time = &line.value;
        } else if (key == "enddate") {
            end.date = &line.value;
        } else if (key == "endtime") {
            end.time = &line.value;
        } else if (key == "timeinterval") {
            // "15.5" is not 15: an interval that is not a whole number of minutes is refused
            // and left unset, so that the window is not computed at another step.
            const int minutes = wholeMinutes(line.value);
            if (minutes < 0)
                postMessage2("Control specifications %s: time interval is not a whole number "
                             "of minutes: %s",
                             control.name(), line.value, kSeverityError, kMessageList);
            // A refused interval becomes 0, which validate reports as not valid.
            control.setTimeInterval(minutes < 0 ? 0 : minutes);
        } else if (key == "showintervalinhours") {
            // Any value that contains "yes" in any case sets the flag, for example "Yes" or "yes
            // please".
            control.setShowIntervalInHours(lower(line.value).find("yes") != std::string::npos);
        } else if (key == "end" || std::find_if(std::begin(kIgnored), std::end(kIgnored),
                                                [&](const char *k) { return key == k; }) !=
                                       std::end(kIgnored)) {
            // taken without effect
        } else {
            line.used = 0;
            postMessage2("\nUnrecognized Control Data Parameter:  %s:  %s\n", key, line.value,
                         kSeverityWarning, kMessageList);
        }
    }
    // The ends are applied after the loop, so a date and its time may come in either order; for a
    // repeated key the later line wins.
    applyWindowEnd(control, start, "start", &ControlManager::setStart);
    applyWindowEnd(control, end, "end", &ControlManager::setEnd);
    // The setters above marked the model dirty; a fresh read leaves it clean, while the compute
    // stays dirty.
    control.setModelDirty(0);
    control.setComputeDirty(1);
    return 0;
}

} // namespace tal
