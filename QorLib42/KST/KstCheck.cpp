// Finding a record: pathname folding, hashing, walking the bin chain, new bins, size classes.
#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace qor::kst {
using namespace detail;

namespace {

struct SizeClass {
    std::int32_t hashSize;
    std::int32_t binsPerBlock;
    std::int32_t lowerBound;
};

constexpr SizeClass kSizeClasses[9] = {{8, 4, 1},        {32, 4, 21},     {128, 8, 100},
                                       {512, 16, 500},   {1024, 32, 2000}, {2048, 32, 8000},
                                       {4096, 32, 15000}, {8192, 32, 30000}, {16384, 32, 60000}};

void damaged(std::int32_t* t, std::string_view path, std::int32_t value) {
    ZERROR(t, ZERROR_DAMAGED, "ZCHECK", value, path, "");
}

// The most bins a sound chain can hold: its bins are disjoint 127-word areas inside the file,
// counted from the smaller of the stated and the real size. The stated size alone cannot
// bound the walk: a damaged header may claim two thousand million words.
std::int64_t chainLimit(std::int32_t* t) {
    std::int64_t bytes = 0;
    filesize(T(t, KHANDL), bytes);
    bytes = std::max(bytes, journalEndBytes(T(t, KHANDL))); // records not yet written out
    const std::int64_t realWords = std::max<std::int64_t>(bytes, 0) / 4;
    const std::int64_t statedWords = std::max<std::int64_t>(P(t, FNXFRE), 0);
    return std::min(realWords, statedWords) / WPR + 2;
}

// Reads a record of the hash table or a bin: the record cache keeps such records longest.
bool readDirectory(std::int32_t* t, std::int32_t* words, std::int32_t count,
                   std::int32_t address) {
    State& s = S();
    s.readingDirectory = true;
    const bool ok = ZGTREC(t, words, count, address, 0);
    s.readingDirectory = false;
    return ok;
}

} // namespace

void ZHASH(std::string_view cpath, std::int32_t npath, std::int32_t hashSize,
           std::int32_t& hashCode) {
    msg(12, "(T3,'-----KST---Debug:  Enter ZHASH')");
    npath = std::clamp<std::int32_t>(npath, 0, static_cast<std::int32_t>(
                                                   std::min<std::size_t>(cpath.size(), 400)));
    int b = 9;
    for (std::int32_t limit : {512, 1024, 2048, 4096, 8192})
        if (limit < hashSize)
            ++b;
    const int m = (b * ((npath * 8 - 1) / b + 1) - 1) / 8 + 1;
    // The text followed by zero bytes, read as one bit string cut into b-bit groups.
    std::uint32_t acc = 0, value = 0;
    int bits = 0;
    for (int i = 0; i < m; ++i) {
        unsigned char c = i < npath ? static_cast<unsigned char>(cpath[static_cast<std::size_t>(i)]) : 0;
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= b) {
            value ^= (acc >> (bits - b)) & ((1u << b) - 1u);
            bits -= b;
        }
        acc &= (1u << bits) - 1u;
    }
    if (bits > 0)
        value ^= (acc << (b - bits)) & ((1u << b) - 1u);
    hashCode = hashSize > 0 ? static_cast<std::int32_t>(value % static_cast<std::uint32_t>(hashSize)) + 1 : 1;
}

