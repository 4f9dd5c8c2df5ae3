// BaseflowMethod: the base of the baseflow methods, which add baseflow to a subbasin's direct
// runoff and write its outflow; and the registry of the family.
#pragma once

#include "tal/core/TimeSeries.h"
#include "tal/methods/MethodRegistry.h"
#include "tal/methods/MethodSupport.h"

#include <array>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace tal {

class BaseflowMethod : public ParameterTable<BaseflowMethod> {
public:
    static constexpr int kCode = 400;

    explicit BaseflowMethod(MethodOwner &owner);
    // The copy for another subbasin: the parameters (derived classes); records, volumes and
    // the outflow record are the new subbasin's.
    BaseflowMethod(const BaseflowMethod &other, MethodOwner &owner);
    BaseflowMethod(const BaseflowMethod &) = delete;
    BaseflowMethod &operator=(const BaseflowMethod &) = delete;
    virtual ~BaseflowMethod();

    // ---- the lifecycle every baseflow method shares ----
    virtual int type() const { return kCode; }
    std::string name() const;
    virtual std::unique_ptr<BaseflowMethod> clone(MethodOwner &owner) const = 0;
    virtual void setPathnamesAndWindow(const DateTime &start, const DateTime &end,
                                       const std::string &run);
    virtual void setPathnames();
    virtual void setTimeWindow(const DateTime &start, const DateTime &end);
    virtual void setUnitSystem(int unitSystem) { setParameterUnitSystem(unitSystem); }
    // Number of errors posted; the table's values unless a method checks more.
    virtual int validate() { return validateParameters(); }
    virtual int initialise(int &startFromState) = 0;
    // Reads the direct runoff and writes baseflow and outflow over the whole window.
    virtual int compute();
    // Copies the parameters of a method of the same code; 0, else the other's code.
    virtual int copyParameters(const BaseflowMethod &other);
    virtual void writeParameters(std::ostream &os);
    // The state line, ended.
    virtual void saveState(std::ostream &os);
    // The rest of a state line after "Baseflow:"; 0, or -1 for a bad line of this method.
    virtual int loadState(StateTokens &) { return 0; }
    virtual void readKeys(KeywordList &lines);

    // ---- one compute on plain arrays (m3/s) ----
    virtual int beginBlocks() { return 0; }
    // Fills baseflow and total (direct + baseflow) for count ordinates, the first at
    // firstTime, step minutes apart; advances the state. A missing direct runoff gives a
    // missing baseflow and total.
    virtual int computeBlock(const double *direct, int count, const DateTime &firstTime,
                             int step, double *baseflow, double *total) = 0;

    void prepareCompute();
    int storeBlock(const double *direct, int directSystem);
    void resetTimeWindow();
    // Volumes of baseflow, direct runoff and total flow (flow units x seconds); -1 before a
    // compute.
    int getVolumes(PrecisionNumber &baseflow, PrecisionNumber &direct, PrecisionNumber &total);
    void setVolumesStale(int flag) { volumesStale_ = flag; }
    TimeSeriesRecord &directRunoffRecord() { return runoffRecord_; }
    TimeSeriesRecord &baseflowRecord() { return baseflowRecord_; }
    MethodOwner &owner() const { return *owner_; }

protected:
    friend class ParameterTable<BaseflowMethod>;
    void changed();
    // The family's setter convention and validation message, for the parameter table.
    int takeNumber(ParameterValue &parameter, const PrecisionNumber &number);
    int takeText(ParameterValue &parameter, const std::string &text);
    int postInvalid(const char *format) const;
    void writeStateHead(std::ostream &os);

    MethodOwner *owner_;
    TimeSeriesRecord runoffRecord_;
    TimeSeriesRecord baseflowRecord_;
    std::vector<double> baseflow_;
    std::vector<double> total_;
    double baseflowVolume_ = 0.0;
    double directVolume_ = 0.0;
    double totalVolume_ = 0.0;
    int blockCount_ = 0;
    int volumesStale_ = 1;
};

// Twelve monthly values, January first, as the monthly methods keep them.
using MonthlyValues = std::array<ParameterValue, 12>;
// Assigns an array of twelve (answer -1 when it holds another count) unless all equal the
// present ones; every refused month lowers the answer by one; changed() after a change.
int setMonthlyValues(MonthlyValues &months, PrecisionNumberArray &values,
                     const std::function<void()> &changed);
void getMonthlyValues(const MonthlyValues &months, PrecisionNumberArray &values);
// The value of a time's month in cms; kMissingValue when that month is unset.
double monthValueCms(const MonthlyValues &months, const DateTime &time);
// The months of the compute window that are unset get one error each ("%s" month, "%s"
// subbasin); when none is unset and no earlier error was counted, one error for any month
// outside its limits.
int validateMonthlyValues(const MonthlyValues &months, const char *unsetFormat,
                          const char *invalidFormat, const std::string &subbasin,
                          int earlierErrors);

std::span<const MethodKind<BaseflowMethod>> baseflowRegistry();
std::unique_ptr<BaseflowMethod> makeBaseflowMethod(int code, MethodOwner &owner);

} // namespace tal
