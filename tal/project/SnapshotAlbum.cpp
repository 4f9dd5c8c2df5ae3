/*
 * Keeps a project's named snapshots of basin states, each with its own state file in the states
 * directory, plus a state index file that lists them as keyword blocks. read parses the index
 * file, rebuilds the list and tells observers of each snapshot. write serialises every snapshot
 * into memory and replaces the file only when something changed or force is 1. The album counts as
 * modified when its own flag or any snapshot's flag is set. Observers attach themselves in their
 * constructor and detach in their destructor. The album clears their back-pointers when it is
 * destroyed first. copyFiles and deleteFiles act on the state files together with the index file.
 */
#include "tal/project/SnapshotAlbum.h"

#include "platform/text/Text.h"
#include "tal/core/EndLine.h"
#include "tal/core/FileCopy.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/project/ProjectPaths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tal {

namespace {


} // namespace

// ---- Snapshot ----

Snapshot::Snapshot(const std::string &name) : name_(name) {}

// The name goes through the initialiser list; the time is assigned in the body.
Snapshot::Snapshot(const std::string &name, const DateTime &time) : name_(name) {
    time_ = time;
}

void Snapshot::setDescription(const std::string &text) {
    description_ = text;
    modified_ = 1;
}

void Snapshot::setRunId(const std::string &text) {
    runId_ = text;
    modified_ = 1;
}

void Snapshot::setBasinName(const std::string &text) {
    basinName_ = text;
    modified_ = 1;
}

void Snapshot::setTime(const DateTime &time) {
    time_ = time;
    modified_ = 1;
}

int Snapshot::setTime(const std::string &date, const std::string &time) {
    // Minute granularity; when the date and time texts do not parse, -1 is returned and the stored
    // time is left as it was.
    DateTime value(kGranularityMinute);
    if (value.setDateAndTime(date, time) != 0)
        return -1;
    setTime(value);
    return 0;
}

// The file name is derived from the name on first use and cached afterwards.
const std::string &Snapshot::stateFileName() {
    if (stateFileName_.empty())
        stateFileName_ = makeFileName(name_, ".state");
    return stateFileName_;
}

// Only non-empty fields are written. The time is split into a date line and a time line, which
// read collects and joins again. The blank line after "End:" separates blocks, and writing clears
// the snapshot's modified flag.
void Snapshot::write(std::ostream &out) {
    out << "Snapshot: " << name_;
    endLine(out);
    if (!description_.empty()) {
        out << "     Description: " << description_;
        endLine(out);
    }
    if (!runId_.empty()) {
        out << "     Run ID: " << runId_;
        endLine(out);
    }
    if (time_.isDefined()) {
        out << "     Snapshot Date: " << time_.dateText(kDateStyleDayMonthYear);
        endLine(out);
        out << "     Snapshot Time: " << time_.timeText();
        endLine(out);
    }
    if (!basinName_.empty()) {
        out << "     Basin Name: " << basinName_;
        endLine(out);
    }
    out << "End:";
    endLine(out);
    endLine(out);
    modified_ = 0;
}

// ---- observers ----

SnapshotAlbumObserver::SnapshotAlbumObserver(SnapshotAlbum *album) : album_(album) {
    // A null album leaves the observer detached, so its destructor does nothing either.
    if (album_)
        album_->addObserver(this);
}

SnapshotAlbumObserver::~SnapshotAlbumObserver() {
    if (album_)
        album_->removeObserver(this);
}

// ---- SnapshotAlbum ----

SnapshotAlbum::SnapshotAlbum(const std::string &statesDirectory, const std::string &projectName)
    : directory_(statesDirectory),
      file_(joinPath(statesDirectory, makeFileName(projectName, ".stateIndex"))) {}

SnapshotAlbum::~SnapshotAlbum() {
    // Clearing the back-pointers keeps observers that outlive the album from calling
    // removeObserver on it.
    for (SnapshotAlbumObserver *observer : observers_)
        observer->album_ = nullptr;
}

void SnapshotAlbum::addObserver(SnapshotAlbumObserver *observer) {
    // Adding the same observer twice is ignored, so each observer is told once.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void SnapshotAlbum::removeObserver(SnapshotAlbumObserver *observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                     observers_.end());
}

