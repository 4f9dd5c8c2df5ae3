// Record writer and reader, deletion, data types and pathname parts of the KST store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qor::kst {

// Information block: 28 fixed words plus the pathname's words (n). Word n + k of the block of a
// record whose pathname takes n words is block[infoIndex(n, k)].
inline constexpr int INFO_FIXED = 28;
enum InfoWord : int {
    INFO_CHK = 4,       // 0 in a sound record; set only by other writers of such files
    INFO_DATA_ADDR = 6, // address of the data
    INFO_NDATA = 7,     // data length in words
    INFO_LOGICAL = 8,   // logical data length
    INFO_VERSION = 9,   // record version, 1..999
    INFO_PROGRAM = 10,  // writing program, 6 characters in 2 words
    INFO_DATE = 12,     // last write date, 7 characters
    INFO_TIME = 14,     // last write time, 8 characters
    INFO_TAG = 16,      // tag, 8 characters
    INFO_TYPE = 18,     // data-type code
    INFO_COMP = 19,     // compression scheme (the pending record flag word)
    INFO_QUAL = 20,     // quality flag
    INFO_IHEAD_ADDR = 21,
    INFO_NIHEAD = 22,
    INFO_CHEAD_ADDR = 23,
    INFO_NCHEAD = 24,
    INFO_UHEAD_ADDR = 25,
    INFO_NUHEAD = 26,
    INFO_PREC = 27,
    INFO_SPARE = 28
};
inline constexpr int infoIndex(int pathWords, int k) {
    return pathWords + k - 1;
}

// Lengths of a record's four areas, in words.
struct RecordAreas {
    std::int32_t nihead = 0; // internal header
    std::int32_t nchead = 0; // compression header
    std::int32_t nuhead = 0; // user header
    std::int32_t ndata = 0;  // data
};

// What a record write stamps into the information block and the bin entry besides addresses.
struct RecordStamp {
    std::int32_t type = 0;           // data-type code (100 regular series, 110 irregular, ...)
    std::int32_t compression = 0;    // compression scheme of the data (0 plain)
    std::int32_t quality = 0;        // 1 when the data carry quality flags
    std::int32_t logicalLength = -1; // values the data stand for; -1: the data length in words
};

// Allocation of a record after a look-up (ZCHECK) of the same pathname: ZNWRIT for one that
// was not found, ZOWRIT for one that was. Both leave the current information block (library
// state) holding the addresses at which the caller writes the four areas.
void ZNWRIT(std::int32_t *ifltab, std::string_view cpath, std::int32_t npath,
            const RecordAreas &areas, const RecordStamp &stamp);
void ZOWRIT(std::int32_t *ifltab, std::string_view cpath, std::int32_t npath,
            const RecordAreas &areas, const RecordStamp &stamp);

// Where one area of a whole-record read goes: at most capacity words into words (nothing
// without words).
struct ReadInto {
    ReadInto() = default;
    ReadInto(std::int32_t *w, std::int32_t c) : words(w), capacity(c) {}
    std::int32_t *words = nullptr;
    std::int32_t capacity = 0;
};
// A whole-record read: its four areas, and the plan (2: a record that is not there is
// reported in the log only at message level 5 and above).
struct RecordRead {
    ReadInto internalHeader, compressionHeader, userHeader, data;
    std::int32_t plan = 0;
};
// What a whole-record read found: the stored lengths of the areas, which may pass their
// capacities.
struct RecordReadResult {
    RecordAreas stored;
    bool found = false;
};

// Reading. Each area reads at most its capacity.
void ZREADX(std::int32_t *ifltab, std::string_view cpath, const RecordRead &request,
            RecordReadResult &result);
// A read of the next piece of a record's user header and data.
struct PieceRead {
    ReadInto userHeader, data;
    std::int32_t plan = 0; // as a RecordRead's
};
// What a piece read gave.
struct PieceReadResult {
    std::int32_t nuhead = 0; // user-header words read this time
    std::int32_t ndata = 0;  // data words read this time
    bool end = true;         // both areas are exhausted (the next read starts the record again)
    bool found = false;
};
// Reads the next piece of the user header and data, each at most its capacity.
void ZRDBUF(std::int32_t *ifltab, std::string_view cpath, const PieceRead &request,
            PieceReadResult &result);
