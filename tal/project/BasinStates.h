// The project's saved states of basin models: its snapshot album, the save of a run's state
// after a basin compute and the load of a run's start state before one.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/project/SnapshotAlbum.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class Run;

// Opens the named basin model of the project and makes it current; null when that fails.
using BasinModelOpener = std::function<BasinManager *(const std::string &name)>;

// Owned by the project, one per project. The album is made (and read) on first use and lives
// until the project closes.
class BasinStates {
public:
    // statesDirectory: the project's "basinStates" directory; projectName names the album.
    BasinStates(const std::string &statesDirectory, const std::string &projectName);
    BasinStates(const BasinStates &) = delete;
    BasinStates &operator=(const BasinStates &) = delete;
    ~BasinStates();

    // The album, made and read on first use; null only when it could not be read.
    SnapshotAlbum *snapshotAlbum();
    // The album if it was made already; never makes it.
    SnapshotAlbum *existingAlbum() const { return album_.get(); }
    // Snapshots of the basin model (name without regard to case); empty without an album.
    std::vector<Snapshot *> snapshotsOfBasin(const std::string &basinName);
    // 1 when no snapshot bears the name (without regard to case); 0 without an album.
    int isNewSnapshotName(const std::string &name);

    // Saves the state of every element of the basin under the run's save-state name, at
    // windowEnd (the end of the compute window just computed). The old state file stays until
    // the new one is complete. 0, or -1 with an error message: the compute must then fail.
    int writeSnapshot(Run &run, BasinManager &basin, const DateTime &windowEnd);
    // Reads the run's start state into the basin model. Without a current basin (null) the
    // state file's basin model is opened with openBasin. The file is not read again while
    // the same basin model, unchanged and unsaved-over, holds that state already. A state that
    // does not exist fails and leaves the album as it was. 0 or -1 with an error message.
    int loadStartState(Run &run, BasinManager *currentBasin, const BasinModelOpener &openBasin);

    // The name of the state the current basin model holds since the last successful load,
    // empty when none (or when that basin model was closed or changed since).
    std::string loadedStateName() const;
    void forgetLoadedState();

    // The project moved (renamed or saved elsewhere): the album is read again, on next use,
    // from the new directory under the new project name.
    void relocate(const std::string &statesDirectory, const std::string &projectName);

    // Deletes the album's files and the album itself (project delete); count of failures.
    int deleteFiles();

private:
    class LoadedBasin;

    std::string directory_;
    std::string projectName_;
    std::unique_ptr<SnapshotAlbum> album_;
    std::string loadedState_;
    std::unique_ptr<LoadedBasin> loadedBasin_;
};

} // namespace tal
