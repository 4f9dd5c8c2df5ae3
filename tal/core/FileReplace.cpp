// Whole-file writes through a temporary file and a rename in the same folder.
#include "tal/core/FileReplace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tal {

namespace {

// Takes the error code as an argument rather than reading errno, because the calls made after a
// failure can change errno. Writes nothing when no error string was given.
void setError(std::string *error, const std::string &what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
}

// A single write may take fewer bytes than asked, so this loops until every byte is out. It
// retries on EINTR, and on any other failure returns false with errno left for the caller to
// report.
bool writeAll(int fd, const std::string &contents) {
    const char *p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced is not an error.
void syncFolder(const std::string &folder) {
    // O_DIRECTORY makes the open fail for anything that is not a folder. The result of fsync is
    // ignored.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// A stat failure other than ENOENT, such as a parent folder that cannot be searched, counts as
// Unreadable, and so does a folder or device. The file is opened once only to test read permission
// and is closed straight away.
FileState fileState(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? FileState::Missing : FileState::Unreadable;
    if (!S_ISREG(st.st_mode)) return FileState::Unreadable;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileState::Unreadable;
    ::close(fd);
    return FileState::Readable;
}

bool replaceFile(const std::string &path, const std::string &contents, std::string *error) {
    if (path.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    // Checked before any temporary file exists, so refusing an Unreadable path leaves nothing
    // behind.
    const FileState before = fileState(path);
    if (before == FileState::Unreadable) {
        if (error) *error = path + " exists but cannot be read; it is not replaced";
        return false;
    }
    const std::string folder = folderOfPath(path);
    // mkstemp fills in the trailing XXXXXX. The temporary file sits beside the target so that the
    // rename stays within one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        setError(error, "cannot create a temporary file beside " + path, errno);
        return false;
    }
    // mkstemp creates the file with mode 0600, so the wanted mode has to be set explicitly with
    // fchmod below.
    mode_t mode = 0;
    struct stat st {};
    if (before == FileState::Readable && ::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // umask cannot be read without also being set, so it is set to 0 and restored at once. For
        // example, a umask of 022 gives 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Short-circuit order: nothing is written if chmod fails, and the data is flushed to disk
    // before the rename can make it visible.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    // Saved at once, because close can change errno; it is only used when ok is false.
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    // Either the rename was never tried or it failed, so the old file at path is untouched and
    // only the temporary file is removed.
    if (!ok) {
        ::unlink(temp.c_str());
        setError(error, "cannot write " + path, code);
        return false;
    }
    syncFolder(folder);
    return true;
}

// The flock is blocking, so construction waits while another process holds the lock. EINTR is
// retried; any other failure closes the folder and leaves fd_ at -1, so held() is false.
FolderLock::FolderLock(const std::string &folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing lets the lock go
}

// Only "/" is treated as a separator. For example, "/a/b" gives "/a", "/b" gives "/" and "b" gives
// ".".
std::string folderOfPath(const std::string &path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace tal
