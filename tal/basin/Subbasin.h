// Subbasin: the element that turns the precipitation of a drainage area into outflow through
// its loss, transform and baseflow methods, scaled by its flow ratios.
#pragma once

#include "tal/basin/DefaultAttributes.h"
#include "tal/basin/ElementFactory.h"
#include "tal/basin/InflowElement.h"
#include "tal/core/KeywordBlock.h"
#include "tal/methods/BaseflowMethod.h"
#include "tal/methods/LossRateMethod.h"
#include "tal/methods/MethodOwner.h"
#include "tal/methods/TransformMethod.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace tal {

class SoilMoistureUnitList;

class PrecipManager;

// Volumes in acre-feet or thousands of cubic metres, depths in inches or millimetres.
struct SubbasinVolumeSummary {
    PrecisionNumber peakDischarge;
    DateTime timeOfPeak{kGranularityMinute};
    PrecisionNumber precipitationDepth;
    PrecisionNumber excessDepth;
    PrecisionNumber lossDepth;
    PrecisionNumber directRunoffVolume;
    PrecisionNumber directRunoffDepth;
    PrecisionNumber baseflowVolume;
    PrecisionNumber baseflowDepth;
    PrecisionNumber dischargeVolume;
    PrecisionNumber dischargeDepth;
    PrecisionNumber stageAtPeak; // unset: the subbasin has no rating table yet
};

// The subbasin's time-series table, all in the basin model's units.
struct SubbasinSeriesTable {
    int rows = 0;
    DateTimeArray times;
    PrecisionNumberArray precipitation;
    PrecisionNumberArray loss;
    PrecisionNumberArray excess;
    PrecisionNumberArray directRunoff;
    PrecisionNumberArray baseflow;
    PrecisionNumberArray outflow;
    int observed = 0;
    PrecisionNumberArray observedFlow;
    PrecisionNumberArray residuals;
    int stage = 0; // the subbasin has no rating table yet
    PrecisionNumberArray stageValues;
};

class Subbasin : public InflowElement, public MethodOwner {
public:
    static constexpr int kKinematicWaveCode = 307;
    static constexpr int kModClarkCode = 306;

    // Takes the basin's default loss, transform and baseflow codes, in that order.
    Subbasin(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
             double fromCanvasY, const DefaultAttributes &defaults);
    // The common part, the flow ratios and a copy of every method object.
    Subbasin(const Subbasin &other);
    ~Subbasin() override;

    int kind() const override { return kElementSubbasin; }

    // ---- method objects ----
    // Each keeps the object of the same code and answers it; otherwise makes one from the
    // family's registry (null for a code it cannot make) and tells the observers.
    LossRateMethod *setLossRateMethod(int code);
    LossRateMethod *setSecondLossRateMethod(int code);
    TransformMethod *setTransformMethod(int code);
    BaseflowMethod *setBaseflowMethod(int code);
    LossRateMethod *lossRate() const { return loss_.get(); }
    LossRateMethod *secondLossRate() const { return secondLoss_.get(); }
    TransformMethod *transform() const { return transform_.get(); }
    BaseflowMethod *baseflow() const { return baseflow_.get(); }
    // Hands the soil moisture units to the losses of soil moisture accounting, which bind
    // their unit by name: 0, or the loss code when the loss is of another kind.
    int setSoilMoistureUnits(SoilMoistureUnitList *units);
    int getLossRateType() const;
    int getTransformType() const;
    int getBaseflowType() const;
    int lossRateCode() const override { return getLossRateType(); }
    int transformCode() const override { return getTransformType(); }
    int baseflowCode() const override { return getBaseflowType(); }
    // Copies of another subbasin's method objects; index 1 the first loss, 2 the second.
    void copyLossRateElement(const LossRateMethod &source, int index);
    void copyTransformElement(const TransformMethod &source);
    void copyBaseflowElement(const BaseflowMethod &source);
    void setMeteorologicModel(PrecipManager *model);

