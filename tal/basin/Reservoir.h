// The reservoir element: routes its summed inflow through storage with one reservoir routing,
// which it makes by code and forwards its settings to.
#pragma once

#include "tal/basin/ElementObserver.h"
#include "tal/basin/InflowElement.h"
#include "tal/core/KeywordBlock.h"
#include "tal/routing/ReservoirRouting.h"

#include <memory>
#include <string>

namespace tal {

class Reservoir;

// Results of getFlowSummary: the peaks of inflow and outflow with the minute at which each occurs,
// inflow and outflow as both volume and depth, and the peak storage, elevation and stage reached.
struct ReservoirFlowSummary {
    PrecisionNumber peakInflow;
    // Each DateTime here is built with minute granularity, so peak times are held to the minute.
    DateTime timeOfPeakInflow{kGranularityMinute};
    PrecisionNumber peakOutflow;
    DateTime timeOfPeakOutflow{kGranularityMinute};
    PrecisionNumber inflowVolume;
    PrecisionNumber inflowDepth;
    PrecisionNumber outflowVolume;
    PrecisionNumber outflowDepth;
    PrecisionNumber peakStorage;
    PrecisionNumber peakElevation;
    PrecisionNumber peakStage;
};

// Columns of getSeriesTable, laid beside times; rows counts the table's rows, and the int fields
// observed and stage start at 0 next to the arrays they go with.
struct ReservoirSeriesTable {
    int rows = 0;
    DateTimeArray times;
    PrecisionNumberArray storage;
    PrecisionNumberArray elevation; // empty without an elevation series
    PrecisionNumberArray inflow;
    PrecisionNumberArray outflow;
    int observed = 0;
    PrecisionNumberArray observedValues;
    PrecisionNumberArray residuals;
    int stage = 0;
    PrecisionNumberArray stageValues;
};

// Every hook has an empty default body, so an observer overrides only the notices it cares about;
// observerKind answers kObserverReservoir.
class ReservoirObserver : public GenElementObserver {
public:
    using GenElementObserver::GenElementObserver;
    int observerKind() const override { return kObserverReservoir; }
    virtual void routingChanged(const ReservoirRouting *routing) {}
    virtual void initialConditionChanged(int kind, const std::string &value) {}
    virtual void routingCurveTypeChanged(int type) {}
    virtual void outflowsChanged() {}
    virtual void storagesChanged() {}
    virtual void elevationsChanged() {}
    virtual void areasChanged() {}
};

// Besides the element interface, Reservoir implements ReservoirHost through the members from
// reservoirName down to areasChanged, giving its name, its rating table and change notices.
class Reservoir : public InflowElement, public ReservoirHost {
public:
    Reservoir(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
              double fromCanvasY);
    Reservoir(const Reservoir &other);
    ~Reservoir() override = default;

    int kind() const override;
    int validate() override;
    int compute() override;
    void write(std::ostream &out) override;
    std::unique_ptr<ElementObserver> createObserver() override;
    void basinNameChanged(const std::string &basinName) override;
    void setUnitSystem(int unitSystem) override;
    void setTimeWindow(const DateTime &start, const DateTime &end) override;
    void setRunWindow(const DateTime &start, const DateTime &end,
                      const std::string &runName) override;
    int prepareCompute(int &startFromState) override;
    int readState(std::istream &in) override;
    void writeState(std::ostream &out) override;
    int copyFrom(HydrologicElement &other) override;
    void initInflowRecord() override;
    int routingCode() const override;

    // Answers the routing built for the code; the object stays owned by routing_, so a caller must
    // not delete it.
    ReservoirRouting *setRoutingMethod(int code);
    // Null until a routing has been made, since routing_ starts empty.
    ReservoirRouting *routing() const { return routing_.get(); }
    // Takes the route line and the routing's keys from the reservoir's block.
    void readRoutingKeys(KeywordList &lines);

    int setInitialCondition(int kind, const std::string &text);
    void setInitialOutflowEqualsInflow(int flag);
    void setRoutingCurveType(int type);
    int setOutflows(const PrecisionNumberArray &values);
    int setStorages(const PrecisionNumberArray &values);
    int setElevations(const PrecisionNumberArray &values);
    int setAreas(const PrecisionNumberArray &values);
    int getOutflows(PrecisionNumberArray &values);
    int getStorages(PrecisionNumberArray &values);
    int getElevations(PrecisionNumberArray &values);
    int getAreas(PrecisionNumberArray &values);
    int getInitialConditionType() const;
    int getRoutingCurveType() const;
    const ParameterValue *getInitialValue() const;
    TimeSeriesRecord *getStorageRecord();
    TimeSeriesRecord *getElevationRecord();
    TimeSeriesRecord *getAreaRecord();

    int getFlowSummary(ReservoirFlowSummary &summary);
    // The computed series side by side; no rows and -1 when not computed.
    int getSeriesTable(ReservoirSeriesTable &table);

    // Both host queries forward the element's own name and rating table rather than keeping
    // copies.
    std::string reservoirName() const override { return name(); }
    RatingTable *reservoirRatingTable() const override { return ratingTable(); }
    void routingChanged() override;
    void initialConditionChanged(int kind, const std::string &value) override;
    void routingCurveTypeChanged(int type) override;
    void outflowsChanged() override;
    void storagesChanged() override;
    void elevationsChanged() override;
    void areasChanged() override;

private:
    void markChanged();
    // Walks every generic observer through notifyGen and hands f only those that are
    // ReservoirObservers; a dynamic_cast that gives null skips the others, so a plain element
    // observer never sees reservoir notices.
    template <typename F> void tellReservoirObservers(F f) {
        notifyGen([&](GenElementObserver &o) {
            if (auto *r = dynamic_cast<ReservoirObserver *>(&o))
                f(*r);
        });
    }

    // Sole owner of the current routing object; replacing it destroys the previous one.
    std::unique_ptr<ReservoirRouting> routing_;
};

} // namespace tal
