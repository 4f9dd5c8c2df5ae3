// RingBuffer: the lag ring with linear interpolation and its state-file round trip.
#include "tal/core/RingBuffer.h"

#include "tal/core/MissingValue.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

namespace tal {

namespace {

// The whole token must be a base-10 integer: errno catches values beyond long long, and a trailing
// character such as "12x" fails the read.
bool readInteger(const std::string &token, long long &out) {
    if (token.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    out = std::strtoll(token.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// Like readInteger, but it also refuses "inf" and "nan", so only finite numbers reach the saved
// state.
bool readNumber(const std::string &token, double &out) {
    if (token.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    out = std::strtod(token.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

} // namespace

int RingBuffer::setLag(int lag, int interval) {
    if (interval <= 0 || lag < 0)
        return -1;
    // There is one slot per whole step of lag, plus two for the pair that is interpolated. Lag 90
    // with interval 60 gives 3 slots and remainder 30. Lag INT_MAX with interval 1 would need
    // INT_MAX + 1 slots and is refused.
    const long long size = static_cast<long long>(lag / interval) + 2;
    if (size > INT_MAX)
        return -1;
    try {
        slots_.assign(static_cast<std::size_t>(size), 0.0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    interval_ = interval;
    older_ = 0;
    newer_ = 1;
    write_ = static_cast<int>(size) - 1;
    remainder_ = lag % interval;
    return 0;
}

// Saved values beyond the slot count are dropped. setLag leaves older_ at 0, so slot 0 is the
// oldest, the order writeState wrote.
int RingBuffer::setInitialValues(int &fromSavedState) {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        slots_[i] = fromSavedState && i < saved_.size() ? saved_[i] : 0.0;
    return 0;
}

void RingBuffer::fill(double value) {
    if (value == kMissingValue)
        return;
    for (double &slot : slots_)
        slot = value;
}

double RingBuffer::push(double value) {
    // Without slots there is no lag to apply.
    if (slots_.empty() || interval_ <= 0)
        return value;
    const int size = this->size();
    // older_ ends one slot past write_ and newer_ two past, holding the values lag/interval + 1
    // and lag/interval steps back. With 3 slots and remainder 30 of 60, the result lies halfway
    // between the values two steps and one step back, which is 90 units. Lag 0 returns the value
    // just pushed.
    older_ = (older_ + 1) % size;
    newer_ = (newer_ + 1) % size;
    write_ = (write_ + 1) % size;
    slots_[static_cast<std::size_t>(write_)] = value;
    const double a = slots_[static_cast<std::size_t>(older_)];
    const double b = slots_[static_cast<std::size_t>(newer_)];
    const double lagged =
        a + (b - a) * static_cast<double>(interval_ - remainder_) / static_cast<double>(interval_);
    return lagged < 0.0 ? 0.0 : lagged;
}

double RingBuffer::current() const {
    if (slots_.empty())
        return 0.0;
    return slots_[static_cast<std::size_t>(write_)];
}

void RingBuffer::writeState(std::ostream &out) const {
    const int size = this->size();
    // Starts at older_, the oldest value, and goes once round the ring.
    out << ' ' << size;
    for (int k = 0; k < size; ++k)
        out << ' ' << slots_[static_cast<std::size_t>((older_ + k) % size)];
}

int RingBuffer::readState(std::istream &tokens) {
    std::string token;
    long long count = 0;
    // The count must fit an int, the most slots a ring can have.
    if (!(tokens >> token) || !readInteger(token, count) || count < 0 || count > INT_MAX)
        return -1;
    // The numbers are read one by one, so a count larger than the line allocates nothing.
    std::vector<double> values;
    for (long long k = 0; k < count; ++k) {
        double v = 0.0;
        if (!(tokens >> token) || !readNumber(token, v))
            return -1;
        values.push_back(v);
    }
    // Reached only when every number has been read, so a failed read leaves saved_ as it was.
    saved_.swap(values);
    return 0;
}

} // namespace tal
