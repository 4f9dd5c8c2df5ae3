// Parameter codes with their limits, ParameterValue and the optimiser's OptimizerValue.
#pragma once

#include "tal/core/UnitValue.h"

#include <string>

namespace tal {

// Number of parameter codes (0 to 75).
inline constexpr int kParameterCodeCount = 76;

// Codes of the parameters that several parts of the model name.
inline constexpr int kAreaParameter = 1;
inline constexpr int kPrecipDepthParameter = 44;
inline constexpr int kWeightParameter = 45;
inline constexpr int kFlowRatioParameter = 72;

// Model kinds by which a parameter takes the unit system of its model.
inline constexpr int kBasinModelKind = 1;
inline constexpr int kMetModelKind = 2;

// One row of the limits table; the limits are in metric units.
struct ParameterLimit {
    int code;
    double minimum;
    double maximum;
    int unitKind;
    const char *metricUnit;
    const char *englishUnit;
};

// The row of a code; row 0 for a code that no row has.
const ParameterLimit &parameterLimit(int code);

class ParameterValue : public UnitValue {
public:
    ParameterValue() = default;
    ParameterValue(int code, int modelKind);
    ParameterValue(int code, int modelKind, double value);
    ParameterValue(const ParameterValue &) = default;
    ~ParameterValue() override = default;

    void setParameter(int code, int modelKind);
    int parameterCode() const { return code_; }
    int limitsRow() const { return row_; }

    // -1 unset or without unit kind; 1 below the minimum; 2 above the maximum; 0 inside.
    int validate() const;
    // 0 for an empty text (left unset), -1 for a text that is not a number, else validate().
    int setTextValidated(const std::string &text);
    int setValidated(double value, int decimals);
    int assignValidated(const PrecisionNumber &number);
    void assignNumber(const PrecisionNumber &number);
    void copyFrom(const ParameterValue &other);
    ParameterValue &operator=(const ParameterValue &other);

    ParameterValue minimumLimit() const;
    ParameterValue maximumLimit() const;

protected:
    int code_ = 0;
    int row_ = 0;

private:
    ParameterValue limitValue(double metricLimit) const;
};

class OptimizerValue : public ParameterValue {
public:
    OptimizerValue();
    OptimizerValue(const ParameterValue &other) : ParameterValue(other) {}
    OptimizerValue(const OptimizerValue &) = default;
    ~OptimizerValue() override = default;

    void assign(double value, int decimals, const ParameterValue &like);
    OptimizerValue &clampToLimits();
    // Nothing happens when the two already print alike, whatever their codes and units.
    OptimizerValue &operator=(const OptimizerValue &other);
    OptimizerValue &operator=(const ParameterValue &other);
    OptimizerValue &assignParameterValue(const ParameterValue &other);

    OptimizerValue &operator+=(const OptimizerValue &other);
    OptimizerValue &operator-=(const OptimizerValue &other);
    OptimizerValue &operator+=(double x);
};

OptimizerValue operator+(const OptimizerValue &a, const OptimizerValue &b);
OptimizerValue operator-(const OptimizerValue &a, const OptimizerValue &b);
OptimizerValue operator+(const OptimizerValue &a, double x);
OptimizerValue operator-(const OptimizerValue &a, double x);
OptimizerValue operator*(const OptimizerValue &a, double x);
OptimizerValue operator*(double x, const OptimizerValue &a);
// Division by zero (of either sign) gives an unset value.
OptimizerValue operator/(const OptimizerValue &a, double x);

} // namespace tal
