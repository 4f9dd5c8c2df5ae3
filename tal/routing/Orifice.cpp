/*
 * Implements an orifice outlet whose discharge is Cd times area times the square root of 2g times
 * the head above its centerline. outflow computes the free discharge and, when a rating table is
 * given, hands it to the shared tailwater correction, which calls back into outflowAt with trial
 * tailwater stages. The three parameters are set from text through the base class, so the owning
 * reservoir is told of each change, and they are written and read back under matching labels and
 * keywords.
 */
#include "tal/routing/Orifice.h"

#include <cmath>

namespace tal {

namespace {
// Twice the standard gravity acceleration, m/s2.
constexpr double kTwoG = 19.6133;
} // namespace

Orifice::Orifice(ReservoirHost *reservoir)
    : Conduit(reservoir), coefficient_(58, kBasinModelKind), area_(59, kBasinModelKind),
      centerline_(60, kBasinModelKind) {}

std::unique_ptr<ReservoirOutlet> Orifice::clone(ReservoirHost *reservoir) const {
    auto copy = std::make_unique<Orifice>(*this);
    copy->setReservoir(reservoir);
    return copy;
}

int Orifice::setCoefficient(const std::string &text) {
    return set(coefficient_, text);
}
int Orifice::setArea(const std::string &text) {
    return set(area_, text);
}
int Orifice::setCenterlineElevation(const std::string &text) {
    return set(centerline_, text);
}

void Orifice::setUnitSystem(int system) {
    coefficient_.setUnitSystem(system);
    area_.setUnitSystem(system);
    centerline_.setUnitSystem(system);
}

int Orifice::validate() {
    return checkValue(coefficient_, "Orifice discharge coefficient is not set for reservoir %s",
                      "Invalid orifice discharge coefficient for reservoir %s") +
           checkValue(area_, "Orifice area is not set for reservoir %s",
                      "Invalid orifice area for reservoir %s") +
           checkValue(centerline_, "Orifice elevation is not set for reservoir %s",
                      "Invalid orifice elevation for reservoir %s");
}

// The calculation works in metric values. With Cd 0.6, an area of 2 m2 and a head of 4 m, the
// result is 0.6 * 2 * sqrt(19.6133 * 4), about 10.6 m3/s.
double Orifice::discharge(double head) const {
    if (head <= 0.0)
        return 0.0;
    return coefficient_.metricValue().value() * area_.metricValue().value() *
           std::sqrt(kTwoG * head);
}

// A head at or below zero gives no flow and skips the tailwater correction. outflowWithTailwater
// overwrites q in place with the corrected discharge.
double Orifice::outflow(double elevation, double otherOutflow, RatingTable *tailwater) {
    const double head = elevation - controlElevation();
    if (head <= 0.0)
        return 0.0;
    double q = discharge(head);
    if (tailwater)
        outflowWithTailwater(elevation, q, otherOutflow, tailwater);
    return q;
}

// When the tailwater is above the centerline, the head is the reservoir level minus the tailwater;
// otherwise it is measured from the centerline. The reservoir level used is the one stored by the
// last outflowWithTailwater call.
double Orifice::outflowAt(double tailwater) {
    const double centre = controlElevation();
    const double head =
        centre < tailwater ? reservoirElevation_ - tailwater : reservoirElevation_ - centre;
    return discharge(head);
}

double Orifice::controlElevation() {
    return centerline_.metricValue().value();
}

void Orifice::copyFrom(const ReservoirOutlet &other) {
    if (other.kind() != kOutletOrifice)
        return;
    const auto &o = static_cast<const Orifice &>(other);
    coefficient_.copyFrom(o.coefficient_);
    area_.copyFrom(o.area_);
    centerline_.copyFrom(o.centerline_);
}

void Orifice::write(std::ostream &out) {
    Conduit::write(out);
    writeValue(out, "Orifice Coefficient", coefficient_);
    writeValue(out, "Orifice Area", area_);
    writeValue(out, "Centerline Elevation", centerline_);
}

// Lines already used are skipped. The end line is also marked used, while other unknown keys are
// left for the next reader.
void Orifice::readKeywords(KeywordList &keywords) {
    for (auto &line : keywords) {
        if (line.used)
            continue;
        if (line.key == "orificecoefficient")
            setCoefficient(line.value);
        else if (line.key == "orificearea")
            setArea(line.value);
        else if (line.key == "centerlineelevation")
            setCenterlineElevation(line.value);
        else if (line.key != "end")
            continue;
        line.used = 1;
    }
}

} // namespace tal
