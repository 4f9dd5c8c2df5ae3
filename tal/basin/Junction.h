// Junction: joins flows; on request it also derives the local flow entering above it.
#pragma once

#include "tal/basin/InflowElement.h"

namespace tal {

class Junction : public InflowElement {
public:
    Junction(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
             double fromCanvasY);
    Junction(const Junction &other);
    ~Junction() override = default;

    int kind() const override;
    int compute() override;
    int prepareCompute(int &startState) override;
    void writeState(std::ostream &out) override;
    int copyFrom(HydrologicElement &other) override;
    void write(std::ostream &out) override;
    void setRunWindow(const DateTime &start, const DateTime &end,
                      const std::string &runName) override;
    void initInflowRecord() override;

    void setLocalFlowSwitch(int flag);
    int localFlowSwitch() const { return localFlowSwitch_; }
    // Stores "FLOW-LOCAL" (and "FLOW-LOCAL-SIM" where it differs from the local elements' own
    // flow). 0, or below 0 when an upstream flow cannot be read or its count differs.
    int computeLocalFlow();

private:
    int localFlowSwitch_ = 0;
};

} // namespace tal
