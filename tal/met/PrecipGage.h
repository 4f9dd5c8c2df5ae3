// PrecipGage and its kinds: the precipitation gages of a meteorologic model (recording,
// non-recording, total storm), bound to the project's gages; PrecipGageList holds them.
#pragma once

#include "QorLib42/DC/MissingMark.h"
#include "tal/basin/Element.h"
#include "tal/core/DateTime.h"
#include "tal/core/ParameterValue.h"
#include "tal/met/Gage.h"
#include "tal/met/GageManager.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class PrecipGageList;

inline constexpr int kGageElementKind = 10;

inline constexpr int kRecordingGage = 1;
inline constexpr int kNonRecordingGage = 2;
inline constexpr int kTotalStormGage = 3;

// The value the store takes for a missing reading: the first value of a failed retrieval.
inline constexpr double kInvalidPrecipMark = qor::KST_MISSING;

class PrecipGage : public Element {
public:
    explicit PrecipGage(const std::string &name);
    // Parameters and location; bound to the same project gage; no values.
    PrecipGage(const PrecipGage &other);
    ~PrecipGage() override;

    int kind() const override { return kGageElementKind; }
    virtual int gageKind() const { return kRecordingGage; }
    virtual std::unique_ptr<PrecipGage> clone() const;

    // Binds the project gage (location, record) and follows it.
    void setGage(Gage *gage);
    // The bound gage and its record; null once the project's gage is gone.
    Gage *gage() const;
    TimeSeriesRecord *record() const;
    // The bound gage's angle when it has one, else the element's own.
    const DmsAngle &gageLatitude();
    const DmsAngle &gageLongitude();

    ParameterValue &indexPrecipitation() { return index_; }
    ParameterValue &totalPrecipitationParameter() { return total_; }
    int setIndexPrecipitation(const std::string &text) { return setParameter(index_, text); }
    int setTotalPrecipitation(const std::string &text) { return setParameter(total_, text); }

    void clearResults() override;
    int validate() override;
    int compute() override { return 0; }
    void write(std::ostream &out) override;

    // The whole run window as one value per run interval (Algorithms of the recording gage):
    // the count, -1 without a gage, -3 for data that cannot be used. missingToZero is the
    // setting of the method that asks.
    virtual int retrieveSeries(int missingToZero, std::vector<double> &values);
    // The same in metric units.
    int metricSeries(int missingToZero, std::vector<double> &values);
    // n values of the run interval, value k ending at start + k intervals; 0 or -1.
    virtual int periodValues(int n, const DateTime &start);
    const std::vector<double> &values() const { return values_; }
    int unitMark() const { return unitMark_; }
    // The value at an index, -1e38 outside the values; converted to English when the values
    // are English.
    double valueAt(int index) const;

    double seriesTotal(int missingToZero);
    double metricSeriesTotal(int missingToZero);
    virtual double totalPrecipitation(int missingToZero);
    virtual double metricTotalPrecipitation(int missingToZero);
    virtual int seriesKind();

    void setUnitSystem(int unitSystem);

protected:
    int setParameter(ParameterValue &value, const std::string &text);
    int readPeriods(int n, const DateTime &start);
    void dropValues();

    Gage *gage_ = nullptr;
    TimeSeriesRecord *record_ = nullptr;
    ParameterValue index_;
    ParameterValue total_;
    std::vector<double> values_;
    DateTime valuesStart_{kGranularityMinute};
    int unitMark_ = 0;
    // Whether values_ came from retrieveSeries (and which setting) or from periodValues.
    int seriesFlag_ = -1;

private:
    class Follower;
    std::unique_ptr<Follower> follower_;
};

class NonRecordingPrecipGage : public PrecipGage {
public:
    NonRecordingPrecipGage(const std::string &name, PrecipGageList *list);
    int gageKind() const override { return kNonRecordingGage; }
    std::unique_ptr<PrecipGage> clone() const override;
    void setList(PrecipGageList *list) { list_ = list; }
    // Spreads the gage's own totals over time by the pattern of the recording gages.
    int periodValues(int n, const DateTime &start) override;

private:
    PrecipGageList *list_;
};

