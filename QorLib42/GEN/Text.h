// Text and character routines of the storage library, and packing of characters into words.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::gen {

// Position of the last non-blank character of a blank-padded text (0 for a blank text).
std::int32_t lastNonBlank(std::string_view text);

// Texts are fixed-length and blank-padded: the string's size() is the declared length, and
// routines that write a text write inside that length without resizing it. Positions are
// 1-based; a part of a text is a begin position and a count. Parts that reach past the end of
// a text are cut at its end (reads) or not written there (writes).

// Stores field into text: cut at text's length, blank-padded after the field.
void storeFixed(std::string_view field, std::string &text);

// Reads an integer field as a formatted integer read does: blanks are ignored, a blank field
// reads 0, one sign may lead. False on any other character or on overflow.
bool readIntegerField(std::string_view field, std::int32_t &value);

// Position of the last non-blank character, 0 for a blank or empty text.
void CHRLNB(const std::string &text, std::int32_t &position);
// First and last non-blank positions; both 0 for a blank text.
void CHRFLB(const std::string &text, std::int32_t &first, std::int32_t &last);
// In text(begin : begin+count-1): position of the first non-blank, and the length up to the
// last non-blank; both 0 when the part is blank or empty.
void LFLNB(const std::string &text, const std::int32_t &begin, const std::int32_t &count,
           std::int32_t &first, std::int32_t &length);

// First position where the text differs from the group (stepping by one); 0 when none.
std::int32_t NINDX(const std::string &text, const std::string &group);
// Last such position; 0 when none.
std::int32_t NINDXR(const std::string &text, const std::string &group);
// Position of the last occurrence of the sub-text; 0 when none.
std::int32_t INDEXR(const std::string &text, const std::string &sub);

// First position of the scanned part (negative count scans backward) whose character is in
// set(setBegin : setBegin+setCount-1); which = its place in the set. 0 and 0 when none.
std::int32_t ISCAN(const std::string &text, const std::int32_t &begin, const std::int32_t &count,
                   const std::string &set, const std::int32_t &setBegin,
                   const std::int32_t &setCount, std::int32_t &which);
// First position of the scanned part whose character is not in the set; 0 when none.
std::int32_t NSCAN(const std::string &text, const std::int32_t &begin, const std::int32_t &count,
                   const std::string &set, const std::int32_t &setBegin,
                   const std::int32_t &setCount);

// Integer read from text(begin : begin+width-1), blanks ignored; status 0, or -1 and result -1.
std::int32_t INTGR(const std::string &text, const std::int32_t &begin, const std::int32_t &width,
                   std::int32_t &status);
// Integer read from the whole text; -1 on error.
std::int32_t INTCHR(const std::string &text);

// Left- or right-justify the field input(begin : begin+count-1) into
// output(outBegin : outBegin+count-1).
void LJSTR(const std::string &input, const std::int32_t &begin, const std::int32_t &count,
           std::string &output, const std::int32_t &outBegin);
void RJSTR(const std::string &input, const std::int32_t &begin, const std::int32_t &count,
           std::string &output, const std::int32_t &outBegin);

// Copies the non-blank characters of the input to the start of the output (until it is full);
// count = characters copied; the rest of the output is left alone.
void REMBLK(const std::string &input, std::string &output, std::int32_t &count);
// a..z become A..Z.
void UPCASE(std::string &text);
// Every position of the text becomes the fill character.
void chrfil(std::string &text, const char &fill);
// The text becomes blank.
void chrblk(std::string &text);

// Splits "A=value, B=value ..." into at most `limit` items: keys holds one character per item
// (blank for a key not at the start or after a blank or comma); begins, ends and lengths give
// each value. The outputs are resized to the item count.
void PARSEQ(const std::string &line, const std::int32_t &limit, std::int32_t &count,
            std::string &keys, std::vector<std::int32_t> &begins, std::vector<std::int32_t> &ends,
            std::vector<std::int32_t> &lengths);
// Splits a line into at most `limit` fields separated by blanks or commas. The outputs are
// resized to the field count.
void PARSLI(const std::string &line, const std::int32_t &limit, std::int32_t &count,
            std::vector<std::int32_t> &begins, std::vector<std::int32_t> &ends,
            std::vector<std::int32_t> &lengths);

// Packed text: 4 characters to a 32-bit word, character 1 in the word's low byte.
// Positions run on across words (position 5 is the low byte of word 2).
void PUTHOL(std::span<std::int32_t> packed, const std::int32_t &position, const std::int32_t &code);
// A position outside the array reads as a blank.
void GETHOL(std::span<const std::int32_t> packed, const std::int32_t &position, std::int32_t &code);
// Copies text(begin : begin+count-1) into the packed array from packedBegin.
void CHRHOL(const std::string &text, const std::int32_t &begin, const std::int32_t &count,
            std::span<std::int32_t> packed, const std::int32_t &packedBegin);
// Copies count characters of the packed array from packedBegin into the text from begin.
void HOLCHR(std::span<const std::int32_t> packed, const std::int32_t &packedBegin,
            const std::int32_t &count, std::string &text, const std::int32_t &begin);
// Packs the text into up to `words` words; the word holding its end is blank-filled.
void CH2HOL(const std::string &text, std::span<std::int32_t> packed, const std::int32_t &words);
// Unpacks `words` words into the text from position 1.
void HOL2CH(std::span<const std::int32_t> packed, std::string &text, const std::int32_t &words);

// Name of the scratch file of a unit ("SCRATCH.12"), blank-padded into the text.
void tempname(std::string &text, const std::int32_t &unit);
// Absolute path of a file name (at most 260 characters), blank-padded; length 0 when it
// cannot be formed or does not fit.
void fullpathname(const std::string &name, std::string &fullName, std::int32_t &length);

// Name of the file open on a numbered unit, blank-padded (blank first in every case).
// Status 0; -1 when no file is attached to the unit; another non-zero value of the unit
// run time when the name cannot be had (a name longer than the text is not cut: the text
// stays blank and the status is non-zero).
void GETNAM(const std::int32_t &unit, std::string &name, std::int32_t &status);
// Writes text(1:count) as one line on a numbered unit; nothing when count is not positive.
void chrwt(const std::int32_t &unit, const std::string &text, const std::int32_t &count);

} // namespace qor::gen
