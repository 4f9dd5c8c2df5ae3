// DmsAngle: packing, normalising and the decimal and radian forms of an angle.
#include "tal/core/DmsAngle.h"

#include <cstdint>
#include <cstdlib>

namespace tal {

// Copies the parts and the sign; update() then normalises them and recomputes the radians instead
// of copying them.
void DmsAngle::copyFrom(const DmsAngle &other) {
    degrees_ = other.degrees_;
    minutes_ = other.minutes_;
    seconds_ = other.seconds_;
    negative_ = other.negative_;
    update();
}

int DmsAngle::set(int degrees, int minutes, int seconds) {
    // Negative minutes or seconds are refused with -1 and leave the angle unchanged. The sign
    // comes from the degrees, so a negative angle under one degree cannot be set here.
    if (minutes < 0 || seconds < 0)
        return -1;
    degrees_ = degrees;
    minutes_ = minutes;
    seconds_ = seconds;
    negative_ = degrees < 0 && degrees != kUndefinedPart;
    update();
    return 0;
}

void DmsAngle::setPacked(int packed) {
    // -1234530 unpacks as -123 degrees, 45 minutes and 30 seconds. The sign is kept apart, so
    // -3000 gives 0 degrees, 30 minutes and a negative angle.
    const std::int64_t n = packed;
    const std::int64_t size = n < 0 ? -n : n;
    degrees_ = static_cast<int>(n / 10000);
    minutes_ = static_cast<int>((size % 10000) / 100);
    seconds_ = static_cast<int>(size % 100);
    negative_ = n < 0;
    update();
}

int DmsAngle::isDefined() const {
    return degrees_ != kUndefinedPart && minutes_ != kUndefinedPart && seconds_ != kUndefinedPart
               ? 1
               : 0;
}

double DmsAngle::degrees() const {
    if (!isDefined())
        return kMissingValue;
    // The size is built from the absolute degrees and signed by negative_: 12°30'36" gives 12.51,
    // and the -3000 angle gives -0.5.
    const double whole = std::abs(static_cast<double>(degrees_));
    const double size = whole + minutes_ / 60.0 + seconds_ / 3600.0;
    return negative_ ? -size : size;
}

int DmsAngle::packed() const {
    if (!isDefined())
        return kUndefinedPart;
    const std::int64_t d = degrees_ < 0 ? -static_cast<std::int64_t>(degrees_) : degrees_;
    const std::int64_t size = d * 10000 + static_cast<std::int64_t>(minutes_) * 100 + seconds_;
    const std::int64_t n = negative_ ? -size : size;
    // A result outside the int range, INT_MIN included, answers kUndefinedPart.
    if (n <= INT_MIN || n > INT_MAX)
        return kUndefinedPart;
    return static_cast<int>(n);
}

int DmsAngle::normalize() {
    if (!isDefined())
        return -1;
    std::int64_t d = degrees_ < 0 ? -static_cast<std::int64_t>(degrees_) : degrees_;
    std::int64_t m = minutes_;
    std::int64_t s = seconds_;
    // Seconds carry into minutes and minutes into degrees, so -10°70'75" becomes -11°11'15".
    m += s / 60;
    s %= 60;
    d += m / 60;
    m %= 60;
    // Carries go away from zero; a count beyond the int range leaves the angle undefined.
    if (d >= INT_MAX) {
        degrees_ = kUndefinedPart;
        return -1;
    }
    degrees_ = static_cast<int>(negative_ ? -d : d);
    minutes_ = static_cast<int>(m);
    seconds_ = static_cast<int>(s);
    return 0;
}

double DmsAngle::update() {
    normalize();
    // The radians are read after normalising, because an overflow there leaves the angle
    // undefined; the factor is pi over 180.
    radians_ = isDefined() ? degrees() * 0.017453292519943295 : kMissingValue;
    return radians_;
}

int DmsAngle::operator!=(const DmsAngle &other) const {
    if (this == &other)
        return 0;
    // Compares the parts and the sign but not the radians, and answers 0 when they are equal.
    return degrees_ == other.degrees_ && minutes_ == other.minutes_ && seconds_ == other.seconds_ &&
                   negative_ == other.negative_
               ? 0
               : 1;
}

// Unlike copyFrom, this copies the radians as stored and does not normalise.
DmsAngle &DmsAngle::operator=(const DmsAngle &other) {
    if (this != &other) {
        degrees_ = other.degrees_;
        minutes_ = other.minutes_;
        seconds_ = other.seconds_;
        negative_ = other.negative_;
        radians_ = other.radians_;
    }
    return *this;
}

} // namespace tal
