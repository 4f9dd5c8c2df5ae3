// Specified Average and No Precipitation.
#include "tal/met/SpecifiedAverage.h"

#include "tal/core/EndLine.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/UnitValue.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipManager.h"

namespace tal {

// Follows the hyetograph gage, so a gage that goes away is never read.
class SpecifiedAverageSubbasin::GageFollower : public GageObserver {
public:
    using GageObserver::GageObserver;
};

// Watches the gage manager and drops the subbasin's gage when that gage is deleted. It holds a
// reference to its subbasin, so each subbasin needs its own follower, kept in manager_.
class SpecifiedAverageSubbasin::ManagerFollower : public GageManagerObserver {
public:
    ManagerFollower(GageManager *manager, SpecifiedAverageSubbasin &owner)
        : GageManagerObserver(manager), owner_(owner) {}
    // Only the subbasin's current gage matters. The cast selects the Gage* overload of setGage
    // over the name overload, and that overload also marks the subbasin modified.
    void gageDeleted(Gage *gage) override {
        if (gage && gage == owner_.gage())
            owner_.setGage(static_cast<Gage *>(nullptr));
    }

private:
    SpecifiedAverageSubbasin &owner_;
};

SpecifiedAverageSubbasin::SpecifiedAverageSubbasin(const std::string &name)
    : PrecipSubbasin(name), total_(kPrecipDepthParameter, kMetModelKind) {}

// The base copy brings the name and values. The derived setGageManager then builds a new manager
// follower tied to this copy, since the original's follower refers to the original. The gage gets
// a new follower too.
SpecifiedAverageSubbasin::SpecifiedAverageSubbasin(const SpecifiedAverageSubbasin &other)
    : PrecipSubbasin(other), total_(other.total_) {
    setGageManager(other.gageManager_);
    if (other.gage())
        gage_ = std::make_unique<GageFollower>(other.gage());
}

// Defined here, where both follower classes are complete, because the unique_ptr members cannot be
// destroyed where they are only declared.
SpecifiedAverageSubbasin::~SpecifiedAverageSubbasin() = default;

std::unique_ptr<PrecipSubbasin> SpecifiedAverageSubbasin::clone() const {
    return std::make_unique<SpecifiedAverageSubbasin>(*this);
}

// The flags are set even when the text is rejected. The parameter's result is returned.
int SpecifiedAverageSubbasin::setTotalStorm(const std::string &text) {
    const int result = total_.setTextValidated(text);
    setModified(1);
    setComputeDirty(1);
    return result;
}

Gage *SpecifiedAverageSubbasin::gage() const { return gage_ ? gage_->gage() : nullptr; }

void SpecifiedAverageSubbasin::setGage(Gage *gage) {
    gage_ = gage ? std::make_unique<GageFollower>(gage) : nullptr;
    setModified(1);
}

// found starts as the current gage. With a manager, it becomes the lookup result, so an unknown
// name posts a notice and clears the gage. Without a manager, the current gage is bound again.
void SpecifiedAverageSubbasin::setGage(const std::string &name) {
    Gage *found = gage();
    if (gageManager_)
        found = gageManager_->findGage(name, kPrecipitationGage);
    if (!found)
        postMessage1("Precipitation gage %s is not in gage list", name, kSeverityError,
                     kMessageNotice);
    setGage(found);
}

// Each call replaces the follower, and a null manager leaves none, so deletions are no longer
// seen.
void SpecifiedAverageSubbasin::setGageManager(GageManager *manager) {
    PrecipSubbasin::setGageManager(manager);
    manager_ = manager ? std::make_unique<ManagerFollower>(manager, *this) : nullptr;
}

void SpecifiedAverageSubbasin::setUnitSystem(int unitSystem) { total_.setUnitSystem(unitSystem); }

// Only the gage is required, since the total is optional. The result is the error count, 0 or 1.
int SpecifiedAverageSubbasin::validate() {
    if (gage())
        return 0;
    postMessage1("Hyetograph gage not specified for %s", name(), kSeverityError, kMessageList);
    return 1;
}

int SpecifiedAverageSubbasin::computePrecip(double ratio) {
    Gage *bound = gage();
    if (!bound) {
        postMessage1("Precipitation data not defined for subbasin %s", name(), kSeverityError,
                     kMessageList);
        return -1;
    }
    // Sizes values_ to the run window's intervals. Any failure is returned as it stands.
    const int prepared = prepareSeries();
    if (prepared != 0)
        return prepared;
    const int n = intervalCount();
    // Reads from a copy of the gage's record, so the window reset and the reads leave the gage's
    // own record untouched.
    TimeSeriesRecord record(bound->record());
    record.timesChanged();
    record.resetWindow();
    PrecisionNumberArray numbers;
    int read = record.retrieveNumbers(numbers, 0);
    // A result below -1 is a read failure. -1 means the count has to be taken from the data block.
    if (read < -1) {
        postMessage1("No precipitation data for pathname %s", record.pathname(), kSeverityError,
                     kMessageList);
        return read;
    }
    if (read == -1)
        read = record.dataBlock().count;
    const RunWindow run = currentRunWindow();
    // A fast path for an incremental gage that starts at the run start with exactly n+1 values:
    // value 0 (the start) is skipped and the rest are copied. Any other gage is averaged per
    // interval below.
    if (read == n + 1 && bound->precipitationType() == kPrecipIncremental &&
        record.startTime() == run.start) {
        for (int i = 0; i < n; ++i)
            values_[static_cast<std::size_t>(i)] = numbers.at(i + 1).value();
    } else {
        record.resetWindow();
        // Interval i covers run minutes i*interval to (i+1)*interval. With a 15-minute interval,
        // i=2 spans minutes 30 to 45. The status is not checked.
        for (int i = 0; i < n; ++i) {
            DateTime from = run.start, to = run.start;
            from += static_cast<std::int64_t>(i) * run.interval;
            to += static_cast<std::int64_t>(i + 1) * run.interval;
            int status = 0;
            values_[static_cast<std::size_t>(i)] = record.periodValue(from, to, status);
        }
    }
    // Negatives become 0 before the sum, so they cannot lower the total or the scale.
    for (double &v : values_)
        if (v < 0.0)
            v = 0.0;
    // With a total, the values keep their shape and are rescaled to it in millimetres. Values 1
    // and 3 with a total of 8 mm give a scale of 2, so 2 and 6. A zero sum cannot be scaled and is
    // an error.
    if (total_.isDefined()) {
        double sum = 0.0;
        for (double v : values_)
            sum += v;
        if (sum <= 0.0) {
            postMessage1("Invalid precipitation for %s", name(), kSeverityError, kMessageList);
            return -1;
        }
        const double scale = total_.metricValue().value() / sum;
        for (double &v : values_)
            v *= scale;
    } else if (record.unitSystem() == kUnitSystemEnglish) {
        for (double &v : values_)
            v *= kMillimetresPerInch;
    }
    // The ratio is applied last, so it also scales a specified total.
    if (ratio != 1.0)
        for (double &v : values_)
            v *= ratio;
    // A negative store result is returned, and any other result becomes 0.
    const int stored = storeSeries();
    return stored < 0 ? stored : 0;
}

// Writes only the items that are set, then clears the modified flag.
void SpecifiedAverageSubbasin::writeParameters(std::ostream &out) {
    if (Gage *bound = gage()) {
        out << "     Gage: " << bound->name();
        endLine(out);
    }
    if (total_.isDefined()) {
        out << "     Total Storm Precipitation: " << total_;
        endLine(out);
    }
    setModified(0);
}

std::unique_ptr<PrecipMethod> SpecifiedAverageMethod::clone(PrecipManager *owner) const {
    return std::make_unique<SpecifiedAverageMethod>(*this, owner);
}

PrecipSubbasin *SpecifiedAverageMethod::addPrecipSubbasin(const std::string &name) {
    return addThroughOwner(name, "Cannot create precip subbasin;  Name already used: %s",
                           kMessageNotice);
}

// The method's gage manager is passed through the derived setter, so the new subbasin follows gage
// deletions from the start.
std::unique_ptr<PrecipSubbasin> SpecifiedAverageMethod::createPrecipSubbasin(MeteorologySubbasin &entry) {
    auto subbasin = std::make_unique<SpecifiedAverageSubbasin>(entry.name());
    subbasin->setGageManager(gageManager_);
    return subbasin;
}

std::unique_ptr<PrecipMethod> NoPrecipMethod::clone(PrecipManager *owner) const {
    return std::make_unique<NoPrecipMethod>(*this, owner);
}

// Without a method, no subbasin can be made. Callers get null and an error message.
PrecipSubbasin *NoPrecipMethod::addPrecipSubbasin(const std::string &name) {
    postMessage1("Cannot create a precipitation subbasin without a precip method: %s", name,
                 kSeverityError, kMessageList);
    return nullptr;
}

// Like addPrecipSubbasin, this refuses with an error and returns null, so callers must handle a
// missing object.
std::unique_ptr<PrecipSubbasin> NoPrecipMethod::createPrecipSubbasin(MeteorologySubbasin &entry) {
    postMessage1("Cannot create subbasin precipitation without a precip method: %s", entry.name(),
                 kSeverityError, kMessageList);
    return nullptr;
}

} // namespace tal