    // ---- flow ratios ----
    // Parse status for a text that is no number; else as setFlowRatioValue.
    int setFlowRatio(const std::string &text);
    // 0 unchanged or inside the limits, 1 below, 2 above (the value is kept).
    int setFlowRatioValue(const PrecisionNumber &ratio);
    void setRunFlowRatio(double ratio) override { runFlowRatio_ = ratio; }
    void clearFlowRatio() override { setFlowRatioValue(PrecisionNumber()); }
    const ParameterValue &flowRatio() const { return flowRatio_; }
    double runFlowRatio() const { return runFlowRatio_; }
    int applyFlowRatio(double ratio);

    // ---- element operations ----
    int validate() override;
    int prepareCompute(int &startState) override;
    int compute() override;
    void releaseSpentSeries() override;
    void write(std::ostream &out) override;
    void writeState(std::ostream &out) override;
    int readState(std::istream &in) override;
    int copyFrom(HydrologicElement &other) override;
    int canAddUpstream(HydrologicElement *candidate) override;
    void setUnitSystem(int unitSystem) override;
    void setTimeWindow(const DateTime &start, const DateTime &end) override;
    void setRunWindow(const DateTime &start, const DateTime &end,
                      const std::string &runName) override;
    void setReloadResults(int flag) override;
    void clearResults() override;
    void initInflowRecord() override;
    int getDivertedFlow(int &, const double *&) override { return -1; }
    void basinNameChanged(const std::string &) override {}
    std::unique_ptr<ElementObserver> createObserver() override;
    // The basin file's method and flow-ratio keys of this element's block.
    void readMethodKeys(KeywordList &lines);
    // The excess and precipitation-loss series of the subbasin for its results: copies of the
    // loss method's records, made on first use and dropped when the run window changes; null
    // without a loss method.
    TimeSeriesRecord *getExcessRecord();
    // The volumes of the last compute; 0, -1 without a loss or baseflow method or before a
    // compute, or the failing status of a summary.
    int getVolumeSummary(SubbasinVolumeSummary &summary);
    // 0, or -1 with no rows when the subbasin holds no computed results.
    int getSeriesTable(SubbasinSeriesTable &table);
    TimeSeriesRecord *getLossRecord();
    // Grid cells belong to the gridded subbasin; a plain one has none to set.
    virtual int setGridCellParameter(int, double) { return 0; }

    // Method-change notices: model-dirty, compute-dirty, not computed, observers told.
    void lossRateChanged() override;
    void transformChanged() override;
    void baseflowChanged() override;

    // ---- what the methods need of their subbasin ----
    std::string ownerName() const override { return name(); }
    double ownerAreaKm2() const override;
    int ownerIsComputed() const override { return isComputed(); }
    int ownerSecondLossHasParameters() const override;
    int ownerUpstreamCount() override { return upstreamCount(); }
    double ownerUpstreamAreaKm2() override;
    TimeSeriesRecord *ownerInflowRecord() override { return &inflowRecord(); }
    int ownerLossKind() const override { return loss_ ? loss_->type() : 0; }
    TimeSeriesRecord &ownerOutflowRecord() override { return outflowRecord_; }

protected:
    // A gridded subbasin has no second loss: that goes with the kinematic wave transform.
    void dropSecondLoss();

private:
    void numberLosses();
    double areaInBasinUnits() const;
    void markChanged();

    std::unique_ptr<LossRateMethod> loss_;
    std::unique_ptr<LossRateMethod> secondLoss_;
    std::unique_ptr<TransformMethod> transform_;
    std::unique_ptr<BaseflowMethod> baseflow_;
    ParameterValue flowRatio_;
    double runFlowRatio_ = kMissingValue;
    std::unique_ptr<TimeSeriesRecord> combinedExcess_;
    std::unique_ptr<TimeSeriesRecord> combinedLoss_;
};


} // namespace tal
