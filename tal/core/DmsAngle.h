// DmsAngle: a latitude or longitude in degrees, minutes and seconds.
#pragma once

#include "tal/core/MissingValue.h"

#include <climits>

namespace tal {

// A part equal to INT_MIN is undefined; the angle is defined when all three parts are. The sign
// is kept apart from the parts so that an angle between -1 and 0 degrees stays negative.
class DmsAngle {
public:
    static constexpr int kUndefinedPart = INT_MIN;

    DmsAngle() = default;
    DmsAngle(const DmsAngle &other) { copyFrom(other); }
    ~DmsAngle() = default;

    void copyFrom(const DmsAngle &other);
    // -1 and no change when minutes or seconds are negative; a negative degree count makes the
    // angle negative.
    int set(int degrees, int minutes, int seconds);
    // Packed dddmmss: d*10000 + m*100 + s, the negative angle as the negation of its size.
    void setPacked(int packed);

    double degrees() const;
    int packed() const;
    double update();
    int normalize();
    int isDefined() const;
    double radians() const { return radians_; }
    bool isNegative() const { return negative_; }
    int degreesPart() const { return degrees_; }
    int minutesPart() const { return minutes_; }
    int secondsPart() const { return seconds_; }

    int operator!=(const DmsAngle &other) const;
    DmsAngle &operator=(const DmsAngle &other);

private:
    // Magnitudes: degrees_ carries the sign only when it is not 0; negative_ always does.
    int degrees_ = kUndefinedPart;
    int minutes_ = kUndefinedPart;
    int seconds_ = kUndefinedPart;
    bool negative_ = false;
    double radians_ = kMissingValue;
};

} // namespace tal
