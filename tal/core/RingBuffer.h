// RingBuffer: delays a series by a lag that need not be a whole number of time steps.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

namespace tal {

class RingBuffer {
public:
    RingBuffer() = default;
    RingBuffer(const RingBuffer &) = default;
    RingBuffer &operator=(const RingBuffer &) = default;
    ~RingBuffer() = default;

    // Lag and interval in the same time unit. Returns 0, or -1 (buffer unchanged) for an interval
    // that is not above 0 or a negative lag.
    int setLag(int lag, int interval);
    // flag set: the saved values fill the slots from slot 0, the rest 0; clear: every slot 0.
    int setInitialValues(int &fromSavedState);
    // Every slot takes the value; the missing value changes nothing.
    void fill(double value);
    // Stores the value and returns the series read off lag time units earlier (never below 0).
    double push(double value);
    double current() const;

    int size() const { return static_cast<int>(slots_.size()); }
    int savedCount() const { return static_cast<int>(saved_.size()); }

    // " size" and then " value" per slot, oldest first; no line end.
    void writeState(std::ostream &out) const;
    // Reads the count and that many numbers from the tokens of one state line. Returns 0, or -1
    // for a count or a number that does not read, or too few numbers; the saved values are then
    // left as they were.
    int readState(std::istream &tokens);

private:
    int remainder_ = 0;
    int interval_ = 0;
    std::vector<double> slots_;
    int older_ = 0;
    int newer_ = 0;
    int write_ = 0;
    std::vector<double> saved_;
};

} // namespace tal
