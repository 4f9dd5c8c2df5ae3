// User-specified unit graph: the table, the volume check, resampling and the English units.
#include "tal/methods/SpecifiedUHTransform.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/Interpolate.h"
#include "libHydro/UnitConversion.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/TsPatternRecord.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/UnitGraphSupport.h"
#include "tal/paireddata/PairedDataManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tal {

namespace {

// Turns a value per inch of depth into one per millimetre: one inch is 25.4 mm, so this is 1/25.4.
constexpr double kPerInchToPerMm = 0.03937007874015748;

// Cubic feet per second per inch into cubic metres per second per millimetre.
double englishOrdinateFactor() {
    // Cubic-feet-to-cubic-metres for the flow times 1/25.4 for the depth; for example, 100 cfs per
    // inch becomes 100 × that volume factor / 25.4 m3/s per mm.
    return hydro::englishToMetricFactor(hydro::units::FT3, hydro::units::M3) * kPerInchToPerMm;
}

} // namespace

SpecifiedUHTransform::SpecifiedUHTransform(MethodOwner &owner) : TransformMethod(owner) {}

// The base copy constructor takes only the owner, so the copy has the given ordinates but no
// computed ordinates or carry-over until initialise.
SpecifiedUHTransform::SpecifiedUHTransform(const SpecifiedUHTransform &other, MethodOwner &owner)
    : TransformMethod(other, owner), name_(other.name_), interval_(other.interval_),
      given_(other.given_), ordinateSystem_(other.ordinateSystem_), inKst_(other.inKst_) {}

std::unique_ptr<TransformMethod> SpecifiedUHTransform::clone(MethodOwner &owner) const {
    return std::make_unique<SpecifiedUHTransform>(*this, owner);
}

void SpecifiedUHTransform::setUnitSystem(int unitSystem) {
    // Nothing is done with no ordinates, an unknown ordinate system (0), or when they are already
    // in the target system.
    if (given_.count() <= 0 || ordinateSystem_ == 0 || ordinateSystem_ == unitSystem)
        return;
    // Flow and depth both change: an ordinate per inch is 25.4 times one per millimetre, so
    // converting the flow alone would leave English depths under a metric label.
    const double factor = unitSystem == kUnitSystemMetric ? englishOrdinateFactor()
                                                          : 1.0 / englishOrdinateFactor();
    for (int i = 0; i < given_.count(); ++i) {
        PrecisionNumber &q = given_.at(i);
        // Undefined ordinates stay undefined, and each defined one keeps its number of decimals.
        if (q.isDefined())
            q.set(q.value() * factor, q.decimals());
    }
    ordinateSystem_ = unitSystem;
}

int SpecifiedUHTransform::readUnitHydrograph() {
    const std::string subbasin = owner_->ownerName();
    // A table of the current name wins; its pattern record, when present, also sets the interval
    // and the ordinate unit system.
    if (PairedDataTable *table = findCurrentUnitHydrograph(name_)) {
        PrecisionNumberArray values;
        table->readOrdinates(values);
        given_ = values;
        if (TsPatternRecord *record = table->patternRecord()) {
            interval_ = record->interval();
            ordinateSystem_ = record->unitSystem();
        }
        return 0;
    }
    // With no such table, ordinates are looked for in the subbasin's own "FLOW-UNIT GRAPH" record
    // of the current basin, only when inKst_ is 1 and an interval is known.
    if (inKst_ == 1 && interval_ > 0) {
        TsPatternRecord record;
        record.setPartB(subbasin);
        record.setPartC("FLOW-UNIT GRAPH");
        record.setInterval(interval_);
        record.setPartF(currentBasinName());
        PrecisionNumberArray values;
        if (record.readNumbers(values) > 0) {
            given_ = values;
            ordinateSystem_ = record.unitSystem();
            // A table named after the subbasin and basin with every space removed, for example
            // "Sub 1(Basin A)" → "Sub1(BasinA)", now holds them, and the name is recorded so later
            // reads take the table path.
            std::string name = subbasin + "(" + currentBasinName() + ")";
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            PairedDataManager *manager = currentPairedDataManager();
            PairedDataTable *table =
                manager ? manager->addTable(name, kUnitHydrographTable) : nullptr;
            if (!table) {
                // If no table can be made the ordinates are still used for this run, but the name
                // is cleared and 0 is still returned.
                name_.clear();
            } else {
                name_ = name;
                table->setUnits(record.dataBlock().unitsLabel);
                table->writeOrdinates(interval_, values);
                changed();
            }
            return 0;
        }
    }
    // On failure given_ keeps whatever it held before.
    postMessage1("Cannot read unit hyrdrograph for %s", subbasin, kSeverityError, kMessageList);
    return -1;
}

