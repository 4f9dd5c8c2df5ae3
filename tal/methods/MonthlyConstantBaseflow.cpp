// Monthly constant baseflow: twelve flows, their messages, file lines and the compute.
#include "tal/methods/MonthlyConstantBaseflow.h"

namespace tal {

namespace {
constexpr int kMonthlyFlowCode = 41;
}

MonthlyConstantBaseflow::MonthlyConstantBaseflow(MethodOwner &owner) : BaseflowMethod(owner) {
    // Every monthly value carries the monthly flow parameter code, so units and limits come from
    // that one code.
    for (ParameterValue &flow : flows_)
        flow.setParameter(kMonthlyFlowCode, kBasinModelKind);
}

MonthlyConstantBaseflow::MonthlyConstantBaseflow(const MonthlyConstantBaseflow &other,
                                                 MethodOwner &owner)
    : BaseflowMethod(other, owner), flows_(other.flows_) {}

std::unique_ptr<BaseflowMethod> MonthlyConstantBaseflow::clone(MethodOwner &owner) const {
    return std::make_unique<MonthlyConstantBaseflow>(*this, owner);
}

void MonthlyConstantBaseflow::setUnitSystem(int unitSystem) {
    for (ParameterValue &flow : flows_)
        flow.setUnitSystem(unitSystem);
}

int MonthlyConstantBaseflow::validate() {
    // One message covers a month that is unset (the month and the subbasin are formatted in), and
    // the other covers flows that are out of range.
    return validateMonthlyValues(flows_, "Monthly baseflow rate is not set for %s for subbasin %s",
                                 "Invalid monthly baseflow rates for subbasin %s",
                                 owner_->ownerName(), 0);
}

int MonthlyConstantBaseflow::copyParameters(const BaseflowMethod &other) {
    // Only another monthly constant baseflow copies. Any other type answers its own code and
    // leaves the flows unchanged.
    if (other.type() != kCode)
        return other.type();
    flows_ = static_cast<const MonthlyConstantBaseflow &>(other).flows_;
    return 0;
}

int MonthlyConstantBaseflow::setMonthlyFlows(PrecisionNumberArray &flows) {
    // setMonthlyValues decides whether anything changed; changed() runs only through it.
    return setMonthlyValues(flows_, flows, [this] { changed(); });
}

void MonthlyConstantBaseflow::getMonthlyFlows(PrecisionNumberArray &flows) const {
    getMonthlyValues(flows_, flows);
}

void MonthlyConstantBaseflow::writeParameters(std::ostream &os) {
    BaseflowMethod::writeParameters(os);
    // Each monthly value gets one line, in array order. readKeys takes these lines back in file
    // order.
    for (const ParameterValue &flow : flows_)
        os << "     Monthly rate: " << flow << "\n";
}

void MonthlyConstantBaseflow::readKeys(KeywordList &lines) {
    const std::vector<std::string> values = takeRepeatedKey(lines, "monthlyrate");
    // Without any monthly lines the flows stay as they were and changed() is not called.
    if (values.empty())
        return;
    // The array holds as many values as lines found, which need not be a full year.
    PrecisionNumberArray flows(static_cast<int>(values.size()));
    for (std::size_t m = 0; m < values.size(); ++m)
        flows.at(static_cast<int>(m)).setText(values[m]);
    setMonthlyFlows(flows);
}

int MonthlyConstantBaseflow::computeBlock(const double *direct, int count,
                                          const DateTime &firstTime, int step, double *baseflow,
                                          double *total) {
    DateTime time = firstTime;
    for (int i = 0; i < count; ++i, time += step) {
        // The time advances one step per ordinate, so each ordinate takes the flow of its own
        // calendar month.
        const double q = monthValueCms(flows_, time);
        const bool missing = isMissing(q) || isMissing(direct[i]);
        baseflow[i] = isMissing(q) ? kMissingValue : q;
        // Baseflow is missing only when the month's flow is missing, while the total is missing
        // when either part is. For a flow of 2 and missing direct runoff: baseflow 2, total
        // missing.
        total[i] = missing ? kMissingValue : direct[i] + q;
    }
    return 0;
}

} // namespace tal
