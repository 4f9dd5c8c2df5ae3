// A trapezoidal breach that opens once the reservoir rises above a trigger elevation and grows
// linearly over its development time.
#pragma once

#include "tal/core/MissingValue.h"
#include "tal/routing/ReservoirOutlet.h"

namespace tal {

class DamBreach : public ReservoirOutlet {
public:
    explicit DamBreach(ReservoirHost *reservoir);
    std::unique_ptr<ReservoirOutlet> clone(ReservoirHost *reservoir) const override;

    int setTopElevation(const std::string &text) { return set(topElevation_, text); }
    int setBottomElevation(const std::string &text) { return set(bottomElevation_, text); }
    int setBottomWidth(const std::string &text) { return set(bottomWidth_, text); }
    int setSideSlope(const std::string &text) { return set(sideSlope_, text); }
    int setTriggerElevation(const std::string &text) { return set(triggerElevation_, text); }
    int setDevelopmentTime(const std::string &text) { return set(developmentTime_, text); }

    // Advances the breach to the reservoir elevation (m) at a time given in seconds from the
    // start of the compute; sub-minute steps grow it by their own length.
    void update(double elevation, double seconds);
    double widthAt(double elevation) const;
    static double submergence(double elevation, double bottom, double tailwater);
    double progress() const { return progress_; }
    int started() const { return started_; }
    double currentBottomWidth() const { return currentWidth_; }
    double currentBottomElevation() const { return currentBottom_; }

    int kind() const override { return kOutletDamBreach; }
    void setUnitSystem(int system) override;
    int validate() override;
    int prepare(int useSavedState) override;
    double outflow(double elevation, double otherOutflow, RatingTable *tailwater) override;
    void copyFrom(const ReservoirOutlet &other) override;
    void write(std::ostream &out) override;
    void readKeywords(KeywordList &keywords) override;
    double outflowAt(double tailwater) override;
    double controlElevation() override { return currentBottom_; }

private:
    int set(ParameterValue &value, const std::string &text);
    double metric(const ParameterValue &v) const { return v.metricValue().value(); }

    ParameterValue topElevation_;
    ParameterValue bottomWidth_;
    ParameterValue bottomElevation_;
    ParameterValue sideSlope_;
    ParameterValue triggerElevation_;
    ParameterValue developmentTime_; // minutes
    int started_ = 0;
    double triggerSeconds_ = 0.0;
    double progress_ = 0.0;
    double currentWidth_ = 0.0;
    double currentBottom_ = kMissingValue;
};

} // namespace tal
