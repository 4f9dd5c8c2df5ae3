// The table of numbered units: sequential text files, direct-access files, standard output.
#include "platform/units/Units.h"

#include "platform/units/Format.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::units {

namespace {

// One open unit, owned by the table. A sequential unit holds a stdio stream and a direct unit a
// raw descriptor; open sets only one of the two, and the destructor closes whichever is set.
struct Unit {
    std::string name;
    Access access = Access::Sequential;
    std::size_t recordLength = 0;
    int fd = -1;               // direct access
    std::FILE *file = nullptr; // sequential; owns its descriptor
    // turnTo compares this with the wanted direction and seeks only when they differ; rewind
    // resets it to false because a seek allows either direction next.
    bool writing = false;      // the last transfer was a write (stdio needs a seek to turn)
    // writeLine checks this: the first write after open, rewind or a read cuts the file off after
    // the new line, then clears it.
    bool beforeEnd = false;    // positioned where records may follow (after open, rewind, read)

    ~Unit() {
        if (file)
            std::fclose(file);
        else if (fd >= 0)
            ::close(fd);
    }
};

// A function-local static, built on first use and keyed by unit number; standard output never gets
// an entry here.
std::map<int, std::unique_ptr<Unit>> &table() {
    static std::map<int, std::unique_ptr<Unit>> units;
    return units;
}

Unit *find(int unit) {
    auto &t = table();
    const auto it = t.find(unit);
    return it == t.end() ? nullptr : it->second.get();
}

// Falls back to EIO when errno was left at 0, so a failed call still yields a non-zero status;
// callers zero errno before the calls they check.
int errnoStatus() {
    return errno != 0 ? errno : EIO;
}

// Sequential units turn between reading and writing through a seek, as stdio requires.
int turnTo(Unit &u, bool write) {
    if (u.writing != write) {
        // A seek of 0 from the current position moves nothing, but lets an update stream switch
        // between input and output.
        if (std::fseek(u.file, 0, SEEK_CUR) != 0)
            return errnoStatus();
        u.writing = write;
    }
    return 0;
}

// The Unit pointer stays valid only until the unit is closed or reopened.
int sequential(int unit, Unit *&u) {
    if (unit == kStdoutUnit)
        return kWrongAccess;
    u = find(unit);
    if (!u)
        return kNotConnected;
    return u->access == Access::Sequential ? 0 : kWrongAccess;
}

// Old adds no O_CREAT, so a missing file fails with ENOENT; Unknown creates it; New insists on
// creating it.
int openDescriptor(const std::string &name, OpenStatus status, int &fd) {
    int flags = O_RDWR | O_CLOEXEC;
    if (status == OpenStatus::New)
        flags |= O_CREAT | O_EXCL; // never takes over a file that appeared meanwhile
    else if (status == OpenStatus::Unknown)
        flags |= O_CREAT;
    fd = ::open(name.c_str(), flags, 0666);
    // A file that may only be read is still opened, for reading.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR) &&
        status != OpenStatus::New)
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    // The read-only retry after EISDIR can open a directory, so fstat rejects it here.
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = -1;
            return EISDIR;
        }
        return 0;
    }
    if (errno == ENOENT && status == OpenStatus::Old)
        return kNoSuchFile;
    if (errno == EEXIST && status == OpenStatus::New)
        return kFileExists;
    return errnoStatus();
}

} // namespace

