// The Standard Project Storm method and its subbasins.
#include "tal/met/StandardProjectStorm.h"

#include "libHydro/DesignStorm.h"
#include "tal/core/EndLine.h"
#include "tal/core/Messages.h"
#include "tal/core/ParameterValue.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipManager.h"

#include <cstring>

namespace tal {

namespace {
constexpr int kTranspositionParameter = 46;
constexpr std::int64_t kStormHours = 96;
} // namespace

StandardProjectStormSubbasin::StandardProjectStormSubbasin(const std::string &name,
                                                           StandardProjectStormMethod *method)
    : PrecipSubbasin(name), transposition_(kTranspositionParameter, kMetModelKind),
      method_(method) {}

std::unique_ptr<PrecipSubbasin> StandardProjectStormSubbasin::clone() const {
    return std::make_unique<StandardProjectStormSubbasin>(*this);
}

// The modified and compute-dirty flags are set whatever the validation result, so rejected text
// still marks the subbasin as needing a save and a recompute.
int StandardProjectStormSubbasin::setTransposition(const std::string &text) {
    const int result = transposition_.setTextValidated(text);
    setModified(1);
    setComputeDirty(1);
    return result;
}

// The check stops at the first failure and returns 1. The undefined test comes first so that
// validate() is only called on a value that has been set.
int StandardProjectStormSubbasin::validate() {
    if (!transposition_.isDefined()) {
        postMessage1("Transposition factor is not defined for %s", name(), kSeverityError,
                     kMessageList);
        return 1;
    }
    if (transposition_.validate() > 0) {
        postMessage1("Invalid transposition for %s", name(), kSeverityError, kMessageList);
        return 1;
    }
    return 0;
}

// A nonzero result from prepareSeries() is passed back unchanged. A subbasin with no method
// returns -1 before any library call.
int StandardProjectStormSubbasin::computePrecip(double ratio) {
    const int prepared = prepareSeries();
    if (prepared != 0)
        return prepared;
    if (!method_)
        return -1;
    // The library fills n + 1 ordinates for n intervals. Element 0 is not copied into the series;
    // see the loop below.
    const int n = intervalCount();
    const std::int32_t interval = series_.interval(), nwq = method_->useNWQDistribution(),
                       size = n + 1;
    // The index depth and the storm area are read in metric units whatever the display unit
    // system, while the transposition factor is read as stored.
    const double index = method_->indexPrecipitation().metricValue().value();
    const double transposition = transposition_.value();
    const double area = method_->stormSize().metricValue().value();
    std::vector<double> storm(static_cast<std::size_t>(size), 0.0);
    std::int32_t returned = 0, code = 0;
    // The message buffer is blank-filled before each call, so no text from an earlier call is left
    // in it.
    std::memset(routineMessage, ' ', kRoutineMessageLength);
    hydro::StandardProjectStorm({.interval = interval,
                                 .indexPrecipitation = index,
                                 .transposition = transposition,
                                 .area = area,
                                 .nwqFlag = nwq,
                                 .arraySize = size,
                                 .precipitation = storm.data()},
                                returned, code,
                                {routineMessage, static_cast<std::int32_t>(kRoutineMessageLength)});
    // A nonzero library code stops the compute only when postLibraryError returns nonzero;
    // otherwise the returned ordinates are still stored.
    if (code != 0 &&
        postLibraryError("Error in computing precipitation for %s", name(), routineMessage,
                         code) != 0)
        return code;
    // Interval i takes storm ordinate i + 1 times ratio while i + 1 is below the returned count,
    // and 0 after that. For example, with n = 4 and returned = 3, values_ is storm[1]·ratio,
    // storm[2]·ratio, 0, 0.
    for (int i = 0; i < n; ++i)
        values_[static_cast<std::size_t>(i)] =
            i < returned - 1 ? storm[static_cast<std::size_t>(i + 1)] * ratio : 0.0;
    // A negative store result is passed back, and any other result becomes 0.
    const int stored = storeSeries();
    return stored < 0 ? stored : 0;
}

// The transposition line is written only when the value is defined. The modified flag is cleared
// either way.
void StandardProjectStormSubbasin::writeParameters(std::ostream &out) {
    if (transposition_.isDefined()) {
        out << "     Transposition: " << transposition_;
        endLine(out);
    }
    setModified(0);
}

StandardProjectStormMethod::StandardProjectStormMethod(PrecipManager *owner)
    : PrecipMethod(owner), index_(kPrecipDepthParameter, kMetModelKind),
      size_(kAreaParameter, kMetModelKind) {}

// The copy takes the source's index, storm size and NWQ flag, but belongs to the new owner.
StandardProjectStormMethod::StandardProjectStormMethod(const StandardProjectStormMethod &other,
                                                       PrecipManager *owner)
    : PrecipMethod(other, owner), index_(other.index_), size_(other.size_), nwq_(other.nwq_) {}

std::unique_ptr<PrecipMethod> StandardProjectStormMethod::clone(PrecipManager *owner) const {
    return std::make_unique<StandardProjectStormMethod>(*this, owner);
}

int StandardProjectStormMethod::setIndexPrecipitation(const std::string &text) {
    const int result = index_.setTextValidated(text);
    modified_ = computeDirty_ = 1;
    return result;
}

int StandardProjectStormMethod::setStormSize(const std::string &text) {
    const int result = size_.setTextValidated(text);
    modified_ = computeDirty_ = 1;
    return result;
}

// The flag is stored without any check. Only the value 1 is printed by print().
void StandardProjectStormMethod::setUseNWQDistribution(int flag) {
    nwq_ = flag;
    modified_ = computeDirty_ = 1;
}

// Both method parameters are switched before the base class handles its own part of the unit
// change.
void StandardProjectStormMethod::setUnitSystem(int unitSystem) {
    index_.setUnitSystem(unitSystem);
    size_.setUnitSystem(unitSystem);
    PrecipMethod::setUnitSystem(unitSystem);
}

PrecipSubbasin *StandardProjectStormMethod::addPrecipSubbasin(const std::string &name) {
    return addThroughOwner(name, "Cannot create precip subbasin;  Name already used: %s",
                           kMessageNotice);
}

std::unique_ptr<PrecipSubbasin>
StandardProjectStormMethod::createPrecipSubbasin(MeteorologySubbasin &entry) {
    return std::make_unique<StandardProjectStormSubbasin>(entry.name(), this);
}

// Both parameters are checked even after the first one fails, so every problem is reported. The
// result is the count of this method's errors plus the base class count.
int StandardProjectStormMethod::validate(const PrecipSubbasinList &list) {
    int errors = 0;
    auto fail = [&](const char *text) {
        postMessage(text, kSeverityError, kMessageList);
        ++errors;
    };
    if (!index_.isDefined())
        fail("The index precipitation is not defined ");
    else if (index_.validate() > 0)
        fail("Invalid index precipitation");
    if (!size_.isDefined())
        fail("The storm size is not defined");
    else if (size_.validate() > 0)
        fail("Invalid storm size ");
    return errors + PrecipMethod::validate(list);
}

int StandardProjectStormMethod::compute(const PrecipSubbasinList &list) {
    const RunWindow run = currentRunWindow();
    // When either end of the run window is undefined, the length counts as 0 hours and is
    // rejected. Otherwise the difference in window units is divided by 60. For example, a
    // difference of 5760 gives 96 hours, which just passes.
    const std::int64_t hours =
        run.start.isDefined() && run.end.isDefined() ? (run.end.units() - run.start.units()) / 60
                                                     : 0;
    if (hours < kStormHours) {
        postMessage1("The time window is not long enough for Standard Project Storm.\n     The "
                     "time window is %s hours. It must be at least 96 hours.",
                     std::to_string(hours), kSeverityError, kMessageList);
        return -1;
    }
    // The copies of the subbasins know the method that owns them now.
    for (PrecipSubbasin *p : list)
        if (auto *sub = dynamic_cast<StandardProjectStormSubbasin *>(p))
            sub->setMethod(this);
    return PrecipMethod::compute(list);
}

void StandardProjectStormMethod::print(std::ostream &out) {
    endLine(out);
    out << "Method Parameters: Standard Project Storm";
    endLine(out);
    out << "     Index Precipitation: " << index_;
    endLine(out);
    out << "     Storm Size: " << size_;
    endLine(out);
    // Only an NWQ flag of exactly 1 produces the NWQ line. Any other value prints nothing.
    if (nwq_ == 1) {
        out << "     Use NWQ Distribution: Yes";
        endLine(out);
    }
    out << "End:";
    endLine(out);
    modified_ = 0;
}

} // namespace tal
