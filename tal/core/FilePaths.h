// File names and paths: a file name made safe, and splitting and joining directories and names.
#pragma once

#include <string>

namespace tal {

// name + extension, every character other than letters, digits, "_", "+" and "." made "_".
std::string makeFileName(const std::string &name, const char *extension);

// Splits at the later of the last "\" and the last "/"; the directory keeps the separator.
void splitPath(const std::string &path, std::string &directory, std::string &name);
// A name from the root or with a drive letter is returned alone; otherwise the two are joined
// with the directory's own separator ("\" for C:\p, "/" for this platform's paths).
std::string joinPath(const std::string &directory, const std::string &name);

} // namespace tal
