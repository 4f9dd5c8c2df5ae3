// Junction: the summed inflow is the outflow; optionally the local flow above the junction.
#include "tal/basin/Junction.h"

#include "tal/basin/ElementLink.h"
#include "tal/basin/Sink.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

#include <cmath>
#include <vector>

namespace tal {

// Part C is switched to the plain flow name and the records are renamed. The inflow record and the
// outflow (a copy of it) then name one series: a junction's summed inflow is its outflow.
Junction::Junction(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
                   double fromCanvasY)
    : InflowElement(name, canvasX, canvasY, fromCanvasX, fromCanvasY) {
    setInflowPartC(kFlowName);
    Junction::initInflowRecord();
}

Junction::Junction(const Junction &other)
    : InflowElement(other), localFlowSwitch_(other.localFlowSwitch_) {
    Junction::initInflowRecord();
}

int Junction::kind() const {
    return kElementJunction;
}

// Marks the junction dirty so the next compute redoes it with the new switch.
void Junction::setLocalFlowSwitch(int flag) {
    localFlowSwitch_ = flag;
    setComputeDirty(1);
}

int Junction::compute() {
    // A nonzero answer from the summing ends the compute before blending, the local flow and the
    // stage.
    const int summed = computeSummedOutflow(*this, outflowRecord_);
    if (summed != 0)
        return summed;
    const int blended = blendOutflow();
    if (blended < 0)
        return blended;
    if (localFlowSwitch_ != 0) {
        // Only this failure needs its own computeFinished(0); blendOutflow and stageIfRated give
        // that notice themselves.
        const int local = computeLocalFlow();
        if (local < 0) {
            // The junction stays compute-dirty, so nothing downstream keeps stale results.
            computeFinished(0);
            return local;
        }
    }
    const int staged = stageIfRated();
    if (staged < 0)
        return staged;
    return completeCompute(0);
}

namespace {

// Every value of a record's window, missing ones as -1e38; the count or the read's failure.
int readWindow(TimeSeriesRecord record, std::vector<double> &values) {
    // The record is taken by value, so timesChanged and retrieve act on a copy and the caller's
    // record is untouched.
    record.timesChanged();
    const double *data = nullptr;
    const int result = record.retrieve(data, 0);
    // Results of -1 and -2 fall through, and the count then comes from the data block, so a window
    // with missing values is still read whole.
    if (result < -2 || result == 0)
        return result;
    const int count = result > 0 ? result : record.dataBlock().count;
    values.assign(data, data + count);
    return count;
}

int storeSeries(const TimeSeriesRecord &like, const std::string &partC,
                const std::vector<double> &values) {
    // A copy of like with part C replaced, so the new series shares its names and window; a
    // positive store result becomes 0.
    TimeSeriesRecord record = like;
    record.setPartC(partC);
    record.setUnitSystem(basinUnitSystem());
    record.timesChanged();
    const int stored = record.store(values.data(), static_cast<int>(values.size()), 1);
    return stored < 0 ? stored : 0;
}

} // namespace

int Junction::computeLocalFlow() {
    std::vector<double> local;
    // local starts as the junction's whole inflow. Each upstream flow that is not a headwater's,
    // or that comes through a diversion link, is subtracted from it. localSim gathers the
    // headwater elements' own outflows. Example: inflow 100, a reach bringing 60 and a subbasin 40
    // give local 40 and localSim 40.
    const int n = readWindow(inflowRecord_, local);
    if (n < 0) {
        postMessage1("One or more outflows missing for element %s", name(), kSeverityError,
                     kMessageList);
        return n;
    }
    std::vector<double> localSim(local.size(), 0.0);
    int contributors = 0;
    const std::vector<ElementLink *> links = upstreamLinks();
    for (ElementLink *link : links) {
        HydrologicElement *up = link->upstream();
        if (!up)
            continue;
        const bool isLocal = isHeadwaterKind(up->kind()) && !link->isDiversionLink();
        int reload = 1;
        const double *values = nullptr;
        int count = link->isDiversionLink() ? up->getDivertedFlow(reload, values)
                                            : up->getOutflow(reload, values);
        if (count < 0) {
            postMessage1("One or more outflows missing for element %s", up->name(),
                         kSeverityError, kMessageList);
            return count;
        }
        // Every upstream series must have exactly as many values as the inflow's window.
        if (count != n) {
            postMessage2("Number of upstream flows for %s does not match number of local flows "
                         "for %s",
                         up->name(), name(), kSeverityError, kMessageList);
            return -1;
        }
        for (int i = 0; i < n; ++i) {
            auto &target = isLocal ? localSim[static_cast<std::size_t>(i)]
                                   : local[static_cast<std::size_t>(i)];
            target += isLocal ? values[i] : -values[i];
        }
        if (isLocal)
            ++contributors;
    }
    // With no headwater element upstream, nothing is stored and the step succeeds.
    if (contributors == 0)
        return 0;
    const int storedLocal = storeSeries(inflowRecord_, kFlowLocalName, local);
    if (storedLocal < 0)
        return storedLocal;
    // The local-sim series is stored only when some step differs from the local flow by more than
    // 1.0; otherwise only the local flow is kept.
    for (int i = 0; i < n; ++i)
        if (std::fabs(local[static_cast<std::size_t>(i)] - localSim[static_cast<std::size_t>(i)]) >
            1.0)
            return storeSeries(inflowRecord_, kFlowLocalSimName, localSim);
    return 0;
}

// Nothing to ready here, and startState is left as it is.
int Junction::prepareCompute(int &) {
    return 0;
}

// A junction writes no state.
void Junction::writeState(std::ostream &) {}

int Junction::copyFrom(HydrologicElement &other) {
    return copyHydrologicValues(other);
}

void Junction::write(std::ostream &out) {
    HydrologicElement::write(out);
    // The model was just written, so its model-dirty flag is cleared.
    setModelDirty(0);
}

void Junction::setRunWindow(const DateTime &start, const DateTime &end,
                            const std::string &runName) {
    InflowElement::setRunWindow(start, end, runName);
    // The outflow is recopied after the inflow is renamed for the run, so both keep naming the
    // same series.
    outflowRecord_ = inflowRecord_;
}

void Junction::initInflowRecord() {
    InflowElement::initInflowRecord();
    outflowRecord_ = inflowRecord_;
}

} // namespace tal