namespace {

// Checks the pathname's length and folds it as the file keeps pathnames: upper case, control
// characters as "?". False (status set) when it cannot be looked up.
bool foldForLookup(std::int32_t* t, std::string& cpath, std::int32_t npath) {
    const std::int32_t n = (npath - 1) / 4 + 1;
    // Pathnames longer than the remembered-pathname room are refused like those that would
    // not fit a bin, so that nothing can overrun the file table.
    if (WPR < 11 + n + 2 || npath > MAX_PATHNAME) {
        msg(1,
            "(/,' -----KST---ERROR:  Length of pathname is too long',' for this file.',/,' "
            "Length: ',I5,',  Pathname: ',A)",
            {I(npath), A(std::string_view(cpath).substr(0, std::min<std::size_t>(cpath.size(), 400)))});
        T(t, KSTAT) = STATUS_PATH_TOO_LONG;
        return false;
    }
    for (std::int32_t i = 0; i < npath; ++i) {
        auto c = static_cast<unsigned char>(cpath[static_cast<std::size_t>(i)]);
        if (c >= 97 && c <= 122) {
            cpath[static_cast<std::size_t>(i)] = static_cast<char>(c - 32);
            msg(9, "(' Lowercase Pathname Character at',I4,',  Code:',I4)", {I(i + 1), I(c)});
        } else if (c < 32) {
            cpath[static_cast<std::size_t>(i)] = '?';
            msg(9, "(' Illegal Pathname Character at ',I4,',  Code:',I4)", {I(i + 1), I(c)});
        }
    }
    return true;
}

// What a look-up found: the answer, the look-up to go on, or a stop (the file's status set).
enum class Lookup { Found, NotFound, Search, Stop };

// The remembered result of the last look-up of this file, when it names the same pathname.
Lookup rememberedLookup(std::int32_t* t, std::string_view path, std::int32_t& nhead,
                        std::int32_t& ndata) {
    State& s = S();
    const auto npath = static_cast<std::int32_t>(path.size());
    if (!(npath == T(t, KPNLEN) && packedEquals(&T(t, KPATH), 1, path, false)))
        return Lookup::Search;
    s.inTable = T(t, KINTAB) != 0;
    if (T(t, KFOUND) == 1) {
        const std::int32_t pos = T(t, KBNPOS);
        if (pos >= 1 && pos + 1 <= WPR && readDirectory(t, s.bin.data(), WPR, T(t, KBNADD))) {
            s.binAddress = T(t, KBNADD);
            if (s.bin[static_cast<std::size_t>(pos - 1)] != 2 &&
                s.bin[static_cast<std::size_t>(pos)] == npath) {
                s.entryPos = pos;
                nhead = T(t, KNUHD);
                ndata = T(t, KNDATA);
                return Lookup::Found;
            }
        } else if (T(t, KSTAT) != 0) {
            return Lookup::Stop;
        }
        return Lookup::Search;
    }
    return s.lockedUpdate ? Lookup::Search : Lookup::NotFound;
}

// The address of the first bin of the pathname's chain (0: none); false on a stop.
bool chainStart(std::int32_t* t, std::string_view path, std::int32_t& address) {
    State& s = S();
    const std::int32_t hashSize = P(t, FHASH);
    const std::int32_t type = P(t, FTTYPE);
    if (hashSize < 1 || hashSize > (1 << 24)) {
        ZERROR(t, ZERROR_BAD_TABLE, "ZCHECK", hashSize, path, "");
        return false;
    }
    std::int32_t hash = 0;
    ZHASH(path, static_cast<std::int32_t>(path.size()), hashSize, hash);
    s.hashCode = hash;
    s.inTable = false;
    s.examined = 0;
    s.entryPos = 0;
    s.binAddress = 0;
    address = 0;
    if (type == 1) {
        if (!readDirectory(t, &address, 1, NPERM + hash))
            return false;
        msg(10, "(T12,'Table address:',I8)", {I(address)});
        return true;
    }
    if (type == 2) {
        address = static_cast<std::int32_t>(std::min<std::int64_t>(
            INT32_MAX, P(t, FFBIN) + static_cast<std::int64_t>(hash - 1) * WPR));
        return true;
    }
    msg(0, "(' IFLTAB CORRUPT IN ZCHECK, KTABLE DOES NOT MATCH',I8)", {I(type)});
    ZABORT(t, KST_BAD_TABLE, "ZCHECK", type, "Bad KTABLE value ");
    return false;
}

// Reads the chain's bin at address into the library's bin; false on a stop. visits and limit
// bound the walk: a sound chain visits each bin once.
bool readBin(std::int32_t* t, std::string_view path, std::int32_t address, std::int64_t& visits,
             std::int64_t& limit) {
    State& s = S();
    // Past the limit, look once more: another process may have grown the file.
    if (++visits > limit)
        limit = chainLimit(t);
    if (address < 1 || visits > limit) {
        damaged(t, path, address);
        return false;
    }
    if (static_cast<std::int64_t>(address) + WPR - 1 >= P(t, FNXFRE) && !s.lockedUpdate)
        ZRDPRM(t, 0); // another process may have grown the file
    if (T(t, KSTAT) != 0)
        return false;
    // A bin must lie wholly inside the file.
    if (static_cast<std::int64_t>(address) + WPR - 1 >= P(t, FNXFRE)) {
        damaged(t, path, address);
        return false;
    }
    if (!readDirectory(t, s.bin.data(), WPR, address))
        return false;
    s.binAddress = address;
    return true;
}

// In a locked update, an entry of a deleted record of the same pathname is marked as being
// renewed (status 2 or 12 becomes 4 or 14), in its bin and its information block.
bool markRenewed(std::int32_t* t, std::size_t idx, std::int32_t status, std::int32_t nw) {
    State& s = S();
    s.bin[idx] = status + 2;
    if (!ZPTREC(t, s.bin.data(), WPR, s.binAddress, 0))
        return false;
    std::int32_t infoAddress = s.bin[idx + static_cast<std::size_t>(nw) + 2];
    std::int32_t head[2] = {0, 0};
    if (infoAddress >= 1 && infoAddress < P(t, FNXFRE) && ZGTREC(t, head, 2, infoAddress, 0) &&
        head[0] == INFO_MARK && head[1] == 2) {
        head[1] = status + 2;
        if (!ZPTREC(t, &head[1], 1, infoAddress + 1, 0))
            return false;
    }
    return T(t, KSTAT) == 0;
}

// Walks the chain from address for the pathname's entry; the entry position (or the first
// free one) is left in the library state.
Lookup walkChain(std::int32_t* t, std::string_view path, std::int32_t address) {
    State& s = S();
    const bool sw = T(t, KSWAP) != 0;
    const auto npath = static_cast<std::int32_t>(path.size());
    s.inTable = true;
    std::int64_t visits = 0;
    // Every file has room for the two bins that the smallest limit allows: the real limit,
    // which asks the system for the file size, is needed only by longer chains.
    std::int64_t limit = 2;
    std::int32_t pos = 1;
    bool newBin = true;
    Lookup result = Lookup::NotFound;
    while (true) {
        if (newBin) {
            if (!readBin(t, path, address, visits, limit))
                return Lookup::Stop;
            pos = 1;
            newBin = false;
        }
        const std::int32_t status = s.bin[static_cast<std::size_t>(pos - 1)];
        if (status == 0)
            break;
        if (status == -1) {
            // The continuation mark is an entry of the chain too (the longest chain counts it).
            ++s.examined;
            address = s.bin[125];
            newBin = true;
            continue;
        }
        const std::int32_t len = s.bin[static_cast<std::size_t>(pos)];
        // Checked before any arithmetic: the most negative length would overflow.
        if (len < 0) {
            damaged(t, path, address);
            return Lookup::Stop;
        }
        const std::int32_t nw = (len - 1) / 4 + 1;
        if (pos + 10 + nw > WPR) {
            damaged(t, path, address);
            return Lookup::Stop;
        }
        ++s.examined;
        const auto idx = static_cast<std::size_t>(pos - 1);
        const bool same = len == npath && packedEquals(&s.bin[idx + 2], 1, path, sw);
        if ((status == 1 || status == 11) && same) {
            result = Lookup::Found;
            break;
        }
        if ((status == 2 || status == 12) && s.lockedUpdate && same &&
            !markRenewed(t, idx, status, nw))
            return Lookup::Stop;
        pos += 11 + nw;
        if (pos > 125)
            break;
    }
    s.entryPos = pos;
    return result;
}

// --- the look-up index ---

// Keeps the words after the pathname of the entry at pos (nw pathname words) of a bin.
void takeTail(IndexEntry& e, const std::int32_t* bin, std::int32_t pos, std::int32_t nw,
              std::int32_t status) {
    const std::int64_t first = static_cast<std::int64_t>(pos) - 1 + nw + 2;
    e.hasTail = pos >= 1 && nw >= 1 && first + ENTRY_TAIL <= WPR;
    if (!e.hasTail)
        return;
    std::copy(bin + first, bin + first + ENTRY_TAIL, e.tail.begin());
    e.longPath = status == 11;
}

bool chainCurrent(const PathIndex& x, const IndexChain& c) {
    return c.walk != 0 && c.walk > x.staleUpTo;
}

// Whether an entry is what the current walk of its chain found.
bool entryCurrent(const PathIndex& x, const IndexEntry& e) {
    if (e.hash < 1 || e.hash > static_cast<std::int32_t>(x.chains.size()))
        return false;
    const IndexChain& c = x.chains[static_cast<std::size_t>(e.hash - 1)];
    return chainCurrent(x, c) && c.walk == e.walk;
}

// Keeps the entry of a pathname under its fingerprint. A current entry of another place
// keeps the slot: within one chain the first entry is the one a walk finds, and a second
// pathname of the same fingerprint makes the slot answer for neither.
void putEntry(PathIndex& x, std::uint64_t key, const IndexEntry& entry) {
    IndexEntry& e = x.entries[key];
    if (e.shared)
        return;
    if (e.walk != 0 && entryCurrent(x, e) &&
        !(e.hash == entry.hash && e.binAddress == entry.binAddress && e.pos == entry.pos)) {
        if (e.hash != entry.hash)
            e.shared = true;
        return;
    }
    e = entry;
}

// The file's index, made fit for the look-up about to be answered: its size follows the
// file's hash table, and unless this process has kept the file to itself since the index was
// last true, a permanent section that changed makes every chain stale. False on a stop.
PathIndex* freshIndex(std::int32_t* t) {
    State& s = S();
    PathIndex& x = s.indexes[T(t, KHANDL)];
    const bool alone = holdsFileAlone(t);
    // Within a locked update only its first look-up needs the proof: what follows is this
    // process's own doing.
    if ((!alone || !x.alone) && !(s.lockedUpdate && x.provenInUpdate) &&
        !(s.retrieval != 0 && x.provenInRetrieval == s.retrieval)) {
        // A reader asks the disk; a locked update read the section when it took the lock.
        if (!alone && !s.lockedUpdate) {
            ZRDPRM(t, 0);
            if (T(t, KSTAT) != 0)
                return nullptr;
        }
        if (!std::equal(x.perm.begin(), x.perm.end(), &P(t, 1))) {
            x.staleUpTo = x.walks;
            x.singleWalks = 0;
        }
        x.alone = alone;
        x.provenInUpdate = s.lockedUpdate;
        x.provenInRetrieval = s.retrieval;
    }
    const std::int32_t hashSize = P(t, FHASH);
    // A damaged permanent section gets no index (the usual look-up reports it); a sound
    // one has the hash size of one of the size classes.
    if (hashSize < 1 || hashSize > kSizeClasses[8].hashSize ||
        (P(t, FTTYPE) != 1 && P(t, FTTYPE) != 2)) {
        x.hashSize = 0;
        x.chains.clear();
        x.entries.clear();
        return &x;
    }
    if (x.hashSize != hashSize || x.tableType != P(t, FTTYPE)) {
        x.hashSize = hashSize;
        x.tableType = P(t, FTTYPE);
        x.chains.assign(static_cast<std::size_t>(hashSize), IndexChain{});
        x.entries.clear();
        // Room for the records the file holds, as many as its size allows (a damaged count
        // must not take memory): every record takes an information block and a bin entry.
        // The size is the file's on disk, as a damaged header may claim any next free word,
        // and a write at such a word leaves a file of that size with holes: past a million
        // records the table grows as they are met.
        constexpr std::int64_t kMostReserved = std::int64_t{1} << 20;
        std::int64_t bytes = 0;
        filesize(T(t, KHANDL), bytes);
        const std::int64_t words =
            std::min<std::int64_t>(std::max(P(t, FNXFRE), 0), std::max<std::int64_t>(bytes, 0) / 4);
        x.entries.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(
            P(t, FNRECS), 0, std::min(words / (INFO_FIXED + 12), kMostReserved))));
    }
    std::copy(&P(t, 1), &P(t, 1) + NPERM, x.perm.begin());
    return &x;
}

