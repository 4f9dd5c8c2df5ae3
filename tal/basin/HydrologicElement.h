// HydrologicElement: a node of the basin network, with its area, outflow, observed gage,
// blending and links to its neighbours.
#pragma once

#include "tal/basin/Element.h"
#include "tal/core/DateTime.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/core/TimeSeries.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace tal {

class Blending;
class ElementLink;
class RatingTable;
class FlowGage;

class HydrologicElement : public Element {
public:
    HydrologicElement(const std::string &name, double canvasX, double canvasY,
                      double fromCanvasX, double fromCanvasY);
    // The common values, observed gage and blending; a fresh outflow record and no links.
    HydrologicElement(const HydrologicElement &other);
    // Deletes every link at the element; each tells the element at its other end.
    ~HydrologicElement() override;

    // Element operations.
    // Clearing a set flag clears it downstream too (and at a diversion's receiver).
    void setComputed(int flag) override;
    // Clears this element's flag alone (and what the element holds); its observers hear it
    // whether or not the flag was set. A compute that clears every element uses this.
    virtual void clearComputedFlag() { Element::setComputed(0); }
    void clearResults() override;
    void write(std::ostream &out) override;
    void dump(std::ostream &out = std::cout) override;
    std::unique_ptr<ElementObserver> createObserver() override;
    void locationChanged() override;

    virtual void basinNameChanged(const std::string &basinName);
    virtual void setUnitSystem(int unitSystem);
    virtual void setTimeWindow(const DateTime &start, const DateTime &end);
    virtual void setRunWindow(const DateTime &start, const DateTime &end,
                              const std::string &runName);
    virtual void setReloadResults(int flag);
    // The outflow as numbers (unset for missing); the count, or what getOutflow answered.
    virtual int getOutflowValues(PrecisionNumberArray &numbers);
    // The outflow of the window: count, -1 some missing, -2 all missing, lower a storage
    // failure (with an error). values belong to the outflow record.
    virtual int getOutflow(int &reload, const double *&values);
    // Only a diversion has diverted flow.
    virtual int getDivertedFlow(int &reload, const double *&values);
    // The record of the diverted flow; null for every kind but the diversion.
    virtual TimeSeriesRecord *divertedFlowRecord() { return nullptr; }
    // The element that stands for a diversion's diverted flow (its branch); null otherwise.
    virtual HydrologicElement *divertedFlowElement() { return nullptr; }

    // The network (links, connect rules, cycle test, upstream orders).
    virtual std::vector<HydrologicElement *> allUpstream();
    virtual std::vector<HydrologicElement *> upstreamOrder(int includeDiversions);
    virtual int canConnect(int downstreamDirection, HydrologicElement *other);
    virtual int canAddUpstream(HydrologicElement *candidate);
    virtual int canAddDownstream(HydrologicElement *candidate);
    virtual int hasUpstreamNamed(const std::string &name);
    virtual int addUpstream(HydrologicElement *up);
    virtual int connectDownstream(HydrologicElement *down);
    virtual int deleteLink(HydrologicElement *other);
    virtual int attachUpstreamLink(ElementLink *link);
    virtual int attachDownstreamLink(ElementLink *link);
    virtual int detachUpstreamLink(ElementLink *link);
    virtual int detachDownstreamLink(ElementLink *link);
    virtual int detachDiversionLink(ElementLink *link);
    // Takes the diversion link of a diversion: -1 with an error when it has one already.
    virtual int attachDiversionLink(ElementLink *link);
    virtual std::vector<HydrologicElement *> upstreamElements(int includeDiversions);
    virtual HydrologicElement *downstreamElement();
    virtual const std::vector<ElementLink *> &upstreamLinks() const { return upstreamLinks_; }
    virtual ElementLink *downstreamLink() const { return downstreamLink_; }
    ElementLink *diversionLink() const { return diversionLink_; }
    // The element that receives this element's diversion link; null without one.
    HydrologicElement *diversionReceiver() const;

    // The flow ratios of the kinds that have them (subbasins and sources): the run's ratio,
    // and the clearing of the element's own ratio when the basin disables flow ratios.
    virtual void setRunFlowRatio(double ratio) {}
    virtual void clearFlowRatio() {}
    // The method codes of the kinds that have methods (0 for the others), for the basin's
    // queries by method.
    virtual int lossRateCode() const { return 0; }
    virtual int transformCode() const { return 0; }
    virtual int baseflowCode() const { return 0; }
    virtual int routingCode() const { return 0; }
    // Makes the diversion link from this element (a diversion) to the receiver: 0, or the
    // link's refusal (-3 a missing end, -4 not a diversion, -1 already diverting).
    virtual int divertTo(HydrologicElement *receiver);

    // Readies the element's methods for a compute; 0 or an error count.
    virtual int prepareCompute(int &startState) = 0;
    virtual int readState(std::istream &in);
    virtual void writeState(std::ostream &out);
    // Copies the data of another element of the same kind; 0, -1 for another kind.
    virtual int copyFrom(HydrologicElement &other) = 0;
    virtual void tellComputeFinished(int ok);
    // A finished compute also lets go of the series it has no further use for.
    void computeFinished(int ok) override;
    // The element's own intermediate series, written and read by its compute alone; none here.
    virtual void releaseSpentSeries() {}
    virtual void areaChanged();

