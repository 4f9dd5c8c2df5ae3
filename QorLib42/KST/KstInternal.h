// Library-wide state of the KST store and the helpers its routines share.
#pragma once

#include "QorLib42/KST/Kst.h"
#include "platform/text/Text.h"
#include "platform/units/Units.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::kst::detail {

// File-table words.
enum : int {
    KOPEN = 1, KVERS = 2, KEY1 = 3, KSWAP = 4, KUNIT = 5, KHANDL = 6, KOPSEQ = 7, KNAME = 8,
    KMULT = 24, KLOCK = 25, KWAIT = 26, KLOCKB = 27, KMXREC = 28, KFSIZE = 29, KWRIT = 30,
    KREADO = 31, KSTAT = 32, KPERM = 36, KEY2 = 105, KINFAD = 106, KTYPE = 107, KBNADD = 108,
    KBNPOS = 109, KNUHD = 110, KNDATA = 111, KFOUND = 112, KINTAB = 113, KPNLEN = 114,
    KPATH = 115, KRBPNL = 213, KRBNHD = 214, KRBLHD = 215, KRBNDA = 216, KRBLDA = 217,
    KRBPTH = 218, KCOMPS = 304, KEY3 = 379
};

// Permanent-section (file) words.
enum : int {
    FID = 1, FNRECS = 2, FNTAGS = 3, FSIZCL = 4, FVERS = 5, FNXFRE = 6, FDEAD = 7, FCDATE = 8,
    FLWDAT = 10, FLWTIM = 12, FTAGF = 14, FHASH = 15, FTTYPE = 16, FBINBK = 17, FSPARE = 18,
    FBNSIZ = 19, FFBIN = 20, FNSBIN = 21, FTAGSC = 22, FBINUS = 38, FHCUSE = 39, FOVFL = 40,
    FMXCH = 41, FMXHC = 42, FCOMPA = 43, FCOMPL = 44, FIRINC = 45, FIRMIN = 46, FPARTL = 53
};

inline constexpr int NPERM = 69;
inline constexpr int WPR = 127;  // words per physical record and per bin
inline constexpr int SLOT = 512; // bytes per physical record on disk
inline constexpr int NBUFF = 6;
inline constexpr int INFO_MARK = -9753;
inline constexpr int NEW_MARK = -9630;
inline constexpr int NOT_CLOSED = -1357;
inline constexpr int MAX_LOOKUP_PATH = 400;

inline std::int32_t& T(std::int32_t* t, int word) { return t[word - 1]; }
inline std::int32_t& P(std::int32_t* t, int fileWord) { return t[fileWord + 34]; }

// Arithmetic on the words of a damaged file can leave the 32-bit range; it saturates instead,
// and what the word then points at or counts fails like any other damage.
inline std::int32_t saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Moves one of the file's counters (records, tags, dead words, bins in use): a header that
// already claims the largest count stays there.
inline void addToCount(std::int32_t& word, std::int64_t by) { word = saturated(word + by); }

struct Buffer {
    std::array<std::int32_t, WPR> words{};
    std::int32_t record = -1;
    std::int32_t handle = -1;
    std::int32_t swap = 0;
    std::int32_t unit = 0;
    bool write = false;
    bool save = false;
    std::int32_t endRecord = 0;
    // Written whole in one transfer (bins, tag blocks): the look-ups read it again, so the
    // record cache keeps it once it is on the disk.
    bool directory = false;
};

// Clean copies of one open file's physical records, kept below the six buffers to spare
// re-reads. They are trusted only while this process holds the file's write lock and keeps
// it between updates (exclusive access, or multi-user access while no other user has shown
// up): then no other process can change the file, so each copy stays what the disk holds.
// Copies are taken from completed reads and writes only, in this machine's byte order. Slots
// are handed out one after another, so the memory in use grows with what is kept.
struct RecordCache {
    bool active = false;
    std::unordered_map<std::int32_t, std::uint32_t> slotOf; // record -> slot
    std::vector<std::unique_ptr<std::int32_t[]>> chunks;   // CACHE_CHUNK slots of 127 words each
    std::vector<std::int32_t> records;                      // record held by each slot, -1 free
    std::vector<std::uint64_t> used;                        // rank: what it holds, when used
    std::vector<std::uint32_t> freeSlots;
    std::uint64_t clock = 0;
    std::uint32_t hand = 0; // where the search for a slot to reuse goes on
    // Records the disk holds: only this process writes the file while the cache lives, so
    // a read past them can be answered without asking the system.
    std::int64_t diskRecords = 0;
};

