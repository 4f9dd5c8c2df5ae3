/*
 * Holds one run's settings and their keyword-file form, and keeps a project's list of runs. Run
 * takes its values from a keyword block, marks itself modified in its setters, and writes the
 * block back; its description and log file name fall back to values made from its own names.
 * RunManager reads the run file at construction, orders its recently used list by last basin
 * compute, and adds, renames and deletes runs, removing their log files and stored results.
 * Writing merges with the file on disk under a folder lock, and manager observers hear of
 * additions, deletions, accesses and renames.
 */
#include "tal/project/Run.h"

#include "platform/text/Text.h"
#include "tal/core/EndLine.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/UnitValue.h"
#include "tal/project/ProjectPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tal {

namespace {

using plat::text::lower;

// Sets a date and a time together from two texts read at different times.
int setDatePart(DateTime &value, const std::string &date) {
    // Passes the date text to the value's setDate and returns its status; the time part is set by
    // the separate time setters.
    return value.setDate(date);
}

// Part F of a pathname "/A/B/C/D/E/F/".
std::string partF(const std::string &pathname) {
    // Splits on every slash after the leading one: "/A/B/C/D/E/F/" gives A, B, C, D, E, F and
    // returns F. A last part with no closing slash is never kept, so "/A/B" gives only A and
    // returns empty.
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 1; i < pathname.size(); ++i) {
        if (pathname[i] == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += pathname[i];
        }
    }
    return parts.size() >= 6 ? parts[5] : std::string();
}

} // namespace

// Any unknown type number is written as None.
std::string ratioTypeName(int type) {
    if (type == kRatioFlow)
        return "Flow";
    if (type == kRatioPrecip)
        return "Precip";
    return "None";
}

// Case-insensitive inverse of ratioTypeName; any other keyword, None included, gives kRatioNone.
int ratioTypeFromKeyword(const std::string &keyword) {
    const std::string folded = lower(keyword);
    if (folded == "flow")
        return kRatioFlow;
    if (folded == "precip")
        return kRatioPrecip;
    return kRatioNone;
}

Run::Run(const std::string &name) : name_(name), ratio_(kFlowRatioParameter, 1) {
    ratio_.setUnitSystem(kUnitSystemEnglish);
}

// A copy starts marked modified and with no observers; the last-execution stamps are not taken
// from other.
Run::Run(const Run &other)
    : name_(other.name_), description_(other.description_), logFile_(other.logFile_),
      basinName_(other.basinName_), metName_(other.metName_), controlName_(other.controlName_),
      ratioType_(other.ratioType_), ratio_(other.ratio_),
      useFlowRatioForSubbasins_(other.useFlowRatioForSubbasins_),
      useFlowRatioForSources_(other.useFlowRatioForSources_),
      saveStateName_(other.saveStateName_), saveStateDescription_(other.saveStateDescription_),
      saveStateTime_(other.saveStateTime_), saveStateAtEnd_(other.saveStateAtEnd_),
      startStateName_(other.startStateName_), startStateTime_(other.startStateTime_),
      modified_(1), automaticDescription_(other.automaticDescription_) {}

void Run::tellDescription() {
    for (RunObserver *observer : observers_)
        observer->descriptionChanged(description_);
}

void Run::tellBasinExecution() {
    for (RunObserver *observer : observers_)
        observer->basinExecutionChanged(basinLastExecution_);
}

void Run::setName(const std::string &name) {
    name_ = name;
    modified_ = 1;
}

// A non-empty description switches off the automatic one, so description() stops rebuilding it; an
// empty one leaves that setting as it was.
void Run::setDescription(const std::string &description) {
    description_ = description;
    if (!description.empty())
        automaticDescription_ = 0;
    modified_ = 1;
    tellDescription();
}

