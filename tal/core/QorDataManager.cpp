// QorDataManager: pathnames, shared open KST files and the shared cache of data blocks.
#include "tal/core/QorDataManager.h"

#include "QorLib42/KST/Kst.h"
#include "QorLib42/KST/KstRecords.h"
#include "platform/text/Text.h"
#include "tal/core/EndLine.h"
#include "tal/core/FilePaths.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitLabelConversion.h"

#include <filesystem>
#include <algorithm>
#include <cctype>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tal {

namespace {

using plat::text::upper;

std::string trimBlanks(const std::string &text) { return plat::text::strip(text, ' '); }

// A text the library filled, cut at its last non-blank character.
std::string libraryText(const std::string &buffer, std::int32_t length) {
    // A length of zero or less gives an empty text. A length past the buffer's end is clamped, so
    // buffer "ABC" with length 5 gives "ABC".
    if (length <= 0)
        return std::string();
    return buffer.substr(0, std::min<std::size_t>(static_cast<std::size_t>(length),
                                                  buffer.size()));
}

// An undefined time equals only another undefined time.
bool sameTime(const DateTime &a, const DateTime &b) {
    if (a.isDefined() != b.isDefined())
        return false;
    return !a.isDefined() || a == b;
}

// When both times are defined, this means a >= b. Two undefined times also count as at-or-after.
// One defined and one undefined never do.
bool atOrAfter(const DateTime &a, const DateTime &b) {
    if (a.isDefined() != b.isDefined())
        return false;
    return !a.isDefined() || a >= b;
}

// Posted by recordKind, recordKindOf and openFileForBlock when there is no file entry to use.
constexpr const char *kNotOpened = "QorDataManager:  KST file not opened!";

// Class-wide state shared by every QorDataManager: default file name, directory, pathname parts
// and time window, plus the table of open files. Only freeDataBlockCache empties that table.
struct ClassState {
    std::string fileName;
    std::string directory;
    // Default parts A to F at indexes 0 to 5. formPathname uses them for any part a record leaves
    // empty.
    std::array<std::string, 6> parts;
    // Default window, returned by startTime and endTime when a record's own window is undefined.
    DateTime start{kGranularityMinute};
    DateTime end{kGranularityMinute};
    // Owns every file entry. The entries are held by unique_ptr, so growing the vector never moves
    // them. That keeps the raw pointers in managers, lastEntry and readOnly valid until
    // freeDataBlockCache clears them together.
    std::vector<std::unique_ptr<KstFileEntry>> openFiles;
    // Names already completed by the library, by directory and name as given: every record
    // asks for the project's file when it is made.
    std::unordered_map<std::string, std::string> sanitized;
    // The file the last open found, by directory and name as given: the records of a large
    // model, made one after another, all ask for the same file.
    std::string lastDirectory, lastName;
    // Used only by the fast path at the top of openFile, and only set after an open that
    // succeeded.
    KstFileEntry *lastEntry = nullptr;
    // The files outside the project's folder: opened for reading only, never created.
    std::unordered_set<const KstFileEntry *> readOnly;
};

ClassState &state() {
    // Built on first use, so any code that runs before main and calls a QorDataManager function
    // finds it constructed.
    static ClassState s;
    return s;
}

} // namespace

// The cache of data blocks, found by file and pathname through a hash map so that a run with
// many records does not search a long list at every read and write.
class DataBlockCache {
public:
    static DataBlockCache &instance() {
        static DataBlockCache cache;
        return cache;
    }

    // Serials start at 1 and only grow. A cacheId of 0 means "not in the cache". candidate prefers
    // the highest id, which is the block inserted or written most recently.
    int nextSerial() { return ++serial_; }

    void insert(const std::shared_ptr<KstDataBlock> &block) {
        // The bucket is chosen by the block's names at insert time. While a block is cached, its
        // fileName and pathname must change only through rename, or take will look in the wrong
        // bucket.
        buckets_[key(block->fileName, block->pathname)].push_back(block);
        ++size_;
    }

    // Moves a cached block whose file or pathname changes to its new bucket.
    void rename(KstDataBlock &block, const std::string &fileName, const std::string &pathname) {
        if (block.fileName == fileName && block.pathname == pathname)
            return;
        std::shared_ptr<KstDataBlock> held;
        // A cached block is pulled out under its old key and put back under the new one. An
        // uncached block is just renamed.
        if (block.cacheId != 0)
            held = take(block);
        block.fileName = fileName;
        block.pathname = pathname;
        if (held)
            insert(held);
    }

    std::shared_ptr<KstDataBlock> candidate(const std::string &fileName,
                                            const std::string &pathname, const DateTime &start,
                                            const DateTime &end) {
        // For example, if blocks with ids 3 and 7 both cover the window, block 7 is returned. Null
        // means no valid block covers it.
        auto it = buckets_.find(key(fileName, pathname));
        if (it == buckets_.end())
            return nullptr;
        std::shared_ptr<KstDataBlock> best;
        for (const auto &block : it->second) {
            // The names are checked again because the key can collide: file "a\nb" with pathname
            // "c" and file "a" with pathname "b\nc" both give the key "a\nb\nc".
            if (!block->valid || block->pathname != pathname || block->fileName != fileName)
                continue;
            // The block must start exactly at the requested start and end at or after the
            // requested end.
            if (!sameTime(block->start, start) || !atOrAfter(block->end, end))
                continue;
            if (!best || block->cacheId > best->cacheId)
                best = block;
        }
        return best;
    }

