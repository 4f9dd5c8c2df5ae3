// The KST record store: file table, open and close, settings, look-up, buffers and locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::kst {

// Words of the caller-owned file table. Word n of the table is ifltab[n - 1].
inline constexpr int IFLTAB_SIZE = 600;
inline constexpr std::int32_t NKEY = 13579;
inline constexpr int MAX_PATHNAME = 392;

// Error codes the store leaves in the file table's status word (through ZABORT), with the
// texts that the last-error inquiry gives them.
enum KstError : std::int32_t {
    KST_DAMAGED = 11,           // "Damaged File": a file pointer points to an invalid area
    KST_ILLEGAL_UNIT = 20,      // "Illegal Unit"
    KST_READ_ERROR = 30,        // "Error on Read"
    KST_WRITE_ERROR = 40,       // "Write Error"
    KST_CORRUPT_KEY = 50,       // "Corrupt Key": the file table was overwritten
    KST_BAD_ADDRESS = 70,       // "Bad Address", or "KST File Not Opened"
    KST_BAD_TABLE = 100,        // "Bad KTABLE value ": the permanent section is damaged
    KST_READ_ONLY_ERRORS = 130, // "Excess Read Only Errors"
    KST_LOCK_FAILED = 210,      // "Can not lock file"
    KST_BAD_VERSION = 300,      // "Incorrect KST Version"
    STATUS_PATH_TOO_LONG = 340, // a pathname that cannot be stored
    KST_FILE_FULL = 350,        // a record that would pass the file's largest address
};

// The numbers ZERROR takes: the kind of trouble it reports.
enum KstErrorReport : std::int32_t {
    ZERROR_NOT_OPEN = 5,    // the table is not an open file's (KST_BAD_ADDRESS or KST_BAD_VERSION)
    ZERROR_DAMAGED = 11,    // KST_DAMAGED
    ZERROR_BAD_TABLE = 100, // KST_BAD_TABLE
};

// Opening, creating and closing.
void ZOPEN(std::int32_t* ifltab, std::string_view cname, std::int32_t& istat);
// Writes out what is pending and closes; 0, or KST_WRITE_ERROR when records of the file did
// not reach the disk (the write-out failed now or earlier since the open).
std::int32_t ZCLOSE(std::int32_t* ifltab);
void ZFNAME(std::string_view cname, std::string& cfull, std::int32_t& nfull, bool& exists);
void ZRDPRM(std::int32_t* ifltab, std::int32_t save);

// Settings and inquiries. Text answers are returned unpadded; an answer that a keyword does
// not give leaves the argument as it was.
void ZSET(std::string_view cflag, std::string_view cstr, std::int32_t number);
void ZINQIR(std::int32_t* ifltab, std::string_view cflag, std::string& calpha,
            std::int32_t& number);

// Look-up. ZCHECK folds the pathname (its first npath characters) in place.
void ZHASH(std::string_view cpath, std::int32_t npath, std::int32_t hashSize,
           std::int32_t& hashCode);
void ZCHECK(std::int32_t* ifltab, std::string& cpath, std::int32_t npath, std::int32_t& nhead,
            std::int32_t& ndata, std::int32_t& lfound);
void ZNWBIN(std::int32_t* ifltab);
void ZFSIZE(std::int32_t* ifltab);

// Record buffers and physical transfers. ZGTREC and ZPTREC return true on success.
bool ZGTREC(std::int32_t* ifltab, std::int32_t* words, std::int32_t count, std::int32_t address,
            std::int32_t save);
bool ZPTREC(std::int32_t* ifltab, std::int32_t* words, std::int32_t count, std::int32_t address,
            std::int32_t save);
void ZBDUMP(std::int32_t* ifltab, std::int32_t firstToFree);
void ZRREC(std::int32_t handle, std::int32_t record, std::int32_t* words, std::int32_t count,
           std::int32_t swap, std::int32_t& status, std::int32_t& status2);
void ZWREC(std::int32_t handle, std::int32_t record, const std::int32_t* words,
           std::int32_t count, std::int32_t swap, std::int32_t& status, std::int32_t& status2);
void ZGETAD(std::int32_t& address, std::int32_t record, std::int32_t word);
void ZGETRW(std::int32_t address, std::int32_t& record, std::int32_t& word);
void ZSWAP(std::int32_t in, std::int32_t& out);

// Multi-user access.
void ZMULTU(std::int32_t* ifltab, bool lock, bool flush);
void ZCKMUL(std::int32_t* ifltab);
void WAITS(float seconds);

// Errors and dumps.
void ZERROR(std::int32_t* ifltab, std::int32_t number, std::string_view routine,
            std::int32_t value, std::string_view pathGiven, std::string_view pathRead);
void ZABORT(std::int32_t* ifltab, std::int32_t code, std::string_view routine,
            std::int32_t value, std::string_view text);
void ZDEBUG(std::int32_t unit, const std::int32_t* words, std::int32_t firstAddress,
            std::int32_t count);

// The library's message file on unit 10; status 0 on success.
void openKstOutput(std::string_view name, std::int32_t& status);
void closeKstOutput();

// Handle-level operations of the store (statuses as the file layer gives them).
void openf(std::string_view name, std::int32_t mode, std::int32_t& handle, std::int32_t& status);
void closf(std::int32_t handle, std::int32_t& status);
void filesize(std::int32_t handle, std::int64_t& size);
void flushf(std::int32_t handle, std::int32_t& status);
void lockkst(std::int32_t handle, std::int32_t operation, std::int64_t position,
             std::int64_t count, std::int32_t& status);

// Three-letter name of a data-type code ("UND" when not in the list).
std::string dataTypeName(std::int32_t code);

} // namespace qor::kst
