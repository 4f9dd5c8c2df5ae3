// The entry points: argument texts become (text, length) views, results go back blank-padded.
#include "QorLib42/mixed/Entry.h"
#include "QorLib42/mixed/EntryText.h"

#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/Kst.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

using namespace qor::mixed;

extern "C" {

// The name is handed on as lname characters of cname, and the status comes back through istat by
// reference.
void zopen_(std::int32_t* ifltab, const char* cname, std::int32_t* istat, std::int32_t lname) {
    qor::kst::ZOPEN(ifltab, in(cname, lname), *istat);
}

std::int32_t zclose_(std::int32_t* ifltab) { return qor::kst::ZCLOSE(ifltab); }

void zfname_(const char* cname, char* cfull, std::int32_t* nfull, std::int32_t* exists,
             std::int32_t lname, std::int32_t lfull) {
    *exists = 0;
    // ZFNAME fills full, the length in nfull and found; exists keeps the 0 set above until the
    // call has returned.
    std::string full;
    bool found = false;
    qor::kst::ZFNAME(in(cname, lname), full, *nfull, found);
    // The full name goes back padded to the caller's lfull characters, and nfull is then capped at
    // that width: a reported length of 80 with a 64-character field becomes 64, and a negative
    // lfull gives 0.
    copyOut(full, cfull, lfull);
    *nfull = std::min(*nfull, std::max<std::int32_t>(lfull, 0));
    *exists = found ? 1 : 0;
}

void zset_(const char* cflag, const char* cstr, std::int32_t* number, std::int32_t lflag,
           std::int32_t lstr) {
    qor::kst::ZSET(in(cflag, lflag), in(cstr, lstr), *number);
}

void zinqir_(std::int32_t* ifltab, const char* cflag, char* calpha, std::int32_t* number,
             std::int32_t lflag, std::int32_t lalpha) {
    // The caller's current text is read in first, so ZINQIR sees it as the starting answer.
    std::string answer = copyIn(calpha, lalpha);
    const std::string before = answer;
    qor::kst::ZINQIR(ifltab, in(cflag, lflag), answer, *number);
    // Writing back only on a change leaves the caller's field exactly as it was when the inquiry
    // does not alter the answer.
    if (answer != before)
        copyOut(answer, calpha, lalpha);
}

void openkstoutput_(const char* cname, std::int32_t* status, std::int32_t lname) {
    qor::kst::openKstOutput(in(cname, lname), *status);
}

void closekstoutput_() { qor::kst::closeKstOutput(); }

std::int32_t iymdjl_(std::int32_t* year, std::int32_t* month, std::int32_t* day) {
    return qor::gen::IYMDJL(*year, *month, *day);
}

std::int32_t jliymd_(std::int32_t* julian, std::int32_t* year, std::int32_t* month,
                     std::int32_t* day) {
    return qor::gen::JLIYMD(*julian, *year, *month, *day);
}

void datjul_(const char* cdate, std::int32_t* julian, std::int32_t* status, std::int32_t ldate) {
    qor::gen::DATJUL(copyIn(cdate, ldate), *julian, *status);
}

void juldat_(std::int32_t* julian, std::int32_t* style, char* cdate, std::int32_t* length,
             std::int32_t ldate) {
    // The caller's field is read in, rewritten by JULDAT and copied back across its full ldate
    // width.
    std::string text = copyIn(cdate, ldate);
    qor::gen::JULDAT(*julian, *style, text, *length);
    copyOut(text, cdate, ldate);
}

std::int32_t ihm2m_(const char* ctime, std::int32_t ltime) {
    return qor::gen::IHM2M(copyIn(ctime, ltime));
}

void systim_(std::int32_t* julian, std::int32_t* seconds) { qor::gen::SYSTIM(*julian, *seconds); }

std::int32_t idaywk_(std::int32_t* julian) { return qor::gen::IDAYWK(*julian); }

void chrlnb_(const char* ctext, std::int32_t* position, std::int32_t ltext) {
    qor::gen::CHRLNB(copyIn(ctext, ltext), *position);
}

void chrhol_(const char* ctext, std::int32_t* begin, std::int32_t* count, std::int32_t* packed,
             std::int32_t* packedBegin, std::int32_t ltext) {
    // Nothing is done for a non-positive count or a start position below 1, and packed is left
    // untouched.
    if (*count <= 0 || *packedBegin < 1)
        return;
    // packedBegin is the 1-based byte position of the first character in packed, at four bytes to
    // a word, so the span reaches the word holding byte packedBegin+count-1: packedBegin 3 and
    // count 6 give (3+6-2)/4+1 = 2 words, bytes 3 to 8.
    const auto words = static_cast<std::size_t>((*packedBegin + *count - 2) / 4 + 1);
    qor::gen::CHRHOL(copyIn(ctext, ltext), *begin, *count, std::span(packed, words),
                     *packedBegin);
}

void holchr_(std::int32_t* packed, std::int32_t* packedBegin, std::int32_t* count, char* ctext,
             std::int32_t* begin, std::int32_t ltext) {
    if (*count <= 0 || *packedBegin < 1)
        return;
    // The word count is the same as in chrhol_, but the span is read-only here because packed is
    // only the source.
    const auto words = static_cast<std::size_t>((*packedBegin + *count - 2) / 4 + 1);
    // The text is read in from the caller so that HOLCHR starts from the caller's characters, and
    // the whole field is then copied back.
    std::string text = copyIn(ctext, ltext);
    qor::gen::HOLCHR(std::span<const std::int32_t>(packed, words), *packedBegin, *count, text,
                     *begin);
    copyOut(text, ctext, ltext);
}

void zofset_(std::int32_t* julian, std::int32_t* minutes, std::int32_t* interval,
             std::int32_t* flag, std::int32_t* offset) {
    qor::gen::ZOFSET(*julian, *minutes, *interval, *flag, *offset);
}

void zincbk_(std::int32_t* blockType, std::int32_t* julian, std::int32_t* year,
             std::int32_t* month, std::int32_t* day) {
    qor::gen::ZINCBK(*blockType, *julian, *year, *month, *day);
}

void zgintl_(std::int32_t* minutes, char* cname, std::int32_t* valuesPerBlock,
             std::int32_t* modeStatus, std::int32_t lname) {
    // The interval name travels both ways: it is read from the caller's field and copied back
    // after ZGINTL.
    std::string name = copyIn(cname, lname);
    qor::gen::ZGINTL(*minutes, name, *valuesPerBlock, *modeStatus);
    copyOut(name, cname, lname);
}

void zirbeg_(std::int32_t* ifltab, std::int32_t* julian, const char* cepart, std::int32_t* year,
             std::int32_t* month, std::int32_t* day, std::int32_t* blockType,
             std::int32_t* minBlockSize, std::int32_t* blockIncrement, std::int32_t lepart) {
    // The file table has at least 400 words.
    // Fields the routine does not reach keep the caller's values.
    qor::gen::IrregularBlock block{*year, *month, *day, *blockType, *minBlockSize, *blockIncrement};
    // ZIRBEG sees only the first 400 words of ifltab, read-only; afterwards all six block fields
    // are copied back to the caller.
    qor::gen::ZIRBEG(std::span<const std::int32_t>(ifltab, 400), *julian, copyIn(cepart, lepart),
                     block);
    *year = block.year, *month = block.month, *day = block.day;
    *blockType = block.blockType, *minBlockSize = block.minBlockSize;
    *blockIncrement = block.blockIncrement;
}

void zbegdt_(std::int32_t* julian, std::int32_t* minutes, std::int32_t* year,
             std::int32_t* month, std::int32_t* day, std::int32_t* blockType,
             std::int32_t* versionCode) {
    qor::gen::ZBEGDT(*julian, *minutes, *year, *month, *day, *blockType, *versionCode);
}

} // extern "C"