    // The block is found by address in the bucket of its current names. The returned pointer keeps
    // it alive for the caller. The block's cacheId is left as it is, and a block that is not found
    // gives null.
    std::shared_ptr<KstDataBlock> take(KstDataBlock &block) {
        auto it = buckets_.find(key(block.fileName, block.pathname));
        if (it == buckets_.end())
            return nullptr;
        auto &list = it->second;
        for (auto b = list.begin(); b != list.end(); ++b) {
            if (b->get() == &block) {
                std::shared_ptr<KstDataBlock> held = *b;
                list.erase(b);
                if (list.empty())
                    buckets_.erase(it);
                --size_;
                return held;
            }
        }
        return nullptr;
    }

    // Visits every bucket and drops any bucket that becomes empty. The removed blocks are returned
    // so they live until the caller releases them.
    template <typename Pred> std::vector<std::shared_ptr<KstDataBlock>> removeIf(Pred pred) {
        std::vector<std::shared_ptr<KstDataBlock>> removed;
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            auto &list = it->second;
            for (auto b = list.begin(); b != list.end();) {
                if (pred(**b)) {
                    removed.push_back(*b);
                    b = list.erase(b);
                    --size_;
                } else {
                    ++b;
                }
            }
            it = list.empty() ? buckets_.erase(it) : std::next(it);
        }
        return removed;
    }

    int size() const { return size_; }

private:
    // Joins file and pathname with a newline. candidate guards against the collisions this can
    // cause.
    static std::string key(const std::string &fileName, const std::string &pathname) {
        std::string k;
        k.reserve(fileName.size() + pathname.size() + 1);
        k += fileName;
        k += '\n';
        k += pathname;
        return k;
    }

    std::unordered_map<std::string, std::vector<std::shared_ptr<KstDataBlock>>> buckets_;
    int serial_ = 0;
    int size_ = 0;
};

namespace {

// A copy (Source const) or a take (Source not const) of a block's data, counts and description.
template <class Source> void assignBlock(KstDataBlock &block, Source &source) {
    // Moving leaves the source vectors in an unspecified state, which is why they are cleared
    // right after.
    constexpr bool take = !std::is_const_v<Source>;
    if (source.count > 0) {
        if constexpr (take) {
            block.values = std::move(source.values);
            block.yValues = std::move(source.yValues);
            block.times = std::move(source.times);
            source.values.clear();
            source.yValues.clear();
            source.times.clear();
        } else {
            block.values = source.values;
            block.yValues = source.yValues;
            block.times = source.times;
        }
    } else if (block.count != source.count || block.count == 0) {
        block.values.clear();
        block.yValues.clear();
        block.times.clear();
    }
    // Counts, flags and description are copied even when the arrays are moved. The block's own
    // owner, cacheId, fileName and pathname are never touched.
    block.count = source.count;
    block.valid = source.valid;
    block.mirror = source.mirror;
    block.copyDescription(source);
}

} // namespace

// The target keeps its own identity (owner, cache id, file and pathname) and takes only data,
// counts, flags and description.
KstDataBlock &KstDataBlock::operator=(const KstDataBlock &source) {
    if (this != &source)
        assignBlock(*this, source);
    return *this;
}

// Keeps the description but leaves the block empty and invalid. The mirror flag is left unchanged.
void KstDataBlock::copyWithoutData(const KstDataBlock &source) {
    if (this == &source)
        return;
    values.clear();
    yValues.clear();
    times.clear();
    count = 0;
    valid = 0;
    copyDescription(source);
}

void KstDataBlock::copyDescription(const KstDataBlock &source) {
    start = source.start;
    end = source.end;
    precision = source.precision;
    written = source.written;
    unitsLabel = source.unitsLabel;
    typeLabel = source.typeLabel;
    yUnitsLabel = source.yUnitsLabel;
    yTypeLabel = source.yTypeLabel;
}

// Swapping with empty vectors releases their memory, which clear() would keep.
void KstDataBlock::dropData() {
    valid = 0;
    count = 0;
    std::vector<double>().swap(values);
    std::vector<double>().swap(yValues);
    std::vector<DateTime>().swap(times);
}

// The source ends up with a count of 0 and marked invalid, so candidate will never offer it again.
void KstDataBlock::takeFrom(KstDataBlock &source) {
    if (this == &source)
        return;
    assignBlock(*this, source);
    source.count = 0;
    source.valid = 0;
}

// ---- class-wide state ----

