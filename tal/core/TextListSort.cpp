// Sorting and swapping the items of a list of texts.
#include "tal/core/TextListSort.h"

#include <algorithm>

namespace tal {

// Positions are checked against the list before swapping. The sort only calls this with positions
// inside its clamped range.
int swapListItems(std::vector<std::string> &list, int first, int second) {
    const int n = static_cast<int>(list.size());
    if (first < 0 || second < 0 || first >= n || second >= n)
        return -1;
    std::swap(list[static_cast<std::size_t>(first)], list[static_cast<std::size_t>(second)]);
    return 0;
}

namespace {

// lo is clamped to 0 and hi to the last item, so bounds outside the list sort only the overlap. A
// range of zero or one item returns 0 at once.
int sortTextList(std::vector<std::string> &list, int lo, int hi, bool ascending) {
    const int n = static_cast<int>(list.size());
    lo = std::max(lo, 0);
    hi = std::min(hi, n - 1);
    if (lo >= hi)
        return 0;
    auto before = [&](int a, const std::string &pivot) {
        const std::string &t = list[static_cast<std::size_t>(a)];
        return ascending ? t < pivot : t > pivot;
    };
    auto after = [&](int a, const std::string &pivot) {
        const std::string &t = list[static_cast<std::size_t>(a)];
        return ascending ? t > pivot : t < pivot;
    };
    // The pivot is the last item of the range, copied because the swaps below move whatever sits
    // at hi.
    const std::string pivot = list[static_cast<std::size_t>(hi)];
    // Each scan step moves before it tests, so i starts one past its first test and j one before.
    // j then stops at the first item not sorting before the pivot, and i at the first not sorting
    // after it.
    int i = hi;
    int j = lo - 1;
    for (;;) {
        ++j;
        while (j < hi && before(j, pivot))
            ++j;
        --i;
        while (i > lo && after(i, pivot))
            --i;
        if (j >= i)
            break;
        swapListItems(list, j, i);
    }
    // The pivot goes to j, between the two parts. Recursion skips j, since that position is final.
    swapListItems(list, j, hi);
    sortTextList(list, lo, j - 1, ascending);
    sortTextList(list, j + 1, hi, ascending);
    return 0;
}

} // namespace

int sortTextListAscending(std::vector<std::string> &list, int lo, int hi) {
    return sortTextList(list, lo, hi, true);
}

int sortTextListDescending(std::vector<std::string> &list, int lo, int hi) {
    return sortTextList(list, lo, hi, false);
}

} // namespace tal