int SpecifiedUHTransform::validate() {
    // The read's result is not used: an empty given_ is reported below instead.
    readUnitHydrograph();
    const std::string subbasin = owner_->ownerName();
    int errors = 0;
    if (given_.count() <= 0) {
        postMessage1("No unit hydrograph for subbasin %s", subbasin, kSeverityError,
                     kMessageList);
        errors = 1;
    } else {
        double sum = 0.0;
        for (double q : numberValues(given_))
            if (q != kMissingValue)
                sum += q;
        // Missing ordinates are skipped; the sum times the interval in seconds is the runoff
        // volume per mm of depth, in cubic metres once English ordinates are converted.
        double volume = interval_ * 60.0 * sum;
        if (ordinateSystem_ == kUnitSystemEnglish)
            volume *= englishOrdinateFactor();
        // One millimetre over one square kilometre is 1000 m3; the floor of 1.0 keeps a zero or
        // tiny area from dividing by zero.
        double unit = owner_->ownerAreaKm2() * 1000.0;
        if (unit < 1.0)
            unit = 1.0;
        const double d = (1.0 - volume / unit) * 100.0;
        // Only a mismatch over 2% is reported, as a warning that does not add to errors; for
        // example, 10 km² gives 10000 m3, and 60-minute ordinates summing to 2.7 give 9720 m3, a
        // 2.8% difference.
        if (std::fabs(d) > 2.0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", d);
            postMessage2("Unit hydrograph volume does not match subbasin unit volume for %s"
                         ".  \n     Percent Difference: %s",
                         subbasin, std::string(text), kSeverityWarning, kMessageList);
        }
    }
    // A bad interval is counted separately, so a missing graph with a bad interval returns 2.
    if (interval_ <= 0) {
        postMessage1("Invalid unit hydrograph time interval for subbasin %s", subbasin,
                     kSeverityError, kMessageList);
        ++errors;
    }
    return errors;
}

std::vector<double> SpecifiedUHTransform::resample(const std::vector<double> &q, int du,
                                                   int dt) {
    const int n = static_cast<int>(q.size());
    // Any empty or non-positive input gives an empty result, which initialise treats as failure.
    if (n <= 0 || du <= 0 || dt <= 0)
        return {};
    // Cumulative volume at i du; at the end (n du) the curve holds its last running sum, so
    // nothing beyond the n ordinates is read.
    std::vector<double> t(static_cast<std::size_t>(n) + 1), s(t.size());
    double running = 0.0;
    // s[i] holds the sum of q[0..i] times du, placed at time i·du, so s is never decreasing for
    // non-negative ordinates.
    for (int i = 0; i < n; ++i) {
        running += q[static_cast<std::size_t>(i)] * du;
        t[static_cast<std::size_t>(i)] = static_cast<double>(i) * du;
        s[static_cast<std::size_t>(i)] = running;
    }
    t[static_cast<std::size_t>(n)] = static_cast<double>(n) * du;
    s[static_cast<std::size_t>(n)] = running;
    const int32_t points = n + 1;
    std::vector<double> slopes(t.size(), 0.0);
    int32_t code = 0;
    hydro::MessageBuffer message;
    // The spline needs at least three points (two ordinates); with one ordinate the curve is the
    // straight line between its two points.
    const bool spline = points >= 3;
    if (spline)
        hydro::AkimaCoefficients(points, t.data(), s.data(), slopes.data(), code, message);
    const double total = t.back();
    // The number of output steps rounds down, so a tail shorter than dt is dropped; for example,
    // total 20 with dt 6 gives m = 3 and times 0, 6, 12, 18.
    const int m = static_cast<int>(total / dt);
    std::vector<double> curve(static_cast<std::size_t>(m) + 1);
    double previous = s[0];
    for (int k = 0; k <= m; ++k) {
        const double time = static_cast<double>(k) * dt;
        double value = previous;
        if (time <= total) {
            if (spline) {
                hydro::AkimaInterpolate(points, t.data(), s.data(), slopes.data(), time, value,
                                        code, message);
            } else {
                value = s[0] + (s[1] - s[0]) * time / total;
            }
        }
        curve[static_cast<std::size_t>(k)] = value;
        previous = value;
    }
    std::vector<double> out(static_cast<std::size_t>(m) + 1, 0.0);
    // Each output is the rise of the cumulative curve over one dt divided by dt; for example, q =
    // {1, 2}, du 10, dt 5 gives s = {10, 30, 30} at 0, 10, 20, and out[1] + out[2] = (30 − 10) / 5
    // = 4 while out[3] + out[4] = 0.
    for (int k = 1; k <= m; ++k)
        out[static_cast<std::size_t>(k)] =
            (curve[static_cast<std::size_t>(k)] - curve[static_cast<std::size_t>(k) - 1]) / dt;
    return out;
}

