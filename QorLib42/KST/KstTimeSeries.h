// Regular-interval time series of the KST store: storing and retrieving blocks, and patterns.
#pragma once

#include "QorLib42/DC/MissingMark.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::kst {

// Mark of a block not in the file, on retrieval (a position with no value is KST_MISSING).
inline constexpr float TS_NO_BLOCK = -902.0f;

// Record types of regular series.
inline constexpr std::int32_t TS_TYPE_SINGLE = 100;
inline constexpr std::int32_t TS_TYPE_PATTERN = 101;
inline constexpr std::int32_t TS_TYPE_DOUBLE = 105;

// Words of the internal header of a regular block.
inline constexpr std::int32_t TS_INTERNAL_HEADER = 9;

// The block work area, in words. It holds the largest block any standard interval can produce
// (2976 values of 15 minutes in double precision with flags), so that every new block fits.
inline constexpr std::int32_t TS_WORK_WORDS = 2976 * 3;

// Statuses of the regular-series routines besides the file's own error codes (KstError).
// A read returns 0 to 5 on success; the others are refusals.
enum TsStatus : std::int32_t {
    TS_SOME_MISSING = 1,          // read: some values missing
    TS_BLOCK_ABSENT = 2,          // read: a block of the window is not in the file
    TS_MISSING_AND_ABSENT = 3,    // read: both of the above
    TS_ALL_MISSING = 4,           // read: no value at all
    TS_NOT_FOUND = 5,             // read: no block of the window is in the file
    TS_BAD_COUNT = 11,            // fewer than one value to store or read
    TS_BAD_INTERVAL = 12,         // the E part names no standard interval
    TS_BAD_DATE = 15,             // illegal starting date or time, or block date
    TS_NO_MEMORY = 16,            // a block beyond the work area
    TS_NOT_REGULAR = 20,          // the record is not a regular series
    TS_BAD_POSITION = 21,         // a run that starts before its block
    TS_BAD_PATH = 24,             // illegal pathname or pathname length
    TS_READ_ONLY = 30,            // the file has read access only
    TS_STATUS_TYPE_MISMATCH = 40, // the block holds another kind of data set
    TS_BAD_SCHEME = 51,           // illegal compression scheme, or a block that does not decode
    TS_BAD_PRECISION = 52,        // illegal compression precision
    TS_UNCOMPRESS_FAILED = 53,    // a compressed block that does not decode on retrieval
    TS_UNCOMPRESS_MEMORY = 54,    // a compressed block beyond the work areas on retrieval
};

// Compression asked of a store.
struct TsCompression {
    std::int32_t scheme = 0;    // 0: the file's setting for the pathname applies; 1..5
    float base = 0.0f;          // delta base, used when useBase
    bool useBase = false;
    bool high = false;          // deltas of at least two bytes
    std::int32_t precision = 0; // decimal exponent kept by the delta schemes, -6..6
};

// A caller's run of values (one per interval) with its quality flags.
struct TsRun {
    const float* values = nullptr;   // single precision, used unless isDouble
    const double* doubles = nullptr; // double precision, used when isDouble
    bool isDouble = false;
    const std::int32_t* flags = nullptr; // one flag per value (null: flags of 0)
    bool withFlags = false;              // the blocks are to carry flags
    double value(std::int32_t j) const {
        return isDouble ? doubles[j] : static_cast<double>(values[j]);
    }
    std::int32_t flag(std::int32_t j) const { return withFlags && flags ? flags[j] : 0; }
};

// One store of a regular series: the run from a start date and time (the caller's
// fixed-length texts), with units, data type, user header, plan and compression.
struct TsStore {
    std::string_view path, date, time; // time: 24-hour clock, "2400" ends the day
    std::int32_t nvals = 0;            // values in the run
    TsRun run{};
    std::string_view units, type;
    const std::int32_t* userHeader = nullptr;
    std::int32_t userHeaderWords = -1; // -1 keeps each block's stored user header
    std::int32_t plan = 0; // 0 store all, 1 only where the file has no value, 4 never missing
    TsCompression compression{};
};

// Stores a run of single-precision values (run.isDouble is ignored), with quality flags, a
// user header and the compression of the request; zsrts_ is this with values only. istat 0 on
// success, else an error number.
void ZSRTSX(std::int32_t* ifltab, const TsStore& request, std::int32_t& istat);

// The store itself; run.isDouble selects the doubles.
void ZSRTSI(std::int32_t* ifltab, const TsStore& request, std::int32_t& istat);

