// Deficit and constant loss: the per-step arithmetic, its series, file lines and state.
#include "tal/methods/DeficitConstantLoss.h"

#include "libHydro/UnitConversion.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"

#include <algorithm>

namespace tal {

namespace {
// The parameter code that the constructor gives the initial moisture increment.
constexpr int kIncrementCode = 16;
// The number of monthly recovery rates, with January at index 0. Months outside 1..kMaxRates get
// no rate in step().
constexpr int kMaxRates = 12;
// The part C given to the deficit series.
constexpr const char *kDeficitName = "MOISTURE DEFICIT";
} // namespace

// The method checks its values itself: the maximum bounds the initial deficit.
LossRateMethod::Table DeficitConstantLoss::parameterTable() {
    // The four value rows carry no messages because validate() writes its own, including the check
    // of the initial deficit against the maximum. The four scale-factor rows point at no member.
    static const Parameter kTable[] = {
        {kParamLossDepth, "Initial Deficit", "Initial Deficit", nullptr, nullptr,
         parameterMember<LossRateMethod>(&DeficitConstantLoss::initialDeficit_)},
        {kParamMaximumDeficit, "Maximum Deficit", "Maximum Deficit", nullptr, nullptr,
         parameterMember<LossRateMethod>(&DeficitConstantLoss::maximumDeficit_)},
        // A trial lists the rate first.
        {.code = kParamLossRate,
         .label = "Constant Loss Rate",
         .optimiserName = "Constant Loss Rate",
         .value = parameterMember<LossRateMethod>(&DeficitConstantLoss::constantRate_),
         .offerPlace = -1},
        {kParamRecoveryFactor, "Recovery Factor", "Recovery Factor", nullptr, nullptr,
         parameterMember<LossRateMethod>(&DeficitConstantLoss::recoveryFactor_)},
        // Factors a trial offers for every subbasin; the method keeps none, so none takes.
        {.code = kParamScaleFactor, .optimiserName = "Const Rate Scale Factor", .factorOfAll = true},
        {.code = kParamScaleFactor,
         .optimiserName = "Init Deficit Scale Factor",
         .factorOfAll = true},
        {.code = kParamScaleFactor,
         .optimiserName = "Max Deficit Scale Factor",
         .factorOfAll = true},
        {.code = kParamScaleFactor, .optimiserName = "Recovery Scale Factor", .factorOfAll = true},
    };
    return kTable;
}

// The increment starts defined at 0.0, so initialise subtracts nothing until it is set. The rates
// take the loss-rate code. The saved deficit stays metric because loadState stores metric values
// in it.
DeficitConstantLoss::DeficitConstantLoss(MethodOwner &owner)
    : LossRateMethod(owner), savedDeficit_(kParamLossDepth, kBasinModelKind),
      increment_(kIncrementCode, kBasinModelKind) {
    initialiseParameters();
    for (ParameterValue &rate : rates_)
        rate.setParameter(kParamLossRate, kBasinModelKind);
    savedDeficit_.setUnitSystem(kUnitSystemMetric);
    increment_.set(0.0, 0);
    deficitRecord_.setPartC(kDeficitName);
}

// Besides the parameters, the copy takes the rates, the current and saved deficits and the
// increment.
DeficitConstantLoss::DeficitConstantLoss(const DeficitConstantLoss &other, MethodOwner &owner)
    : LossRateMethod(other, owner), rates_(other.rates_), deficit_(other.deficit_),
      savedDeficit_(other.savedDeficit_), increment_(other.increment_) {
    copyParameterValues(other);
    // The copy's deficit series is its own, named after its subbasin.
    deficitRecord_.setPartB(owner.ownerName());
    deficitRecord_.setPartC(kDeficitName);
}

std::unique_ptr<LossRateMethod> DeficitConstantLoss::clone(MethodOwner &owner) const {
    return std::make_unique<DeficitConstantLoss>(*this, owner);
}

// The rates and the increment are outside the parameter table, so they are converted here.
void DeficitConstantLoss::setUnitSystem(int unitSystem) {
    for (ParameterValue &rate : rates_)
        rate.setUnitSystem(unitSystem);
    increment_.setUnitSystem(unitSystem);
    // The saved deficit stays metric: it is what the state file holds.
    LossRateMethod::setUnitSystem(unitSystem);
}

// A missing value and an out-of-limits value each post one error. The maximum can post two errors:
// one for its limits and one when the initial deficit exceeds it. The recovery factor is optional
// and is checked only when it is set.
int DeficitConstantLoss::validate() {
    int errors = LossRateMethod::validate();
    const std::string name = owner_->ownerName();
    auto post = [&](const char *format) {
        postMessage1(format, name, kSeverityError, kMessageList);
        ++errors;
    };
    auto check = [&](const ParameterValue &p, const char *unset, const char *outside) {
        if (!p.isDefined())
            post(unset);
        else if (p.validate() != 0)
            post(outside);
    };
    check(constantRate_, "No constant loss rate set for subbasin %s",
          "Invalid constant loss rate for subbasin %s");
    check(initialDeficit_, "No initial moisture deficit set for subbasin %s",
          "Invalid initial moisture deficit for subbasin %s");
    if (!maximumDeficit_.isDefined()) {
        post("No maximum moisture deficit set for subbasin %s");
    } else {
        if (maximumDeficit_.validate() != 0)
            post("Invalid maximum moisture deficit for subbasin %s");
        if (initialDeficit_.isDefined() && initialDeficit_.value() > maximumDeficit_.value())
            post("Initial moisture deficit is greater than maximum moisture deficit for "
                 "subbasin %s");
    }
    if (recoveryFactor_.isDefined() && recoveryFactor_.validate() != 0)
        post("Invalid recovery factor for subbasin %s");
    return errors;
}

// The start is the saved state, else the initial deficit, else the maximum. The increment is then
// subtracted and the result is clamped to [0, maximum]. For example, maximum 50, initial 40 and
// increment 10 give 30. An increment of 60 gives -20, which becomes 0. startFromState is only
// read.
int DeficitConstantLoss::initialise(int &startFromState) {
    double d = kMissingValue;
    if (startFromState != 0)
        d = savedDeficit_.metricValue().value();
    else if (initialDeficit_.isDefined())
        d = initialDeficit_.metricValue().value();
    else
        d = maximumDeficit_.metricValue().value();
    if (increment_.isDefined())
        d -= increment_.metricValue().value();
    const double maximum = maximumDeficit_.metricValue().value();
    if (d < 0.0)
        d = 0.0;
    else if (!(maximum >= d))
        d = maximum;
    deficit_ = d;
    return 0;
}

// The deficit is updated in place, and the other three outputs are per step in metric depth. A
// missing precipitation makes the excess missing and leaves the deficit unchanged.
void DeficitConstantLoss::step(const DateTime &time, int minutes, double precipitation,
                               double &deficit, double &infiltration, double &recovered,
                               double &excess) const {
    infiltration = 0.0;
    recovered = 0.0;
    excess = 0.0;
    const double p = precipitation;
    if (p == kMissingValue) {
        excess = p;
        return;
    }
    const double hours = minutes / 60.0;
    const double maximum = maximumDeficit_.metricValue().value();
    // A dry step recovers the deficit by that month's rate, and only when the deficit is below the
    // maximum. For example, 60 minutes at 2.4 recovers 0.1, and the total is capped at maximum
    // minus deficit.
    if (p <= 0.0) {
        if (maximum > deficit) {
            const int month = time.month();
            const ParameterValue *rate =
                month >= 1 && month <= kMaxRates ? &rates_[static_cast<std::size_t>(month - 1)]
                                                 : nullptr;
            // The rate is a depth per day in the units of a depth per hour.
            const double r = rate && rate->isDefined() ? rate->metricValue().value()
                                                       : kMissingValue;
            if (r != kMissingValue) {
                recovered = hours * r / 24.0;
                if (recoveryFactor_.isDefined())
                    recovered *= recoveryFactor_.value();
                if (!(maximum - deficit > recovered))
                    recovered = maximum - deficit;
                deficit += recovered;
            }
        }
    } else if (p <= deficit) {
        deficit -= p;
    } else {
        const double rate = constantRate_.metricValue().value();
        if (deficit <= 0.0) {
            // With no deficit the loss is capped by rate × hours. For example, p = 5, rate 2 and 1
            // hour give loss 2 and excess 3.
            const double loss = std::min(p, rate * hours);
            excess = p - loss;
            infiltration = loss;
        } else {
            // The rate acts only on the share of the step after the deficit is filled.
            const double available = p - deficit;
            deficit = 0.0;
            // For example, p = 10, deficit 4, rate 6 and 1 hour give available 6 and loss min(6,
            // 6·1·6/10) = 3.6, so excess is 2.4.
            const double loss = std::min(available, rate * hours * available / p);
            excess = available - loss;
            infiltration = loss;
        }
    }
    if (excess < 0.0)
        excess = 0.0;
    // The impervious share passes its precipitation straight to excess. For example, f = 0.2,
    // excess 2.4 and p = 10 give 0.8·2.4 + 0.2·10 = 3.92. This also holds when the deficit
    // absorbed everything.
    const double f = imperviousFraction();
    if (f > 0.0)
        excess = (1.0 - f) * excess + f * p;
}

// nextTime_ is the end of the first interval after the window start. compute overrides it with the
// block's first time when times are given.
int DeficitConstantLoss::beginBlocks() {
    step_ = precipRecord_.interval();
    if (step_ <= 0)
        step_ = TimeSeriesBase::defaultInterval();
    nextTime_ = defaultWindowStart() + step_;
    return 0;
}

// deficits_ holds count + 1 values: the deficit before the block, then the deficit after each
// step. deficit_ and nextTime_ carry across blocks, so block boundaries do not change the result.
int DeficitConstantLoss::computeBlock(const double *precipitation, int count, double *excess) {
    const auto n = static_cast<std::size_t>(count);
    deficits_.assign(n + 1, 0.0);
    infiltration_.assign(n, 0.0);
    recovered_.assign(n, 0.0);
    deficits_[0] = deficit_;
    for (std::size_t i = 0; i < n; ++i) {
        step(nextTime_, step_, precipitation[i], deficit_, infiltration_[i], recovered_[i],
             excess[i]);
        deficits_[i + 1] = deficit_;
        nextTime_ += step_;
    }
    return 0;
}

// The deficit series is instantaneous over the default window. The infiltration and recovered
// series are period-cumulative and start at the precipitation start. Each retrieved block is
// computed and then stored in all three series before its excess is stored. A read of 0 ends the
// loop.
int DeficitConstantLoss::compute() {
    prepareCompute();
    const std::string name = owner_->ownerName();
    const int basin = basinUnitSystem();
    deficitRecord_.setPartB(name);
    deficitRecord_.setPartC(kDeficitName);
    deficitRecord_.setUnitSystem(basin);
    deficitRecord_.setStartTime(defaultWindowStart());
    deficitRecord_.setEndTime(defaultWindowEnd());
    deficitRecord_.timesChanged();
    deficitRecord_.setDataTypeLabel("INST-VAL");
    TimeSeriesRecord infiltrationRecord, recoveredRecord;
    for (auto [record, partC] : {std::pair{&infiltrationRecord, "INFILTRATION"},
                                 std::pair{&recoveredRecord, "RECOVERED DEFICIT"}}) {
        record->setPartB(name);
        record->setPartC(partC);
        record->setPartF(precipRecord_.partF());
        record->setUnitSystem(basin);
        record->setStartTime(precipRecord_.startTime());
        record->setEndTime(defaultWindowEnd());
        record->timesChanged();
        record->setDataTypeLabel("PER-CUM");
    }
    int result = beginBlocks();
    if (result < 0)
        return result;
    for (;;) {
        const double *values = nullptr;
        const DateTime *times = nullptr;
        const int read = precipRecord_.retrieveWithTimes(times, values, kUnitSystemNone);
        if (read == 0) {
            precipRecord_.releaseValues();
            break;
        }
        // Some missing values (-1) are still precipitation: they stay missing in the excess.
        const int count = blockValueCount(precipRecord_, read);
        if (count <= 0) {
            postMessage2("Cannot retrieve precipitation data for %s \n     Data set name: %s",
                         name, precipRecord_.pathname(), kSeverityError, kMessageList);
            // A negative read is returned as it is. Any other failed count returns -1.
            return read < 0 ? read : -1;
        }
        const int system = precipRecord_.unitSystem();
        const double *millimetres = startPrecipitationBlock(values, count);
        if (times)
            nextTime_ = times[0];
        computeBlock(millimetres, count, excess_.data());
        const std::string units = precipRecord_.dataBlock().unitsLabel;
        // The depths are computed in millimetres and are converted to inches only for a non-metric
        // basin, before they are stored.
        for (std::vector<double> *buffer : {&deficits_, &infiltration_, &recovered_})
            if (basin != kUnitSystemMetric)
                hydro::metricToEnglish(buffer->data(), static_cast<int>(buffer->size()),
                                       hydro::units::MM, hydro::units::INCHES);
        for (auto [record, buffer] : {std::pair{&deficitRecord_, &deficits_},
                                      std::pair{&infiltrationRecord, &infiltration_},
                                      std::pair{&recoveredRecord, &recovered_}}) {
            // The three series take the units label of the precipitation block.
            record->setUnitsLabel(units);
            result = record->store(buffer->data(), static_cast<int>(buffer->size()), 1);
            if (result < 0)
                return result;
        }
        result = storeExcessBlock(values, system);
        if (result < 0)
            return result;
    }
    return 0;
}

// A different method type answers with its code and copies nothing. The rates and the impervious
// settings are copied separately from the table values. The current and saved deficits are not
// copied.
int DeficitConstantLoss::copyParameters(const LossRateMethod &other) {
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const DeficitConstantLoss &>(other);
    copyParameterValues(source);
    rates_ = source.rates_;
    copyImpervious(source);
    return 0;
}

// Each setter passes changed() as the callback to the shared parameter setter.
int DeficitConstantLoss::setInitialDeficit(const std::string &text) {
    return setParameterText(initialDeficit_, text, [this] { changed(); });
}
int DeficitConstantLoss::setMaximumDeficit(const std::string &text) {
    return setParameterText(maximumDeficit_, text, [this] { changed(); });
}
int DeficitConstantLoss::setConstantLossRate(const std::string &text) {
    return setParameterText(constantRate_, text, [this] { changed(); });
}
int DeficitConstantLoss::setRecoveryFactor(const std::string &text) {
    return setParameterText(recoveryFactor_, text, [this] { changed(); });
}
int DeficitConstantLoss::setInitialMoistureIncrement(const std::string &text) {
    return setParameterText(increment_, text, [this] { changed(); });
}
int DeficitConstantLoss::setInitialDeficitValue(const PrecisionNumber &number) {
    return setParameterNumber(initialDeficit_, number, [this] { changed(); });
}
int DeficitConstantLoss::setMaximumDeficitValue(const PrecisionNumber &number) {
    return setParameterNumber(maximumDeficit_, number, [this] { changed(); });
}
int DeficitConstantLoss::setConstantLossRateValue(const PrecisionNumber &number) {
    return setParameterNumber(constantRate_, number, [this] { changed(); });
}
int DeficitConstantLoss::setRecoveryFactorValue(const PrecisionNumber &number) {
    return setParameterNumber(recoveryFactor_, number, [this] { changed(); });
}
int DeficitConstantLoss::setInitialMoistureIncrementValue(const PrecisionNumber &number) {
    return setParameterNumber(increment_, number, [this] { changed(); });
}

// At most twelve texts are taken. Only the first count months are replaced, and the later months
// keep their rates. When every compared text already matches, nothing is set and changed() is not
// called.
int DeficitConstantLoss::setRecoveryRates(const std::string *texts, int count) {
    count = std::min(count, kMaxRates);
    if (count <= 0)
        return 0;
    bool same = true;
    for (int i = 0; i < count && same; ++i)
        same = rates_[static_cast<std::size_t>(i)].text() == texts[i];
    if (same)
        return 0;
    for (int i = 0; i < count; ++i)
        rates_[static_cast<std::size_t>(i)].setTextValidated(texts[i]);
    changed();
    return 0;
}

// rates must have room for twelve entries, and the answer is always kMaxRates.
int DeficitConstantLoss::getRecoveryRates(PrecisionNumberArray &rates) const {
    for (int i = 0; i < kMaxRates; ++i)
        rates.at(i) = rates_[static_cast<std::size_t>(i)];
    return kMaxRates;
}

void DeficitConstantLoss::writeParameters(std::ostream &os) {
    LossRateMethod::writeParameters(os);
    // All twelve lines as soon as any month is set: the reader takes the lines in month
    // order, so rates set from February on survive an unset January.
    const bool any = std::any_of(rates_.begin(), rates_.end(),
                                 [](const ParameterValue &rate) { return rate.isDefined(); });
    if (any)
        for (const ParameterValue &rate : rates_)
            os << "     Recovery Rate: " << (rate.isDefined() ? rate.text() : "") << "\n";
}

// The state is the current deficit_, written in the metric depth that step() works in.
void DeficitConstantLoss::saveState(std::ostream &os) {
    writeStateHead(os);
    writeStateValue(os, deficit_);
    os << "\n";
}

// One value goes into savedDeficit_, which initialise uses when it starts from state. A line with
// no value leaves the saved deficit unchanged. A failed read answers -1.
int DeficitConstantLoss::loadState(StateTokens &tokens) {
    double value = 0.0;
    const int read = readOneStateValue(tokens, value);
    if (read == 1)
        savedDeficit_.set(value, -1);
    return read < 0 ? -1 : 0;
}

// Only the increment key is handled here. Every other key goes to the base, and its answer is
// returned.
bool DeficitConstantLoss::takeKey(const KeywordLine &line) {
    if (line.key == "initialmoistureincrement")
        setInitialMoistureIncrement(line.value);
    else
        return LossRateMethod::takeKey(line);
    return true;
}

// The rate lines are gathered before the base reads its keys. More than twelve posts a note and
// keeps the first twelve. They are applied after the base keys, in file order from January.
void DeficitConstantLoss::readKeys(KeywordList &lines) {
    const std::vector<std::string> rates = takeRepeatedKey(lines, "recoveryrate");
    if (rates.size() > static_cast<std::size_t>(kMaxRates))
        postMessage1("Cannot specifiy more than 12 recovery rates for %s", owner_->ownerName(),
                     kSeverityNote, kMessageNotice);
    LossRateMethod::readKeys(lines);
    setRecoveryRates(rates.data(), std::min(static_cast<int>(rates.size()), kMaxRates));
}

} // namespace tal