void QorDataManager::setDefaultFileName(const std::string &name) { state().fileName = name; }
std::string QorDataManager::defaultFileName() { return state().fileName; }
void QorDataManager::setDefaultDirectory(const std::string &directory) {
    state().directory = directory;
}
std::string QorDataManager::defaultDirectory() { return state().directory; }
// The index must be 0 to 5 (parts A to F). A reference is returned so the caller may assign
// through it.
std::string &QorDataManager::defaultPart(int index) {
    return state().parts[static_cast<std::size_t>(index)];
}
DateTime &QorDataManager::defaultStart() { return state().start; }
DateTime &QorDataManager::defaultEnd() { return state().end; }
void QorDataManager::setDefaultStartTime(const DateTime &time) { state().start = time; }
void QorDataManager::setDefaultEndTime(const DateTime &time) { state().end = time; }
void QorDataManager::setDefaultPartA(const std::string &part) { state().parts[0] = part; }
void QorDataManager::setDefaultPartF(const std::string &part) { state().parts[5] = part; }

int QorDataManager::setDefaultPathname(const std::string &parts) {
    auto &p = state().parts;
    // Splits one text of parts into the six defaults. Returns 0, or -3 when the text cannot be
    // split.
    return splitPathname(p[0], p[1], p[2], p[3], p[4], p[5], parts);
}

void QorDataManager::purgeDataBlockCache() {
    // Only blocks whose manager has released them are dropped. Blocks still owned stay cached.
    DataBlockCache::instance().removeIf([](const KstDataBlock &b) { return b.owner == nullptr; });
}

namespace {

// Closes an open file of the store; false when records of it did not reach the disk (a
// write-out that failed at the close or at any time since the open).
bool closeKstFile(KstFileEntry &entry) {
    if (!entry.isOpen)
        return true;
    // The file table is zeroed after the close, whatever the status, so a later open starts from a
    // clear table.
    const std::int32_t status = qor::kst::ZCLOSE(entry.fileTable.data());
    entry.isOpen = 0;
    entry.fileTable.fill(0);
    if (status == 0)
        return true;
    postMessage1("Cannot write data base file %s: records of it did not reach the disk",
                 entry.fileName, kSeverityError, kMessageNotice);
    return false;
}

} // namespace

// Entries stay in the table, marked closed. ensureOpenFile reopens one the next time a record
// needs it. Returns the number of closes that failed.
int QorDataManager::closeOpenFiles() {
    int failed = 0;
    for (auto &entry : state().openFiles)
        if (!closeKstFile(*entry))
            ++failed;
    return failed;
}

int QorDataManager::freeDataBlockCache() {
    int failed = 0;
    // All cached blocks are removed. Each one has its cacheId reset, and its owner is told through
    // newDataBlock, so the owner drops it and starts a new block later.
    auto removed = DataBlockCache::instance().removeIf([](const KstDataBlock &) { return true; });
    for (auto &block : removed) {
        block->cacheId = 0;
        if (block->owner)
            block->owner->newDataBlock();
    }
    // Releases the last references to blocks that no manager holds.
    removed.clear();
    for (auto &entry : state().openFiles) {
        // Every manager is unlinked from its entry before the entries are destroyed, so none is
        // left pointing at a freed entry.
        for (QorDataManager *user = entry->firstUser; user;) {
            QorDataManager *next = user->nextUser_;
            user->fileEntry_ = nullptr;
            user->previousUser_ = user->nextUser_ = nullptr;
            user = next;
        }
        entry->firstUser = nullptr;
        entry->userCount = 0;
        if (!closeKstFile(*entry))
            ++failed;
    }
    // The read-only set, the cache of completed names and the fast-path entry all refer to the
    // entries being destroyed, so they are cleared with them.
    state().openFiles.clear();
    state().readOnly.clear();
    state().sanitized.clear();
    state().lastEntry = nullptr;
    return failed;
}

int QorDataManager::cachedBlockCount() { return DataBlockCache::instance().size(); }
int QorDataManager::openFileCount() { return static_cast<int>(state().openFiles.size()); }

// ---- construction ----

QorDataManager::QorDataManager() {
    // Opens the default file when one is set. An existence test of 0 means there is no check
    // before the open.
    if (!state().fileName.empty())
        openFile(state().fileName, 0);
}

QorDataManager::QorDataManager(const QorDataManager &other)
    : fullPathname(other.fullPathname), expectedValues(other.expectedValues),
      recordSize(other.recordSize), recordType(other.recordType),
      recordExists(other.recordExists), dataUnitSystem(other.dataUnitSystem), kind(other.kind),
      dataChanged(other.dataChanged), pathnameStale(other.pathnameStale),
      windowStart(other.windowStart), windowEnd(other.windowEnd), blockStart(other.blockStart),
      blockEnd(other.blockEnd), blockCount(other.blockCount), blockCached(0),
      partA_(other.partA_), partB_(other.partB_), partC_(other.partC_), partD_(other.partD_),
      partE_(other.partE_), partF_(other.partF_) {
    // Copies the other's block contents, if it has a block. blockCached starts at 0 because the
    // new record's block is not in the cache.
    if (other.block_)
        block() = *other.block_;
    // Shares the other's file entry, joining its list of users. A null entry leaves this record
    // with no file.
    joinFileEntry(other.fileEntry_);
}

