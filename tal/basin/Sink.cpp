// Sink: the summed inflow is the outflow; nothing may be linked below it.
#include "tal/basin/Sink.h"

#include "tal/core/KindCodes.h"
#include "tal/core/SeriesNames.h"

namespace tal {

// Returns computeInflow's failure below 0 at once, and 1 only when the inflow reports itself
// current and the element is not compute-dirty; otherwise it marks the start, tells the record its
// times changed and frees the summing buffer, returning 0. No copy step is needed because a sink's
// outflow record is assigned from its inflow record.
int computeSummedOutflow(InflowElement &element, TimeSeriesRecord &outflow) {
    // The summed inflow is stored once, as the outflow; the inflow record names the same
    // series.
    const int inflow = element.computeInflow(outflow);
    if (inflow < 0)
        return inflow;
    if (inflow == 1 && element.isComputeDirty() == 0)
        return 1;
    element.computeStarting();
    outflow.timesChanged();
    element.freeSummingBuffer();
    return 0;
}

Sink::Sink(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
           double fromCanvasY)
    : InflowElement(name, canvasX, canvasY, fromCanvasX, fromCanvasY) {
    setInflowPartC(kFlowName);
    Sink::initInflowRecord();
}

Sink::Sink(const Sink &other) : InflowElement(other) {
    Sink::initInflowRecord();
}

int Sink::kind() const {
    return kElementSink;
}

int Sink::compute() {
    const int summed = computeSummedOutflow(*this, outflowRecord_);
    if (summed != 0)
        return summed;
    return finishCompute(0);
}

// Refuses every downstream candidate, which keeps the sink at the end of a branch.
int Sink::canAddDownstream(HydrologicElement *) {
    return 0;
}

int Sink::prepareCompute(int &) {
    return 0;
}

void Sink::writeState(std::ostream &) {}

int Sink::copyFrom(HydrologicElement &other) {
    if (other.kind() != kElementSink)
        return -1;
    return copyHydrologicValues(other);
}

void Sink::write(std::ostream &out) {
    HydrologicElement::write(out);
    setModelDirty(0);
}

void Sink::setRunWindow(const DateTime &start, const DateTime &end, const std::string &runName) {
    InflowElement::setRunWindow(start, end, runName);
    // Reassigned after the base call so the outflow follows the inflow record as the run window
    // has just set it.
    outflowRecord_ = inflowRecord_;
}

void Sink::initInflowRecord() {
    InflowElement::initInflowRecord();
    outflowRecord_ = inflowRecord_;
}

} // namespace tal
