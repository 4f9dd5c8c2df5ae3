// Sink: ends the network; its outflow is its summed inflow and nothing drains from it.
#pragma once

#include "tal/basin/InflowElement.h"

namespace tal {

class Sink : public InflowElement {
public:
    Sink(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
         double fromCanvasY);
    Sink(const Sink &other);
    ~Sink() override = default;

    int kind() const override;
    int compute() override;
    int canAddDownstream(HydrologicElement *candidate) override;
    int prepareCompute(int &startState) override;
    void writeState(std::ostream &out) override;
    int copyFrom(HydrologicElement &other) override;
    void write(std::ostream &out) override;
    void setRunWindow(const DateTime &start, const DateTime &end,
                      const std::string &runName) override;
    void initInflowRecord() override;
};

// The compute of the elements whose outflow is their summed inflow (junction and sink):
// the inflow step, then the outflow as a copy of the inflow. 0 when the kind's own work
// should follow, 1 when up to date, below 0 a failure.
int computeSummedOutflow(InflowElement &element, TimeSeriesRecord &outflow);

} // namespace tal