// One chain's walk into the index in progress: the chain's record in the index is made
// current when the walk begins (so that its entries go straight in, the first of a pathname
// being the one a walk finds) and is made not current again when the walk gives up.
struct ChainWalk {
    std::int32_t hash = 0;
    std::int32_t address = 0; // the next bin to read (0: none)
};

IndexChain& beginWalk(PathIndex& x, ChainWalk& w, std::int32_t start) {
    IndexChain& c = x.chains[static_cast<std::size_t>(w.hash - 1)];
    c = IndexChain{};
    c.walk = ++x.walks;
    c.start = start;
    w.address = start;
    return c;
}

void abandonWalk(PathIndex& x, const ChainWalk& w) {
    x.chains[static_cast<std::size_t>(w.hash - 1)].walk = 0;
}

// Whether the index is still the file's after a failed read: an error of the file makes the
// library forget its index.
bool stillKept(std::int32_t* t, const PathIndex& x) {
    const auto it = S().indexes.find(T(t, KHANDL));
    return it != S().indexes.end() && &it->second == &x;
}

// What a bin told a chain's walk.
enum class BinStep { Next, End, Bad };

// Takes the entries of the chain's bin at w.address (read into bin); Next leaves the address
// of the chain's next bin in w.address. Bad: a damaged entry, left to the usual walk.
BinStep takeBin(PathIndex& x, ChainWalk& w, const std::int32_t* bin, bool sw) {
    IndexChain& c = x.chains[static_cast<std::size_t>(w.hash - 1)];
    std::int32_t pos = 1;
    BinStep step = BinStep::End;
    while (true) {
        const std::int32_t status = bin[pos - 1];
        if (status == 0)
            break;
        if (status == -1) {
            ++c.examined;
            step = BinStep::Next;
            break;
        }
        const std::int32_t len = bin[pos];
        if (len < 0)
            return BinStep::Bad;
        const std::int32_t nw = (len - 1) / 4 + 1;
        if (pos + 10 + nw > WPR)
            return BinStep::Bad;
        ++c.examined;
        if (status == 1 || status == 11) {
            IndexEntry e{w.address, pos, w.hash, c.walk};
            takeTail(e, bin, pos, nw, status);
            putEntry(x, IndexEntries::fingerprint(unpackChars(&bin[pos + 1], 1, len, sw)), e);
        } else if (status == 2 || status == 12) {
            c.deleted.push_back(unpackChars(&bin[pos + 1], 1, len, sw));
        }
        pos += 11 + nw;
        if (pos > 125)
            break;
    }
    c.lastBin = w.address;
    c.freePos = pos;
    if (step == BinStep::Next)
        w.address = bin[125];
    return step;
}

// Whether a chain's next bin is one a walk may read: a bin wholly inside the file.
bool binInside(std::int32_t* t, std::int32_t address) {
    return address >= 1 && static_cast<std::int64_t>(address) + WPR - 1 < P(t, FNXFRE);
}

