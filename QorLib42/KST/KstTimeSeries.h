// Regular-interval time series of the KST store: storing and retrieving blocks, and patterns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::kst {

// Marks inside KST files: a position with no value, and (on retrieval) a block not in the file.
inline constexpr float TS_MISSING = -901.0f;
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

// Status of a store refused because the file's block holds another kind of data set.
inline constexpr std::int32_t TS_STATUS_TYPE_MISMATCH = 40;

// Stores a run of values (single precision) from a start date and time. Texts are the caller's
// fixed-length texts. Plan: 0 store all, 1 only where the file has no value, 4 never replace by
// a missing value. istat 0 on success, else an error number.
void ZSRTS(std::int32_t* ifltab, std::string_view cpath, std::string_view cdate,
           std::string_view ctime, std::int32_t nvals, const float* values,
           std::string_view cunits, std::string_view ctype, std::int32_t iplan,
           std::int32_t& istat);

// ZSRTS with quality flags, a user header (nuhead -1 keeps the record's) and the compression
// arguments (jcomp 0: the file's setting for the pathname applies).
void ZSRTSX(std::int32_t* ifltab, std::string_view cpath, std::string_view cdate,
            std::string_view ctime, std::int32_t nvals, const float* values,
            const std::int32_t* jqual, bool lqual, std::string_view cunits,
            std::string_view ctype, const std::int32_t* iuhead, std::int32_t nuhead,
            std::int32_t iplan, std::int32_t jcomp, float base, bool lbase, bool lhigh,
            std::int32_t iprec, std::int32_t& istat);

// The store itself; ldouble selects dvalues (double precision) instead of values.
void ZSRTSI(std::int32_t* ifltab, std::string_view cpath, std::string_view cdate,
            std::string_view ctime, std::int32_t nvals, bool ldouble, const float* values,
            const double* dvalues, const std::int32_t* jqual, bool lqual,
            std::string_view cunits, std::string_view ctype, const std::int32_t* iuhead,
            std::int32_t nuhead, std::int32_t iplan, std::int32_t jcomp, float base,
            bool lbase, bool lhigh, std::int32_t iprec, std::int32_t& istat);

// Where a caller's run meets one block.
struct TsBlockMove {
    std::int32_t startJulian = 0;  // first time of the run
    std::int32_t startMinutes = 0;
    std::int32_t interval = 0;     // minutes
    std::int32_t blockJulian = 0;  // block start, at 0 minutes
    std::int32_t blockValues = 0;  // N
    std::int32_t nvals = 0;        // values in the run
};

// Moves the run's values that fall into the block into the block buffer (its layout given by
// blockDouble and blockFlags) and advances nextValue (1-based). planSign: -1, -4 or +1.
// istat 21 when the position lies before the block.
void ZMOVBK(const float* values, const double* dvalues, bool ldouble, bool blockDouble,
            const std::int32_t* jqual, bool lqual, bool blockFlags, std::int32_t& nextValue,
            const TsBlockMove& where, std::int32_t* buffer, std::int32_t& istat,
            std::int32_t planSign);

// Writes the run's part of one block straight into the existing record just looked up (its
// layout unchanged), after updating the information block as an overwrite does.
void ZUPRTS(std::int32_t* ifltab, std::string_view blockPath, const TsBlockMove& where,
            std::int32_t& nextValue, bool ldouble, const float* values, const double* dvalues,
            const std::int32_t* jqual, bool lqual, bool recordFlags, bool recordDouble,
            std::int32_t nuhead, std::int32_t& istat);

// Stores a time-series pattern: one record of type 101 holding the values as they are.
void ZSRTPA(std::int32_t* ifltab, std::string_view cpath, const float* values,
            std::int32_t nvals, std::string_view cunits, std::string_view ctype,
            const std::int32_t* iuhead, std::int32_t nuhead, std::int32_t iplan,
            std::int32_t& istat);

// Retrieves values over a window (a date text of more than 4 characters), or the one block that
// the D part names. nvals: the array size (and the count wanted) on entry, the count returned.
// Units and type come back in 8 characters. istat -1 on entry silences the read log line; on
// return 0..5 (see the statuses of a read) or an error number. The D part is upper-cased in
// cpath.
void ZRRTS(std::int32_t* ifltab, std::string& cpath, std::string_view cdate,
           std::string_view ctime, std::int32_t& nvals, float* values, std::string& cunits,
           std::string& ctype, std::int32_t& iofset, std::int32_t& istat);

// ZRRTS with quality flags, the user header of the last block and its compression scheme.
void ZRRTSX(std::int32_t* ifltab, std::string& cpath, std::string_view cdate,
            std::string_view ctime, std::int32_t& nvals, float* values, std::int32_t* jqual,
            bool lqual, bool& lqread, std::string& cunits, std::string& ctype,
            std::int32_t* iuhead, std::int32_t kuhead, std::int32_t& nuhead,
            std::int32_t& iofset, std::int32_t& jcomp, std::int32_t& istat);

// The read itself; ldouble selects dvalues for the output; ldread returns whether the file's
// data were double precision.
void ZRRTSI(std::int32_t* ifltab, std::string& cpath, std::string_view cdate,
            std::string_view ctime, std::int32_t& nvals, bool ldouble, float* values,
            double* dvalues, bool& ldread, std::int32_t* jqual, bool lqual, bool& lqread,
            std::string& cunits, std::string& ctype, std::int32_t* iuhead,
            std::int32_t kuhead, std::int32_t& nuhead, std::int32_t& iofset,
            std::int32_t& jcomp, std::int32_t& istat);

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
// found) into the output at nextOut (1-based) and advances it. Statuses 15, 53, 54, or the
// file's error status.
void ZRRTSB(std::int32_t* ifltab, const TsBlockRead& where, std::int32_t& nextOut,
            bool ldouble, bool recordDouble, float* values, double* dvalues,
            std::int32_t* jqual, bool recordFlags, bool lqual, std::int32_t& jcomp,
            bool found, std::int32_t& istat);

// Reads a time-series pattern record whole; istat 5 when it does not exist.
void ZRRTPA(std::int32_t* ifltab, std::string_view cpath, float* values, std::int32_t& nvals,
            std::string& cunits, std::string& ctype, std::int32_t* iuhead,
            std::int32_t kuhead, std::int32_t& nuhead, std::int32_t& istat);

} // namespace qor::kst
