// SCSTransform: the SCS dimensionless unit graph scaled by the subbasin's lag.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/methods/TransformMethod.h"

namespace tal {

// Builds its ordinates in initialise from the lag and the subbasin area. compute then convolves
// direct runoff with them.
class SCSTransform : public TransformMethod {
public:
    static constexpr int kCode = 304;

    explicit SCSTransform(MethodOwner &owner);
    SCSTransform(const SCSTransform &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<TransformMethod> clone(MethodOwner &owner) const override;
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    // compute relies on the ordinates that initialise set.
    int compute() override { return computeDirectRunoff(); }
    int initialise(int &startFromState) override;
    void writeParameters(std::ostream &os) override;
    void readKeys(KeywordList &lines) override;

    // Lag in minutes.
    int setLag(const std::string &text);
    int setLag(const PrecisionNumber &number);
    void setShowLagInHours(int flag);
    const ParameterValue &lag() const { return lag_; }
    int showLagInHours() const { return showLagInHours_; }

protected:
    // Reports the ordinate count that scsSize gives for the current lag and run interval.
    int ordinateLimit() const override;

private:
    ParameterValue lag_;
    // The flag only affects writeParameters and readKeys; it plays no part in computing.
    int showLagInHours_ = 0;
};

} // namespace tal