void SnapshotAlbum::notifyAdded(Snapshot &snapshot) {
    // The loop runs over a copy, so an observer that removes itself or another observer inside the
    // callback does not disturb the iteration.
    for (SnapshotAlbumObserver *observer : std::vector<SnapshotAlbumObserver *>(observers_))
        observer->snapshotAdded(snapshot);
}

void SnapshotAlbum::notifyRemoved(Snapshot &snapshot) {
    for (SnapshotAlbumObserver *observer : std::vector<SnapshotAlbumObserver *>(observers_))
        observer->snapshotRemoved(snapshot);
}

int SnapshotAlbum::isModified() const {
    // The album's own flag covers removals; the snapshots' flags cover edits of their fields.
    if (modified_)
        return 1;
    return std::any_of(snapshots_.begin(), snapshots_.end(),
                       [](const auto &snapshot) { return snapshot->isModified(); })
               ? 1
               : 0;
}

std::string SnapshotAlbum::stateFilePath(Snapshot &snapshot) const {
    return joinPath(directory_, snapshot.stateFileName());
}

Snapshot *SnapshotAlbum::findSnapshot(const std::string &name) {
    for (const auto &snapshot : snapshots_)
        if (snapshot->name() == name)
            return snapshot.get();
    return nullptr;
}

Snapshot *SnapshotAlbum::findSnapshotIgnoringCase(const std::string &name) {
    for (const auto &snapshot : snapshots_)
        if (plat::text::equalsNoCase(snapshot->name(), name))
            return snapshot.get();
    return nullptr;
}

std::vector<Snapshot *> SnapshotAlbum::snapshotsOfBasin(const std::string &basinName) {
    std::vector<Snapshot *> result;
    for (const auto &snapshot : snapshots_)
        if (plat::text::equalsNoCase(snapshot->basinName(), basinName))
            result.push_back(snapshot.get());
    return result;
}

int SnapshotAlbum::isNewName(const std::string &name) {
    // Matching ignores case, so "Base" is not new when "base" exists, although addSnapshot matches
    // exact case only.
    return findSnapshotIgnoringCase(name) ? 0 : 1;
}

Snapshot &SnapshotAlbum::addSnapshot(const std::string &name, const DateTime &time) {
    // An existing snapshot is returned unchanged: its time is not replaced and observers are not
    // told again.
    if (Snapshot *existing = findSnapshot(name))
        return *existing;
    snapshots_.push_back(std::make_unique<Snapshot>(name, time));
    Snapshot &added = *snapshots_.back();
    notifyAdded(added);
    return added;
}

int SnapshotAlbum::removeSnapshot(const std::string &name, int deleteStateFile) {
    auto at = std::find_if(snapshots_.begin(), snapshots_.end(), [&](const auto &snapshot) {
        return plat::text::equalsNoCase(snapshot->name(), name);
    });
    if (at == snapshots_.end())
        return -1;
    // Moving the snapshot out before the erase keeps it alive while observers are told and its
    // state file path is built.
    std::unique_ptr<Snapshot> snapshot = std::move(*at);
    snapshots_.erase(at);
    notifyRemoved(*snapshot);
    if (deleteStateFile) {
        const std::string path = stateFilePath(*snapshot);
        // A missing file counts as already deleted. Other failures only post a note, and the
        // removal still returns 0.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            postMessage1("Cannot delete file: %s", path, kSeverityNote, kMessageLog);
    }
    modified_ = 1;
    return 0;
}

