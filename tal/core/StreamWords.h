// Stream helpers: the field width that limits the next word, and reading one word.
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace tal {

// Sets the field width of a stream, which limits the length of the next word read from it.
std::istream &setStreamWidth(std::istream &stream, int width);
std::ostream &setStreamWidth(std::ostream &stream, int width);

// The next word of a stream (at most 1023 characters).
std::string streamToString(std::istream &stream);

} // namespace tal
