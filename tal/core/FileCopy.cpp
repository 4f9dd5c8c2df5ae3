// Copying a file with its times, refusing a destination without the room for it.
#include "tal/core/FileCopy.h"

#include "tal/core/FilePaths.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace tal {

namespace {

// The directory whose file system receives the destination.
std::string destinationDirectory(const std::string &destination) {
    std::string directory, name;
    splitPath(destination, directory, name);
    return directory.empty() ? std::string(".") : directory;
}

// Free bytes of the file system holding the path; 0 when the system cannot tell.
unsigned long long freeSpaceAt(const std::string &directory) {
    struct statvfs info {};
    if (statvfs(directory.c_str(), &info) != 0)
        return 0;
    return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
}

} // namespace

int copyFile(const std::string &source, const std::string &destination) {
    errno = 0;
    struct stat sourceInfo {};
    if (stat(source.c_str(), &sourceInfo) != 0)
        return errno;
    const unsigned long long size = static_cast<unsigned long long>(sourceInfo.st_size);

    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    if (freeSpaceAt(destinationDirectory(destination)) < size) {
        close(in);
        return 28;
    }
    const int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return -1;
    }
    std::vector<char> buffer(512);
    unsigned long long written = 0;
    int result = 0;
    while (written < size) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<unsigned long long>(512, size - written));
        const ssize_t got = read(in, buffer.data(), want);
        if (got < 0 && errno == EINTR)
            continue;
        // A source that yields nothing before its size is reached has shrunk: end the copy
        // rather than reading again without progress.
        if (got <= 0) {
            result = -1;
            break;
        }
        const ssize_t put = write(out, buffer.data(), static_cast<std::size_t>(got));
        if (put != got) {
            result = -1;
            break;
        }
        written += static_cast<unsigned long long>(got);
    }
    if (result == 0 && fsync(out) != 0)
        result = -1;
    if (close(in) != 0 && result == 0)
        result = -1;
    if (close(out) != 0 && result == 0)
        result = -1;
    if (result != 0) {
        // A partial copy must not pass for the file it was copied from.
        unlink(destination.c_str());
        return result;
    }
    struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (utimensat(AT_FDCWD, destination.c_str(), times, 0) != 0)
        return errno;
    return 0;
}

} // namespace tal
