// Reach: the element that routes its inflow to its outflow through one routing method.
#pragma once

#include "tal/basin/DefaultAttributes.h"
#include "tal/basin/InflowElement.h"
#include "tal/core/KeywordBlock.h"
#include "tal/routing/RoutingMethod.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

// The reach's inflow and outflow summary; the stage stays unset without a stage series.
struct ReachFlowSummary {
    PrecisionNumber peakInflow;
    DateTime timeOfPeakInflow{kGranularityMinute};
    PrecisionNumber peakOutflow;
    DateTime timeOfPeakOutflow{kGranularityMinute};
    PrecisionNumber inflowVolume;
    PrecisionNumber inflowDepth;
    PrecisionNumber outflowVolume;
    PrecisionNumber outflowDepth;
    PrecisionNumber stageAtPeakOutflow;
};

struct ReachSeriesTable {
    int rows = 0;
    DateTimeArray times;
    PrecisionNumberArray inflow;
    PrecisionNumberArray outflow;
    int observed = 0;
    PrecisionNumberArray observedValues;
    PrecisionNumberArray residuals;
    int stage = 0;
    PrecisionNumberArray stageValues;
};


class Reach : public InflowElement, public RoutingHost {
public:
    Reach(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
          double fromCanvasY, const DefaultAttributes &defaults = DefaultAttributes());
    // The common part and a copy of the other's routing, whatever its method.
    Reach(const Reach &other);
    ~Reach() override = default;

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

    // The routing of a code: the present one when the code is unchanged; none for 500 and for
    // a code that makes no reach routing. Dropping a routing always counts as a change.
    RoutingMethod *setRoutingMethod(int code);
    RoutingMethod *routingMethod() const { return routing_.get(); }
    // The routing's code, 500 without one.
    int getRoutingType() const;
    int routingCode() const override { return getRoutingType(); }
    // The "route" key of the element block makes the routing, which then takes its own keys.
    void readRoutingKeys(KeywordList &lines);

    // The first failing status of the two summaries, else 0.
    int getFlowSummary(ReachFlowSummary &summary);
    // Zero rows and -1 when the reach is not computed.
    int getSeriesTable(ReachSeriesTable &table);

    // What the routing asks of its reach.
    std::string routingOwnerName() const override;
    void routingChanged(RoutingMethod *method) override;
    void prepareRoutingSeries() override;
    int routingInterval() override;
    int readInflowBlock(const double *&values, int &unitSystem) override;
    std::string inflowTimeText(int index) override;
    std::string inflowPathname() override;
    int storeOutflowBlock(const double *values, int count, int unitSystem) override;
    int storeOutflowTaking(std::vector<double> &values, int unitSystem) override;
    int findStorageOutflowTable(const std::string &name, StorageOutflowTable &table) override;
    int storeStorageOutflowTable(const std::string &name,
                                 const StorageOutflowTable &table) override;

private:
    // The stored stages of the outflow (basin units); their count, 0 without a stage series.
    int readStages(std::vector<double> &stages);

    std::unique_ptr<RoutingMethod> routing_;
    std::string basinName_;
};

} // namespace tal