// Bound of one file's record cache.
inline constexpr std::size_t RECORD_CACHE_BYTES = std::size_t{32} << 20;
inline constexpr std::uint32_t CACHE_CHUNK = 1024;
inline constexpr std::uint32_t CACHE_SLOTS =
    static_cast<std::uint32_t>(RECORD_CACHE_BYTES / (127 * 4) / CACHE_CHUNK * CACHE_CHUNK);

// Whole records written while this process holds the file's write lock, kept in memory and
// written out together, in runs of neighbouring records, when the update ends (or, for a file
// held exclusively, when the journal is full, on a commit and at close). One update of a
// series touches the same bins and information blocks again and again and appends its data
// records one after another: gathered, they reach the disk in a few calls instead of one per
// record. Nothing is kept past the release of the lock, so another process never misses a
// record of ours.
struct WriteJournal {
    bool active = false;
    bool swap = false;                 // the file's byte order differs from this machine's
    // The journal gathers many updates (exclusive access): its directory records and the
    // permanent section go out through an intent log, so that a write-out cut short leaves
    // the file as the last complete one left it (see journalFlush).
    bool intent = false;
    std::int32_t endRecord = 0;        // records above this one are new to the disk
    std::int32_t maxRecord = 0;        // highest record held
    std::unordered_map<std::int32_t, std::uint32_t> slotOf; // record -> entry
    std::vector<std::int32_t> records; // record of each entry
    // One 512-byte slot per entry: the record's 127 words in this machine's order, then a
    // zero word (the padding of a slot on the disk).
    std::vector<std::int32_t> words;
    std::vector<std::uint8_t> directory; // the entry's record is kept in the record cache
    // The update rewrites words that already hold finished values in place (a record
    // rewritten where it lies): a write-out cut short among them would leave a record half
    // old, half new, so its write-out goes through the intent log too (see journalFlush).
    // Cleared when the update's records are committed.
    bool rewrites = false;
    // The update in progress can be undone (see UpdateUndo): entries from undoEntries on are
    // its own, and the old words of the earlier entries it changed are kept in undoWords.
    // No write-out happens meanwhile, as the full journal would otherwise make it.
    bool undoArmed = false;
    bool undoBroken = false; // a write-out happened all the same: nothing can be undone
    std::size_t undoEntries = 0;
    std::int32_t undoMaxRecord = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> undoSaved; // entry -> its copy
    std::vector<std::int32_t> undoWords;                         // JOURNAL_STRIDE per copy
    std::vector<std::uint8_t> undoDirectory;
};
inline constexpr std::size_t JOURNAL_STRIDE = SLOT / 4;

// Records a journal holds before it is written out: 4 MiB of slots.
inline constexpr std::size_t JOURNAL_RECORDS = 8192;

// Records read ahead of a sequential read, 512-byte slots in this machine's order.
struct ReadWindow {
    std::int32_t handle = -1; // -1: empty
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::vector<std::int32_t> slots;
};

// What the look-up index knows of one chain of bins (the entries of one hash code).
struct IndexChain {
    std::uint32_t walk = 0;   // the walk that filled it; 0: not known
    std::int32_t start = 0;   // its first bin (0: the file has no such chain)
    std::int32_t lastBin = 0; // the bin that holds its first free entry position
    std::int32_t freePos = 0; // that position
    std::int32_t examined = 0; // entries a walk to the free position meets, marks included
    std::vector<std::string> deleted; // pathnames of its deleted entries
};

// Words of a directory entry after its pathname: the information block's address, the user
// header and data lengths, the logical length, the data type, the tag (2 words), the hash
// code and a spare word.
inline constexpr int ENTRY_TAIL = 9;

