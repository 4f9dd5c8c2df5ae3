// The Frequency Based Hypothetical method: its settings, checks, compute and block.
#include "tal/met/FrequencyStorm.h"

#include "libHydro/DesignStorm.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/EndLine.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/UnitValue.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipManager.h"

#include <cstring>

namespace tal {

// The twelve standard durations run from 5 minutes to 14400 minutes (ten days), and
// durationPosition numbers them from 1 in this order.
const int kStandardDurations[kStandardDurationCount] = {5,   15,   60,   120,  180,  360,
                                                        720, 1440, 2880, 5760, 10080, 14400};

namespace {

constexpr double kNoaaAreaLimitKm2 = 1036.0;

// Returns the 1-based position of an exact standard duration, or 0 when the minutes are not one of
// them; for example 120 gives 4 and 90 gives 0.
int durationPosition(int minutes) {
    for (int i = 0; i < kStandardDurationCount; ++i)
        if (kStandardDurations[i] == minutes)
            return i + 1;
    return 0;
}

} // namespace

FrequencyStormSubbasin::FrequencyStormSubbasin(const std::string &name)
    : PrecipSubbasin(name), area_(kAreaParameter, kMetModelKind) {}

// The copy keeps the subbasin's name and its stored area.
std::unique_ptr<PrecipSubbasin> FrequencyStormSubbasin::clone() const {
    return std::make_unique<FrequencyStormSubbasin>(*this);
}

FrequencyStormMethod::FrequencyStormMethod(PrecipManager *owner)
    : PrecipMethod(owner), size_(kAreaParameter, kMetModelKind) {}

// Each setting and the depth table are copied, and the copy is attached to the given owner rather
// than to the source's owner.
FrequencyStormMethod::FrequencyStormMethod(const FrequencyStormMethod &other,
                                           PrecipManager *owner)
    : PrecipMethod(other, owner), frequency_(other.frequency_), size_(other.size_),
      duration_(other.duration_), annual_(other.annual_), interval_(other.interval_),
      peak_(other.peak_), depths_(other.depths_) {}

std::unique_ptr<PrecipMethod> FrequencyStormMethod::clone(PrecipManager *owner) const {
    return std::make_unique<FrequencyStormMethod>(*this, owner);
}

// ---- settings ----

int FrequencyStormMethod::setExceedenceFrequency(double percent) {
    // The value is stored even when it is not positive, and -1 only reports that. Below 1 percent
    // it prints with one decimal, so 0.2 shows as 0.2 rather than 0.
    frequency_ = percent;
    if (frequency_.isDefined())
        frequency_.setDecimals(percent < 1.0 ? 1 : 0);
    changed();
    return percent > 0.0 ? 0 : -1;
}

int FrequencyStormMethod::setExceedenceFrequency(const std::string &text) {
    const int result = frequency_.setText(text);
    if (frequency_.isDefined())
        frequency_.setDecimals(frequency_.value() < 1.0 ? 1 : 0);
    changed();
    return result;
}

int FrequencyStormMethod::setStormSize(const std::string &text) {
    const int result = size_.setTextValidated(text);
    changed();
    return result;
}

void FrequencyStormMethod::setConvertToAnnualSeries(int flag) {
    annual_ = flag;
    changed();
}

// A standard duration sizes the depth table to its position, so 1440 minutes gives eight entries
// and longer tables are cut. Any other positive duration leaves the table as it is.
int FrequencyStormMethod::setTotalDuration(int minutes) {
    duration_ = minutes;
    if (const int k = durationPosition(minutes))
        depths_.resize(k, 0);
    changed();
    return minutes > 0 ? 0 : -1;
}

int FrequencyStormMethod::setTimeInterval(int minutes) {
    interval_ = minutes;
    changed();
    return minutes > 0 ? 0 : -1;
}

int FrequencyStormMethod::setPercentBeforePeak(int percent) {
    peak_ = percent;
    changed();
    return percent > 0 ? 0 : -1;
}

int FrequencyStormMethod::setDepths(const PrecisionNumberArray &depths) {
    // Trailing entries that are not positive are dropped, but at least one is kept; {1.0, 2.0, 0,
    // 0} becomes {1.0, 2.0}.
    PrecisionNumberArray table = depths;
    if (table.count() == 0)
        return -1;
    int last = table.count();
    while (last > 1 && !(table.at(last - 1).value() > 0.0))
        --last;
    table.resize(last, 0);
    depths_ = table;
    changed();
    // The table is already stored and marked changed before this check, so a -2 result still
    // leaves the new depths in place.
    for (int i = 1; i < depths_.count(); ++i)
        if (depths_.at(i).value() < depths_.at(i - 1).value()) {
            postMessage1("Depths are not ascending in depth-duration table for %s",
                         depths_.at(i).text(), kSeverityError, kMessageList);
            return -2;
        }
    return 0;
}

int FrequencyStormMethod::depths(PrecisionNumberArray &out) const {
    out = depths_;
    return out.count();
}

void FrequencyStormMethod::setSubbasins(const std::vector<Element *> &subbasins) {
    if (!owner_)
        return;
    // All precip subbasins are released first. Only plain and gridded subbasin elements then copy
    // their area, in the met unit system, into a matching frequency subbasin.
    owner_->releaseAllPrecipSubbasins();
    for (Element *element : subbasins) {
        if (element->kind() != kElementSubbasin && element->kind() != kElementGriddedSubbasin)
            continue;
        auto *precip =
            dynamic_cast<FrequencyStormSubbasin *>(owner_->meteorologySubbasin(element->name()));
        auto *hydro = dynamic_cast<HydrologicElement *>(element);
        if (precip && hydro)
            precip->area().assignNumber(hydro->area().valueIn(metUnitSystem()));
    }
}

void FrequencyStormMethod::setUnitSystem(int unitSystem) {
    size_.setUnitSystem(unitSystem);
    // Each depth is read as a number in the current met unit system and then converted to the new
    // one. This happens before the base class is given the new system.
    for (int i = 0; i < depths_.count(); ++i) {
        ParameterValue depth(kPrecipDepthParameter, kMetModelKind);
        depth.setUnitSystem(metUnitSystem());
        depth.assignNumber(depths_.at(i));
        depth.setUnitSystem(unitSystem);
        depths_.at(i) = PrecisionNumber(depth);
    }
    PrecipMethod::setUnitSystem(unitSystem);
}

// ---- subbasins ----

PrecipSubbasin *FrequencyStormMethod::addPrecipSubbasin(const std::string &name) {
    // A duplicate name is reported at notice level through the owner.
    return addThroughOwner(name, "Name already used for precip subbasin %s", kMessageNotice);
}

std::unique_ptr<PrecipSubbasin> FrequencyStormMethod::createPrecipSubbasin(MeteorologySubbasin &entry) {
    return std::make_unique<FrequencyStormSubbasin>(entry.name());
}

// ---- checks and compute ----

int FrequencyStormMethod::validate(const PrecipSubbasinList &) {
    int errors = 0;
    auto fail = [&](const std::string &text) {
        postMessage(text, kSeverityError, kMessageList);
        ++errors;
    };
    if (!frequency_.isDefined())
        fail("No exceedence frequency defined");
    if (depths_.count() == 0) {
        fail("Depth-duration table is not defined");
    } else {
        // Entries the duration added but nobody filled are missing depths, not small ones.
        int given = 0;
        // Only the leading defined depths count as given. The ascending check stops at the first
        // undefined entry.
        while (given < depths_.count() && depths_.at(given).isDefined())
            ++given;
        for (int i = 1; i < given; ++i)
            if (depths_.at(i).value() < depths_.at(i - 1).value()) {
                postMessage2("Depth does not increase with duration in depth-duration table: "
                             "%s, %s",
                             depths_.at(i - 1).text(), depths_.at(i).text(), kSeverityError,
                             kMessageList);
                ++errors;
            }
        // For a standard duration, every depth up to its position is required; 360 minutes
        // (position 6) needs six given depths.
        const int k = durationPosition(duration_);
        if (k > 0 && given < k)
            fail("Depth is not specified for storm duration in depth-duration table");
    }
    // A zero or undefined size is not checked, because compute then fits the storm to each
    // subbasin's own area.
    if (size_.isDefined() && size_.value() != 0.0 && size_.validate() > 0)
        fail("Invalid storm size");
    if (interval_ == INT_MIN)
        fail("No time interval defined");
    if (peak_ < 0 || peak_ > 100)
        fail("Invalid value for position of peak rainfall.");
    // The result is the number of problems found, so 0 means the method can be computed.
    return errors;
}

int FrequencyStormMethod::hyetograph(double areaKm2, int n, std::vector<double> &values,
                                     const std::string &what, const std::string &subbasin) {
    const RunWindow run = currentRunWindow();
    const double f = frequency_.value();
    // With the annual-series option the return period is 100 divided by the percent, truncated; 1
    // percent gives 100 and 0.2 gives 500. Without the option, 0 is passed.
    const std::int32_t returnPeriod = annual_ && f > 0.0 ? static_cast<std::int32_t>(100.0 / f) : 0;
    std::vector<double> depths;
    for (int i = 0; i < depths_.count(); ++i)
        depths.push_back(depths_.at(i).value());
    // Trailing non-positive depths are dropped unless all are, in which case the whole table goes
    // to the library.
    std::size_t passed = depths.size();
    while (passed > 0 && !(depths[passed - 1] > 0.0))
        --passed;
    if (passed == 0)
        passed = depths.size();
    depths.resize(passed);
    // English depths are in inches, and the library is given millimetres.
    if (metUnitSystem() == kUnitSystemEnglish)
        for (double &d : depths)
            d *= kMillimetresPerInch;
    values.assign(static_cast<std::size_t>(n), 0.0);
    std::int32_t computed = 0, code = 0;
    // The message buffer is blanked so that only the library's own text is posted on error.
    std::memset(routineMessage, ' ', kRoutineMessageLength);
    hydro::FreqBasedHypStorm1({.interval = run.interval,
                               .returnPeriod = returnPeriod,
                               .area = areaKm2,
                               .depthCount = static_cast<std::int32_t>(depths.size()),
                               .depths = depths.data(),
                               .peakPercent = peak_,
                               .arraySize = n,
                               .precipitation = values.data()},
                              computed, code,
                              {routineMessage, static_cast<std::int32_t>(kRoutineMessageLength)});
    // A nonzero code stops the compute only when postLibraryError reports it as an error.
    if (code != 0 && postLibraryError(what, subbasin, routineMessage, code) != 0)
        return -1;
    // Values up to the library's computed count are scaled by ratio_, and the rest of the n slots
    // are zeroed.
    for (int i = 0; i < n; ++i) {
        double &v = values[static_cast<std::size_t>(i)];
        v = i < computed ? v * ratio_ : 0.0;
    }
    return 0;
}

int FrequencyStormMethod::compute(const PrecipSubbasinList &list) {
    // An already computed method returns -1 without recomputing; changed() sets the flag again.
    if (!computeDirty_)
        return -1;
    const double f = frequency_.value();
    if (f > 0.0 && f < 1.0)
        postMessage("NOAA criteria do not support storms with less than 1% exceedence frequency.",
                    kSeverityWarning, kMessageList);
    const double sizeKm2 = size_.isDefined() ? size_.metricValue().value() : 0.0;
    // 1036 km2 is the 400 square miles of the message (400 × 2.59).
    if (sizeKm2 > kNoaaAreaLimitKm2)
        postMessage("NOAA criteria do not support storms with area greater than 400 sq.mi.",
                    kSeverityWarning, kMessageList);
    int n = TimeSeriesRecord::defaultTimeCount();
    // When the default series length is not positive, 500 values are used.
    if (n < 1)
        n = 500;
    const int runInterval = currentRunWindow().interval;
    if (interval_ != INT_MIN && runInterval < interval_)
        postMessage("Control specifications time interval is less than duration of\n     maximum "
                    "intensity; precipitation data will be interpolated.",
                    kSeverityWarning, kMessageList);
    else if (interval_ != INT_MIN && runInterval > interval_)
        postMessage("Control specifications time interval is greater than duration of\n     "
                    "maximum intensity; precipitation data will be accumulated.",
                    kSeverityWarning, kMessageList);
    std::vector<double> values;
    // A positive storm size gives one hyetograph shared by all subbasins. Otherwise each subbasin
    // gets its own hyetograph for its own area, or for 0 when that area is undefined.
    if (sizeKm2 > 0.0) {
        if (hyetograph(sizeKm2, n, values,
                       "Error in computing frequency based hypothetical precipitation", "") != 0)
            return -1;
        for (PrecipSubbasin *p : list) {
            const int result = p->setPrecipitation(values.data(), n);
            if (result != 0)
                return result;
        }
    } else {
        postMessage("Storm area is not set for Frequency-Based Hypothetical Storm.\n    Storm "
                    "will be adjusted to each subbasin area.",
                    kSeverityNote, kMessageList);
        for (PrecipSubbasin *p : list) {
            auto *sub = dynamic_cast<FrequencyStormSubbasin *>(p);
            const double area = sub && sub->area().isDefined() ? sub->area().metricValue().value()
                                                               : 0.0;
            if (hyetograph(area, n, values,
                           "Error in computing frequency based hypothetical precipitation for "
                           "subbasin %s",
                           p->name()) != 0)
                return -1;
            const int result = p->setPrecipitation(values.data(), n);
            if (result != 0)
                return result;
        }
    }
    // The dirty flag clears only after every subbasin has stored its precipitation, so any failure
    // leaves the method to be computed again.
    computeDirty_ = 0;
    return 0;
}

void FrequencyStormMethod::print(std::ostream &out) {
    endLine(out);
    out << "Method Parameters: Frequency Based Hypothetical";
    endLine(out);
    // A frequency that is not positive is left out of the block.
    if (frequency_.value() > 0.0) {
        out << "     Exceedence Frequency: " << frequency_;
        endLine(out);
    }
    out << "     Single Hypothetical Storm Size: Yes";
    endLine(out);
    out << "     Convert to Annual Series:" << (annual_ ? " Yes" : " No");
    endLine(out);
    out << "     Storm Size: " << size_;
    endLine(out);
    out << "     Total Duration: " << duration_;
    endLine(out);
    out << "     Time Interval: " << interval_;
    endLine(out);
    out << "     Percent of Duration Before Peak Rainfall: " << peak_;
    endLine(out);
    for (int i = 0; i < depths_.count(); ++i) {
        out << "     Depth: " << depths_.at(i);
        endLine(out);
    }
    out << "End:";
    endLine(out);
    // Writing the block counts as saving, so the modified flag clears.
    modified_ = 0;
}

} // namespace tal
