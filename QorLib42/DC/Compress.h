// Compression of time-series blocks: repeat flags, deltas and significant digits.
#pragma once

#include "QorLib42/DC/MissingMark.h"

#include <cstdint>

namespace qor::dc {

// A compressed block and its header are byte strings carried in 32-bit words. Byte 1 is the
// low byte of word 1's value, byte 5 the low byte of word 2, and so on; integers inside the
// string are stored low byte first. Because the bytes are defined on the word values (not on
// the host's memory order), a block reads back correctly wherever the record layer hands over
// the words with their values intact, including files of the other byte order whose words the
// reader has reversed.
//
// Arrays of reals and of words are accessed bytewise, so the in-place uses described below
// (a routine's input and output sharing storage) are well defined.

// The second marker of a missing value inside the delta coding (the first is KST_MISSING).
inline constexpr float MISSING2 = -902.0f;

// Header layout.
inline constexpr std::int32_t HEADER_WORDS = 9; // header without repeat flags
inline constexpr std::int32_t BITMAP_WORD = 9;  // first word of the repeat bit map

// Scheme bits.
inline constexpr std::int32_t SCHEME_REPEAT = 1;
inline constexpr std::int32_t SCHEME_DELTA = 2;
inline constexpr std::int32_t SCHEME_SIGNIFICANT = 4;

// What a compression header says about its block.
struct CompressionInfo {
    std::int32_t scheme = 0;
    bool repeat = false;
    bool delta = false;
    bool significant = false;
    std::int32_t count = 0;  // values in the block
    std::int32_t stored = 0; // values kept by the repeat flags (count without them)
    float base = 0.0f;
    std::int32_t baseGiven = 0;
    std::int32_t size = 0; // bytes per code
    std::int32_t precision = 0;
};

// Deltas from a base at precision 10^precision.
struct DeltaCoding {
    std::int32_t precision = 0; // decimal exponent kept, -6..6
    float base = 0.0f;          // in when baseGiven; out the base chosen when not
    std::int32_t baseGiven = 0; // 1: base is the caller's
    std::int32_t size = 0;      // bytes per code: 0 choose; 1 or 2 at least that
};

// A caller's area of words that a coder writes.
struct WordArea {
    std::int32_t *words = nullptr;
    std::int32_t capacity = 0; // words the area holds
    std::int32_t used = 0;     // out: words written
};

// Compresses count values by the scheme (1 to 5) into output and header. The delta coding
// matters only for deltas; its base returns the chosen base when none was given, its size is
// left as given. status 0 or a negative code; on failure the caller stores the block plain.
void DCREAL(const float *values, std::int32_t count, std::int32_t scheme, DeltaCoding &delta,
            WordArea &output, WordArea &header, std::int32_t &status);

// A compressed block to restore: its data words and its header.
struct CompressedBlock {
    std::int32_t *words = nullptr;
    std::int32_t wordCount = 0; // words of compressed data
    std::int32_t capacity = 0;  // words the data array holds
    const std::int32_t *header = nullptr;
    std::int32_t headerWords = 0;
};

// Restores a compressed block. The values of the block from firstValue on are returned from
// values[0]; valuesCapacity must hold the whole block. count returns the block's number of
// values. With repeat flags and a second method the stored values are restored in place in
// the block's data words, which must then have room (its capacity) for them.
void DUREAL(float *values, std::int32_t valuesCapacity, std::int32_t firstValue,
            const CompressedBlock &block, std::int32_t &count, std::int32_t &status);

// Header routines. DHINIT writes the 9-word skeleton (headerCapacity at least 9).
void DHINIT(std::int32_t *header, std::int32_t scheme, std::int32_t count, std::int32_t deltaSize,
            std::int32_t precision, float base, std::int32_t baseGiven);
// Checks the section letters C, D, S, R, E; position returns the byte of the "E".
void DHCHEK(std::int32_t &position, const std::int32_t *header, std::int32_t headerWords,
            std::int32_t &status);
void DHINFO(const std::int32_t *header, std::int32_t headerWords, CompressionInfo &info,
            std::int32_t &status);

// Repeat flags: stores the first value and every value that differs from the one before it;
// the bit map gets one bit per value (1: repeats the value before).
void DCREPT(const float *values, std::int32_t count, std::int32_t *output,
            std::int32_t outputCapacity, std::int32_t *bitmap, std::int32_t bitmapCapacity,
            std::int32_t &stored, std::int32_t &status);
// Expands storedCount words by the bit map into count values (works backwards, so values and
// stored may share storage).
void DUREPT(float *values, std::int32_t count, const std::int32_t *stored, std::int32_t storedCount,
            const std::int32_t *bitmap, std::int32_t bitmapWords, std::int32_t &status);

// Codes count values as deltas from startByte of the output; delta.size returns the size
// used, delta.base the base chosen when none was given.
void DCDLTR(const float *values, std::int32_t count, DeltaCoding &delta, WordArea &output,
            std::int32_t startByte, std::int32_t &status);
// Decodes count codes of delta.size bytes from startByte of codes (codeWords words
// available). Works backwards, so values and codes may share storage.
void DUDLTR(float *values, std::int32_t count, const DeltaCoding &delta,
            const std::int32_t *codes, std::int32_t codeWords, std::int32_t startByte,
            std::int32_t &status);

// Three significant digits, one 2-byte code per value.
void DCSD3R(const float *values, std::int32_t count, std::int32_t *output,
            std::int32_t &outputWords, std::int32_t capacity, std::int32_t startByte,
            std::int32_t &status);
void DUSD3R(float *values, std::int32_t count, const std::int32_t *codes, std::int32_t codeWords,
            std::int32_t startByte, std::int32_t &status);
// Per-value codes. A NaN has no code; R2SD3 gives 0 for it, which SD32R refuses.
std::int32_t R2SD3(float x);
// A code that no real produces decodes as KST_MISSING.
float SD32R(std::int32_t code);

// Statuses of the compression routines (0 is success), with what each means. The thousands
// and hundreds name the routine family, so that a status tells where a block was refused.
enum CompressStatus : std::int32_t {
    DC_DELTA_OVER_CAPACITY = -1101, // deltas: more values than the output can take
    DC_DELTA_NO_VALUES = -1102, // deltas: no values
    DC_DELTA_BAD_PRECISION = -1103, // deltas: precision exponent outside -6..6
    DC_DELTA_RANGE_TOO_WIDE = -1104, // deltas: the scaled range reaches the missing code
    DC_VALUE_BELOW_BASE = -1105, // deltas: a value below the base
    DC_DELTA_OUTPUT_FULL = -1106, // deltas: the codes run past the output
    DC_DELTA_SIZE_TOO_SMALL = -1107, // deltas: the code size asked for cannot hold the range
    DC_DELTA_UNCODABLE = -1108, // deltas: a value beyond 1e12, or NaN
    DC_NO_VALUES = -1301, // compress: no values
    DC_NO_OUTPUT = -1302, // compress: no output capacity
    DC_BAD_SCHEME = -1303, // compress: scheme outside 1..5
    DC_HEADER_CAPACITY = -1304, // compress: the header area is too small
    DC_REPEAT_NO_VALUES = -1401, // repeat flags: no values
    DC_REPEAT_OUTPUT_FULL = -1402, // repeat flags: the stored values run past the output
    DC_REPEAT_MAP_FULL = -1403, // repeat flags: the bit map area is too small
    DC_SD3_NO_VALUES = -1501, // significant digits: no values
    DC_SD3_BAD_START = -1502, // significant digits: start byte before 1
    DC_SD3_OUTPUT_FULL = -1503, // significant digits: the codes run past the output
    DC_SD3_NAN = -1504, // significant digits: no code for NaN
    DC_HEADER_EMPTY = -1601, // header: no words
    DC_HEADER_FORMAT = -1602, // header: unknown format byte
    DC_HEADER_SECTION = -1603, // header: a section letter or length is wrong
    DC_HEADER_SHORT = -1604, // header: a section runs past the end of the header
    DC_HEADER_SCHEME = -1701, // header: scheme outside 1..5
    DC_HEADER_NO_VALUES = -1703, // header: no values
    DC_HEADER_NO_DELTA = -1704, // header: the delta section is missing
    DC_HEADER_MAP = -1705, // header: the bit map section is too short
    DC_UNDELTA_BAD_SIZE = -2001, // restore deltas: code size outside 1..6
    DC_UNDELTA_NO_VALUES = -2002, // restore deltas: no values
    DC_UNDELTA_BAD_PRECISION = -2003, // restore deltas: precision exponent outside -6..6
    DC_UNDELTA_BAD_START = -2004, // restore deltas: start byte before 1
    DC_UNDELTA_SHORT = -2005, // restore deltas: the codes run past the compressed words
    DC_RESTORE_BAD_FIRST = -2101, // restore: first value before 1
    DC_RESTORE_TOO_MANY = -2102, // restore: the block does not fit the values array
    DC_RESTORE_SHORT = -2103, // restore: fewer compressed words than the block needs
    DC_UNREPEAT_NO_STORED = -2201, // restore repeats: no stored values
    DC_UNREPEAT_NO_MAP = -2202, // restore repeats: no bit map
    DC_UNREPEAT_NO_VALUES = -2203, // restore repeats: no values
    DC_UNREPEAT_MAP_SHORT = -2204, // restore repeats: the bit map is shorter than the block
    DC_UNREPEAT_TOO_MANY = -2205, // restore repeats: the bit map asks for more values than stored
    DC_UNSD3_NO_VALUES = -2301, // restore significant digits: no values
    DC_UNSD3_BAD_START = -2302, // restore significant digits: start byte before 1
    DC_UNSD3_SHORT = -2303, // restore significant digits: the codes run past the compressed words
    DC_UNSD3_BAD_CODE = -2304, // restore significant digits: a code that no real produces
};

} // namespace qor::dc
