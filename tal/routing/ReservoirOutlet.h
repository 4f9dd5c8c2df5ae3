// The outlets of a controlled-outflow reservoir: their common interface, kind names and the
// tailwater correction that every outlet shares, the weir submergence factor and the conduit.
#pragma once

#include "tal/core/MissingValue.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/ParameterValue.h"

#include <memory>
#include <ostream>
#include <string>

namespace tal {

class ReservoirHost;
class RatingTable;

inline constexpr int kOutletUnspecified = 0;
inline constexpr int kOutletConduit = 1;
inline constexpr int kOutletSpillway = 2;
inline constexpr int kOutletDamTop = 3;
inline constexpr int kOutletOrifice = 4;
inline constexpr int kOutletCircularPipe = 5;
inline constexpr int kOutletBoxCulvert = 6;
inline constexpr int kOutletBroadCrestedSpillway = 7;
inline constexpr int kOutletOgeeSpillway = 8;
inline constexpr int kOutletDamBreach = 9;
inline constexpr int kOutletLevelDamTop = 10;
inline constexpr int kOutletNonLevelDamTop = 11;

std::string outletKindName(int kind);
int outletKindFromKeyword(std::string text);

// Fraction of a weir's free discharge that passes under a tailwater: 1 up to a submergence of
// 0.76 of the head above the crest, 0 with the tailwater at or above the reservoir.
double submergenceFactor(double elevation, double crest, double tailwater);

// A value made from a setter's text: a text that is no number answers the parser's code and
// leaves the value; an equal text changes nothing (changed stays false).
int setOutletParameter(ParameterValue &value, const std::string &text, bool &changed);

class ReservoirOutlet {
public:
    explicit ReservoirOutlet(ReservoirHost *reservoir) : reservoir_(reservoir) {}
    ReservoirOutlet(const ReservoirOutlet &) = default;
    ReservoirOutlet &operator=(const ReservoirOutlet &) = delete;
    virtual ~ReservoirOutlet() = default;

    // A copy of the outlet that belongs to another reservoir.
    virtual std::unique_ptr<ReservoirOutlet> clone(ReservoirHost *reservoir) const = 0;
    virtual void setUnitSystem(int system) {}
    virtual int kind() const { return kOutletUnspecified; }
    virtual int validate() = 0;
    virtual int prepare(int useSavedState) = 0;
    // Discharge (m3/s) at a reservoir elevation (m); otherOutflow is the discharge of the other
    // outlets, tailwater the reservoir's rating table or null.
    virtual double outflow(double elevation, double otherOutflow, RatingTable *tailwater) = 0;
    virtual void copyFrom(const ReservoirOutlet &other) = 0;
    virtual void write(std::ostream &out) = 0;
    virtual void readKeywords(KeywordList &keywords) = 0;
    // Discharge at a tailwater elevation for the reservoir elevation of the last correction.
    virtual double outflowAt(double tailwater) = 0;
    virtual double controlElevation() = 0;

    // Corrects a free discharge for the tailwater that the total release produces.
    void outflowWithTailwater(double elevation, double &outflow, double otherOutflow,
                              RatingTable *tailwater);
    void setReservoir(ReservoirHost *reservoir) { reservoir_ = reservoir; }
    double freeOutflow() const { return freeOutflow_; }

protected:
    std::string reservoirName() const;
    // A parameter's setter: the text through setOutletParameter, and the owner told when the
    // value changed.
    int set(ParameterValue &value, const std::string &text);
    void changed();
    // Posts "... is not set ..." or "Invalid ..." for a value; answers the errors (0 or 1).
    int checkValue(const ParameterValue &value, const char *unsetFormat,
                   const char *invalidFormat) const;
    void writeValue(std::ostream &out, const char *label, const ParameterValue &value) const;

    ReservoirHost *reservoir_;
    double reservoirElevation_ = kMissingValue;
    double freeOutflow_ = kMissingValue;
    double otherOutflow_ = kMissingValue;
    RatingTable *tailwaterTable_ = nullptr;
};

// Carrier of a weir's coefficient, length and crest elevation (spillways and dam tops).
class OutletCoefficientSet {
public:
    OutletCoefficientSet();
    void setCoefficient(const ParameterValue &v) { coefficient.copyFrom(v); }
    void setLength(const ParameterValue &v) { length.copyFrom(v); }
    void setElevation(const ParameterValue &v) { elevation.copyFrom(v); }
    void setUnitSystem(int system);
    ParameterValue coefficient;
    ParameterValue length;
    ParameterValue elevation;
};

class Conduit : public ReservoirOutlet {
public:
    using ReservoirOutlet::ReservoirOutlet;
    int kind() const override { return kOutletConduit; }
    void write(std::ostream &out) override;
};

} // namespace tal