QorDataManager::QorDataManager(const QorDataManager &other, WithoutData)
    : fullPathname(other.fullPathname), expectedValues(other.expectedValues),
      recordSize(other.recordSize), recordType(other.recordType),
      recordExists(other.recordExists), dataUnitSystem(other.dataUnitSystem), kind(other.kind),
      dataChanged(1), pathnameStale(other.pathnameStale), windowStart(other.windowStart),
      windowEnd(other.windowEnd), blockStart(other.blockStart), blockEnd(other.blockEnd),
      blockCount(other.blockCount), blockCached(0), partA_(other.partA_), partB_(other.partB_),
      partC_(other.partC_), partD_(other.partD_), partE_(other.partE_), partF_(other.partF_) {
    // Takes only the description, and dataChanged is 1, so this record's data must be supplied
    // again.
    if (other.block_)
        block().copyWithoutData(*other.block_);
    joinFileEntry(other.fileEntry_);
}

QorDataManager &QorDataManager::operator=(const QorDataManager &other) {
    if (this == &other)
        return *this;
    fullPathname = other.fullPathname;
    partA_ = other.partA_;
    partB_ = other.partB_;
    partC_ = other.partC_;
    partD_ = other.partD_;
    partE_ = other.partE_;
    partF_ = other.partF_;
    expectedValues = other.expectedValues;
    recordSize = other.recordSize;
    kind = other.kind;
    dataChanged = other.dataChanged;
    pathnameStale = other.pathnameStale;
    dataUnitSystem = other.dataUnitSystem;
    windowStart = other.windowStart;
    windowEnd = other.windowEnd;
    blockStart = other.blockStart;
    blockEnd = other.blockEnd;
    blockCount = other.blockCount;
    if (other.block_)
        block() = *other.block_;
    else if (block_)
        block() = KstDataBlock{};
    // The record is relinked only when the file differs.
    if (fileEntry_ != other.fileEntry_) {
        leaveFileEntry();
        joinFileEntry(other.fileEntry_);
    }
    return *this;
}

QorDataManager::~QorDataManager() {
    // The block goes first, then the record leaves its file's user list. The file itself stays
    // open in the table.
    releaseBlock();
    leaveFileEntry();
}

void QorDataManager::releaseBlock() {
    // A cached block stays in the cache for other records, unless it only mirrors the file or
    // another block; an uncached one goes with us.
    if (!block_)
        return;
    // With the owner cleared, a block left in the cache counts as unowned. purgeDataBlockCache may
    // then drop it, and retrieveDataBlock moves its arrays instead of copying them.
    block_->owner = nullptr;
    if (block_->mirror && block_->cacheId != 0)
        DataBlockCache::instance().take(*block_);
    block_.reset();
}

void QorDataManager::leaveFileEntry() {
    if (!fileEntry_)
        return;
    // The file entry's users form a doubly linked list. When this record heads the list, the
    // entry's head pointer moves to the next user.
    if (previousUser_)
        previousUser_->nextUser_ = nextUser_;
    else
        fileEntry_->firstUser = nextUser_;
    if (nextUser_)
        nextUser_->previousUser_ = previousUser_;
    previousUser_ = nextUser_ = nullptr;
    --fileEntry_->userCount;
    fileEntry_ = nullptr;
}

void QorDataManager::joinFileEntry(KstFileEntry *entry) {
    // The record is pushed at the head of the list. The caller must have left any earlier entry
    // first, or that entry's list would keep a link to this record.
    fileEntry_ = entry;
    if (!entry)
        return;
    previousUser_ = nullptr;
    nextUser_ = entry->firstUser;
    if (nextUser_)
        nextUser_->previousUser_ = this;
    entry->firstUser = this;
    ++entry->userCount;
}

// freeDataBlockCache calls this. The next request for the block makes a fresh one.
void QorDataManager::newDataBlock() { releaseBlock(); }

void QorDataManager::makeBlock() const {
    block_ = std::make_shared<KstDataBlock>();
    // Made on a const look too: the block is the record's all the same.
    block_->owner = const_cast<QorDataManager *>(this);
}

// ---- parts and pathname ----

int QorDataManager::storePart(std::string &slot, const std::string &part) {
    // The part is stored exactly as given, and the next call to pathname() rebuilds from it.
    // Always returns 0.
    slot = part;
    pathnameStale = 1;
    return 0;
}


int QorDataManager::setPartA(const std::string &part) { return storePart(partA_, part); }
int QorDataManager::setPartB(const std::string &part) { return storePart(partB_, part); }
int QorDataManager::setPartC(const std::string &part) { return storePart(partC_, part); }
int QorDataManager::setPartD(const std::string &part) { return storePart(partD_, part); }
int QorDataManager::setPartE(const std::string &part) { return storePart(partE_, part); }
int QorDataManager::setPartF(const std::string &part) { return storePart(partF_, part); }

