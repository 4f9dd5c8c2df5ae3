// The six shared record buffers, word transfers at word addresses and physical record I/O.
#include "QorLib42/KST/KstInternal.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qor::kst {
using namespace detail;

namespace {

RecordCache* activeCache(std::int32_t handle) {
    auto& caches = S().caches;
    auto it = caches.find(handle);
    return it != caches.end() && it->second.active ? &it->second : nullptr;
}

// How long a cached record deserves to stay: single records (information blocks, the ends of
// data spans) give way before the records that every look-up meets again: the permanent
// section, the hash table and the bins.
enum class Keep : std::uint64_t { Record = 1, Directory = 2 };
constexpr int KEEP_SHIFT = 48;
constexpr std::uint64_t CLOCK_MASK = (std::uint64_t{1} << KEEP_SHIFT) - 1;

std::uint64_t rank(RecordCache& c, Keep keep) {
    return (static_cast<std::uint64_t>(keep) << KEEP_SHIFT) | (++c.clock & CLOCK_MASK);
}

std::int32_t* slotWords(RecordCache& c, std::uint32_t slot) {
    return &c.chunks[slot / CACHE_CHUNK][static_cast<std::size_t>(slot % CACHE_CHUNK) * WPR];
}

// The cached copy of a record, or null.
const std::int32_t* cacheFind(std::int32_t handle, std::int32_t rec) {
    RecordCache* c = activeCache(handle);
    if (c == nullptr)
        return nullptr;
    auto it = c->slotOf.find(rec);
    if (it == c->slotOf.end())
        return nullptr;
    std::uint64_t& u = c->used[it->second];
    u = (u & ~CLOCK_MASK) | (++c->clock & CLOCK_MASK);
    return slotWords(*c, it->second);
}

// The cached copy of a record, or null; its use leaves the record's rank as it was.
const std::int32_t* cachePeek(std::int32_t handle, std::int32_t rec) {
    RecordCache* c = activeCache(handle);
    if (c == nullptr)
        return nullptr;
    auto it = c->slotOf.find(rec);
    return it == c->slotOf.end() ? nullptr : slotWords(*c, it->second);
}

// A slot for a new copy: a free one, a new one while the bound allows, else the one that
// deserves its place least among a few looked at in turn.
std::uint32_t slotForNewCopy(RecordCache& c) {
    if (!c.freeSlots.empty()) {
        const std::uint32_t slot = c.freeSlots.back();
        c.freeSlots.pop_back();
        return slot;
    }
    const auto n = static_cast<std::uint32_t>(c.records.size());
    if (n < CACHE_SLOTS) {
        if (n % CACHE_CHUNK == 0)
            c.chunks.emplace_back(new std::int32_t[static_cast<std::size_t>(CACHE_CHUNK) * WPR]);
        c.records.push_back(-1);
        c.used.push_back(0);
        return n;
    }
    constexpr std::uint32_t candidates = 8;
    std::uint32_t victim = c.hand % n;
    for (std::uint32_t i = 0; i < candidates; ++i) {
        const std::uint32_t slot = (c.hand + i) % n;
        if (c.used[slot] < c.used[victim])
            victim = slot;
    }
    c.hand = (c.hand + candidates) % n;
    c.slotOf.erase(c.records[victim]);
    c.records[victim] = -1;
    return victim;
}

// Keeps a copy of a record whose 127 words the disk now holds. A record keeps the highest
// rank it was given.
void cacheStore(std::int32_t handle, std::int32_t rec, const std::int32_t* words,
                Keep keep = Keep::Record) {
    RecordCache* c = activeCache(handle);
    if (c == nullptr || rec < 1)
        return;
    if (keep == Keep::Record && (S().readingDirectory || rec == 1))
        keep = Keep::Directory;
    std::uint32_t slot = 0;
    if (auto it = c->slotOf.find(rec); it != c->slotOf.end()) {
        slot = it->second;
        keep = std::max(keep, static_cast<Keep>(c->used[slot] >> KEEP_SHIFT));
    } else {
        slot = slotForNewCopy(*c);
        c->slotOf.emplace(rec, slot);
        c->records[slot] = rec;
    }
    c->used[slot] = rank(*c, keep);
    std::memcpy(slotWords(*c, slot), words, WPR * 4);
}

// Brings a cached copy up to date with what was written; records not cached stay so.
void cacheUpdate(std::int32_t handle, std::int32_t rec, const std::int32_t* words) {
    RecordCache* c = activeCache(handle);
    if (c == nullptr)
        return;
    if (auto it = c->slotOf.find(rec); it != c->slotOf.end())
        std::memcpy(slotWords(*c, it->second), words, WPR * 4);
}

// Forgets a record whose content on the disk is no longer known (a failed or partial write).
void cacheDrop(std::int32_t handle, std::int32_t rec) {
    RecordCache* c = activeCache(handle);
    if (c == nullptr)
        return;
    if (auto it = c->slotOf.find(rec); it != c->slotOf.end()) {
        c->records[it->second] = -1;
        c->freeSlots.push_back(it->second);
        c->slotOf.erase(it);
    }
}

// Whether record rec lies past the end of the file as this process alone has made it.
bool pastDiskEnd(std::int32_t handle, std::int32_t rec) {
    const RecordCache* c = activeCache(handle);
    return c != nullptr && rec > c->diskRecords;
}

// The disk now holds records up to last.
void noteDiskEnd(std::int32_t handle, std::int64_t last) {
    if (RecordCache* c = activeCache(handle))
        c->diskRecords = std::max(c->diskRecords, last);
}

WriteJournal* activeJournal(std::int32_t handle) {
    auto& journals = S().journals;
    if (journals.empty())
        return nullptr;
    auto it = journals.find(handle);
    return it != journals.end() && it->second.active ? &it->second : nullptr;
}

// The journal's copy of a record, or null.
const std::int32_t* journalFind(const WriteJournal* j, std::int32_t rec) {
    if (j == nullptr || j->records.empty())
        return nullptr;
    auto it = j->slotOf.find(rec);
    return it == j->slotOf.end() ? nullptr
                                  : &j->words[static_cast<std::size_t>(it->second) * JOURNAL_STRIDE];
}

// Keeps the record's new 127 words (count of them, the rest zero, as a short write leaves
// them) until the journal is written out; directory tells that the record cache should keep
// it once it is on the disk.
void journalPut(WriteJournal& j, std::int32_t rec, const std::int32_t* words, std::int32_t count,
                bool directory = false) {
    auto [it, added] = j.slotOf.try_emplace(rec, static_cast<std::uint32_t>(j.records.size()));
    if (added) {
        j.records.push_back(rec);
        j.directory.push_back(directory ? 1 : 0);
        // Appended as they come: no clearing of words about to be written.
        j.words.insert(j.words.end(), words, words + count);
        j.words.insert(j.words.end(), static_cast<std::size_t>(JOURNAL_STRIDE - count), 0);
        j.maxRecord = std::max(j.maxRecord, rec);
        return;
    }
    if (j.undoArmed && it->second < j.undoEntries) {
        // The first change of an earlier entry in an update that can be undone: its words
        // as they were are kept.
        auto [saved, first] = j.undoSaved.try_emplace(
            it->second, static_cast<std::uint32_t>(j.undoDirectory.size()));
        if (first) {
            const auto from = j.words.begin() + static_cast<std::ptrdiff_t>(
                                                    std::size_t{it->second} * JOURNAL_STRIDE);
            j.undoWords.insert(j.undoWords.end(), from,
                               from + static_cast<std::ptrdiff_t>(JOURNAL_STRIDE));
            j.undoDirectory.push_back(j.directory[it->second]);
        }
    }
    if (directory)
        j.directory[it->second] = 1;
    std::int32_t* dst = &j.words[static_cast<std::size_t>(it->second) * JOURNAL_STRIDE];
    std::memcpy(dst, words, static_cast<std::size_t>(count) * 4);
    std::fill(dst + count, dst + WPR, 0);
}

// Staging area of journal write-outs (whole 512-byte slots), kept apart from the span area,
// which a transfer may be using when a full journal is written out.
std::vector<std::int32_t>& journalStage() {
    static std::vector<std::int32_t> stage;
    return stage;
}

bool checkTable(std::int32_t* t, std::string_view routine) {
    if (T(t, KEY1) != NKEY || T(t, KEY2) != NKEY || T(t, KEY3) != NKEY) {
        msg(0,
            "(/,/,/,' ******** KST: ERROR; IFLTAB HAS BECOME CORRUPT',/,'  This is due to a "
            "program error (array Overwritten)',/,' UNIT =',I8,'  NKEY =',I8,'  KEYS 1, 3, 5 "
            "=',3I8,/,' Note: All keys must equal NKEY and IFLTAB must be ',' dimensioned to "
            "400',/,/)",
            {I(T(t, KUNIT)), I(NKEY), I(T(t, KEY1)), I(T(t, KEY2)), I(T(t, KEY3))});
        ZABORT(t, KST_CORRUPT_KEY, routine, 0, "Corrupt Key");
        return false;
    }
    if (T(t, KUNIT) < 1 || T(t, KUNIT) > 200) {
        msg(0, "(/,/,' ***** ILLEGAL UNIT NUMBER FOR KST FILE:',I9)", {I(T(t, KUNIT))});
        ZABORT(t, KST_ILLEGAL_UNIT, routine, T(t, KUNIT), "Illegal Unit");
        return false;
    }
    return true;
}

void unitLine(std::int32_t* t, std::int64_t rec, std::int64_t word, std::int64_t address) {
    msg(0, "(' Unit:',I4,'  Record:',I10,'  Word:',I4,'  File Size:',I11,'  Address:',I11)",
        {I(T(t, KUNIT)), I(rec), I(word), I(P(t, FNXFRE)), I(address)});
}

void writeRecordOut(std::int32_t handle, std::int32_t record, const std::int32_t* words,
                    std::int32_t count, std::int32_t swap, bool directory, std::int32_t& status);

// Writes a dirty buffer to its own file; false on failure (reported by the caller).
bool flushBuffer(Buffer& b, std::int32_t& status) {
    writeRecordOut(b.handle, b.record, b.words.data(), WPR, b.swap, b.directory, status);
    b.write = false;
    return status == 0;
}

// Chooses the buffer for record rec of this file. Returns its index or -1 after a reported
// failure; held tells whether it already holds the record.
int chooseBuffer(std::int32_t* t, std::int32_t rec, bool forWrite, bool& held,
                 std::string_view routine) {
    State& s = S();
    const std::int32_t handle = T(t, KHANDL);
    for (int i = NBUFF - 1; i >= 0; --i) {
        if (s.buffers[i].record == rec && s.buffers[i].handle == handle) {
            held = true;
            return i;
        }
    }
    held = false;
    int idx = -1;
    for (int i = 0; i < NBUFF; ++i) {
        if (!s.buffers[i].save) {
            idx = i;
            break;
        }
    }
    if (idx < 0) {
        if (!forWrite) {
            ZBDUMP(t, 1);
            idx = 0;
        } else {
            idx = NBUFF - 1;
            for (int i = 0; i < NBUFF; ++i) {
                if (s.buffers[i].record > T(t, KMXREC)) {
                    idx = i;
                    break;
                }
            }
        }
    }
    Buffer& b = s.buffers[idx];
    if (b.write && b.record > 0) {
        std::int32_t status = 0;
        if (!flushBuffer(b, status)) {
            if (forWrite)
                msg(0,
                    "(/,/,/,' ********* KST ********* ERROR ON WRITE REQUEST',/,' ROUTINE "
                    "ZPTREC, RECORD =',I8,'  STATUS =',I8,/,'  Record Buffer: ',8I9)",
                    {I(b.record), I(status), I(idx + 1)});
            else
                msg(0,
                    "(/,/,/,' ********* KST ********* ERROR ON WRITE REQUEST',/,' ROUTINE "
                    "ZGTREC, RECORD =',I8,'  STATUS =',I8,/,'  Record Buffer: ',8I9)",
                    {I(b.record), I(status), I(idx + 1)});
            b.record = -1;
            b.save = false;
            ZABORT(t, KST_WRITE_ERROR, routine, status, "Write Error");
            return -1;
        }
        if (b.handle == handle && b.record > T(t, KMXREC))
            T(t, KMXREC) = b.record;
    }
    b.record = -1;
    b.save = false;
    b.directory = false;
    s.lastBuffer = idx;
    return idx;
}

void claim(std::int32_t* t, Buffer& b, std::int32_t rec) {
    b.directory = false;
    b.record = rec;
    b.handle = T(t, KHANDL);
    b.swap = T(t, KSWAP);
    b.unit = T(t, KUNIT);
}

// Whole records that a transfer moves in one system call when no buffer holds them. Records
// of one or two words' worth of a transfer, bins and information blocks keep going through
// the buffers, where they stay resident for the next look-up.
constexpr std::int32_t MIN_SPAN = 2;
constexpr std::int32_t MAX_SPAN = 2048; // 1 MiB of slots per call bounds the staging area
constexpr std::int32_t READ_AHEAD = 64;      // records read past a sequential read
constexpr std::int32_t SMALL_READ_AHEAD = 7; // records read past a record read on its own

bool isHeld(std::int32_t handle, std::int32_t rec) {
    for (const Buffer& b : S().buffers)
        if (b.record == rec && b.handle == handle)
            return true;
    return false;
}

// Whether a read of rec continues the last multi-record read of the file: it starts inside
// that read's records or just after them (a series written in one go lies block after block).
bool followsLastRead(std::int32_t handle, std::int32_t rec) {
    const State& s = S();
    return s.lastSpanHandle == handle && rec > s.lastSpanStart && rec <= s.lastSpanEnd + 2;
}

void noteRead(std::int32_t handle, std::int32_t rec, std::int32_t count) {
    State& s = S();
    s.lastSpanHandle = handle;
    s.lastSpanStart = rec;
    s.lastSpanEnd = rec + count;
}

// 127 words from src to dst, with their bytes reversed when swap; src may be dst.
void copyWords(const std::int32_t* src, std::int32_t* dst, bool swap) {
    if (swap)
        for (int w = 0; w < WPR; ++w)
            ZSWAP(src[w], dst[w]);
    else if (src != dst)
        std::memcpy(dst, src, WPR * 4);
}

// Reads count records from rec on into slots (512 bytes each, as on the disk) in one call.
// Returns how many arrived complete: a short read is the end of the file, or a failure that
// the caller's single-record reads will meet and judge.
std::int32_t readRecords(std::int32_t handle, std::vector<std::int32_t>& slots, std::int32_t rec,
                         std::int32_t count) {
    if (msgOn(10))
        for (std::int32_t i = 0; i < count; ++i)
            msg(10, "(T3,'+++++KST+++Debug: Physical  Read;  Unit',I4,'  Record',I8)",
                {I(handle), I(rec + i)});
    constexpr std::int32_t pad = SLOT - WPR * 4;
    slots.resize(static_cast<std::size_t>(count) * (SLOT / 4));
    std::int32_t done = 0;
    // The padding of the last slot is not needed, as in a single-record read.
    if (!pastDiskEnd(handle, rec))
        plat::files::osReadAt(handle, slots.data(), count * SLOT - pad,
                              (static_cast<std::int64_t>(rec) - 1) * SLOT, done);
    return std::min(count, (done + pad) / SLOT);
}

// The read window: the records that the last read ahead brought, in this machine's order, one
// 512-byte slot each. Like the record cache it is used only while this process alone may write
// the file, and any write of the file forgets it.
const std::int32_t* windowFind(std::int32_t handle, std::int32_t rec) {
    const ReadWindow& w = S().window;
    if (w.handle != handle || rec < w.first || rec >= w.first + w.count)
        return nullptr;
    return &w.slots[static_cast<std::size_t>(rec - w.first) * (SLOT / 4)];
}

void windowForget(std::int32_t handle) {
    ReadWindow& w = S().window;
    if (w.handle == handle)
        w.handle = -1;
}

// Reads count records from rec on into the window in one call.
void windowFill(std::int32_t handle, std::int32_t rec, std::int32_t count, bool swap) {
    ReadWindow& w = S().window;
    w.handle = -1;
    const std::int32_t got = readRecords(handle, w.slots, rec, count);
    for (std::int32_t i = 0; swap && i < got; ++i) {
        std::int32_t* slot = &w.slots[static_cast<std::size_t>(i) * (SLOT / 4)];
        copyWords(slot, slot, true);
    }
    w.handle = handle;
    w.first = rec;
    w.count = got;
    noteRead(handle, rec, count);
}

// Reads the records after the window's last one up to record last into the window in one
// call, so that a transfer that starts in the window finds all of its records there.
void windowExtend(std::int32_t handle, std::int32_t last, bool swap) {
    ReadWindow& w = S().window;
    const std::int32_t from = w.first + w.count;
    if (w.handle != handle || last < from)
        return;
    std::vector<std::int32_t> more;
    const std::int32_t got = readRecords(handle, more, from, last - from + 1);
    for (std::int32_t i = 0; swap && i < got; ++i) {
        std::int32_t* slot = &more[static_cast<std::size_t>(i) * (SLOT / 4)];
        copyWords(slot, slot, true);
    }
    w.slots.resize(static_cast<std::size_t>(w.count) * (SLOT / 4));
    w.slots.insert(w.slots.end(), more.begin(),
                   more.begin() + static_cast<std::ptrdiff_t>(got) * (SLOT / 4));
    w.count += got;
    noteRead(handle, from, last - from + 1);
}

// The number of whole records from rec on (a is word 1 of rec) inside the transfer up to
// address last that no buffer holds.
std::int32_t unbufferedRun(std::int32_t handle, std::int32_t rec, std::int64_t a,
                           std::int64_t last) {
    const std::int64_t whole = std::min<std::int64_t>((last - a + 1) / WPR, MAX_SPAN);
    std::int32_t k = 0;
    while (k < whole && !isHeld(handle, rec + k))
        ++k;
    return k;
}

// The 127 words of staged slot i, in this machine's byte order.
void copySlot(std::int32_t i, std::int32_t* dst, bool swap) {
    copyWords(&S().span[static_cast<std::size_t>(i) * (SLOT / 4)], dst, swap);
}

// A record's 127 words laid into its 512-byte slot as the disk holds it: in the file's byte
// order, the padding zero.
void stageSlot(const std::int32_t* words, std::int32_t* slot, bool swap) {
    copyWords(words, slot, swap);
    std::fill(slot + WPR, slot + SLOT / 4, 0);
}

// Writes k whole records from rec on past the buffers, from in (127 words each) or, without
// in, as copies of value; each slot gets the same padding as a single-record write. Returns
// the write status (0 or -1).
std::int32_t writeSpan(std::int32_t* t, std::int32_t rec, std::int32_t k, const std::int32_t* in,
                       std::int32_t value) {
    windowForget(T(t, KHANDL)); // a write ends what was read ahead
    State& s = S();
    std::array<std::int32_t, WPR> same{};
    same.fill(value);
    auto source = [&](std::int32_t i) {
        return in != nullptr ? in + static_cast<std::ptrdiff_t>(i) * WPR : same.data();
    };
    if (WriteJournal* j = activeJournal(T(t, KHANDL))) {
        for (std::int32_t i = 0; i < k; ++i)
            journalPut(*j, rec + i, source(i), WPR);
        if (rec + k - 1 > T(t, KMXREC))
            T(t, KMXREC) = rec + k - 1;
        return j->records.size() >= JOURNAL_RECORDS && !j->undoArmed ? journalFlush(T(t, KHANDL))
                                                                      : 0;
    }
    if (msgOn(10))
        for (std::int32_t i = 0; i < k; ++i)
            msg(10,
                "(T3,'=====KST===Debug: Physical Write;  Unit',I4,'  Record',I8,',  Swap:',I3)",
                {I(T(t, KHANDL)), I(rec + i), I(T(t, KSWAP))});
    const bool swap = T(t, KSWAP) != 0;
    s.span.resize(static_cast<std::size_t>(k) * (SLOT / 4));
    for (std::int32_t i = 0; i < k; ++i)
        stageSlot(source(i), &s.span[static_cast<std::size_t>(i) * (SLOT / 4)], swap);
    const std::int32_t bytes = k * SLOT;
    std::int32_t done = 0;
    const std::int64_t offset = (static_cast<std::int64_t>(rec) - 1) * SLOT;
    const int rc = plat::files::osWriteAt(T(t, KHANDL), s.span.data(), bytes, offset, done);
    const std::int32_t handle = T(t, KHANDL);
    noteDiskEnd(handle, static_cast<std::int64_t>(rec) + k - 1); // even a failed write may get there
    if (rc != 0 || done != bytes) {
        for (std::int32_t i = 0; i < k; ++i)
            cacheDrop(handle, rec + i);
        const int err = errno ? errno : EIO;
        s.lastError = err;
        s.lastErrorText = std::strerror(err);
        return -1;
    }
    for (std::int32_t i = 0; i < k; ++i)
        cacheUpdate(handle, rec + i, source(i));
    // As when a buffer of new records is written out: the file now reaches them.
    if (rec + k - 1 > T(t, KMXREC))
        T(t, KMXREC) = rec + k - 1;
    return 0;
}

// The intent log at the end of a file: the records (512-byte slots as the disk holds them),
// their record numbers (4-byte words in this machine's order, padded to whole slots) and a
// trailer slot that makes the log complete: a mark, where the log starts, how many records it
// holds and a checksum of the rest. A log that is not complete is never applied.
constexpr char INTENT_MARK[8] = {'K', 'S', 'T', 'I', 'N', 'T', 'N', 'T'};
struct IntentTrailer {
    char mark[8];
    std::int64_t start;
    std::int64_t count;
    std::uint64_t sum;
};
// Writers and openers that apply a log take this byte range of the file first.
constexpr std::int64_t INTENT_LOCK_AT = std::int64_t{1} << 60;

struct IntentLock {
    std::int32_t handle;
    bool held;
    IntentLock(std::int32_t h, bool on)
        : handle(h), held(on && plat::files::osLockFile(h, plat::files::TakeWait,
                                                        INTENT_LOCK_AT, 1) == 0) {}
    IntentLock(const IntentLock&) = delete;
    IntentLock& operator=(const IntentLock&) = delete;
    ~IntentLock() {
        if (held)
            plat::files::osLockFile(handle, plat::files::Release, INTENT_LOCK_AT, 1);
    }
};

std::uint64_t checksum(const unsigned char* p, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::int64_t intentIndexBytes(std::int64_t count) {
    return (count * 4 + SLOT - 1) / SLOT * SLOT;
}

// Writes the journal's permanent section and directory records (those at or below its end
// record) as an intent log at the end of the file; start gets where it begins, which is where
// the file ends once the log is cut off. False when the write failed (nothing is left).
bool writeIntentLog(std::int32_t handle, const WriteJournal& j,
                    const std::vector<std::uint32_t>& order, std::int64_t& start) {
    std::vector<std::uint32_t> logged;
    for (const std::uint32_t e : order)
        if (j.records[e] <= j.endRecord || j.records[e] == 1)
            logged.push_back(e);
    const auto n = static_cast<std::int64_t>(logged.size());
    std::int64_t size = 0;
    filesize(handle, size);
    start = std::max<std::int64_t>((std::max<std::int64_t>(size, 0) + SLOT - 1) / SLOT * SLOT,
                                   static_cast<std::int64_t>(j.maxRecord) * SLOT);
    const std::int64_t bytes = n * SLOT + intentIndexBytes(n) + SLOT;
    if (bytes > INT32_MAX)
        return false;
    // Kept from one write-out to the next and grown only: a fresh area of this size would
    // come from the system each time, every page of it touched anew.
    static std::vector<std::int32_t> log;
    if (log.size() < static_cast<std::size_t>(bytes / 4))
        log.resize(static_cast<std::size_t>(bytes / 4));
    for (std::int64_t i = 0; i < n; ++i)
        stageSlot(&j.words[static_cast<std::size_t>(logged[static_cast<std::size_t>(i)]) *
                           JOURNAL_STRIDE],
                  &log[static_cast<std::size_t>(i) * (SLOT / 4)], j.swap);
    std::int32_t* index = &log[static_cast<std::size_t>(n) * (SLOT / 4)];
    // The index's padding and the trailer slot are zero but for what is set below.
    std::fill(index, log.data() + bytes / 4, 0);
    for (std::int64_t i = 0; i < n; ++i)
        index[i] = j.records[logged[static_cast<std::size_t>(i)]];
    IntentTrailer trailer{};
    std::memcpy(trailer.mark, INTENT_MARK, sizeof trailer.mark);
    trailer.start = start;
    trailer.count = n;
    trailer.sum = checksum(reinterpret_cast<const unsigned char*>(log.data()),
                           static_cast<std::size_t>(bytes - SLOT));
    std::memcpy(reinterpret_cast<unsigned char*>(log.data()) + (bytes - SLOT), &trailer,
                sizeof trailer);
    std::int32_t done = 0;
    const int rc = plat::files::osWriteAt(handle, log.data(), static_cast<std::int32_t>(bytes),
                                          start, done);
    if (rc == 0 && done == bytes)
        return true;
    const int err = errno ? errno : EIO;
    S().lastError = err;
    S().lastErrorText = std::strerror(err);
    plat::files::osTruncateFile(handle, start); // what did arrive is of no use
    return false;
}

} // namespace

namespace detail {

std::int32_t readRecordRun(std::int32_t* t, std::int32_t rec, std::int32_t count,
                           std::vector<std::int32_t>& words) {
    const std::int32_t handle = T(t, KHANDL);
    if (rec < 1 || count < 1 || activeCache(handle) != nullptr || activeJournal(handle) != nullptr)
        return 0;
    // Records a buffer holds may be newer than the disk's: the run ends before the first.
    std::int32_t n = 0;
    while (n < std::min(count, MAX_SPAN) && !isHeld(handle, rec + n))
        ++n;
    if (n == 0)
        return 0;
    std::vector<std::int32_t>& slots = S().span;
    const std::int32_t got = readRecords(handle, slots, rec, n);
    const bool swap = T(t, KSWAP) != 0;
    words.resize(static_cast<std::size_t>(got) * WPR);
    for (std::int32_t i = 0; i < got; ++i)
        copyWords(&slots[static_cast<std::size_t>(i) * (SLOT / 4)],
                  &words[static_cast<std::size_t>(i) * WPR], swap);
    return got;
}

int replayIntentLog(std::int32_t handle) {
    const IntentLock lock{handle, true};
    const std::int64_t size = plat::files::osFileSize(handle);
    if (size < 2 * SLOT || size % SLOT != 0)
        return 0;
    IntentTrailer trailer{};
    std::int32_t done = 0;
    if (plat::files::osReadAt(handle, &trailer, sizeof trailer, size - SLOT, done) != 0 ||
        done != static_cast<std::int32_t>(sizeof trailer) ||
        std::memcmp(trailer.mark, INTENT_MARK, sizeof trailer.mark) != 0 || trailer.count < 1 ||
        trailer.start < 0 || trailer.count > (size / SLOT) ||
        trailer.start + trailer.count * SLOT + intentIndexBytes(trailer.count) + SLOT != size)
        return 0;
    const std::int64_t bytes = size - SLOT - trailer.start;
    if (bytes > INT32_MAX)
        return 0;
    std::vector<std::int32_t> log(static_cast<std::size_t>(bytes / 4));
    if (plat::files::osReadAt(handle, log.data(), static_cast<std::int32_t>(bytes), trailer.start,
                              done) != 0 ||
        done != bytes ||
        checksum(reinterpret_cast<const unsigned char*>(log.data()),
                 static_cast<std::size_t>(bytes)) != trailer.sum)
        return 0;
    const std::int32_t* index = &log[static_cast<std::size_t>(trailer.count) * (SLOT / 4)];
    for (std::int64_t i = 0; i < trailer.count; ++i) {
        const std::int32_t rec = index[i];
        if (rec < 1 || static_cast<std::int64_t>(rec) * SLOT > trailer.start)
            return EINVAL;
        const int rc = plat::files::osWriteAt(handle, &log[static_cast<std::size_t>(i) * (SLOT / 4)],
                                              SLOT, (static_cast<std::int64_t>(rec) - 1) * SLOT,
                                              done);
        if (rc != 0 || done != SLOT)
            return errno ? errno : EIO;
    }
    return plat::files::osTruncateFile(handle, trailer.start);
}

void cacheSync(std::int32_t* t) {
    State& s = S();
    const std::int32_t handle = T(t, KHANDL);
    const std::int32_t mode = T(t, KMULT);
    // Mode 1 takes no lock, mode 2 gives its lock up after every update, and a mode-3 file
    // holds the write lock only from its first update on: at those times another process may
    // write, so nothing below the buffers can be trusted.
    const bool sole = T(t, KOPEN) == 6 && (mode == 3 || mode == 4) && T(t, KLOCK) == 2;
    if (sole) {
        RecordCache& c = s.caches[handle];
        if (!c.active) {
            c = RecordCache{};
            c.active = true;
            std::int64_t bytes = 0;
            filesize(handle, bytes);
            c.diskRecords = bytes < 0 ? INT32_MAX : (bytes + SLOT - 1) / SLOT;
        }
    } else {
        s.caches.erase(handle);
        // A whole-record read keeps what it read ahead until it ends (it began without any).
        if (!s.readingRecord && !s.windowHeld)
            windowForget(handle);
    }
    // The journal lives while the write lock is held. Leaving it, whatever is left is written
    // out at once (the lock's owner writes it out before releasing; this is the safety net).
    const bool locked = T(t, KOPEN) == 6 && mode >= 2 && mode <= 4 && T(t, KLOCK) == 2 &&
                        T(t, KREADO) != 1;
    if (locked) {
        WriteJournal& j = s.journals[handle];
        if (!j.active) {
            j.active = true;
            j.swap = T(t, KSWAP) != 0;
            j.intent = mode == 4;
            j.rewrites = false;
            j.endRecord = T(t, KMXREC);
            // A journal of many updates fills up before it is written out: its room is taken
            // once, not doubled step by step with every word copied along.
            if (j.intent)
                j.words.reserve((JOURNAL_RECORDS + MAX_SPAN) * JOURNAL_STRIDE);
        }
    } else if (auto it = s.journals.find(handle); it != s.journals.end() && it->second.active) {
        if (!it->second.records.empty())
            journalCommit(t, "ZMULTU");
        it->second.active = false; // its memory serves the next update
    }
}

void forgetReadAhead(std::int32_t handle) { windowForget(handle); }

void holdReadAhead(std::int32_t* t, std::int32_t rec, std::int32_t count) {
    windowFill(T(t, KHANDL), rec, std::clamp(count, 1, MAX_SPAN), T(t, KSWAP) != 0);
    S().windowHeld = true;
}

void holdBins(std::int32_t* t, std::vector<std::int32_t>& addresses) {
    // Bins further apart than this are read in calls of their own: copying what lies between
    // them would cost more than the call spared.
    constexpr std::int32_t kMostGap = 16;
    State& s = S();
    releaseBins();
    std::vector<std::int32_t>& recs = s.binRecords;
    recs.clear();
    for (std::int32_t a : addresses)
        if (a >= 1 && (a - 1) % WPR == 0) // a bin is one whole record
            recs.push_back((a - 1) / WPR + 1);
    std::sort(recs.begin(), recs.end());
    recs.erase(std::unique(recs.begin(), recs.end()), recs.end());
    const std::int32_t handle = T(t, KHANDL);
    // Records this process keeps (its record cache, its write journal) may be newer than the
    // disk's and cost no call: only a reader that keeps none reads ahead.
    if (recs.size() < 2 || activeCache(handle) != nullptr || activeJournal(handle) != nullptr)
        return;
    const bool swap = T(t, KSWAP) != 0;
    s.binWords.assign(recs.size() * WPR, 0);
    std::vector<std::int32_t> kept;
    std::vector<std::int32_t>& slots = s.span;
    for (std::size_t i = 0; i < recs.size();) {
        std::size_t j = i + 1;
        while (j < recs.size() && recs[j] - recs[j - 1] <= kMostGap &&
               recs[j] - recs[i] < MAX_SPAN)
            ++j;
        const std::int32_t got = readRecords(handle, slots, recs[i], recs[j - 1] - recs[i] + 1);
        for (std::size_t k = i; k < j; ++k) {
            const std::int32_t at = recs[k] - recs[i];
            if (at >= got)
                continue; // not read: the bin's own read meets and judges it
            copyWords(&slots[static_cast<std::size_t>(at) * (SLOT / 4)],
                      &s.binWords[kept.size() * WPR], swap);
            kept.push_back(recs[k]);
        }
        i = j;
    }
    recs = std::move(kept);
    s.binWords.resize(recs.size() * WPR);
    s.binsHandle = handle;
    s.binsHeld = true;
}

void releaseBins() {
    State& s = S();
    s.binsHeld = false;
    s.binsHandle = -1;
}

// A held bin record, while a look-up reads the directory.
static const std::int32_t* heldBin(std::int32_t handle, std::int32_t rec) {
    const State& s = S();
    if (!s.binsHeld || s.binsHandle != handle || !s.readingDirectory)
        return nullptr;
    const auto it = std::lower_bound(s.binRecords.begin(), s.binRecords.end(), rec);
    if (it == s.binRecords.end() || *it != rec)
        return nullptr;
    return &s.binWords[static_cast<std::size_t>(it - s.binRecords.begin()) * WPR];
}

void releaseReadAhead(std::int32_t handle) {
    if (!S().windowHeld)
        return;
    S().windowHeld = false;
    windowForget(handle);
}

void cacheForget(std::int32_t handle) {
    indexForget(handle);
    S().caches.erase(handle);
    S().journals.erase(handle);
    windowForget(handle);
    S().otherUserChecks.erase(handle);
}

std::int32_t journalFlush(std::int32_t handle) {
    State& s = S();
    auto found = s.journals.find(handle);
    if (found == s.journals.end() || found->second.records.empty())
        return 0;
    WriteJournal& j = found->second;
    if (j.undoArmed)
        j.undoBroken = true;
    const std::size_t n = j.records.size();
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return j.records[a] < j.records[b]; });
    auto recordAt = [&](std::size_t i) { return j.records[order[i]]; };
    // Runs of neighbouring records, in record order; the permanent section (record 1) is a
    // run of its own.
    struct Run {
        std::size_t at, count;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < n;) {
        std::size_t k = 1;
        if (recordAt(i) != 1)
            while (i + k < n && k < static_cast<std::size_t>(MAX_SPAN) &&
                   recordAt(i + k) == recordAt(i) + static_cast<std::int32_t>(k))
                ++k;
        runs.push_back({i, k});
        i += k;
    }
    std::vector<std::int32_t>& stage = journalStage();
    std::int32_t status = 0;
    // Records past the disk's end have no cached copy to bring up to date: copies are taken
    // from what the disk holds.
    const RecordCache* cache = activeCache(handle);
    const std::int64_t diskEnd = cache != nullptr ? cache->diskRecords : 0;
    // Writes runs[r0, r1) in one call: their records from the journal, the records between
    // them (clean copies of the record cache, which hold what the disk holds) as they are.
    auto writeSpanOf = [&](std::size_t r0, std::size_t r1) {
        const std::int32_t first = recordAt(runs[r0].at);
        const std::int32_t last = recordAt(runs[r1 - 1].at + runs[r1 - 1].count - 1);
        const auto k = static_cast<std::size_t>(last - first + 1);
        if (msgOn(10))
            for (std::int32_t rec = first; rec <= last; ++rec)
                msg(10,
                    "(T3,'=====KST===Debug: Physical Write;  Unit',I4,'  Record',I8,',  "
                    "Swap:',I3)",
                    {I(handle), I(rec), I(j.swap ? 1 : 0)});
        // The journal's slots are laid out as the disk holds them when the file has this
        // machine's byte order: records put one after another (the new records of an update,
        // mostly) go out from there as they are.
        const std::int32_t* from = nullptr;
        if (!j.swap && r1 == r0 + 1) {
            const std::size_t at = runs[r0].at;
            bool inOrder = true;
            for (std::size_t i = 1; inOrder && i < k; ++i)
                inOrder = order[at + i] == order[at] + i;
            if (inOrder)
                from = &j.words[static_cast<std::size_t>(order[at]) * JOURNAL_STRIDE];
        }
        if (from == nullptr) {
            // Grown only: every slot of the span is written whole below.
            if (stage.size() < k * (SLOT / 4))
                stage.resize(k * (SLOT / 4));
            std::size_t e = runs[r0].at;
            for (std::size_t r = 0; r < k; ++r) {
                const std::int32_t rec = first + static_cast<std::int32_t>(r);
                const std::int32_t* w = nullptr;
                if (recordAt(e) == rec)
                    w = &j.words[static_cast<std::size_t>(order[e++]) * JOURNAL_STRIDE];
                else
                    w = cachePeek(handle, rec);
                stageSlot(w, &stage[r * (SLOT / 4)], j.swap);
            }
            from = stage.data();
        }
        const auto bytes = static_cast<std::int32_t>(k * SLOT);
        std::int32_t done = 0;
        const std::int64_t offset = (static_cast<std::int64_t>(first) - 1) * SLOT;
        const int rc = plat::files::osWriteAt(handle, from, bytes, offset, done);
        noteDiskEnd(handle, static_cast<std::int64_t>(last));
        const bool ok = rc == 0 && done == bytes;
        if (!ok && status == 0) {
            const int err = errno ? errno : EIO;
            s.lastError = err;
            s.lastErrorText = std::strerror(err);
            status = -1;
        }
        if (!ok)
            for (std::int32_t rec = first; rec <= last; ++rec)
                cacheDrop(handle, rec);
        // What was written is seldom read again soon, and reads bring what they need along:
        // cached copies are brought up to date, and of the records not cached only those
        // that look-ups read again are kept (the directory records written whole) and the
        // file's last record, where the next new record starts.
        for (std::size_t r = r0; ok && r < r1; ++r)
            for (std::size_t i = runs[r].at; i < runs[r].at + runs[r].count; ++i) {
                const std::uint32_t x = order[i];
                const std::int32_t* w = &j.words[static_cast<std::size_t>(x) * JOURNAL_STRIDE];
                if (j.directory[x] != 0)
                    cacheStore(handle, j.records[x], w, Keep::Directory);
                else if (j.records[x] == j.maxRecord)
                    cacheStore(handle, j.records[x], w);
                else if (j.records[x] <= diskEnd)
                    cacheUpdate(handle, j.records[x], w);
            }
    };
    // The records between two runs that a write-out may carry along: no more than this many,
    // and each one held by the record cache.
    constexpr std::int32_t kMostGap = 16;
    auto gapHeld = [&](std::int32_t from, std::int32_t to) {
        if (to - from + 1 > kMostGap)
            return false;
        for (std::int32_t rec = from; rec <= to; ++rec)
            if (cachePeek(handle, rec) == nullptr)
                return false;
        return true;
    };
    // The runs that pass the filter, in record order, one call each; with fillGaps, runs that
    // only a few cached records part go out together in one call. New records go first and
    // the permanent section after them, so that the file never names records that are not
    // yet written; the directory records that point to them follow. One call writes its
    // bytes in order of their place in the file, so the permanent section (record 1) still
    // reaches the disk before any directory record that it shares a call with.
    // A run is wanted by the last record it holds: a run that reaches new records carries the
    // old record it starts in (the end of the previous record's data) along.
    // A failed run ends the write-out: what follows (the permanent section, the directory
    // records) would name records that are not on the disk.
    auto writeRuns = [&](auto&& wanted, bool fillGaps) {
        auto wants = [&](const Run& run) {
            return wanted(recordAt(run.at + run.count - 1), recordAt(run.at));
        };
        for (std::size_t r = 0; r < runs.size() && status == 0;) {
            if (!wants(runs[r])) {
                ++r;
                continue;
            }
            std::size_t r1 = r + 1;
            while (fillGaps && r1 < runs.size() && wants(runs[r1])) {
                const std::int32_t end = recordAt(runs[r1 - 1].at + runs[r1 - 1].count - 1);
                const std::int32_t next = recordAt(runs[r1].at);
                const std::int32_t last = recordAt(runs[r1].at + runs[r1].count - 1);
                if (last - recordAt(runs[r].at) + 1 > MAX_SPAN || !gapHeld(end + 1, next - 1))
                    break;
                ++r1;
            }
            writeSpanOf(r, r1);
            r = r1;
        }
    };
    const std::int32_t end = j.endRecord;
    // A journal of many updates must not reach the disk half applied: its directory records
    // (bins, hash table, the blocks rewritten in place) lie all over the file, and a kill
    // among them would keep later records while earlier ones are lost. They and the
    // permanent section are first written as one intent log past the end of the file, then
    // in place; the log is cut off after. An open that finds a complete log applies it
    // again, one that finds a partial log finds the file as the last write-out left it.
    // Records rewritten in place with finished values in them go the same way: a write cut
    // short inside one would leave it half old, half new, its values read wrong.
    const bool logged = j.intent || j.rewrites;
    const IntentLock intentLock{handle, logged};
    writeRuns([end](std::int32_t last, std::int32_t first) { return last > end && first != 1; },
              false);
    std::int64_t logStart = -1;
    if (status == 0 && logged && !writeIntentLog(handle, j, order, logStart))
        status = -1;
    if (status != 0) {
        journalDiscard(handle);
        return status;
    }
    // The permanent section, then the directory records: record 1 is the first of the file.
    writeRuns([end](std::int32_t last, std::int32_t first) { return first == 1 || last <= end; },
              true);
    // A failed step in place leaves the log: the next open completes the write-out.
    if (status == 0 && logStart >= 0)
        plat::files::osTruncateFile(handle, logStart);
    j.endRecord = std::max(j.endRecord, j.maxRecord);
    j.records.clear();
    j.directory.clear();
    j.words.clear();
    j.slotOf.clear();
    j.maxRecord = 0;
    return status;
}