int SpecifiedUHTransform::initialise(int &startFromState) {
    readUnitHydrograph();
    // The base ordinates are cleared before the checks, so a failed initialise leaves no ordinates
    // from an earlier run for compute to use.
    clearOrdinates();
    if (given_.count() <= 0)
        return -1;
    const int dt = runIntervalMinutes();
    std::vector<double> u = numberValues(given_);
    // Resampling comes before unit conversion; both steps are linear in the ordinates, so the
    // order does not change the result.
    if (dt != interval_)
        u = resample(u, interval_, dt);
    // Only this working copy is converted to m3/s per mm; given_ stays in its own system.
    if (ordinateSystem_ == kUnitSystemEnglish) {
        hydro::englishToMetric(u.data(), static_cast<int32_t>(u.size()), hydro::units::FT3,
                               hydro::units::M3);
        for (double &v : u)
            v *= kPerInchToPerMm;
    }
    if (u.empty())
        return -1;
    TransformMethod::setOrdinates(std::move(u));
    // The carry-over is sized to the new ordinates here, and startFromState chooses whether the
    // saved state fills it.
    return initCarryOver(startFromState);
}

int SpecifiedUHTransform::copyParameters(const TransformMethod &other) {
    // A different method type copies nothing and returns that type's code.
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const SpecifiedUHTransform &>(other);
    interval_ = source.interval_;
    ordinateSystem_ = source.ordinateSystem_;
    inKst_ = source.inKst_;
    // The ordinates are not copied; readUnitHydrograph later takes them from the table of the
    // copied name.
    name_ = source.name_;
    return 0;
}

int SpecifiedUHTransform::setUnitHydrographName(const std::string &name) {
    // A name differing only in letter case keeps the old spelling and does not mark the owner
    // changed.
    if (!plat::text::equalsNoCase(name, name_)) {
        name_ = name;
        changed();
    }
    return 0;
}

int SpecifiedUHTransform::setOrdinates(const PrecisionNumberArray &ordinates,
                                       int intervalMinutes) {
    given_ = ordinates;
    interval_ = intervalMinutes;
    // The ordinates are taken to be in the basin's unit system at the time of the call.
    ordinateSystem_ = basinUnitSystem();
    changed();
    return 0;
}

int SpecifiedUHTransform::getOrdinates(PrecisionNumberArray &ordinates, int &intervalMinutes) {
    // Re-reading first means the caller sees the table's current ordinates, not a stale copy.
    readUnitHydrograph();
    ordinates = given_;
    intervalMinutes = interval_;
    return given_.count();
}

int SpecifiedUHTransform::setIntervalText(const std::string &text) {
    // Text that is not a number gives 0, which validate reports as an invalid interval; the owner
    // is not marked changed.
    interval_ = std::atoi(text.c_str());
    return 0;
}

void SpecifiedUHTransform::writeParameters(std::ostream &os) {
    TransformMethod::writeParameters(os);
    // Only the name is written; the interval and the in-record flag are read back but not written
    // by this method.
    if (!name_.empty())
        os << "     Unit Hydrograph Name: " << name_ << "\n";
}

void SpecifiedUHTransform::readKeys(KeywordList &lines) {
    readMethodKeys(lines, [this](const KeywordLine &line) {
        if (line.key == "unithydrographname") {
            setUnitHydrographName(line.value);
        } else if (line.key == "unithydrographtimeinterval") {
            setIntervalText(line.value);
        } else if (line.key == "unithydrographinkst") {
            std::string value = line.value;
            for (char &c : value)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Any value containing "yes", in any letter case, sets the flag; everything else
            // clears it.
            setInKst(value.find("yes") != std::string::npos ? 1 : 0);
        } else {
            // Returning false leaves the line to readMethodKeys.
            return false;
        }
        return true;
    });
}

} // namespace tal