int QorDataManager::setPathname(const std::string &pathname) {
    // The pathname is marked stale even when the split below fails.
    pathnameStale = 1;
    std::int32_t begins[6] = {}, ends[6] = {}, lengths[6] = {}, status = 0;
    qor::kst::ZUPATH(pathname, begins, ends, lengths, status);
    // On failure the six parts are left as they were.
    if (status != 0)
        return -3;
    std::string *parts[6] = {&partA_, &partB_, &partC_, &partD_, &partE_, &partF_};
    // The library reports 1-based first and last positions. For example, begins 2 and ends 5 give
    // substr(1, 4), which is characters 2 to 5. A part that is empty or out of range becomes one
    // blank.
    for (int i = 0; i < 6; ++i) {
        if (lengths[i] <= 0 || begins[i] < 1 || ends[i] < begins[i] ||
            static_cast<std::size_t>(ends[i]) > pathname.size())
            *parts[i] = " ";
        else
            *parts[i] = pathname.substr(static_cast<std::size_t>(begins[i] - 1),
                                        static_cast<std::size_t>(ends[i] - begins[i] + 1));
    }
    return 0;
}

int QorDataManager::setPathnameParts(const std::string &parts) {
    const int result = splitPathname(partA_, partB_, partC_, partD_, partE_, partF_, parts);
    // The pathname is marked stale whatever the result, since the parts may have been partly
    // replaced.
    pathnameStale = 1;
    return result;
}

int splitPathname(std::string &a, std::string &b, std::string &c, std::string &d,
                  std::string &e, std::string &f, const std::string &parts) {
    // The library keeps parts of up to 64 characters; the buffers take all of them.
    constexpr std::int32_t kPart = 64;
    std::string buffers[6];
    std::int32_t lengths[6] = {};
    qor::kst::ZGPNP(parts, buffers[0], buffers[1], buffers[2], buffers[3], buffers[4],
                    buffers[5], lengths);
    // A first length of -10 returns -3 and leaves all six outputs unchanged.
    if (lengths[0] == -10)
        return -3;
    std::string *out[6] = {&a, &b, &c, &d, &e, &f};
    for (int i = 0; i < 6; ++i) {
        // A part is cut at the buffer's size; a blank part is one blank.
        buffers[i].resize(kPart, ' ');
        // For example, a length of 70 keeps 64 characters, and a length of 0 keeps one character
        // of the blank-padded buffer. Any other negative length leaves that output unchanged.
        std::int32_t n = std::min(lengths[i], kPart);
        if (n == 0)
            n = 1;
        if (n >= 0)
            *out[i] = buffers[i].substr(0, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                                 buffers[i].size()));
    }
    return 0;
}

int QorDataManager::formPathname() {
    const std::string *own[6] = {&partA_, &partB_, &partC_, &partD_, &partE_, &partF_};
    std::string parts[6];
    // Starts at 7 for the slashes around six parts. For example, "/BASIN/LOC/FLOW//1DAY/OBS/"
    // expects 7 + 5 + 3 + 4 + 0 + 4 + 3 = 26 characters.
    std::size_t expected = 7;
    for (int i = 0; i < 6; ++i) {
        // An empty part of the record's own falls back to the class default at the same index.
        parts[i] = own[i]->empty() ? defaultPart(i) : *own[i];
        expected += trimBlanks(parts[i]).size();
    }
    // The library cuts a pathname at its limit; two long pathnames must never become one.
    auto refuse = [&]() {
        std::string whole = "/";
        for (const auto &part : parts)
            whole += trimBlanks(part) + "/";
        // A refused pathname leaves fullPathname empty, so nothing can read or write under a
        // shortened name.
        fullPathname.clear();
        postMessage1("Pathname too long to store (at most 392 characters): %s", upper(whole),
                     kSeverityError, kMessageList);
        return -3;
    };
    if (expected > static_cast<std::size_t>(kMaxPathnameLength))
        return refuse();
    std::string buffer;
    std::int32_t length = 0;
    // The library builds the pathname. Any length other than the expected one means it was cut, so
    // the pathname is refused.
    qor::kst::ZPATH({parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]}, buffer, length,
                    kMaxPathnameLength);
    // A library set to shorter pathnames cuts them too.
    if (static_cast<std::size_t>(std::max(length, 0)) != expected)
        return refuse();
    // Stored in upper case, which is the form retrieveDataBlock and cacheDataBlock use as the
    // cache key.
    fullPathname = upper(libraryText(buffer, length));
    return 0;
}

std::string QorDataManager::pathname() {
    // The pathname is rebuilt whenever it is non-empty or stale. Only an empty pathname that is
    // not stale is returned as it is. formPathname does not clear the stale flag.
    if (!fullPathname.empty() || pathnameStale != 0)
        formPathname();
    return fullPathname;
}

void QorDataManager::printPathname(std::ostream &os) {
    os << "     Pathname: " << pathname();
    endLine(os);
}

// ---- files ----

