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
    // The inflow step with a summed inflow stored in target, a record named as the inflow: the
    // kinds whose outflow is their summed inflow keep that series once, as their outflow, and
    // the inflow record then names the same series without holding its values.
    int computeInflow(TimeSeriesRecord &target);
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
    // Frees the buffer the inflow step summed in; the kind calls it once the step is done.
    void freeSummingBuffer();
    // Once the kind has read its inflow: an inflow that is the single upstream element's series
    // lets go of the copy of its values the inflow record read (a summed inflow is the record's
    // own series and stays).
    void releaseInflowCopy();

protected:
    // Kinds that always sum their inflow, even from one upstream element.
    virtual bool alwaysSumsInflow() const;
    void setInflowPartC(const std::string &partC) { inflowPartC_ = partC; }

    TimeSeriesRecord inflowRecord_;

private:
    int computeUpstream();
    int sumInflows(TimeSeriesRecord &target);

    std::vector<double> summingBuffer_;
    std::string inflowPartC_;
    int valueCount_ = 0;
    int upstreamCount_ = 0;
};

} // namespace tal
