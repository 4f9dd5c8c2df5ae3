// Whole-file writes that never leave a half-written file: every model and project file the
// program writes goes through here.
#pragma once

#include <string>

namespace tal {

// What is at a path before a writer replaces it.
enum class FileState {
    Missing,    // nothing there: a new file may be written
    Readable,   // a file this process can read
    Unreadable  // there, but it cannot be opened for reading (or is not a regular file)
};
FileState fileState(const std::string &path);

// Writes contents to a temporary file in the same folder, flushes it to the disk and renames
// it over path. On failure the old file is as it was, the temporary file is gone, the result is
// false and error (when given) says why. An Unreadable file is never replaced. A new file gets
// the permissions 0666 less the umask; a replaced file keeps its own.
bool replaceFile(const std::string &path, const std::string &contents,
                 std::string *error = nullptr);

// Holds an exclusive lock on a folder while it lives, so that the processes that read, merge
// and replace a shared file of that folder take their turns. Waits for a holder to let go; a
// folder that cannot be opened is not locked (the write goes on as before).
class FolderLock {
public:
    explicit FolderLock(const std::string &folder);
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The folder of a file's path ("." for a bare name).
std::string folderOfPath(const std::string &path);

} // namespace tal