// Where a pathname's entry (status 1 or 11) lies, as a walk of its chain found it.
struct IndexEntry {
    std::int32_t binAddress = 0;
    std::int32_t pos = 0;
    std::int32_t hash = 0;
    std::uint32_t walk = 0; // current only while it equals its chain's walk
    // Two pathnames of the index have this fingerprint: the entry answers for neither, and
    // their look-ups walk the chain the usual way.
    bool shared = false;
    // The entry's words after its pathname (tail) and its status, as the bin held them when
    // the chain was walked or this process wrote the entry: a retrieval whose look-ups the
    // index answers reads its blocks' records without reading their bins (see
    // indexedRetrieval). Absent (hasTail false) when not known or shown out of date.
    bool hasTail = false;
    bool longPath = false; // status 11
    std::array<std::int32_t, ENTRY_TAIL> tail{};
};

// The entries of a look-up index, by a 64-bit fingerprint of the pathname, in one flat
// open-addressed table of small slots that name the entries, kept apart in chunks that never
// move: a look-up costs one probe of memory whatever the number of records, a growing table
// copies only its slots, and no pathname is kept. Two pathnames of the same fingerprint share
// a slot; that costs only time, since every answer is checked against the bin it names.
class IndexEntries {
public:
    static std::uint64_t fingerprint(std::string_view path);
    // The entry of the fingerprint, or null (valid until the next change of the table).
    IndexEntry* find(std::uint64_t key);
    // Asks the processor for the memory of the fingerprint's slot, so that the look-ups of
    // several pathnames wait for their memory together.
    void prefetch(std::uint64_t key) const {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[home(key)]);
    }
    // The entry of the fingerprint, made (zero) when there is none.
    IndexEntry& operator[](std::uint64_t key);
    void erase(std::uint64_t key);
    void clear();
    // Room for n entries without growing: a table that grows copies itself and touches fresh
    // memory each time.
    void reserve(std::size_t n);
    std::size_t size() const { return used_; }
    std::size_t capacity() const { return slots_.size() * 3 / 4; }

private:
    struct Slot {
        std::uint64_t key = 0; // 0: empty
        std::uint32_t at = 0;  // its entry
    };
    static constexpr std::uint32_t CHUNK = 4096;
    std::size_t home(std::uint64_t key) const;
    void grow();
    void rehash(std::size_t size);
    IndexEntry& entry(std::uint32_t at) { return chunks_[at / CHUNK][at % CHUNK]; }
    std::uint32_t newEntry();
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<IndexEntry[]>> chunks_;
    std::uint32_t made_ = 0;           // entries handed out from the chunks so far
    std::vector<std::uint32_t> free_;  // entries given back
    std::size_t used_ = 0;
};

// One open file's look-up index: from pathname to directory entry, filled a chain at a time
// by walking the chain once (or every chain in one pass over the bins, once a reader has
// walked many), and kept true by this process's own writes. It is trusted only while this
// process can prove that no other process changed the file since: it holds the write lock
// for good, or the permanent section (whose counters and next free word every new, moved or
// deleted record changes) is what it was. Otherwise every chain is walked again on its next
// use. A look-up's answer is also checked against the bin it names, which the look-up reads
// anyway: an entry that no longer carries the pathname is never taken on trust. A retrieval's
// answers, which read no bin, are checked against the blocks' information blocks instead
// (see indexedRetrieval).
struct PathIndex {
    std::int32_t hashSize = 0;
    std::int32_t tableType = 0;
    std::uint32_t walks = 0;    // walks made so far
    std::uint32_t singleWalks = 0; // chains walked one at a time since the index was last stale
    std::uint32_t staleUpTo = 0; // chains filled by walks up to this one are stale
    bool alone = false;         // proven unchanged since this process took the lock for good
    bool provenInUpdate = false; // proven unchanged since the current locked update began
    std::uint64_t provenInRetrieval = 0; // the retrieval it was last proven in
    std::vector<IndexChain> chains; // by hash code - 1
    IndexEntries entries;
    std::array<std::int32_t, NPERM> perm{}; // the permanent section it is true for
};

// A look-up made before any record of a retrieval's blocks was read: the blocks are then
// read with their bins read once, all before the blocks' records.
struct RetrievalLookup {
    std::string path;
    bool found = false;
    bool fromIndex = false; // answered from the index's entry words, no bin read
    std::array<std::int32_t, WPR> bin{};
    std::int32_t binAddress = 0, entryPos = 0, hashCode = 0, examined = 0;
    bool inTable = false;
};

