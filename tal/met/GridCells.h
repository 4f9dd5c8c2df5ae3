// Grid cells of gridded subbasins: their positions on the precipitation grid, the grid-cell
// file that lists them per subbasin, and the program-wide settings they share.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/MissingValue.h"
#include "tal/methods/GridCellLoss.h"

#include <climits>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class GriddedRecord;
class LossRateMethod;
class TransformMethod;

// A position on the grid; undefined is the most negative integer.
class GridCoordinate {
public:
    static constexpr int kUndefined = INT_MIN;
    GridCoordinate() = default;
    GridCoordinate(int px, int py) : x(px), y(py) {}
    void setX(int value) { x = value; }
    void setY(int value) { y = value; }
    int isDefined() const { return x != kUndefined && y != kUndefined ? 1 : 0; }
    int x = kUndefined;
    int y = kUndefined;
};

// Added to every cell's position when its precipitation is looked up: a storm cell moves the
// gridded storm onto the basin. Every grid-cell load sets them anew.
int gridOffsetX();
int gridOffsetY();
void setGridOffsets(int x, int y);

// What a missing gridded record or cell does: 1 sets the data to zero, any other value makes
// it an error. One setting for the whole program.
inline constexpr int kMissingRecordSetZero = 1;
int missingRecordAction();
void setMissingRecordAction(int action);

// The routing of one grid cell's excess to the subbasin outlet.
class GridCellRouting {
public:
    virtual ~GridCellRouting() = default;
    virtual int setUp(const TransformMethod &transform, double travelLength, double area,
                      double argument1, double argument2) = 0;
    virtual double step(double excess, const DateTime &time) = 0;
    // The outflow interpolated between the two stored values nearest to the lag.
    virtual double currentOutflow() const = 0;
    virtual void print(std::ostream &out) const = 0;
    virtual int readState(StateTokens &tokens) = 0;
    virtual int setStartState(int startFromState) = 0;
};

// How a cell's routing is made. The modified Clark cell (a linear reservoir, then a lag by the
// cell's share of the time of concentration) is registered from the start; setUp's two
// arguments are then the largest travel length of the subbasin's cells and the interval in
// minutes. A null maker leaves the cells without routing.
using GridCellRoutingMaker = std::unique_ptr<GridCellRouting> (*)();
void setGridCellRoutingMaker(GridCellRoutingMaker routing);
std::unique_ptr<GridCellRouting> makeModClarkCellRouting();

class BasinGridCell {
public:
    BasinGridCell() = default;
    BasinGridCell(const BasinGridCell &) = delete;
    BasinGridCell &operator=(const BasinGridCell &) = delete;

    void setArea(double area) { area_ = area; }
    double area() const { return area_; }
    double travelLength() const { return travelLength_; }
    double curveNumber() const { return curveNumber_; }
    const std::string &soilMoistureUnit() const { return smaUnit_; }
    GridCellLoss *loss() const { return loss_.get(); }
    GridCellRouting *routing() const { return routing_.get(); }

    // The cell's loss for the subbasin's loss method, set up for steps of the given minutes:
    // 0, or -1 after posting its message.
    int createLoss(const LossRateMethod &method, int stepMinutes);
    int createRouting(const TransformMethod &transform, double argument1, double argument2);
    // Precipitation of the cell in the record at the cell's position plus the grid offsets.
    // 0, or -1 (error posted) when it is missing and missing data are not set to zero.
    int cellPrecipitation(const GriddedRecord &record, const DateTime &time, double &precipitation,
                          int &missingCount) const;
    int computeStep(const GriddedRecord &record, const DateTime &time, double ratio,
                    double &precipitation, double &excess, double &outflow, int &missingCount);
    double routedOutflow() const;
    void print(std::ostream &out) const;
    int readState(StateTokens &tokens);
    int setStartState(int startFromState);
    int setLossValue(int code, double value);
    int setLossCellValue(int code, double value);

    int x = GridCoordinate::kUndefined;
    int y = GridCoordinate::kUndefined;

private:
    friend int GridLoader(std::istream &, const std::string &,
                          std::vector<std::unique_ptr<BasinGridCell>> &, int &, double &, double &,
                          GridCoordinate &, GridCoordinate &);

    double travelLength_ = kMissingValue;
    double area_ = kMissingValue;
    double curveNumber_ = kMissingValue;
    std::string smaUnit_;
    std::unique_ptr<GridCellLoss> loss_;
    std::unique_ptr<GridCellRouting> routing_;
};

using GridCellList = std::vector<std::unique_ptr<BasinGridCell>>;

// Reads the cells of one subbasin from a grid-cell file: 0, or -1 after posting its message.
int GridLoader(std::istream &in, const std::string &subbasin, GridCellList &cells, int &count,
               double &longestTravelLength, double &areaTotal, GridCoordinate &lowest,
               GridCoordinate &highest);

} // namespace tal
