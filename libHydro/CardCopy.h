// Copy of card-image input files into the numbered fixed-slot layout that the importer reads.
#pragma once

#include <cstdint>
#include <string_view>

namespace hydro {

// Status of copyin: the copy is complete (an end record was written), the input ended before
// any end record, the input or the output could not be opened.
inline constexpr int32_t kCopyDone = 0;
inline constexpr int32_t kCopyNoEnd = -1;
inline constexpr int32_t kCopyNoInput = -2;
inline constexpr int32_t kCopyNoOutput = -3;

// Rewrites the card file inputFile into outputFile: every record in 8-column slots, ten to a
// line, each line numbered and tagged with the identifier of the record that follows it (or
// its own on the record's earlier lines), and a last line tagged "ZZ". Both file names are
// taken without their trailing blanks.
void copyin(std::string_view inputFile, std::string_view outputFile, int32_t& status);

} // namespace hydro

extern "C" void copyin_(const char* inputFile, const char* outputFile, int32_t* status,
                        int32_t inputLength, int32_t outputLength);
