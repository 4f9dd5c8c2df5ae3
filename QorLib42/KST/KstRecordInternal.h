// Helpers shared by the record writer, reader and deleter.
#pragma once

#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::kst::detail {

// The pathname as a look-up stores it: upper case, control characters as "?".
std::string foldPath(std::string_view path);

// A pathname is long beyond 80 characters or, starting with "/", with a part beyond 32.
bool isLongPath(std::string_view path);

using gen::lastNonBlank;

// Reads the information block of the record at address into the current block and checks that
// it carries the pathname; false (nothing reported) when it does not or the read failed. On a
// mismatch pathRead (when given) gets the pathname the block carries.
bool readInfoBlock(std::int32_t *ifltab, std::int32_t address, std::string_view foldedPath,
                   std::string *pathRead = nullptr);

// Word n + k of the current information block.
std::int32_t &infoWord(int k);

// Clears the values that a record write uses once.
void clearPendingWriteValues();

} // namespace qor::kst::detail
