// Entry points of the storage library: every argument by reference, text lengths at the end.
#pragma once

#include <cstdint>

extern "C" {

// Files, settings and inquiries.
void zopen_(std::int32_t* ifltab, const char* cname, std::int32_t* istat, std::int32_t lname);
// 0, or non-zero when records of the file did not reach the disk (a failed write-out).
std::int32_t zclose_(std::int32_t* ifltab);
// cfull is filled to lfull characters; nfull returns the name's length capped at lfull, and exists
// is 1 when the name was found, else 0.
void zfname_(const char* cname, char* cfull, std::int32_t* nfull, std::int32_t* exists,
             std::int32_t lname, std::int32_t lfull);
void zset_(const char* cflag, const char* cstr, std::int32_t* number, std::int32_t lflag,
           std::int32_t lstr);
// calpha is both input and output, and it is rewritten only when the inquiry changes it.
void zinqir_(std::int32_t* ifltab, const char* cflag, char* calpha, std::int32_t* number,
             std::int32_t lflag, std::int32_t lalpha);
// The name is taken as lname characters of cname, and the result comes back through status.
void openkstoutput_(const char* cname, std::int32_t* status, std::int32_t lname);
void closekstoutput_();

// Dates and times.
std::int32_t iymdjl_(std::int32_t* year, std::int32_t* month, std::int32_t* day);
std::int32_t jliymd_(std::int32_t* julian, std::int32_t* year, std::int32_t* month,
                     std::int32_t* day);
void datjul_(const char* cdate, std::int32_t* julian, std::int32_t* status, std::int32_t ldate);
// cdate is read in and written back across its ldate characters.
void juldat_(std::int32_t* julian, std::int32_t* style, char* cdate, std::int32_t* length,
             std::int32_t ldate);
std::int32_t ihm2m_(const char* ctime, std::int32_t ltime);
void systim_(std::int32_t* julian, std::int32_t* seconds);
std::int32_t idaywk_(std::int32_t* julian);

// Texts.
void chrlnb_(const char* ctext, std::int32_t* position, std::int32_t ltext);
// packed must hold (packedBegin+count-2)/4+1 words; nothing is done when count is not positive or
// packedBegin is below 1.
void chrhol_(const char* ctext, std::int32_t* begin, std::int32_t* count, std::int32_t* packed,
             std::int32_t* packedBegin, std::int32_t ltext);
// The word count and guards are the same as for chrhol_, but packed is only read and ctext is
// rewritten.
void holchr_(std::int32_t* packed, std::int32_t* packedBegin, std::int32_t* count, char* ctext,
             std::int32_t* begin, std::int32_t ltext);

// Time intervals and blocks.
void zofset_(std::int32_t* julian, std::int32_t* minutes, std::int32_t* interval,
             std::int32_t* flag, std::int32_t* offset);
void zincbk_(std::int32_t* blockType, std::int32_t* julian, std::int32_t* year,
             std::int32_t* month, std::int32_t* day);
// cname is read in and rewritten across its lname characters.
void zgintl_(std::int32_t* minutes, char* cname, std::int32_t* valuesPerBlock,
             std::int32_t* modeStatus, std::int32_t lname);
// ifltab must hold at least 400 words; year through blockIncrement are read in and all written
// back.
void zirbeg_(std::int32_t* ifltab, std::int32_t* julian, const char* cepart, std::int32_t* year,
             std::int32_t* month, std::int32_t* day, std::int32_t* blockType,
             std::int32_t* minBlockSize, std::int32_t* blockIncrement, std::int32_t lepart);
void zbegdt_(std::int32_t* julian, std::int32_t* minutes, std::int32_t* year,
             std::int32_t* month, std::int32_t* day, std::int32_t* blockType,
             std::int32_t* versionCode);

} // extern "C"
