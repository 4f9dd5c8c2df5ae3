// Numbered units and formatted I/O: format texts such as (T5,'Unit:',I4,/,A), text files
// bound to small unit numbers, direct-access files of fixed-length records, internal texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plat::units {

// One value of a formatted transfer. I and Z take int64, F/E/G take double, A takes string,
// L takes bool. On a read the caller seeds each value with the wanted type.
using FmtValue = std::variant<std::int64_t, double, std::string, bool>;

// A format text that cannot be interpreted, or a value of the wrong type for its edit
// descriptor. Thrown only by format(); the status-returning calls report kFormatError.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Status values of the unit calls: 0 success, kEndOfFile at the end of a sequential file,
// a positive operating-system error number (errno) when the system refused, or one of these.
inline constexpr int kEndOfFile = -1;
inline constexpr int kBadUnit = 1001;        // unit number out of range or reserved
inline constexpr int kNotConnected = 1002;   // no file is open on the unit
inline constexpr int kShareConflict = 1003;  // another opener denies what this open asks
inline constexpr int kConversion = 1004;     // a field of a read does not hold its type
inline constexpr int kFormatError = 1005;    // the format text cannot be interpreted
inline constexpr int kRecordOverflow = 1006; // output longer than the record or text allows
inline constexpr int kWrongAccess = 1007;    // sequential call on a direct unit or the reverse
inline constexpr int kFileExists = 1008;     // status New on an existing file
inline constexpr int kNoSuchFile = 1009;     // status Old on a missing file
inline constexpr int kBadRecord = 1010;      // direct-access record number below 1 or absent

// Formats the values; returns the records, each ended by '\n'.
// Throws FormatError on a malformed format or a value of the wrong type.
std::string format(std::string_view fmt, const std::vector<FmtValue> &values);

// Formatted write to a numbered unit; unit 6 is standard output.
void write(int unit, std::string_view fmt, const std::vector<FmtValue> &values);

// Formatted write that reports its status (0, kNotConnected, kFormatError, errno...).
int writeFormatted(int unit, std::string_view fmt, const std::vector<FmtValue> &values);

// Formatted read of one (or more) records from an internal text; fills values in order.
// Returns 0, or a non-zero status on a conversion error.
int readText(std::string_view text, std::string_view fmt, std::vector<FmtValue> &values);

// Internal write into a text of fixed length: the record is blank-padded to length.
// Returns 0, or kRecordOverflow when the output needs more than one record or more than
// length characters (text then holds what fitted), or kFormatError.
int writeText(std::string &text, std::size_t length, std::string_view fmt,
              const std::vector<FmtValue> &values);

// Sequential text files and direct-access files of fixed-length records on unit numbers.
enum class OpenStatus { Old, New, Unknown };
enum class Share { DenyNone, DenyWrite };
enum class Access { Sequential, Direct };

struct OpenOptions {
    OpenStatus status = OpenStatus::Unknown;
    Share share = Share::DenyNone;
    Access access = Access::Sequential;
    std::size_t recordLength = 0; // characters per record; Direct access only
};

// Unit numbers run from 1 to kMaxUnit; unit 6 is standard output and cannot be reopened.
inline constexpr int kMaxUnit = 999;
inline constexpr int kStdoutUnit = 6;

// Opens the file on the unit. A unit already open is closed first (keeping its file).
// A sequential file is positioned at its start. DenyWrite fails with kShareConflict while
// another DenyWrite opener holds the file, in this process or another.
int open(int unit, const std::string &name, const OpenOptions &options = {});

// Closes the unit, keeping the file or deleting it. Closing an unopened unit is no error.
int close(int unit, bool deleteFile = false);

// True when a file is open on the unit (unit 6 always is).
bool isOpen(int unit);

// The name the unit was opened with; 0, or kNotConnected (name left empty).
int inquireName(int unit, std::string &name);

// Sequential text: reads the next line without its line end; kEndOfFile at the end.
int readLine(int unit, std::string &line);
// Writes one line and its line end.
int writeLine(int unit, std::string_view line);
// Formatted read of the next record(s) of a sequential unit.
int read(int unit, std::string_view fmt, std::vector<FmtValue> &values);

// Back to the start of a sequential file.
int rewind(int unit);
// Marks the end of the file at the current position (everything after it is cut off).
int endFile(int unit);
// Writes what is buffered out to the file.
int flush(int unit);

// Direct access, records numbered from 1. A read of a record beyond the end gives kBadRecord.
// A written record is blank-padded to the record length; a longer one gives kRecordOverflow.
int readRecord(int unit, std::int64_t record, std::string &text);
int writeRecord(int unit, std::int64_t record, std::string_view text);

} // namespace plat::units