void journalDiscard(std::int32_t handle) {
    State& s = S();
    auto found = s.journals.find(handle);
    if (found == s.journals.end())
        return;
    WriteJournal& j = found->second;
    for (const std::int32_t record : j.records)
        cacheDrop(handle, record);
    j.records.clear();
    j.directory.clear();
    j.words.clear();
    j.slotOf.clear();
    j.maxRecord = 0;
}

void journalCoverRewrites(std::int32_t handle) {
    if (WriteJournal* j = activeJournal(handle))
        j->rewrites = true;
}

UpdateUndo::UpdateUndo(std::int32_t* t) : t_(t), handle_(T(t, KHANDL)) {
    WriteJournal* j = activeJournal(handle_);
    if (j == nullptr || j->undoArmed)
        return;
    // Pending words of the buffers go to the journal first (no write to the disk while a
    // journal is active), so that the journal holds everything that was before the update.
    for (Buffer& b : S().buffers)
        if (b.write && b.handle == handle_ && b.record > 0) {
            std::int32_t status = 0;
            flushBuffer(b, status);
            if (b.record > T(t, KMXREC))
                T(t, KMXREC) = b.record;
        }
    table_.assign(t, t + KEY3);
    j->undoArmed = true;
    j->undoBroken = false;
    j->undoEntries = j->records.size();
    j->undoMaxRecord = j->maxRecord;
    armed_ = true;
}

