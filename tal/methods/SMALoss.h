// SMALoss: soil moisture accounting, a continuous water balance of canopy, surface, soil and
// groundwater layers whose surface excess is the loss method's excess.
#pragma once

#include "tal/methods/LossRateMethod.h"
#include "tal/methods/SMALayers.h"
#include "tal/methods/SoilMoistureUnitList.h"

#include <array>
#include <memory>
#include <vector>

namespace tal {

// What one interval moved, in millimetres over the interval. The groundwater arrays are the
// caller's, one entry per layer taking part.
struct SMAIntervalFluxes {
    double canopyExcess = 0.0;
    double canopyEt = 0.0;
    double surfaceExcess = 0.0;
    double surfaceEt = 0.0;
    double infiltration = 0.0;
    double soilEt = 0.0;
    double soilPercolation = 0.0;
    double *groundwaterPercolation = nullptr;
    double *groundwaterOutflow = nullptr;
};

class SMALoss : public LossRateMethod {
public:
    static constexpr int kCode = 208;
    // Optimiser overrides, in the order of their flags.
    enum Override {
        kCanopyCapacity,
        kSurfaceCapacity,
        kSoilCapacity,
        kTensionCapacity,
        kGw1Capacity,
        kGw2Capacity,
        kSoilInfiltration,
        kSoilPercolation,
        kGw1Percolation,
        kGw2Percolation,
        kGw1Coefficient,
        kGw2Coefficient,
        kOverrideCount
    };
    // Scale factors, in the order of the optimiser's parameter kinds 44 to 60.
    enum Scale {
        kScaleInitialCanopy,
        kScaleInitialSurface,
        kScaleInitialSoil,
        kScaleInitialGw1,
        kScaleInitialGw2,
        kScaleCanopyCapacity,
        kScaleSurfaceCapacity,
        kScaleSoilCapacity,
        kScaleTensionCapacity,
        kScaleGw1Capacity,
        kScaleGw2Capacity,
        kScaleSoilInfiltration,
        kScaleSoilPercolation,
        kScaleGw1Percolation,
        kScaleGw2Percolation,
        kScaleGw1Coefficient,
        kScaleGw2Coefficient,
        kScaleCount
    };
    // State lines name at most this many groundwater layers.
    static constexpr int kMaxStateLayers = SoilMoistureUnit::kMaxGroundwaterLayers;

    explicit SMALoss(MethodOwner &owner);
    SMALoss(const SMALoss &other, MethodOwner &owner);
    ~SMALoss() override;

