// Grid-cell losses: the loss state of one cell of a gridded subbasin, computed step by step
// with the parameters of the subbasin's loss method.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/MissingValue.h"
#include "tal/core/ParameterValue.h"
#include "tal/methods/MethodSupport.h"

#include <array>
#include <memory>
#include <string>
#include <vector>
#include <ostream>

namespace tal {

class LossRateMethod;
class GriddedSCSLoss;

class GridCellLoss {
public:
    virtual ~GridCellLoss() = default;
    virtual int type() const { return 200; }
    // One step: 0 with the cell's excess (mm) of the step; below 0 after a routine error (posted),
    // with excess untouched and the cell's state as it was. A routine error is an error of the
    // subbasin's compute, never an excess.
    virtual int compute(double precipitation, const DateTime &time, double &excess) = 0;
    // Takes the loss method's parameters and the step in minutes: 0, or -1 when they do not
    // fit this cell.
    virtual int setUp(const LossRateMethod &loss, int stepMinutes);
    // The starting state; startFromState 1 takes the loaded saved state.
    virtual int initialise(int startFromState) = 0;
    virtual void saveState(std::ostream &os) = 0;
    // 0, or -1 for a section of this cell whose values cannot be used.
    virtual int loadState(StateTokens &tokens) = 0;
    virtual int setValue(int, double) { return 0; }
    virtual int setCellValue(int, double) { return 0; }
    virtual void setPotentialEvapotranspiration(double) {}

    double imperviousFraction() const { return imperviousFraction_; }
    int step() const { return step_; }

protected:
    double imperviousFraction_ = 0.0;
    int step_ = 0;
};

class GridCellInitialConstantLoss : public GridCellLoss {
public:
    int type() const override { return 203; }
    int compute(double precipitation, const DateTime &time, double &excess) override;
    int setUp(const LossRateMethod &loss, int stepMinutes) override;
    int initialise(int startFromState) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    double remainingInitialLoss() const { return remaining_; }

private:
    double initialLoss_ = 0.0;
    double remaining_ = 0.0;
    double rate_ = 0.0;
    double savedRemaining_ = kMissingValue;
};

class GridCellSCSLoss : public GridCellLoss {
public:
    int type() const override { return 204; }
    int compute(double precipitation, const DateTime &time, double &excess) override;
    // From a lumped SCS loss: its curve number, and its initial abstraction exactly as the
    // lumped loss uses it (0.2 of the potential retention only when none is given).
    int setUp(const LossRateMethod &loss, int stepMinutes) override;
    // From the gridded SCS loss and the cell's own curve number: -1 when that is missing or not
    // above 0.
    int setUpGridded(const GriddedSCSLoss &loss, int stepMinutes, double cellCurveNumber);
    int initialise(int startFromState) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    double curveNumber() const { return curveNumber_; }
    double initialAbstraction() const { return initialAbstraction_; }
    double cumulativePrecipitation() const { return cumulative_; }

private:
    double curveNumber_ = 0.0;
    double initialAbstraction_ = 0.0;
    double cumulative_ = 0.0;
    double savedCumulative_ = kMissingValue;
};

class GreenAmptLoss;
class DeficitConstantLoss;
class SMALoss;

class GridCellGreenAmptLoss : public GridCellLoss {
public:
    int type() const override { return 205; }
    int compute(double precipitation, const DateTime &time, double &excess) override;
    // The lumped loss's four parameters in millimetres (and per hour).
    int setUp(const LossRateMethod &loss, int stepMinutes) override;
    int initialise(int startFromState) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    double remainingInitialLoss() const { return remaining_; }
    double cumulativeInfiltration() const { return infiltration_; }

private:
    double initialLoss_ = 0.0;
    double remaining_ = 0.0;
    double deficit_ = 0.0;
    double suction_ = 0.0;
    double conductivity_ = 0.0;
    double infiltration_ = 0.0;
    double savedRemaining_ = kMissingValue;
    double savedInfiltration_ = kMissingValue;
};

// The cell keeps its own deficit; the parameters (and the initial moisture increment that all
// cells share) are the subbasin loss's, read at every step.
class GridCellDeficitConstantLoss : public GridCellLoss {
public:
    GridCellDeficitConstantLoss();
    int type() const override { return 206; }
    int compute(double precipitation, const DateTime &time, double &excess) override;
    int setUp(const LossRateMethod &loss, int stepMinutes) override;
    // The deficit the lumped loss would start from (its initial deficit, else its maximum),
    // or with startFromState 1 the cell's own saved deficit; less the initial moisture
    // increment, kept between 0 and the maximum deficit.
    int initialise(int startFromState) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    // Code 13: the subbasin loss's initial moisture increment (for every cell).
    int setValue(int code, double value) override;
    // Code 13: the cell's saved deficit becomes the maximum deficit less the value.
    int setCellValue(int code, double value) override;
    double moistureDeficit() const { return deficit_; }
    const ParameterValue &cellDeficit() const { return cellDeficit_; }

private:
    DeficitConstantLoss *loss_ = nullptr;
    double deficit_ = kMissingValue;
    ParameterValue cellDeficit_;
};

// The storages and fluxes of one interval of an SMA cell, area-weighted into the gridded
// subbasin's summary: canopy excess, infiltration, soil percolation, groundwater 1 and 2
// percolation, groundwater 1 and 2 outflow, canopy, surface, soil, groundwater 1 and 2
// storage, canopy, surface and soil evapotranspiration (mm).
using SmaCellState = std::array<double, 15>;

// Soil moisture accounting in one cell: the cell's own copy of the subbasin's SMA loss carries
// the cell's storages from step to step.
class GridCellSMALoss : public GridCellLoss {
public:
    GridCellSMALoss();
    ~GridCellSMALoss() override;
    int type() const override { return 208; }
    int compute(double precipitation, const DateTime &time, double &excess) override;
    int setUp(const LossRateMethod &loss, int stepMinutes) override;
    // The gridded SMA loss: the cell's own soil moisture unit replaces the loss's.
    int setUpWithUnit(const LossRateMethod &loss, int stepMinutes, const std::string &unit);
    int initialise(int startFromState) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    void setPotentialEvapotranspiration(double et) override { et_ = et; }
    // The last interval's storages and fluxes; groundwater entries stay unset for layers the
    // unit does not have. -1 before set-up.
    int getState(SmaCellState &state);
    SMALoss *accounting() const { return copy_.get(); }

private:
    class QuietOwner;
    std::unique_ptr<QuietOwner> owner_;
    std::unique_ptr<SMALoss> copy_;
    double et_ = 0.0;
    std::vector<double> percolation_;
    std::vector<double> outflow_;
    SmaCellState state_{};
    bool computed_ = false;
};

// Makes or keeps the cell's loss for the subbasin's loss method and sets it up. cellCurveNumber
// is the cell's own (gridded SCS only); column and row name the cell in messages. 0, or -1 with
// an error (unsupported loss code, bad cell curve number, or a set-up failure).
int createCellLoss(std::unique_ptr<GridCellLoss> &cell, const LossRateMethod &loss,
                   int stepMinutes, double cellCurveNumber, int column, int row,
                   const std::string &cellUnit = std::string());

} // namespace tal
