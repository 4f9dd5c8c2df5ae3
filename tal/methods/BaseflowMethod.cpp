// The baseflow family's records, compute frame, volumes, file and state lines, and the
// monthly values that two of its methods keep.
#include "tal/methods/BaseflowMethod.h"

#include "libHydro/UnitConversion.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"

#include <algorithm>

namespace tal {

namespace {

// Part C names of the outflow, direct-runoff and baseflow records.
constexpr const char *kOutflowName = "FLOW";
constexpr const char *kDirectName = "FLOW-DIRECT";
constexpr const char *kBaseName = "FLOW-BASE";

// The sum of the defined ordinates less half the first and last (trapezoids).
double trapezoidSum(const double *values, int count) {
    // Ordinates are treated as one interval apart. For example, 2, 4, 6 sum to 12, less 0.5·(2 +
    // 6), giving 8. A missing first or last ordinate counts as 0.
    if (count <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        if (!isMissing(values[i]))
            sum += values[i];
    const double first = isMissing(values[0]) ? 0.0 : values[0];
    const double last = isMissing(values[count - 1]) ? 0.0 : values[count - 1];
    return sum - 0.5 * (first + last);
}

double flowInBasinUnits(double flow, int fromSystem) {
    const int basin = basinUnitSystem();
    // A flow that is already in basin units, or that has no unit system, is returned unchanged.
    if (fromSystem == basin || fromSystem == kUnitSystemNone)
        return flow;
    // Cubic feet per cubic metre, from 0.3048 m per foot, which is about 35.31.
    const double cfsPerCms = 1.0 / (0.3048 * 0.3048 * 0.3048);
    return basin == kUnitSystemEnglish ? flow * cfsPerCms : flow / cfsPerCms;
}

} // namespace

BaseflowMethod::BaseflowMethod(MethodOwner &owner) : owner_(&owner) {}

// The copy takes no state from the source method. Only the new owner is kept.
BaseflowMethod::BaseflowMethod(const BaseflowMethod &, MethodOwner &owner) : owner_(&owner) {}

BaseflowMethod::~BaseflowMethod() = default;

std::string BaseflowMethod::name() const { return methodKindName(baseflowRegistry(), type()); }

void BaseflowMethod::changed() { owner_->baseflowChanged(); }

// Part B of all three records is the owner's name, so each record is named after its element.
void BaseflowMethod::setPathnames() {
    const std::string name = owner_->ownerName();
    TimeSeriesRecord &outflow = owner_->ownerOutflowRecord();
    outflow.setPartB(name);
    outflow.setPartC(kOutflowName);
    runoffRecord_.setPartB(name);
    runoffRecord_.setPartC(kDirectName);
    baseflowRecord_.setPartB(name);
    baseflowRecord_.setPartC(kBaseName);
}

// Part F is set to the run name on all three records before their window is set.
void BaseflowMethod::setPathnamesAndWindow(const DateTime &start, const DateTime &end,
                                           const std::string &run) {
    setPathnames();
    owner_->ownerOutflowRecord().setPartF(run);
    runoffRecord_.setPartF(run);
    baseflowRecord_.setPartF(run);
    setTimeWindow(start, end);
}

void BaseflowMethod::setTimeWindow(const DateTime &start, const DateTime &end) {
    for (TimeSeriesRecord *record :
         {&owner_->ownerOutflowRecord(), &runoffRecord_, &baseflowRecord_}) {
        record->setStartTime(start);
        record->setEndTime(end);
        // Each record resets its window once the new start and end times are in place.
        record->resetWindow();
    }
}

void BaseflowMethod::resetTimeWindow() { setTimeWindow(defaultWindowStart(), defaultWindowEnd()); }

// The outflow and baseflow records take the basin unit system, while the runoff record keeps its
// own unit system. The volume totals and the block count start from zero.
void BaseflowMethod::prepareCompute() {
    setPathnames();
    TimeSeriesRecord &outflow = owner_->ownerOutflowRecord();
    outflow.setUnitSystem(basinUnitSystem());
    baseflowRecord_.setUnitSystem(basinUnitSystem());
    for (TimeSeriesRecord *record : {&outflow, &runoffRecord_, &baseflowRecord_}) {
        record->setStartTime(defaultWindowStart());
        record->setEndTime(defaultWindowEnd());
        record->timesChanged();
    }
    baseflowVolume_ = directVolume_ = totalVolume_ = 0.0;
    blockCount_ = 0;
}

// Runoff is read one block at a time until retrieve returns 0. Each block is converted to metric,
// passed to computeBlock, and stored.
int BaseflowMethod::compute() {
    prepareCompute();
    int result = beginBlocks();
    if (result < 0)
        return result;
    for (;;) {
        const double *values = nullptr;
        const int read = runoffRecord_.retrieve(values, kUnitSystemNone);
        if (read == 0) {
            runoffRecord_.releaseValues();
            return 0;
        }
        // Missing direct runoff (-1) stays missing in the outflow.
        const int count = blockValueCount(runoffRecord_, read);
        // A block with no values stops the compute. A negative read code is returned as it is;
        // otherwise the result is -1.
        if (count <= 0) {
            postMessage2("Cannot retrieve flow data for %s\n     Data set name: %s",
                         owner_->ownerName(), runoffRecord_.pathname(), kSeverityError,
                         kMessageList);
            return read < 0 ? read : -1;
        }
        const int system = runoffRecord_.unitSystem();
        // Metric runoff is used where it lies; only other units need a converted copy.
        const double *cms = values;
        std::vector<double> converted;
        if (system != kUnitSystemMetric) {
            converted.assign(values, values + count);
            hydro::englishToMetric(converted.data(), count, hydro::units::FT3, hydro::units::M3);
            cms = converted.data();
        }
        // The output buffers are sized to the current block before computeBlock fills them.
        baseflow_.assign(static_cast<std::size_t>(count), 0.0);
        total_.assign(static_cast<std::size_t>(count), 0.0);
        blockCount_ = count;
        result = computeBlock(cms, count, runoffRecord_.blockStart,
                              runoffRecord_.interval(), baseflow_.data(), total_.data());
        if (result < 0)
            return result;
        // The direct runoff is passed in its own units, because storeBlock converts only its
        // volume.
        result = storeBlock(values, system);
        if (result < 0)
            return result;
    }
}

// Baseflow and total are converted to English units when the basin is not metric. Each block then
// adds its trapezoid volumes to the running totals.
int BaseflowMethod::storeBlock(const double *direct, int directSystem) {
    const int n = blockCount_;
    if (basinUnitSystem() != kUnitSystemMetric) {
        hydro::metricToEnglish(baseflow_.data(), n, hydro::units::M3, hydro::units::FT3);
        hydro::metricToEnglish(total_.data(), n, hydro::units::M3, hydro::units::FT3);
    }
    baseflowVolume_ += trapezoidSum(baseflow_.data(), n);
    totalVolume_ += trapezoidSum(total_.data(), n);
    directVolume_ += flowInBasinUnits(trapezoidSum(direct, n), directSystem);
    volumesStale_ = 0;
    int result = baseflowRecord_.storeTaking(baseflow_, 1);
    const int outflow = owner_->ownerOutflowRecord().storeTaking(total_, 1);
    baseflow_.clear();
    total_.clear();
    blockCount_ = 0;
    // An error from the baseflow store takes priority over the outflow store result.
    if (result >= 0)
        result = outflow;
    return result < 0 ? result : 0;
}

int BaseflowMethod::getVolumes(PrecisionNumber &baseflow, PrecisionNumber &direct,
                               PrecisionNumber &total) {
    // Before the owner has computed, all three volumes are empty and the call returns -1.
    if (!owner_->ownerIsComputed()) {
        baseflow = direct = total = PrecisionNumber();
        return -1;
    }
    // When the totals are stale, they are rebuilt from the stored records in basin units.
    if (volumesStale_) {
        auto volumeOf = [](TimeSeriesRecord &record) {
            record.resetWindow();
            PrecisionNumberArray values;
            record.retrieveNumbers(values, basinUnitSystem());
            record.resetWindow();
            std::vector<double> v(static_cast<std::size_t>(std::max(values.count(), 0)));
            for (int i = 0; i < values.count(); ++i)
                v[static_cast<std::size_t>(i)] = values.at(i).value();
            return trapezoidSum(v.data(), static_cast<int>(v.size()));
        };
        baseflowVolume_ = volumeOf(baseflowRecord_);
        totalVolume_ = volumeOf(owner_->ownerOutflowRecord());
        directVolume_ = volumeOf(runoffRecord_);
        volumesStale_ = 0;
    }
    // The flow sums are multiplied by the default interval in seconds. For example, flows of 2, 4,
    // 6 at 60 minutes give 8 × 3600 = 28800.
    const double seconds = TimeSeriesBase::defaultInterval() * 60.0;
    baseflow.set(baseflowVolume_ * seconds, -1);
    direct.set(directVolume_ * seconds, -1);
    total.set(totalVolume_ * seconds, -1);
    return 0;
}

void BaseflowMethod::writeParameters(std::ostream &os) {
    os << "\n     Baseflow: " << name() << "\n";
    writeParameterLines(os);
}

void BaseflowMethod::writeStateHead(std::ostream &os) { os << "  Baseflow: " << name() << ": "; }

// The saved state holds only the header line.
void BaseflowMethod::saveState(std::ostream &os) {
    writeStateHead(os);
    os << "\n";
}

// Each keyword line is offered to takeParameterKey.
void BaseflowMethod::readKeys(KeywordList &lines) {
    readMethodKeys(lines, [this](const KeywordLine &line) { return takeParameterKey(line); });
}

int setMonthlyValues(MonthlyValues &months, PrecisionNumberArray &values,
                     const std::function<void()> &changed) {
    // The answer starts at -1 when the count is not 12. Matching values return early without
    // calling the callback. Otherwise each rejected month subtracts one, so two rejections among
    // 12 values return -2.
    int answer = values.count() == 12 ? 0 : -1;
    bool same = true;
    for (int m = 0; m < 12; ++m)
        if (!(static_cast<const PrecisionNumber &>(months[static_cast<std::size_t>(m)]) ==
              values.at(m)))
            same = false;
    if (same)
        return answer;
    for (int m = 0; m < 12; ++m)
        if (months[static_cast<std::size_t>(m)].assignValidated(values.at(m)) != 0)
            --answer;
    // The callback runs whenever any assignment was attempted, even when some months were
    // rejected.
    if (changed)
        changed();
    return answer;
}

void getMonthlyValues(const MonthlyValues &months, PrecisionNumberArray &values) {
    values.setSize(12);
    for (int m = 0; m < 12; ++m)
        values.at(m) = months[static_cast<std::size_t>(m)];
}

// Month 1 to 12 selects entries 0 to 11 and returns the metric value. An undefined month or an
// out-of-range month gives kMissingValue.
double monthValueCms(const MonthlyValues &months, const DateTime &time) {
    const int month = time.month();
    if (month < 1 || month > 12)
        return kMissingValue;
    const ParameterValue &value = months[static_cast<std::size_t>(month - 1)];
    return value.isDefined() ? value.metricValue().value() : kMissingValue;
}

int validateMonthlyValues(const MonthlyValues &months, const char *unsetFormat,
                          const char *invalidFormat, const std::string &subbasin,
                          int earlierErrors) {
    // Only months that fall within the compute window are checked.
    const std::array<bool, 12> used = monthsOfComputeWindow();
    int errors = 0;
    for (std::size_t m = 0; m < 12; ++m)
        if (used[m] && !months[m].isDefined()) {
            postMessage2(unsetFormat, monthNames()[m], subbasin, kSeverityError, kMessageList);
            ++errors;
        }
    // Values are checked only when no month is unset and no earlier errors were passed in. The
    // first invalid month stops the check and returns 1.
    if (errors == 0 && earlierErrors == 0)
        for (std::size_t m = 0; m < 12; ++m)
            if (used[m] && months[m].validate() != 0) {
                postMessage1(invalidFormat, subbasin, kSeverityError, kMessageList);
                return 1;
            }
    return errors;
}

int BaseflowMethod::copyParameters(const BaseflowMethod &other) {
    // When the types differ, nothing is copied and the other method's type is returned.
    if (other.type() != type())
        return other.type();
    copyParameterValues(other);
    return 0;
}

// Both setters pass changed() so that the owner is told whenever a value changes.
int BaseflowMethod::takeNumber(ParameterValue &parameter, const PrecisionNumber &number) {
    return setParameterNumber(parameter, number, [this] { changed(); });
}

int BaseflowMethod::takeText(ParameterValue &parameter, const std::string &text) {
    return setParameterText(parameter, text, [this] { changed(); });
}

// Returns 1 so that a caller can add the result straight into its error count.
int BaseflowMethod::postInvalid(const char *format) const {
    postMessage1(format, owner_->ownerName(), kSeverityError, kMessageList);
    return 1;
}

} // namespace tal
