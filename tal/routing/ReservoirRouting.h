// The storage routing of a reservoir: its routing curve (storage, elevation, area and outflow
// tables), initial condition, result records and state; the concrete methods route with it.
#pragma once

#include "tal/core/KeywordBlock.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/core/TimeSeries.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class RatingTable;

// What a reservoir routing and its outlets need of the reservoir that owns them. The reservoir
// implements this; tests implement it on their own to route alone.
class ReservoirHost {
public:
    virtual ~ReservoirHost() = default;
    virtual std::string reservoirName() const = 0;
    // The reservoir's tailwater rating; null when it has none.
    virtual RatingTable *reservoirRatingTable() const = 0;
    // Notices of the routing: each marks the reservoir changed and tells its observers.
    virtual void routingChanged() = 0;
    virtual void initialConditionChanged(int kind, const std::string &value) = 0;
    virtual void routingCurveTypeChanged(int type) = 0;
    virtual void outflowsChanged() = 0;
    virtual void storagesChanged() = 0;
    virtual void elevationsChanged() = 0;
    virtual void areasChanged() = 0;
};

inline constexpr int kReservoirRouteNone = 500;
inline constexpr int kReservoirRouteModifiedPuls = 507;
inline constexpr int kReservoirRouteControlledOutflow = 509;

inline constexpr int kCurveStorageOutflow = 1;
inline constexpr int kCurveStorageElevationOutflow = 2;
inline constexpr int kCurveElevationAreaOutflow = 3;
inline constexpr int kCurveElevationStorage = 4;
inline constexpr int kCurveElevationArea = 5;

inline constexpr int kInitialNone = 0;
inline constexpr int kInitialStorage = 1;
inline constexpr int kInitialElevation = 2;
inline constexpr int kInitialOutflow = 3;

class ReservoirRouting {
public:
    ReservoirRouting(ReservoirHost *reservoir, TimeSeriesRecord &inflow, TimeSeriesRecord &outflow);
    ReservoirRouting(const ReservoirRouting &other, ReservoirHost *reservoir,
                     TimeSeriesRecord &inflow, TimeSeriesRecord &outflow);
    ReservoirRouting &operator=(const ReservoirRouting &) = delete;
    virtual ~ReservoirRouting() = default;

    virtual std::unique_ptr<ReservoirRouting>
    clone(ReservoirHost *reservoir, TimeSeriesRecord &inflow, TimeSeriesRecord &outflow) const = 0;
    virtual void setRunWindow(const DateTime &start, const DateTime &end,
                              const std::string &runPart);
    virtual void initRecords();
    virtual void setTimeWindow(const DateTime &start, const DateTime &end);
    virtual void basinRenamed(const std::string &) {}
    virtual void setUnitSystem(int system);
    virtual int kind() const { return kReservoirRouteNone; }
    virtual int validate();
    virtual int initialCondition(int useSavedState) = 0;
    virtual int route() = 0;
    virtual void copyFrom(const ReservoirRouting &other) = 0;
    virtual void write(std::ostream &out);
    virtual void saveState(std::ostream &out);
    virtual int loadState(std::istream &in);
    virtual int readTables() = 0;
    // Takes this routing's keys from the reservoir's block.
    virtual void readKeys(KeywordList &keys);

    int setInitialCondition(int kind, const std::string &text);
    void setInitialOutflowEqualsInflow(int flag);
    void setRoutingCurveType(int type);
    void setStorageOutflowTableName(const std::string &name);
    void setElevationAreaTableName(const std::string &name);
    void setElevationStorageTableName(const std::string &name);
    void setElevationOutflowTableName(const std::string &name);
    void setRoutingTableInKst(int flag) { routingTableInKst_ = flag; }
    int setOutflows(const PrecisionNumberArray &values);
    int setStorages(const PrecisionNumberArray &values);
    int setElevations(const PrecisionNumberArray &values);
    int setAreas(const PrecisionNumberArray &values);
    int getOutflows(PrecisionNumberArray &values);
    int getStorages(PrecisionNumberArray &values);
    int getElevations(PrecisionNumberArray &values);
    int getAreas(PrecisionNumberArray &values);
    void convertCurves(int system);

    int routingCurveType() const { return curveType_; }
    int initialConditionKind() const { return initialKind_; }
    int initialOutflowEqualsInflow() const { return outflowEqualsInflow_; }
    const ParameterValue &initialValue() const;
    TimeSeriesRecord &storageRecord() { return storageRecord_; }
    TimeSeriesRecord *elevationRecord() { return elevationRecord_.get(); }
    TimeSeriesRecord *areaRecord() { return areaRecord_.get(); }
    int curveUnitSystem() const { return curveUnitSystem_; }
    const std::vector<double> &workStorages() const { return workStorages_; }
    const std::vector<double> &workOutflows() const { return workOutflows_; }
    const std::vector<double> &workElevations() const { return workElevations_; }

