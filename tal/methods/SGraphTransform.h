// SGraphTransform: a dimensionless S-graph of a project table and a lag give the unit graph.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/methods/TransformMethod.h"

namespace tal {

// Looks up the S-graph by name in validate and in initialise. Its ordinates are rebuilt on each
// initialise.
class SGraphTransform : public TransformMethod {
public:
    static constexpr int kCode = 308;

    explicit SGraphTransform(MethodOwner &owner);
    SGraphTransform(const SGraphTransform &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<TransformMethod> clone(MethodOwner &owner) const override;
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int compute() override { return computeDirectRunoff(); }
    int initialise(int &startFromState) override;
    int copyParameters(const TransformMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void readKeys(KeywordList &lines) override;

    // This always returns 0.
    int setSGraphName(const std::string &name);
    int setLag(const std::string &text);
    const std::string &sGraphName() const { return name_; }
    const ParameterValue &lag() const { return lag_; }

private:
    // The name is looked up in the project's S-graph tables.
    std::string name_;
    // The lag is in hours; initialise multiplies it by 60.
    ParameterValue lag_;
};

} // namespace tal
