// Unit systems of the current models, the English-to-metric factor table and UnitValue.
#pragma once

#include "tal/core/PrecisionNumber.h"

namespace tal {

// Unit system codes.
inline constexpr int kUnitSystemNone = 0;
inline constexpr int kUnitSystemEnglish = 1;
inline constexpr int kUnitSystemMetric = 2;

// Unit kinds: what a value measures, by the English unit it has (the factor table's rows).
inline constexpr int kUnitKindNone = 0;
inline constexpr int kUnitKindSame = 1;         // the same in both systems
inline constexpr int kUnitKindDepth = 2;        // inch
inline constexpr int kUnitKindLength = 3;       // foot
inline constexpr int kUnitKindDistance = 4;     // mile
inline constexpr int kUnitKindSmallArea = 5;    // square foot
inline constexpr int kUnitKindAcres = 6;        // acre
inline constexpr int kUnitKindArea = 7;         // square mile
inline constexpr int kUnitKindFlow = 8;         // cfs
inline constexpr int kUnitKindVolume = 9;       // acre-foot
inline constexpr int kUnitKindFlowPerArea = 10; // cfs per square mile
inline constexpr int kUnitKindRootLength = 11;  // square root of a foot

// Number of unit kinds in the factor table.
inline constexpr int kUnitKindCount = 12;

// English-to-metric factor of a unit kind (0.0 for a kind outside the table).
double unitKindFactor(int unitKind);
// The unit kind of flows.
inline constexpr int kFlowUnitKind = 8;
// Depths pass between inches and millimetres by this factor.
inline constexpr double kMillimetresPerInch = 25.4;

int setBasinUnitSystem(int unitSystem);
void setMetUnitSystem(int unitSystem);
int basinUnitSystem();
int metUnitSystem();
// What the models set, 0 when none did (the parameter values take these as they stand).
int storedBasinUnitSystem();
int storedMetUnitSystem();
// The common default: metric until a model sets its own.
int defaultUnitSystem();
// Back to the state at start-up: no model has set a unit system, the default is metric.
void resetUnitSystems();

// A PrecisionNumber with its unit kind and the unit system in which the number is stored.
class UnitValue : public PrecisionNumber {
public:
    UnitValue();
    UnitValue(const UnitValue &) = default;
    ~UnitValue() override = default;
    UnitValue &operator=(const UnitValue &) = default;

    void setUnitKind(int unitKind) { unitKind_ = unitKind; }
    int unitKind() const { return unitKind_; }
    int unitSystem() const { return unitSystem_; }
    void copyFrom(const UnitValue &other);

    // Reads the number written in unitSystem and converts it into the stored system.
    void setText(const std::string &text, int unitSystem);
    void setUnitSystem(int unitSystem);
    PrecisionNumber valueIn(int unitSystem) const;
    PrecisionNumber metricValue() const;
    PrecisionNumber metricValueCopy() const { return metricValue(); }
    PrecisionNumber englishValue() const;

protected:
    using PrecisionNumber::setText;

    int unitKind_ = 0;
    int unitSystem_;
};

} // namespace tal
