// The diversion element: splits its summed inflow by an inflow-diversion table, limited by a
// maximum flow and a maximum volume, into a diverted flow (carried by its hidden branch) and
// the remaining outflow.
#pragma once

#include "tal/basin/ElementObserver.h"
#include "tal/basin/InflowElement.h"

#include <memory>
#include <string>

namespace tal {

// Declared ahead so DiversionBranch can hold a pointer to its owner before Diversion is defined.
class Diversion;

// Peak, time of peak, volume and depth for each of the three flows the element carries: the summed
// inflow, the diverted part and the remaining outflow. stageAtPeak stands apart from the three
// groups.
struct DiversionFlowSummary {
    PrecisionNumber peakInflow;
    // Each time of peak is kept to the minute, like the other two.
    DateTime timeOfPeakInflow{kGranularityMinute};
    PrecisionNumber inflowVolume;
    PrecisionNumber inflowDepth;
    PrecisionNumber peakDiverted;
    DateTime timeOfPeakDiverted{kGranularityMinute};
    PrecisionNumber divertedVolume;
    PrecisionNumber divertedDepth;
    PrecisionNumber peakOutflow;
    DateTime timeOfPeakOutflow{kGranularityMinute};
    PrecisionNumber outflowVolume;
    PrecisionNumber outflowDepth;
    PrecisionNumber stageAtPeak;
};

// The computed series side by side. inflow, diverted and outflow run alongside times, and each of
// the ints observed and stage sits ahead of its own arrays of values.
struct DiversionSeriesTable {
    int rows = 0;
    DateTimeArray times;
    PrecisionNumberArray inflow;
    PrecisionNumberArray diverted;
    PrecisionNumberArray outflow;
    int observed = 0;
    PrecisionNumberArray observedValues;
    PrecisionNumberArray residuals;
    int stage = 0;
    PrecisionNumberArray stageValues;
};

// Observers of a diversion. observerKind answers kObserverDiversion, and
// Element::notifyObserversOfKind tests that before its cast, so only these observers receive the
// maximum-volume and maximum-flow notices. Both notices do nothing unless a subclass overrides
// them.
class DiversionObserver : public GenElementObserver {
public:
    using GenElementObserver::GenElementObserver;
    int observerKind() const override { return kObserverDiversion; }
    virtual void maxVolumeChanged(const ParameterValue &volume) {}
    virtual void maxFlowChanged(const ParameterValue &flow) {}
};

// The hidden companion whose outflow record is the diverted flow of its diversion.
class DiversionBranch : public InflowElement {
public:
    DiversionBranch(Diversion *owner, const std::string &name, double canvasX, double canvasY,
                    double fromCanvasX, double fromCanvasY);
    // The owner is passed in separately from other, so a copied branch can be tied to the
    // diversion that is doing the copying.
    DiversionBranch(const DiversionBranch &other, Diversion *owner);

    int kind() const override;
    // The branch does no preparation and no copy of its own; both calls report 0.
    int prepareCompute(int &) override { return 0; }
    int copyFrom(HydrologicElement &) override { return 0; }
    void initInflowRecord() override;
    void setRunWindow(const DateTime &start, const DateTime &end,
                      const std::string &runName) override;
    Diversion *owner() const { return owner_; }

private:
    // Not owned: the diversion holds its branch through branch_, so the branch is destroyed with
    // it.
    Diversion *owner_;
};

class Diversion : public InflowElement {
public:
    Diversion(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
              double fromCanvasY);
    Diversion(const Diversion &other);
    ~Diversion() override;

    int kind() const override;
    int setName(const std::string &newName) override;
    void setComputeDirty(int flag) override;
    void setComputed(int flag) override;
    void clearComputedFlag() override;
    int validate() override;
    int compute() override;
    void write(std::ostream &out) override;
    std::unique_ptr<ElementObserver> createObserver() override;
    void basinNameChanged(const std::string &basinName) override;
    void setUnitSystem(int unitSystem) override;
    void setTimeWindow(const DateTime &start, const DateTime &end) override;
    void setRunWindow(const DateTime &start, const DateTime &end,
                      const std::string &runName) override;
    int getDivertedFlow(int &reload, const double *&values) override;
    TimeSeriesRecord *divertedFlowRecord() override;
    // The hidden branch stands as the element whose outflow is the diverted flow.
    HydrologicElement *divertedFlowElement() override { return branch_.get(); }
    int prepareCompute(int &startFromState) override;
    int readState(std::istream &in) override;
    void writeState(std::ostream &out) override;
    int copyFrom(HydrologicElement &other) override;
    void initInflowRecord() override;

    int setDiversionTable(const PrecisionNumberArray &inflows,
                          const PrecisionNumberArray &diverted);
    int getDiversionTable(PrecisionNumberArray &inflows, PrecisionNumberArray &diverted);
    int setMaximumVolume(const std::string &text);
    int setMaximumFlow(const std::string &text);
    int setTableName(const std::string &name);
    // Only stores the flag; nothing is marked changed or dirty.
    void setTableStored(int flag) { tableStored_ = flag; }
    int readTable();
    void convertTable(int system);

    int getFlowSummary(DiversionFlowSummary &summary);
    // The computed series side by side; no rows and -1 when not computed.
    int getSeriesTable(DiversionSeriesTable &table);

    DiversionBranch *branch() const { return branch_.get(); }
    const ParameterValue &maximumVolume() const { return maxVolume_; }
    const ParameterValue &maximumFlow() const { return maxFlow_; }
    const std::string &tableName() const { return tableName_; }
    int tableEdited() const { return tableEdited_; }
    // Volume diverted since the start of the run (m3), carried over a saved state.
    double divertedVolume() const { return divertedVolume_; }

private:
    void markChanged();
    int divertBlock(std::vector<double> &flow, std::vector<double> &diverted,
                    std::vector<double> &remaining, int interval, double maxVolume,
                    std::vector<double> &tableIn, std::vector<double> &tableOut);

    // Owned here and released with the diversion; branch() and divertedFlowElement hand out the
    // raw pointer.
    std::unique_ptr<DiversionBranch> branch_;
    // Paired with tableDiverted_ entry by entry: an inflow and the flow diverted at it.
    PrecisionNumberArray tableInflows_;
    PrecisionNumberArray tableDiverted_;
    std::string tableName_;
    int tableEdited_ = 0;
    int tableStored_ = 0;
    int tableUnitSystem_ = 0;
    ParameterValue maxVolume_;
    ParameterValue maxFlow_;
    std::string basinName_;
    double divertedVolume_ = 0.0;
    double savedVolume_ = -1.0;
    int countFirstOrdinate_ = 0;
    int volumeNoted_ = 0;
};

} // namespace tal
