/*
 * Models a trapezoidal dam-breach outlet. Six user parameters fix its final shape, trigger and
 * development time. prepare resets the run state, update advances it with elevation and time, and
 * outflow computes the discharge through the current opening. Parameters are always read in metric
 * through metric(), so the run state is in metres and seconds in any basin unit system.
 */
#include "tal/routing/DamBreach.h"

#include <algorithm>
#include <cmath>

namespace tal {

DamBreach::DamBreach(ReservoirHost *reservoir)
    : ReservoirOutlet(reservoir), topElevation_(71, kBasinModelKind),
      bottomWidth_(69, kBasinModelKind), bottomElevation_(71, kBasinModelKind),
      sideSlope_(70, kBasinModelKind), triggerElevation_(71, kBasinModelKind),
      developmentTime_(75, kBasinModelKind) {}

// The whole object is copied, run state included, then attached to the new reservoir.
std::unique_ptr<ReservoirOutlet> DamBreach::clone(ReservoirHost *reservoir) const {
    auto copy = std::make_unique<DamBreach>(*this);
    copy->setReservoir(reservoir);
    return copy;
}

// Identical text leaves the value and the changed flag alone. Otherwise changed() is called
// whatever the validation result.
int DamBreach::set(ParameterValue &value, const std::string &text) {
    if (value.text() == text)
        return 0;
    const int result = value.setTextValidated(text);
    changed();
    return result;
}

void DamBreach::setUnitSystem(int system) {
    for (ParameterValue *v : {&topElevation_, &bottomWidth_, &bottomElevation_, &sideSlope_,
                              &triggerElevation_, &developmentTime_})
        v->setUnitSystem(system);
}

int DamBreach::validate() {
    // All six checks run, so the sum counts every unset or invalid value.
    return checkValue(topElevation_, "Dam-breach top elevation is not set for reservoir %s",
                      "Invalid dam-breach top elevation for reservoir %s") +
           checkValue(bottomElevation_, "Dam-breach bottom elevation is not set for reservoir %s",
                      "Invalid dam-breach bottom elevation for reservoir %s") +
           checkValue(bottomWidth_, "Dam-breach bottom width is not set for reservoir %s",
                      "Invalid dam-breach bottom width for reservoir %s") +
           checkValue(sideSlope_, "Dam-breach side slope is not set for reservoir %s",
                      "Invalid dam-breach side slope for reservoir %s") +
           checkValue(triggerElevation_, "Dam-breach trigger elevation is not set for reservoir %s",
                      "Invalid dam-breach trigger elevation for reservoir %s") +
           checkValue(developmentTime_, "Dam-breach development time is not set for reservoir %s",
                      "Invalid dam-breach development time for reservoir %s");
}

int DamBreach::prepare(int) {
    progress_ = 0.0;
    started_ = 0;
    triggerSeconds_ = 0.0;
    currentWidth_ = 0.0;
    // Before any trigger the opening sits at the top elevation, or at the missing value when no
    // top is set.
    currentBottom_ = topElevation_.isDefined() ? metric(topElevation_) : kMissingValue;
    return 0;
}

void DamBreach::update(double elevation, double seconds) {
    // Development time is in minutes. Example: 30 gives 1800 s.
    const double development = metric(developmentTime_) * 60.0;
    if (!started_) {
        if (metric(triggerElevation_) < elevation) {
            started_ = 1;
            triggerSeconds_ = seconds;
            // Zero development time opens the breach fully at once.
            progress_ = development > 0.0 ? 0.0 : 1.0;
        }
    } else if (progress_ < 1.0 && development > 0.0) {
        // Example: triggered at 3600 s with 1800 s of development, a time of 4500 s gives 0.5.
        progress_ = std::min((seconds - triggerSeconds_) / development, 1.0);
    }
    const double top = metric(topElevation_);
    const double bottom = metric(bottomElevation_);
    currentWidth_ = metric(bottomWidth_) * progress_;
    // Example: with a top of 120, a bottom of 100, a bottom width of 40 and progress 0.5, the
    // width is 20 and the bottom is 110.
    currentBottom_ = bottom + (top - bottom) * (1.0 - progress_);
}

double DamBreach::widthAt(double elevation) const {
    const double x = elevation - currentBottom_;
    if (x <= 0.0 || progress_ <= 0.0)
        return 0.0;
    // Example: a width of 20, a side slope of 2 and 3 m above the bottom give 20 + 12 = 32.
    return currentWidth_ + 2.0 * metric(sideSlope_) * x;
}

double DamBreach::submergence(double elevation, double bottom, double tailwater) {
    if (elevation <= bottom)
        return 0.0;
    // Example: a bottom of 100, an elevation of 110 and a tailwater of 108 give r = 0.8 and a
    // factor of 1 − 27.8·0.13³ ≈ 0.939.
    const double r = (tailwater - bottom) / (elevation - bottom);
    if (r > 1.0)
        return 0.0;
    if (r > 0.67)
        return 1.0 - 27.8 * std::pow(r - 0.67, 3.0);
    return 1.0;
}

double DamBreach::outflow(double elevation, double otherOutflow, RatingTable *tailwater) {
    if (progress_ <= 0.0)
        return 0.0;
    const double head = elevation - currentBottom_;
    if (head <= 0.0)
        return 0.0;
    // Example: a width of 10, a side slope of 2 and a head of 4 give 1.7·10·8 + 1.35·2·32 = 136 +
    // 86.4 = 222.4 m3/s.
    double q =
        1.7 * currentWidth_ * std::pow(head, 1.5) + 1.35 * metric(sideSlope_) * std::pow(head, 2.5);
    if (tailwater)
        outflowWithTailwater(elevation, q, otherOutflow, tailwater);
    return q;
}

double DamBreach::outflowAt(double tailwater) {
    // Scales the free outflow held by the outlet base by the submergence at the stored reservoir
    // elevation and the current breach bottom.
    return freeOutflow_ * submergence(reservoirElevation_, currentBottom_, tailwater);
}

void DamBreach::copyFrom(const ReservoirOutlet &other) {
    // A different outlet kind is ignored. Only the six parameters are copied, not the run state.
    if (other.kind() != kOutletDamBreach)
        return;
    const auto &o = static_cast<const DamBreach &>(other);
    topElevation_.copyFrom(o.topElevation_);
    bottomWidth_.copyFrom(o.bottomWidth_);
    bottomElevation_.copyFrom(o.bottomElevation_);
    sideSlope_.copyFrom(o.sideSlope_);
    triggerElevation_.copyFrom(o.triggerElevation_);
    developmentTime_.copyFrom(o.developmentTime_);
}

void DamBreach::write(std::ostream &out) {
    out << '\n' << "     DamBreach:" << '\n';
    writeValue(out, "Breach Top Elevation", topElevation_);
    writeValue(out, "Breach Bottom Elevation", bottomElevation_);
    writeValue(out, "Breach Bottom Width", bottomWidth_);
    writeValue(out, "Breach Side Slope", sideSlope_);
    writeValue(out, "Trigger Elevation", triggerElevation_);
    writeValue(out, "Development Time", developmentTime_);
}

void DamBreach::readKeywords(KeywordList &keywords) {
    for (auto &line : keywords) {
        if (line.used)
            continue;
        if (line.key == "breachtopelevation")
            setTopElevation(line.value);
        else if (line.key == "breachbottomelevation")
            setBottomElevation(line.value);
        else if (line.key == "breachbottomwidth")
            setBottomWidth(line.value);
        else if (line.key == "breachsideslope")
            setSideSlope(line.value);
        else if (line.key == "triggerelevation")
            setTriggerElevation(line.value);
        else if (line.key == "developmenttime")
            setDevelopmentTime(line.value);
        else if (line.key != "end")
            continue;
        // Matched keys and an "end" line are marked used; an "end" line sets nothing and does not
        // stop the scan.
        line.used = 1;
    }
}

} // namespace tal