// Walks the whole chain of a hash code into the index. False when the chain cannot be taken
// as it stands (a damaged bin or entry, a bin outside the file): the look-up then walks it
// the usual way, which reports what is wrong. A read failure leaves the file's status set.
bool indexChain(std::int32_t* t, PathIndex& x, std::int32_t hash) {
    const bool sw = T(t, KSWAP) != 0;
    ChainWalk w;
    w.hash = hash;
    ++x.singleWalks;
    std::int32_t start = 0;
    if (P(t, FTTYPE) == 1) {
        if (!readDirectory(t, &start, 1, NPERM + hash))
            return false;
    } else {
        start = static_cast<std::int32_t>(std::min<std::int64_t>(
            INT32_MAX, P(t, FFBIN) + static_cast<std::int64_t>(hash - 1) * WPR));
    }
    beginWalk(x, w, start);
    if (w.address != 0) {
        std::array<std::int32_t, WPR> bin{};
        // A sound chain meets each bin once: a bin met again is a loop, left to the usual walk.
        std::unordered_set<std::int32_t> visited;
        while (true) {
            if (!binInside(t, w.address) || !visited.insert(w.address).second) {
                abandonWalk(x, w);
                return false;
            }
            if (!readDirectory(t, bin.data(), WPR, w.address)) {
                if (stillKept(t, x))
                    abandonWalk(x, w);
                return false;
            }
            const BinStep step = takeBin(x, w, bin.data(), sw);
            if (step == BinStep::Bad) {
                abandonWalk(x, w);
                return false;
            }
            if (step == BinStep::End)
                break;
        }
    }
    return true;
}

// Walks every chain the index does not know, all together, in one pass over the blocks of
// bins. Bins are made a block at a time, and each block's last bin names the next block
// (word 127), from the first block after the hash table on: a pass reads them in that order,
// a block a call. A chain's next bin is always made after the bin that names it, so the pass
// meets every bin of a sound chain after the one before it. A chain that cannot be taken as
// it stands, or that the pass does not finish, is left to the usual walk. False on a stop.
bool indexAllChains(std::int32_t* t, PathIndex& x) {
    const bool sw = T(t, KSWAP) != 0;
    const std::int32_t hashSize = x.hashSize;
    std::vector<std::int32_t> starts(static_cast<std::size_t>(hashSize), 0);
    if (P(t, FTTYPE) == 1) {
        if (!readDirectory(t, starts.data(), hashSize, NPERM + 1))
            return false;
    } else {
        for (std::int32_t h = 1; h <= hashSize; ++h)
            starts[static_cast<std::size_t>(h - 1)] =
                static_cast<std::int32_t>(std::min<std::int64_t>(
                    INT32_MAX, P(t, FFBIN) + static_cast<std::int64_t>(h - 1) * WPR));
    }
    // Nor does a sound chain reach past the end of the file, whatever the file says of its
    // size: such a chain is left to its own look-up to report, not read here for another's.
    std::int64_t bytes = 0;
    filesize(T(t, KHANDL), bytes);
    bytes = std::max(bytes, journalEndBytes(T(t, KHANDL)));
    const std::int64_t realWords = std::max<std::int64_t>(bytes, 0) / 4;
    auto usable = [&](std::int64_t address) {
        return address >= 1 && address + WPR - 1 < P(t, FNXFRE) && address + WPR - 1 <= realWords;
    };
    std::vector<ChainWalk> walks;
    // The walks by the address of the bin each waits for.
    std::unordered_map<std::int32_t, std::size_t> waiting;
    for (std::int32_t h = 1; h <= hashSize; ++h) {
        if (chainCurrent(x, x.chains[static_cast<std::size_t>(h - 1)]))
            continue;
        ChainWalk& w = walks.emplace_back();
        w.hash = h;
        beginWalk(x, w, starts[static_cast<std::size_t>(h - 1)]);
        if (w.address == 0)
            continue;
        // A sound file's bins each belong to one chain: a bin two chains wait for is damage.
        if (!usable(w.address) || !waiting.emplace(w.address, walks.size() - 1).second)
            abandonWalk(x, w);
    }
    auto leaveTheRest = [&] {
        for (const auto& [address, i] : waiting)
            abandonWalk(x, walks[i]);
    };
    const std::int32_t perBlock = std::clamp(P(t, FBINBK), 1, kSizeClasses[8].binsPerBlock);
    std::int64_t block = P(t, FFBIN);
    std::int32_t count = P(t, FTTYPE) == 2 ? hashSize : perBlock;
    std::unordered_set<std::int64_t> blocks; // a list of blocks that loops is damage
    std::vector<std::int32_t> words;
    std::array<std::int32_t, WPR> bin{};
    while (!waiting.empty() && block != 0) {
        if (!usable(block) || (block - 1) % WPR != 0 || !blocks.insert(block).second ||
            !usable(block + static_cast<std::int64_t>(count - 1) * WPR))
            break;
        const auto first = static_cast<std::int32_t>((block - 1) / WPR + 1);
        std::int32_t got = 0, from = 0; // the run in words holds bins from..from+got-1
        std::int32_t link = 0;
        for (std::int32_t k = 0; k < count; ++k) {
            const auto address = static_cast<std::int32_t>(block + static_cast<std::int64_t>(k) * WPR);
            const bool last = k == count - 1;
            const auto found = waiting.find(address);
            if (found == waiting.end() && !last)
                continue;
            if (k >= from + got) {
                from = k;
                got = readRecordRun(t, first + k, count - k, words);
            }
            const std::int32_t* b = nullptr;
            if (k < from + got) {
                b = &words[static_cast<std::size_t>(k - from) * WPR];
            } else {
                if (!readDirectory(t, bin.data(), WPR, address)) {
                    if (stillKept(t, x))
                        leaveTheRest();
                    return false;
                }
                b = bin.data();
            }
            if (last)
                link = b[126];
            if (found == waiting.end())
                continue;
            const std::size_t i = found->second;
            waiting.erase(found);
            ChainWalk& w = walks[i];
            const BinStep step = takeBin(x, w, b, sw);
            if (step == BinStep::Bad) {
                abandonWalk(x, w);
            } else if (step == BinStep::Next) {
                if (!usable(w.address) || !waiting.emplace(w.address, i).second)
                    abandonWalk(x, w);
            }
        }
        block = link;
        count = perBlock;
    }
    leaveTheRest();
    return true;
}

// Once a good part of the chains were walked one at a time (a reader that goes through much
// of the file), the chains left are walked together. False on a stop.
bool walkRestIfMany(std::int32_t* t, PathIndex& x) {
    const auto many = static_cast<std::uint32_t>(std::clamp(x.hashSize / 4, 1, 24));
    if (x.singleWalks < many)
        return true;
    x.singleWalks = 0;
    return indexAllChains(t, x);
}

