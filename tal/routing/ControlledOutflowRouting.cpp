/*
 * Routes a reservoir's inflow through up to four owned outlets (conduit, spillway, dam top, dam
 * breach). The outlets live in outlets_, and the typed pointers into it are rebuilt by relink()
 * after every change. initialCondition picks the starting elevation. route then reads inflow in
 * blocks and, at each step, solves for the elevation at which the storage change and the mean
 * outflow balance the mean inflow. totalOutflow settles the outlets against a shared tailwater
 * table, and storageAt reads the work curves.
 */
#include "tal/routing/ControlledOutflowRouting.h"

#include "libHydro/UnitConversion.h"
#include "tal/core/BrentsMethod.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/paireddata/RatingTable.h"
#include "tal/routing/DamBreach.h"
#include "tal/routing/DamTop.h"
#include "tal/routing/Orifice.h"
#include "tal/routing/Spillway.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>

namespace tal {

namespace {

constexpr double kElevationTolerance = 1e-5;

// Lets BrentsMethod call any callable. The lambda in solveElevation captures this routing by
// reference, so an ElevationFunction must not outlive that call.
class ElevationFunction : public RootFunction {
public:
    template <typename F> explicit ElevationFunction(F f) : f_(std::move(f)) {}
    double value(double x) override { return f_(x); }

private:
    std::function<double(double)> f_;
};

} // namespace

ControlledOutflowRouting::ControlledOutflowRouting(ReservoirHost *reservoir,
                                                   TimeSeriesRecord &inflow,
                                                   TimeSeriesRecord &outflow)
    : ReservoirRouting(reservoir, inflow, outflow), savedElevation_(50, kBasinModelKind) {}

// Outlets are cloned in the fixed order conduit, spillway, breach, dam top, whatever their order
// in the other routing's outlets_.
ControlledOutflowRouting::ControlledOutflowRouting(const ControlledOutflowRouting &other,
                                                   ReservoirHost *reservoir,
                                                   TimeSeriesRecord &inflow,
                                                   TimeSeriesRecord &outflow)
    : ReservoirRouting(other, reservoir, inflow, outflow), stateElevation_(other.stateElevation_),
      savedElevation_(other.savedElevation_) {
    // Listed conduit, spillway, dam breach, dam top: each copy is this routing's own.
    for (ReservoirOutlet *o : {other.conduit_, other.spillway_,
                               static_cast<ReservoirOutlet *>(other.breach_), other.damTop_})
        if (o)
            outlets_.push_back(o->clone(reservoir));
    // Points the typed pointers at the clones just made, so nothing is left referring to the other
    // routing's outlets.
    relink();
}

std::unique_ptr<ReservoirRouting> ControlledOutflowRouting::clone(ReservoirHost *reservoir,
                                                                  TimeSeriesRecord &inflow,
                                                                  TimeSeriesRecord &outflow) const {
    return std::make_unique<ControlledOutflowRouting>(*this, reservoir, inflow, outflow);
}

// Each kind fills one pointer, and a later outlet of the same kind would win. Any insertion into
// or erasure from outlets_ must be followed by this call, because erase destroys the outlet a
// pointer may still hold.
void ControlledOutflowRouting::relink() {
    conduit_ = spillway_ = damTop_ = nullptr;
    breach_ = nullptr;
    for (auto &o : outlets_) {
        const int k = o->kind();
        if (k == kOutletOrifice)
            conduit_ = o.get();
        else if (k == kOutletBroadCrestedSpillway || k == kOutletOgeeSpillway)
            spillway_ = o.get();
        else if (k == kOutletLevelDamTop || k == kOutletNonLevelDamTop)
            damTop_ = o.get();
        else if (k == kOutletDamBreach)
            breach_ = static_cast<DamBreach *>(o.get());
    }
}

// held must be null or one of outlets_; it is destroyed before made is appended. When made is
// null, the slot is simply emptied and null is returned. That is what happens when a setter gets a
// keyword it cannot build.
ReservoirOutlet *ControlledOutflowRouting::replace(ReservoirOutlet *held,
                                                   std::unique_ptr<ReservoirOutlet> made) {
    if (held)
        outlets_.erase(std::find_if(outlets_.begin(), outlets_.end(),
                                    [&](const auto &o) { return o.get() == held; }));
    ReservoirOutlet *result = made.get();
    if (made)
        outlets_.push_back(std::move(made));
    relink();
    return result;
}

// A keyword of the same kind keeps the existing conduit with its parameters. Only the orifice kind
// builds one; any other keyword removes the current conduit and returns null.
ReservoirOutlet *ControlledOutflowRouting::setConduit(const std::string &keyword) {
    const int k = outletKindFromKeyword(keyword);
    if (conduit_ && conduit_->kind() == k)
        return conduit_;
    std::unique_ptr<ReservoirOutlet> made;
    if (k == kOutletOrifice)
        made = std::make_unique<Orifice>(reservoir_);
    return replace(conduit_, std::move(made));
}

// Same rule as setConduit: the same kind is kept, broad-crested or ogee builds a new spillway, and
// anything else removes it.
ReservoirOutlet *ControlledOutflowRouting::setSpillway(const std::string &keyword) {
    const int k = outletKindFromKeyword(keyword);
    if (spillway_ && spillway_->kind() == k)
        return spillway_;
    std::unique_ptr<ReservoirOutlet> made;
    if (k == kOutletBroadCrestedSpillway)
        made = std::make_unique<BroadCrestedSpillway>(reservoir_);
    else if (k == kOutletOgeeSpillway)
        made = std::make_unique<OgeeSpillway>(reservoir_);
    return replace(spillway_, std::move(made));
}

ReservoirOutlet *ControlledOutflowRouting::setDamTop(const std::string &keyword) {
    const int k = outletKindFromKeyword(keyword);
    if (damTop_ && damTop_->kind() == k)
        return damTop_;
    std::unique_ptr<ReservoirOutlet> made;
    if (k == kOutletLevelDamTop)
        made = std::make_unique<LevelDamTop>(reservoir_);
    else if (k == kOutletNonLevelDamTop)
        made = std::make_unique<NonLevelDamTop>(reservoir_);
    return replace(damTop_, std::move(made));
}

// Created on first request and reused afterwards, so a routing holds at most one breach.
DamBreach *ControlledOutflowRouting::damBreach() {
    if (!breach_) {
        outlets_.push_back(std::make_unique<DamBreach>(reservoir_));
        relink();
    }
    return breach_;
}

void ControlledOutflowRouting::setUnitSystem(int system) {
    // The initial condition and every outlet's parameters follow the basin's unit system, so
    // that the values shown and written stay those of the basin.
    ReservoirRouting::setUnitSystem(system);
    for (auto &o : outlets_)
        o->setUnitSystem(system);
}

// Tables are read first if the elevation curve is still empty. Every outlet is validated even
// after an earlier error, so the count covers them all.
int ControlledOutflowRouting::validate() {
    if (elevations_.count() == 0)
        readTables();
    int errors = ReservoirRouting::validate();
    for (auto &o : outlets_)
        errors += o->validate();
    return errors;
}

// Null when there is no reservoir or it has no rating table; totalOutflow then does a single
// round.
RatingTable *ControlledOutflowRouting::tailwaterTable() const {
    return reservoir_ ? reservoir_->reservoirRatingTable() : nullptr;
}

double ControlledOutflowRouting::totalOutflow(double elevation) {
    // The fixed order conduit, spillway, dam top, breach sets which discharges each outlet sees
    // within a round, whatever the order of outlets_.
    ReservoirOutlet *order[4] = {conduit_, spillway_, damTop_, breach_};
    double latest[4] = {0.0, 0.0, 0.0, 0.0};
    RatingTable *table = tailwaterTable();
    double relaxed = 0.0;
    double sum = 0.0;
    // The outlets share one tailwater, so each discharge depends on the others; the rounds go
    // on until the sum settles. The answer is the sum of the outlets' own discharges.
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 4; ++i) {
            if (!order[i])
                continue;
            // Each outlet sees the others' latest values, including those already updated in this
            // round.
            const double other = latest[0] + latest[1] + latest[2] + latest[3] - latest[i];
            latest[i] = order[i]->outflow(elevation, other, table);
        }
        sum = latest[0] + latest[1] + latest[2] + latest[3];
        // relaxed trails sum by 99% a round. Example: sums of 100 give a relaxed of 0, then 99,
        // then 99.99. The gaps are 100, 1 and 0.01, so the loop stops in round three, when the gap
        // falls within 0.1 of 100.
        if (sum * 0.001 >= std::fabs(relaxed - sum) || !table)
            break;
        relaxed += 0.99 * (sum - relaxed);
    }
    return sum;
}