namespace {

// Sanitises the name part and lets the library complete it; 0, or -3.
int sanitizeFileName(std::string &name) {
    if (name.empty())
        return -3;
    std::string directory, file;
    // Only the file-name part is sanitised. The directory part, including the class default
    // directory joined in front, is kept as it is.
    splitPath(joinPath(state().directory, name), directory, file);
    file = trimBlanks(file);
    for (char &c : file) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Anything other than ASCII letters and digits, "_", "\", "+", ".", "/", "-" and blanks
        // becomes "_". For example, "flow#1.kst" becomes "flow_1.kst".
        const bool keep = (u < 128 && std::isalnum(u)) || c == '_' || c == '\\' || c == '+' ||
                          c == '.' || c == '/' || c == '-' || c == ' ';
        if (!keep)
            c = '_';
    }
    const std::string joined = joinPath(directory, file);
    // Long enough for any path the system takes; a name that fills it is refused.
    constexpr std::size_t kLongest = 4096;
    std::string full;
    std::int32_t length = 0;
    bool exists = false;
    qor::kst::ZFNAME(joined, full, length, exists);
    if (length <= 0 || static_cast<std::size_t>(length) >= kLongest)
        return -3;
    // Padding means the cut below never runs past the end, even if the library's text is shorter
    // than the length it reports.
    full.resize(kLongest, ' ');
    name = full.substr(0, static_cast<std::size_t>(length));
    return 0;
}

// The store's text of the last error on a file (up to 131 characters, trailing blanks cut);
// code is 0 when there is none.
std::string libraryErrorText(std::int32_t *fileTable, std::int32_t &code) {
    constexpr std::size_t kLength = 131;
    // The text is padded to 131 characters before and after the call, so it has that size whatever
    // the library leaves in it.
    std::string text(kLength, ' ');
    qor::kst::ZINQIR(fileTable, "ERROR", text, code);
    text.resize(kLength, ' ');
    return plat::text::stripTrailing(text, ' ');
}

// Whether a completed file name lies outside the folder of the project's records. Such a file
// belongs to someone else: it is read, never written nor created.
bool outsideRecordFolder(const std::string &full) {
    const std::string &folder = state().directory;
    // With no record folder, every file counts as inside it.
    if (folder.empty())
        return false;
    std::error_code failed;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, failed);
    // If the folder cannot be resolved, the file counts as inside. If the file cannot be resolved,
    // it counts as outside, so it is opened only for reading.
    if (failed)
        return false;
    const std::filesystem::path file = std::filesystem::weakly_canonical(full, failed);
    if (failed)
        return true;
    const std::filesystem::path relative = file.lexically_relative(base);
    // For example, with folder /p/rec, the file /p/other/a.kst gives "../other/a.kst", which is
    // outside. An empty relative path means the two share no root.
    return relative.empty() || *relative.begin() == "..";
}

int openKstFile(KstFileEntry &entry, int existenceTest) {
    qor::kst::ZSET("ABORT", "OFF", 0);
    const std::string &full = entry.fileName;
    const bool readOnly = state().readOnly.count(&entry) != 0;
    // A file outside the folder always gets the existence test, so a missing one is reported
    // rather than opened.
    if (readOnly)
        existenceTest = 1;
    if (existenceTest == 1) {
        std::string completed;
        std::int32_t length = 0;
        bool exists = false;
        qor::kst::ZFNAME(full, completed, length, exists);
        if (!exists) {
            postMessage1("Data base file does not exist: %s", full, kSeverityError,
                         kMessageNotice);
            entry.isOpen = 0;
            return -3;
        }
    }
    std::int32_t status = 0;
    entry.fileTable.fill(0);
    if (readOnly)
        qor::kst::ZSET("READ", "ON", 0);
    qor::kst::ZOPEN(entry.fileTable.data(), full, status);
    // The setting is for this open only, also when the open failed before it used it.
    qor::kst::ZSET("READ", "OFF", 0);
    if (status != 0) {
        postMessage1("Cannot open data base file %s", full, kSeverityError, kMessageNotice);
        std::int32_t code = 0;
        const std::string text = libraryErrorText(entry.fileTable.data(), code);
        // The library's error text is posted only when it reports an error code.
        if (code != 0)
            postMessage(text, kSeverityError, kMessageNotice);
        entry.isOpen = 0;
        entry.fileTable.fill(0);
        return -3;
    }
    entry.isOpen = 1;
    return 0;
}

} // namespace