UpdateUndo::~UpdateUndo() { disarm(); }

void UpdateUndo::disarm() {
    if (!armed_)
        return;
    armed_ = false;
    auto it = S().journals.find(handle_);
    if (it == S().journals.end())
        return;
    WriteJournal& j = it->second;
    j.undoArmed = false;
    j.undoSaved.clear();
    j.undoWords.clear();
    j.undoDirectory.clear();
}

bool UpdateUndo::finish() {
    if (!armed_)
        return true;
    disarm();
    const WriteJournal* j = activeJournal(handle_);
    return j == nullptr || j->records.size() < JOURNAL_RECORDS || journalCommit(t_, "ZSRTS");
}

bool UpdateUndo::rollBack() {
    WriteJournal* j = activeJournal(handle_);
    if (!armed_ || j == nullptr || !j->undoArmed || j->undoBroken)
        return false;
    // The update's own entries go; the earlier ones it changed get their words back.
    for (std::size_t e = j->undoEntries; e < j->records.size(); ++e)
        j->slotOf.erase(j->records[e]);
    j->records.resize(j->undoEntries);
    j->directory.resize(j->undoEntries);
    j->words.resize(j->undoEntries * JOURNAL_STRIDE);
    for (const auto& [entry, copy] : j->undoSaved) {
        std::memcpy(&j->words[std::size_t{entry} * JOURNAL_STRIDE],
                    &j->undoWords[std::size_t{copy} * JOURNAL_STRIDE], SLOT);
        j->directory[entry] = j->undoDirectory[copy];
    }
    j->undoSaved.clear();
    j->undoWords.clear();
    j->undoDirectory.clear();
    j->maxRecord = j->undoMaxRecord;
    // The buffers of the file may hold the update's words; the table goes back to what it
    // was; what was read or looked up since is forgotten.
    State& s = S();
    for (Buffer& b : s.buffers)
        if (b.handle == handle_) {
            b.record = -1;
            b.write = false;
            b.save = false;
            b.directory = false;
        }
    const std::int32_t status = T(t_, KSTAT);
    std::copy(table_.begin(), table_.end(), t_);
    T(t_, KSTAT) = status;
    s.infoValid = false;
    windowForget(handle_);
    indexForget(handle_);
    return true;
}

