// Line sort of catalogue files: whole-line and keyed ordering, merging and order checks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace qor::kst {

// Runs the sort with an argument list in the usual option form (argument 0 is not read).
// Returns 0 on success, the number of inputs out of order for -c, or -1 after an error whose
// message has been written on err. It never ends the process and installs no signal handler;
// its temporary files are created exclusively and removed before it returns. "-" names the
// in stream as an input and the out stream as the output.
int sortMain(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
             std::ostream &err);
// The same on the process's standard streams.
int sortMain(int argc, const char *const *argv);

// Sorts the lines of one file into another, with no options. The names are taken as file
// names even when they begin with "-" or "+". status: 0, or -1 after an error (reported on
// the standard error stream).
void sortFileByKeys(std::string_view input, std::string_view output, std::int32_t &status);
// The same for zero-terminated names.
void sortfilesfort(const char *input, const char *output, std::int32_t &status);

// Size in bytes of the named file; size -1 and a non-zero status when there is no such file.
void filesizen(std::string_view name, std::int64_t &size, std::int32_t &status);

} // namespace qor::kst