    // The end of the network below this element (diversion links are not followed).
    HydrologicElement *getOutlet();
    PrecisionNumber totalDrainageArea();
    // While one lives (on this thread), totalDrainageArea keeps each element's total, so the
    // totals of a whole network cost one walk of it instead of one walk per element. The
    // network and the areas must not change while it lives.
    class DrainageAreaMemo {
    public:
        DrainageAreaMemo();
        ~DrainageAreaMemo();
        DrainageAreaMemo(const DrainageAreaMemo &) = delete;
        DrainageAreaMemo &operator=(const DrainageAreaMemo &) = delete;

    private:
        friend class HydrologicElement;
        std::unordered_map<const HydrologicElement *, PrecisionNumber> totals_;
        DrainageAreaMemo *outer_ = nullptr;
    };

    // Parameters: 0 inside the limits or empty, -1 not a number, 1 below, 2 above.
    int setArea(const std::string &text);
    int setReferenceFlow(const std::string &text);
    int setReferenceFlowLabel(const std::string &label);
    const ParameterValue &area() const { return area_; }
    const ParameterValue &referenceFlow() const { return referenceFlow_; }
    const std::string &referenceFlowLabel() const { return referenceFlowLabel_; }

    // Blending; the blending object is made on first use.
    int setBlendMethod(const std::string &text);
    int setBlendTaperDuration(const std::string &text);
    int setBlendPercentMissing(const std::string &text);
    int setBlendMaximumTimeSpan(const std::string &text);
    int blendMethod() const;
    Blending *blending() const { return blending_.get(); }

    // Rating table, made on first use and named after the element.
    void setRatingTable(const PrecisionNumberArray &stages, const PrecisionNumberArray &flows);
    void setRatingTableName(const std::string &name);
    void setRatingTableInKst(int flag);
    // Copies of the table's arrays; their count, 0 without a table.
    int getRatingTable(PrecisionNumberArray &stages, PrecisionNumberArray &flows);
    void deleteRatingTable();
    RatingTable *ratingTable() const { return ratingTable_.get(); }
    int ratingTableFlag() const { return ratingTableFlag_; }
    // The outflow's stages through the rating table, stored as "STAGE": 0 or below 0.
    int computeStage();
    // Null until a stage has been computed.
    TimeSeriesRecord *stageRecord() const { return stageRecord_.get(); }

    // Observed flow: 0, or -1 when no flow gage has the name (then none is bound).
    int setObservedGage(const std::string &name);
    // The project removed a gage: an element bound to it forgets it.
    void dropObservedGage(const std::string &gageName);
    const std::string &observedGageName() const { return observedGageName_; }
    int hasObservedGage() const { return observedGageFlag_; }
    // The observed flow over the outflow's window, in the basin unit system, missing values
    // -1e38: the count, or 0 when there is none (no gage, no data, or a failed read).
    int getObservedFlows(std::vector<double> &values);

    int copyHydrologicValues(HydrologicElement &other);
    TimeSeriesRecord &outflowRecord() { return outflowRecord_; }
    int reloadResults() const { return reloadResults_; }

protected:
    // Steps that end every kind's compute: blending (its own checks first), the stage when
    // there is a rating table, then the compute-finished notice and the stop check. result is the running result of the kind's
    // own work; a negative blend result is returned and the element stays compute-dirty.
    int finishCompute(int result);
    // Blending alone: 0, or its negative result (observers then hear computeFinished(0)).
    int blendOutflow();
    // The stage when the element has a rating table: 0, or the failure (observers then hear
    // computeFinished(0)).
    int stageIfRated();
    // The compute-finished notice with ok 1, then the stop check: -1 on a stop, else result.
    int completeCompute(int result);
    // Points the outflow record at this element's "FLOW" series in the basin's unit system.
    void nameOutflowRecord();
    void upstreamLinksChanged();
    void downstreamLinkChanged();
    void diversionLinkChanged();
    template <typename F> void notifyGen(F f) {
        notifyObservers([&](ElementObserver &o) {
            if (auto *gen = dynamic_cast<GenElementObserver *>(&o))
                f(*gen);
        });
    }

    TimeSeriesRecord outflowRecord_;

private:
    friend class ElementLink;
    // Makes a link from up to down of the kind the two ends call for; null when an end refuses
    // it (nothing is left attached then).
    static ElementLink *makeFlowLink(HydrologicElement *up, HydrologicElement *down);
    Blending &ensureBlending();
    RatingTable &ensureRatingTable();
    void forgetObservedGage();

    ElementLink *downstreamLink_ = nullptr;
    ElementLink *diversionLink_ = nullptr;
    std::vector<ElementLink *> upstreamLinks_;
    ParameterValue referenceFlow_;
    std::string referenceFlowLabel_;
    ParameterValue area_;
    std::string observedGageName_;
    int observedGageFlag_ = 0;
    std::unique_ptr<Blending> blending_;
    std::unique_ptr<RatingTable> ratingTable_;
    int ratingTableFlag_ = 0;
    std::unique_ptr<TimeSeriesRecord> stageRecord_;
    int reloadResults_ = 1;
};

// Element kinds that are local contributors of flow: subbasin, gridded subbasin, source.
bool isHeadwaterKind(int kind);

} // namespace tal
