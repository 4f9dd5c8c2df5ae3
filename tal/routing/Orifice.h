// A conduit that discharges as an orifice: Q = Cd A sqrt(2 g H).
#pragma once

#include "tal/routing/ReservoirOutlet.h"

namespace tal {

// An orifice outlet with three text-set parameters. The centerline elevation is its control
// elevation, the level from which head and submergence are measured.
class Orifice : public Conduit {
public:
    explicit Orifice(ReservoirHost *reservoir);
    std::unique_ptr<ReservoirOutlet> clone(ReservoirHost *reservoir) const override;

    int setCoefficient(const std::string &text);
    int setArea(const std::string &text);
    int setCenterlineElevation(const std::string &text);
    const ParameterValue &coefficient() const { return coefficient_; }
    const ParameterValue &area() const { return area_; }
    const ParameterValue &centerlineElevation() const { return centerline_; }

    void setUnitSystem(int system) override;
    int kind() const override { return kOutletOrifice; }
    int validate() override;
    // There is nothing to prepare, so the saved-state flag is ignored and the answer is always 0.
    int prepare(int) override { return 0; }
    double outflow(double elevation, double otherOutflow, RatingTable *tailwater) override;
    void copyFrom(const ReservoirOutlet &other) override;
    void write(std::ostream &out) override;
    void readKeywords(KeywordList &keywords) override;
    double outflowAt(double tailwater) override;
    double controlElevation() override;

private:
    // Free-flow discharge in m3/s for a head in metres. Any head at or below zero gives 0.
    double discharge(double head) const;

    ParameterValue coefficient_;
    ParameterValue area_;
    ParameterValue centerline_;
};

} // namespace tal
