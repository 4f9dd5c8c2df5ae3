// MuskingumCungeStandardRouting: Muskingum-Cunge through a prism (trapezoid, rectangle,
// triangle) or a circle.
#pragma once

#include "tal/routing/MuskingumCungeRouting.h"

namespace tal {

// A prism is described by width, side slope and Manning's n. A circle is described by width and
// Manning's n, and validate does not require a side slope for it.
class MuskingumCungeStandardRouting : public MuskingumCungeRouting {
public:
    explicit MuskingumCungeStandardRouting(RoutingHost *owner) : MuskingumCungeRouting(owner) {}
    MuskingumCungeStandardRouting(const MuskingumCungeStandardRouting &other, RoutingHost *owner);

    int kind() const override { return kRouteMuskingumCungeStandard; }
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    void copyFrom(const RoutingMethod &other) override;
    std::unique_ptr<RoutingMethod> clone(RoutingHost *owner) const override {
        return std::make_unique<MuskingumCungeStandardRouting>(*this, owner);
    }
    void write(std::ostream &out) override;
    void readKeys(KeywordList &lines) override;
    int channelHydraulics(double flow, double depthGuess, double &depth, double &area,
                          double &topWidth, double &celerity) override;

    // Stores a normalised shape word rather than the text given.
    int setShape(const std::string &text);
    int setWidth(const std::string &text) { return setParameterText(width_, text); }
    int setSideSlope(const std::string &text) { return setParameterText(sideSlope_, text); }
    int setManningN(const std::string &text) { return setParameterText(manningN_, text); }
    // This overload is the one the optimiser's table calls.
    int setManningN(const PrecisionNumber &number) { return setParameterNumber(manningN_, number); }
    const std::string &shape() const { return shape_; }
    const ParameterValue &width() const { return width_; }
    const ParameterValue &sideSlope() const { return sideSlope_; }
    const ParameterValue &manningN() const { return manningN_; }

private:
    bool circular() const;

    // A new method is a prism until a shape is set.
    std::string shape_ = "PRISM";
    ParameterValue width_{34, kBasinModelKind};
    ParameterValue sideSlope_{35, kBasinModelKind};
    ParameterValue manningN_{38, kBasinModelKind};
};

} // namespace tal
