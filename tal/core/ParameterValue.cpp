// The parameter-limits table, validation of ParameterValue and OptimizerValue arithmetic.
#include "tal/core/ParameterValue.h"

namespace tal {

namespace {

// One row per code, in code order: minimum, maximum (metric), unit kind, metric and English unit.
constexpr ParameterLimit kLimits[kParameterCodeCount] = {
    {0, -1e6, 1e8, 1, "", ""},
    {1, 1e-7, 1e8, 7, "sq km", "sq mi"},
    {2, 0, 500, 2, "mm", "in"},
    {3, 0, 300, 2, "mm/hr", "in/hr"},
    {4, 0, 100, 1, "%", "%"},
    {5, 0, 100, 1, "%", "%"},
    {6, 0, 1, 1, "", ""},
    {7, 1, 1000, 2, "mm", "in"},
    {8, 0.01, 250, 2, "mm/hr", "in/hr"},
    {9, 1, 99, 1, "", ""},
    {10, 0, 500, 2, "mm", "in"},
    {11, 0, 1, 1, "", ""},
    {12, 0, 10, 1, "", ""},
    {13, 0, 500, 2, "mm", "in"},
    {14, 0, 500, 2, "mm", "in"},
    {15, 0.1, 5, 1, "", ""},
    {16, -500, 500, 2, "mm", "in"},
    {17, 0, 10, 1, "", ""},
    {18, 0.1, 500, 1, "hr", "hr"},
    {19, 0.1, 1, 1, "", ""},
    {20, 0.1, 500, 1, "hr", "hr"},
    {21, 0.1, 150, 1, "hr", "hr"},
    {22, 0.1, 30000, 1, "min", "min"},
    {23, 0.01, 500, 1, "hr", "hr"},
    {24, 1e-5, 1, 1, "", ""},
    {25, 0, 100000, 8, "cms", "cfs"},
    {26, 0, 500, 10, "cms/sq km", "cfs/sq mi"},
    {27, 0, 100000, 8, "cms", "cfs"},
    {28, 0, 1, 1, "", ""},
    {29, 0, 100000, 8, "cms", "cfs"},
    {30, 0.016, 150, 1, "hr", "hr"},
    {31, 0, 0.5, 1, "", ""},
    {32, 0.1, 200000, 3, "m", "ft"},
    {33, 1e-5, 0.8, 1, "m/m", "ft/ft"},
    {34, 0, 10000, 3, "m", "ft"},
    {35, 0, 10000, 1, "m/m", "ft/ft"},
    {36, 0, 20000, 3, "m", "ft"},
    {37, 0, 20000, 3, "m", "ft"},
    {38, 0.0001, 1, 1, "", ""},
    {39, 0.01, 10, 1, "", ""},
    {40, 1, 100, 1, "", ""},
    {41, 0, 200000, 8, "cms", "cfs"},
    {42, 0, 30000, 1, "min", "min"},
    {43, 0, 10000, 3, "m", "ft"},
    {44, 0, 6000, 2, "mm", "in"},
    {45, 0, 1, 1, "", ""},
    {46, 0, 10, 1, "", ""},
    {47, 0, 1e8, 9, "1000 cu m", "ac-ft"},
    {48, 0, 1e6, 6, "1000 sq m", "ac"},
    {49, 0, 1e8, 9, "1000 cu m", "ac-ft"},
    {50, 0, 10000, 3, "m", "ft"},
    {51, 0, 200000, 8, "cms", "cfs"},
    {52, 0, 1500, 2, "mm", "in"},
    {53, 0, 500, 2, "mm/hr", "in/hr"},
    {54, 0, 500, 2, "mm/hr", "in/hr"},
    {55, 0, 10000, 1, "hr", "hr"},
    {56, 0, 1000, 2, "mm", "in"},
    {57, 0, 10, 1, "", ""},
    {58, 0, 1, 1, "", ""},
    {59, 0, 1000, 5, "sq m", "sq ft"},
    {60, -100, 10000, 3, "m", "ft"},
    {61, 0, 10000, 3, "m", "ft"},
    {62, -100, 10000, 3, "m", "ft"},
    {63, 0, 100, 11, "", ""},
    {64, 0.01, 10000, 3, "m", "ft"},
    {65, -100, 10000, 3, "m", "ft"},
    {66, 0.01, 10000, 3, "m", "ft"},
    {67, 0, 10000, 3, "m", "ft"},
    {68, 0, 10000, 3, "m", "ft"},
    {69, 0, 10000, 3, "m", "ft"},
    {70, 0, 10000, 1, "", ""},
    {71, 0, 10000, 3, "m", "ft"},
    {72, 0.01, 100, 1, "", ""},
    {73, 0.01, 100, 1, "", ""},
    {74, 0, 100, 1, "%", "%"},
    {75, 0, 30000, 1, "", ""},
};

// The search goes by the code column, not by position; a code that no row has falls back to row 0.
int rowOf(int code) {
    for (int row = 0; row < kParameterCodeCount; ++row)
        if (kLimits[row].code == code)
            return row;
    return 0;
}

// A limit in the unit system in which a value is stored.
double limitIn(double metricLimit, int unitKind, int unitSystem) {
    // Only unit kinds 2 and above stored in the English system are converted: a metric limit L
    // becomes L / f. Kinds 0 and 1, metric storage and a zero factor all keep L.
    const double f = unitKindFactor(unitKind);
    if (unitSystem == kUnitSystemEnglish && unitKind >= 2 && f != 0.0)
        return metricLimit / f;
    return metricLimit;
}

} // namespace

const ParameterLimit &parameterLimit(int code) {
    return kLimits[rowOf(code)];
}

ParameterValue::ParameterValue(int code, int modelKind) {
    setParameter(code, modelKind);
}

ParameterValue::ParameterValue(int code, int modelKind, double value) {
    setParameter(code, modelKind);
    // The value gets decimals -1, and the validation result is dropped, so a value outside the
    // limits is still kept.
    assignValidated(PrecisionNumber(value, -1));
}

void ParameterValue::setParameter(int code, int modelKind) {
    code_ = code;
    // Any other model kind leaves unitSystem_ as it was.
    if (modelKind == kBasinModelKind)
        unitSystem_ = storedBasinUnitSystem();
    else if (modelKind == kMetModelKind)
        unitSystem_ = storedMetUnitSystem();
    // row_ and unitKind_ both come from the code's table row.
    row_ = rowOf(code);
    unitKind_ = kLimits[row_].unitKind;
}

int ParameterValue::validate() const {
    // Decimals -2 mark an unset value; a unit kind of 0 is not checked against the limits.
    if (decimals_ == -2 || unitKind_ == 0)
        return -1;
    // The limits are metric, so the value is compared through metricValue(); a value equal to a
    // limit is inside and gives 0.
    const double v = metricValue().storedValue();
    if (v < kLimits[row_].minimum)
        return 1;
    if (v > kLimits[row_].maximum)
        return 2;
    return 0;
}

int ParameterValue::setTextValidated(const std::string &text) {
    const int read = PrecisionNumber::setText(text);
    // setText's result 1 becomes 0, the empty-text case; any other non-zero result becomes -1.
    if (read == 1)
        return 0;
    if (read != 0)
        return -1;
    return validate();
}

int ParameterValue::setValidated(double value, int decimals) {
    set(value, decimals);
    return validate();
}

int ParameterValue::assignValidated(const PrecisionNumber &number) {
    set(number.storedValue(), number.decimals());
    return validate();
}

void ParameterValue::assignNumber(const PrecisionNumber &number) {
    // Guards against assigning a value to itself through its PrecisionNumber base.
    if (static_cast<const PrecisionNumber *>(this) == &number)
        return;
    set(number.value(), number.decimals());
}

void ParameterValue::copyFrom(const ParameterValue &other) {
    *this = other;
}

ParameterValue &ParameterValue::operator=(const ParameterValue &other) {
    if (this != &other) {
        // UnitValue's part is copied by its own operator; code_ and row_ are added here.
        UnitValue::operator=(other);
        code_ = other.code_;
        row_ = other.row_;
    }
    return *this;
}

ParameterValue ParameterValue::limitValue(double metricLimit) const {
    // The copy keeps the code, unit kind and unit system; only the number and the decimals change,
    // and the decimals are -1 when this value is unset.
    ParameterValue limit(*this);
    limit.set(limitIn(metricLimit, unitKind_, unitSystem_), isDefined() ? decimals_ : -1);
    return limit;
}

ParameterValue ParameterValue::minimumLimit() const {
    return limitValue(kLimits[row_].minimum);
}
ParameterValue ParameterValue::maximumLimit() const {
    return limitValue(kLimits[row_].maximum);
}

// ---- OptimizerValue ----

OptimizerValue::OptimizerValue() {
    // The default is code 0 of a basin model, which is row 0.
    setParameter(0, kBasinModelKind);
}

void OptimizerValue::assign(double value, int decimals, const ParameterValue &like) {
    set(value, decimals);
    // Code, row and units are taken from like without any validation.
    unitKind_ = like.unitKind();
    unitSystem_ = like.unitSystem();
    code_ = like.parameterCode();
    row_ = like.limitsRow();
}

OptimizerValue &OptimizerValue::clampToLimits() {
    // An unset value stays unset rather than being clamped.
    if (value_ == kMissingValue)
        return *this;
    // The comparison is made in metric, and the limit is then written back in this value's own
    // unit system with the decimals unchanged. Both checks use v from before, so at most one of
    // them fires when minimum ≤ maximum.
    const double v = metricValue().storedValue();
    const ParameterLimit &row = kLimits[row_];
    if (row.minimum > v)
        value_ = limitIn(row.minimum, unitKind_, unitSystem_);
    if (row.maximum < v)
        value_ = limitIn(row.maximum, unitKind_, unitSystem_);
    return *this;
}

OptimizerValue &OptimizerValue::operator=(const OptimizerValue &other) {
    return assignParameterValue(other);
}

OptimizerValue &OptimizerValue::operator=(const ParameterValue &other) {
    return assignParameterValue(other);
}

OptimizerValue &OptimizerValue::assignParameterValue(const ParameterValue &other) {
    if (text() == other.text())
        return *this;
    ParameterValue::operator=(other);
    return *this;
}

OptimizerValue &OptimizerValue::operator+=(const OptimizerValue &other) {
    // The result keeps the larger decimals: 1.25 (2 decimals) + 3.5 (1) gives 4.75 with 2.
    value_ += other.value_;
    decimals_ = decimals_ > other.decimals_ ? decimals_ : other.decimals_;
    return *this;
}

OptimizerValue &OptimizerValue::operator-=(const OptimizerValue &other) {
    value_ -= other.value_;
    decimals_ = decimals_ > other.decimals_ ? decimals_ : other.decimals_;
    return *this;
}

OptimizerValue &OptimizerValue::operator+=(double x) {
    // Adding a plain number keeps the decimals.
    value_ += x;
    return *this;
}

OptimizerValue operator+(const OptimizerValue &a, const OptimizerValue &b) {
    OptimizerValue out(a);
    out += b;
    return out;
}

OptimizerValue operator-(const OptimizerValue &a, const OptimizerValue &b) {
    OptimizerValue out(a);
    out -= b;
    return out;
}

OptimizerValue operator+(const OptimizerValue &a, double x) {
    OptimizerValue out(a);
    out += x;
    return out;
}

OptimizerValue operator-(const OptimizerValue &a, double x) {
    OptimizerValue out(a);
    // Subtraction adds -x.
    out += -x;
    return out;
}

OptimizerValue operator*(const OptimizerValue &a, double x) {
    OptimizerValue out(a);
    // Scaling keeps a's decimals: 2.5 with 1 decimal times 3 gives 7.5 with 1.
    out.set(a.storedValue() * x, a.decimals());
    return out;
}

OptimizerValue operator*(double x, const OptimizerValue &a) {
    return a * x;
}

OptimizerValue operator/(const OptimizerValue &a, double x) {
    OptimizerValue out(a);
    if (x == 0.0)
        out.set(kMissingValue, -2);
    else
        out.set(a.storedValue() / x, a.decimals());
    return out;
}

} // namespace tal
