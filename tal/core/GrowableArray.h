// Arrays of values that answer any index: an index up to 999 past the end grows the array,
// any other index gets a spare unset value that the array owns.
#pragma once

#include <deque>
#include <new>

namespace tal {

template <class T> class GrowableArray {
public:
    GrowableArray() = default;
    explicit GrowableArray(int count) {
        if (count > 0)
            items_.resize(static_cast<std::size_t>(count));
    }
    virtual ~GrowableArray() = default;

    T &at(int index) {
        const int n = count();
        if (index >= 0 && index < n)
            return items_[static_cast<std::size_t>(index)];
        if (index >= n && static_cast<long long>(index) < static_cast<long long>(n) + 1000) {
            try {
                // Appending to the deque leaves every earlier item (and references to it) in
                // place.
                items_.resize(static_cast<std::size_t>(index) + 1);
                return items_[static_cast<std::size_t>(index)];
            } catch (const std::bad_alloc &) {
            }
        }
        spare_ = T{};
        return spare_;
    }
    int count() const { return static_cast<int>(items_.size()); }

    // Count unset items; -1 (and an empty array) for a count of 0 or less or no memory.
    int setSize(int count) {
        items_.clear();
        if (count <= 0)
            return -1;
        try {
            items_.resize(static_cast<std::size_t>(count));
        } catch (const std::bad_alloc &) {
            items_.clear();
            return -1;
        }
        return 0;
    }

    // New unset items for the count, item k taking old item first + k where there is one.
    int resize(int count, int first) {
        if (count <= 0) {
            items_.clear();
            return -1;
        }
        std::deque<T> fresh;
        try {
            fresh.resize(static_cast<std::size_t>(count));
        } catch (const std::bad_alloc &) {
            return -1;
        }
        const int n = this->count();
        first = first < 0 ? 0 : (first > n ? n : first);
        for (int k = 0; k < count && k < n - first; ++k)
            fresh[static_cast<std::size_t>(k)] = items_[static_cast<std::size_t>(first + k)];
        items_.swap(fresh);
        return 0;
    }

protected:
    std::deque<T> items_;

private:
    T spare_;
};

} // namespace tal
