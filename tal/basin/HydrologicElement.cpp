// HydrologicElement: parameters, observed gage, blending, outflow access and its reactions to
// unit-system and window changes.
#include "tal/basin/HydrologicElement.h"

#include "tal/basin/Blending.h"
#include "tal/basin/CurrentProject.h"
#include "tal/basin/ElementLink.h"
#include "tal/paireddata/RatingTable.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

namespace tal {

namespace {
// Parameter codes given, with the basin model kind, to the reference flow and area values built in
// the constructor.
constexpr int kAreaCode = 1;
constexpr int kReferenceFlowCode = 41;
} // namespace

// These three kinds take no upstream inflow.
bool isHeadwaterKind(int kind) {
    return kind == kElementSubbasin || kind == kElementGriddedSubbasin || kind == kElementSource;
}

HydrologicElement::HydrologicElement(const std::string &name, double canvasX, double canvasY,
                                     double fromCanvasX, double fromCanvasY)
    : Element(name, canvasX, canvasY, fromCanvasX, fromCanvasY),
      referenceFlow_(kReferenceFlowCode, kBasinModelKind),
      area_(kAreaCode, kBasinModelKind) {
    // The outflow series is named from the start: part B is the element name and part C is the
    // flow name.
    outflowRecord_.setPartB(name);
    outflowRecord_.setPartC(kFlowName);
}

// The copy takes the parameters and the gage. The member list names no links, and the outflow
// record is named afresh for the copy.
HydrologicElement::HydrologicElement(const HydrologicElement &other)
    : Element(other), referenceFlow_(other.referenceFlow_),
      referenceFlowLabel_(other.referenceFlowLabel_), area_(other.area_),
      observedGageName_(other.observedGageName_), observedGageFlag_(other.observedGageFlag_) {
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
    // The blending is built again around this element and its own outflow record, so it never
    // writes into the source element's record.
    if (other.blending_)
        blending_ = std::make_unique<Blending>(this, &outflowRecord_, *other.blending_);
    if (other.ratingTable_) {
        ratingTable_ = std::make_unique<RatingTable>(*other.ratingTable_);
        // The copied rating table is renamed to this element.
        ratingTable_->setElementName(name());
    }
    ratingTableFlag_ = other.ratingTableFlag_;
    if (other.stageRecord_)
        stageRecord_ = std::make_unique<TimeSeriesRecord>(*other.stageRecord_);
}

HydrologicElement::~HydrologicElement() {
    // Each link is let go of here first, so that its destructor tells only the other end.
    std::vector<ElementLink *> links = std::move(upstreamLinks_);
    upstreamLinks_.clear();
    if (downstreamLink_)
        links.push_back(downstreamLink_);
    if (diversionLink_)
        links.push_back(diversionLink_);
    downstreamLink_ = nullptr;
    diversionLink_ = nullptr;
    // Every link attached to the element, whether upstream, downstream or diversion, is released
    // at this end and then deleted.
    for (ElementLink *link : links) {
        link->releaseEnd(this);
        delete link;
    }
}

// ---- flags and notices ----

void HydrologicElement::setComputed(int flag) {
    // An element is computed only after everything upstream of it, so below an element whose
    // flag is already clear nothing is computed: the walk stops there. Each link made while a
    // large network loads would otherwise walk to the outlet again.
    if (flag == 0 && isComputed()) {
        // The clearing reaches both the downstream element and any diversion receiver, since both
        // read this element's flows.
        if (HydrologicElement *down = downstreamElement())
            down->setComputed(0);
        if (HydrologicElement *receiver = diversionReceiver())
            receiver->setComputed(0);
    }
    Element::setComputed(flag);
}

void HydrologicElement::tellComputeFinished(int ok) {
    // Passes the result to every observer of the element.
    notifyObservers([&](ElementObserver &o) { o.computeFinished(ok); });
}

void HydrologicElement::computeFinished(int ok) {
    Element::computeFinished(ok);
    // A failed or stopped compute keeps the upstream series in memory.
    if (ok != 1)
        return;
    // Each upstream series has one reader, this element, which is now done with it: the run
    // keeps it in the file only, so that memory follows the compute's front, not the network.
    for (ElementLink *link : upstreamLinks_) {
        HydrologicElement *up = link->upstream();
        if (!up)
            continue;
        // A diversion link's reader uses the diverted flow, not the outflow, so that is the series
        // released.
        if (!link->isDiversionLink())
            up->outflowRecord().releaseValues();
        else if (TimeSeriesRecord *diverted = up->divertedFlowRecord())
            diverted->releaseValues();
    }
    releaseSpentSeries();
}

void HydrologicElement::areaChanged() {
    // An area change dirties the model and the compute, clears the computed flag down the network,
    // and passes the new area to the observers.
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
    notifyGen([&](GenElementObserver &o) { o.areaChanged(area_); });
}

void HydrologicElement::upstreamLinksChanged() {
    // New inflows change the results but not the saved model, so only the compute side is marked.
    setComputeDirty(1);
    setComputed(0);
    notifyGen([&](GenElementObserver &o) { o.upstreamLinksChanged(upstreamLinks_); });
}

void HydrologicElement::downstreamLinkChanged() {
    // Only the model is marked dirty here: this element's results do not depend on where its flow
    // goes.
    setModelDirty(1);
    notifyGen([&](GenElementObserver &o) { o.downstreamLinkChanged(downstreamLink_); });
}

void HydrologicElement::diversionLinkChanged() {
    setModelDirty(1);
    notifyGen([&](GenElementObserver &o) { o.diversionLinkChanged(diversionLink_); });
}

std::unique_ptr<ElementObserver> HydrologicElement::createObserver() {
    return std::make_unique<GenElementObserver>(this);
}

void HydrologicElement::locationChanged() {
    // Every attached link, whether downstream, diversion or upstream, is told the element moved.
    // The upstream loop runs over a copy of the list.
    if (downstreamLink_)
        downstreamLink_->elementMoved(this);
    if (diversionLink_)
        diversionLink_->elementMoved(this);
    const std::vector<ElementLink *> links = upstreamLinks_;
    for (ElementLink *link : links)
        link->elementMoved(this);
    Element::locationChanged();
}

// ---- windows, units, results ----

void HydrologicElement::basinNameChanged(const std::string &) {}

void HydrologicElement::setUnitSystem(int unitSystem) {
    // The area and reference flow switch unit system together. The compute is invalidated, and
    // observers receive the area in its new units.
    area_.setUnitSystem(unitSystem);
    referenceFlow_.setUnitSystem(unitSystem);
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
    notifyGen([&](GenElementObserver &o) { o.areaChanged(area_); });
}

void HydrologicElement::clearResults() {
    // The outflow window is reset and the next outflow read renames and reloads the record.
    outflowRecord_.resetWindow();
    setReloadResults(1);
}

void HydrologicElement::setTimeWindow(const DateTime &start, const DateTime &end) {
    // The outflow record takes the new window, and its results must be reloaded.
    outflowRecord_.setStartTime(start);
    outflowRecord_.setEndTime(end);
    outflowRecord_.timesChanged();
    setReloadResults(1);
}

void HydrologicElement::setRunWindow(const DateTime &start, const DateTime &end,
                                     const std::string &runName) {
    // Each run keeps its own results: the run names part F of the outflow.
    outflowRecord_.setPartF(runName);
    // Blending, when present, follows the same run window and run name.
    if (blending_)
        blending_->setRunWindow(start, end, runName);
}

void HydrologicElement::setReloadResults(int flag) {
    reloadResults_ = flag;
}

// Renames the outflow record and sets the basin's unit system on it.
void HydrologicElement::nameOutflowRecord() {
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
    outflowRecord_.setUnitSystem(basinUnitSystem());
    outflowRecord_.timesChanged();
}

int HydrologicElement::getOutflow(int &reload, const double *&values) {
    // A reload request renames the record if it changed and refreshes its times, then clears the
    // caller's flag so later calls in the same pass skip this.
    if (reload == 1) {
        if (outflowRecord_.isChanged()) {
            outflowRecord_.setPartB(name());
            outflowRecord_.setPartC(kFlowName);
        }
        outflowRecord_.timesChanged();
        reload = 0;
    }
    const int result = outflowRecord_.retrieve(values, 0);
    // Only results below -2 are reported; -1 and -2 go back to the caller unreported.
    if (result < -2)
        postMessage2("Cannot retrieve flow data for %s\n     Data set name: %s", name(),
                     outflowRecord_.pathname(), kSeverityError, kMessageList);
    return result;
}

// Each value is given precision -1, and missing ones are marked with -2. A count of 0 or less
// leaves the array empty and is returned as it is.
int HydrologicElement::getOutflowValues(PrecisionNumberArray &numbers) {
    int reload = 1;
    const double *values = nullptr;
    const int count = getOutflow(reload, values);
    if (count <= 0) {
        numbers.setSize(0);
        return count;
    }
    numbers.setSize(count);
    for (int i = 0; i < count; ++i) {
        if (isMissing(values[i]))
            numbers.at(i).set(kMissingValue, -2);
        else
            numbers.at(i).set(values[i], -1);
    }
    return count;
}

// Without a diversion there is no diverted flow: null with -1.
int HydrologicElement::getDivertedFlow(int &, const double *&values) {
    values = nullptr;
    return -1;
}

int HydrologicElement::readState(std::istream &) {
    return 0;
}

void HydrologicElement::writeState(std::ostream &out) {
    out << '\n' << kindName() << ": " << name() << '\n';
}

// ---- parameters ----

int HydrologicElement::setArea(const std::string &text) {
    // An unchanged text returns 0 with no notice.
    if (area_.text() == text)
        return 0;
    const int result = area_.setTextValidated(text);
    // The change notice follows even when validation reports a problem, and the validation result
    // is returned.
    areaChanged();
    return result;
}

int HydrologicElement::setReferenceFlow(const std::string &text) {
    if (referenceFlow_.text() == text)
        return 0;
    // A reference flow change marks only the model dirty; the compute is left as it is.
    setModelDirty(1);
    return referenceFlow_.setTextValidated(text);
}

int HydrologicElement::setReferenceFlowLabel(const std::string &label) {
    if (label == referenceFlowLabel_)
        return 0;
    referenceFlowLabel_ = label;
    setModelDirty(1);
    return 0;
}

Blending &HydrologicElement::ensureBlending() {
    // The blending is made when first needed, bound to this element and its outflow record.
    if (!blending_)
        blending_ = std::make_unique<Blending>(this, &outflowRecord_);
    return *blending_;
}

// Each blend setter invalidates the compute before creating the blending if needed and passing the
// text on.
int HydrologicElement::setBlendMethod(const std::string &text) {
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
    return ensureBlending().setMethod(text);
}
int HydrologicElement::setBlendTaperDuration(const std::string &text) {
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
    return ensureBlending().setTaperDuration(text);
}
int HydrologicElement::setBlendPercentMissing(const std::string &text) {
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
    return ensureBlending().setPercentMissingFlow(text);
}
int HydrologicElement::setBlendMaximumTimeSpan(const std::string &text) {
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
    return ensureBlending().setMaximumTimeSpan(text);
}
int HydrologicElement::blendMethod() const {
    // Without blending the method reads as 0.
    return blending_ ? blending_->method() : 0;
}

// ---- observed gage ----

void HydrologicElement::forgetObservedGage() {
    observedGageName_.clear();
    // Observers hear of the change only when a gage was actually set.
    if (observedGageFlag_ != 0) {
        observedGageFlag_ = 0;
        notifyGen([](GenElementObserver &o) { o.observedGageChanged(0); });
    }
}

int HydrologicElement::setObservedGage(const std::string &name) {
    // Setting the same name again changes nothing and marks nothing dirty.
    if (name == observedGageName_)
        return 0;
    int result = 0;
    if (name.empty()) {
        forgetObservedGage();
    } else if (findCurrentFlowGage(name)) {
        observedGageName_ = name;
        if (observedGageFlag_ != 1) {
            observedGageFlag_ = 1;
            notifyGen([](GenElementObserver &o) { o.observedGageChanged(1); });
        }
    } else {
        forgetObservedGage();
        result = -1;
    }
    // Every real change, including a failed one, marks the model and compute dirty.
    setModelDirty(1);
    setComputeDirty(1);
    return result;
}

void HydrologicElement::dropObservedGage(const std::string &gageName) {
    // Clears the gage only when it is the one being removed.
    if (observedGageFlag_ == 1 && gageName == observedGageName_)
        setObservedGage("");
}

int HydrologicElement::getObservedFlows(std::vector<double> &values) {
    values.clear();
    if (observedGageFlag_ != 1)
        return 0;
    // The gage is looked up each time, so a gage the project has removed is never read.
    FlowGage *gage = findCurrentFlowGage(observedGageName_);
    if (!gage)
        return 0;
    // The gage's record is read over this element's outflow window, in the basin's unit system.
    TimeSeriesRecord record = gage->seriesRecord();
    record.setStartTime(outflowRecord_.startTime());
    record.setEndTime(outflowRecord_.endTime());
    record.timesChanged();
    const double *data = nullptr;
    const int result = record.retrieve(data, basinUnitSystem());
    // No values, a retrieve failure below -2, or no data all give an empty result of 0.
    if (result == 0 || result < -2 || !data)
        return 0;
    // Results -1 and -2 still carry data; their count comes from the data block.
    const int count = result > 0 ? result : record.dataBlock().count;
    values.assign(data, data + count);
    return count;
}

int HydrologicElement::copyHydrologicValues(HydrologicElement &other) {
    area_.copyFrom(other.area_);
    referenceFlow_.copyFrom(other.referenceFlow_);
    referenceFlowLabel_ = other.referenceFlowLabel_;
    // The gage is copied only when set, through setObservedGage, so it is checked against this
    // project.
    if (other.observedGageFlag_ == 1)
        setObservedGage(other.observedGageName_);
    return 0;
}

// ---- the end of a compute ----

int HydrologicElement::blendOutflow() {
    // With no blending there is nothing to do, and the call succeeds.
    if (!blending_)
        return 0;
    const int blended = blending_->blend();
    // A failed blend ends the compute as failed before the error is returned; any non-negative
    // result becomes 0.
    if (blended < 0)
        computeFinished(0);
    return blended < 0 ? blended : 0;
}

int HydrologicElement::completeCompute(int result) {
    // The compute is reported finished, and a requested stop's code takes the place of the given
    // result.
    computeFinished(1);
    const int stopped = stopRequested();
    return stopped != 0 ? stopped : result;
}

int HydrologicElement::stageIfRated() {
    // Stage is computed only for an element with a rating table; a failure ends the compute as
    // failed.
    if (!ratingTable_)
        return 0;
    const int staged = computeStage();
    if (staged < 0)
        computeFinished(0);
    return staged < 0 ? staged : 0;
}

// The order is blending, then stage from the blended flow, then the finish notice. Either failure
// returns early without the notice.
int HydrologicElement::finishCompute(int result) {
    const int blended = blendOutflow();
    if (blended < 0)
        return blended;
    const int staged = stageIfRated();
    if (staged < 0)
        return staged;
    return completeCompute(result);
}

// ---- file lines ----

void HydrologicElement::write(std::ostream &out) {
    // Writes each optional line only when its value is set.
    Element::write(out);
    if (area_.isDefined())
        out << "     Area: " << area_ << '\n';
    if (referenceFlow_.isDefined())
        out << "     Reference Flow: " << referenceFlow_ << '\n';
    if (!referenceFlowLabel_.empty())
        out << "     Reference Flow Label: " << referenceFlowLabel_ << '\n';
    if (observedGageFlag_ == 1)
        out << "     Observed Hydrograph Gage: " << observedGageName_ << '\n';
    if (blending_)
        blending_->write(out);
    if (ratingTable_)
        ratingTable_->print(out);
    if (HydrologicElement *down = downstreamElement())
        out << "     Downstream: " << down->name() << '\n';
}

void HydrologicElement::dump(std::ostream &out) {
    Element::dump(out);
    // Lists each upstream element by name, or says there are none.
    if (upstreamLinks_.empty())
        out << "    No Upstream Components\n";
    for (ElementLink *link : upstreamLinks_)
        out << "    Upstream Component: " << link->upstreamName() << '\n';
    if (HydrologicElement *down = downstreamElement())
        out << "    Downstream Component: " << down->name() << '\n';
    else
        out << "    No Downstream Component\n";
    if (diversionLink_)
        out << "    Diversion Component: " << diversionLink_->downstreamName() << '\n';
}

} // namespace tal
