// The Frequency Based Hypothetical method: a storm of a given exceedence frequency built from
// a depth-duration table by the hydrology library, the same for every subbasin or one per
// subbasin area.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/met/PrecipMethod.h"

#include <climits>
#include <string>
#include <vector>

namespace tal {

class Element;

// The standard durations of the depth-duration table, in minutes.
inline constexpr int kStandardDurationCount = 12;
extern const int kStandardDurations[kStandardDurationCount];

class FrequencyStormSubbasin : public PrecipSubbasin {
public:
    explicit FrequencyStormSubbasin(const std::string &name);
    int precipSubbasinCode() const override { return kFrequencyStormSubbasin; }
    std::unique_ptr<PrecipSubbasin> clone() const override;
    int computePrecip(double) override { return -1; }
    ParameterValue &area() { return area_; }
    void setUnitSystem(int unitSystem) override { area_.setUnitSystem(unitSystem); }

private:
    ParameterValue area_;
};

class FrequencyStormMethod : public PrecipMethod {
public:
    explicit FrequencyStormMethod(PrecipManager *owner);
    FrequencyStormMethod(const FrequencyStormMethod &other, PrecipManager *owner);
    std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const override;
    int methodCode() const override { return kFrequencyStormMethod; }

    int setExceedenceFrequency(double percent);
    int setExceedenceFrequency(const std::string &text);
    int setStormSize(const std::string &text);
    void setConvertToAnnualSeries(int flag);
    int setTotalDuration(int minutes);
    int setTimeInterval(int minutes);
    int setPercentBeforePeak(int percent);
    int setDepths(const PrecisionNumberArray &depths);
    int depths(PrecisionNumberArray &out) const;
    void setSubbasins(const std::vector<Element *> &subbasins);
    void setUnitSystem(int unitSystem) override;

    const PrecisionNumber &exceedenceFrequency() const { return frequency_; }
    const ParameterValue &stormSize() const { return size_; }
    int totalDuration() const { return duration_; }
    int timeInterval() const { return interval_; }
    int percentBeforePeak() const { return peak_; }
    int convertToAnnualSeries() const { return annual_; }

    PrecipSubbasin *addPrecipSubbasin(const std::string &name) override;
    std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) override;
    int validate(const PrecipSubbasinList &list) override;
    int compute(const PrecipSubbasinList &list) override;
    void print(std::ostream &out) override;

private:
    // The hyetograph for an area in km2 (n values, the first at the run's start); the
    // library's posted result: 0, or -1 at error level.
    int hyetograph(double areaKm2, int n, std::vector<double> &values, const std::string &what,
                   const std::string &subbasin);
    void changed() { modified_ = computeDirty_ = 1; }

    PrecisionNumber frequency_;
    ParameterValue size_;
    int duration_ = INT_MIN;
    int annual_ = 1;
    int interval_ = INT_MIN;
    int peak_ = 50;
    PrecisionNumberArray depths_;
};

} // namespace tal