class TotalStormPrecipGage : public PrecipGage {
public:
    explicit TotalStormPrecipGage(const std::string &name) : PrecipGage(name) {}
    int gageKind() const override { return kTotalStormGage; }
    std::unique_ptr<PrecipGage> clone() const override;
    int retrieveSeries(int, std::vector<double> &values) override;
    int periodValues(int n, const DateTime &start) override;
    double totalPrecipitation(int) override;
    double metricTotalPrecipitation(int) override;
    int seriesKind() override;
};

// Told when a gage leaves the list.
class PrecipGageListObserver {
public:
    explicit PrecipGageListObserver(PrecipGageList *list);
    PrecipGageListObserver(const PrecipGageListObserver &) = delete;
    PrecipGageListObserver &operator=(const PrecipGageListObserver &) = delete;
    virtual ~PrecipGageListObserver();
    virtual void gageRemoved(PrecipGage *gage) {}
    PrecipGageList *list() const { return list_; }

private:
    friend class PrecipGageList;
    PrecipGageList *list_;
};

class PrecipGageList {
public:
    explicit PrecipGageList(GageManager *gageManager);
    // Every gage copied by its kind and bound to the same project gages.
    PrecipGageList(const PrecipGageList &other);
    PrecipGageList &operator=(const PrecipGageList &) = delete;
    ~PrecipGageList();

    // A recording gage bound to the project's precipitation gage of that name; null (with an
    // error) when the name is taken or the project has no such gage.
    PrecipGage *createGage(const std::string &name);
    // The same for a kind (2 non-recording, 3 total storm, any other recording); a total-storm
    // gage needs no project gage.
    PrecipGage *addGage(const std::string &name, int kind);
    // The gage of exactly that name.
    PrecipGage *findGage(const std::string &name) const;
    int deleteGage(const std::string &name);
    const std::vector<std::unique_ptr<PrecipGage>> &gages() const { return gages_; }
    int count() const { return static_cast<int>(gages_.size()); }

    void setGageManager(GageManager *manager);
    GageManager *gageManager() const { return gageManager_; }
    void setComputeDirty(int flag);
    void setModelDirty(int flag);
    int isComputeDirty();
    int isModelDirty();
    void setStartTime(const DateTime &time);
    void setEndTime(const DateTime &time);
    void setUnitSystem(int unitSystem);
    void clearResults();
    int validate();
    void setKstFile(const std::string &text) { kstFile_ = text; }
    void setKstPath(const std::string &text) { kstPath_ = text; }
    const std::string &kstFile() const { return kstFile_; }
    const std::string &kstPath() const { return kstPath_; }
    // The list's header lines, "End:", then one block per gage.
    void write(std::ostream &out);

    void addObserver(PrecipGageListObserver *observer);
    void removeObserver(PrecipGageListObserver *observer);

private:
    class ManagerFollower;
    PrecipGage *append(std::unique_ptr<PrecipGage> gage, bool needsProjectGage);

    int computeDirty_ = 1;
    int modelDirty_ = 1;
    std::vector<std::unique_ptr<PrecipGage>> gages_;
    std::string kstFile_;
    std::string kstPath_;
    GageManager *gageManager_ = nullptr;
    std::unique_ptr<ManagerFollower> follower_;
    std::vector<PrecipGageListObserver *> observers_;
};

// The run's window and interval: the records' class-wide defaults.
struct RunWindow {
    DateTime start{kGranularityMinute};
    DateTime end{kGranularityMinute};
    int interval = 0;
};
RunWindow currentRunWindow();

// Cumulative readings at times (minutes) turned into increments of the interval from start:
// count values (the recording gage's conversion). Missing values are -1e38.
std::vector<double> cumulativeToPeriods(const std::vector<std::int64_t> &times,
                                        const std::vector<double> &cumulative,
                                        std::int64_t start, int interval, int count);

} // namespace tal