// Every check runs before close(unit), so a rejected call keeps the old file on the unit. A
// failure after that close leaves the unit unconnected.
int open(int unit, const std::string &name, const OpenOptions &options) {
    if (unit < 1 || unit > kMaxUnit || unit == kStdoutUnit)
        return kBadUnit;
    if (name.empty() || name.find('\0') != std::string::npos)
        return kNoSuchFile;
    if (options.access == Access::Direct && options.recordLength == 0)
        return kBadRecord;
    // Closing first releases the old descriptor's flock lock. Locks held through two descriptors
    // conflict even within one process, so reopening the same file would otherwise fail.
    close(unit);

    auto u = std::make_unique<Unit>();
    u->name = name;
    u->access = options.access;
    u->recordLength = options.recordLength;
    int fd = -1;
    if (const int s = openDescriptor(name, options.status, fd); s != 0)
        return s;
    // Deny-write: an exclusive lock that every other opener's shared lock conflicts with, so
    // the holder is the only writer and nobody else opens the file while it is held.
    const int lock = options.share == Share::DenyWrite ? LOCK_EX : LOCK_SH;
    // LOCK_NB makes a held conflicting lock fail at once with EWOULDBLOCK, reported as
    // kShareConflict, instead of waiting.
    if (::flock(fd, lock | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? kShareConflict : err;
    }
    if (options.access == Access::Direct) {
        u->fd = fd;
    } else {
        // The access mode shows whether openDescriptor fell back to read-only, and fdopen's mode
        // must not ask for more than the descriptor allows.
        const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
        u->file = ::fdopen(fd, mode == O_RDONLY ? "r" : "r+");
        if (!u->file) {
            const int err = errnoStatus();
            ::close(fd);
            return err;
        }
        // The stream starts at offset 0, so the first write replaces the whole former content.
        u->beforeEnd = true;
    }
    table()[unit] = std::move(u);
    return 0;
}

int close(int unit, bool deleteFile) {
    auto &t = table();
    const auto it = t.find(unit);
    if (it == t.end())
        return 0;
    // The entry is removed before anything is closed, so the unit is unconnected even when closing
    // fails. The first error is kept; an unlink error counts only when the close succeeded.
    std::unique_ptr<Unit> u = std::move(it->second);
    t.erase(it);
    int status = 0;
    if (u->file) {
        if (std::fclose(u->file) != 0)
            status = errnoStatus();
        u->file = nullptr;
    } else if (u->fd >= 0) {
        if (::close(u->fd) != 0)
            status = errnoStatus();
        u->fd = -1;
    }
    if (deleteFile && ::unlink(u->name.c_str()) != 0 && status == 0)
        status = errnoStatus();
    return status;
}

bool isOpen(int unit) {
    return unit == kStdoutUnit || find(unit) != nullptr;
}

int inquireName(int unit, std::string &name) {
    name.clear();
    const Unit *u = find(unit);
    if (!u)
        return kNotConnected;
    name = u->name;
    return 0;
}

// getline allocates the buffer, and it is freed on every path. One trailing "\n" and then one "\r"
// are stripped, so "abc\r\n" gives "abc".
int readLine(int unit, std::string &line) {
    line.clear();
    Unit *u = nullptr;
    if (const int s = sequential(unit, u); s != 0)
        return s;
    if (const int s = turnTo(*u, false); s != 0)
        return s;
    // Set even when the read hits the end, so a write after it also truncates, which at the end of
    // the file cuts nothing.
    u->beforeEnd = true;
    char *buffer = nullptr;
    std::size_t capacity = 0;
    errno = 0;
    const ssize_t n = ::getline(&buffer, &capacity, u->file);
    if (n < 0) {
        std::free(buffer);
        if (std::ferror(u->file)) {
            std::clearerr(u->file);
            return errnoStatus();
        }
        std::clearerr(u->file); // a later write may still extend the file
        return kEndOfFile;
    }
    line.assign(buffer, static_cast<std::size_t>(n));
    std::free(buffer);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return 0;
}

int writeLine(int unit, std::string_view line) {
    if (unit == kStdoutUnit) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        return std::fflush(stdout) == 0 ? 0 : errnoStatus();
    }
    Unit *u = nullptr;
    if (const int s = sequential(unit, u); s != 0)
        return s;
    if (const int s = turnTo(*u, true); s != 0)
        return s;
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), u->file) != line.size() ||
        std::fputc('\n', u->file) == EOF) {
        std::clearerr(u->file);
        return errnoStatus();
    }
    // A record written inside the file becomes its last one, as sequential files have it:
    // what stood after it would otherwise be left as stale records.
    if (u->beforeEnd) {
        u->beforeEnd = false;
        // Truncates at the position just after the new line. Example: after rewind, writing one
        // line to a three-line file leaves a file of that one line.
        return endFile(unit);
    }
    return 0;
}

int read(int unit, std::string_view fmt, std::vector<FmtValue> &values) {
    Unit *u = nullptr;
    if (const int s = sequential(unit, u); s != 0)
        return s;
    detail::Format parsed;
    try {
        parsed = detail::parseFormat(fmt);
    } catch (const FormatError &) {
        return kFormatError;
    }
    // Each record of the read is taken with readLine, so a read advances the unit by as many lines
    // as the format consumes.
    const detail::RecordSource next = [unit](std::string &record) {
        return readLine(unit, record);
    };
    return detail::readRecords(parsed, next, values);
}