bool journalCommit(std::int32_t* t, std::string_view routine) {
    // The update's records are committed here (or dropped): the next update decides anew
    // whether it rewrites records in place.
    struct Settled {
        std::int32_t handle;
        ~Settled() {
            if (auto it = S().journals.find(handle); it != S().journals.end())
                it->second.rewrites = false;
        }
    } settled{T(t, KHANDL)};
    // After a failed write of this update nothing more of it goes out: the records that
    // remain would name what the disk does not hold.
    if (T(t, KSTAT) == KST_WRITE_ERROR) {
        journalDiscard(T(t, KHANDL));
        return false;
    }
    if (journalFlush(T(t, KHANDL)) == 0)
        return true;
    msg(0,
        "(/,/,/,' ********* KST ********* ERROR ON WRITE REQUEST',/,' ROUTINE ZBDUMP, UNIT, "
        "RECORD =',2I8,'  STATUS =',2I8,/,'  Current Records: ',8I8)",
        {I(T(t, KUNIT)), I(0), I(-1), I(0)});
    ZABORT(t, KST_WRITE_ERROR, routine, -1, "Write Error");
    return false;
}

std::int64_t journalEndBytes(std::int32_t handle) {
    const WriteJournal* j = activeJournal(handle);
    return j == nullptr || j->records.empty() ? 0 : static_cast<std::int64_t>(j->maxRecord) * SLOT;
}

