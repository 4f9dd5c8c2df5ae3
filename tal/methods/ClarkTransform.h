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
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int compute() override { return computeDirectRunoff(); }
    int initialise(int &startFromState) override;
    int copyParameters(const TransformMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void readKeys(KeywordList &lines) override;

    int setTimeOfConcentration(const std::string &text);
    int setStorageCoefficient(const std::string &text);
    int setTimeOfConcentration(const PrecisionNumber &number);
    int setStorageCoefficient(const PrecisionNumber &number);
    const ParameterValue &timeOfConcentration() const { return tc_; }
    const ParameterValue &storageCoefficient() const { return r_; }

protected:
    int ordinateLimit() const override;

private:
    ParameterValue tc_;
    ParameterValue r_;
};

} // namespace tal