int writeFormatted(int unit, std::string_view fmt, const std::vector<FmtValue> &values) {
    if (unit != kStdoutUnit) {
        Unit *u = nullptr;
        if (const int s = sequential(unit, u); s != 0)
            return s;
    }
    // The whole output is formatted before any line is written, so a format error writes nothing.
    // A failing writeLine stops the loop, with earlier lines already written.
    std::string records;
    try {
        records = format(fmt, values);
    } catch (const FormatError &) {
        return kFormatError;
    }
    std::size_t pos = 0;
    while (pos < records.size()) {
        // Every record ends with '\n', so end is never npos here.
        const std::size_t end = records.find('\n', pos);
        if (const int s = writeLine(unit, std::string_view(records).substr(pos, end - pos)); s)
            return s;
        pos = end + 1;
    }
    return 0;
}

void write(int unit, std::string_view fmt, const std::vector<FmtValue> &values) {
    // The status is dropped, so errors are invisible to callers of this form.
    writeFormatted(unit, fmt, values);
}

int rewind(int unit) {
    Unit *u = nullptr;
    if (const int s = sequential(unit, u); s != 0)
        return s;
    errno = 0;
    // The flush pushes out buffered output before the seek; clearerr then drops any end-of-file
    // flag from earlier reads.
    if (std::fflush(u->file) != 0 || std::fseek(u->file, 0, SEEK_SET) != 0)
        return errnoStatus();
    std::clearerr(u->file);
    u->writing = false;
    u->beforeEnd = true;
    return 0;
}

int endFile(int unit) {
    Unit *u = nullptr;
    if (const int s = sequential(unit, u); s != 0)
        return s;
    errno = 0;
    // The flush makes ftello reflect the logical position and puts buffered lines in the file
    // before the truncate.
    if (std::fflush(u->file) != 0)
        return errnoStatus();
    const off_t at = ::ftello(u->file);
    if (at < 0 || ::ftruncate(::fileno(u->file), at) != 0)
        return errnoStatus();
    u->beforeEnd = false;
    return 0;
}

int flush(int unit) {
    if (unit == kStdoutUnit)
        return std::fflush(stdout) == 0 ? 0 : errnoStatus();
    // Direct units have no stdio buffer, so for them there is nothing to write out.
    Unit *u = find(unit);
    if (!u)
        return kNotConnected;
    if (u->file && std::fflush(u->file) != 0)
        return errnoStatus();
    return 0;
}

namespace {

int directOffset(int unit, std::int64_t record, Unit *&u, off_t &offset) {
    if (unit == kStdoutUnit)
        return kWrongAccess;
    u = find(unit);
    if (!u)
        return kNotConnected;
    if (u->access != Access::Direct)
        return kWrongAccess;
    const auto length = static_cast<std::int64_t>(u->recordLength);
    // Keeps (record-1)*length plus one whole record within off_t. open guarantees a non-zero
    // length, so the division is defined. Example: length 80 and record 3 give offset 160.
    if (record < 1 || record - 1 > std::numeric_limits<off_t>::max() / length - 1)
        return kBadRecord;
    offset = static_cast<off_t>((record - 1) * length);
    return 0;
}

} // namespace

int readRecord(int unit, std::int64_t record, std::string &text) {
    text.clear();
    Unit *u = nullptr;
    off_t offset = 0;
    if (const int s = directOffset(unit, record, u, offset); s != 0)
        return s;
    std::string buffer(u->recordLength, ' ');
    std::size_t got = 0;
    while (got < buffer.size()) {
        // pread leaves the descriptor's offset untouched. Short reads are continued and EINTR
        // retried.
        const ssize_t n = ::pread(u->fd, buffer.data() + got, buffer.size() - got,
                                  offset + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errnoStatus();
        }
        // text stays empty on this path because the buffer is assigned only after a full record.
        if (n == 0)
            return kBadRecord; // past the end, or a record cut short
        got += static_cast<std::size_t>(n);
    }
    text = std::move(buffer);
    return 0;
}

int writeRecord(int unit, std::int64_t record, std::string_view text) {
    Unit *u = nullptr;
    off_t offset = 0;
    if (const int s = directOffset(unit, record, u, offset); s != 0)
        return s;
    // A text exactly recordLength long is accepted; shorter text is padded with blanks, so "AB" at
    // length 5 is written as "AB   ".
    if (text.size() > u->recordLength)
        return kRecordOverflow;
    std::string buffer(text);
    buffer.resize(u->recordLength, ' ');
    std::size_t done = 0;
    while (done < buffer.size()) {
        // A record beyond the current end extends the file; skipped records in between read back
        // as zero bytes, not blanks.
        const ssize_t n = ::pwrite(u->fd, buffer.data() + done, buffer.size() - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errnoStatus();
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace plat::units