bool wordOnFile(std::int32_t* t, std::int64_t address) {
    if (address < 1)
        return false;
    const std::int64_t rec64 = (address - 1) / WPR + 1;
    if (rec64 > INT32_MAX)
        return false;
    const auto rec = static_cast<std::int32_t>(rec64);
    const std::int32_t handle = T(t, KHANDL);
    if (isHeld(handle, rec) || windowFind(handle, rec) != nullptr ||
        heldBin(handle, rec) != nullptr || cacheFind(handle, rec) != nullptr)
        return true;
    // Below the highest record the journal holds, the file will reach past this one.
    if (const WriteJournal* j = activeJournal(handle);
        j != nullptr && (journalFind(j, rec) != nullptr || rec < j->maxRecord))
        return true;
    if (const RecordCache* c = activeCache(handle))
        return rec <= c->diskRecords;
    // A record is read whole (its words, not its padding): one cut inside is not on the file.
    // A size that cannot be learnt proves nothing.
    const std::int64_t size = plat::files::osFileSize(handle);
    return size < 0 || size >= (rec64 - 1) * SLOT + WPR * 4;
}

} // namespace detail

void ZGETAD(std::int32_t& address, std::int32_t record, std::int32_t word) {
    address = record * WPR + word - WPR;
}

void ZGETRW(std::int32_t address, std::int32_t& record, std::int32_t& word) {
    record = (address - 1) / WPR + 1;
    word = (address - 1) % WPR + 1;
}

