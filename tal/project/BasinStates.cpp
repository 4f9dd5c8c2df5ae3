#include "tal/project/BasinStates.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/project/Run.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tal {

namespace {

// How the state header and the messages give a time: date style 2, a comma, two blanks, the
// time.
std::string logTimeText(const DateTime &time) {
    return time.dateText(kDateStyleDayMonthYear) + ",  " + time.timeText();
}

// 0 when the file is missing or can be read and written; -1 after the notice otherwise.
int checkStateFileAccess(const std::string &path) {
    const FileState state = fileState(path);
    if (state == FileState::Missing)
        return 0;
    if (state == FileState::Unreadable || ::access(path.c_str(), R_OK | W_OK) != 0) {
        postMessage1("State file, %s, does not have read and write permission", path,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    return 0;
}

} // namespace

// Follows the basin model that received a state: the state stays in force only while that
// very model is open and unchanged (not edited, not saved over, not closed).
class BasinStates::LoadedBasin : public ComponentObserver {
public:
    explicit LoadedBasin(BasinManager *basin)
        : ComponentObserver(basin), dirty_(basin->isModelDirty()),
          lastModified_(basin->lastModified()) {}

    bool holdsStateIn(const BasinManager *basin) const {
        return basin && component() == basin && !dirty_ && !basin->isModelDirty() &&
               basin->lastModified() == lastModified_ &&
               basin->lastModified().isDefined() == lastModified_.isDefined();
    }

private:
    int dirty_;
    DateTime lastModified_;
};

BasinStates::BasinStates(const std::string &statesDirectory, const std::string &projectName)
    : directory_(statesDirectory), projectName_(projectName) {}

BasinStates::~BasinStates() = default;

SnapshotAlbum *BasinStates::snapshotAlbum() {
    if (!album_) {
        auto album = std::make_unique<SnapshotAlbum>(directory_, projectName_);
        if (album->read() != 0)
            return nullptr;
        album_ = std::move(album);
    }
    return album_.get();
}

std::vector<Snapshot *> BasinStates::snapshotsOfBasin(const std::string &basinName) {
    SnapshotAlbum *album = snapshotAlbum();
    return album ? album->snapshotsOfBasin(basinName) : std::vector<Snapshot *>();
}

int BasinStates::isNewSnapshotName(const std::string &name) {
    SnapshotAlbum *album = snapshotAlbum();
    return album ? album->isNewName(name) : 0;
}

std::string BasinStates::loadedStateName() const {
    if (!loadedBasin_ || !loadedBasin_->component())
        return std::string();
    return loadedState_;
}

void BasinStates::forgetLoadedState() {
    loadedState_.clear();
    loadedBasin_.reset();
}

int BasinStates::writeSnapshot(Run &run, BasinManager &basin, const DateTime &windowEnd) {
    SnapshotAlbum *album = snapshotAlbum();
    if (!album) {
        postMessage1("Cannot save the state %s: the snapshot album cannot be read",
                     run.saveStateName(), kSeverityError, kMessageList);
        return -1;
    }
    const bool isNew = album->findSnapshot(run.saveStateName()) == nullptr;
    Snapshot &snapshot = album->addSnapshot(run.saveStateName(), windowEnd);
    const std::string name = snapshot.name();
    const std::string path = album->stateFilePath(snapshot);
    // A snapshot that this save added leaves again when the save fails; an older one keeps its
    // entry and its file, which the failed save never touched.
    auto fail = [&] {
        if (isNew)
            album->removeSnapshot(name, 0);
        return -1;
    };
    if (checkStateFileAccess(path) != 0)
        return fail();

    std::ostringstream out;
    out << "Snapshot: " << name << '\n';
    out << "     Run ID: " << run.name() << '\n';
    out << "     Snapshot Time: " << logTimeText(windowEnd) << '\n';
    out << "     Execution Time: " << logTimeText(run.basinLastExecution()) << '\n';
    // The model whose elements the file holds, by its own name: a start-state load compares
    // it exactly with the open model.
    out << "     Basin Model: " << basin.name() << '\n';
    if (basin.writeState(out, path) != 0)
        return fail();
    std::string error;
    if (!replaceFile(path, out.str(), &error)) {
        postMessage1("Error during write to snapshot file: %s", path, kSeverityError,
                     kMessageNotice);
        return fail();
    }
    snapshot.setBasinName(basin.name());
    snapshot.setDescription(run.saveStateDescription());
    snapshot.setRunId(run.name());
    snapshot.setTime(windowEnd);
    // The basin model now holds exactly the saved state only if the state came from it; a
    // later load must read the file again.
    if (loadedState_ == name)
        forgetLoadedState();
    return album->write(1);
}

int BasinStates::loadStartState(Run &run, BasinManager *currentBasin,
                                const BasinModelOpener &openBasin) {
    SnapshotAlbum *album = snapshotAlbum();
    if (!album) {
        postMessage1("Cannot load the state %s: the snapshot album cannot be read",
                     run.startStateName(), kSeverityError, kMessageList);
        return -1;
    }
    const std::string &name = run.startStateName();
    if (loadedState_ == name && loadedBasin_ && loadedBasin_->holdsStateIn(currentBasin))
        return 0;
    forgetLoadedState();

    const std::string path = joinPath(directory_, makeFileName(name, ".state"));
    const std::string when = logTimeText(run.startStateTime());
    if (checkStateFileAccess(path) != 0)
        return -1;
    if (fileState(path) == FileState::Missing) {
        postMessage2("Basin state file does not exist for State: %s at time %s", name, when,
                     kSeverityError, kMessageList);
        return -1;
    }
    std::ifstream in(path);
    if (!in) {
        postMessage2("Cannot open basin state file for State: %s at time %s", name, when,
                     kSeverityError, kMessageList);
        return -1;
    }
    KeywordList header;
    if (readKeywordBlock(in, header) <= 0 || header.front().key != "snapshot") {
        postMessage1("Invalid state file: %s", path, kSeverityError, kMessageList);
        return -1;
    }
    std::string basinName;
    for (const KeywordLine &line : header)
        if (line.key == "basinmodel")
            basinName = line.value;

    BasinManager *basin = currentBasin;
    if (basin && basin->name() != basinName) {
        postMessage2("Cannot use saved state from basin model %s for basin model %s", basinName,
                     basin->name(), kSeverityError, kMessageList);
        return -1;
    }
    if (!basin) {
        basin = openBasin ? openBasin(basinName) : nullptr;
        if (!basin)
            return -1;
    }
    const int result = basin->readState(in);
    if (result != 0)
        return result;
    loadedState_ = name;
    loadedBasin_ = std::make_unique<LoadedBasin>(basin);
    // A state file without an album entry (an album lost or older than the file) joins it now.
    if (!album->findSnapshot(name)) {
        Snapshot &snapshot = album->addSnapshot(name, run.startStateTime());
        snapshot.setBasinName(basinName);
        album->write(0);
    }
    return 0;
}

void BasinStates::relocate(const std::string &statesDirectory, const std::string &projectName) {
    directory_ = statesDirectory;
    projectName_ = projectName;
    album_.reset();
}

int BasinStates::deleteFiles() {
    SnapshotAlbum *album = snapshotAlbum();
    if (!album)
        return 1;
    const int failures = album->deleteFiles();
    album_.reset();
    forgetLoadedState();
    return failures;
}

} // namespace tal
