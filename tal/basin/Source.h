// Source: starts a branch without precipitation; its outflow is a constant or a flow gage's
// record, scaled by flow ratios.
#pragma once

#include "tal/basin/HydrologicElement.h"

#include <string>
#include <vector>

namespace tal {

class Source : public HydrologicElement {
public:
    static constexpr int kMethodGage = 0;
    static constexpr int kMethodConstant = 1;

    Source(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
           double fromCanvasY);
    Source(const Source &other);
    ~Source() override = default;

    int kind() const override;
    int validate() override;
    int compute() override;
    int canAddUpstream(HydrologicElement *candidate) override;
    int prepareCompute(int &startState) override;
    void writeState(std::ostream &out) override;
    int copyFrom(HydrologicElement &other) override;
    void write(std::ostream &out) override;
    std::unique_ptr<ElementObserver> createObserver() override;
    void setUnitSystem(int unitSystem) override;
    void setTimeWindow(const DateTime &start, const DateTime &end) override;
    void setRunWindow(const DateTime &start, const DateTime &end,
                      const std::string &runName) override;

    // 0 inside the limits, 1 below, 2 above (the value is kept in every case), or the parse
    // status of a text that is no number. Only a valid value selects the constant method; an
    // invalid one leaves the method as it was.
    int setConstantValue(const std::string &text);
    int setConstantValue(const PrecisionNumber &value);
    void setMethod(int method);
    int setFlowRatio(const std::string &text);
    int setFlowRatio(const PrecisionNumber &ratio);
    void setRunFlowRatio(double ratio) override;
    // The flow ratio becomes unset (the basin has disabled flow ratios).
    void clearFlowRatio() override;
    // 0, or -1 (nothing changes) when the current project has no flow gage of that name.
    int setFlowGage(const std::string &name);
    void initOutflowRecord();

    int method() const { return method_; }
    const ParameterValue &constantValue() const { return constantValue_; }
    const ParameterValue &flowRatio() const { return flowRatio_; }
    double runFlowRatio() const { return runFlowRatio_; }
    const std::string &flowGageName() const { return flowGageName_; }

private:
    void markChanged();
    // Scales by the flow ratio and the run's ratio where they are set and not 1.
    double ratioFactor() const;
    int computeConstant();
    int computeFromGage();
    // The gage's flow at the source's times, in the basin unit system; 0 or -1 (with errors).
    int readGageFlows(class FlowGage &gage, std::vector<double> &values);

    int method_ = kMethodGage;
    ParameterValue constantValue_;
    ParameterValue flowRatio_;
    double runFlowRatio_;
    std::string flowGageName_;
};

} // namespace tal