void ZSWAP(std::int32_t in, std::int32_t& out) {
    auto u = static_cast<std::uint32_t>(in);
    u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
    out = static_cast<std::int32_t>(u);
}

void ZRREC(std::int32_t handle, std::int32_t record, std::int32_t* words, std::int32_t count,
           std::int32_t swap, std::int32_t& status, std::int32_t& status2) {
    status2 = 0;
    status = 0;
    count = std::clamp(count, 0, WPR);
    const WriteJournal* j = activeJournal(handle);
    if (const std::int32_t* pending = journalFind(j, record)) {
        std::memcpy(words, pending, static_cast<std::size_t>(count) * 4);
        return;
    }
    if (const std::int32_t* ahead = windowFind(handle, record)) {
        std::memcpy(words, ahead, static_cast<std::size_t>(count) * 4);
        return;
    }
    if (const std::int32_t* bin = heldBin(handle, record)) {
        std::memcpy(words, bin, static_cast<std::size_t>(count) * 4);
        return;
    }
    if (count == WPR) {
        if (const std::int32_t* copy = cacheFind(handle, record)) {
            std::memcpy(words, copy, WPR * 4);
            return;
        }
        // A record read on its own is mostly an information block, and the block's data
        // follows it: a few records come along. Directory records and the permanent section
        // are read alone and kept.
        if ((activeCache(handle) != nullptr || S().readingRecord) && !S().readingDirectory &&
            record != 1) {
            // Without the record cache the window ends with the record read: reading far
            // ahead would only copy records that are forgotten unread.
            const bool lasting = activeCache(handle) != nullptr;
            windowFill(handle, record,
                       1 + (lasting && followsLastRead(handle, record) ? READ_AHEAD
                                                                       : SMALL_READ_AHEAD),
                       swap != 0);
            if (const std::int32_t* ahead = windowFind(handle, record)) {
                std::memcpy(words, ahead, WPR * 4);
                return;
            }
        }
    }
    msg(10, "(T3,'+++++KST+++Debug: Physical  Read;  Unit',I4,'  Record',I8)", {I(handle),
                                                                               I(record)});
    const std::int32_t bytes = count * 4;
    std::int32_t done = 0;
    const std::int64_t offset = (static_cast<std::int64_t>(record) - 1) * SLOT;
    int rc = offset < 0                      ? EINVAL
             : pastDiskEnd(handle, record) ? 0
                                           : plat::files::osReadAt(handle, words, bytes, offset, done);
    if (done < bytes)
        std::memset(reinterpret_cast<char*>(words) + done, 0,
                    static_cast<std::size_t>(bytes - done));
    if (swap)
        for (std::int32_t i = 0; i < count; ++i)
            ZSWAP(words[i], words[i]);
    if (rc != 0) {
        status = rc;
        S().lastError = rc;
        S().lastErrorText = std::strerror(rc);
    } else if (done != bytes) {
        // Below a record the journal holds the file will reach past this one: like a hole in
        // the file, it reads as zeros.
        if (j == nullptr || record >= j->maxRecord)
            status = -1;
    } else if (count == WPR) {
        cacheStore(handle, record, words);
    }
}

void ZWREC(std::int32_t handle, std::int32_t record, const std::int32_t* words,
           std::int32_t count, std::int32_t swap, std::int32_t& status, std::int32_t& status2) {
    status2 = 0;
    writeRecordOut(handle, record, words, count, swap, false, status);
}

namespace {

void writeRecordOut(std::int32_t handle, std::int32_t record, const std::int32_t* words,
                    std::int32_t count, std::int32_t swap, bool directory, std::int32_t& status) {
    windowForget(handle); // a write ends what was read ahead
    status = 0;
    if (WriteJournal* j = activeJournal(handle)) {
        journalPut(*j, record, words, std::clamp(count, 0, WPR), directory);
        if (j->records.size() >= JOURNAL_RECORDS && !j->undoArmed)
            status = journalFlush(handle);
        return;
    }
    msg(10, "(T3,'=====KST===Debug: Physical Write;  Unit',I4,'  Record',I8,',  Swap:',I3)",
        {I(handle), I(record), I(swap)});
    std::int32_t slot[SLOT / 4] = {};
    count = std::clamp(count, 0, WPR);
    for (std::int32_t i = 0; i < count; ++i) {
        if (swap)
            ZSWAP(words[i], slot[i]);
        else
            slot[i] = words[i];
    }
    std::int32_t done = 0;
    const std::int64_t offset = (static_cast<std::int64_t>(record) - 1) * SLOT;
    int rc = offset < 0 ? -1 : plat::files::osWriteAt(handle, slot, SLOT, offset, done);
    if (offset >= 0)
        noteDiskEnd(handle, record); // even a failed write may get there
    if (rc != 0 || done != SLOT) {
        status = -1;
        int err = errno ? errno : EIO;
        S().lastError = err;
        S().lastErrorText = std::strerror(err);
        cacheDrop(handle, record);
    } else if (count == WPR) {
        cacheUpdate(handle, record, words);
    } else {
        cacheDrop(handle, record);
    }
}

} // namespace

