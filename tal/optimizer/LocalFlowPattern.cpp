// The local flow of a reach location: observed volume less inflow volume, spread as a pattern.
#include "tal/optimizer/LocalFlowPattern.h"

#include "tal/basin/InflowElement.h"
#include "tal/core/KindCodes.h"
#include "tal/core/MissingValue.h"
#include "tal/core/UnitValue.h"

namespace tal {

// Neither the reach nor the kind is checked here. A null reach or a kind outside 1 to 3 makes
// compute return 0 without doing any work.
LocalFlowPattern::LocalFlowPattern(HydrologicElement *reach, int kind)
    : reach_(reach), kind_(kind) {}

// The record is created on first use, with part B the reach's name (empty when there is no reach),
// part C FLOW and part F LOCAL FLOW PATTERN. Later calls return the same record and leave its
// names and times as they are.
TimeSeriesRecord &LocalFlowPattern::ensurePatternRecord() {
    if (!pattern_) {
        pattern_ = std::make_unique<TimeSeriesRecord>();
        pattern_->setPartB(reach_ ? reach_->name() : std::string());
        pattern_->setPartC("FLOW");
        pattern_->setPartF("LOCAL FLOW PATTERN");
    }
    return *pattern_;
}

namespace {

// Reads the record's values in the basin unit system into a vector. A retrieve result of -1 or -2
// is not taken as failure: the count comes from the record's data block, and the values are used
// if the pointer was set. Any other count of zero or less, or a null pointer, gives an empty
// vector.
std::vector<double> readRecord(TimeSeriesRecord &record) {
    record.timesChanged();
    const double *values = nullptr;
    const int got = record.retrieve(values, basinUnitSystem());
    int n = got;
    if (got == -1 || got == -2)
        n = record.dataBlock().count;
    if (n <= 0 || !values)
        return {};
    return std::vector<double>(values, values + n);
}

bool missing(double v) {
    return v == kMissingValue;
}

} // namespace

void LocalFlowPattern::combine(const std::vector<double> &inflow,
                               const std::vector<double> &outflow,
                               const std::vector<double> &observed,
                               const std::vector<double> &pattern) {
    // The outflow's length fixes n. An inflow, observed or pattern vector that is shorter reads as
    // missing past its end, through at.
    const std::size_t n = outflow.size();
    auto at = [](const std::vector<double> &v, std::size_t i) {
        return i < v.size() ? v[i] : kMissingValue;
    };
    // Sums over the ordinates where all three are known: a missing value would otherwise
    // enter as -1e38 and spoil the ratio.
    double sumInflow = 0.0, sumObserved = 0.0, sumPattern = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double in = at(inflow, i), ob = at(observed, i), p = at(pattern, i);
        if (missing(in) || missing(ob) || missing(p))
            continue;
        sumInflow += in;
        sumObserved += ob;
        sumPattern += p;
    }
    // Example: observed sum 300, inflow sum 200 and pattern sum 50 give a ratio of 2, so each
    // pattern ordinate p adds 2p of local flow. The ratio is negative when observed is below
    // inflow. A pattern sum of zero or less gives 0, so local flow is 0 wherever the pattern is
    // known.
    ratio_ = sumPattern > 0.0 ? (sumObserved - sumInflow) / sumPattern : 0.0;
    // Both series start all missing. An ordinate stays missing where the pattern is missing, and
    // the combined ordinate also stays missing where the outflow is.
    local_.assign(n, kMissingValue);
    combined_.assign(n, kMissingValue);
    for (std::size_t i = 0; i < n; ++i) {
        const double p = at(pattern, i);
        if (missing(p))
            continue;
        local_[i] = ratio_ * p;
        if (!missing(outflow[i]))
            combined_[i] = outflow[i] + local_[i];
    }
}

int LocalFlowPattern::compute() {
    // Kind 0, any kind outside 1 to 3, or no reach is not an error. The previous results stay in
    // place.
    if (kind_ < kPatternInflow || kind_ > kPatternObserved || !reach_)
        return 0;
    // Only an inflow element gives the inflow, outflow and observed series; any other element is
    // -1.
    auto *reach = dynamic_cast<InflowElement *>(reach_);
    if (!reach)
        return -1;
    std::vector<double> inflow = readRecord(reach->getInflowRecord());
    std::vector<double> outflow = readRecord(reach->outflowRecord());
    if (outflow.empty())
        return -1;
    std::vector<double> observed;
    reach->getObservedFlows(observed);
    // Kind 1 uses the inflow's own shape, kind 2 the user record and kind 3 the observed flow.
    const std::vector<double> *pattern = &inflow;
    std::vector<double> userPattern;
    if (kind_ == kPatternUserDefined) {
        TimeSeriesRecord &record = ensurePatternRecord();
        // The user record is read over the outflow's window, so that its index i matches outflow
        // index i in combine.
        record.setStartTime(reach->outflowRecord().startTime());
        record.setEndTime(reach->outflowRecord().endTime());
        userPattern = readRecord(record);
        pattern = &userPattern;
    } else if (kind_ == kPatternObserved) {
        pattern = &observed;
    }
    combine(inflow, outflow, observed, *pattern);

    const int n = static_cast<int>(outflow.size());
    // Creates each output record on first use. On every call it moves the record to the outflow's
    // window and basin units, then stores n values, where n is the outflow length that combine
    // gave local_ and combined_.
    auto store = [&](std::unique_ptr<TimeSeriesRecord> &record, const char *partC,
                     const std::vector<double> &values) {
        if (!record) {
            record = std::make_unique<TimeSeriesRecord>();
            record->setPartB(reach->name());
            record->setPartC(partC);
        }
        record->setStartTime(reach->outflowRecord().startTime());
        record->setEndTime(reach->outflowRecord().endTime());
        record->setUnitSystem(basinUnitSystem());
        record->timesChanged();
        return record->store(values.data(), n, 1);
    };
    // If the local series fails to store, the combined one is not stored either. The in-memory
    // results of combine are already replaced all the same.
    if (store(localRecord_, "FLOW-LOCAL", local_) < 0)
        return -1;
    if (store(combinedRecord_, "FLOW-COMBINE", combined_) < 0)
        return -1;
    return 0;
}

int LocalFlowPattern::saveValues(std::ostream &out) {
    out << "Local Flow Pattern Type: " << patternKindName(kind_) << '\n';
    // The pattern record exists only after ensurePatternRecord, for example after a kind 2
    // compute, so only then is a pathname written.
    if (pattern_)
        pattern_->printPathname(out);
    return 0;
}

} // namespace tal