    int type() const override { return kCode; }
    std::unique_ptr<LossRateMethod> clone(MethodOwner &owner) const override;
    // The optimiser's figures: the initial storages, the unit's capacities, rates and
    // coefficients (overridden for a trial, or set into the unit), and the scale factors.
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    void setPathnamesAndWindow(const DateTime &start, const DateTime &end,
                               const std::string &run) override;
    void setPathnames() override;
    void setTimeWindow(const DateTime &start, const DateTime &end) override;
    int hasParameters() const override;
    int validate() override;
    int initialise(int &startFromState) override;
    int compute() override;
    int copyParameters(const LossRateMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    int beginBlocks() override;
    int computeBlock(const double *precipitation, int count, double *excess) override;
    // The same with the potential evapotranspiration of each interval (mm; null for none).
    int computeBlockWithEt(const double *precipitation, const double *et, int count,
                           double *excess);

    // ---- unit binding ----
    const std::string &soilMoistureUnitName() const { return unitName_; }
    void setSoilMoistureUnit(const std::string &name);
    SoilMoistureUnit *soilMoistureUnit();
    int setSoilMoistureUnits(SoilMoistureUnitList *list);
    int resolveUnit();

    // ---- initial storages (percent of capacity) ----
    int setInitialCanopyStorage(const std::string &text);
    int setInitialSurfaceStorage(const std::string &text);
    int setInitialSoilStorage(const std::string &text);
    int setInitialGroundwater1Storage(const std::string &text);
    int setInitialGroundwater2Storage(const std::string &text);
    int setInitialCanopyStorageValue(const PrecisionNumber &number);
    int setInitialSurfaceStorageValue(const PrecisionNumber &number);
    int setInitialSoilStorageValue(const PrecisionNumber &number);
    int setInitialGroundwater1StorageValue(const PrecisionNumber &number);
    int setInitialGroundwater2StorageValue(const PrecisionNumber &number);
    const ParameterValue &initialCanopyStorage() const { return initial_[0]; }
    const ParameterValue &initialSurfaceStorage() const { return initial_[1]; }
    const ParameterValue &initialSoilStorage() const { return initial_[2]; }
    const ParameterValue &initialGroundwater1Storage() const { return initial_[3]; }
    const ParameterValue &initialGroundwater2Storage() const { return initial_[4]; }

    // ---- optimiser ----
    void setOverride(Override which, const ParameterValue &value);
    void clearOverrides();
    int overrideFlag(Override which) const { return overrides_[which]; }
    void setScaleFactor(Scale which, double factor) { scales_[which] = factor; }
    double scaleFactor(Scale which) const { return scales_[which]; }

    // ---- the layer computation ----
    void prepareLayers();
    void setRates(double etRate);
    double nextEventTime(double etRate);
    double infiltrationPotential() const;
    double soilPercolationPotential() const;
    double groundwaterPercolationPotential(int n) const;
    int computeInterval(int minutes, double precipitation, double et, SMAIntervalFluxes &out);
    int groundwaterLayerCount();
    SMAGroundwaterStorage *groundwaterLayer(int n);
    void rebuildGroundwaterLayers();
    SMACanopy &canopy() { return canopy_; }
    SMASurface &surface() { return surface_; }
    SMASoil &soil() { return soil_; }
    // Sub-steps taken by the last interval.
    int lastSubStepCount() const { return lastSubSteps_; }

    // ---- evapotranspiration ----
    // The potential evapotranspiration series of the subbasin (not owned); the meteorologic
    // model hands it over before a compute. Null: none, with a warning at the compute.
    void setEvapotranspirationRecord(TimeSeriesRecord *record) { etRecord_ = record; }
    TimeSeriesRecord *getEvapotranspirationRecord();
    double potentialEvapotranspiration(const DateTime &end, int minutes);

    // The fifteen totals of the subbasin summary, in the basin model's units: canopy excess,
    // infiltration, soil percolation, groundwater 1 and 2 percolation, groundwater 1 and 2
    // outflow; canopy, surface, soil, groundwater 1 and 2 storage change; canopy, surface and
    // soil evapotranspiration. -1 and all unset before a compute.
    static constexpr int kBalanceCount = 15;
    int getSmaBalance(std::array<PrecisionNumber, kBalanceCount> &balance);

    TimeSeriesRecord &series(int index) { return series_.at(static_cast<std::size_t>(index)); }

protected:
    bool takeKey(const KeywordLine &line) override;

private:
    class UnitWatcher;
    class ListWatcher;
    void bind(SoilMoistureUnit *unit);
    void unbind();
    void dropDeadUnit();
    int setInitial(int index, const std::string &text);
    int setInitialValue(int index, const PrecisionNumber &number);
    int storeSeriesBlock(int count);

    std::string unitName_;
    SoilMoistureUnit *unit_ = nullptr;
    std::array<ParameterValue, 5> initial_;
    SMACanopy canopy_;
    SMASurface surface_;
    SMASoil soil_;
    std::vector<std::unique_ptr<SMAGroundwaterStorage>> groundwater_;
    double minimumRemainder_ = 1.0 / 60.0;
    TimeSeriesRecord *etRecord_ = nullptr;
    std::array<TimeSeriesRecord, 9> series_;
    std::array<int, kOverrideCount> overrides_{};
    std::array<double, kScaleCount> scales_{};
    std::unique_ptr<UnitWatcher> unitWatcher_;
    std::unique_ptr<ListWatcher> listWatcher_;
    // State read from a state line, used by the next initialise(1).
    std::vector<double> savedGroundwater_;
    // Of the compute in hand.
    int step_ = 0;
    bool storeSeries_ = false;
    bool etWarned_ = false;
    int lastSubSteps_ = 0;
    std::vector<double> blockSeries_[9];
    std::vector<double> gwPercolation_, gwOutflow_;
};

} // namespace tal
