// Spillways of a controlled-outflow reservoir: the crest they share, the broad-crested weir
// and the ogee crest with its design-chart coefficients.
#pragma once

#include "tal/routing/ReservoirOutlet.h"

namespace tal {

// Maps 1 to Earth and 2 to Concrete; any other value is Unspecified.
std::string abutmentTypeName(int type);

// Holds the crest shared by both spillway kinds. It has no outflow of its own; the subclasses
// supply it.
class Spillway : public ReservoirOutlet {
public:
    explicit Spillway(ReservoirHost *reservoir);

    int setCrestLength(const std::string &text);
    int setCrestElevation(const std::string &text);
    int setNumberOfGates(const std::string &text);
    const ParameterValue &crestLength() const { return crestLength_; }
    const ParameterValue &crestElevation() const { return crestElevation_; }
    int numberOfGates() const { return gates_; }

    int kind() const override { return kOutletSpillway; }
    void setUnitSystem(int system) override;
    int validate() override;
    void copyFrom(const ReservoirOutlet &other) override;
    // Crest elevation in metres, used as the zero of the broad-crested head.
    double controlElevation() override { return crestElevation_.metricValue().value(); }
    void write(std::ostream &out) override;
    void readKeywords(KeywordList &keywords) override;

protected:
    ParameterValue crestLength_;
    ParameterValue crestElevation_;
    // Gate count; at least 1 is required by validate. The ogee crest counts gates_ − 1 interior
    // piers.
    int gates_ = 1;
};

class BroadCrestedSpillway : public Spillway {
public:
    explicit BroadCrestedSpillway(ReservoirHost *reservoir);
    std::unique_ptr<ReservoirOutlet> clone(ReservoirHost *reservoir) const override;

    int setCoefficient(const std::string &text) { return set(coefficient_, text); }
    const ParameterValue &coefficient() const { return coefficient_; }

    int kind() const override { return kOutletBroadCrestedSpillway; }
    void setUnitSystem(int system) override;
    int prepare(int useSavedState) override;
    double outflow(double elevation, double otherOutflow, RatingTable *tailwater) override;
    double outflowAt(double tailwater) override;
    void copyFrom(const ReservoirOutlet &other) override;
    void write(std::ostream &out) override;
    void readKeywords(KeywordList &keywords) override;

private:
    ParameterValue coefficient_;
    // Filled from the three parameters by prepare, which must run before it reflects any change to
    // them.
    OutletCoefficientSet coefficientSet_;
};

class OgeeSpillway : public Spillway {
public:
    explicit OgeeSpillway(ReservoirHost *reservoir);
    std::unique_ptr<ReservoirOutlet> clone(ReservoirHost *reservoir) const override;

    int setDesignHead(const std::string &text) { return set(designHead_, text); }
    int setApronElevation(const std::string &text) { return set(apronElevation_, text); }
    int setApronWidth(const std::string &text) { return set(apronWidth_, text); }
    int setApproachDepth(const std::string &text) { return set(approachDepth_, text); }
    int setApproachLoss(const std::string &text) { return set(approachLoss_, text); }
    int setAbutmentType(const std::string &text);
    int abutmentType() const { return abutmentType_; }
    // Effective head of the last discharge, feet.
    double effectiveHead() const { return effectiveHead_; }

    int kind() const override { return kOutletOgeeSpillway; }
    void setUnitSystem(int system) override;
    int validate() override;
    // Nothing to set up: outflow reads the parameters directly on every call.
    int prepare(int) override { return 0; }
    double outflow(double elevation, double otherOutflow, RatingTable *tailwater) override;
    double outflowAt(double tailwater) override;
    void copyFrom(const ReservoirOutlet &other) override;
    void write(std::ostream &out) override;
    void readKeywords(KeywordList &keywords) override;

private:
    ParameterValue designHead_;
    ParameterValue apronElevation_;
    ParameterValue apronWidth_;
    ParameterValue approachLoss_;
    ParameterValue approachDepth_;
    // 0 unspecified, 1 earth, 2 concrete, as set from text by setAbutmentType.
    int abutmentType_ = 0;
    // Written only when outflow sees a positive head. outflowAt treats a value of 0 or below as no
    // tailwater effect.
    double effectiveHead_ = 0.0;
};

// Percentage by which tailwater reduces an ogee crest's free discharge, from the head-drop ratio
// r1 = hd / He and the apron ratio r2 = (hd + d) / He.
double ogeeTailwaterReduction(double r1, double r2);

} // namespace tal
