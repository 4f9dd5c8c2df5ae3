// Text operations over std::string: comparison with and without case, search, trimming,
// case folding, splitting and tokenising, and reading a line from a stream.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace plat::text {

// Case folding of ASCII letters; other bytes pass unchanged (no locale is consulted).
char toUpper(char c);
char toLower(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// Negative, zero or positive like strcmp, on bytes as unsigned; the second folds ASCII case.
int compare(std::string_view a, std::string_view b);
int compareNoCase(std::string_view a, std::string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);

bool contains(std::string_view s, std::string_view part);
bool containsNoCase(std::string_view s, std::string_view part);
bool startsWith(std::string_view s, std::string_view prefix);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
// Position of part in s at or after from, folding case; npos when absent.
std::size_t findNoCase(std::string_view s, std::string_view part, std::size_t from = 0);

// Blank here means space, tab, carriage return, line feed, form feed or vertical tab.
bool isBlank(char c);
bool isAllBlank(std::string_view s);
std::string trim(std::string_view s);         // both ends
std::string trimLeading(std::string_view s);  // start only
std::string trimTrailing(std::string_view s); // end only
// Strips only the given character (a fixed-length field's padding, say) from both ends, or
// from one end.
std::string strip(std::string_view s, char c);
std::string stripLeading(std::string_view s, char c);
std::string stripTrailing(std::string_view s, char c);
// stripTrailing without a copy: the part of s before its trailing run of c.
std::string_view stripTrailingView(std::string_view s, char c);
// Removes every blank, wherever it stands.
std::string removeBlanks(std::string_view s);
// Removes every occurrence of one character.
std::string removeAll(std::string_view s, char c);

// Replaces every occurrence of from (not empty) with to.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

// Pads with blanks or cuts to exactly length characters (a fixed-length text field).
std::string fitToLength(std::string_view s, std::size_t length);

// Splits at every separator: "a,,b" gives "a", "", "b"; an empty text gives one empty piece.
std::vector<std::string> split(std::string_view s, char separator);
// Tokens separated by runs of any of the delimiter characters; empty tokens are dropped.
std::vector<std::string> tokenize(std::string_view s, std::string_view delimiters = " \t\r\n");

// Reads the next line into line, without its line end; a "\r\n" end loses the '\r' too.
// False at the end of the stream when nothing was read (a last line without an end counts).
bool readLine(std::istream &in, std::string &line);

} // namespace plat::text