// Interpolates the work storage curve at the elevation. A library error returns -1 only when
// postLibraryError returns a negative value; otherwise the interpolated value is used. The clamp
// turns a negative interpolated storage into 0.
double ControlledOutflowRouting::storageAt(double elevation) {
    char message[kRoutineMessageLength] = {};
    int code = 0;
    double s = interpolateOne(true, workElevations_, workStorages_, elevation, code, message);
    if (code != 0 &&
        postLibraryError("Error in computing storage for %s", reservoirName(), message, code) < 0)
        return -1.0;
    return std::max(s, 0.0);
}

// Example: storage rises from 1,000,000 to 1,036,000 m3 over 3600 s, giving 10. The outflows 50
// and 70 average 60, and a mean inflow of 70 leaves a residual of 0. The trial values are left set
// as a side effect, and route reads them.
double ControlledOutflowRouting::continuityResidual(double elevation) {
    trialStorage_ = storageAt(elevation);
    trialOutflow_ = totalOutflow(elevation);
    return (trialStorage_ - startStorage_) / stepSeconds_ + (startOutflow_ + trialOutflow_) / 2.0 -
           meanInflow_;
}

// With continuity the root of the residual is sought (target 0). Otherwise it seeks the elevation
// whose total outflow equals target, which is how the first inflow sets the start. The search
// bracket is start ± 0.25 m.
double ControlledOutflowRouting::solveElevation(bool continuity, double start, double target) {
    ElevationFunction f(
        [&](double e) { return continuity ? continuityResidual(e) : totalOutflow(e); });
    // The elevation is found to a hundredth of a millimetre: a looser elevation leaves the
    // slope of storage times the miss out of the step's volume balance.
    BrentsMethod solver;
    const double e = solver.solve(f, target, start - 0.25, start + 0.25, kElevationTolerance);
    if (continuity)
        continuityResidual(e); // the trial values of the answer itself
    return e;
}