namespace {

// Reports a transfer's bad address and aborts the file; routine names the transfer.
void abortOnBadAddress(std::int32_t* t, std::int32_t address, std::string_view routine) {
    const std::string fmt = "(/,/,/,' ********** KST ******** ERROR DURING READ',/,' " +
                            std::string(routine) + ", Invalid address:',I14,',  File Size:',I14,/)";
    msg(0, fmt, {I(address), I(P(t, FNXFRE))});
    std::int32_t rec = 0, word = 0;
    ZGETRW(address, rec, word);
    unitLine(t, rec, word, address);
    ZABORT(t, KST_BAD_ADDRESS, routine, address, "Bad Address");
}

// Whether a read of the words address..last may go on; a bad range aborts the file.
bool readRangeValid(std::int32_t* t, std::int32_t address, std::int64_t last) {
    const bool bad =
        address < 1 || last > INT32_MAX ||
        (T(t, KMULT) == 2 && static_cast<std::int64_t>(address) > P(t, FNXFRE) + 2000LL);
    if (!bad)
        return true;
    abortOnBadAddress(t, address, "ZGTREC");
    return false;
}

// Where a transfer stands when one record is read into a buffer.
struct RecordInTransfer {
    std::int32_t rec = 0;     // the record
    std::int32_t word = 0;    // first word wanted in it, 1-based
    std::int64_t at = 0;      // file address of that word
    std::int32_t address = 0; // where the transfer began (for the report)
};

// Reads a record into buffer b and claims it for the record; a read error aborts the file.
bool readIntoBuffer(std::int32_t* t, Buffer& b, const RecordInTransfer& r) {
    std::int32_t st = 0, st2 = 0;
    ZRREC(T(t, KHANDL), r.rec, b.words.data(), WPR, T(t, KSWAP), st, st2);
    // A short read is the end of the file: accepted only where nothing was written
    // yet (in its last known record, words at or past the next free word; record 1
    // of a new file). Words the file claims to hold that are not on the disk are a
    // read error, never zeros.
    bool accepted = st == -1 && ((r.rec == T(t, KMXREC) && r.at >= P(t, FNXFRE)) ||
                                 (r.rec == 1 && P(t, FNXFRE) == 0));
    if (st != 0 && !accepted) {
        msg(0,
            "(/,/,/,' ********* KST ******** ERROR DURING READ',/,' ZGTREC, "
            "ADDRESS:',I9,'  RECORD:',I8,'  STATUS:',8I8)",
            {I(r.address), I(r.rec), I(st), I(st2)});
        unitLine(t, r.rec, r.word, r.address);
        ZABORT(t, KST_READ_ERROR, "ZGTREC", st, "Error on Read");
        return false;
    }
    claim(t, b, r.rec);
    return true;
}

} // namespace

bool ZGTREC(std::int32_t* t, std::int32_t* words, std::int32_t count, std::int32_t address,
            std::int32_t save) {
    if (!checkTable(t, "ZGTREC"))
        return false;
    cacheSync(t);
    if (count <= 0)
        return true;
    State& s = S();
    const std::int64_t last = static_cast<std::int64_t>(address) + count - 1;
    if (!readRangeValid(t, address, last))
        return false;
    // A transfer over several records comes in one call, wherever it starts: while another
    // process may write the file (no record cache) the records are read into the read window
    // for this transfer only, and the steps below take them from there. Records that a
    // buffer or the write journal holds are newer than the disk's and are taken from those.
    const std::int32_t handle0 = T(t, KHANDL);
    const auto firstRec = static_cast<std::int32_t>((address - 1) / WPR + 1);
    const auto lastRec = static_cast<std::int32_t>((last - 1) / WPR + 1);
    const bool oneCall = save == 0 && lastRec > firstRec && activeCache(handle0) == nullptr &&
                         lastRec - firstRec < MAX_SPAN &&
                         (windowFind(handle0, firstRec) == nullptr ||
                          windowFind(handle0, lastRec) == nullptr);
    if (oneCall) {
        const std::int32_t ahead = s.readingRecord ? SMALL_READ_AHEAD : 0;
        if (windowFind(handle0, firstRec) != nullptr)
            windowExtend(handle0, lastRec + ahead, T(t, KSWAP) != 0);
        else
            windowFill(handle0, firstRec, lastRec - firstRec + 1 + ahead, T(t, KSWAP) != 0);
    }
    // The window of a whole-record read lasts until that read ends (ZREADX forgets it).
    struct ForgetWindow {
        bool on;
        std::int32_t handle;
        ~ForgetWindow() {
            if (on)
                windowForget(handle);
        }
    } forgetWindow{oneCall && !s.readingRecord, handle0};
    std::int64_t a = address;
    std::int32_t* out = words;
    while (a <= last) {
        const auto rec = static_cast<std::int32_t>((a - 1) / WPR + 1);
        const auto w = static_cast<std::int32_t>((a - 1) % WPR + 1);
        if (w == 1 && save == 0) {
            const std::int32_t handle = T(t, KHANDL);
            const std::int32_t k = unbufferedRun(handle, rec, a, last);
            // The record in which the transfer ends comes along in the same call and is kept
            // in a buffer, as a single-record read would keep it.
            const std::int64_t after = a + static_cast<std::int64_t>(k) * WPR;
            const bool tail = k < MAX_SPAN && after <= last && last - after + 1 < WPR &&
                              !isHeld(handle, rec + k);
            const std::int32_t slots = k + (tail ? 1 : 0);
            if (slots >= MIN_SPAN) {
                // All of the span in the write journal, the read window or the record cache:
                // no read at all.
                const WriteJournal* j = activeJournal(handle);
                auto inMemory = [&](std::int32_t i) {
                    return journalFind(j, rec + i) != nullptr ||
                           windowFind(handle, rec + i) != nullptr ||
                           cacheFind(handle, rec + i) != nullptr;
                };
                bool cached = true;
                for (std::int32_t i = 0; cached && i < slots; ++i)
                    cached = inMemory(i);
                // A span that starts where the last read ended is the next block of a series
                // written in one go: the records after it come along in the same call.
                if (!cached && activeCache(handle) != nullptr && followsLastRead(handle, rec)) {
                    windowFill(handle, rec, slots + READ_AHEAD, T(t, KSWAP) != 0);
                    cached = true;
                    for (std::int32_t i = 0; cached && i < slots; ++i)
                        cached = inMemory(i);
                }
                std::int32_t got = slots;
                if (!cached) {
                    got = readRecords(handle, s.span, rec, slots);
                    noteRead(handle, rec, slots);
                }
                // Records the disk does not hold yet come from the journal.
                while (got < slots && journalFind(j, rec + got) != nullptr)
                    ++got;
                const bool swap = T(t, KSWAP) != 0;
                // Slot i of the span into dst: the journal's copy (newer than the disk's), else
                // the window's or the cache's, else the one just read.
                auto takeSlot = [&](std::int32_t i, std::int32_t* dst) {
                    if (const std::int32_t* pending = journalFind(j, rec + i))
                        std::memcpy(dst, pending, WPR * 4);
                    else if (const std::int32_t* ahead = windowFind(handle, rec + i))
                        std::memcpy(dst, ahead, WPR * 4);
                    else if (const std::int32_t* copy = cached ? cacheFind(handle, rec + i) : nullptr)
                        std::memcpy(dst, copy, WPR * 4);
                    else
                        copySlot(i, dst, swap);
                };
                const std::int32_t whole = std::min(got, k);
                for (std::int32_t i = 0; i < whole; ++i)
                    takeSlot(i, out + static_cast<std::ptrdiff_t>(i) * WPR);
                out += static_cast<std::ptrdiff_t>(whole) * WPR;
                a += static_cast<std::int64_t>(whole) * WPR;
                if (got == slots && tail) {
                    // Taken before a buffer is chosen: writing a buffer out may evict cached
                    // records.
                    std::array<std::int32_t, WPR> tailWords;
                    takeSlot(k, tailWords.data());
                    bool held = false;
                    const int idx = chooseBuffer(t, rec + k, false, held, "ZGTREC");
                    if (idx < 0)
                        return false;
                    Buffer& b = s.buffers[static_cast<std::size_t>(idx)];
                    b.words = tailWords;
                    claim(t, b, rec + k);
                    const auto rest = static_cast<std::size_t>(last - a + 1);
                    std::memcpy(out, b.words.data(), rest * 4);
                    out += rest;
                    a = last + 1;
                }
                if (got > 0)
                    continue;
            }
        }
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(WPR - w + 1, last - a + 1));
        bool held = false;
        int idx = chooseBuffer(t, rec, false, held, "ZGTREC");
        if (idx < 0)
            return false;
        Buffer& b = s.buffers[idx];
        if (!held && !readIntoBuffer(t, b, {rec, w, a, address}))
            return false;
        std::memcpy(out, &b.words[static_cast<std::size_t>(w - 1)],
                    static_cast<std::size_t>(n) * 4);
        if (save)
            b.save = true;
        out += n;
        a += n;
    }
    return true;
}

