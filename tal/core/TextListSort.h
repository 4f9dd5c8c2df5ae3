// Sorting and swapping the items of a list of texts.
#pragma once

#include <string>
#include <vector>

namespace tal {

// Quicksorts positions lo to hi of a list of texts by exact comparison. Result 0.
int sortTextListAscending(std::vector<std::string> &list, int lo, int hi);
int sortTextListDescending(std::vector<std::string> &list, int lo, int hi);
// 0, or -1 when a position is outside the list.
int swapListItems(std::vector<std::string> &list, int first, int second);

} // namespace tal