void ControlledOutflowRouting::advanceBreach(double elevation, double seconds) {
    // The clock moves first, so the breach is updated with the time at the end of the step.
    clockSeconds_ += seconds;
    if (breach_)
        breach_->update(elevation, clockSeconds_);
}

// Saved state wins. With outflow equal to inflow, the elevation is left for route to find from the
// first inflow. Otherwise the base's initial elevation is used.
int ControlledOutflowRouting::initialCondition(int useSavedState) {
    prepareCurves();
    clockSeconds_ = 0.0;
    // Outlets are reset before any totalOutflow call, so a breach contributes nothing until it is
    // triggered again.
    for (auto &o : outlets_)
        o->prepare(useSavedState);
    if (useSavedState && savedElevation_.isDefined()) {
        stateElevation_ = savedElevation_.metricValue().value();
        storageFromFirstInflow_ = 0;
    } else if (outflowEqualsInflow_) {
        storageFromFirstInflow_ = 1;
    } else {
        // Without an outflow curve an initial outflow is turned into an elevation through the
        // outlets' discharge at the curve's elevations.
        if (initialKind_ == kInitialOutflow && workOutflows_.size() != workElevations_.size()) {
            workOutflows_.clear();
            for (double e : workElevations_)
                workOutflows_.push_back(totalOutflow(e));
        }
        stateElevation_ = initialElevation();
        // A result at or below a tenth of kMissingValue counts as no elevation, and the condition
        // fails with -1.
        if (stateElevation_ <= kMissingValue / 10)
            return -1;
        storageFromFirstInflow_ = 0;
    }
    return 0;
}