int QorDataManager::openFile(const std::string &name, int existenceTest) {
    ClassState &s = state();
    // Fast path: the same name as given and the same default directory as the last successful
    // open, with that entry still open. The record only joins the entry; nothing is sanitised or
    // searched.
    if (s.lastEntry && s.lastEntry->isOpen && name == s.lastName &&
        s.directory == s.lastDirectory) {
        if (fileEntry_ != s.lastEntry) {
            leaveFileEntry();
            joinFileEntry(s.lastEntry);
        }
        return 0;
    }
    // The newline separates directory and name, as in the block cache's key.
    const std::string key = state().directory + '\n' + name;
    std::string wanted;
    auto known = state().sanitized.find(key);
    if (known != state().sanitized.end()) {
        wanted = known->second;
    } else {
        wanted = name;
        if (sanitizeFileName(wanted) != 0)
            return -3;
        // The completed name is remembered, so the library completes each directory and name only
        // once.
        state().sanitized.emplace(key, wanted);
    }
    KstFileEntry *found = nullptr;
    // Names are compared exactly: on a case-sensitive file system "Gages.kst" and "GAGES.kst"
    // are two files, and sharing one entry would write one's records into the other.
    for (auto &entry : state().openFiles) {
        if (entry->fileName == wanted) {
            found = entry.get();
            break;
        }
    }
    int result = 0;
    if (found) {
        // A failed open is tried again: the file may exist by now.
        if (!found->isOpen) {
            // The new existence test is stored, and ensureOpenFile uses it for any later reopen.
            found->existenceTest = existenceTest;
            result = openKstFile(*found, existenceTest);
        }
    } else {
        auto entry = std::make_unique<KstFileEntry>();
        entry->fileName = wanted;
        if (outsideRecordFolder(wanted))
            state().readOnly.insert(entry.get());
        entry->existenceTest = existenceTest;
        // The entry joins the table even when its open fails, so a later call finds it and tries
        // again.
        result = openKstFile(*entry, existenceTest);
        found = entry.get();
        state().openFiles.push_back(std::move(entry));
    }
    // The record joins the entry whether or not the open succeeded. ensureOpenFile can then retry
    // the same file.
    if (fileEntry_ != found) {
        leaveFileEntry();
        joinFileEntry(found);
    }
    if (result == 0 && found->isOpen) {
        s.lastDirectory = s.directory;
        s.lastName = name;
        s.lastEntry = found;
    }
    return result;
}

// Empty when the record has no file.
std::string QorDataManager::fileName() const { return fileEntry_ ? fileEntry_->fileName : ""; }

KstFileEntry *QorDataManager::ensureOpenFile() {
    // A record with no entry opens the class default file. A closed entry is reopened with its
    // stored existence test. The result may still be null or closed, so callers check isOpen.
    if (!fileEntry_)
        openFile(state().fileName, 0);
    else if (!fileEntry_->isOpen)
        openKstFile(*fileEntry_, fileEntry_->existenceTest);
    return fileEntry_;
}

// ---- kinds ----

namespace {

int kindOfType(std::int32_t type) {
    // Record types not listed map to kind 0. No type maps to kind 7.
    switch (type) {
    case 100:
        return 1;
    case 101:
        return 2;
    case 110:
        return 3;
    case 111:
        return 4;
    case 200:
        return 5;
    case 300:
        return 6;
    case 400:
        return 8;
    case 410:
        return 9;
    case 420:
        return 10;
    default:
        return 0;
    }
}

} // namespace

int QorDataManager::recordKind() {
    // A known kind is reused as long as the pathname has not changed since it was found.
    if (kind != 0 && pathnameStale == 0)
        return kind;
    KstFileEntry *entry = ensureOpenFile();
    if (!entry || !entry->isOpen) {
        postMessage(kNotOpened, kSeverityError, kMessageNotice);
        kind = 0;
        return 0;
    }
    if (formPathname() != 0) {
        kind = 0;
        return 0;
    }
    return recordKindOf(fullPathname);
}

int QorDataManager::recordKindOf(const std::string &path) {
    KstFileEntry *entry = ensureOpenFile();
    if (!entry || !entry->isOpen) {
        postMessage(kNotOpened, kSeverityError, kMessageNotice);
        kind = 0;
        return 0;
    }
    std::int32_t size = 0, type = 0;
    bool exists = false;
    std::string typeName;
    qor::kst::ZDTYPE(entry->fileTable.data(), path, size, exists, typeName, type);
    recordSize = size;
    recordType = type;
    kind = kindOfType(type);
    // Only a recognised kind clears the stale flag. Kind 0 leaves it set, so the next recordKind
    // asks the library again.
    if (kind != 0)
        pathnameStale = 0;
    recordExists = exists ? 1 : 0;
    return kind;
}

int QorDataManager::deleteRecord(const std::string &path) {
    // Unlike recordKind, this never opens the file. A missing or closed file gives -1, as does a
    // record that was not found.
    if (!fileEntry_ || !fileEntry_->isOpen)
        return -1;
    bool found = false;
    qor::kst::ZDELET(fileEntry_->fileTable.data(), path, static_cast<std::int32_t>(path.size()),
                     found);
    return found ? 0 : -1;
}

DateTime QorDataManager::startTime() const {
    // The record's own window, when defined, takes precedence over the class default.
    return windowStart.isDefined() ? windowStart : state().start;
}

DateTime QorDataManager::endTime() const {
    return windowEnd.isDefined() ? windowEnd : state().end;
}

// ---- units ----

int QorDataManager::unitSystem() {
    // Worked out again from the block's units label on each call. With no block, the label is
    // empty. The result overwrites dataUnitSystem.
    dataUnitSystem = unitSystemOfLabel(block_ ? block_->unitsLabel : std::string());
    return dataUnitSystem;
}

void QorDataManager::setUnitSystem(int system) {
    dataUnitSystem = system;
    if (system != 0 && block_) {
        block_->unitsLabel.clear();
        block_->yUnitsLabel.clear();
    }
    // The data counts as changed for any system, including 0.
    dataChanged = 1;
}