bool ZPTREC(std::int32_t* t, std::int32_t* words, std::int32_t count, std::int32_t address,
            std::int32_t save) {
    if (!checkTable(t, "ZPTREC"))
        return false;
    cacheSync(t);
    State& s = S();
    if (T(t, KREADO) == 1) {
        msg(0,
            "(T3,'-----KST---ZPTREC;  Unit',I4,':  File has been',' Placed in a Read Access "
            "Only Mode')",
            {I(T(t, KUNIT))});
        if (++s.readOnlyRefusals >= 40) {
            msg(0, "(' *** Excess Write with Read Only Errors ***')");
            ZABORT(t, KST_READ_ONLY_ERRORS, "ZPTREC", s.readOnlyRefusals, "Excess Read Only Errors");
        }
        return false;
    }
    if (count == 0)
        return true;
    bool repeat = count < 0;
    std::int64_t total = count;
    std::int32_t value = 0;
    if (count == -1) {
        total = std::llabs(static_cast<long long>(words[0]));
        words[0] = 0;
        value = 0;
    } else if (repeat) {
        total = -static_cast<std::int64_t>(count);
        value = words[0];
    }
    const std::int64_t last = static_cast<std::int64_t>(address) + total - 1;
    if (address < 1 || last >= INT32_MAX) {
        abortOnBadAddress(t, address, "ZPTREC");
        return false;
    }
    if (total <= 0)
        return true;
    const std::int64_t startFree = T(t, KFSIZE);
    std::int64_t a = address;
    const std::int32_t* in = words;
    while (a <= last) {
        const auto rec = static_cast<std::int32_t>((a - 1) / WPR + 1);
        const auto w1 = static_cast<std::int32_t>((a - 1) % WPR + 1);
        if (w1 == 1 && save == 0) {
            const std::int32_t k = unbufferedRun(T(t, KHANDL), rec, a, last);
            if (k >= MIN_SPAN) {
                const std::int32_t st = writeSpan(t, rec, k, repeat ? nullptr : in, value);
                if (st != 0) {
                    msg(0,
                        "(/,/,/,' ********* KST ********* ERROR ON WRITE REQUEST',/,' ROUTINE "
                        "ZPTREC, RECORD =',I8,'  STATUS =',I8,/,'  Record Buffer: ',8I9)",
                        {I(rec), I(st), I(0)});
                    ZABORT(t, KST_WRITE_ERROR, "ZPTREC", st, "Write Error");
                    return false;
                }
                if (!repeat)
                    in += static_cast<std::ptrdiff_t>(k) * WPR;
                a += static_cast<std::int64_t>(k) * WPR;
                continue;
            }
        }
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(WPR - w1 + 1, last - a + 1));
        const std::int32_t w2 = w1 + n - 1;
        bool held = false;
        int idx = chooseBuffer(t, rec, true, held, "ZPTREC");
        if (idx < 0)
            return false;
        Buffer& b = s.buffers[idx];
        if (!held) {
            const std::int64_t recLast = a + n - 1;
            if (w1 == 1 && recLast >= startFree) {
                b.words.fill(0);
                // The mark of unwritten space goes only at or past the next free word.
                if (w2 < WPR && recLast + 1 >= std::max<std::int64_t>(startFree, P(t, FNXFRE)))
                    b.words[static_cast<std::size_t>(w2)] = NEW_MARK;
            } else if (!(w1 == 1 && w2 == WPR)) {
                std::int32_t st = 0, st2 = 0;
                ZRREC(T(t, KHANDL), rec, b.words.data(), WPR, T(t, KSWAP), st, st2);
                // Past the last known record the disk may not hold the record yet.
                bool accepted = st == -1 && rec >= T(t, KMXREC);
                if (st != 0 && !accepted) {
                    msg(0,
                        "(/,/,/,' ********* KST ********* ERROR ON WRITE/READ REQUEST',/,' "
                        "ROUTINE ZPTREC, RECORD =',I8,'  STATUS =',I8)",
                        {I(rec), I(st)});
                    ZABORT(t, KST_READ_ERROR, "ZPTREC", st, "Error on Read");
                    return false;
                }
            }
            claim(t, b, rec);
        }
        b.write = true;
        b.endRecord = T(t, KMXREC);
        if (save)
            b.save = true;
        if (n == WPR && !repeat)
            b.directory = true;
        if (repeat) {
            std::fill_n(&b.words[static_cast<std::size_t>(w1 - 1)], n, value);
        } else {
            std::memcpy(&b.words[static_cast<std::size_t>(w1 - 1)], in,
                        static_cast<std::size_t>(n) * 4);
            in += n;
        }
        a += n;
    }
    const std::int64_t endAddress = last + 1;
    if (endAddress >= T(t, KFSIZE)) {
        T(t, KFSIZE) = static_cast<std::int32_t>(endAddress);
        if ((last - 1) % WPR + 1 == WPR && endAddress >= P(t, FNXFRE)) {
            const auto next = static_cast<std::int32_t>((last - 1) / WPR + 2);
            bool held = false;
            int idx = chooseBuffer(t, next, true, held, "ZPTREC");
            if (idx < 0)
                return false;
            Buffer& b = s.buffers[idx];
            b.words.fill(0);
            b.words[0] = NEW_MARK;
            claim(t, b, next);
            b.write = true;
            b.endRecord = T(t, KMXREC);
        }
    }
    if (T(t, KWRIT) == 0) {
        const bool sw = T(t, KSWAP) != 0;
        std::string date(std::string_view(S().curDate).substr(0, 7));
        date.resize(8, ' '); // the date's second word ends in a blank
        packChars(&P(t, FLWDAT), 1, date, sw);
        std::string time = S().curTime;
        time.resize(8, ' ');
        packChars(&P(t, FLWTIM), 1, time, sw);
        T(t, KWRIT) = 1;
    }
    return true;
}

void ZBDUMP(std::int32_t* t, std::int32_t firstToFree) {
    State& s = S();
    if (firstToFree < 0 || firstToFree > NBUFF) {
        msg(0, "(' ZBDUMP:  Illegal Arguments',I8)", {I(firstToFree)});
        firstToFree = 1;
    }
    if (firstToFree == 0)
        firstToFree = 1;
    const std::int32_t handle = t ? T(t, KHANDL) : -1;
    msg(10,
        "(T5,'-----KST---ZBDUMP:  Dump Buffers for unit:',I4,',  Handle:',I4,/,T10,'Min "
        "Buffer:',I4,',  Max Record:',I6)",
        {I(t ? T(t, KUNIT) : 0), I(handle), I(firstToFree), I(t ? T(t, KMXREC) : 0)});
    bool failed = false;
    std::int32_t failStatus = 0, failRecord = 0, failUnit = 0, failHandle = -1;
    // After a failed write of this file (now or earlier in the update) its remaining records
    // are dropped, not written: they would name records that the disk does not hold.
    if (t && T(t, KSTAT) == KST_WRITE_ERROR)
        failHandle = handle;
    auto writeOut = [&](int i, bool firstPass) {
        Buffer& b = s.buffers[static_cast<std::size_t>(i)];
        std::int32_t status = 0;
        if (b.handle == failHandle) {
            b.write = false;
            b.record = -1;
            b.save = false;
            return;
        }
        if (!flushBuffer(b, status)) {
            failHandle = b.handle;
            failed = true;
            failStatus = status;
            failRecord = b.record;
            failUnit = b.unit;
        }
        if (t && b.handle == handle && b.record > T(t, KMXREC) && (firstPass || status == 0))
            T(t, KMXREC) = b.record;
        if (i + 1 >= firstToFree) {
            b.record = -1;
            b.save = false;
        }
    };
    for (int i = 0; i < NBUFF; ++i) {
        Buffer& b = s.buffers[static_cast<std::size_t>(i)];
        if (b.write && b.record > 0 && b.record > b.endRecord)
            writeOut(i, true);
    }
    for (int i = 0; i < NBUFF; ++i) {
        Buffer& b = s.buffers[static_cast<std::size_t>(i)];
        if (b.write && b.record == 1)
            writeOut(i, false);
    }
    for (int i = 0; i < NBUFF - 1; ++i) {
        Buffer& b = s.buffers[static_cast<std::size_t>(i)];
        Buffer& nb = s.buffers[static_cast<std::size_t>(i + 1)];
        if (b.write && b.record > 0 && nb.write && nb.handle == b.handle &&
            nb.record == b.record + 1 && nb.record > 10)
            writeOut(i, false);
    }
    for (int i = NBUFF - 1; i >= 0; --i) {
        Buffer& b = s.buffers[static_cast<std::size_t>(i)];
        if (b.write && b.record > 0)
            writeOut(i, false);
        if (i + 1 >= firstToFree) {
            b.record = -1;
            b.save = false;
            b.write = false;
        }
    }
    if (failed) {
        msg(0,
            "(/,/,/,' ********* KST ********* ERROR ON WRITE REQUEST',/,' ROUTINE ZBDUMP, "
            "UNIT, RECORD =',2I8,'  STATUS =',2I8,/,'  Current Records: ',8I8)",
            {I(failUnit), I(failRecord), I(failStatus), I(0), I(s.buffers[0].record),
             I(s.buffers[1].record), I(s.buffers[2].record), I(s.buffers[3].record),
             I(s.buffers[4].record), I(s.buffers[5].record)});
        if (t)
            ZABORT(t, KST_WRITE_ERROR, "ZBDUMP", failStatus, "Write Error");
    }
}

} // namespace qor::kst