int ControlledOutflowRouting::route() {
    prepareRecords();
    const int interval = inflowRecord_.interval();
    // The record interval is in minutes, so 15 gives a step of 900 s.
    const int stepLength = interval * 60;
    stepLengths_.clear();
    std::vector<double> block;
    for (;;) {
        const int n = readInflowBlock(block);
        // Zero ends routing normally; a negative value is an error passed up.
        if (n <= 0)
            return n;
        clearNegativeInflows(block.data(), n, interval);
        double e0 = stateElevation_;
        // Done once, for the first block only. An outflow–elevation curve is built and
        // interpolated at the first inflow, and the solver then refines that elevation until
        // totalOutflow matches the inflow.
        if (storageFromFirstInflow_) {
            workOutflows_.clear();
            for (double e : workElevations_)
                workOutflows_.push_back(totalOutflow(e));
            char message[kRoutineMessageLength] = {};
            int code = 0;
            e0 = interpolateOne(true, workOutflows_, workElevations_, block.front(), code, message);
            if (code != 0 && postLibraryError("Error in computing initial elevation for %s",
                                              reservoirName(), message, code) < 0)
                return -1;
            e0 = solveElevation(false, e0, block.front());
            storageFromFirstInflow_ = 0;
        }
        // Reattached at every block, so the dam top sees the breach that exists now.
        if (auto *top = dynamic_cast<DamTop *>(damTop_))
            top->setDamBreach(breach_);
        std::vector<double> outflows(block.size());
        std::vector<double> storages(block.size());
        std::vector<double> elevations(block.size());
        stepSeconds_ = stepLength;
        elevations[0] = e0;
        outflows[0] = totalOutflow(e0);
        storages[0] = storageAt(e0);
        startOutflow_ = outflows[0];
        startStorage_ = storages[0];
        for (int i = 1; i < n; ++i) {
            meanInflow_ = (block[i - 1] + block[i]) / 2.0;
            double e = elevations[i - 1];
            // The breach sees the elevation at the start of the step and the clock before the
            // step's advance.
            if (breach_)
                breach_->update(e, clockSeconds_);
            // The time in which the present net release would empty the reservoir; a step
            // longer than that is taken in sub-steps of half of it.
            auto emptyingTime = [&]() -> double {
                const double release = startOutflow_ - meanInflow_;
                return release > 0.0 ? std::floor(startStorage_ / release) : 0.0;
            };
            // Example: a start storage of 9000 m3 with a net release of 5 m3/s gives h = 1800 s.
            // Against a 3600 s step this gives a first sub-step of 900 s, and h is recomputed
            // after each sub-step from the new start values.
            double h = emptyingTime();
            if (h > 0.0 && h < stepLength) {
                int remaining = stepLength;
                while (remaining > 0) {
                    // Never a sub-step of 0 s: a reservoir that no longer drains within the
                    // rest of the step takes the rest in one sub-step.
                    int sub = h > 0.0 ? static_cast<int>(h / 2.0) : remaining;
                    sub = std::clamp(sub, 1, remaining);
                    stepSeconds_ = sub;
                    stepLengths_.push_back(sub);
                    advanceBreach(e, sub);
                    e = solveElevation(true, e, 0.0);
                    startOutflow_ = trialOutflow_;
                    startStorage_ = trialStorage_;
                    remaining -= sub;
                    h = emptyingTime();
                }
                // Restored so that the next step's residual divides by the full step length again.
                stepSeconds_ = stepLength;
            } else {
                stepLengths_.push_back(stepLength);
                advanceBreach(e, stepLength);
                e = solveElevation(true, e, 0.0);
            }
            elevations[static_cast<std::size_t>(i)] = e;
            // Only the values at the end of the step are stored, including after sub-steps.
            outflows[static_cast<std::size_t>(i)] = trialOutflow_;
            storages[static_cast<std::size_t>(i)] = trialStorage_;
            startOutflow_ = trialOutflow_;
            startStorage_ = trialStorage_;
        }
        // Taken before the in-place conversion below, so the carried state stays in metres.
        stateElevation_ = elevations.back();
        writeAreaSeries(storages);
        if (elevationRecord_) {
            if (basinUnitSystem() != kUnitSystemMetric)
                hydro::metricToEnglish(elevations.data(), n, hydro::units::M, hydro::units::FEET);
            elevationRecord_->setUnitSystem(basinUnitSystem());
            const int stored = elevationRecord_->store(elevations.data(), n, 1);
            if (stored < 0)
                return stored;
        }
        // Outflows and storages are stored after the elevations; a negative result stops routing.
        const int stored = storeResults(outflows, storages);
        if (stored < 0)
            return stored;
    }
}

