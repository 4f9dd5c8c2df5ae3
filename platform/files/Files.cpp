// POSIX implementation of the file handles, transfers, sizes and locks.
#include "platform/files/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <signal.h>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plat::files {

namespace {

// Splits the seconds into whole and fractional parts, so 1.25 becomes 1 s and 250000000 ns. When a
// signal interrupts nanosleep, it writes the time still left back into ts, so the loop sleeps only
// the remainder rather than starting over.
void realSleep(double seconds) {
    if (seconds <= 0)
        return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The sleeper that sleepSeconds calls. setSleeper swaps it, which lets the lock waits in
// osLockFile run without real delays.
Sleeper g_sleeper = &realSleep;

// The fault state is shared by faultLimit, armWriteFault and the two query functions. Writes are
// counted and recorded only while the armed kind is not None, because faultLimit returns before
// counting in that case.
WriteFault g_fault;
std::int64_t g_writes = 0;
std::vector<WriteSeen> g_seen;

// Applies an armed fault to the write about to be made of count bytes. Returns -1 when the
// write is to fail before moving anything, else the bytes it may move (count, or fewer for a
// partial write, after which it fails).
std::int32_t faultLimit(std::int64_t offset, std::int32_t count, bool& failAfter) {
    failAfter = false;
    if (g_fault.kind == WriteFault::None)
        return count;
    // Every write is counted and recorded before the atWrite comparison, so the faulty write
    // appears in writesSinceArmed and writesSeenSinceArmed too.
    ++g_writes;
    g_seen.push_back({offset, count});
    if (g_writes != g_fault.atWrite)
        return count;
    if (g_fault.kind == WriteFault::Fail) {
        errno = ENOSPC;
        return -1;
    }
    failAfter = true;
    // partBytes is clamped to 0..count. With partBytes 100 and count 40, all 40 bytes move and
    // then the write fails. A negative partBytes moves nothing.
    return std::clamp(g_fault.partBytes, 0, count);
}

// The end of a faulty write: a partial one fails as a full disk, a killed one ends here.
int faultAfter(std::int32_t& done) {
    // _exit ends the process at once, without atexit handlers or stdio flushing. Any other kind
    // that reaches this point is a Partial fault and reports a full disk. done keeps the bytes
    // already moved.
    if (g_fault.kind == WriteFault::Exit)
        ::_exit(g_fault.exitCode);
    (void)done;
    errno = ENOSPC;
    return -1;
}

enum class Direction { Read, Write };

// Repeats one system call until count bytes have moved, retrying interrupted calls. move(from)
// transfers the bytes from position from on and returns what the call returned. A read stops
// at end of file and fails with errno; a write fails with -1.
template <typename Move>
int transferAll(Direction direction, std::int32_t count, std::int32_t& done, Move move) {
    // An interrupted call is retried from the same position. Each successful call advances done,
    // so a read of 10 bytes answered with 6 and then 4 ends with done 10. A read that hits end of
    // file leaves done below count and still returns 0, so the caller detects the short count from
    // done.
    done = 0;
    while (done < count) {
        ssize_t n = move(done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A read returns the positive errno and a write returns -1, which are the two statuses
            // the header promises.
            return direction == Direction::Read ? errno : -1;
        }
        if (n == 0 && direction == Direction::Read)
            break;
        done += static_cast<std::int32_t>(n);
    }
    return 0;
}

} // namespace

int osOpenFile(const std::string& name, int mode, std::int32_t& handle) {
    // O_CLOEXEC keeps the descriptor from passing to programs started with exec.
    int flags = O_CLOEXEC;
    // Only the low two bits choose the access. For example, ReadWrite|Create (10) gives 10 & 3 =
    // 2, which is O_RDWR, and the Create bit then adds O_CREAT. The value 3 is treated as read and
    // write.
    switch (mode & 3) {
    case 1:
        flags |= O_WRONLY;
        break;
    case 2:
    case 3:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
    }
    if (mode & Create)
        flags |= O_CREAT; // created with read and write permission (less the umask)
    int fd;
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    // The failure status is 1, not the errno, as the header states for this call alone.
    if (fd < 0)
        return 1;
    handle = fd;
    return 0;
}

int osCloseFile(std::int32_t handle) { return ::close(handle) == 0 ? 0 : -1; }

int osSeekFile(std::int32_t handle, int origin, std::int64_t offset, std::int64_t& newPosition) {
    // Any origin other than 1 or 2 seeks from the start.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(handle, static_cast<off_t>(offset), whence);
    if (pos < 0)
        return -1;
    newPosition = pos;
    return 0;
}

int osReadFile(std::int32_t handle, void* bytes, std::int32_t count, std::int32_t& done) {
    auto* p = static_cast<char*>(bytes);
    return transferAll(Direction::Read, count, done, [&](std::int32_t from) {
        return ::read(handle, p + from, static_cast<size_t>(count - from));
    });
}

int osWriteFile(std::int32_t handle, const void* bytes, std::int32_t count, std::int32_t& done) {
    auto* p = static_cast<const char*>(bytes);
    bool failAfter = false;
    // Sequential writes are recorded with offset -1. done is zeroed before the fault check, so a
    // write that fails outright reports no bytes moved.
    const std::int32_t allowed = faultLimit(-1, count, failAfter);
    done = 0;
    if (allowed < 0)
        return -1;
    const int rc = transferAll(Direction::Write, allowed, done, [&](std::int32_t from) {
        return ::write(handle, p + from, static_cast<size_t>(allowed - from));
    });
    // A real failure's status wins. Only a write that moved all its allowed bytes is turned into
    // the injected failure.
    return rc != 0 || !failAfter ? rc : faultAfter(done);
}

int osReadAt(std::int32_t handle, void* bytes, std::int32_t count, std::int64_t offset,
             std::int32_t& done) {
    done = 0;
    // A negative offset is rejected before any transfer. Reads report EINVAL here, while osWriteAt
    // reports -1, following the read and write status conventions.
    if (offset < 0)
        return EINVAL;
    auto* p = static_cast<char*>(bytes);
    return transferAll(Direction::Read, count, done, [&](std::int32_t from) {
        // pread leaves the handle's position unchanged. Each retry asks for the rest of the buffer
        // at offset + from.
        return ::pread(handle, p + from, static_cast<size_t>(count - from),
                       static_cast<off_t>(offset + from));
    });
}

int osWriteAt(std::int32_t handle, const void* bytes, std::int32_t count, std::int64_t offset,
              std::int32_t& done) {
    done = 0;
    if (offset < 0)
        return -1;
    auto* p = static_cast<const char*>(bytes);
    bool failAfter = false;
    const std::int32_t allowed = faultLimit(offset, count, failAfter);
    if (allowed < 0)
        return -1;
    const int rc = transferAll(Direction::Write, allowed, done, [&](std::int32_t from) {
        return ::pwrite(handle, p + from, static_cast<size_t>(allowed - from),
                        static_cast<off_t>(offset + from));
    });
    return rc != 0 || !failAfter ? rc : faultAfter(done);
}

void armWriteFault(const WriteFault& fault) {
    g_fault = fault;
    g_writes = 0;
    g_seen.clear();
}

std::int64_t writesSinceArmed() { return g_writes; }

const std::vector<WriteSeen>& writesSeenSinceArmed() { return g_seen; }

// With replace, rename puts the file over any existing target in one step. Otherwise link fails
// when the target exists, so nothing is overwritten. If the unlink then fails, the file keeps both
// names and the errno is returned.
int osRenameFile(const std::string& from, const std::string& to, bool replace) {
    if (replace)
        return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    // A second name for the file, then the first one goes: an existing file is never lost.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

int osRemoveFile(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

int osCreateNewFile(const std::string& name, std::int32_t& handle) {
    int fd;
    do {
        // O_EXCL with O_CREAT makes the open fail whenever the name already exists, so an existing
        // file is never opened by mistake.
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    handle = fd;
    return 0;
}

bool osIsLink(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool osIsRegularFile(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int osOpenExistingNoFollow(const std::string& name, std::int32_t& handle) {
    int fd;
    do {
        // O_NOFOLLOW refuses a link as the final name. O_NONBLOCK stops the open from waiting on a
        // FIFO. The fstat check then closes anything that is not a regular file and returns
        // EINVAL.
        fd = ::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    handle = fd;
    return 0;
}

std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    // An empty folder name lists the current directory.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

int osTruncateFile(std::int32_t handle, std::int64_t size) {
    // Negative sizes are refused before ftruncate, which would otherwise fail with its own errno.
    if (size < 0)
        return EINVAL;
    return ::ftruncate(handle, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int osFlushFile(std::int32_t handle) { return ::fsync(handle) == 0 ? 0 : -1; }

std::int64_t osFileSize(std::int32_t handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return -1;
    return st.st_size;
}

std::int64_t osFileSizeByName(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return -1;
    return st.st_size;
}

namespace {

// F_OFD_SETLK never blocks. A conflicting holder produces EACCES or EAGAIN, which maps to 1. Every
// other error maps to -1.
int setLock(std::int32_t handle, short type, std::int64_t position, std::int64_t count) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(position);
    fl.l_len = static_cast<off_t>(count);
    fl.l_pid = 0; // required by open-file-description locks
    if (::fcntl(handle, F_OFD_SETLK, &fl) == 0)
        return 0;
    return (errno == EACCES || errno == EAGAIN) ? 1 : -1;
}

} // namespace

int osLockFile(std::int32_t handle, int operation, std::int64_t position, std::int64_t count) {
    // The count must be positive because an fcntl length of 0 would lock through the end of the
    // file, however far it grows.
    if (position < 0 || count <= 0)
        return -1;
    switch (operation) {
    case Release:
        return setLock(handle, F_UNLCK, position, count);
    case TakeNoWait:
        return setLock(handle, F_WRLCK, position, count);
    case TakeWait: {
        // Up to 10 attempts one second apart, rather than an unbounded blocking wait.
        int rc = 1;
        // The first attempt is immediate and each later one waits first, so at most nine sleeps
        // are taken. A success or a hard failure returns at once. Ten conflicts in a row return 1.
        // The waits go through sleepSeconds, so a test sleeper shortens them.
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (attempt > 0)
                sleepSeconds(1.0);
            rc = setLock(handle, F_WRLCK, position, count);
            if (rc != 1)
                return rc;
        }
        return rc;
    }
    case Test: {
        // Asks without taking, so a lock this handle already holds is never dropped.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(position);
        fl.l_len = static_cast<off_t>(count);
        fl.l_pid = 0;
        // F_OFD_GETLK sets l_type to F_UNLCK when the range could be taken. Locks held through
        // this same open file description never count as a conflict.
        if (::fcntl(handle, F_OFD_GETLK, &fl) != 0)
            return -1;
        return fl.l_type == F_UNLCK ? 0 : 1;
    }
    default:
        return -1;
    }
}

std::int64_t freeDiskSpace(const std::string& path) {
    struct statvfs sv {};
    if (::statvfs(path.c_str(), &sv) != 0)
        return -1;
    // Only blocks available to unprivileged users are counted, multiplied by the fragment size.
    // For example, 1000 blocks of 4096 bytes gives 4096000.
    return static_cast<std::int64_t>(sv.f_bavail) * static_cast<std::int64_t>(sv.f_frsize);
}

std::int64_t fileModifiedTime(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

int processId() { return static_cast<int>(::getpid()); }

bool processAlive(int pid) {
    if (pid <= 0)
        return false;
    // Signal 0 checks only whether the process exists and sends nothing. EPERM means the process
    // exists but belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void sleepSeconds(double seconds) { g_sleeper(seconds); }

Sleeper setSleeper(Sleeper sleeper) {
    Sleeper old = g_sleeper;
    // A null sleeper restores the real one. The previous sleeper is returned so a test can put it
    // back.
    g_sleeper = sleeper ? sleeper : &realSleep;
    return old;
}

} // namespace plat::files
