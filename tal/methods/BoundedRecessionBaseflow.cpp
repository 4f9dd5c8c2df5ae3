// Bounded recession baseflow: its own recession without a threshold, bounded by month.
#include "tal/methods/BoundedRecessionBaseflow.h"

#include <cmath>

namespace tal {

namespace {
// The parameter code that the constructor gives each of the twelve monthly limits.
constexpr int kLimitCode = 29;
}

// The table is only the first three rows of the recession table. The monthly limits are not in it,
// so setUnitSystem, validate, copyParameters and readKeys handle them by hand.
BaseflowMethod::Table BoundedRecessionBaseflow::parameterTable() {
    return RecessionBaseflow::parameterTable().first(3);
}

// Only the code and kind of each limit are set, and its value stays unset. An unset month in the
// compute window makes validate post an error.
BoundedRecessionBaseflow::BoundedRecessionBaseflow(MethodOwner &owner) : RecessionBaseflow(owner) {
    for (ParameterValue &limit : limits_)
        limit.setParameter(kLimitCode, kBasinModelKind);
}

// The limits are copied next to the base parameters. The recession flow and the records follow the
// base copy.
BoundedRecessionBaseflow::BoundedRecessionBaseflow(const BoundedRecessionBaseflow &other,
                                                   MethodOwner &owner)
    : RecessionBaseflow(other, owner), limits_(other.limits_) {}

std::unique_ptr<BaseflowMethod> BoundedRecessionBaseflow::clone(MethodOwner &owner) const {
    return std::make_unique<BoundedRecessionBaseflow>(*this, owner);
}

// The limits are outside the parameter table, so they get the unit system here, before the base
// converts the table values.
void BoundedRecessionBaseflow::setUnitSystem(int unitSystem) {
    for (ParameterValue &limit : limits_)
        limit.setUnitSystem(unitSystem);
    RecessionBaseflow::setUnitSystem(unitSystem);
}

// The count from the factor and initial flow check is passed on as earlierErrors. The single
// out-of-limits error for the months is then posted only when no earlier error was counted and
// every month in the window is set.
int BoundedRecessionBaseflow::validate() {
    const int errors = validateFactorAndInitialFlow();
    return errors + validateMonthlyValues(limits_,
                                          "Monthly baseflow limit is not set for %s for subbasin %s",
                                          "Invalid monthly baseflow limits for subbasin %s",
                                          owner_->ownerName(), errors);
}

// The limits are copied only when the base copy answers 0. Any other answer is returned unchanged,
// and the limits are left as they were.
int BoundedRecessionBaseflow::copyParameters(const BaseflowMethod &other) {
    const int answer = RecessionBaseflow::copyParameters(other);
    if (answer == 0)
        limits_ = static_cast<const BoundedRecessionBaseflow &>(other).limits_;
    return answer;
}

// An array that does not hold twelve values answers -1. Each refused month lowers the answer by
// one. changed() runs only when some value really differs.
int BoundedRecessionBaseflow::setMonthlyLimits(PrecisionNumberArray &limits) {
    return setMonthlyValues(limits_, limits, [this] { changed(); });
}

void BoundedRecessionBaseflow::getMonthlyLimits(PrecisionNumberArray &limits) const {
    getMonthlyValues(limits_, limits);
}

// The initial-flow line follows initialForm_, and any other form writes none. The twelve limit
// lines always follow in January-first order, whether set or not.
void BoundedRecessionBaseflow::writeParameters(std::ostream &os) {
    BaseflowMethod::writeParameters(os);
    writeParameterLine(os, "Recession Factor", factor_);
    if (initialForm_ == kPerArea)
        writeParameterLine(os, "Flow / Area Ratio", flowPerArea_);
    else if (initialForm_ == kGiven)
        writeParameterLine(os, "Initial Flow", initialFlow_);
    for (const ParameterValue &limit : limits_)
        os << "     Monthly limit: " << limit << "\n";
}

// The state holds only recessionFlow_. That is the uncapped flow of the last ordinate, which the
// next compute starts from.
void BoundedRecessionBaseflow::saveState(std::ostream &os) {
    writeStateHead(os);
    writeStateValue(os, recessionFlow_);
    os << "\n";
}

// Repeated monthlylimit lines are gathered in file order. When there are none, the limits are kept
// as they are. A count other than twelve is refused by setMonthlyLimits, and its answer is not
// checked here.
void BoundedRecessionBaseflow::readKeys(KeywordList &lines) {
    readMethodKeys(lines, [this](const KeywordLine &line) { return takeCommonKey(line); });
    const std::vector<std::string> values = takeRepeatedKey(lines, "monthlylimit");
    if (values.empty())
        return;
    PrecisionNumberArray limits(static_cast<int>(values.size()));
    for (std::size_t m = 0; m < values.size(); ++m)
        limits.at(static_cast<int>(m)).setText(values[m]);
    setMonthlyLimits(limits);
}

// The flag is reset for each compute, so the first ordinate takes the carried flow as it is,
// without a recession step.
int BoundedRecessionBaseflow::beginBlocks() {
    atFirstOrdinate_ = true;
    return 0;
}

// The factor is per day and step is in minutes. For example, factor 0.9 with step 60 gives
// 0.9^(1/24) ≈ 0.99562 per ordinate. An undefined factor gives 1, so the flow stays constant.
int BoundedRecessionBaseflow::computeBlock(const double *direct, int count,
                                           const DateTime &firstTime, int step,
                                           double *baseflow, double *total) {
    const double multiplier =
        factor_.isDefined() ? std::pow(factor_.value(), step / 1440.0) : 1.0;
    // Stepwise products, so that a compute split at a state save repeats the same ones.
    double q = isMissing(recessionFlow_) ? 0.0 : recessionFlow_;
    // A missing carried flow starts the recession at zero.
    DateTime time = firstTime;
    for (int i = 0; i < count; ++i, time += step) {
        // The flag stays false between blocks of one compute, so a later block recedes from the
        // last flow of the block before it.
        if (!atFirstOrdinate_)
            q *= multiplier;
        atFirstOrdinate_ = false;
        // An unset month gives a missing baseflow for every ordinate in it. Otherwise the baseflow
        // is the smaller of q and the limit. For example, q = 12 with a limit of 10 gives 10.
        const double limit = monthValueCms(limits_, time);
        const double b = isMissing(limit) ? kMissingValue : (q <= limit ? q : limit);
        baseflow[i] = b;
        // The total is missing when either the baseflow or the direct runoff is missing.
        total[i] = isMissing(b) || isMissing(direct[i]) ? kMissingValue : direct[i] + b;
    }
    // The uncapped q is kept, so a month's limit clips the output but never the receding state.
    recessionFlow_ = q;
    return 0;
}

} // namespace tal
