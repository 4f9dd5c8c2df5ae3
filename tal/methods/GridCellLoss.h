// Grid-cell losses: the loss state of one cell of a gridded subbasin, computed step by step
// with the parameters of the subbasin's loss method.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/MissingValue.h"
#include "tal/methods/MethodSupport.h"

#include <memory>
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

// Makes or keeps the cell's loss for the subbasin's loss method and sets it up. cellCurveNumber
// is the cell's own (gridded SCS only); column and row name the cell in messages. 0, or -1 with
// an error (unsupported loss code, bad cell curve number, or a set-up failure).
int createCellLoss(std::unique_ptr<GridCellLoss> &cell, const LossRateMethod &loss,
                   int stepMinutes, double cellCurveNumber, int column, int row);

} // namespace tal
