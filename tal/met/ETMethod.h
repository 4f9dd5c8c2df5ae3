// Evapotranspiration of a meteorologic model: ETMethod with its zones, and the one kind,
// Monthly Evaporation (twelve monthly pan depths and coefficients per zone).
#pragma once

#include "tal/core/KeywordBlock.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/ProgressSubject.h"
#include "tal/core/TimeSeries.h"

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

inline constexpr int kMonthlyEvaporation = 0;

// "Monthly Evaporation" for kind 0, else "Unknown"; 0 for that name in any case, else 1.
std::string etMethodName(int kind);
int etMethodFromName(const std::string &name);
// Minutes in the month of a time (leap Februaries included).
int minutesInMonth(const DateTime &time);

class ETZone : public ProgressSubject {
public:
    explicit ETZone(const std::string &name);
    ETZone(const ETZone &other);
    int kind() const override { return 100; }
    virtual std::unique_ptr<ETZone> clone() const = 0;
    virtual void setUnitSystem(int unitSystem) {}
    // The zone's block of the model file.
    virtual void print(std::ostream &out) = 0;
    // Takes the zone's lines of a block; the lines it takes are marked.
    virtual void readKeys(KeywordList &lines) = 0;
    TimeSeriesRecord &series() { return series_; }

protected:
    // The series of the whole run window (from its start) and an array of its length.
    int prepareSeries();
    int storeSeries();

    std::vector<double> values_;
    TimeSeriesRecord series_;
};

class MonthlyEvaporationZone : public ETZone {
public:
    explicit MonthlyEvaporationZone(const std::string &name);
    MonthlyEvaporationZone(const MonthlyEvaporationZone &other) = default;
    int kind() const override { return 109; }
    std::unique_ptr<ETZone> clone() const override;

    // All twelve months at once: 0; -1 (with an error naming the zone, nothing changed) when
    // there are not twelve values or one is not a number.
    int setPanEvaporation(const std::vector<std::string> &texts);
    int setCoefficients(const std::vector<std::string> &texts);
    int panEvaporation(std::array<ParameterValue, 12> &out) const;
    int coefficients(std::array<ParameterValue, 12> &out) const;
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int compute() override;
    void print(std::ostream &out) override;
    void readKeys(KeywordList &lines) override;

private:
    int setMonths(std::array<ParameterValue, 12> &months, const std::vector<std::string> &texts,
                  const char *what);

    std::array<ParameterValue, 12> pan_;
    std::array<ParameterValue, 12> coefficient_;
};

class ETMethod {
public:
    ETMethod() = default;
    ETMethod(const ETMethod &other);
    ETMethod &operator=(const ETMethod &) = delete;
    virtual ~ETMethod() = default;

    virtual std::unique_ptr<ETMethod> clone() const = 0;
    virtual void setModified(int flag);
    virtual void setComputeDirty(int flag);
    virtual void timeWindowChanged() {}
    virtual void setUnitSystem(int unitSystem);
    virtual void setComputed(int state);
    virtual int methodKind() const = 0;
    virtual int isComputeDirty();
    virtual int isModified();
    virtual int hasComputedResults();
    int zoneCount() const { return static_cast<int>(zones_.size()); }
    virtual ETZone *createZone(const std::string &name) = 0;
    virtual ETZone *copyZone(const std::string &from, const std::string &name) = 0;
    int deleteZone(ETZone *zone);
    int deleteZone(const std::string &name);
    virtual int compute();
    virtual int validate();
    virtual void print(std::ostream &out);

    ETZone *findZone(const std::string &name) const;
    int hasZone(const std::string &name) const { return findZone(name) ? 1 : 0; }
    TimeSeriesRecord *zoneRecord(const std::string &name) const;
    const std::vector<std::unique_ptr<ETZone>> &zones() const { return zones_; }

protected:
    int computeDirty_ = 1;
    int modified_ = 1;
    std::vector<std::unique_ptr<ETZone>> zones_;
};

class MonthlyEvaporationMethod : public ETMethod {
public:
    MonthlyEvaporationMethod() = default;
    MonthlyEvaporationMethod(const MonthlyEvaporationMethod &other) = default;
    std::unique_ptr<ETMethod> clone() const override;
    int methodKind() const override { return kMonthlyEvaporation; }
    ETZone *createZone(const std::string &name) override;
    ETZone *copyZone(const std::string &from, const std::string &name) override;
};

} // namespace tal
