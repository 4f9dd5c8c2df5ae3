// InflowElement: the inflow step of the element compute (upstream first, then the inflow).
#include "tal/basin/InflowElement.h"

#include "tal/basin/ElementLink.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

#include <algorithm>

namespace tal {

// The inflow record is named by the element (part B) and the combining part C; a kind can change
// part C through setInflowPartC and then call initInflowRecord again.
InflowElement::InflowElement(const std::string &name, double canvasX, double canvasY,
                             double fromCanvasX, double fromCanvasY)
    : HydrologicElement(name, canvasX, canvasY, fromCanvasX, fromCanvasY),
      inflowPartC_(kFlowCombineName) {
    inflowRecord_.setPartB(name);
    inflowRecord_.setPartC(inflowPartC_);
}

InflowElement::InflowElement(const InflowElement &other)
    : HydrologicElement(other), inflowPartC_(other.inflowPartC_) {
    // Not virtual here: the copy constructors of the kinds call it again once they are made.
    InflowElement::initInflowRecord();
}

void InflowElement::initInflowRecord() {
    inflowRecord_.setPartB(name());
    inflowRecord_.setPartC(inflowPartC_);
}

void InflowElement::setTimeWindow(const DateTime &start, const DateTime &end) {
    HydrologicElement::setTimeWindow(start, end);
    inflowRecord_.setStartTime(start);
    inflowRecord_.setEndTime(end);
    inflowRecord_.timesChanged();
}

void InflowElement::setRunWindow(const DateTime &start, const DateTime &end,
                                 const std::string &runName) {
    HydrologicElement::setRunWindow(start, end, runName);
    inflowRecord_.setPartB(name());
    inflowRecord_.setPartC(inflowPartC_);
    inflowRecord_.setPartF(runName);
    // This call comes last, after the parts are renamed, so the window applies to the fully named
    // record. The call is virtual, so a kind's own setTimeWindow runs too.
    setTimeWindow(start, end);
}

bool InflowElement::alwaysSumsInflow() const {
    return kind() == kElementJunction || kind() == kElementSink;
}

// shrink_to_fit as well as clear, so the buffer's memory is handed back and not just its count;
// the next sumInflows assigns it afresh.
void InflowElement::freeSummingBuffer() {
    summingBuffer_.clear();
    summingBuffer_.shrink_to_fit();
    valueCount_ = 0;
}

// This is the same test as the single-inflow branch of computeInflow. Only there does the inflow
// record name another element's series, so a summed inflow is never released.
void InflowElement::releaseInflowCopy() {
    if (upstreamLinks().size() == 1 && !alwaysSumsInflow())
        inflowRecord_.releaseValues();
}

TimeSeriesRecord &InflowElement::getInflowRecord() {
    const std::vector<ElementLink *> &links = upstreamLinks();
    // With one upstream link that has an element, the inflow is that element's own record and
    // nothing is copied. Zero or several links, or a link without an element, fall back to the
    // element's own record.
    if (links.size() == 1 && links.front()->upstream()) {
        HydrologicElement *up = links.front()->upstream();
        if (!links.front()->isDiversionLink())
            return up->outflowRecord();
        if (TimeSeriesRecord *diverted = up->divertedFlowRecord())
            return *diverted;
    }
    return inflowRecord_;
}

// upstreamCount_ counts the upstream elements computed without failure; after a failure it holds
// those done before it.
int InflowElement::computeUpstream() {
    upstreamCount_ = 0;
    // A copy: an upstream compute never changes this list, but the walk must not depend on it.
    const std::vector<ElementLink *> links = upstreamLinks();
    for (ElementLink *link : links) {
        HydrologicElement *up = link->upstream();
        if (!up)
            continue;
        const int result = up->compute();
        // A result of 0 (gathered now) or a failure upstream marks this element dirty too. A
        // result of 1 (up to date) leaves the flag as it was.
        if (result <= 0)
            setComputeDirty(1);
        // The first failure stops the walk, and later upstream elements are not computed.
        if (result < 0)
            return result;
        ++upstreamCount_;
    }
    return 0;
}

int InflowElement::compute() { return computeInflow(inflowRecord_); }

int InflowElement::computeInflow(TimeSeriesRecord &target) {
    const int upstream = computeUpstream();
    if (upstream < 0)
        return upstream;
    if (isComputeDirty() == 0) {
        computeFinished(1);
        return 1;
    }
    const std::vector<ElementLink *> &links = upstreamLinks();
    // This branch leaves target untouched; target receives values only through the summing branch.
    if (links.size() == 1 && !alwaysSumsInflow()) {
        // The upstream series, named and windowed; its values are read where they are kept.
        inflowRecord_ = TimeSeriesRecord(getInflowRecord(), WithoutData{});
        inflowRecord_.timesChanged();
        return 0;
    }
    return sumInflows(target);
}

int InflowElement::sumInflows(TimeSeriesRecord &target) {
    // Both records get the same names and unit system, so the sum stored in target is the series
    // the inflow record names. When target is inflowRecord_, they are simply set twice.
    for (TimeSeriesRecord *record : {&inflowRecord_, &target}) {
        record->setPartB(name());
        record->setPartC(inflowPartC_);
        record->setUnitSystem(basinUnitSystem());
        record->timesChanged();
    }
    valueCount_ = std::max(0, target.timeCount());
    summingBuffer_.assign(static_cast<std::size_t>(valueCount_), 0.0);

    const std::vector<ElementLink *> links = upstreamLinks();
    for (ElementLink *link : links) {
        HydrologicElement *up = link->upstream();
        if (!up)
            continue;
        int reload = 1;
        const double *values = nullptr;
        const int count = link->isDiversionLink() ? up->getDivertedFlow(reload, values)
                                                  : up->getOutflow(reload, values);
        // Any negative answer, including some values missing (-1), stops the sum with an error, so
        // missing values never enter it.
        if (count < 0) {
            postMessage1("One or more outflows missing for element %s", up->name(),
                         kSeverityError, kMessageList);
            return count;
        }
        // Series longer than the window are cut, and shorter ones add only to their first slots.
        // With a 24-step window and upstream counts 24 and 20, steps 20 to 23 hold only the first
        // element's flow.
        const int n = std::min(count, valueCount_);
        for (int i = 0; i < n; ++i)
            summingBuffer_[static_cast<std::size_t>(i)] += values[i];
    }
    // The sum becomes the record's block; the buffer takes the block's former storage.
    const int stored = target.storeTaking(summingBuffer_, 1);
    // A positive store result becomes 0, the step's "gathered now" answer.
    return stored < 0 ? stored : 0;
}

} // namespace tal