// Where a caller's run meets one block.
struct TsBlockMove {
    std::int32_t startJulian = 0;  // first time of the run
    std::int32_t startMinutes = 0;
    std::int32_t interval = 0;     // minutes
    std::int32_t blockJulian = 0;  // block start, at 0 minutes
    std::int32_t blockValues = 0;  // N
    std::int32_t nvals = 0;        // values in the run
};

// Layout of a block's data: double precision, and a flag per value.
struct TsBlockLayout {
    bool isDouble = false;
    bool flags = false;
};

// Moves the run's values that fall into the block into the block buffer (in the given layout)
// and advances nextValue (1-based). planSign: -1, -4 or +1. istat 21 when the position lies
// before the block.
void ZMOVBK(const TsRun& run, const TsBlockMove& where, TsBlockLayout block,
            std::int32_t planSign, std::int32_t* buffer, std::int32_t& nextValue,
            std::int32_t& istat);

// Writes the run's part of one block straight into the existing record just looked up (its
// layout unchanged), after updating the information block as an overwrite does.
void ZUPRTS(std::int32_t* ifltab, std::string_view blockPath, const TsBlockMove& where,
            const TsRun& run, TsBlockLayout record, std::int32_t nuhead,
            std::int32_t& nextValue, std::int32_t& istat);

// Stores a time-series pattern: one record of type 101 holding the values as they are.
void ZSRTPA(std::int32_t* ifltab, const TsStore& request, const float* values,
            std::int32_t& istat);

// One retrieval of a regular series: values over a window from a start date and time (a date
// text of more than 4 characters), or the one block that the D part names.
struct TsRetrieve {
    std::string_view date, time;
    std::int32_t capacity = 0;       // values wanted, at most the arrays' size
    float* values = nullptr;         // single precision out, unless isDouble
    double* doubles = nullptr;       // double precision out, when isDouble
    bool isDouble = false;
    std::int32_t* flags = nullptr;   // one flag per value, filled when withFlags
    bool withFlags = false;
    std::int32_t* userHeader = nullptr; // the last block's user header, up to its capacity
    std::int32_t userHeaderCapacity = 0;  // words
    bool quiet = false;              // no read line in the log
};

// What a retrieval returns besides the values. A retrieval that fails before it reads sets
// neither the texts nor the offset: they keep what the caller put there.
struct TsRetrieved {
    std::int32_t nvals = 0;          // values returned
    bool doubleRead = false;         // the file's data were double precision
    bool flagsRead = false;          // the flags came from the file
    std::string units, type;         // 8 characters each
    std::int32_t userHeaderWords = 0;
    std::int32_t offset = 0;         // of the times within an interval, minutes
    std::int32_t compression = 0;    // scheme of the last compressed block read
    std::int32_t status = 0;         // 0..5 (see the statuses of a read) or an error number
};

// Retrieves single-precision values (request.isDouble is ignored) with quality flags, the user
// header of the last block and its compression scheme; zrrts_ is this with values only. The D
// part is upper-cased in cpath.
void ZRRTSX(std::int32_t* ifltab, std::string& cpath, const TsRetrieve& request,
            TsRetrieved& result);

// The read itself; request.isDouble selects the doubles for the output.
void ZRRTSI(std::int32_t* ifltab, std::string& cpath, const TsRetrieve& request,
            TsRetrieved& result);

// Where a window meets one block on retrieval.
struct TsBlockRead {
    std::int32_t startJulian = 0; // window start
    std::int32_t startMinutes = 0;
    std::int32_t interval = 0;
    std::int32_t blockJulian = 0;
    std::int32_t blockValues = 0; // N
    std::int32_t dataWords = 0;   // data words of the record
    std::int32_t nvals = 0;       // values wanted
};

// Copies the window's part of one block (the record whose information block is current, when
// found) into the request's output at nextOut (1-based) and advances it. Returns 0, 15, 53, 54
// or the file's error status; a compressed block's scheme goes to compression.
std::int32_t ZRRTSB(std::int32_t* ifltab, const TsBlockRead& where, const TsRetrieve& request,
                    TsBlockLayout record, bool found, std::int32_t& nextOut,
                    std::int32_t& compression);

// Reads a time-series pattern record whole; istat 5 when it does not exist.
void ZRRTPA(std::int32_t* ifltab, std::string_view cpath, const TsRetrieve& request,
            float* values, TsRetrieved& result);

} // namespace qor::kst