// The look-up answered from the index, each answer checked against the bin it names (which
// the caller's write needs in the library's bin anyway). Search: the index cannot answer.
Lookup indexedLookup(std::int32_t* t, std::string_view path) {
    State& s = S();
    PathIndex* x = freshIndex(t);
    if (x == nullptr)
        return Lookup::Stop;
    if (x->hashSize < 1)
        return Lookup::Search;
    const auto npath = static_cast<std::int32_t>(path.size());
    std::int32_t hash = 0;
    ZHASH(path, npath, x->hashSize, hash);
    IndexChain* c = &x->chains[static_cast<std::size_t>(hash - 1)];
    if (!chainCurrent(*x, *c) && !walkRestIfMany(t, *x))
        return Lookup::Stop;
    if (!chainCurrent(*x, *c)) {
        if (!indexChain(t, *x, hash))
            return T(t, KSTAT) != 0 ? Lookup::Stop : Lookup::Search;
        c = &x->chains[static_cast<std::size_t>(hash - 1)];
    }
    const bool sw = T(t, KSWAP) != 0;
    s.hashCode = hash;
    s.examined = c->examined;
    auto stale = [&] {
        c->walk = 0;
        releaseBins(); // the walk reads its bins afresh
        return Lookup::Search;
    };
    const IndexEntry* hit = x->entries.find(IndexEntries::fingerprint(path));
    if (hit != nullptr && hit->shared)
        return Lookup::Search;
    if (hit != nullptr && hit->hash == hash && hit->walk == c->walk) {
        const IndexEntry e = *hit;
        if (!readDirectory(t, s.bin.data(), WPR, e.binAddress))
            return Lookup::Stop;
        const auto idx = static_cast<std::size_t>(e.pos - 1);
        const std::int32_t status = s.bin[idx];
        if (!((status == 1 || status == 11) && s.bin[idx + 1] == npath &&
              e.pos + 10 + wordsFor(npath) <= WPR && packedEquals(&s.bin[idx + 2], 1, path, sw)))
            return stale();
        s.binAddress = e.binAddress;
        s.entryPos = e.pos;
        s.inTable = true;
        return Lookup::Found;
    }
    // A locked update renews the deleted entries of the pathname on its way: the usual walk.
    if (s.lockedUpdate && std::find(c->deleted.begin(), c->deleted.end(), path) != c->deleted.end())
        return stale();
    if (c->start == 0) {
        s.inTable = false;
        s.entryPos = 0;
        s.binAddress = 0;
        return Lookup::NotFound;
    }
    if (!readDirectory(t, s.bin.data(), WPR, c->lastBin))
        return Lookup::Stop;
    if (c->freePos <= 125 && s.bin[static_cast<std::size_t>(c->freePos - 1)] != 0)
        return stale();
    s.inTable = true;
    s.entryPos = c->freePos;
    s.binAddress = c->lastBin;
    return Lookup::NotFound;
}

// Remembers the look-up's result in the file table for the next look-up of the pathname.
void rememberLookup(std::int32_t* t, std::string_view path, bool found, std::int32_t& nhead,
                    std::int32_t& ndata) {
    State& s = S();
    const auto npath = static_cast<std::int32_t>(path.size());
    T(t, KPNLEN) = npath;
    packChars(&T(t, KPATH), 1, path, false);
    if (!found) {
        T(t, KFOUND) = 0;
        T(t, KINTAB) = s.inTable ? 1 : 0;
        return;
    }
    const auto e = static_cast<std::size_t>(s.entryPos - 1) + static_cast<std::size_t>(s.pathWords);
    nhead = s.bin[e + 3];
    ndata = s.bin[e + 4];
    T(t, KINFAD) = s.bin[e + 2];
    T(t, KTYPE) = s.bin[e + 6];
    T(t, KBNADD) = s.binAddress;
    T(t, KBNPOS) = s.entryPos;
    T(t, KNUHD) = nhead;
    T(t, KNDATA) = ndata;
    T(t, KFOUND) = 1;
    T(t, KINTAB) = 1;
    if (T(t, KINFAD) >= P(t, FNXFRE) && !s.lockedUpdate)
        ZRDPRM(t, 0);
}

// Whether the information block that an answer of the index names agrees with the entry
// words the index kept (see indexedRetrieval); a failed read leaves the file's status set.
bool indexAnswerHolds(std::int32_t* t, const RetrievalLookup& r) {
    const int nw = wordsFor(static_cast<std::int32_t>(r.path.size()));
    const std::int32_t address = r.bin[static_cast<std::size_t>(r.entryPos - 1 + 2 + nw)];
    if (address < 1 || static_cast<std::int64_t>(address) + INFO_FIXED + nw > P(t, FNXFRE))
        return false;
    std::array<std::int32_t, INFO_FIXED + WPR> info{};
    if (!ZGTREC(t, info.data(), INFO_FIXED + nw, address, 0))
        return false;
    return indexedInfoAgrees(t, r, info.data());
}

// The look-up of the current retrieval's block, answered again as it was made before the
// retrieval read any of its blocks' records (their bins were all read before those records).
bool retrievalLookup(std::int32_t* t, std::string_view path, std::int32_t& nhead,
                     std::int32_t& ndata, std::int32_t& lfound) {
    State& s = S();
    if (s.retrieval == 0 || s.lookupsRetrieval != s.retrieval ||
        s.lookupsHandle != T(t, KHANDL) || s.lockedUpdate || s.recordingLookups)
        return false;
    for (const RetrievalLookup& r : s.retrievalLookups) {
        if (r.path != path)
            continue;
        if (r.fromIndex && !indexAnswerHolds(t, r)) {
            // The index kept words that are out of date: what was read ahead for its answers
            // goes, and their blocks are looked up the usual way, bins first.
            std::erase_if(s.retrievalLookups, [](const RetrievalLookup& x) { return x.fromIndex; });
            releaseReadAhead(T(t, KHANDL));
            return false;
        }
        s.bin = r.bin;
        s.binAddress = r.binAddress;
        s.entryPos = r.entryPos;
        s.hashCode = r.hashCode;
        s.examined = r.examined;
        s.inTable = r.inTable;
        rememberLookup(t, path, r.found, nhead, ndata);
        lfound = r.found ? 1 : 0;
        return true;
    }
    return false;
}

void recordRetrievalLookup(std::int32_t* t, std::string_view path, bool found) {
    State& s = S();
    if (!s.recordingLookups || s.retrieval == 0 || s.lockedUpdate)
        return;
    if (s.lookupsRetrieval != s.retrieval || s.lookupsHandle != T(t, KHANDL)) {
        s.retrievalLookups.clear();
        s.lookupsRetrieval = s.retrieval;
        s.lookupsHandle = T(t, KHANDL);
    }
    RetrievalLookup& r = s.retrievalLookups.emplace_back();
    r.path.assign(path);
    r.found = found;
    r.bin = s.bin;
    r.binAddress = s.binAddress;
    r.entryPos = s.entryPos;
    r.hashCode = s.hashCode;
    r.examined = s.examined;
    r.inTable = s.inTable;
}

} // namespace

