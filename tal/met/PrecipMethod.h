// PrecipMethod and PrecipSubbasin: the bases of every precipitation method of a meteorologic
// model and of its per-subbasin precipitation objects.
#pragma once

#include "tal/core/ProgressSubject.h"
#include "tal/core/TimeSeries.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class GageManager;
class MeteorologySubbasin;
class PrecipGageList;
class PrecipManager;

// Method codes; 508 stands for no method.
inline constexpr int kFrequencyStormMethod = 500;
inline constexpr int kStandardProjectStormMethod = 501;
inline constexpr int kWeightedGagesMethod = 502;
inline constexpr int kInverseDistanceMethod = 503;
inline constexpr int kSpecifiedAverageMethod = 504;
inline constexpr int kGriddedPrecipMethod = 505;
inline constexpr int kNoPrecipMethod = 506;
inline constexpr int kSCSStormMethod = 507;
inline constexpr int kNoMethod = 508;

// Per-subbasin codes.
inline constexpr int kFrequencyStormSubbasin = 101;
inline constexpr int kGriddedPrecipSubbasin = 102;
inline constexpr int kInverseDistanceSubbasin = 103;
inline constexpr int kSpecifiedAverageSubbasin = 104;
inline constexpr int kStandardProjectStormSubbasin = 105;
inline constexpr int kWeightedGagesSubbasin = 106;
inline constexpr int kSCSStormSubbasin = 107;
inline constexpr int kBasePrecipSubbasin = 108;

// The display name of a method code ("Unknown" for 508 and any other); the code of a name
// (any case), 508 when it names none.
std::string precipMethodName(int code);
int precipMethodFromName(const std::string &name);

class PrecipSubbasin : public ProgressSubject {
public:
    explicit PrecipSubbasin(const std::string &name);
    // Name, computed state, gage manager and values; both flags 1; an empty series record.
    PrecipSubbasin(const PrecipSubbasin &other);
    ~PrecipSubbasin() override = default;

    virtual int precipSubbasinCode() const { return kBasePrecipSubbasin; }
    // A copy of the same class.
    virtual std::unique_ptr<PrecipSubbasin> clone() const = 0;
    virtual void setUnitSystem(int unitSystem) {}
    // Fills and stores the precipitation of the run window; 0 or negative.
    virtual int computePrecip(double ratio) = 0;
    // The hyetograph a storm method computed for every subbasin: value i is values[i + 1].
    int setPrecipitation(const double *values, int count);

    void setGageManager(GageManager *manager) { gageManager_ = manager; }
    GageManager *gageManager() const { return gageManager_; }
    std::vector<double> &precipitation() { return values_; }
    int intervalCount() const { return static_cast<int>(values_.size()); }
    TimeSeriesRecord &series() { return series_; }

protected:
    // Readies the series of the run window and an array of its length; 0 or -1.
    int prepareSeries();
    // Stores the values (millimetres) in the meteorology unit system; the store's result or -1
    // on a stop request.
    int storeSeries();

    GageManager *gageManager_ = nullptr;
    std::vector<double> values_;
    TimeSeriesRecord series_;
};

using PrecipSubbasinList = std::vector<PrecipSubbasin *>;

class PrecipMethod {
public:
    explicit PrecipMethod(PrecipManager *owner);
    // Gage manager and ratio; both flags 1; the new owner.
    PrecipMethod(const PrecipMethod &other, PrecipManager *owner);
    PrecipMethod &operator=(const PrecipMethod &) = delete;
    virtual ~PrecipMethod() = default;

    virtual std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const = 0;
    virtual void setModified(int flag);
    virtual void setComputeDirty(const PrecipSubbasinList &list, int flag);
    virtual void setComputeDirty(int flag);
    virtual void timeWindowChanged() {}
    virtual void setUnitSystem(int unitSystem);
    virtual void setComputed(int state);
    virtual int methodCode() const = 0;
    virtual int isComputeDirty(const PrecipSubbasinList &list);
    virtual int isComputeDirty();
    virtual int isModified();
    virtual int hasComputedResults();
    virtual int progressStepCount();
    virtual PrecipSubbasin *addPrecipSubbasin(const std::string &name) = 0;
    virtual void removePrecipSubbasin(const std::string &name);
    virtual std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) = 0;
    virtual int compute(const PrecipSubbasinList &list);
    virtual int validate(const PrecipSubbasinList &list);
    // The "Method Parameters: " block; clears the modified flag.
    virtual void print(std::ostream &out);
    // The gage-based methods draw on the model's gage list.
    virtual void bindGageList(PrecipGageList *list) {}

    PrecipSubbasin *findPrecipSubbasin(const std::string &name);
    int hasPrecipSubbasin(const std::string &name) { return findPrecipSubbasin(name) ? 1 : 0; }
    const PrecipSubbasinList &precipSubbasins();
    void setGageManager(GageManager *manager) { gageManager_ = manager; }
    GageManager *gageManager() const { return gageManager_; }
    void setPrecipRatio(double ratio) { ratio_ = ratio; }
    double precipRatio() const { return ratio_; }
    PrecipManager *owner() const { return owner_; }
    int modifiedFlag() const { return modified_; }

protected:
    // The owner's entry for the name, with a fresh object of this method; null (with the
    // class's message) when the name is taken.
    PrecipSubbasin *addThroughOwner(const std::string &name, const char *takenFormat,
                                    int kind);

    PrecipManager *owner_;
    int computeDirty_ = 1;
    int modified_ = 1;
    GageManager *gageManager_ = nullptr;
    double ratio_ = 1.0;
};

} // namespace tal