struct State {
    bool initialised = false;
    // messages
    std::int32_t mlevel = 4;
    std::int32_t munit = 6;
    // settings
    std::string program = "Undefi";
    std::int32_t precision = 0;
    std::int32_t recType = 0;
    std::string recTag;
    std::int32_t recVersion = 1;
    std::int32_t quality = 0;
    std::int32_t flagWord = 0;
    std::int32_t logicalLength = -1;
    std::string curDate, curTime; // 10 characters each
    std::int32_t zoneNumber = -1;
    std::string zoneText;
    std::int32_t zoneReadNumber = -1;
    std::string zoneReadText;
    bool tolOn = false;
    float tolValue = 0.0f;
    std::int32_t openUnit = 0;
    bool exclusive = false, multiUser = false, readOnly = false;
    bool fdateSet = false;
    std::string fdate;
    bool sizeSet = false;
    std::string sizeName;
    std::int32_t sizeRecords = 0, sizeClass = 0;
    bool stable = false;
    bool abortOn = true;
    bool col80 = false;
    bool updateClock = false;
    std::int32_t maxPath = 392, maxPart = 64;
    bool mapOn = false;
    std::int32_t mapUnit = 0;
    bool ccda = false, twca = false, cast = false, comp = false, sqst = false;
    bool dcdb = false;
    std::int32_t dcdbUnit = 0;
    bool protect = false, qpro = false;
    // errors
    std::int32_t lastError = 0;
    std::string lastErrorText;
    std::string lastPath;
    // units and opens
    std::int32_t unitCounter = 70;
    std::int32_t openSequence = 0;
    bool lockedUpdate = false;
    // look-up state
    std::array<std::int32_t, WPR> bin{};
    std::int32_t binAddress = 0;
    std::int32_t entryPos = 0;
    std::int32_t hashCode = 0;
    std::int32_t pathWords = 0;
    bool inTable = false;
    std::int32_t examined = 0;
    // current information block (last record read or written)
    std::vector<std::int32_t> info;
    bool infoValid = false;
    // record buffers
    std::array<Buffer, NBUFF> buffers{};
    // Staging area of multi-record transfers that bypass the buffers (whole 512-byte slots).
    std::vector<std::int32_t> span;
    ReadWindow window;
    // Where the last multi-record read ended (one past its last record), and in which file.
    std::int32_t lastSpanHandle = -1;
    // The look-up is reading the hash table or a bin: the record cache keeps these longest.
    bool readingDirectory = false;
    // A record is being read whole (ZREADX): a record read on its own brings the records
    // after it along into the read window, which lasts until the read ends.
    bool readingRecord = false;
    // The retrieval of a series (its blocks) in progress, 0 when none: one proof that the
    // look-up index is current serves all of its look-ups, as one look-up does for a block.
    std::uint64_t retrieval = 0;
    std::uint64_t retrievals = 0;
    // The look-ups of the current retrieval's blocks, made before their records are read;
    // kept while recordingLookups is set, answered again for that retrieval and file only.
    std::vector<RetrievalLookup> retrievalLookups;
    std::uint64_t lookupsRetrieval = 0;
    std::int32_t lookupsHandle = -1;
    bool recordingLookups = false;
    // The read window holds the records of a retrieval's blocks, read after all of their
    // bins: it lasts until the retrieval ends, past the end of each block's read.
    bool windowHeld = false;
    // The bins of a retrieval's blocks, read together (nearby ones in one call) once the
    // look-up index was proven current for it, in this machine's order: they answer that
    // retrieval's bin reads (binsHeld) until releaseBins. Sorted record numbers, 127 words each.
    bool binsHeld = false;
    std::int32_t binsHandle = -1;
    std::vector<std::int32_t> binRecords;
    std::vector<std::int32_t> binWords;
    std::int32_t lastSpanStart = 0;
    std::int32_t lastSpanEnd = 0;
    int lastBuffer = 0;
    std::int32_t readOnlyRefusals = 0;
    // record caches of the open files, by handle
    std::unordered_map<std::int32_t, RecordCache> caches;
    // write journals of the open files, by handle
    std::unordered_map<std::int32_t, WriteJournal> journals;
    // look-up indexes of the open files, by handle
    std::unordered_map<std::int32_t, PathIndex> indexes;
    // when each file last looked for a waiting user (mode 3), by handle
    std::unordered_map<std::int32_t, std::chrono::steady_clock::time_point> otherUserChecks;
};