void ZCHECK(std::int32_t* t, std::string& cpath, std::int32_t npath, std::int32_t& nhead,
            std::int32_t& ndata, std::int32_t& lfound) {
    State& s = S();
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZCHECK", 0, "", "");
        lfound = 0;
        return;
    }
    msg(12, "(T3,'-----KST---Debug:  Enter ZCHECK')");
    lfound = 0;
    nhead = 0;
    ndata = 0;
    npath = std::clamp<std::int32_t>(npath, 0, static_cast<std::int32_t>(cpath.size()));
    if (!foldForLookup(t, cpath, npath))
        return;
    const std::string_view path(cpath.data(), static_cast<std::size_t>(npath));
    s.lastPath.assign(path);
    s.pathWords = (npath - 1) / 4 + 1;
    if (retrievalLookup(t, path, nhead, ndata, lfound) || T(t, KSTAT) != 0)
        return;

    const Lookup remembered = rememberedLookup(t, path, nhead, ndata);
    if (remembered == Lookup::Found)
        lfound = 1;
    if (remembered == Lookup::Found || remembered == Lookup::NotFound)
        recordRetrievalLookup(t, path, remembered == Lookup::Found);
    if (remembered != Lookup::Search)
        return;
    if (!s.lockedUpdate) {
        ZCKMUL(t);
        if (T(t, KMULT) == 2) {
            std::int32_t status = 0;
            flushf(T(t, KHANDL), status);
        }
    }
    Lookup walked = indexedLookup(t, path);
    if (walked == Lookup::Stop)
        return;
    if (walked == Lookup::Search) {
        std::int32_t address = 0;
        if (!chainStart(t, path, address))
            return;
        walked = address != 0 ? walkChain(t, path, address) : Lookup::NotFound;
        // The walk may have renewed entries: the index walks the chain again when next used.
        if (auto x = s.indexes.find(T(t, KHANDL)); x != s.indexes.end() &&
                                                   s.hashCode >= 1 &&
                                                   s.hashCode <= static_cast<std::int32_t>(x->second.chains.size()))
            x->second.chains[static_cast<std::size_t>(s.hashCode - 1)].walk = 0;
        if (walked == Lookup::Stop)
            return;
    }
    const bool found = walked == Lookup::Found;
    lfound = found ? 1 : 0;
    rememberLookup(t, path, found, nhead, ndata);
    recordRetrievalLookup(t, path, found);
    msg(12, "(T3,'-----KST---Debug:  Exit ZCHECK;  Found:',I3)", {I(lfound)});
}

namespace detail {
std::int32_t indexedBin(std::int32_t* t, std::string_view path) {
    State& s = S();
    const auto x = s.indexes.find(T(t, KHANDL));
    if (s.retrieval == 0 || s.lockedUpdate || x == s.indexes.end() ||
        x->second.provenInRetrieval != s.retrieval || x->second.hashSize < 1)
        return 0;
    std::int32_t hash = 0;
    ZHASH(path, static_cast<std::int32_t>(path.size()), x->second.hashSize, hash);
    if (hash < 1 || hash > static_cast<std::int32_t>(x->second.chains.size()))
        return 0;
    const IndexChain& c = x->second.chains[static_cast<std::size_t>(hash - 1)];
    const IndexEntry* hit = x->second.entries.find(IndexEntries::fingerprint(path));
    if (!chainCurrent(x->second, c) || hit == nullptr || hit->shared || hit->hash != hash ||
        hit->walk != c.walk)
        return 0;
    return hit->binAddress;
}

// A retrieval's look-ups answered from the index without reading bins. Sound because:
// - the index is proven current for the retrieval first: this process holds the write lock
//   for good (its own writes keep the entries and their words true: indexAdded, indexDeleted,
//   indexRewritten), or the permanent section is what it was when the chains were walked.
//   Every change of a bin but one also writes a changed permanent section: a new record (the
//   record count and the next free word), a moved record (the next free word), a deletion
//   (the record count), a new bin (the next free word and the bin counters). An entry renewed
//   on a walk is a deleted one, which the index never answers for. The one exception is a
//   rewrite in place whose data or user-header length changes while the total room stays
//   the same (the dead-space count then stays too): its bin entry changes, the permanent
//   section may not.
// - that exception is caught by the information block, which the retrieval reads anyway and
//   which every rewrite writes together with the bin: its status, pathname, user header and
//   data lengths and data type must agree with the kept words (indexedInfoAgrees), else the
//   retrieval is read the usual way, bins first. A rewrite in place keeps the block's address,
//   so the kept address still names the record's block; the lengths and the type are the
//   entry words a reader takes from the bin; the tag never changes on a rewrite.
// The records are read after the proof, as a usual read reads them after their bins: the kept
// words are the bins as they stood when the proof was made.
bool indexedRetrieval(std::int32_t* t, const std::vector<std::string>& paths,
                      std::vector<RetrievalLookup>& out) {
    State& s = S();
    if (s.retrieval == 0 || s.lockedUpdate || !tableOpen(t))
        return true;
    PathIndex* x = freshIndex(t);
    if (x == nullptr)
        return false;
    if (x->hashSize < 1)
        return true;
    if (!walkRestIfMany(t, *x))
        return false;
    const bool sw = T(t, KSWAP) != 0;
    std::string padded;
    // The slots of a few pathnames are asked for first, then their entries, then used: the
    // waits for memory overlap.
    constexpr std::size_t kBatch = 16;
    std::array<std::uint64_t, kBatch> keys{};
    std::array<const IndexEntry*, kBatch> found{};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const std::size_t b = i % kBatch;
        if (b == 0) {
            const std::size_t end = std::min(paths.size(), i + kBatch);
            for (std::size_t k = i; k < end; ++k) {
                keys[k - i] = IndexEntries::fingerprint(paths[k]);
                x->entries.prefetch(keys[k - i]);
            }
            for (std::size_t k = i; k < end; ++k)
                if ((found[k - i] = x->entries.find(keys[k - i])) != nullptr)
                    __builtin_prefetch(found[k - i]);
        }
        const auto npath = static_cast<std::int32_t>(path.size());
        if (npath < 1 || npath > MAX_PATHNAME)
            continue;
        std::int32_t hash = 0;
        ZHASH(path, npath, x->hashSize, hash);
        if (hash < 1 || hash > static_cast<std::int32_t>(x->chains.size()))
            continue;
        const IndexChain& c = x->chains[static_cast<std::size_t>(hash - 1)];
        const IndexEntry* e = found[b];
        const int nw = wordsFor(npath);
        if (!chainCurrent(*x, c) || e == nullptr || e->shared || e->hash != hash ||
            e->walk != c.walk || !e->hasTail || e->pos < 1 || e->pos + 10 + nw > WPR)
            continue;
        RetrievalLookup& r = out.emplace_back();
        r.path = path;
        r.found = true;
        r.fromIndex = true;
        r.bin.fill(0);
        const auto idx = static_cast<std::size_t>(e->pos - 1);
        r.bin[idx] = e->longPath ? 11 : 1;
        r.bin[idx + 1] = npath;
        padded.assign(path);
        padded.resize(static_cast<std::size_t>(4 * nw), ' ');
        packChars(&r.bin[idx + 2], 1, padded, sw);
        std::copy(e->tail.begin(), e->tail.end(), &r.bin[idx + 2 + static_cast<std::size_t>(nw)]);
        r.binAddress = e->binAddress;
        r.entryPos = e->pos;
        r.hashCode = hash;
        r.examined = c.examined;
        r.inTable = true;
    }
    return true;
}

