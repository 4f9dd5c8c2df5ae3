// InflowElement: an element whose inflow is the combined outflow of the elements upstream of
// it; its compute computes the network above it first.
#pragma once

#include "tal/basin/HydrologicElement.h"

#include <string>
#include <vector>

namespace tal {

class InflowElement : public HydrologicElement {
public:
    InflowElement(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
                  double fromCanvasY);
    // The common part and the inflow C part; a fresh inflow record.
    InflowElement(const InflowElement &other);
    ~InflowElement() override = default;

    // The inflow step: computes every upstream element, then gathers the inflow. Below 0 a
    // failure, 0 gathered now, 1 up to date (the compute-finished notice has then been given).
    int compute() override;
    void setTimeWindow(const DateTime &start, const DateTime &end) override;
    void setRunWindow(const DateTime &start, const DateTime &end,
                      const std::string &runName) override;
    virtual void initInflowRecord();

    // The record that holds the inflow: the single upstream element's outflow (or diverted
    // flow), else the element's own summed inflow.
    TimeSeriesRecord &getInflowRecord();
    TimeSeriesRecord &inflowRecord() { return inflowRecord_; }
    const std::string &inflowPartC() const { return inflowPartC_; }
    int upstreamCount() const { return upstreamCount_; }
    // The summed inflow of the last inflow step; the kind frees it once it has used it.
    const std::vector<double> &summingBuffer() const { return summingBuffer_; }
    void freeSummingBuffer();

protected:
    // Kinds that always sum their inflow, even from one upstream element.
    virtual bool alwaysSumsInflow() const;
    void setInflowPartC(const std::string &partC) { inflowPartC_ = partC; }

    TimeSeriesRecord inflowRecord_;

private:
    int computeUpstream();
    int sumInflows();

    std::vector<double> summingBuffer_;
    std::string inflowPartC_;
    int valueCount_ = 0;
    int upstreamCount_ = 0;
};

} // namespace tal