    int prepareCurves();
    double initialStorage();
    double initialElevation();
    int clearNegativeInflows(double *values, int count, int intervalMinutes);

protected:
    std::string reservoirName() const;
    void routingChanged();
    void prepareRecords();
    // Reads the next block of inflow in m3/s: the count, 0 at the end, or a negative status
    // after the message naming the reservoir and the series.
    int readInflowBlock(std::vector<double> &block);
    int writeElevationSeries(const std::vector<double> &storages);
    int writeAreaSeries(const std::vector<double> &storages);
    int storeResults(std::vector<double> outflows, std::vector<double> storages);
    int readStorageOutflowTable();
    int readElevationOutflowTable();
    int readElevationStorageTable();
    int readElevationAreaTable();
    int writeCurves();
    // One curve from the project's table of the name, else from the reservoir's own record in
    // the KST file (taken into the project as a table named after the reservoir and basin).
    // unitTest: 0 English when the record's y units hold "CFS"; 1 the record holds storage
    // against elevation, English when its y units hold "FEET" or "FT"; 2 English when its x
    // units hold "FEET" or "FT".
    int readCurve(std::string &tableName, int type, const char *partC, int unitTest,
                  PrecisionNumberArray &x, PrecisionNumberArray &y, int &system);
    // Where and how one curve is written: the project table's type, the units of x and y, the
    // part C of the reservoir's own record (none: the curve goes only to a named table), whether
    // that record keeps y before x, and the message of a failed store ("%s" the reservoir).
    struct CurveWrite {
        int type = 0;
        const char *xUnits = "";
        const char *yUnits = "";
        const char *partC = nullptr;
        bool swapped = false;
        const char *failure = "";
    };
    int writeCurve(const std::string &tableName, const CurveWrite &how, PrecisionNumberArray &x,
                   PrecisionNumberArray &y);
    void makeElevationRecord();
    void makeAreaRecord();
    // Checks an initial value against the ends of a working array, as texts at the value's
    // own precision so that a value equal at that precision counts as inside.
    bool insideTable(double value, const std::vector<double> &table) const;
    void copyBaseFrom(const ReservoirRouting &other);
    // The state of a reservoir method that carries one value: the head and the value with
    // enough digits that a run resumed from it goes on exactly where this one ended; and its
    // reading back, for the method of the code, into saved as a metric value. Answers 0.
    void saveOneValueState(std::ostream &out, double value);
    int loadOneValueState(std::istream &in, int code, ParameterValue &saved);
    void readCurveKeys(KeywordList &keys, int highestCurveType, bool elevationOutflowKey);

    ReservoirHost *reservoir_;
    TimeSeriesRecord &inflowRecord_;
    TimeSeriesRecord &outflowRecord_;
    TimeSeriesRecord storageRecord_;
    std::unique_ptr<TimeSeriesRecord> elevationRecord_;
    std::unique_ptr<TimeSeriesRecord> areaRecord_;
    int curveType_ = 0;
    int initialKind_ = kInitialNone;
    int outflowEqualsInflow_ = 0;
    ParameterValue initialStorage_;
    ParameterValue initialElevation_;
    ParameterValue initialOutflow_;
    std::string storageOutflowTable_;
    std::string elevationAreaTable_;
    std::string elevationStorageTable_;
    std::string elevationOutflowTable_;
    PrecisionNumberArray storages_;
    PrecisionNumberArray outflows_;
    PrecisionNumberArray elevations_;
    PrecisionNumberArray areas_;
    int curvesChanged_ = 0;
    int routingTableInKst_ = 0;
    int curveUnitSystem_ = 0;
    std::vector<double> workOutflows_;
    std::vector<double> workStorages_;
    std::vector<double> workAreas_;
    std::vector<double> workElevations_;
    int storageFromFirstInflow_ = 0;
};

// y at one x by straight lines through a table (extending its ends when asked); code is the
// routine's error code, message its text.
double interpolateOne(bool extrapolate, const std::vector<double> &x, const std::vector<double> &y,
                      double at, int &code, char *message);

// Reads a state line "  <method>:  <value>" and answers the value's text when the method is
// the one of the code; empty otherwise.
std::string reservoirStateValue(std::istream &in, int code);

// The reservoir routing of a method code (507, 509); null for any other code.
std::unique_ptr<ReservoirRouting> makeReservoirRouting(int code, ReservoirHost *reservoir,
                                                       TimeSeriesRecord &inflow,
                                                       TimeSeriesRecord &outflow);

} // namespace tal