int SnapshotAlbum::read() {
    // Clearing first means any failure below leaves the album empty, or holding only the blocks
    // read before the error.
    snapshots_.clear();
    const FileState state = fileState(file_);
    if (state == FileState::Missing)
        return 0;
    // Both permissions are required because the same file is replaced later by write.
    if (state == FileState::Unreadable || ::access(file_.c_str(), R_OK | W_OK) != 0) {
        postMessage1("State index file, %s, does not have read and write permission", file_,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    std::ifstream in(file_);
    if (!in)
        return -1;
    KeywordList block;
    while (readKeywordBlock(in, block) > 0) {
        // The first line of each block must be the snapshot line; any other key stops the read,
        // keeping the snapshots already added.
        if (block.front().key != "snapshot") {
            postMessage1("Invalid snapshot album file: %s", file_, kSeverityError,
                         kMessageNotice);
            return -1;
        }
        auto snapshot = std::make_unique<Snapshot>(block.front().value);
        std::string date, time;
        for (std::size_t i = 1; i < block.size(); ++i) {
            const KeywordLine &line = block[i];
            if (line.key == "description")
                snapshot->setDescription(line.value);
            else if (line.key == "runid")
                snapshot->setRunId(line.value);
            else if (line.key == "snapshotdate")
                date = line.value;
            else if (line.key == "snapshottime")
                time = line.value;
            else if (line.key == "basinname")
                snapshot->setBasinName(line.value);
            else if (line.key != "end" && line.key != "statename")
                postMessage2("Unrecognized snapshot album parameter:  %s:  %s", line.key,
                             line.value, kSeverityListLine, kMessageList);
        }
        // Date and time are applied together after the whole block, since setTime needs both. A
        // failed parse is ignored and leaves the time as the constructor set it.
        if (!date.empty())
            snapshot->setTime(date, time);
        // The setters above marked the snapshot modified; it matches the file now, so the flag is
        // cleared.
        snapshot->setModified(0);
        snapshots_.push_back(std::move(snapshot));
        notifyAdded(*snapshots_.back());
    }
    modified_ = 0;
    return 0;
}

int SnapshotAlbum::write(int force) {
    // force 1 writes even an unchanged album; any other value writes only when isModified reports
    // a change.
    if (force != 1 && !isModified())
        return 0;
    std::ostringstream out;
    for (const auto &snapshot : snapshots_)
        snapshot->write(out);
    if (!out) {
        postMessage1("Error during write to snapshot album: %s", file_, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    // Snapshot::write cleared every flag already, so they are set again here. isModified then
    // stays true and a later write tries again.
    if (!replaceFile(file_, out.str())) {
        for (const auto &snapshot : snapshots_)
            snapshot->setModified(1);
        postMessage1("Unable to open the snapshot album: %s", file_, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    modified_ = 0;
    return 0;
}

std::vector<std::string> SnapshotAlbum::files() {
    std::vector<std::string> result;
    for (const auto &snapshot : snapshots_)
        result.push_back(stateFilePath(*snapshot));
    // The index file comes last; copyFiles recognises it by comparing against file_ and renames
    // it.
    result.push_back(file_);
    return result;
}

int SnapshotAlbum::copyFiles(const std::string &newProjectName,
                             const std::string &newProjectDirectory) {
    if (snapshots_.empty())
        return 0;
    const std::string target = joinPath(newProjectDirectory, "basinStates");
    // An existing directory is accepted; any other mkdir failure stops the copy before any file is
    // touched.
    if (::mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) {
        postMessage1("Unable to access or create directory: %s", target, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    for (const std::string &source : files()) {
        std::string directory, name;
        splitPath(source, directory, name);
        // Only the index file is renamed, after the new project; state files keep their
        // snapshot-based names.
        if (source == file_)
            name = makeFileName(newProjectName, ".stateIndex");
        const std::string destination = joinPath(target, name);
        // Missing sources are skipped, and so is a destination equal to its source, which would
        // copy a file onto itself.
        if (fileState(source) == FileState::Missing || destination == source)
            continue;
        const int result = copyFile(source, destination);
        // copyFile returning ENOENT also counts as success, since the source went away.
        if (result == 0 || result == ENOENT)
            continue;
        postMessage2(result == kNoSpaceError ? "Insufficient disk space to copy file %s to %s"
                                             : "Cannot copy file %s to %s",
                     source, destination, kSeverityNote, kMessageNotice);
        postMessage1("Unable to copy project files to directory %s", newProjectDirectory,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    return 0;
}

int SnapshotAlbum::deleteFiles() {
    // Every file is tried even after a failure; the count of failures is returned.
    int failures = 0;
    for (const std::string &path : files()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            ++failures;
            postMessage1("Cannot delete file: %s", path, kSeverityNote, kMessageLog);
        }
    }
    modified_ = 0;
    ::rmdir(directory_.c_str());
    return failures;
}

} // namespace tal
