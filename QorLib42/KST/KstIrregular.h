// Irregular-interval time series: store and retrieve by calendar block, and their element helpers.
#pragma once

#include "QorLib42/KST/KstTimeSeries.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::kst {

// Status numbers of the irregular routines (besides the file's own error statuses).
inline constexpr std::int32_t IRR_CAPACITY = 1; // retrieve: more elements than the capacity
inline constexpr std::int32_t IRR_NO_DATA = 4;  // nothing to store, or nothing found
inline constexpr std::int32_t IRR_NOT_IRREGULAR = 20;
inline constexpr std::int32_t IRR_BUFFER = 21; // a block beyond the block buffer
inline constexpr std::int32_t IRR_BAD_PATH = 24;
inline constexpr std::int32_t IRR_NOT_ASCENDING = 30;

// Words of the block buffer: a block record may hold at most this many data words.
inline constexpr std::int32_t IRR_BUFFER_WORDS = 12000;
// Words of an irregular block's internal header.
inline constexpr std::int32_t IRR_HEADER_WORDS = 13;

// Value that marks where the caller's data begin or end; never stored.
inline constexpr float IRR_MARK = -902.0f;

// One store of an irregular series: elements (time, value[, flag]) in ascending time. Times are
// minutes relative to the base day (time t is day baseDay + t / 1440). Texts are the caller's
// fixed-length texts.
struct IrrStore {
    std::string_view path;
    const std::int32_t *times = nullptr; // minutes from the base day
    std::int32_t nvalue = 0;             // elements
    std::int32_t baseDay = 0;            // julian day of time 0
    TsRun run{};                         // values, doubles and flags of the elements
    std::string_view units, type;
    const std::int32_t *userHeader = nullptr;
    std::int32_t userHeaderWords = -1; // negative: each block keeps its stored user header
    std::int32_t inflag = 0;           // 0 merge, 1 replace within the span of the new ones
};

// Stores single-precision elements (run.isDouble is ignored) with quality flags and a user
// header; zsits_ is this with values only.
void ZSITSX(std::int32_t *ifltab, const IrrStore &request, std::int32_t &istat);

// The work: run.isDouble selects the doubles (the blocks are then double precision).
void ZSITSI(std::int32_t *ifltab, const IrrStore &request, std::int32_t &istat);

// One retrieval of an irregular series over a window of days and minutes, both ends included;
// times come back relative to the base day, the start day.
struct IrrRetrieve {
    std::string_view path;
    std::int32_t startDay = 0, startMinutes = 0; // -2 minutes: the record cpath names, whole
    std::int32_t endDay = 0, endMinutes = 0;
    std::int32_t *times = nullptr;  // minutes from the base day, out
    float *values = nullptr;        // single precision out, unless isDouble
    double *doubles = nullptr;      // double precision out, when isDouble
    bool isDouble = false;
    std::int32_t capacity = 0;      // elements the arrays hold
    std::int32_t *flags = nullptr;  // filled when withFlags and the records have them
    bool withFlags = false;
    std::int32_t *userHeader = nullptr; // of the last block read
    std::int32_t userHeaderCapacity = 0;
    // 1 adds the last element before the window, 2 the first one after it, 3 both.
    std::int32_t readFlag = 0;
    bool quiet = false; // no capacity warning
};

// What a retrieval returns besides the elements.
struct IrrRetrieved {
    std::int32_t nvalue = 0;
    std::int32_t baseDay = 0;     // julian day of time 0
    bool flagsRead = false;
    std::string units, type;      // 8 characters each; kept from the caller when no block read
    std::int32_t userHeaderWords = 0;
    std::int32_t status = 0;
};

// Retrieves single-precision elements (request.isDouble is ignored) with flags, the user header
// of the last block read and a read flag; zrits_ is this with values only.
void ZRITSX(std::int32_t *ifltab, const IrrRetrieve &request, IrrRetrieved &result);

// The work: request.isDouble sends the values to the doubles.
void ZRITSI(std::int32_t *ifltab, const IrrRetrieve &request, IrrRetrieved &result);

// Element words of a block slot: time, value (1 word, or 2 for a double), then a flag word.
inline constexpr std::int32_t irregularElementWords(bool isDouble, bool hasFlags) {
    return 2 + (isDouble ? 1 : 0) + (hasFlags ? 1 : 0);
}

// Copies one element between a block slot and element `index` (from 1) of the caller's arrays.
// ldouble: the slot and the caller's values are double precision (dvalues); lqual: the caller
// gives (direction 1) or wants (direction 0) flags; lqelem: the slot has a flag word. Into the
// slot (direction 1), with the flag-protection setting on and flags given, a slot whose flag
// carries the protection bit is replaced only by an element whose flag carries it too: the
// result is false when the slot was kept. Out of the slot (direction 0) the time goes to `time`.
// The caller's element arrays as ZIRCPY sees them.
struct IrrElements {
    double *doubles = nullptr; // values, when isDouble
    float *values = nullptr;   // values, unless isDouble
    std::int32_t *flags = nullptr;
    bool isDouble = false; // ldouble
    bool withFlags = false; // lqual
};
bool ZIRCPY(std::int32_t *slot, std::int32_t &time, const IrrElements &caller, std::int32_t index,
            bool lqelem, std::int32_t direction);

// True when value `index` (from 1) of the caller's array equals the constant.
bool zircpyCompare(const float *values, const double *dvalues, std::int32_t index, bool ldouble,
                   float constant);

// Moves elements first..last (from 1) of the data by shift slots of elementWords words each:
// from the end for a positive shift, from the start for a negative one.
void ZIRDOW(std::int32_t first, std::int32_t last, std::int32_t shift, std::int32_t elementWords,
            std::int32_t *data);

// Direction 1 widens the single value in value[0] to a double in result[0..1]; direction 0
// narrows the double in value[0..1] to a single in result[0].
void ZIRDBL(const std::int32_t *value, std::int32_t *result, std::int32_t direction);

} // namespace qor::kst