// The library's one state (the library is single-threaded within a process).
inline State& S() {
    static State state;
    return state;
}
void ensureInit();

// Starts the file's record cache when this process holds the write lock for good (access
// mode 3 or 4, locked) and drops it otherwise; callers run it after every change of the
// access mode or the lock state.
void cacheSync(std::int32_t* t);
// Drops the record cache and the write journal of a handle that is being opened or closed.
void cacheForget(std::int32_t handle);

// The look-up index: forgotten after any error of the file (what the disk holds is then not
// known), told of this process's new and deleted entries, and settled at the end of a locked
// update (the permanent section it is true for is the one the update leaves).
void indexForget(std::int32_t handle);
void indexAdded(std::int32_t* t, std::string_view path, std::int32_t added);
void indexDeleted(std::int32_t* t, std::string_view path);
void indexSettle(std::int32_t* t);
// Whether this process holds the file's write lock for good (access mode 3 or 4, locked): no
// other process can change the file.
bool holdsFileAlone(std::int32_t* t);

// Forgets the records read ahead of the handle's reads.
void forgetReadAhead(std::int32_t handle);
// Reads count records from rec on into the read window in one call and keeps them there
// (windowHeld) until releaseReadAhead; the caller has read every bin that names them first.
void holdReadAhead(std::int32_t* t, std::int32_t rec, std::int32_t count);
void releaseReadAhead(std::int32_t handle);
// Reads the bin records given (word addresses of bins) for the look-ups about to be made,
// nearby ones in one call, and answers bin reads from them until releaseBins.
void holdBins(std::int32_t* t, std::vector<std::int32_t>& addresses);
void releaseBins();
// Reads up to count whole records from rec on in one call, in this machine's order, 127 words
// each, into words; how many came. None (0) while this process keeps records of the file in
// memory (a record cache, a write journal) or a buffer holds rec: those may be newer than the
// disk's, and are read the usual way.
std::int32_t readRecordRun(std::int32_t* t, std::int32_t rec, std::int32_t count,
                           std::vector<std::int32_t>& words);
// The word address of the bin that the look-up index, proven current for the retrieval in
// progress, names for a pathname; 0 when it names none (the look-up itself decides).
std::int32_t indexedBin(std::int32_t* t, std::string_view path);
// This process rewrote the entry of a pathname in the library's bin (the entry found by the
// last look-up): the index takes its new words.
void indexRewritten(std::int32_t* t, std::string_view path);
// The look-ups of a retrieval's blocks (folded pathnames) that the look-up index can answer
// without reading a bin, once it is proven current for the retrieval (the proof is made here
// when the retrieval has none yet): one RetrievalLookup each, appended to out, with the bin
// the entry lies in rebuilt around the entry alone. Paths it cannot answer are left out. False
// on a stop (the file's status set).
bool indexedRetrieval(std::int32_t* t, const std::vector<std::string>& paths,
                      std::vector<RetrievalLookup>& out);
// Whether the information block read at a retrieval's indexed answer agrees with the entry
// words the index kept; when it does not, the index forgets those words.
bool indexedInfoAgrees(std::int32_t* t, const RetrievalLookup& r, const std::int32_t* info);

// The span of one whole-record read (information block, headers, data): the records after a
// record read on its own come along into the read window, and while another process may
// write the file, what was read ahead is forgotten when the read ends.
struct RecordReadScope {
    std::int32_t* t;
    bool outer;
    explicit RecordReadScope(std::int32_t* table) : t(table), outer(S().readingRecord) {
        if (!outer && !holdsFileAlone(t) && !S().windowHeld)
            forgetReadAhead(T(t, KHANDL));
        S().readingRecord = true;
    }
    RecordReadScope(const RecordReadScope&) = delete;
    RecordReadScope& operator=(const RecordReadScope&) = delete;
    ~RecordReadScope() {
        if (outer)
            return;
        S().readingRecord = false;
        if (!holdsFileAlone(t) && !S().windowHeld)
            forgetReadAhead(T(t, KHANDL));
    }
};

