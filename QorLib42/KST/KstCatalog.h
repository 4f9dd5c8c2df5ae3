// Catalogues of KST files: building, selection, the tag table, sorted and condensed output.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::kst {

// Fixed units of catalogue work. The selected catalogue takes kSelectedUnit when it is free,
// else the next free unit above it, so that two selections can be read side by side.
inline constexpr int kCatalogUnit = 12;
inline constexpr int kSelectedUnit = 13;
inline constexpr int kSortInUnit = 66;
inline constexpr int kSortOutUnit = 67;
inline constexpr int kEntryUnit = 68;
inline constexpr int kEntryRecordLength = 400;

// Everything one catalogue run keeps between its routines; reset at every ZCAT.
struct CatalogState {
    bool longForm = false;
    bool sort = false;
    bool condensed = false;
    std::array<int, 6> order{1, 2, 3, 6, 5, 4}; // part numbers 1..6 = A..F
    std::array<int, 6> keyWidth{};               // by part
    std::array<int, 6> keyColumn{};              // by part, 1-based
    int totalKeyWidth = 0;
    std::array<int, 6> displayWidth{};           // condensed catalogue, by part
    int tagWidth = 3;
    int entries = 0;
    int catalogUnit = 0;
    int inputUnit = 0;
    int condensedUnit = 0;
    std::string instructions; // upper case, the order instruction blanked
    // Selection settings.
    bool select = false;
    bool invalid = false;
    std::array<int, 6> mode{1, 1, 1, 1, 1, 1};
    std::array<std::string, 6> text{};
    std::array<int, 6> textLength{};
    int lastWrite = 0; // 0 none, 1 before, 2 on, 3 after, -1 invalid
    std::int32_t lastWriteDay = 0;
    bool program = false;
    std::string programName;
    std::string filter;
    // Once-only listing: records stored on the entry unit.
    bool once = false;
    int onceRecords = 0;
    // Scratch files of a sorted catalogue, in a private folder.
    std::string scratchDir;
    std::string sortInName, sortOutName, entryName;
    // Condensed writer.
    std::array<std::string, 6> lastShown{};
    std::string pendingLine;
    std::string rangeStart, rangeEnd;
    std::int32_t lastJoinedDay = 0;
    std::string lastJoinedE;
    bool pendingMarked = false;
    bool anyMarked = false;
    bool havePending = false;
};

// Name of the catalogue ('c') or condensed catalogue ('d') of a KST file name.
std::string catalogFileName(std::string_view kstName, char letter);

// Selection.
void ZSETCA(std::string_view instructions, CatalogState& state);
void ZCATDR(std::string& value, std::int32_t& length);
void ZMATCA(const CatalogState& state, std::string_view path, const std::array<int, 6>& begins,
            const std::array<int, 6>& ends, const std::array<int, 6>& lengths,
            std::string_view date, std::string_view program, bool& match);
// One entry of a listing: filtered, then written (unsorted) or stored and keyed (sorted).
struct CatalogEntry {
    std::string path;
    std::string tag;
    std::string program;
    std::string date;
    std::string time;
    std::string typeName;
    std::int32_t type = -1;
    std::int32_t version = 0;
    std::int32_t logicalLength = 0;
    std::int32_t reference = 0;
};
void ZSELCA(const CatalogEntry& entry, CatalogState& state, bool& selected, bool& error);

// The tag table of a file: function -1 start, 0 add, 1 add the last, 2 finish.
void ZTAGFI(std::int32_t* ifltab, std::int32_t function, std::int32_t records,
            const std::int32_t* tagWords, std::int32_t infoAddress);

// Building and reading catalogues.

// One catalogue file of a KST file, as ZOPNCA opens it.
struct CatalogFile {
    std::int32_t unit = 0; // 0: not wanted
    bool make = false;     // create it when it does not exist
    bool open = false;     // in: open now (closed first); out: open
    bool valid = false;    // out: its title and record count were recognised
};
// Opens the catalogue and the condensed catalogue of a KST file; count returns the record
// count the catalogue names (-1 when none).
void ZOPNCA(std::string_view kstName, CatalogFile& catalog, CatalogFile& condensed,
            std::int32_t& count);

// One catalogue run of the open file.
struct CatalogRequest {
    std::int32_t catalogUnit = 0;   // unit the catalogue is written to
    std::int32_t condensedUnit = 0; // unit of the condensed catalogue; 0: none
    std::int32_t inputUnit = 0;     // unit of a catalogue to select from; 0: the file itself
    std::string_view instructions;  // selection instructions
    bool abbreviated = false;
    bool sort = false;
};
// condensed: a condensed catalogue was written; entries: the number of entries listed.
void ZCAT(std::int32_t* ifltab, const CatalogRequest& request, bool& condensed,
          std::int32_t& entries);
void ZCATIT(std::int32_t* ifltab, std::int32_t unit, const CatalogState& state, bool condensed,
            std::string_view instructions, bool& error);
void ZCATFI(std::int32_t* ifltab, bool longForm, CatalogState& state, bool condensed, bool skip,
            bool& error);
void ZORDPN(CatalogState& state, bool& error);
void ZRDPAT(std::int32_t unit, std::int32_t& reference, std::int32_t& lastReference,
            std::string& tag, std::string& path, std::int32_t& pathLength, bool& end);

// Brings the catalogue of the file up to date and selects from it. count: in, -1 forces a
// rebuild; out, the number of selected entries. unit: the unit of the selection (0: none).
void makekstcatalog(std::string_view kstName, std::int32_t* ifltab,
                    std::string_view instructions, std::int32_t& count, std::int32_t& unit);
void closekstcatalog(std::int32_t unit);

// Sorted output (used by ZCAT): scratch set-up and clean-up, keying one entry, the sort and
// the writing of the sorted (and condensed) catalogue.
bool catalogSortSetup(CatalogState& state);
void catalogSortCleanup(CatalogState& state);
bool catalogStoreEntry(CatalogState& state, const CatalogEntry& entry, const std::string& line,
                       const std::array<int, 6>& begins, const std::array<int, 6>& ends);
void catalogWidenDisplay(CatalogState& state, const CatalogEntry& entry,
                         const std::array<int, 6>& lengths);
void catalogOrderInstruction(CatalogState& state, std::string& instructions);
void catalogWriteCondensedTitle(std::int32_t* ifltab, CatalogState& state, bool& error);
// Sorts and writes; false when even the unsorted fallback could not be written.
bool catalogSortAndWrite(std::int32_t* ifltab, CatalogState& state);

} // namespace qor::kst