bool indexedInfoAgrees(std::int32_t* t, const RetrievalLookup& r, const std::int32_t* info) {
    const auto npath = static_cast<std::int32_t>(r.path.size());
    const int nw = wordsFor(npath);
    const auto idx = static_cast<std::size_t>(r.entryPos - 1);
    const std::int32_t* tail = &r.bin[idx + 2 + static_cast<std::size_t>(nw)];
    auto word = [&](int k) { return info[infoIndex(nw, k)]; };
    const bool agrees = info[0] == INFO_MARK && info[1] == r.bin[idx] && info[2] == npath &&
                        packedEquals(&info[3], 1, r.path, T(t, KSWAP) != 0) &&
                        word(INFO_NUHEAD) == tail[1] && word(INFO_NDATA) == tail[2] &&
                        word(INFO_TYPE) == tail[4];
    if (!agrees) {
        auto it = S().indexes.find(T(t, KHANDL));
        if (it != S().indexes.end())
            if (IndexEntry* e = it->second.entries.find(IndexEntries::fingerprint(r.path)))
                e->hasTail = false;
    }
    return agrees;
}
} // namespace detail

void ZNWBIN(std::int32_t* t) {
    State& s = S();
    msg(14, "(T5,'-----KST---ZNWBIN:  New pathname bin')");
    // The next spare bin must be a bin inside the file: a damaged permanent section would
    // otherwise send the new bin (and the old one's link to it) anywhere.
    const std::int64_t spare = P(t, FNSBIN);
    if (spare < 1 || spare + WPR - 1 >= static_cast<std::int64_t>(P(t, FNXFRE)) ||
        P(t, FBINBK) < 1 || P(t, FBINBK) > kSizeClasses[8].binsPerBlock) {
        ZERROR(t, ZERROR_BAD_TABLE, "ZNWBIN", P(t, FNSBIN), "", "");
        return;
    }
    // A new block of bins must not take the file past its largest address.
    if (P(t, FSPARE) == 0 && static_cast<std::int64_t>(P(t, FNXFRE)) + 2 * WPR +
                                     static_cast<std::int64_t>(P(t, FBINBK)) * WPR >
                                 static_cast<std::int64_t>(INT32_MAX) - WPR) {
        msg(1, "(/,' -----KST---ERROR:  The file cannot grow past its largest address.')");
        T(t, KSTAT) = KST_FILE_FULL;
        return;
    }
    addToCount(P(t, FBINUS), 1);
    std::int32_t zero = 0;
    if (P(t, FSPARE) == 0) {
        // The rest of the record at the next free word is skipped: it is cleared whole, so
        // that no mark of unwritten space stays below the next free word.
        const std::int32_t word = (P(t, FNXFRE) - 1) % WPR + 1;
        const std::int32_t gap = word == 1 ? 1 : WPR - word + 1;
        if (!ZPTREC(t, &zero, gap == 1 ? 1 : -gap, P(t, FNXFRE), 0))
            return;
        if (word != 1)
            P(t, FNXFRE) += gap;
    }
    if (s.inTable) {
        s.bin[125] = P(t, FSPARE) > 0 ? P(t, FNSBIN) : P(t, FNXFRE);
        if (!ZPTREC(t, s.bin.data(), WPR, s.binAddress, 0))
            return;
        addToCount(P(t, FOVFL), 1);
    }
    if (P(t, FSPARE) > 0) {
        P(t, FSPARE) -= 1;
    } else {
        std::array<std::int32_t, WPR> last{};
        if (!readDirectory(t, last.data(), WPR, P(t, FNSBIN)))
            return;
        last[126] = P(t, FNXFRE);
        if (!ZPTREC(t, last.data(), WPR, P(t, FNSBIN), 0))
            return;
        P(t, FNSBIN) = P(t, FNXFRE);
        P(t, FSPARE) = P(t, FBINBK) - 1;
        std::int32_t fill = 0;
        const std::int32_t blockWords = P(t, FBINBK) * WPR;
        if (!ZPTREC(t, &fill, -blockWords, P(t, FNXFRE), 0))
            return;
        P(t, FNXFRE) += blockWords;
        T(t, KFSIZE) = P(t, FNXFRE);
    }
    s.bin.fill(0);
    s.binAddress = P(t, FNSBIN);
    s.entryPos = 1;
    if (P(t, FSPARE) > 0)
        P(t, FNSBIN) += WPR;
}

void ZFSIZE(std::int32_t* t) {
    State& s = S();
    msg(12, "(T3,'-----KST---Debug:  Enter ZFSIZE')");
    int cls = 0;
    if (s.sizeClass >= 1 && s.sizeClass <= 8) {
        cls = s.sizeClass;
    } else if (s.sizeSet) {
        std::string name = upper(s.sizeName);
        if (name.size() >= 2 && (name[0] != ' ' || name[1] != ' ')) {
            auto has = [&](const char* w) { return name.find(w) != std::string::npos; };
            const bool ex = has("EX");
            if (has("TINY"))
                cls = 1;
            else if (has("SMAL"))
                cls = ex ? 2 : 3;
            else if (has("MED"))
                cls = 4;
            else if (has("LARG"))
                cls = ex ? 6 : 5;
            else if (has("HUGE"))
                cls = ex ? 8 : 7;
            else if (has("SUPER"))
                cls = 9;
        } else {
            for (int c = 9; c >= 1; --c) {
                if (s.sizeRecords >= kSizeClasses[c - 1].lowerBound) {
                    cls = c;
                    break;
                }
            }
        }
        if (cls == 0) {
            msg(1,
                "(/,' -----KST***  ZOPEN - Error:  Illegal File Size Set',/,' Number of "
                "Records Set:',I7,'  Size Name Set: ',A,/,' --- The Default File Size Will Be "
                "Used ---',/)",
                {I(s.sizeRecords), A(trimRight(s.sizeName))});
            cls = 4;
        }
    } else {
        cls = 4;
    }
    P(t, FSIZCL) = cls;
    P(t, FHASH) = kSizeClasses[cls - 1].hashSize;
    P(t, FBINBK) = kSizeClasses[cls - 1].binsPerBlock;
    P(t, FBNSIZ) = WPR;
    P(t, FTTYPE) = s.stable ? 2 : 1;
}