// Writes out the records the handle's write journal holds; 0, or -1 when a write failed (the
// error is recorded as the last error). The journal is empty afterwards either way.
std::int32_t journalFlush(std::int32_t handle);
// Completes a write-out that an intent log left at the end of the file (a writer killed while
// it wrote its directory records) and cuts the log off; the file must be open for writing.
// 0, or the errno of a failed step (the log then stays for the next open).
int replayIntentLog(std::int32_t handle);

// The update about to change the file through the table is made so that it can be undone
// while nothing of it has gone out: a store refused part of the way (the file cannot grow)
// then leaves the file as it was. Taken once the update holds its lock; the journal must be
// active (a locked update). rollBack gives back the table, the journal and the buffers as
// they were and forgets what was read since; false when it cannot (no journal, or a
// write-out happened meanwhile). The journal's write-outs are held back until the object goes.
class UpdateUndo {
public:
    explicit UpdateUndo(std::int32_t* t);
    UpdateUndo(const UpdateUndo&) = delete;
    UpdateUndo& operator=(const UpdateUndo&) = delete;
    ~UpdateUndo();
    bool rollBack();
    // The update goes on as any other: a journal that filled up meanwhile is written out now
    // (a failure is reported as a write error, the file's status set). False on a failure.
    bool finish();

private:
    void disarm();
    std::int32_t* t_;
    std::int32_t handle_;
    bool armed_ = false;
    std::vector<std::int32_t> table_;
};

// The update in progress rewrites records that hold finished values where they lie: its
// write-out goes through the intent log.
void journalCoverRewrites(std::int32_t handle);

// Drops what the handle's write journal holds without writing it.
void journalDiscard(std::int32_t handle);
// journalFlush for a routine that holds the file table: a failure is reported as a write error.
bool journalCommit(std::int32_t* t, std::string_view routine);
// The end, in bytes, of what the file will hold once its journal is written out (0 when the
// journal is empty).
std::int64_t journalEndBytes(std::int32_t handle);
// Whether the word at address can be read: a buffer, the write journal or a copy of this process
// holds its record, or the file on the disk reaches to the end of that record.
bool wordOnFile(std::int32_t *t, std::int64_t address);

// Whether lines of this level print: callers on hot paths test it before building arguments.
inline bool msgOn(int level) { return S().mlevel >= level; }

// Message lines on the library's message unit, printed when the message level reaches level.
void msg(int level, std::string_view fmt, const std::vector<plat::units::FmtValue>& values);
void msgOut(std::string_view fmt, std::initializer_list<plat::units::FmtValue> values);
// The braced form used by the routines: the argument list is turned into the formatter's
// vector only when the line prints, so a silent message allocates nothing.
inline void msg(int level, std::string_view fmt,
                std::initializer_list<plat::units::FmtValue> values = {}) {
    if (msgOn(level))
        msgOut(fmt, values);
}
inline plat::units::FmtValue I(std::int64_t v) { return v; }
inline plat::units::FmtValue F(double v) { return v; }
inline plat::units::FmtValue A(std::string_view s) { return std::string(s); }

// Texts packed 4 to a word; swap counts character positions from the other end of a word
// (files of the other byte order).
void packChars(std::int32_t* words, int pos, std::string_view text, bool swap);
std::string unpackChars(const std::int32_t* words, int pos, int count, bool swap);
// Whether the text packed from character position pos on equals text.
bool packedEquals(const std::int32_t* words, int pos, std::string_view text, bool swap);
inline int wordsFor(int chars) { return chars <= 0 ? 0 : (chars - 1) / 4 + 1; }

// The significant part of a blank-padded text.
inline std::string_view trimRight(std::string_view s) {
    return plat::text::stripTrailingView(s, ' ');
}
using plat::text::upper;
bool tableOpen(const std::int32_t* ifltab);
std::string fileName(std::int32_t* ifltab);

// The library's clock texts taken at open (and at writes when asked).
void readClock();

// A text cut or blank-padded to a fixed width, as the store's fixed-length fields hold it.
inline std::string fixedText(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, std::min(text.size(), width)));
    out.resize(width, ' ');
    return out;
}

} // namespace qor::kst::detail
