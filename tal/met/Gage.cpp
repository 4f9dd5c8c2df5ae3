// Gage: settings that keep the record's pathname in step, stored windows, the gage block.
#include "tal/met/Gage.h"

#include "tal/core/EndLine.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace tal {

namespace {

// The cast to unsigned char keeps characters above 127 valid for toupper and tolower.
std::string folded(std::string text, bool toUpper) {
    for (char &c : text)
        c = static_cast<char>(toUpper ? std::toupper(static_cast<unsigned char>(c))
                                      : std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only spaces and tabs are trimmed; "  AB \t" gives "AB", and an all-blank text gives "".
std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The six parts of a pathname "/A/B/C/D/E/F/"; false when it has not six.
bool splitParts(const std::string &pathname, std::string parts[6]) {
    if (pathname.empty() || pathname.front() != '/')
        return false;
    // Each part is trimmed, and anything after the sixth slash is ignored; "/A/B/C/D/E/F/" gives A
    // through F, while "/A/B/" gives false.
    std::size_t at = 1;
    for (int i = 0; i < 6; ++i) {
        const std::size_t slash = pathname.find('/', at);
        if (slash == std::string::npos)
            return false;
        parts[i] = trimmed(pathname.substr(at, slash - at));
        at = slash + 1;
    }
    return true;
}

// The date and time are joined by a comma and two spaces, the form written for Start Time and End
// Time.
std::string windowText(const DateTime &time) {
    return time.dateText(kDateStyleDayMonthYear) + ",  " + time.timeText();
}

} // namespace

std::string gageTypeName(int type) {
    switch (type) {
    case kFlowGage:
        return "Flow";
    case kPrecipitationGage:
        return "Precipitation";
    default:
        return "Unknown";
    }
}

// The match ignores case but not surrounding blanks, and 0 means neither type.
int gageTypeFromText(const std::string &text) {
    const std::string lower = folded(text, false);
    if (lower == "flow")
        return kFlowGage;
    if (lower == "precipitation")
        return kPrecipitationGage;
    return 0;
}

// ---- observers ----

GageObserver::GageObserver(Gage *gage) : gage_(gage) {
    // An observer made without a gage is never registered.
    if (gage_)
        gage_->addObserver(this);
}

GageObserver::~GageObserver() {
    // A gage that is destroyed first has already set gage_ to null, so no removal is tried on it.
    if (gage_)
        gage_->removeObserver(this);
}

// The same observer may be added twice, and removeObserver then takes away only its last entry.
void Gage::addObserver(GageObserver *observer) { observers_.push_back(observer); }

void Gage::removeObserver(GageObserver *observer) {
    // From the end: the thousands of subbasins that follow one gage go in reverse order.
    const auto it = std::find(observers_.rbegin(), observers_.rend(), observer);
    // std::next(it).base() turns the reverse iterator into a forward one at the same element.
    if (it != observers_.rend())
        observers_.erase(std::next(it).base());
}

// Every notice marks the gage modified. It walks a copy of the list, so observers may add or
// remove themselves while being told.
template <class F> void Gage::tell(F notice) {
    modified_ = 1;
    const auto observers = observers_;
    for (GageObserver *observer : observers)
        notice(*observer);
}

// ---- making ----

Gage::Gage(const std::string &name, int type) : name_(name), type_(type) {
    // A new gage's pathname has its name as part B and GAGE as part F. Only flow gages get a part
    // C here; precipitation gages get one from setPrecipitationType or storeData.
    record_.setPartB(name);
    if (type == kFlowGage)
        record_.setPartC("FLOW");
    record_.setPartF("GAGE");
}

Gage::~Gage() {
    // Clearing each observer's gage pointer keeps observer destructors from reaching a gage that
    // no longer exists.
    for (GageObserver *observer : observers_)
        observer->gage_ = nullptr;
}

// ---- settings ----

void Gage::setName(const std::string &name) {
    // Observers still see the old name.
    const auto observers = observers_;
    for (GageObserver *observer : observers)
        observer->nameChanged(name);
    // The name and part B change together, and modified_ is set here because this path does not go
    // through tell.
    name_ = name;
    record_.setPartB(name);
    modified_ = 1;
}

void Gage::setDescription(const std::string &text) {
    description_ = text;
    tell([&](GageObserver &o) { o.descriptionChanged(text); });
}

int Gage::setAngle(DmsAngle &angle, const std::string &packed) {
    // Any integer is an angle, -1 (minus one second) included; only a text without one is
    // refused.
    const std::string text = trimmed(packed);
    char *end = nullptr;
    // Characters after the leading integer are ignored, so "3512xyz" stores 3512.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return -1;
    angle.setPacked(static_cast<int>(value));
    // Observers always receive both coordinates, even when only one changed.
    tell([&](GageObserver &o) { o.locationChanged(latitude_, longitude_); });
    return 0;
}

int Gage::setLatitude(const std::string &packed) { return setAngle(latitude_, packed); }
int Gage::setLongitude(const std::string &packed) { return setAngle(longitude_, packed); }

void Gage::setLatitude(const DmsAngle &angle) {
    latitude_ = angle;
    tell([&](GageObserver &o) { o.locationChanged(latitude_, longitude_); });
}

void Gage::setLongitude(const DmsAngle &angle) {
    longitude_ = angle;
    tell([&](GageObserver &o) { o.locationChanged(latitude_, longitude_); });
}

void Gage::setUnits(const std::string &text) {
    // The units text also becomes the record's units label.
    units_ = text;
    record_.setUnitsLabel(text);
}

// Returns -1 when units are already set and -2 when the record's system is neither English nor
// metric. Flow gets CFS or M3/S, and anything else gets INCHES or MM.
int Gage::setDefaultUnits() {
    if (!units_.empty())
        return -1;
    const int system = record_.unitSystem();
    if (system != kUnitSystemEnglish && system != kUnitSystemMetric)
        return -2;
    const bool english = system == kUnitSystemEnglish;
    if (type_ == kFlowGage)
        units_ = english ? "CFS" : "M3/S";
    else
        units_ = english ? "INCHES" : "MM";
    return 0;
}

int Gage::openKstFile(const std::string &fileName) {
    const int result = record_.openFile(fileName, 0);
    if (result != 0)
        postMessage1("Cannot open KST file for gage %s", name_, kSeverityError, kMessageList);
    // Observers hear of the file even when opening it failed.
    tell([&](GageObserver &o) { o.kstFileChanged(fileName); });
    return result;
}

int Gage::setPathnameText(const std::string &pathname) {
    const int result = record_.setPathname(pathname);
    // Only a negative result warns. Observers are still given the pathname text as written.
    if (result < 0)
        postMessage1("%s is not a valid time-series pathname", pathname, kSeverityWarning,
                     kMessageNotice);
    tell([&](GageObserver &o) { o.pathnameChanged(pathname); });
    return result;
}

int Gage::setPathname(const std::string &parts) {
    // Observers get the pathname the record built from the parts, not the input text.
    const int result = record_.setPathnameParts(parts);
    const std::string pathname = record_.pathname();
    if (result < 0)
        postMessage1("%s is not a valid time-series pathname", pathname, kSeverityWarning,
                     kMessageNotice);
    tell([&](GageObserver &o) { o.pathnameChanged(pathname); });
    return result;
}

void Gage::setPartF(const std::string &part) {
    record_.setPartF(part);
    const std::string pathname = record_.pathname();
    tell([&](GageObserver &o) { o.pathnameChanged(pathname); });
}

void Gage::setPrecipitationType(int type) {
    precipType_ = type;
    // An existing part C is kept. A blank one is filled only for the incremental and cumulative
    // types.
    if (trimmed(record_.partC()).empty()) {
        if (type == kPrecipIncremental)
            record_.setPartC("PRECIP-INC");
        else if (type == kPrecipCumulative)
            record_.setPartC("PRECIP-CUM");
    }
    tell([&](GageObserver &o) { o.precipitationTypeChanged(type); });
}

void Gage::setPrecipitationType(const std::string &text) {
    const std::string lower = folded(trimmed(text), false);
    if (lower == "incremental")
        setPrecipitationType(kPrecipIncremental);
    else if (lower == "cumulative")
        setPrecipitationType(kPrecipCumulative);
    else
        tell([&](GageObserver &o) { o.precipitationTypeChanged(precipType_); });
}

void Gage::setLocalToProject(int flag) {
    local_ = flag;
    // Only a flag of exactly 1 opens the project's default file, but any nonzero flag is written
    // as YES.
    if (flag == 1)
        openKstFile(QorDataManager::defaultFileName());
    tell([&](GageObserver &o) { o.localToProjectChanged(flag); });
}

void Gage::setLocalToProject(const std::string &text) {
    const std::string upper = folded(trimmed(text), true);
    if (upper == "YES")
        setLocalToProject(1);
    else if (upper == "NO")
        setLocalToProject(0);
    else
        tell([&](GageObserver &o) { o.localToProjectChanged(local_); });
}

void Gage::setTimeWindow(const DateTime &start, const DateTime &end, int interval) {
    record_.setStartTime(start);
    record_.setEndTime(end);
    record_.setInterval(interval);
    tell([&](GageObserver &o) { o.intervalChanged(interval); });
}

void Gage::addTimeWindow(const DateTime &start, const DateTime &end) {
    if (!start.isDefined() || !end.isDefined()) {
        postMessage1("Invalid time window for gage %s", name_, kSeverityWarning, kMessageList);
        return;
    }
    // Latest start first; equal starts from the earliest end on; a pair already there is kept
    // once.
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        // With a window from the 1st to the 5th already stored, one from the 1st to the 3rd goes
        // before it, and one starting on the 2nd goes before both.
        if (it->first < start || (start == it->first && end < it->second)) {
            windows_.insert(it, TimeWindow(start, end));
            return;
        }
        if (start == it->first && end == it->second)
            return;
    }
    windows_.emplace_back(start, end);
}

// ---- data ----

int Gage::storeData(const DateTime &start, const DateTime &end, int interval,
                    PrecisionNumberArray &values) {
    // The window is set on the record and also kept for the gage block, before part C and the data
    // type label are rebuilt from the gage's type.
    setTimeWindow(start, end, interval);
    addTimeWindow(start, end);
    record_.setPartB(name_);
    if (type_ == kFlowGage) {
        record_.setPartC("FLOW");
        record_.setDataTypeLabel("INST-VAL");
    } else if (precipType_ == kPrecipCumulative) {
        record_.setPartC("PRECIP-CUM");
        record_.setDataTypeLabel("INST-CUM");
    } else if (precipType_ == kPrecipIncremental) {
        record_.setPartC("PRECIP-INC");
        record_.setDataTypeLabel("PER-CUM ");
    } else {
        // A precipitation gage with no type gets a blank part C and keeps its previous type label.
        record_.setPartC("");
    }
    if (trimmed(record_.partF()).empty())
        record_.setPartF("GAGE");
    record_.setUnitsLabel(units_);
    const int undefined = values.undefinedCount();
    if (undefined > 0)
        postMessage1("Gage record contains %s undefined values", std::to_string(undefined),
                     kSeverityNote, kMessageNotice);
    const int result = record_.storeNumbers(values, 1);
    // Units left empty are taken from the stored data block's label, trimmed.
    if (units_.empty())
        units_ = trimmed(record_.dataBlock().unitsLabel);
    return result;
}

int Gage::precipitationType() {
    if (precipType_ != kPrecipUnset)
        return precipType_;
    // When no type label is loaded yet, one retrieval reads the record and the window is reset
    // afterwards. Any other label leaves the type unset, so the lookup is tried again on the next
    // call.
    if (record_.dataBlock().typeLabel.empty()) {
        const double *values = nullptr;
        record_.retrieve(values, 0);
        record_.resetWindow();
    }
    const std::string &type = record_.dataBlock().typeLabel;
    if (type == "PER-CUM ")
        precipType_ = kPrecipIncremental;
    else if (type == "INST-CUM")
        precipType_ = kPrecipCumulative;
    return precipType_;
}

int Gage::interval() const {
    // A blank part E means the interval is undefined, whatever the record holds.
    if (trimmed(record_.partE()).empty())
        return kUndefinedGageInterval;
    return record_.interval();
}

int Gage::deleteLocalRecords() {
    TimeSeriesRecord probe;
    probe.openFile(QorDataManager::defaultFileName(), 0);
    std::string own[6];
    if (!splitParts(record_.pathname(), own))
        return 0;
    // Paths match when parts A, B, C, E and F agree, ignoring case; part D, the fourth, is not
    // compared. Only deletions that return 0 are counted.
    int deleted = 0;
    for (const std::string &path : probe.catalogue("*", "*", "*", "*", "*", "*")) {
        std::string parts[6];
        if (!splitParts(path, parts))
            continue;
        bool same = true;
        for (int i : {0, 1, 2, 4, 5})
            same = same && folded(parts[i], true) == folded(own[i], true);
        if (same && probe.deleteRecord(path) == 0)
            ++deleted;
    }
    return deleted;
}

// ---- the gage file ----

void Gage::write(std::ostream &os) {
    os << "Gage: " << name_;
    endLine(os);
    if (!description_.empty()) {
        os << "     Description: " << description_;
        endLine(os);
    }
    if (latitude_.isDefined()) {
        os << "     Latitude:  " << latitude_.packed();
        endLine(os);
    }
    if (longitude_.isDefined()) {
        os << "     Longitude: " << longitude_.packed();
        endLine(os);
    }
    os << "     Gage Type: " << gageTypeName(type_);
    endLine(os);
    // The precipitation type line is written only for precipitation gages whose type is set.
    if (type_ == kPrecipitationGage && precipType_ == kPrecipIncremental) {
        os << "     Precipitation Type: Incremental";
        endLine(os);
    } else if (type_ == kPrecipitationGage && precipType_ == kPrecipCumulative) {
        os << "     Precipitation Type: Cumulative";
        endLine(os);
    }
    if (!units_.empty()) {
        os << "     Units: " << units_;
        endLine(os);
    }
    os << "     Local to Project: " << (local_ ? "YES" : "NO");
    endLine(os);
    for (const TimeWindow &window : windows_) {
        os << "     Start Time: " << windowText(window.first);
        endLine(os);
        os << "     End Time: " << windowText(window.second);
        endLine(os);
    }
    // A KST file line appears only for gages that are not local to the project.
    if (!local_) {
        os << "     KST File: " << record_.fileName();
        endLine(os);
    }
    os << "     Pathname: " << record_.pathname();
    endLine(os);
    os << "End:";
    endLine(os);
    modified_ = 0;
}

void Gage::readKeywords(KeywordList &lines) {
    // The start carries over between lines, so each End Time pairs with the latest Start Time. An
    // End Time with no Start Time before it adds no window, only a warning.
    DateTime start(kGranularityMinute);
    for (KeywordLine &line : lines) {
        if (line.used)
            continue;
        const std::string &key = line.key;
        const std::string &value = line.value;
        if (key == "description") {
            setDescription(value);
        } else if (key == "latitude") {
            setLatitude(value);
        } else if (key == "longitude") {
            setLongitude(value);
        } else if (key == "precipitationtype") {
            setPrecipitationType(value);
        } else if (key == "units") {
            setUnits(value);
        } else if (key == "localtoproject") {
            setLocalToProject(value);
        } else if (key == "starttime") {
            start.setText(value);
        } else if (key == "endtime") {
            DateTime end(kGranularityMinute);
            end.setText(value);
            addTimeWindow(start, end);
        } else if (key == "kstfile") {
            openKstFile(value);
        } else if (key == "pathname") {
            setPathnameText(value);
        } else if (key == "kstpath") {
            setPathname(value);
        } else {
            // Unknown keys stay unmarked for other readers of the block.
            continue;
        }
        line.used = 1;
    }
    // Reading sets values through setters that mark the gage modified, so the flag is cleared once
    // all lines are taken.
    modified_ = 0;
}

} // namespace tal
