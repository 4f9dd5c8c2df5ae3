// Modified Clark: the transform's parameters and the grid cells' reservoir and lag.
#include "tal/methods/ModClarkTransform.h"

#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace tal {

ModClarkTransform::ModClarkTransform(MethodOwner &owner) : ClarkTransform(owner) {}

ModClarkTransform::ModClarkTransform(const ClarkTransform &other, MethodOwner &owner)
    : ClarkTransform(other, owner) {}

std::unique_ptr<TransformMethod> ModClarkTransform::clone(MethodOwner &owner) const {
    return std::make_unique<ModClarkTransform>(*this, owner);
}

// Only a Clark or modified Clark source is accepted; any other source answers its own type code
// and nothing changes. Both sources derive from ClarkTransform, which makes the cast valid. Tc and
// R go through the text setters, so each one follows the setter rules, changed() included.
int ModClarkTransform::copyParameters(const TransformMethod &other) {
    if (other.type() != kCode && other.type() != ClarkTransform::kCode)
        return other.type();
    const auto &source = static_cast<const ClarkTransform &>(other);
    setTimeOfConcentration(source.timeOfConcentration().text());
    setStorageCoefficient(source.storageCoefficient().text());
    return 0;
}

// Any number of bad lengths posts a single error, and a largest length not above 0 posts another.
// An empty list answers 1. For {0, 2.5, -1}: -1 is bad and the largest is 2.5, so the answer is 1.
int ModClarkTransform::validateTravelLengths(const std::vector<double> &travelLengths) const {
    const std::string name = owner_->ownerName();
    double largest = 0.0;
    bool bad = false;
    for (double length : travelLengths) {
        // The negated comparison also catches NaN, which the plain check length < 0 would let
        // through.
        if (length == kMissingValue || !(length >= 0.0) || !std::isfinite(length))
            bad = true;
        else if (length > largest)
            largest = length;
    }
    int errors = 0;
    if (bad) {
        postMessage1("Invalid grid cell travel length for subbasin %s", name, kSeverityError,
                     kMessageList);
        ++errors;
    }
    if (!(largest > 0.0)) {
        postMessage1("No grid cell with a travel length above 0 for subbasin %s", name,
                     kSeverityError, kMessageList);
        ++errors;
    }
    return errors;
}

int ModClarkCell::setup(const ModClarkTransform &transform, double travelLength,
                        double largestLength, double areaKm2, int intervalMinutes) {
    const ParameterValue &tc = transform.timeOfConcentration();
    const ParameterValue &r = transform.storageCoefficient();
    const double tcHours = tc.isDefined() ? tc.value() : kMissingValue;
    const double rHours = r.isDefined() ? r.value() : kMissingValue;
    // Guard every division and the conversion to whole minutes: an unset Tc or a largest
    // travel length of 0 would make the travel time infinite.
    if (!(tcHours > 0.0) || !(rHours > 0.0) || !(largestLength > 0.0) ||
        !(travelLength >= 0.0) || travelLength > largestLength || intervalMinutes <= 0 ||
        !std::isfinite(tcHours) || !std::isfinite(largestLength)) {
        // Every member is still unchanged at this point, so a failed setup leaves the cell as it
        // was.
        postMessage1("Cannot set up the modified Clark grid cells of subbasin %s",
                     transform.owner().ownerName(), kSeverityError, kMessageList);
        return -1;
    }
    tc_ = tcHours;
    r_ = rHours;
    // The cell's travel time in hours is its length over the speed largest/Tc, converted to
    // minutes, and the + 0.5 rounds to the nearest minute when truncated. For Tc 4 h, largest 20
    // km and cell 7 km: 7 / 5 = 1.4 h, 84 min + 0.5 = 84.5, so the travel time is 84.
    const double minutes = travelLength / (largestLength / tc_) * 60.0 + 0.5;
    // This is checked before the cast, because converting a double beyond the int range is
    // undefined. The negated comparison also rejects NaN.
    if (!(minutes < static_cast<double>(std::numeric_limits<int>::max()))) {
        postMessage1("Cannot set up the modified Clark grid cells of subbasin %s",
                     transform.owner().ownerName(), kSeverityError, kMessageList);
        return -1;
    }
    travelTime_ = static_cast<int>(minutes);
    const double dh = intervalMinutes / 60.0;
    // The routing coefficient 2Δt/(Δt+2R) uses Δt and R in hours. With a 60 min interval and R 3 h
    // it is 2 / 7 ≈ 0.286.
    coefficient_ = 2.0 * dh / (dh + 2.0 * r_);
    area_ = areaKm2;
    interval_ = intervalMinutes;
    return buffer_.setLag(travelTime_, interval_) < 0 ? -1 : 0;
}

double ModClarkCell::step(double excessMm) {
    // Depth over area gives volume: 1 mm over 1 km² is 1000 m³. Per minute this becomes m³/s
    // through 1000/60 ≈ 16.667. Example: 10 mm in 60 min over 1 km² gives 2.78 m³/s.
    const double inflow = excessMm / interval_ * area_ * 16.667;
    // This is the linear reservoir: it blends the buffer's current value with the inflow by the
    // coefficient. The outflow then enters the lag buffer, and the step answers what push gives
    // back.
    const double outflow = (1.0 - coefficient_) * buffer_.current() + coefficient_ * inflow;
    return buffer_.push(outflow);
}

int ModClarkCell::initialise(int &useSavedState) { return buffer_.setInitialValues(useSavedState); }

double ModClarkCell::currentFlow() const {
    // With fewer than two slots, or no successful setup (interval 0), there is nothing to
    // interpolate, so the answer is 0.
    if (buffer_.size() < 2 || interval_ <= 0)
        return 0.0;
    // The state line lists the slots from the older read slot: its first two are a and b.
    std::ostringstream os;
    // The values go through the buffer's own state text, written with max_digits10 so they parse
    // back to the same doubles.
    os.precision(std::numeric_limits<double>::max_digits10);
    buffer_.writeState(os);
    std::istringstream in(os.str());
    int count = 0;
    double a = 0.0, b = 0.0;
    in >> count >> a >> b;
    // Interpolation between the first two slots uses the part of an interval that the travel time
    // overruns. For travel 84 and interval 60 the remainder is 24, so flow = a + (b − a) × 36/60.
    const int remainder = travelTime_ % interval_;
    const double flow = a + (b - a) * (interval_ - remainder) / static_cast<double>(interval_);
    return flow < 0.0 ? 0.0 : flow;
}

void ModClarkCell::saveState(std::ostream &os) const {
    // The caller's precision is restored afterwards, so later output on the stream is unaffected.
    const auto precision = os.precision(std::numeric_limits<double>::max_digits10);
    os << " ModClark:";
    buffer_.writeState(os);
    os.precision(precision);
}

int ModClarkCell::loadState(std::istream &tokens) {
    std::string name;
    char c = 0;
    // The text up to and including the ':' is consumed whatever the name turns out to be, or all
    // of it when there is no ':'.
    while (tokens.get(c) && c != ':')
        name += c;
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
    // A line for another method answers 0 and leaves the buffer untouched.
    if (name != "ModClark")
        return 0;
    return buffer_.readState(tokens);
}

} // namespace tal