namespace detail {

std::uint64_t IndexEntries::fingerprint(std::string_view path) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : path)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h == 0 ? 1 : h;
}

std::size_t IndexEntries::home(std::uint64_t key) const {
    // The fingerprint's bits mixed, so that neighbouring slots do not take similar keys.
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
    return static_cast<std::size_t>(key) & (slots_.size() - 1);
}

IndexEntry* IndexEntries::find(std::uint64_t key) {
    if (slots_.empty())
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
        if (slots_[i].key == key)
            return &entry(slots_[i].at);
        if (slots_[i].key == 0)
            return nullptr;
    }
}

std::uint32_t IndexEntries::newEntry() {
    if (!free_.empty()) {
        const std::uint32_t at = free_.back();
        free_.pop_back();
        return at;
    }
    if (made_ % CHUNK == 0)
        chunks_.push_back(std::make_unique<IndexEntry[]>(CHUNK));
    return made_++;
}

IndexEntry& IndexEntries::operator[](std::uint64_t key) {
    if ((used_ + 1) * 4 > slots_.size() * 3)
        grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i].key != key && slots_[i].key != 0)
        i = (i + 1) & mask;
    if (slots_[i].key == 0) {
        slots_[i] = Slot{key, newEntry()};
        entry(slots_[i].at) = IndexEntry{};
        ++used_;
    }
    return entry(slots_[i].at);
}

void IndexEntries::erase(std::uint64_t key) {
    if (slots_.empty())
        return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i].key != key) {
        if (slots_[i].key == 0)
            return;
        i = (i + 1) & mask;
    }
    free_.push_back(slots_[i].at);
    // Later slots of the run move back into the gap where their probe would pass it.
    for (std::size_t j = (i + 1) & mask; slots_[j].key != 0; j = (j + 1) & mask) {
        const std::size_t h = home(slots_[j].key);
        if (((j - h) & mask) >= ((j - i) & mask)) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --used_;
}

void IndexEntries::clear() {
    slots_.clear();
    chunks_.clear();
    free_.clear();
    made_ = 0;
    used_ = 0;
}

// Places the slots in a table of the given size (a power of two); the entries stay where
// they are.
void IndexEntries::rehash(std::size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    const std::size_t mask = size - 1;
    for (const Slot& slot : old) {
        if (slot.key == 0)
            continue;
        std::size_t i = home(slot.key);
        while (slots_[i].key != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void IndexEntries::reserve(std::size_t n) {
    std::size_t size = 64;
    while (size * 3 < (n + 1) * 4)
        size *= 2;
    if (size > slots_.size())
        rehash(size);
}

void IndexEntries::grow() { rehash(std::max<std::size_t>(64, slots_.size() * 2)); }

bool holdsFileAlone(std::int32_t* t) {
    const std::int32_t mode = T(t, KMULT);
    return T(t, KOPEN) == 6 && (mode == 3 || mode == 4) && T(t, KLOCK) == 2;
}

void indexForget(std::int32_t handle) { S().indexes.erase(handle); }

namespace {

// The index and the current chain of a pathname (whose hash code goes to hash), or nulls.
std::pair<PathIndex*, IndexChain*> indexedChain(std::int32_t* t, std::string_view path,
                                                std::int32_t& hash) {
    auto it = S().indexes.find(T(t, KHANDL));
    if (it == S().indexes.end() || it->second.hashSize != P(t, FHASH) || it->second.hashSize < 1)
        return {nullptr, nullptr};
    PathIndex& x = it->second;
    ZHASH(path, static_cast<std::int32_t>(path.size()), x.hashSize, hash);
    IndexChain& c = x.chains[static_cast<std::size_t>(hash - 1)];
    return {&x, chainCurrent(x, c) ? &c : nullptr};
}

} // namespace

void indexAdded(std::int32_t* t, std::string_view path, std::int32_t added) {
    const State& s = S();
    std::int32_t hash = 0;
    auto [x, c] = indexedChain(t, path, hash);
    if (c == nullptr || T(t, KSTAT) != 0)
        return;
    if (c->start == 0)
        c->start = s.binAddress;
    c->lastBin = s.binAddress;
    c->freePos = s.entryPos + 11 + wordsFor(static_cast<std::int32_t>(path.size()));
    c->examined += added;
    IndexEntry e{s.binAddress, s.entryPos, hash, c->walk};
    const auto idx = static_cast<std::size_t>(s.entryPos - 1);
    if (s.entryPos >= 1 && s.entryPos < WPR)
        takeTail(e, s.bin.data(), s.entryPos, wordsFor(static_cast<std::int32_t>(path.size())),
                 s.bin[idx]);
    putEntry(*x, IndexEntries::fingerprint(path), e);
}

void indexRewritten(std::int32_t* t, std::string_view path) {
    State& s = S();
    auto it = s.indexes.find(T(t, KHANDL));
    if (it == S().indexes.end())
        return;
    IndexEntry* e = it->second.entries.find(IndexEntries::fingerprint(path));
    if (e == nullptr || e->shared || e->binAddress != s.binAddress || e->pos != s.entryPos)
        return;
    const auto idx = static_cast<std::size_t>(s.entryPos - 1);
    if (T(t, KSTAT) != 0 || s.entryPos < 1 || s.entryPos >= WPR) {
        e->hasTail = false; // what the disk holds is not known
        return;
    }
    takeTail(*e, s.bin.data(), s.entryPos, wordsFor(static_cast<std::int32_t>(path.size())),
             s.bin[idx]);
}

void indexDeleted(std::int32_t* t, std::string_view path) {
    std::int32_t hash = 0;
    auto [x, c] = indexedChain(t, path, hash);
    if (x == nullptr)
        return;
    // Only the pathname's own entry goes: one of another place still answers for that one.
    const std::uint64_t key = IndexEntries::fingerprint(path);
    if (const IndexEntry* e = x->entries.find(key);
        e != nullptr && !e->shared && e->binAddress == S().binAddress && e->pos == S().entryPos)
        x->entries.erase(key);
    if (c != nullptr)
        c->deleted.emplace_back(path);
}

void indexSettle(std::int32_t* t) {
    auto it = S().indexes.find(T(t, KHANDL));
    if (it != S().indexes.end()) {
        std::copy(&P(t, 1), &P(t, 1) + NPERM, it->second.perm.begin());
        it->second.provenInUpdate = false;
    }
}

} // namespace detail

} // namespace qor::kst