// Reads the information block into the current block; istat 0 found, -1 not found, 3 marked.
void ZRDINF(std::int32_t *ifltab, std::string_view cpath, std::int32_t &nhead, std::int32_t &ndata,
            std::int32_t &istat);

// Tag of a new record from the file's tag scheme (at most 8 characters).
void ZGETAG(std::int32_t *ifltab, std::string_view cpath, std::int32_t npath, std::string &ctag);

// The compression setting that applies to a pathname's six parts. Called with iprec -99 it
// returns the matching entry's position in iprec.
void ZGETCI(std::int32_t *ifltab, const std::array<std::string_view, 6> &parts, std::int32_t &icomp,
            float &base, bool &lbase, bool &lhigh, std::int32_t &iprec);

// One complete record to write, with the lengths of its areas (words) and its stamp.
struct RecordWrite {
    std::string_view path;                           // the pathname as stored
    const std::int32_t *internalHeader = nullptr;    // areas.nihead words
    const std::int32_t *compressionHeader = nullptr; // areas.nchead words
    std::int32_t *userHeader = nullptr;              // areas.nuhead words; see keepUserHeader
    const std::int32_t *data = nullptr;              // areas.ndata words
    RecordAreas areas;
    RecordStamp stamp;
    // Keep the record's user header: up to this many words are read back into userHeader
    // and rewritten (0: the header given is written).
    std::int32_t keepUserHeader = 0;
    std::int32_t plan = 0; // 0 any, 1 new only, 2 existing only
};

// What a record write did. status 0, -1 (absent, plan 2), -2 (exists, plan 1 or protected),
// -10 bad pathname, -11 bad data length, -12 read only, or the file's error status.
struct RecordWriteResult {
    std::int32_t status = 0;
    bool found = false; // the record existed before
};
// Writes one complete record in one locked update.
RecordWriteResult writeRecord(std::int32_t *ifltab, RecordWrite request);

// Logs a written record at message level 3 and above.
void logRecordWritten(std::int32_t *ifltab, std::string_view cpath);

// Deletion and data types.
void ZDELET(std::int32_t *ifltab, std::string_view cpath, std::int32_t npath, bool &lfound);
void ZDTYPE(std::int32_t *ifltab, std::string_view cpath, std::int32_t &ndata, bool &lexist,
            std::string &ctype, std::int32_t &itype);

// Pathname parts. Positions are 1-based into cpath; istat 0, or -1 without six parts.
void ZUPATH(std::string_view cpath, std::int32_t *ibpart, std::int32_t *iepart,
            std::int32_t *ilpart, std::int32_t &istat);
// The six parts of a pathname, A to F, without their slashes.
struct PathnameParts {
    std::array<std::string, 6> text;
    std::array<std::int32_t, 6> length{}; // characters of each part
};
// Splits the first npath characters of cpath into its parts. A blank pathname gives blank
// parts and leaves istat as it was.
void ZUFPN(std::string_view cpath, std::int32_t npath, PathnameParts &parts, std::int32_t &istat);
// Builds /A/B/C/D/E/F/ from the six parts; maxLength stands for the declared length of the
// caller's text.
void ZPATH(const std::array<std::string_view, 6> &parts, std::string &cpath, std::int32_t &npath,
           std::int32_t maxLength = 392);
// The length of the pathname ZPATH builds from six parts, before any cut to a limit.
std::int64_t pathnameLength(const std::array<std::string_view, 6> &parts);
// Parts named in a text such as "A=BASIN, C=FLOW"; lengths -1 for parts not named, -2 on
// entry protects a part, and the first length is -10 when no part was named.
void ZGPNP(std::string_view cline, std::string &ca, std::string &cb, std::string &cc,
           std::string &cd, std::string &ce, std::string &cf, std::int32_t *nparts);

} // namespace qor::kst
