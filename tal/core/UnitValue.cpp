// Unit-system unitValueState of the current models, the factor table and UnitValue conversions.
#include "tal/core/UnitValue.h"

namespace tal {

namespace {

constexpr double kFactors[kUnitKindCount] = {
    0.0,         // none
    1.0,         // same in both systems
    25.4,        // inch -> millimetre
    0.3048,      // foot -> metre
    1.609344,    // mile -> kilometre
    0.09290304,  // square foot -> square metre
    4.04685642,  // acre -> 1000 square metres
    2.589988,    // square mile -> square kilometre
    0.028316847, // cfs -> cms
    1.2335,      // acre-foot -> 1000 cubic metres
    0.010933196, // cfs per square mile -> cms per square kilometre
    0.552087,    // square root of a foot -> square root of a metre
};

struct UnitSystemState {
    int basin = kUnitSystemNone;
    int met = kUnitSystemNone;
    int common = kUnitSystemMetric;
};

UnitSystemState &unitValueState() {
    static UnitSystemState s;
    return s;
}

// More decimals for a small factor, fewer for a large one, so the converted number shows about
// as many significant digits as the one it came from.
int adjustDecimals(int decimals, double factor) {
    if (decimals < 0)
        return decimals;
    if (factor >= 10.0)
        --decimals;
    if (factor >= 100.0)
        --decimals;
    if (factor <= 0.5)
        ++decimals;
    if (factor <= 0.05)
        ++decimals;
    if (factor <= 0.005)
        ++decimals;
    return decimals < 0 ? 0 : decimals;
}

bool convertible(int unitKind) {
    return unitKind >= 2 && unitKind < kUnitKindCount;
}

} // namespace

double unitKindFactor(int unitKind) {
    if (unitKind < 0 || unitKind >= kUnitKindCount)
        return 0.0;
    return kFactors[unitKind];
}

int setBasinUnitSystem(int unitSystem) {
    unitValueState().basin = unitSystem;
    unitValueState().common = unitSystem;
    return unitSystem;
}

void setMetUnitSystem(int unitSystem) {
    unitValueState().met = unitSystem;
    unitValueState().common = unitSystem;
}

int basinUnitSystem() {
    return unitValueState().basin != 0 ? unitValueState().basin : unitValueState().common;
}
int metUnitSystem() {
    return unitValueState().met != 0 ? unitValueState().met : unitValueState().common;
}
int storedBasinUnitSystem() {
    return unitValueState().basin;
}
int storedMetUnitSystem() {
    return unitValueState().met;
}
int defaultUnitSystem() {
    return unitValueState().common;
}
void resetUnitSystems() {
    unitValueState() = UnitSystemState();
}

UnitValue::UnitValue() : unitSystem_(defaultUnitSystem()) {}

void UnitValue::copyFrom(const UnitValue &other) {
    if (this != &other)
        *this = other;
}

PrecisionNumber UnitValue::valueIn(int unitSystem) const {
    if (unitSystem == unitSystem_ || !isDefined() || unitSystem_ == kUnitSystemNone ||
        !convertible(unitKind_))
        return PrecisionNumber(*this);
    const double f =
        unitSystem == kUnitSystemMetric ? kFactors[unitKind_] : 1.0 / kFactors[unitKind_];
    return PrecisionNumber(value_ * f, adjustDecimals(decimals_, f));
}

void UnitValue::setText(const std::string &text, int unitSystem) {
    if (PrecisionNumber::setText(text) != 0 || unitSystem == unitSystem_ || !convertible(unitKind_))
        return;
    const double f =
        unitSystem == kUnitSystemEnglish ? kFactors[unitKind_] : 1.0 / kFactors[unitKind_];
    set(value_ * f, adjustDecimals(decimals_, f));
}

void UnitValue::setUnitSystem(int unitSystem) {
    if (unitSystem == unitSystem_)
        return;
    if (isDefined()) {
        const PrecisionNumber converted = valueIn(unitSystem);
        value_ = converted.storedValue();
        decimals_ = converted.decimals();
    }
    unitSystem_ = unitSystem;
}

PrecisionNumber UnitValue::metricValue() const {
    return unitSystem_ == kUnitSystemEnglish ? valueIn(kUnitSystemMetric) : PrecisionNumber(*this);
}

PrecisionNumber UnitValue::englishValue() const {
    return unitSystem_ == kUnitSystemMetric ? valueIn(kUnitSystemEnglish) : PrecisionNumber(*this);
}

} // namespace tal
