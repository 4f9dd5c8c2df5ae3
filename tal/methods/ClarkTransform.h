// ClarkTransform: translation over the time-area curve routed through a linear reservoir.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/methods/TransformMethod.h"

namespace tal {

class ClarkTransform : public TransformMethod {
public:
    static constexpr int kCode = 303;

    explicit ClarkTransform(MethodOwner &owner);
    ClarkTransform(const ClarkTransform &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<TransformMethod> clone(MethodOwner &owner) const override;
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    // The shared direct-runoff compute works on the ordinates that initialise stores, so
    // initialise must run first.
    int compute() override { return computeDirectRunoff(); }
    int initialise(int &startFromState) override;

    int setTimeOfConcentration(const std::string &text);
    int setStorageCoefficient(const std::string &text);
    int setTimeOfConcentration(const PrecisionNumber &number);
    int setStorageCoefficient(const PrecisionNumber &number);
    const ParameterValue &timeOfConcentration() const { return tc_; }
    const ParameterValue &storageCoefficient() const { return r_; }

protected:
    // It is derived from both parameters through unitGraphOrdinateLimit.
    int ordinateLimit() const override;

private:
    // Both members are named by the member pointers in parameterTable(), which is how table-driven
    // code reaches them. A new parameter needs a row there as well.
    ParameterValue tc_;
    ParameterValue r_;
};

} // namespace tal
