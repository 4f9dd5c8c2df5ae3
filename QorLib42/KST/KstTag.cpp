// The tag table of a KST file: the records' tags and information addresses, rebuilt by listings.
#include "QorLib42/KST/KstCatalog.h"

#include "QorLib42/KST/KstInternal.h"

#include <vector>

namespace qor::kst {
using namespace detail;

namespace {

// First word of every tag block. An existing chain is followed only while each block starts with
// it.
constexpr std::int32_t TAG_MARK = -8642;
// Used only to size the chain at the start. For example, 100 records need (100 - 1) / 41 + 1 = 3
// blocks, and 0 records still need one. Entries beyond that size append more blocks.
constexpr int ENTRIES_PER_BLOCK = 41;

// The table being rebuilt (one at a time: listings are not reentrant).
struct TagBuild {
    // The table the rebuild belongs to; calls made for any other table are ignored.
    std::int32_t* table = nullptr;
    std::vector<std::int32_t> chain; // block addresses, first block first
    // Index in chain of the block being filled.
    std::size_t current = 0;
    // Word 1 holds TAG_MARK, word 2 the record count given at the start, and the last word the
    // address of the next block.
    std::array<std::int32_t, WPR> block{};
    int next = 3; // 1-based word of the next entry
    std::int32_t records = 0;
    // True from a successful start until finish or a failed write; entries are dropped while it is
    // false.
    bool active = false;
};

TagBuild& build() {
    static TagBuild b;
    return b;
}

void startBlock(TagBuild& b) {
    b.block.fill(0);
    b.block[0] = TAG_MARK;
    b.block[1] = b.records;
    b.next = 3;
}

// A new block at the end of the file.
bool appendBlock(std::int32_t* t, TagBuild& b) {
    // Claims WPR words at the next-free address, then moves the next-free pointer and the file
    // size past them. A failed write claims nothing.
    const std::int32_t address = P(t, FNXFRE);
    std::int32_t fill = 0;
    if (!ZPTREC(t, &fill, -WPR, address, 0))
        return false;
    P(t, FNXFRE) = address + WPR;
    T(t, KFSIZE) = P(t, FNXFRE);
    msg(12, "(T12,'ZTAGFI:  Allocating hash-tag table size:',I10,'  at location:',I16)",
        {I(b.records), I(address)});
    b.chain.push_back(address);
    return true;
}

bool writeCurrent(std::int32_t* t, TagBuild& b, std::int32_t nextAddress) {
    // The last word links to the next block, and 0 marks the final one.
    b.block[WPR - 1] = nextAddress;
    msg(12, "(T11,'ZTAGFI:  Storing tag-hash block at address',I12)", {I(b.chain[b.current])});
    return ZPTREC(t, b.block.data(), WPR, b.chain[b.current], 0);
}

void finish(std::int32_t* t, TagBuild& b) {
    // Only after the last block is written is its chain published in FTAGF and the permanent
    // section rewritten. Either way the rebuild ends.
    if (b.active && writeCurrent(t, b, 0)) {
        P(t, FTAGF) = b.chain.front();
        ZPTREC(t, &P(t, 1), NPERM, 1, 0);
    }
    b.active = false;
}

} // namespace

// function -1 starts a rebuild, 0 adds an entry, 1 adds the last entry and finishes, and 2
// finishes. Other values, or a table that is not open, do nothing.
void ZTAGFI(std::int32_t* t, std::int32_t function, std::int32_t records,
            const std::int32_t* tagWords, std::int32_t infoAddress) {
    TagBuild& b = build();
    if (!tableOpen(t))
        return;
    if (function == -1) {
        b = TagBuild{};
        b.table = t;
        b.records = records;
        const std::int32_t needed = (std::max(records, 1) - 1) / ENTRIES_PER_BLOCK + 1;
        // Reuse the blocks of an existing table, as far as its chain goes.
        std::int32_t address = P(t, FTAGF);
        std::array<std::int32_t, WPR> words{};
        // The old chain's length comes from the record count in its first block. The walk stops
        // early at a 0 link, or at a block that cannot be read or lacks the mark.
        if (address > 0 && ZGTREC(t, words.data(), WPR, address, 0) && words[0] == TAG_MARK) {
            const std::int32_t size = (std::max(words[1], 1) - 1) / ENTRIES_PER_BLOCK + 1;
            while (address > 0 && static_cast<std::int32_t>(b.chain.size()) < size) {
                b.chain.push_back(address);
                address = words[WPR - 1];
                if (address > 0 && (!ZGTREC(t, words.data(), WPR, address, 0) ||
                                    words[0] != TAG_MARK))
                    break;
            }
        }
        // A failed append leaves the rebuild inactive and FTAGF unchanged.
        while (static_cast<std::int32_t>(b.chain.size()) < needed)
            if (!appendBlock(t, b))
                return;
        // An interrupted rebuild must leave no valid table behind.
        P(t, FTAGF) = 0;
        // FTAGF is zeroed on disk before any block is rewritten. If that write fails, the rebuild
        // does not start.
        if (!ZPTREC(t, &P(t, 1), NPERM, 1, 0))
            return;
        startBlock(b);
        b.active = true;
        return;
    }
    if (!b.active || b.table != t)
        return;
    if (function == 0 || function == 1) {
        // An entry fills words next to next + 2, keeping the last two words free. When it would
        // pass WPR - 2, the full block is written linked to the following block, appending one if
        // needed, and filling restarts at word 3.
        if (b.next + 2 > WPR - 2) {
            if (b.current + 1 >= b.chain.size() && !appendBlock(t, b)) {
                b.active = false;
                return;
            }
            if (!writeCurrent(t, b, b.chain[b.current + 1])) {
                b.active = false;
                return;
            }
            ++b.current;
            startBlock(b);
        }
        // A null tagWords stores two zero tag words.
        b.block[static_cast<std::size_t>(b.next - 1)] = tagWords ? tagWords[0] : 0;
        b.block[static_cast<std::size_t>(b.next)] = tagWords ? tagWords[1] : 0;
        b.block[static_cast<std::size_t>(b.next + 1)] = infoAddress;
        b.next += 3;
        if (function == 1)
            finish(t, b);
        return;
    }
    if (function == 2)
        finish(t, b);
}

} // namespace qor::kst
