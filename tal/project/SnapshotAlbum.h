// Saved basin states: Snapshot, one named state of a basin model at a simulated time, and
// SnapshotAlbum, the project's index of them (".stateIndex") beside the state files.
#pragma once

#include "tal/core/DateTime.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class Snapshot {
public:
    explicit Snapshot(const std::string &name);
    Snapshot(const std::string &name, const DateTime &time);

    void setDescription(const std::string &text);
    void setRunId(const std::string &text);
    void setBasinName(const std::string &text);
    void setTime(const DateTime &time);
    // 0, or -1 when the date or the time text is not one (the time is then unchanged).
    int setTime(const std::string &date, const std::string &time);

    const std::string &name() const { return name_; }
    const std::string &description() const { return description_; }
    const std::string &runId() const { return runId_; }
    const std::string &basinName() const { return basinName_; }
    const DateTime &time() const { return time_; }
    // The state file's name in the basinStates directory: the name made safe with ".state".
    const std::string &stateFileName();
    int isModified() const { return modified_; }
    void setModified(int flag) { modified_ = flag; }

    // The snapshot's block of the album file; clears the modified flag.
    void write(std::ostream &out);

    bool operator==(const Snapshot &other) const { return name_ == other.name_; }

private:
    std::string name_;
    std::string description_;
    std::string runId_;
    DateTime time_{kGranularityMinute};
    std::string basinName_;
    int modified_ = 1;
    std::string stateFileName_;
};

class SnapshotAlbum;

// Told when a snapshot joins or leaves the album. Registers itself when made.
class SnapshotAlbumObserver {
public:
    explicit SnapshotAlbumObserver(SnapshotAlbum *album);
    SnapshotAlbumObserver(const SnapshotAlbumObserver &) = delete;
    SnapshotAlbumObserver &operator=(const SnapshotAlbumObserver &) = delete;
    virtual ~SnapshotAlbumObserver();

    virtual void snapshotAdded(Snapshot &snapshot) {}
    // Before the snapshot is destroyed.
    virtual void snapshotRemoved(Snapshot &snapshot) {}

    SnapshotAlbum *album() const { return album_; }

private:
    friend class SnapshotAlbum;
    SnapshotAlbum *album_;
};

class SnapshotAlbum {
public:
    // The album of the project: statesDirectory joined with the project name made safe and
    // ".stateIndex". Nothing is read until read() is called.
    SnapshotAlbum(const std::string &statesDirectory, const std::string &projectName);
    SnapshotAlbum(const SnapshotAlbum &) = delete;
    SnapshotAlbum &operator=(const SnapshotAlbum &) = delete;
    ~SnapshotAlbum();

    // The snapshot of that exact name, appended (observers told) when there is none; an existing
    // snapshot is returned unchanged.
    Snapshot &addSnapshot(const std::string &name, const DateTime &time);
    // Finds the snapshot without regard to case, deletes its state file (unless told not to)
    // and forgets it: 0, or -1 when there is none.
    int removeSnapshot(const std::string &name, int deleteStateFile = 1);
    Snapshot *findSnapshot(const std::string &name); // exact name
    Snapshot *findSnapshotIgnoringCase(const std::string &name);
    // Snapshots of the basin model (name compared without regard to case).
    std::vector<Snapshot *> snapshotsOfBasin(const std::string &basinName);
    // 1 when no snapshot bears the name (without regard to case).
    int isNewName(const std::string &name);

    // 0; -1 after a notice when the file is there without read and write permission or is not
    // an album. A missing file is an empty album.
    int read();
    // Unless force is 1, writes only when a snapshot changed or was removed. 0 or -1.
    int write(int force);

    // The state file of every snapshot, then the album file (full paths).
    std::vector<std::string> files();
    // Copies the state files and the album (renamed after the new project) into the new
    // project's basinStates directory. Nothing is done for an empty album. 0, or -1 after an
    // error notice at the first failed copy (nothing more is copied then).
    int copyFiles(const std::string &newProjectName, const std::string &newProjectDirectory);
    // Deletes the state files and the album, then the directory when it is empty; the count
    // of files whose delete failed.
    int deleteFiles();

    const std::string &fileName() const { return file_; }
    const std::string &statesDirectory() const { return directory_; }
    // The full path of a snapshot's state file.
    std::string stateFilePath(Snapshot &snapshot) const;
    const std::vector<std::unique_ptr<Snapshot>> &snapshots() const { return snapshots_; }
    int isModified() const;

    void addObserver(SnapshotAlbumObserver *observer);
    void removeObserver(SnapshotAlbumObserver *observer);

private:
    void notifyAdded(Snapshot &snapshot);
    void notifyRemoved(Snapshot &snapshot);

    std::vector<std::unique_ptr<Snapshot>> snapshots_;
    std::string directory_;
    std::string file_;
    int modified_ = 0;
    std::vector<SnapshotAlbumObserver *> observers_;
};

} // namespace tal
