// GageManager: adding, finding and deleting gages, the gage window and the .gage file.
#include "tal/met/GageManager.h"

#include "tal/core/FileReplace.h"
#include "tal/core/Messages.h"
#include "tal/core/FilePaths.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/SeriesNames.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tal {

namespace {

// Function-local static pointer to the current manager; it is not owned, is set through
// setCurrentGageManager, and is cleared by the destructor of the manager it points to.
GageManager *&currentManager() {
    static GageManager *manager = nullptr;
    return manager;
}

// Gage names are matched ignoring case, so "Gage 1" and "GAGE 1" count as the same name. Sizes are
// compared first, so std::equal never reads past the end of b.
bool sameIgnoringCase(const std::string &a, const std::string &b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Listeners are told from a copy of the list, so one that adds or removes a listener during the
// notice does not disturb the loop. Only listeners that are GageManagerObserver get the call.
template <class F> void tellListeners(const std::vector<ComponentObserver *> &listeners, F f) {
    const auto copy = listeners;
    for (ComponentObserver *listener : copy)
        if (auto *told = dynamic_cast<GageManagerObserver *>(listener))
            f(*told);
}

} // namespace

GageManagerObserver::GageManagerObserver(GageManager *manager) : ComponentObserver(manager) {}

// start_ and end_ come from a default-built record. interval_ stays kUndefinedGageInterval unless
// the class-wide default interval is defined. The file is read last, after the window is set.
GageManager::GageManager(const ProjectComponent *project)
    : ProjectComponent(""), project_(project) {
    // The runs' window: the records' class-wide default window and interval.
    TimeSeriesRecord defaults;
    start_ = defaults.startTime();
    end_ = defaults.endTime();
    if (TimeSeriesBase::defaultInterval() != kUndefinedInterval)
        interval_ = TimeSeriesBase::defaultInterval();
    readFile();
}

// A changed gage set is written before the manager goes. The current-manager pointer is cleared
// only when it points here, so currentGageManager never returns a destroyed manager.
GageManager::~GageManager() {
    if (isModified())
        save();
    if (currentManager() == this)
        currentManager() = nullptr;
}

// ---- gages ----

GageList *GageManager::listOf(int type) {
    // Any type other than flow or precipitation gives null, and every caller checks for that.
    return type == kFlowGage ? &flow_ : type == kPrecipitationGage ? &precip_ : nullptr;
}

const GageList *GageManager::listOf(int type) const {
    return type == kFlowGage ? &flow_ : type == kPrecipitationGage ? &precip_ : nullptr;
}

// Looks only in the list of the given type, with a linear scan that returns the first name match
// ignoring case.
Gage *GageManager::findGage(const std::string &name, int type) const {
    const GageList *list = listOf(type);
    if (!list)
        return nullptr;
    for (const auto &gage : *list)
        if (sameIgnoringCase(gage->name(), name))
            return gage.get();
    return nullptr;
}

Gage *GageManager::addGage(const std::string &name, int type) {
    if (name.empty()) {
        postMessage("Cannot add a gage with no name", kSeverityError, kMessageNotice);
        return nullptr;
    }
    GageList *list = listOf(type);
    if (!list) {
        postMessage("Unknown gage type", kSeverityError, kMessageNotice);
        return nullptr;
    }
    // Duplicates are checked within one type only, so a flow gage and a precipitation gage may
    // share a name.
    if (findGage(name, type)) {
        if (type == kFlowGage)
            postMessage1("Cannot add flow gage %s. Name is already used", name, kSeverityError,
                         kMessageNotice);
        else
            postMessage1("Cannot add precipitation gage %s, name is already used.", name,
                         kSeverityError, kMessageNotice);
        return nullptr;
    }
    // The list owns the gage through a unique_ptr, so the returned pointer stays valid as the
    // vector grows, until deleteGage erases it.
    list->push_back(std::make_unique<Gage>(name, type));
    Gage *gage = list->back().get();
    modelDirty_ = 1;
    tellListeners(listeners(), [&](GageManagerObserver &o) { o.gageAdded(gage); });
    return gage;
}

// Records kept locally in the project's KST file are deleted first. Listeners are then told while
// the gage still exists, and only after that is it erased.
int GageManager::deleteGage(const std::string &name, int type) {
    Gage *gage = findGage(name, type);
    if (!gage) {
        postMessage1("Could not delete gage %s", name, kSeverityNote, kMessageNotice);
        return -1;
    }
    if (gage->localToProject())
        gage->deleteLocalRecords();
    tellListeners(listeners(), [&](GageManagerObserver &o) { o.gageDeleted(gage); });
    GageList *list = listOf(type);
    // find_if always succeeds here, because findGage found the gage in this same list.
    list->erase(std::find_if(list->begin(), list->end(),
                             [&](const auto &entry) { return entry.get() == gage; }));
    modelDirty_ = 1;
    return 0;
}

// Tries "Gage 1" up to "Gage 998" and returns the first unused name, ignoring case. If all are
// taken it returns an empty string.
std::string GageManager::uniqueGageName(int type) const {
    for (int n = 1; n <= 998; ++n) {
        const std::string name = "Gage " + std::to_string(n);
        if (!findGage(name, type))
            return name;
    }
    return "";
}

// ---- the window ----

void GageManager::windowChanged() {
    tellListeners(listeners(),
                  [&](GageManagerObserver &o) { o.timeWindowChanged(start_, end_, interval_); });
}

void GageManager::setStart(const DateTime &time) {
    start_ = time;
    windowChanged();
}

// Listeners are told even when parsing fails. The parse result is passed back to the caller.
int GageManager::setStartDate(const std::string &text) {
    const int result = start_.setDate(text);
    windowChanged();
    return result;
}

int GageManager::setStartTime(const std::string &text) {
    const int result = start_.setTime(text);
    windowChanged();
    return result;
}

void GageManager::setEnd(const DateTime &time) {
    end_ = time;
    windowChanged();
}

int GageManager::setEndDate(const std::string &text) {
    const int result = end_.setDate(text);
    windowChanged();
    return result;
}

int GageManager::setEndTime(const std::string &text) {
    const int result = end_.setTime(text);
    windowChanged();
    return result;
}

void GageManager::setTimeInterval(int minutes) {
    interval_ = minutes;
    windowChanged();
}

// Counts the points of the window, both ends included. For example, start 00:00, end 01:00 and
// interval 15 give 60/15+1 = 5. The division truncates, so an end of 01:10 also gives 5.
int GageManager::numberOfIntervals() const {
    if (interval_ <= 0 || !start_.isDefined() || !end_.isDefined())
        return -1;
    const std::int64_t minutes = end_.units() - start_.units();
    return static_cast<int>(minutes / interval_ + 1);
}

int GageManager::validateTimeWindow() const {
    auto fail = [](const char *text) {
        postMessage(text, kSeverityError, kMessageNotice);
        return -1;
    };
    if (interval_ <= 0)
        return fail("Time interval is not valid");
    if (end_ < start_)
        return fail("Start time is after End time");
    const int n = numberOfIntervals();
    if (n < 1)
        return fail("Time window is not valid");
    // n is 1 when start equals end, or when the span is shorter than one interval.
    if (n == 1)
        return fail("Time window contains no intervals");
    // The last point, start + (n-1)*interval, must land exactly on end. In the 01:10 example it
    // lands on 01:00, so the window has a partial interval.
    DateTime last = start_;
    last += static_cast<std::int64_t>(n - 1) * interval_;
    if (!(last == end_))
        return fail("Time window contains partial intervals");
    return 0;
}

// ---- the file ----

int GageManager::isModified() const {
    if (modelDirty_)
        return 1;
    for (const GageList *list : {&flow_, &precip_})
        for (const auto &gage : *list)
            if (gage->isModified())
                return 1;
    return 0;
}

// The file is the project name with ".gage", in the current project directory. Without a project,
// an empty name is used.
std::string GageManager::filePath() const {
    return joinPath(currentProjectDirectory(),
                    makeFileName(project_ ? project_->name() : "", ".gage"));
}

int GageManager::save() {
    if (!isModified())
        return 0;
    return writeFile(filePath());
}

// Flow gages are written first, then precipitation gages. The whole text is built in memory, and
// the file is touched only after the stream reports no error.
int GageManager::writeFile(const std::string &path) {
    if (!isModified())
        return 0;
    std::ostringstream out;
    for (const GageList *list : {&flow_, &precip_})
        for (const auto &gage : *list)
            gage->write(out);
    if (!out) {
        postMessage1("Error during write to file %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    // A file that exists but could not be read is never replaced. modelDirty_ stays set on
    // failure, so a later save tries again.
    if (path == unreadPath_ || !replaceFile(path, out.str())) {
        postMessage1("Cannot write to file %s", path, kSeverityError, kMessageNotice);
        modelDirty_ = 1;
        return -1;
    }
    modelDirty_ = 0;
    return 0;
}

int GageManager::readFile() {
    const std::string path = filePath();
    const FileState state = fileState(path);
    // A missing file is not an error, and the project simply starts with no gages.
    if (state == FileState::Missing)
        return 0;
    // The file needs both read and write access. Otherwise its path is remembered in unreadPath_,
    // which stops writeFile from overwriting it.
    if (state == FileState::Unreadable || ::access(path.c_str(), R_OK | W_OK) != 0) {
        postMessage1("Gage file, %s, does not have read and write permission", path,
                     kSeverityError, kMessageNotice);
        unreadPath_ = path;
        return -1;
    }
    std::ifstream in(path);
    if (!in)
        return 0;
    KeywordList block;
    // The first block must open with a "gage" keyword, or else the whole file is rejected.
    if (readKeywordBlock(in, block) <= 0 || block.front().key != "gage") {
        postMessage1("Invalid gage file: %s\n", path, kSeverityWarning, kMessageNotice);
        unreadPath_ = path;
        return -1;
    }
    // Each block is one gage. Only the name, type and end lines are marked used here, and the
    // other keywords are left for the gage's readKeywords. A block with no name is skipped without
    // a message.
    do {
        std::string name, typeText;
        int type = 0;
        for (KeywordLine &line : block) {
            if (line.key == "gage") {
                name = line.value;
                line.used = 1;
            } else if (line.key == "gagetype") {
                type = gageTypeFromText(line.value);
                typeText = line.value;
                line.used = 1;
            } else if (line.key == "end") {
                line.used = 1;
            }
        }
        // A gage the file holds but the project cannot take is named, with what is used.
        if (!name.empty() && type == 0) {
            postMessage2("Gage %s has an unknown gage type, %s; the gage is not read", name,
                         typeText, kSeverityWarning, kMessageList);
        } else if (!name.empty() && findGage(name, type)) {
            if (type == kFlowGage)
                postMessage1("Cannot add flow gage %s. Name is already used; the first gage is "
                             "used",
                             name, kSeverityWarning, kMessageNotice);
            else
                postMessage1("Cannot add precipitation gage %s, name is already used; the first "
                             "gage is used",
                             name, kSeverityWarning, kMessageNotice);
        } else if (!name.empty()) {
            if (Gage *gage = addGage(name, type))
                gage->readKeywords(block);
        }
    } while (readKeywordBlock(in, block) > 0);
    modelDirty_ = 0;
    return 0;
}

// ---- the current project's gages ----

GageManager *currentGageManager() { return currentManager(); }
// The manager is not owned. Passing null leaves currentGageManager returning null.
void setCurrentGageManager(GageManager *manager) { currentManager() = manager; }

} // namespace tal