int QorDataManager::convertDataUnits(int wanted) {
    // Returns 0 when nothing is asked (wanted 0) or the data is already in that system. Returns -1
    // when the block is invalid or empty, and -2 when its current system is unknown.
    if (wanted == 0)
        return 0;
    KstDataBlock &block = this->block();
    if (!block.valid || block.count == 0)
        return -1;
    if (unitSystem() == wanted)
        return 0;
    if (dataUnitSystem == 0)
        return -2;
    // Both ordinates convert or neither does: a half-converted block would mix systems.
    std::vector<double> x = block.values, y = block.yValues;
    std::string xLabel = block.unitsLabel, yLabel = block.yUnitsLabel;
    if (!x.empty()) {
        const int r = convertValueUnits(x.data(), static_cast<int>(x.size()), dataUnitSystem,
                                        wanted, xLabel);
        // A failed conversion returns its code and leaves the block untouched, since only the
        // copies were changed.
        if (r != 0)
            return r;
    }
    if (!y.empty()) {
        const int r = convertValueUnits(y.data(), static_cast<int>(y.size()), dataUnitSystem,
                                        wanted, yLabel);
        if (r != 0)
            return r;
    }
    // Both ordinates and their labels are committed together, after both conversions have
    // succeeded.
    block.values.swap(x);
    block.yValues.swap(y);
    block.unitsLabel = xLabel;
    block.yUnitsLabel = yLabel;
    dataUnitSystem = wanted;
    return 0;
}

// ---- the block cache ----

KstFileEntry *QorDataManager::openFileForBlock() {
    KstFileEntry *entry = ensureOpenFile();
    // A message is posted only when there is no entry at all. For a closed entry, openKstFile has
    // already reported the failed open.
    if (!entry) {
        postMessage(kNotOpened, kSeverityError, kMessageNotice);
        return nullptr;
    }
    return entry->isOpen ? entry : nullptr;
}

int QorDataManager::retrieveDataBlock() {
    KstFileEntry *entry = openFileForBlock();
    if (!entry)
        return -3;
    DataBlockCache &cache = DataBlockCache::instance();
    KstDataBlock &block = this->block();
    // A block whose file or pathname no longer matches is marked invalid and moved to the bucket
    // of the current names.
    if (block.fileName != entry->fileName || block.pathname != fullPathname) {
        block.valid = 0;
        cache.rename(block, entry->fileName, fullPathname);
    }
    std::shared_ptr<KstDataBlock> found =
        cache.candidate(entry->fileName, fullPathname, blockStart, blockEnd);
    // Another block covering the window replaces this block's contents. When the found block is
    // this block itself, nothing happens.
    if (found && found.get() != &block) {
        // A block nobody owns leaves the cache now: its arrays move over instead of a copy.
        if (!found->owner) {
            cache.take(*found);
            block.takeFrom(*found);
        } else {
            // An owned block is copied and marked as a mirror. releaseBlock then takes the copy
            // out of the cache when this record lets it go.
            block = *found;
            block.mirror = 1;
        }
    } else if (!found) {
        // With nothing found, the record's own data stays valid only if its window matches
        // blockStart and blockEnd exactly.
        if (!sameTime(block.start, blockStart) || !sameTime(block.end, blockEnd))
            block.valid = 0;
    }
    // The block is cached even when invalid. The result is 0 in either case, so callers must check
    // valid.
    if (block.cacheId == 0) {
        block.cacheId = cache.nextSerial();
        cache.insert(block_);
        blockCached = 1;
    }
    return 0;
}

int QorDataManager::cacheDataBlock() {
    KstFileEntry *entry = openFileForBlock();
    if (!entry)
        return -3;
    DataBlockCache &cache = DataBlockCache::instance();
    KstDataBlock &block = this->block();
    // What is written now is this block's own.
    block.mirror = 0;
    cache.rename(block, entry->fileName, fullPathname);
    if (block.cacheId == 0) {
        cache.insert(block_);
        blockCached = 1;
    }
    // Every write takes a new serial, so candidate prefers it over older blocks of the same
    // pathname. For example, a written block gets id 9 over an earlier id 4.
    block.cacheId = cache.nextSerial();
    return 0;
}

void QorDataManager::setWritePrecision(int precision) {
    // The store keeps its precision setting from one write to the next: a record without a
    // known precision must not be stamped with the last record's.
    if (precision > 0)
        qor::kst::ZSET("PREC", " ", precision);
    else
        qor::kst::ZSET("PREC", "OFF", 0);
}

// fileEntry_ must be set. This reads the library's PREC setting through the file's table.
int QorDataManager::readPrecision() const {
    std::string text(8, ' ');
    std::int32_t precision = 0;
    qor::kst::ZINQIR(fileEntry_->fileTable.data(), "PREC", text, precision);
    return precision;
}

int QorDataManager::reportLibraryError() {
    // Returns 0 when there is no file. Otherwise it returns the library's code, posting a message
    // only when that code is non-zero.
    if (!fileEntry_)
        return 0;
    std::int32_t code = 0;
    const std::string text = libraryErrorText(fileEntry_->fileTable.data(), code);
    // The library's text says what failed, not in which file.
    if (code != 0)
        postMessage(text + ": " + fileEntry_->fileName, kSeverityError, kMessageNotice);
    return code;
}

} // namespace tal