// Only a bare file name of the project directory is accepted; anything else posts a notice, leaves
// the run unchanged and returns -1.
int Run::setLogFile(const std::string &name) {
    if (!isBareFileName(name)) {
        postMessage1("Log file must be a file of the project directory: %s", name,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    logFile_ = name;
    modified_ = 1;
    return 0;
}

void Run::setBasinName(const std::string &name) {
    basinName_ = name;
    modified_ = 1;
}

void Run::setMetName(const std::string &name) {
    metName_ = name;
    modified_ = 1;
}

void Run::setControlName(const std::string &name) {
    controlName_ = name;
    modified_ = 1;
}

void Run::setRatioType(int type) {
    ratioType_ = type;
    modified_ = 1;
}

void Run::setRatioType(const std::string &keyword) {
    setRatioType(ratioTypeFromKeyword(keyword));
}

// The parsed number is stored even when setText reports a failure; the caller gets setText's
// status.
int Run::setRatio(const std::string &text) {
    modified_ = 1;
    PrecisionNumber number;
    int status = number.setText(text);
    ratio_.assignNumber(number);
    return status;
}

void Run::setUseFlowRatioForSubbasins(int flag) {
    useFlowRatioForSubbasins_ = flag;
    modified_ = 1;
}

void Run::setUseFlowRatioForSources(int flag) {
    useFlowRatioForSources_ = flag;
    modified_ = 1;
}

void Run::setSaveStateName(const std::string &name) {
    saveStateName_ = name;
    modified_ = 1;
}

void Run::setSaveStateDescription(const std::string &text) {
    saveStateDescription_ = text;
    modified_ = 1;
}

int Run::setSaveStateDate(const std::string &date) {
    modified_ = 1;
    return setDatePart(saveStateTime_, date);
}

int Run::setSaveStateTime(const std::string &time) {
    modified_ = 1;
    return saveStateTime_.setTime(time);
}

void Run::setSaveStateAtEndOfRun(int flag) {
    saveStateAtEnd_ = flag;
    modified_ = 1;
}

void Run::setStartStateName(const std::string &name) {
    startStateName_ = name;
    modified_ = 1;
}

void Run::setStartStateDescription(const std::string &text) {
    startStateDescription_ = text;
    modified_ = 1;
}

int Run::setStartStateDate(const std::string &date) {
    modified_ = 1;
    return setDatePart(startStateTime_, date);
}

int Run::setStartStateTime(const std::string &time) {
    modified_ = 1;
    return startStateTime_.setTime(time);
}

// The stamp is kept to whole seconds, and run observers hear of the new time.
void Run::setBasinLastExecution(const DateTime &time) {
    basinLastExecution_ = time;
    basinLastExecution_.setGranularity(kGranularitySecond);
    modified_ = 1;
    tellBasinExecution();
}

// Both texts are parsed together; observers are told even when parsing fails.
int Run::setBasinLastExecution(const std::string &date, const std::string &time) {
    int status = basinLastExecution_.setDateAndTime(date, time);
    modified_ = 1;
    tellBasinExecution();
    return status;
}

void Run::setPrecipLastExecution(const DateTime &time) {
    precipLastExecution_ = time;
    precipLastExecution_.setGranularity(kGranularitySecond);
    modified_ = 1;
}

int Run::setPrecipLastExecution(const std::string &date, const std::string &time) {
    modified_ = 1;
    return precipLastExecution_.setDateAndTime(date, time);
}

// While automatic, the description is rebuilt on each call from the three model names: basin B,
// met M and control C give "Basin: B  &  Met: M  &  Control: C".
const std::string &Run::description() {
    if (automaticDescription_)
        description_ = "Basin: " + basinName_ + "  &  Met: " + metName_ +
                       "  &  Control: " + controlName_;
    return description_;
}

// With no log file set, the run name with a .log ending is stored as the log file. A notice is
// posted only when the file exists but cannot be both read and written; a missing file is no
// error.
const std::string &Run::logFile() {
    if (logFile_.empty() && !name_.empty())
        logFile_ = makeFileName(name_, ".log");
    if (!logFile_.empty() && ::access(logFile_.c_str(), F_OK) == 0 &&
        ::access(logFile_.c_str(), R_OK | W_OK) != 0)
        postMessage1("Log file, %s, does not have read and write permission", logFile_,
                     kSeverityError, kMessageNotice);
    return logFile_;
}

// A run saves state when it has a state name and either saves at the end of the run or has a save
// time.
int Run::savesState() const {
    return !saveStateName_.empty() && (saveStateAtEnd_ == 1 || saveStateTime_.isDefined());
}

int Run::usesStartState() const {
    return !startStateName_.empty() && startStateTime_.isDefined();
}

void Run::stampBasinExecution() {
    DateTime now(kGranularitySecond);
    now.setCurrent();
    setBasinLastExecution(now);
}

void Run::stampMetExecution() {
    DateTime now(kGranularitySecond);
    now.setCurrent();
    setPrecipLastExecution(now);
}

// Messages are cleared first, so a log name that is not a bare file name, or a file that cannot be
// opened, leaves no messages.
void Run::readLog(const std::string &directory) {
    clearMessages();
    if (!isBareFileName(logFile_))
        return;
    std::ifstream in(joinPath(directory, logFile_));
    std::string line;
    while (in && std::getline(in, line))
        appendMessage(line);
}

// Removes from the storage file every record whose pathname part F equals the run name ignoring
// case and whose kind is 1; nothing happens when either name is empty or the file does not open.
void Run::deleteResults(const std::string &storageFile) {
    if (storageFile.empty() || name_.empty())
        return;
    QorDataManager store;
    if (store.openFile(storageFile, 1) != 0)
        return;
    const std::string wanted = lower(name_);
    for (const std::string &pathname : store.catalogue("", "", "", "", "", "")) {
        if (lower(partF(pathname)) != wanted)
            continue;
        if (store.recordKindOf(pathname) == 1)
            store.deleteRecord(pathname);
    }
}

// Adding an observer twice keeps one entry.
void Run::addObserver(RunObserver *observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Run::removeObserver(RunObserver *observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                     observers_.end());
}

// Applies every keyword line not yet used by an earlier reader and marks it used; lines with
// unknown keys are left unused so the caller can report them.
void Run::read(KeywordList &lines) {
    // Execution dates and times are gathered first and applied after the loop, so a date and its
    // time pair up in whichever order they appear; a time without a date is ignored.
    std::string basinDate, basinTime, precipDate, precipTime;
    for (KeywordLine &line : lines) {
        if (line.used)
            continue;
        const std::string &key = line.key;
        const std::string &value = line.value;
        line.used = 1;
        if (key == "description") {
            setDescription(value);
        } else if (key == "logfile") {
            // A log file outside the project directory is refused; the run keeps its own and
            // goes on, so the message says what is used instead.
            if (!isBareFileName(value)) {
                postMessage1("Log file must be a file of the project directory: %s; the run's "
                             "own log file is used",
                             value, kSeverityWarning, kMessageNotice);
                logFile_.clear();
            } else {
                setLogFile(value);
            }
        } else if (key == "basin") {
            setBasinName(value);
        } else if (key == "precip") {
            setMetName(value);
        } else if (key == "control") {
            setControlName(value);
        } else if (key == "ratiotype") {
            setRatioType(value);
        } else if (key == "ratio") {
            setRatio(value);
        } else if (key == "useflowratioforsources") {
            setUseFlowRatioForSources(isYes(value));
        } else if (key == "useflowratioforsubbasins") {
            setUseFlowRatioForSubbasins(isYes(value));
        } else if (key == "savestatename") {
            setSaveStateName(value);
        } else if (key == "savestatedescription") {
            setSaveStateDescription(value);
        } else if (key == "savestateatendofrun") {
            setSaveStateAtEndOfRun(isYes(value));
        } else if (key == "savestatedate") {
            setSaveStateDate(value);
        } else if (key == "savestatetime") {
            setSaveStateTime(value);
        } else if (key == "startstatename") {
            setStartStateName(value);
        } else if (key == "startstatedate") {
            setStartStateDate(value);
        } else if (key == "startstatetime") {
            setStartStateTime(value);
        } else if (key == "preciplastexecutiondate") {
            precipDate = value;
        } else if (key == "preciplastexecutiontime") {
            precipTime = value;
        } else if (key == "basinlastexecutiondate") {
            basinDate = value;
        } else if (key == "basinlastexecutiontime") {
            basinTime = value;
        } else if (key == "startstatedescription" || key == "end") {
        } else {
            line.used = 0;
        }
    }
    if (!precipDate.empty())
        setPrecipLastExecution(precipDate, precipTime);
    if (!basinDate.empty())
        setBasinLastExecution(basinDate, basinTime);
}

// Writes one keyword block with empty fields left out, then marks the run unmodified.
void Run::write(std::ostream &out) {
    out << "Run: " << name_;
    endLine(out);
    // An automatic description is never written, so reading the block back keeps it automatic.
    if (!description_.empty() && !automaticDescription_) {
        out << "     Description: " << description_;
        endLine(out);
    }
    auto optional = [&](const char *label, const std::string &value) {
        if (!value.empty()) {
            out << label << value;
            endLine(out);
        }
    };
    optional("     Log File: ", logFile_);
    optional("     Basin: ", basinName_);
    optional("     Precip: ", metName_);
    optional("     Control: ", controlName_);
    if (ratio_.isDefined()) {
        out << "     Ratio Type: " << ratioTypeName(ratioType_);
        endLine(out);
        out << "     Ratio: " << ratio_.text();
        endLine(out);
        // The two flow ratio flags are written only for a flow ratio.
        if (ratioType_ == kRatioFlow) {
            out << "     Use Flow Ratio for Subbasins: "
                << (useFlowRatioForSubbasins_ ? "Yes" : "No");
            endLine(out);
            out << "     Use Flow Ratio for Sources: " << (useFlowRatioForSources_ ? "Yes" : "No");
            endLine(out);
        }
    }
    optional("     Save State Name: ", saveStateName_);
    optional("     Save State Description: ", saveStateDescription_);
    // Saving at the end of the run takes precedence: the save date and time are then not written.
    if (saveStateAtEnd_ == 1) {
        out << "     Save State At End of Run: Yes";
        endLine(out);
    } else if (saveStateTime_.isDefined()) {
        out << "     Save State Date: " << saveStateTime_.dateText(kDateStyleDayMonthYear);
        endLine(out);
        out << "     Save State Time: " << saveStateTime_.timeText();
        endLine(out);
    }
    optional("     Start State Name: ", startStateName_);
    optional("     Start State Description: ", startStateDescription_);
    if (startStateTime_.isDefined()) {
        out << "     Start State Date: " << startStateTime_.dateText(kDateStyleDayMonthYear);
        endLine(out);
        out << "     Start State Time: " << startStateTime_.timeText();
        endLine(out);
    }
    if (precipLastExecution_.isDefined()) {
        out << "     Precip Last Execution Date: "
            << precipLastExecution_.dateText(kDateStyleDayMonthYear);
        endLine(out);
        out << "     Precip Last Execution Time: " << precipLastExecution_.timeText();
        endLine(out);
    }
    if (basinLastExecution_.isDefined()) {
        out << "     Basin Last Execution Date: "
            << basinLastExecution_.dateText(kDateStyleDayMonthYear);
        endLine(out);
        out << "     Basin Last Execution Time: " << basinLastExecution_.timeText();
        endLine(out);
    }
    // The block ends with End: and a blank line.
    out << "End:";
    endLine(out);
    endLine(out);
    modified_ = 0;
}

// ---------------------------------------------------------------------------------------------

RunManagerObserver::RunManagerObserver(RunManager *manager) : manager_(manager) {
    // A null manager is allowed; the observer then stays unregistered.
    if (manager_)
        manager_->addObserver(this);
}

RunManagerObserver::~RunManagerObserver() {
    if (manager_)
        manager_->removeObserver(this);
}

// The run file's directory becomes the directory for log files; after reading, the recent list is
// ordered by last basin compute and the manager starts unmodified.
RunManager::RunManager(const std::string &runFilePath) {
    std::string name;
    splitPath(runFilePath, directory_, name);
    readRunFile(runFilePath);
    sortByUse();
    modified_ = 0;
}

RunManager::~RunManager() {
    // Observers outliving the manager are left with a null manager, so their destructors do not
    // unregister from a freed one.
    for (RunManagerObserver *observer : observers_)
        observer->manager_ = nullptr;
}

void RunManager::addObserver(RunManagerObserver *observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void RunManager::removeObserver(RunManagerObserver *observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                     observers_.end());
}

void RunManager::notifyRunAdded(Run &run) {
    // A copy of the list is walked, so an observer may add or remove observers from within its
    // callback.
    for (RunManagerObserver *observer : std::vector<RunManagerObserver *>(observers_))
        observer->runAdded(run);
}

void RunManager::notifyRunDeleted(const std::string &name) {
    for (RunManagerObserver *observer : std::vector<RunManagerObserver *>(observers_))
        observer->runDeleted(name);
}

void RunManager::notifyRunAccessed(Run &run) {
    for (RunManagerObserver *observer : std::vector<RunManagerObserver *>(observers_))
        observer->runAccessed(run);
}

void RunManager::notifyRunRenaming(Run &run, const std::string &newName) {
    for (RunManagerObserver *observer : std::vector<RunManagerObserver *>(observers_))
        observer->runRenaming(run, newName);
}

// Replaces every run with those of the file. A missing file gives an empty list and 0; a file
// without read and write permission gives -1. A block not starting with a run keyword stops
// reading with -1, keeping the runs read before it.
int RunManager::readRunFile(const std::string &path) {
    runs_.clear();
    recent_.clear();
    dropped_.clear();
    FileState state = fileState(path);
    if (state == FileState::Missing)
        return 0;
    if (state == FileState::Unreadable || ::access(path.c_str(), R_OK | W_OK) != 0) {
        postMessage1("Run file, %s, does not have read and write permission", path,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    std::ifstream in(path);
    KeywordList lines;
    while (readKeywordBlock(in, lines) > 0) {
        if (lines.front().key != "run") {
            postMessage1("Invalid run file: %s", path, kSeverityError, kMessageNotice);
            return -1;
        }
        lines.front().used = 1;
        auto run = std::make_unique<Run>(lines.front().value);
        run->read(lines);
        // The setters used while reading marked the run modified; a run just read is reset to
        // unmodified.
        run->setModified(0);
        // Each line the run did not take is reported as a warning.
        for (const KeywordLine &line : lines)
            if (!line.used)
                postMessage2("Unrecognized run file parameter:  %s:  %s", line.key, line.value,
                             kSeverityWarning, kMessageList);
        recent_.push_back(run.get());
        runs_.push_back(std::move(run));
    }
    return 0;
}

// Reads the runs as they are on disk now, without touching this manager; an unreadable file gives
// none, and a file with any block not starting with run gives none at all, even of blocks already
// read.
std::vector<std::unique_ptr<Run>> RunManager::runsOnDisk(const std::string &path) const {
    std::vector<std::unique_ptr<Run>> runs;
    if (fileState(path) != FileState::Readable)
        return runs;
    std::ifstream in(path);
    KeywordList lines;
    while (readKeywordBlock(in, lines) > 0) {
        if (lines.front().key != "run")
            return {}; // not a run file this process can merge: its own runs are written
        lines.front().used = 1;
        auto run = std::make_unique<Run>(lines.front().value);
        run->read(lines);
        runs.push_back(std::move(run));
    }
    return runs;
}

// Nothing is written when nothing changed, unless force is 1.
int RunManager::writeRunFile(const std::string &path, int force) {
    if (force != 1 && !isModified())
        return 0;
    // Another process of the same project (a second batch compute) may have written the file
    // since it was read here: under the folder's lock, the file is read again and each run
    // this process has not changed keeps its entry as it is on disk, so that neither writer
    // drops what the other wrote.
    FolderLock lock(folderOfPath(path));
    std::vector<std::unique_ptr<Run>> disk = runsOnDisk(path);
    const auto onDisk = [&](const std::string &name) -> Run * {
        for (const auto &run : disk)
            if (run && run->name() == name)
                return run.get();
        return nullptr;
    };
    const auto inMemory = [&](const std::string &name) {
        return std::any_of(runs_.begin(), runs_.end(),
                           [&](const std::unique_ptr<Run> &run) { return run->name() == name; });
    };
    const auto isDropped = [&](const std::string &name) {
        return std::any_of(dropped_.begin(), dropped_.end(),
                           [&](const std::string &d) { return plat::text::equalsNoCase(d, name); });
    };
    std::ostringstream out;
    std::vector<const Run *> written;
    // Runs this process changed are written from memory; unchanged ones whose name is on disk are
    // written as the disk has them, picking up the other writer's changes.
    for (const auto &run : runs_) {
        Run *theirs = onDisk(run->name());
        if (theirs && !run->isModified()) {
            theirs->write(out);
            written.push_back(theirs);
        } else {
            run->write(out);
        }
    }
    // Runs found only on disk are kept unless this process deleted or renamed away that name;
    // dropped names are compared ignoring case, in-memory names exactly.
    for (const auto &run : disk)
        if (std::find(written.begin(), written.end(), run.get()) == written.end() &&
            !inMemory(run->name()) && !isDropped(run->name()))
            run->write(out);
    if (!out) {
        postMessage1("Error during write to run file: %s", path, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    // Every run is marked modified again so a later write retries them all; dropped names are kept
    // for that write too.
    if (!replaceFile(path, out.str())) {
        // The runs were not saved after all.
        for (const auto &run : runs_)
            run->setModified(1);
        postMessage1("Unable to open the run file: %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    dropped_.clear();
    modified_ = 0;
    return 0;
}

// Modified when the manager's own flag is set or any run has changed.
int RunManager::isModified() const {
    int modified = modified_;
    for (const auto &run : runs_)
        if (run->isModified())
            modified = 1;
    return modified;
}

// Matches the exact, case-sensitive name, moves the run to the front of the recent list and tells
// observers it was accessed; null when none matches.
Run *RunManager::findRun(const std::string &name) {
    for (const auto &run : runs_) {
        if (run->name() != name)
            continue;
        auto at = std::find(recent_.begin(), recent_.end(), run.get());
        if (at != recent_.end())
            recent_.erase(at);
        recent_.insert(recent_.begin(), run.get());
        notifyRunAccessed(*run);
        return run.get();
    }
    return nullptr;
}

// Gage and Table are refused in any case with a notice. A name already used, ignoring case, or
// whose log file name equals a run's stored log file field is refused without a notice.
bool RunManager::isValidRunName(const std::string &name) {
    const std::string folded = lower(name);
    if (folded == "gage") {
        postMessage("Runs can not be named Gage", kSeverityError, kMessageNotice);
        return false;
    }
    if (folded == "table") {
        postMessage("Runs can not be named Table", kSeverityError, kMessageNotice);
        return false;
    }
    const std::string logName = makeFileName(name, ".log");
    for (const auto &run : runs_)
        if (plat::text::equalsNoCase(run->name(), name) || run->logFileField() == logName)
            return false;
    return true;
}

std::string RunManager::uniqueRunName() {
    // Tries the base name followed by 1 up to 998 and returns the first valid one: with base name
    // B and runs B 1 and B 2, it returns B 3. Empty when all 998 are refused.
    for (int i = 1; i <= 998; ++i) {
        std::string candidate = baseName_ + " " + std::to_string(i);
        if (isValidRunName(candidate))
            return candidate;
    }
    return std::string();
}

// Checks that the run names all three models, reporting only the first missing one, then the
// reserved names and duplicates ignoring case. On success a copy is stored at the end of both
// lists, so the caller keeps its own run.
int RunManager::validateRun(Run &run) {
    const char *missing = nullptr;
    if (run.basinName().empty())
        missing = "No basin model set in run %s";
    else if (run.metName().empty())
        missing = "No meteorologic model set in run %s";
    else if (run.controlName().empty())
        missing = "No control specifications set in run %s";
    if (missing) {
        postMessage1(missing, run.name(), kSeverityError, kMessageNotice);
        return -1;
    }
    const std::string folded = lower(run.name());
    if (folded == "gage" || folded == "table") {
        // Called only to post the reserved-name notice.
        isValidRunName(run.name());
        return -1;
    }
    for (const auto &other : runs_) {
        if (plat::text::equalsNoCase(other->name(), run.name())) {
            postMessage1("Run %s already exists.", run.name(), kSeverityError, kMessageNotice);
            return -1;
        }
    }
    auto copy = std::make_unique<Run>(run);
    Run *added = copy.get();
    runs_.push_back(std::move(copy));
    recent_.push_back(added);
    modified_ = 1;
    notifyRunAdded(*added);
    return 0;
}

void RunManager::deleteLogFile(Run &run) {
    // Only a file of the project directory is ever deleted.
    const std::string &log = run.logFileField();
    // An empty log field deletes nothing, since an empty name fails the check.
    if (isBareFileName(log))
        std::remove(joinPath(directory_, log).c_str());
}

void RunManager::removeRun(Run *run) {
    // The name goes to dropped_ so the next write does not keep this run's disk entry. The Run is
    // freed here, so callers must not use it afterwards.
    dropped_.push_back(run->name());
    recent_.erase(std::remove(recent_.begin(), recent_.end(), run), recent_.end());
    runs_.erase(std::remove_if(runs_.begin(), runs_.end(),
                               [&](const std::unique_ptr<Run> &r) { return r.get() == run; }),
                runs_.end());
    modified_ = 1;
}

int RunManager::deleteRun(const std::string &name) {
    auto at = std::find_if(runs_.begin(), runs_.end(), [&](const std::unique_ptr<Run> &run) {
        return plat::text::equalsNoCase(run->name(), name);
    });
    if (at == runs_.end()) {
        postMessage1("Run not found in run log, name: %s", name, kSeverityError, kMessageNotice);
        return -1;
    }
    Run *run = at->get();
    // The name is copied because removeRun frees the Run before observers are told.
    const std::string runName = run->name();
    deleteLogFile(*run);
    run->deleteResults(storageFile_);
    removeRun(run);
    notifyRunDeleted(runName);
    return 0;
}

int RunManager::renameRun(Run &run, const std::string &newName) {
    if (!isValidRunName(newName)) {
        postMessage1("Run name is already used: %s", newName, kSeverityError, kMessageNotice);
        return -1;
    }
    // Observers hear of the rename first, while the run still has its old name. The old log file
    // and results are then deleted, the old name is dropped from the run file, and both execution
    // stamps are replaced with new DateTime values.
    notifyRunRenaming(run, newName);
    deleteLogFile(run);
    run.deleteResults(storageFile_);
    dropped_.push_back(run.name());
    run.setName(newName);
    run.setBasinLastExecution(DateTime(kGranularitySecond));
    run.setPrecipLastExecution(DateTime(kGranularitySecond));
    modified_ = 1;
    return 0;
}

// Deletes the results of, and removes, each run whose model name read through field equals name
// ignoring case.
template <typename Field>
void RunManager::deleteRunsWhere(const std::string &name, Field field) {
    // Matching runs are collected first because removeRun erases from runs_, which would upset a
    // loop over it.
    std::vector<Run *> doomed;
    for (const auto &run : runs_)
        if (plat::text::equalsNoCase((run.get()->*field)(), name))
            doomed.push_back(run.get());
    for (Run *run : doomed) {
        const std::string runName = run->name();
        run->deleteResults(storageFile_);
        removeRun(run);
        notifyRunDeleted(runName);
    }
}

void RunManager::deleteRunsOfBasin(const std::string &name) {
    deleteRunsWhere(name, &Run::basinName);
}

void RunManager::deleteRunsOfMet(const std::string &name) {
    deleteRunsWhere(name, &Run::metName);
}

void RunManager::deleteRunsOfControl(const std::string &name) {
    deleteRunsWhere(name, &Run::controlName);
}

void RunManager::renameBasinInRuns(const std::string &oldName, const std::string &newName) {
    // Every run naming the old basin, in any case, takes the new name; the manager is marked
    // modified only when some run changed.
    for (const auto &run : runs_)
        if (plat::text::equalsNoCase(run->basinName(), oldName)) {
            run->setBasinName(newName);
            modified_ = 1;
        }
}

void RunManager::renameMetInRuns(const std::string &oldName, const std::string &newName) {
    for (const auto &run : runs_)
        if (plat::text::equalsNoCase(run->metName(), oldName)) {
            run->setMetName(newName);
            modified_ = 1;
        }
}

void RunManager::renameControlInRuns(const std::string &oldName, const std::string &newName) {
    for (const auto &run : runs_)
        if (plat::text::equalsNoCase(run->controlName(), oldName)) {
            run->setControlName(newName);
            modified_ = 1;
        }
}

// Orders the recent list newest basin compute first, with never-computed runs after in file order.
// Each run goes before the first placed run that is older or never computed: stamps 10, none, 30
// give [10], then [10, none], then [30, 10, none]. Equal stamps keep file order.
void RunManager::sortByUse() {
    std::vector<Run *> placed;
    for (const auto &owned : runs_) {
        Run *run = owned.get();
        auto at = placed.begin();
        if (run->basinLastExecution().isDefined()) {
            at = std::find_if(placed.begin(), placed.end(), [&](Run *other) {
                return !other->basinLastExecution().isDefined() ||
                       other->basinLastExecution() < run->basinLastExecution();
            });
        } else {
            at = placed.end();
        }
        placed.insert(at, run);
    }
    recent_ = placed;
}

} // namespace tal