// Only the base settings of another controlled-outflow routing are copied; outlets are left as
// they are.
void ControlledOutflowRouting::copyFrom(const ReservoirRouting &other) {
    if (other.kind() == kind())
        copyBaseFrom(other);
}

void ControlledOutflowRouting::write(std::ostream &out) {
    ReservoirRouting::write(out);
    // Outlets are written in outlets_ order, after the base settings.
    for (auto &o : outlets_)
        o->write(out);
}

void ControlledOutflowRouting::saveState(std::ostream &out) {
    // Writes the end elevation; loadState puts it into savedElevation_, which initialCondition
    // uses when asked for saved state.
    saveOneValueState(out, stateElevation_);
}

int ControlledOutflowRouting::loadState(std::istream &in) {
    return loadOneValueState(in, kReservoirRouteControlledOutflow, savedElevation_);
}

int ControlledOutflowRouting::readTables() {
    int result = 0;
    // A storage table is preferred when both are given. curvesChanged_ is cleared only after a
    // successful read.
    if (!elevationStorageTable_.empty()) {
        curveType_ = kCurveElevationStorage;
        result = readElevationStorageTable();
    } else if (!elevationAreaTable_.empty()) {
        curveType_ = kCurveElevationArea;
        result = readElevationAreaTable();
    } else {
        postMessage1("Elevation table is not specified for %s", reservoirName(), kSeverityError,
                     kMessageList);
        return -1;
    }
    if (result == 0)
        curvesChanged_ = 0;
    return result;
}

void ControlledOutflowRouting::readKeys(KeywordList &keys) {
    // Curve keywords are taken first, and only unused lines are tried as outlets.
    readCurveKeys(keys, 5, false);
    for (auto &line : keys) {
        if (line.used)
            continue;
        ReservoirOutlet *outlet = nullptr;
        if (line.key == "conduit")
            outlet = setConduit(line.value);
        else if (line.key == "spillway")
            outlet = setSpillway(line.value);
        else if (line.key == "damtop")
            outlet = setDamTop(line.value);
        else if (line.key == "dambreach")
            outlet = damBreach();
        else
            continue;
        line.used = 1;
        // The outlet scans the whole list and marks what it takes, so the outer loop skips those
        // lines afterwards.
        if (outlet)
            outlet->readKeywords(keys);
    }
}

} // namespace tal
