// RatingTable: reading and storing the stage-discharge table and interpolating in it.
#include "tal/paireddata/RatingTable.h"

#include "libHydro/Interpolate.h"
#include "libHydro/UnitConversion.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/core/EndLine.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/PairedDataRecord.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tal {

namespace {

// Parameter codes handed to parameterLimit by convertNumbers to pick the unit kind for stages and
// for flows.
constexpr int kStageParameter = 50;
constexpr int kFlowParameter = 51;

// Equal only when both arrays have the same count and every element compares equal with ==; b is
// cast to non-const only so it can be read through the same count() and at() calls as a.
bool sameNumbers(PrecisionNumberArray &a, const PrecisionNumberArray &b) {
    auto &other = const_cast<PrecisionNumberArray &>(b);
    if (a.count() != other.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (!(a.at(i) == other.at(i)))
            return false;
    return true;
}

// Converts each defined number in place from unit system from to to, taking both value and
// decimals back from UnitValue; undefined numbers are skipped and keep their state.
void convertNumbers(PrecisionNumberArray &numbers, int parameterCode, int from, int to) {
    for (int i = 0; i < numbers.count(); ++i) {
        PrecisionNumber &number = numbers.at(i);
        if (!number.isDefined())
            continue;
        UnitValue value;
        value.setUnitKind(parameterLimit(parameterCode).unitKind);
        value.setUnitSystem(from);
        value.set(number.value(), number.decimals());
        value.setUnitSystem(to);
        number.set(value.value(), value.decimals());
    }
}

// The label is taken by value and upper-cased, so "cfs", "Cfs" and "CFS" all match anywhere in the
// text.
bool containsCfs(std::string label) {
    for (char &c : label)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return label.find("CFS") != std::string::npos;
}

// The record of the older storage: the table under the element's own name in the basin's run
// part F.
void pointAtOlderStorage(PairedDataRecord &record, const std::string &elementName) {
    record.setPartB(elementName);
    record.setPartC("STAGE-FLOW");
    record.setPartD(" ");
    record.setPartE(" ");
    record.setPartF(currentBasinName());
}

// Linear interpolation of one table at values; the library's error code.
int interpolateRating(const std::vector<double> &x, const std::vector<double> &y, int count,
                      const double *at, double *out) {
    // x gives the pair count and y is read for the same count, so callers must have checked that
    // both vectors have equal length.
    const std::int32_t pairs = static_cast<std::int32_t>(x.size());
    std::int32_t code = 0;
    // The shared message buffer is blanked before every call, so postLibraryError sees only this
    // call's text.
    std::memset(routineMessage, ' ', kRoutineMessageLength);
    hydro::InterpolateLinear({pairs, x.data(), y.data()}, count, at, out, code,
                             {routineMessage, static_cast<std::int32_t>(kRoutineMessageLength)});
    return code;
}

} // namespace

RatingTable::RatingTable(const std::string &elementName) : elementName_(elementName) {}

// readFromTable_ and tableRevision_ keep their defaults, so the copy never treats itself as read
// from a table until it reads or writes one.
RatingTable::RatingTable(const RatingTable &other)
    : elementName_(other.elementName_), flows_(other.flows_), stages_(other.stages_),
      modified_(other.modified_), inKst_(other.inKst_), unitSystem_(other.unitSystem_),
      metricFlows_(other.metricFlows_), metricStages_(other.metricStages_),
      haveMetric_(other.haveMetric_) {}

// ---- values ----

void RatingTable::dropMetricCopies() {
    // Clearing haveMetric_ makes the next flowFromStage or stageFromFlow rebuild the SI copies.
    haveMetric_ = false;
    metricFlows_.clear();
    metricStages_.clear();
}

void RatingTable::setFlows(const PrecisionNumberArray &flows) {
    // An unchanged array returns here, so the modified flag, KST flag and unit system stay as they
    // were.
    if (sameNumbers(flows_, flows))
        return;
    flows_ = flows;
    modified_ = 1;
    // New values are not yet stored anywhere, so the table no longer counts as being in KST until
    // write succeeds.
    inKst_ = 0;
    unitSystem_ = basinUnitSystem();
    dropMetricCopies();
}

void RatingTable::setStages(const PrecisionNumberArray &stages) {
    if (sameNumbers(stages_, stages))
        return;
    stages_ = stages;
    modified_ = 1;
    inKst_ = 0;
    unitSystem_ = basinUnitSystem();
    dropMetricCopies();
}

void RatingTable::setName(const std::string &name) {
    // Setting the same name again neither marks the table modified nor reads it.
    if (name == tableName_)
        return;
    tableName_ = name;
    modified_ = 1;
    // Values typed before the name of a table yet to be made are stored under that name at
    // the next write; reading would only fail and report it.
    if (!findCurrentStageFlowTable(name) && (flows_.count() > 0 || stages_.count() > 0))
        return;
    // Otherwise the values in hand are replaced by the named table's, or by the older storage when
    // no such table exists.
    read();
}

void RatingTable::setInKst(int flag) {
    inKst_ = flag;
    // Reads only when the flag becomes 1 and no values are held, so values being edited are never
    // overwritten.
    if (flag == 1 && flows_.count() == 0 && stages_.count() == 0)
        read();
}

int RatingTable::getFlows(PrecisionNumberArray &flows) {
    // Reads when nothing is held or the named table has moved to a new revision, then converts the
    // held values to the basin's system before copying them out; a failed read leaves the count at
    // 0.
    if (flows_.count() == 0 || tableChangedSinceRead())
        read();
    if (unitSystem_ != basinUnitSystem())
        convertUnits(basinUnitSystem());
    flows = flows_;
    return flows.count();
}

int RatingTable::getStages(PrecisionNumberArray &stages) {
    if (stages_.count() == 0 || tableChangedSinceRead())
        read();
    if (unitSystem_ != basinUnitSystem())
        convertUnits(basinUnitSystem());
    stages = stages_;
    return stages.count();
}

void RatingTable::convertUnits(int unitSystem) {
    // Values of no known unit system are left unconverted.
    if (unitSystem == unitSystem_ || unitSystem_ == kUnitSystemNone)
        return;
    convertNumbers(flows_, kFlowParameter, unitSystem_, unitSystem);
    convertNumbers(stages_, kStageParameter, unitSystem_, unitSystem);
    unitSystem_ = unitSystem;
}

bool RatingTable::tableChangedSinceRead() const {
    // Values edited here and not yet stored are the newer ones.
    if (!readFromTable_ || modified_)
        return false;
    const PairedDataTable *table = findCurrentStageFlowTable(tableName_);
    // A name that no longer finds a table counts as unchanged, so no read is triggered.
    return table && table->revision() != tableRevision_;
}

// ---- storage ----

int RatingTable::read() {
    dropMetricCopies();
    readFromTable_ = false;
    if (PairedDataTable *table = findCurrentStageFlowTable(tableName_)) {
        // Read aside: a table without values leaves the ones in hand alone.
        PrecisionNumberArray stages, flows;
        // The table's x column is stages and its y column flows; a count below 1 keeps the values
        // in hand, yet the read still counts as done at this revision below.
        if (table->readTable(stages, flows) >= 1) {
            stages_ = stages;
            flows_ = flows;
            // A count of 1 or more implies the table has a paired-data record, so this pointer is
            // not null here.
            unitSystem_ = table->pairedDataRecord()->unitSystem();
        }
        readFromTable_ = true;
        tableRevision_ = table->revision();
        modified_ = 0;
        return 0;
    }
    // No table under the name, including an empty name, falls back to the older storage; only its
    // success clears the modified flag.
    const int result = readOlderStorage();
    if (result == 0)
        modified_ = 0;
    return result;
}

int RatingTable::readOlderStorage() {
    PairedDataRecord record;
    pointAtOlderStorage(record, elementName_);
    PrecisionNumberArray stages, flows;
    // On failure the error is posted and the values in hand are untouched.
    if (record.retrieveCurves(stages, flows) < 1) {
        postMessage1("Cannot read stage-discharge table for %s", elementName_, kSeverityError,
                     kMessageList);
        return -1;
    }
    stages_ = stages;
    flows_ = flows;
    // The y units decide the system: any "CFS" in them means English, anything else metric.
    unitSystem_ = containsCfs(record.yUnits()) ? kUnitSystemEnglish : kUnitSystemMetric;
    // The table moves into a stage-flow table of the project, named after the element and
    // the basin, so that the next basin file records that name.
    tableName_ = elementName_ + "(" + currentBasinName() + ")";
    // When no table can be found or added the name is cleared, so write stores again to the older
    // record, and the read still reports success.
    PairedDataTable *table = findOrAddCurrentTable(tableName_, kStageFlowTable);
    if (!table) {
        tableName_.clear();
        return 0;
    }
    table->setXYUnits(record.xUnits(), record.yUnits());
    // The result of this store is not checked; the revision is taken after it so the copy just
    // written does not look like an outside change.
    table->writePairedData(stages_, flows_);
    readFromTable_ = true;
    tableRevision_ = table->revision();
    return 0;
}

int RatingTable::write() {
    // Nothing to store: returns 0 without touching the KST or modified flags.
    if (flows_.count() == 0 && stages_.count() == 0)
        return 0;
    // Any unit system other than English is labelled in metric units.
    const bool english = unitSystem_ == kUnitSystemEnglish;
    const std::string xUnits = english ? "FEET" : "METERS";
    const std::string yUnits = english ? "CFS" : "M3/S";
    int result = 0;
    if (!tableName_.empty()) {
        PairedDataTable *table = findOrAddCurrentTable(tableName_, kStageFlowTable);
        // Stays -1 when the named table can be neither found nor added.
        result = -1;
        if (table) {
            table->setXYUnits(xUnits, yUnits);
            result = table->writePairedData(stages_, flows_);
            readFromTable_ = true;
            tableRevision_ = table->revision();
        }
    } else {
        PairedDataRecord record;
        pointAtOlderStorage(record, elementName_);
        record.setXUnits(xUnits);
        record.setYUnits(yUnits);
        record.setXType("UNT");
        record.setYType("UNT");
        result = record.storeCurves(stages_, flows_, 1);
    }
    // A store that did not happen must not be reported as one.
    if (result < 0) {
        postMessage1("Cannot write stage-discharge data for %s", elementName_, kSeverityError,
                     kMessageList);
        return result;
    }
    inKst_ = 1;
    modified_ = 0;
    return 0;
}

void RatingTable::print(std::ostream &os) {
    // The table is stored first; a failed store posts its message but the lines are printed
    // anyway, with the KST line reflecting the earlier flag.
    write();
    if (!tableName_.empty()) {
        os << "     Rating Table Name: " << tableName_;
        endLine(os);
    }
    if (inKst_ == 1) {
        os << "     Rating Table in KST: Yes";
        endLine(os);
    }
}

// ---- look-ups ----

int RatingTable::stagesFromFlows(int count, const double *flows, double *stages) {
    // A read error is returned as it is; an empty table not in KST and not changed skips reading.
    if ((stages_.count() == 0 && inKst_) || tableChangedSinceRead()) {
        const int result = read();
        if (result != 0)
            return result;
    }
    // No stages: returns 0 and leaves the output array unwritten.
    if (stages_.count() == 0)
        return 0;
    if (stages_.count() != flows_.count()) {
        postMessage1("Invalid number of values in stage-discharge table for %s", elementName_,
                     kSeverityError, kMessageList);
        return -1;
    }
    // Converts the held values in place, so unitSystem_ and later getFlows results change as well.
    if (unitSystem_ != basinUnitSystem())
        convertUnits(basinUnitSystem());
    // Flows are the x column here, so each input flow yields the interpolated stage.
    const std::vector<double> x = numberValues(flows_), y = numberValues(stages_);
    const int code = interpolateRating(x, y, count, flows, stages);
    // A nonzero library code fails the call only when postLibraryError returns nonzero; otherwise
    // the output stands and 0 is returned.
    if (code != 0 &&
        postLibraryError("Error in interpolating stages for %s", elementName_, routineMessage,
                         code) != 0)
        return -1;
    return 0;
}

bool RatingTable::ensureMetricCopies() {
    // A changed table forces a reread and a rebuild; otherwise existing copies are reused as they
    // are.
    if (tableChangedSinceRead()) {
        if (read() != 0)
            return false;
    } else if (haveMetric_) {
        return true;
    }
    if (stages_.count() == 0 && inKst_ && read() != 0)
        return false;
    if (stages_.count() == 0 || stages_.count() != flows_.count())
        return false;
    metricStages_ = numberValues(stages_);
    metricFlows_ = numberValues(flows_);
    // Only English values are converted, flows as FT3 to M3 and stages as FEET to M; any other
    // system is copied unchanged.
    if (unitSystem_ == kUnitSystemEnglish) {
        const std::int32_t n = static_cast<std::int32_t>(metricStages_.size());
        hydro::englishToMetric(metricFlows_.data(), n, hydro::units::FT3, hydro::units::M3);
        hydro::englishToMetric(metricStages_.data(), n, hydro::units::FEET, hydro::units::M);
    }
    haveMetric_ = true;
    return true;
}

double RatingTable::flowFromStage(double stage) {
    if (!ensureMetricCopies())
        return kMissingValue;
    // A stage below the first stage of the table gives the first flow instead of asking the
    // library.
    if (stage < metricStages_.front())
        return metricFlows_.front();
    double flow = kMissingValue;
    const int code = interpolateRating(metricStages_, metricFlows_, 1, &stage, &flow);
    if (code != 0 &&
        postLibraryError("Error in interpolating flow from stage for %s", elementName_,
                         routineMessage, code) != 0)
        return kMissingValue;
    return flow;
}

double RatingTable::stageFromFlow(double flow) {
    if (!ensureMetricCopies())
        return kMissingValue;
    double stage = kMissingValue;
    // Unlike flowFromStage there is no check before the library call, so its result stands for
    // every flow.
    const int code = interpolateRating(metricFlows_, metricStages_, 1, &flow, &stage);
    if (code != 0 &&
        postLibraryError("Error in interpolating stage from flow for %s", elementName_,
                         routineMessage, code) != 0)
        return kMissingValue;
    return stage;
}

} // namespace tal
