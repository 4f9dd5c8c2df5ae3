// File handles, byte transfers, commit, sizes and byte-range locks over POSIX.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::files {

// Mode bits of an open: 0 read only, 1 write only, 2 read and write, 8 create when missing.
enum OpenMode : int { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2, Create = 8 };

// Opens a file in binary mode without sharing restriction. Returns 0 and the handle, or 1
// when the operating system refuses.
int osOpenFile(const std::string& name, int mode, std::int32_t& handle);
// Returns 0, or -1 on failure.
int osCloseFile(std::int32_t handle);
// origin 0 from the start, 1 from the current position, 2 from the end. 0 or -1.
int osSeekFile(std::int32_t handle, int origin, std::int64_t offset, std::int64_t& newPosition);
// Sequential transfers at the handle's position. Read: 0 or the errno; write: 0 or -1.
int osReadFile(std::int32_t handle, void* bytes, std::int32_t count, std::int32_t& done);
int osWriteFile(std::int32_t handle, const void* bytes, std::int32_t count, std::int32_t& done);
// Positioned transfers (one system call each, position unchanged). Same statuses as above.
int osReadAt(std::int32_t handle, void* bytes, std::int32_t count, std::int64_t offset,
             std::int32_t& done);
int osWriteAt(std::int32_t handle, const void* bytes, std::int32_t count, std::int64_t offset,
              std::int32_t& done);
// Fault injection, for tests only: the Nth write from the moment a fault is armed (counted
// over every handle, sequential and positioned alike) fails outright, moves only partBytes
// of its bytes and then fails (as a full disk does), or moves partBytes and then ends the
// process at once with exitCode (as a kill does). Production code never arms a fault.
struct WriteFault {
    enum Kind : int { None, Fail, Partial, Exit };
    Kind kind = None;
    std::int64_t atWrite = 0;   // 1: the next write
    std::int32_t partBytes = 0; // bytes that reach the file before a Partial or Exit fault
    int exitCode = 0;
};
// Arms a fault (kind None disarms); writes are counted from here.
void armWriteFault(const WriteFault& fault);
// Writes made since the last arming, the faulty one included.
std::int64_t writesSinceArmed();
// Each of those writes: where it began (byte offset; -1 for a sequential write) and the
// bytes it was asked to move.
struct WriteSeen {
    std::int64_t offset;
    std::int32_t count;
};
const std::vector<WriteSeen>& writesSeenSinceArmed();

// Moves a file to a new name in the same file system. With replace false an existing file
// under the new name is never replaced (the call then fails). 0 or the errno.
int osRenameFile(const std::string& from, const std::string& to, bool replace);
// Removes a name. 0 or the errno.
int osRemoveFile(const std::string& name);
// Opens a new file that must not exist yet (read and write). Returns 0 and the handle, or
// the errno.
int osCreateNewFile(const std::string& name, std::int32_t& handle);

// Whether the name itself is a symbolic link (whether or not it leads anywhere).
bool osIsLink(const std::string& name);
// Whether the name itself (not what a link leads to) is a regular file.
bool osIsRegularFile(const std::string& name);
// Opens an existing regular file for reading and writing without following a link at the
// name and without waiting on a special file. Returns 0 and the handle, or the errno.
int osOpenExistingNoFollow(const std::string& name, std::int32_t& handle);
// The names in a folder ("." and ".." left out); empty when it cannot be read.
std::vector<std::string> folderNames(const std::string& folder);

// Cuts the file (or extends it with zeros) to size bytes. 0 or the errno.
int osTruncateFile(std::int32_t handle, std::int64_t size);

// Commits the file's data to the disk (fsync). 0 or -1.
int osFlushFile(std::int32_t handle);
// Length in bytes, -1 on failure.
std::int64_t osFileSize(std::int32_t handle);
// Size in bytes of a named file, -1 when it does not exist.
std::int64_t osFileSizeByName(const std::string& name);

// Byte-range lock operations on open-file-description locks, so that closing another
// handle of the same file in this process never drops a lock.
enum LockOp : int { Release = 0, TakeWait = 1, TakeNoWait = 2, Test = 3 };
// Returns 0 when done (Test: 0 when the range is free of other holders), 1 when the range is
// held elsewhere, -1 on any other failure.
int osLockFile(std::int32_t handle, int operation, std::int64_t position, std::int64_t count);

// Free bytes on the file system holding path, -1 on failure.
std::int64_t freeDiskSpace(const std::string& path);
// Last modification time of a file in seconds since 1970, -1 when it does not exist.
std::int64_t fileModifiedTime(const std::string& name);
int processId();
// Whether a process of this number runs on this machine (one of another user included).
bool processAlive(int pid);

// Suspends the process. Tests may install a shorter sleeper; the previous one is returned.
using Sleeper = void (*)(double seconds);
void sleepSeconds(double seconds);
Sleeper setSleeper(Sleeper sleeper);

} // namespace plat::files
