// SnyderTransform: the Clark unit graph fitted to a Snyder lag and peaking coefficient.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/methods/TransformMethod.h"

namespace tal {

// A transform whose unit graph is synthesised from a Snyder lag and peaking coefficient;
// initialise builds the ordinates and compute convolves with them.
class SnyderTransform : public TransformMethod {
public:
    static constexpr int kCode = 302;

    explicit SnyderTransform(MethodOwner &owner);
    SnyderTransform(const SnyderTransform &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<TransformMethod> clone(MethodOwner &owner) const override;
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    // It relies on initialise having set the ordinates; after a failed initialise they are empty.
    int compute() override { return computeDirectRunoff(); }
    int initialise(int &startFromState) override;

    int setTp(const std::string &text);
    int setCp(const std::string &text);
    int setTp(const PrecisionNumber &number);
    int setCp(const PrecisionNumber &number);
    const ParameterValue &tp() const { return tp_; }
    const ParameterValue &cp() const { return cp_; }

protected:
    int ordinateLimit() const override;

private:
    // Lag and peaking coefficient, set from text or numbers and listed in the parameter table.
    ParameterValue tp_;
    ParameterValue cp_;
};

} // namespace tal
