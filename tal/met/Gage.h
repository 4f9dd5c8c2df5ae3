// Gage: one discharge or precipitation gage of the project, the KST series of its readings and
// its block of the gage file; GageObserver follows one gage.
#pragma once

#include "tal/basin/CurrentProject.h"
#include "tal/core/DateTime.h"
#include "tal/core/DmsAngle.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/core/TimeSeries.h"

#include <climits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tal {

class Gage;

inline constexpr int kFlowGage = 1;
inline constexpr int kPrecipitationGage = 2;

inline constexpr int kPrecipUnset = 0;
inline constexpr int kPrecipIncremental = 1;
inline constexpr int kPrecipCumulative = 2;

inline constexpr int kUndefinedGageInterval = INT_MIN;

// "Flow", "Precipitation" or "Unknown"; the type of a text ("flow" 1, "precipitation" 2, any
// case), else 0.
std::string gageTypeName(int type);
int gageTypeFromText(const std::string &text);

class GageObserver {
public:
    explicit GageObserver(Gage *gage);
    GageObserver(const GageObserver &) = delete;
    GageObserver &operator=(const GageObserver &) = delete;
    virtual ~GageObserver();

    virtual void nameChanged(const std::string &name) {}
    virtual void descriptionChanged(const std::string &description) {}
    virtual void kstFileChanged(const std::string &fileName) {}
    virtual void pathnameChanged(const std::string &pathname) {}
    virtual void precipitationTypeChanged(int type) {}
    virtual void localToProjectChanged(int flag) {}
    virtual void intervalChanged(int minutes) {}
    virtual void locationChanged(const DmsAngle &latitude, const DmsAngle &longitude) {}

    // The followed gage; null once it has been destroyed.
    Gage *gage() const { return gage_; }

private:
    friend class Gage;
    Gage *gage_;
};

// A gage is what the elements know as a flow gage: a name and an observed series.
class Gage : public FlowGage {
public:
    using TimeWindow = std::pair<DateTime, DateTime>;

    Gage(const std::string &name, int type);
    Gage(const Gage &) = delete;
    Gage &operator=(const Gage &) = delete;
    ~Gage() override;

    std::string gageName() const override { return name_; }
    TimeSeriesRecord &seriesRecord() override { return record_; }

    const std::string &name() const { return name_; }
    const std::string &description() const { return description_; }
    int type() const { return type_; }
    const DmsAngle &latitude() const { return latitude_; }
    const DmsAngle &longitude() const { return longitude_; }
    const std::string &units() const { return units_; }
    int isModified() const { return modified_; }
    void setModified(int flag) { modified_ = flag; }
    int localToProject() const { return local_; }
    const std::vector<TimeWindow> &timeWindows() const { return windows_; }
    TimeSeriesRecord &record() { return record_; }
    std::string pathname() override { return record_.pathname(); }

    void setName(const std::string &name);
    void setDescription(const std::string &text);
    // The leading integer of the text as a packed dddmmss angle; -1 when the text holds no
    // number (nothing changes), else 0.
    int setLatitude(const std::string &packed);
    void setLatitude(const DmsAngle &angle);
    int setLongitude(const std::string &packed);
    void setLongitude(const DmsAngle &angle);
    void setUnits(const std::string &text);
    // -1 when the gage has units, -2 when the record's unit system is unknown, else 0.
    int setDefaultUnits();
    int openKstFile(const std::string &fileName);
    int setPathnameText(const std::string &pathname);
    int setPathname(const std::string &parts);
    void setPartF(const std::string &part);
    void setPrecipitationType(int type);
    void setPrecipitationType(const std::string &text);
    void setLocalToProject(int flag);
    void setLocalToProject(const std::string &text);
    void setTimeWindow(const DateTime &start, const DateTime &end, int interval);
    void addTimeWindow(const DateTime &start, const DateTime &end);
    // The store's result.
    int storeData(const DateTime &start, const DateTime &end, int interval,
                  PrecisionNumberArray &values);
    int precipitationType();
    int interval() const;
    // Deletes, in the project's KST file, the records of this gage: parts A, B, C, E and F as
    // the gage's record has them (an empty part matches only an empty part), any part D.
    // The number deleted.
    int deleteLocalRecords();

    void write(std::ostream &os);
    void readKeywords(KeywordList &lines);

    void addObserver(GageObserver *observer);
    void removeObserver(GageObserver *observer);

private:
    template <class F> void tell(F notice);
    int setAngle(DmsAngle &angle, const std::string &packed);

    std::string name_;
    std::string description_;
    DmsAngle latitude_;
    DmsAngle longitude_;
    int modified_ = 1;
    int type_;
    TimeSeriesRecord record_;
    std::string units_;
    int precipType_ = kPrecipUnset;
    int local_ = 0;
    std::vector<TimeWindow> windows_;
    std::vector<GageObserver *> observers_;
};

} // namespace tal
