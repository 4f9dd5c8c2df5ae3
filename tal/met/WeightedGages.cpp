// The Weighted Gages method, its subbasins and their gage weights.
#include "tal/met/WeightedGages.h"

#include "tal/core/EndLine.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/ParameterValue.h"
#include "tal/met/PrecipManager.h"

#include <algorithm>

namespace tal {

// ---- weights ----

GageWeight::GageWeight(PrecipGage *gage)
    : gage_(gage), volume_(kWeightParameter, kMetModelKind),
      temporal_(kWeightParameter, kMetModelKind) {}

// Success with mark == 1 raises both modified and needsCheck. Any other mark stores the value and
// leaves the flags as they are.
int GageWeight::setVolumeWeight(const std::string &text, int mark) {
    const int result = volume_.setTextValidated(text);
    if (result == 0 && mark == 1)
        modified = needsCheck = 1;
    return result;
}

int GageWeight::setTemporalWeight(const std::string &text, int mark) {
    const int result = temporal_.setTextValidated(text);
    if (result == 0 && mark == 1)
        modified = needsCheck = 1;
    return result;
}

// A weight that has already passed is skipped until needsCheck is raised again, and needsCheck is
// cleared only when no error is found. The volume weight must be set and not negative. The
// temporal weight is optional, but it must not be negative when set.
int GageWeight::validate() {
    if (!needsCheck)
        return 0;
    int errors = 0;
    // A weight with no gage still reports its errors, just with an empty name.
    const std::string name = gage_ ? gage_->name() : "";
    if (!volume_.isDefined()) {
        postMessage1("No volume weight set for %s", name, kSeverityError, kMessageList);
        ++errors;
    } else if (volume_.value() < 0.0) {
        postMessage1("Invalid volume weight for %s", name, kSeverityError, kMessageList);
        ++errors;
    }
    if (temporal_.isDefined() && temporal_.value() < 0.0) {
        postMessage1("Invalid temporal distribution weight for %s", name, kSeverityError,
                     kMessageList);
        ++errors;
    }
    if (errors == 0)
        needsCheck = 0;
    return errors;
}

// ---- subbasin ----

class WeightedGagesSubbasin::ListFollower : public PrecipGageListObserver {
public:
    ListFollower(PrecipGageList *list, WeightedGagesSubbasin &owner)
        : PrecipGageListObserver(list), owner_(owner) {}
    // When a gage leaves the shared list, the owning subbasin drops its weight for that gage by
    // name.
    void gageRemoved(PrecipGage *gage) override { owner_.removeGage(gage->name()); }

private:
    WeightedGagesSubbasin &owner_;
};

// A follower is created only when there is a gage list to watch.
WeightedGagesSubbasin::WeightedGagesSubbasin(const std::string &name, WeightedGagesMethod *method,
                                             PrecipGageList *list)
    : PrecipSubbasin(name), method_(method), list_(list),
      index_(kPrecipDepthParameter, kMetModelKind) {
    if (list_)
        follower_ = std::make_unique<ListFollower>(list_, *this);
}

// The weights are rebuilt by gage name against the given list. A gage missing from that list is
// not copied, because addGage posts an error and returns null.
WeightedGagesSubbasin::WeightedGagesSubbasin(const WeightedGagesSubbasin &other,
                                             WeightedGagesMethod *method, PrecipGageList *list)
    : PrecipSubbasin(other), method_(method), list_(list), index_(other.index_) {
    if (list_)
        follower_ = std::make_unique<ListFollower>(list_, *this);
    for (const auto &weight : other.weights_) {
        if (!weight->gage())
            continue;
        if (GageWeight *copy = addGage(weight->gage()->name())) {
            copy->volumeWeight() = weight->volumeWeight();
            copy->temporalWeight() = weight->temporalWeight();
        }
    }
}

// Defined here, where ListFollower is a complete type, which the unique_ptr member needs in order
// to destroy it.
WeightedGagesSubbasin::~WeightedGagesSubbasin() = default;

std::unique_ptr<PrecipSubbasin> WeightedGagesSubbasin::clone() const {
    return std::make_unique<WeightedGagesSubbasin>(*this);
}

// A name that already has a weight returns the existing weight, so one gage never gets two
// weights. Only a newly added weight marks the subbasin as modified and compute-dirty.
GageWeight *WeightedGagesSubbasin::addGage(const std::string &gageName) {
    if (!list_) {
        postMessage("No gages defined!", kSeverityError, kMessageList);
        return nullptr;
    }
    for (const auto &weight : weights_)
        if (weight->gage() && weight->gage()->name() == gageName)
            return weight.get();
    PrecipGage *gage = list_->findGage(gageName);
    if (!gage) {
        postMessage1("No gage defined as %s", gageName, kSeverityError, kMessageList);
        return nullptr;
    }
    weights_.push_back(std::make_unique<GageWeight>(gage));
    setModified(1);
    setComputeDirty(1);
    return weights_.back().get();
}

// Returns -1 and changes no flags when no weight names that gage.
int WeightedGagesSubbasin::removeGage(const std::string &gageName) {
    const auto it = std::find_if(weights_.begin(), weights_.end(), [&](const auto &weight) {
        return weight->gage() && weight->gage()->name() == gageName;
    });
    if (it == weights_.end())
        return -1;
    weights_.erase(it);
    setModified(1);
    setComputeDirty(1);
    return 0;
}

int WeightedGagesSubbasin::setIndexPrecipitation(const std::string &text) {
    const int result = index_.setTextValidated(text);
    setModified(1);
    setComputeDirty(1);
    return result;
}

// Each weight's modified flag is set to the same value as the subbasin's.
void WeightedGagesSubbasin::setModified(int flag) {
    PrecipSubbasin::setModified(flag);
    for (const auto &weight : weights_)
        weight->modified = flag;
}

// Raising the flag makes every weight check itself again. Clearing it leaves each weight's
// needsCheck as it was.
void WeightedGagesSubbasin::setComputeDirty(int flag) {
    PrecipSubbasin::setComputeDirty(flag);
    for (const auto &weight : weights_)
        weight->needsCheck = flag ? 1 : weight->needsCheck;
}

// Reports modified when the subbasin itself or any one of its weights is modified.
int WeightedGagesSubbasin::isModified() const {
    if (PrecipSubbasin::isModified())
        return 1;
    for (const auto &weight : weights_)
        if (weight->modified)
            return 1;
    return 0;
}

// Only the base flag counts here. Weight changes are tracked through needsCheck instead.
int WeightedGagesSubbasin::isComputeDirty() const { return PrecipSubbasin::isComputeDirty(); }

void WeightedGagesSubbasin::setUnitSystem(int unitSystem) {
    index_.setUnitSystem(unitSystem);
    for (const auto &weight : weights_) {
        weight->volumeWeight().setUnitSystem(unitSystem);
        weight->temporalWeight().setUnitSystem(unitSystem);
    }
}

// Unset weights stay as kMissingValue and are left out of the sums. For example, volume weights 2
// and 6 sum to 8 and become 0.25 and 0.75. A sum of exactly 1 is left as it is. A sum that is not
// positive fails, and a volume failure returns before the temporal weights are checked.
int WeightedGagesSubbasin::normalizedWeights(std::vector<double> &volume,
                                             std::vector<double> &temporal) {
    volume.clear();
    temporal.clear();
    double vs = 0.0, ts = 0.0;
    for (const auto &weight : weights_) {
        const double v = weight->volumeWeight().value(), t = weight->temporalWeight().value();
        volume.push_back(v);
        temporal.push_back(t);
        if (v != kMissingValue)
            vs += v;
        if (t != kMissingValue)
            ts += t;
    }
    auto scale = [&](std::vector<double> &values, double sum, const char *format) {
        if (sum == 1.0)
            return 0;
        if (!(sum > 0.0)) {
            postMessage1(format, name(), kSeverityError, kMessageList);
            return -1;
        }
        for (double &v : values)
            if (v != kMissingValue)
                v /= sum;
        return 0;
    };
    if (scale(volume, vs, "No volume weights for subbasin %s") != 0)
        return -1;
    return scale(temporal, ts, "No temporal weights for subbasin %s");
}

int WeightedGagesSubbasin::validate() {
    int errors = 0;
    // The index is checked only when it is defined and the subbasin is compute-dirty. All weights
    // are still checked even after an earlier error.
    if (isComputeDirty() && index_.isDefined() && index_.validate() > 0) {
        postMessage1("Invalid index Precipitation for %s", name(), kSeverityError, kMessageList);
        ++errors;
    }
    for (const auto &weight : weights_)
        errors += weight->validate();
    if (errors != 0)
        postMessage1("Error occurred for subbasin %s", name(), kSeverityError, kMessageList);
    return errors;
}

int WeightedGagesSubbasin::computePrecip(double ratio) {
    const int prepared = prepareSeries();
    if (prepared != 0)
        return prepared;
    // Without a method, missing data is set to zero and the QOR1 scheme is used, the same as the
    // method's defaults.
    const int missingToZero = method_ ? method_->missingDataToZero() : 1;
    const int qor1 = method_ ? method_->useQor1Weighting() : 1;
    int useIndex = index_.isDefined() ? 1 : 0;
    std::vector<double> volume, temporal;
    if (normalizedWeights(volume, temporal) != 0)
        return -2;

    // The storm depth p is the sum of each gage total times its normalized volume weight. Every
    // gage with a negative total is reported before the compute fails.
    double p = 0.0;
    bool failed = false;
    for (std::size_t i = 0; i < weights_.size(); ++i) {
        PrecipGage *gage = weights_[i]->gage();
        const double t = gage ? gage->metricTotalPrecipitation(missingToZero) : kMissingValue;
        if (t < 0.0) {
            postMessage1("Missing data values for gage %s", gage ? gage->name() : "",
                         kSeverityError, kMessageList);
            failed = true;
            continue;
        }
        if (volume[i] != kMissingValue)
            p += volume[i] * t;
        // Index scaling is used only when every gage has a positive index precipitation.
        if (!(gage->indexPrecipitation().value() > 0.0))
            useIndex = 0;
    }
    if (failed)
        return -1;

    // The temporal pattern is built up from zero in values_. Each gage with a temporal weight adds
    // its series.
    std::fill(values_.begin(), values_.end(), 0.0);
    double s = 0.0;
    for (std::size_t i = 0; i < weights_.size(); ++i) {
        const double w = temporal[i];
        if (w == kMissingValue)
            continue;
        PrecipGage *gage = weights_[i]->gage();
        if (gage->seriesKind() != 1) {
            postMessage1(std::string("Cannot use an irregular interval gage for") +
                             " temporal weighting, gage name: %s",
                         gage->name(), kSeverityError, kMessageList);
            return -1;
        }
        // r is the subbasin index divided by the gage index, so a gage is scaled by a = total / r.
        // A gage with a not above 0 adds nothing.
        const double r =
            useIndex ? index_.metricValue().value() / gage->indexPrecipitation().metricValue().value()
                     : 1.0;
        const double a = gage->metricSeriesTotal(missingToZero) / r;
        if (!(a > 0.0))
            continue;
        std::vector<double> series;
        gage->metricSeries(missingToZero, series);
        // Only the overlapping length of the gage series and the subbasin series is added.
        const std::size_t n = std::min(series.size(), values_.size());
        for (std::size_t k = 0; k < n; ++k)
            values_[k] += qor1 ? series[k] * w : series[k] * (p / a) * w;
        if (qor1)
            s += a * w;
    }
    // s is the sum of a·w. For example, one gage with w = 1, r = 1, a = 2 and p = 4 is scaled by
    // 4/2, so the series totals 4.
    if (qor1)
        for (double &v : values_)
            v *= s > 0.0 ? p / s : 0.0;
    if (ratio != 1.0)
        for (double &v : values_)
            v *= ratio;
    // Only the base compute-dirty flag is cleared here, because clearing it leaves each weight's
    // needsCheck as it is.
    setComputeDirty(0);
    const int stored = storeSeries();
    return stored < 0 ? stored : 0;
}

// Each weight's modified flag is cleared as it is written. The base flag is then cleared through
// the base class, so the weights are not set again.
void WeightedGagesSubbasin::writeParameters(std::ostream &out) {
    if (index_.isDefined()) {
        out << "     Subbasin Index: " << index_;
        endLine(out);
    }
    for (const auto &weight : weights_) {
        out << "     Gage: " << (weight->gage() ? weight->gage()->name() : "");
        endLine(out);
        if (weight->volumeWeight().isDefined()) {
            out << "     Volume Weight: " << weight->volumeWeight();
            endLine(out);
        }
        if (weight->temporalWeight().isDefined()) {
            out << "     Temporal Distribution Weight: " << weight->temporalWeight();
            endLine(out);
        }
        weight->modified = 0;
    }
    PrecipSubbasin::setModified(0);
}

// ---- method ----

WeightedGagesMethod::WeightedGagesMethod(PrecipManager *owner) : PrecipMethod(owner) {}

// The gage list is not copied and stays null until bindGageList is called.
WeightedGagesMethod::WeightedGagesMethod(const WeightedGagesMethod &other, PrecipManager *owner)
    : PrecipMethod(other, owner), qor1_(other.qor1_), missingToZero_(other.missingToZero_) {}

std::unique_ptr<PrecipMethod> WeightedGagesMethod::clone(PrecipManager *owner) const {
    return std::make_unique<WeightedGagesMethod>(*this, owner);
}

PrecipSubbasin *WeightedGagesMethod::addPrecipSubbasin(const std::string &name) {
    return addThroughOwner(name, "Cannot create precip subbasin;  Name already used: %s",
                           kMessageNotice);
}

std::unique_ptr<PrecipSubbasin> WeightedGagesMethod::createPrecipSubbasin(MeteorologySubbasin &entry) {
    return std::make_unique<WeightedGagesSubbasin>(entry.name(), this, list_);
}

// The shared gage list takes the current run window before the subbasins compute. It is marked
// clean only when the whole compute succeeds.
int WeightedGagesMethod::compute(const PrecipSubbasinList &list) {
    if (list_) {
        const RunWindow run = currentRunWindow();
        list_->setStartTime(run.start);
        list_->setEndTime(run.end);
    }
    const int result = PrecipMethod::compute(list);
    if (result == 0 && list_)
        list_->setComputeDirty(0);
    return result;
}

int WeightedGagesMethod::validate(const PrecipSubbasinList &list) {
    // The gage list's error count is added to the subbasin count. Without a list, the list adds 0.
    return (list_ ? list_->validate() : 0) + PrecipMethod::validate(list);
}

void WeightedGagesMethod::print(std::ostream &out) {
    endLine(out);
    out << "Method Parameters: Weighted Gages";
    endLine(out);
    out << "     Use QOR1 Weighting Scheme: " << (qor1_ ? "Yes" : "No");
    endLine(out);
    out << "     Set Missing Data to Zero: " << (missingToZero_ ? "Yes" : "No");
    endLine(out);
    out << "End:";
    endLine(out);
    modified_ = 0;
}

} // namespace tal
