// The parsed form of a format text, shared by the writer and the reader of formatted records.
#pragma once

#include "platform/units/Units.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::units::detail {

enum class ItemKind {
    Literal,  // quoted text (output only)
    Slash,    // end of record
    Colon,    // stop when no values remain
    Tab,      // Tn: to column n
    TabLeft,  // TLn
    TabRight, // TRn and nX
    Data,     // an edit descriptor that takes a value
    Group,    // parenthesised items with a repeat count
    Scale,    // kP: scale factor of the F and E descriptors that follow
};

struct Item {
    ItemKind kind = ItemKind::Literal;
    int repeat = 1;          // Data, Group and Slash
    std::string text;        // Literal
    int count = 0;           // Tab, TabLeft, TabRight; the factor k of Scale
    char code = 0;           // Data: 'A', 'I', 'F', 'E' or 'L'
    int width = -1;          // Data: -1 when none was given (A only)
    int digits = -1;         // Data: d of Fw.d and Ew.d, m of Iw.m; -1 when none
    std::vector<Item> items; // Group
};

struct Format {
    std::vector<Item> items; // the top level
    // Index in items of the group that the format reverts to when values remain at its end:
    // the last top-level group, or -1 for the whole format.
    int reversion = -1;
    bool hasData = false;
};

// Parses "(...)"; throws FormatError with the reason.
Format parseFormat(std::string_view text);

// The parsed form of a format text, parsed once and kept for the texts that come again (the
// formats of a program's messages are few and used over and over). Valid until the next call
// on this thread; throws FormatError as parseFormat does.
const Format &cachedFormat(std::string_view text);

// Formats the values into records, each ended by '\n'. Throws FormatError when a value does
// not suit its edit descriptor or the format would loop without taking a value.
std::string writeRecords(const Format &format, const std::vector<FmtValue> &values);

// Hands out the next record of a read: 0, kEndOfFile, or an error status.
using RecordSource = std::function<int(std::string &)>;

// Reads the values from the records that next hands out; 0 or a status of Units.h.
int readRecords(const Format &format, const RecordSource &next, std::vector<FmtValue> &values);

} // namespace plat::units::detail
