/*
 * Splits an element's inflow into a diverted part and a remaining part. For each ordinate, the
 * diverted flow is looked up in an inflow-diversion table and then capped by an optional maximum
 * flow and an optional total volume. The diverted series goes to the outflow record of an owned
 * DiversionBranch, and the rest goes to the diversion's own outflow record. The branch sends
 * inflow-record setup and run windows back to its owner, and the diversion copies its name and
 * compute flags onto the branch. The table is read on first need, either from a named paired-data
 * table or from a record named after the element, and is written back by write() once edited. The
 * diverted volume starts at zero or at a saved state in prepareCompute, and divertBlock adds to it
 * across the blocks of compute().
 */
#include "tal/basin/Diversion.h"

#include "libHydro/Interpolate.h"
#include "libHydro/UnitConversion.h"
#include "platform/text/Text.h"
#include "tal/basin/ElementResults.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/PairedDataRecord.h"
#include "tal/core/SeriesNames.h"
#include "tal/paireddata/PairedDataManager.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tal {

namespace {

// kDivertedPartC labels both the branch's diverted series and the paired-data record. readState
// matches kStateLabel without its leading spaces, because it skips whitespace first.
const char *const kDivertedPartC = "FLOW-DIVERSION";
const char *const kStateLabel = "  Diverted Volume:";

// Pathname of the fallback table record: element name, diverted part C, blank D and E, and the
// current basin name as part F. readTable reads through it and write stores through it.
PairedDataRecord diversionRecord(const std::string &name) {
    PairedDataRecord record;
    record.setPartB(name);
    record.setPartC(kDivertedPartC);
    record.setPartD(" ");
    record.setPartE(" ");
    record.setPartF(currentBasinName());
    return record;
}

} // namespace

// ---- branch ----

DiversionBranch::DiversionBranch(Diversion *owner, const std::string &name, double canvasX,
                                 double canvasY, double fromCanvasX, double fromCanvasY)
    : InflowElement(name, canvasX, canvasY, fromCanvasX, fromCanvasY), owner_(owner) {}

// The copy is bound to the new owner, so its forwarding reaches the copy, not the source
// diversion.
DiversionBranch::DiversionBranch(const DiversionBranch &other, Diversion *owner)
    : InflowElement(other), owner_(owner) {}

int DiversionBranch::kind() const {
    return kElementDiversionBranch;
}

// The branch has no inflow record setup of its own, so the owner sets up both. Without an owner
// nothing happens.
void DiversionBranch::initInflowRecord() {
    if (owner_)
        owner_->initInflowRecord();
}

void DiversionBranch::setRunWindow(const DateTime &start, const DateTime &end,
                                   const std::string &runName) {
    if (owner_)
        owner_->setRunWindow(start, end, runName);
}

// ---- diversion ----

Diversion::Diversion(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
                     double fromCanvasY)
    : InflowElement(name, canvasX, canvasY, fromCanvasX, fromCanvasY),
      maxVolume_(47, kBasinModelKind), maxFlow_(41, kBasinModelKind) {
    // The branch must exist before initInflowRecord runs, since that call labels the branch's
    // outflow record and skips it while branch_ is null.
    branch_ = std::make_unique<DiversionBranch>(this, name + "(br)", canvasX, canvasY, fromCanvasX,
                                                fromCanvasY);
    Diversion::initInflowRecord();
}

// tableEdited_ is set to 1 whenever the source has table rows, so the copy's first write stores
// its own table.
Diversion::Diversion(const Diversion &other)
    : InflowElement(other), tableInflows_(other.tableInflows_),
      tableDiverted_(other.tableDiverted_), tableEdited_(other.tableInflows_.count() > 0 ? 1 : 0),
      tableStored_(other.tableStored_), tableUnitSystem_(other.tableUnitSystem_),
      maxVolume_(other.maxVolume_), maxFlow_(other.maxFlow_), basinName_(other.basinName_) {
    branch_ = std::make_unique<DiversionBranch>(*other.branch_, this);
    Diversion::initInflowRecord();
}

Diversion::~Diversion() = default;

int Diversion::kind() const {
    return kElementDiversion;
}

// The branch follows with the "(br)" suffix. name() is read after the base call, so the branch
// takes whatever name the base kept.
int Diversion::setName(const std::string &newName) {
    const int result = InflowElement::setName(newName);
    if (branch_)
        branch_->setName(name() + "(br)");
    return result;
}

// This method and the two after it keep the branch's flags equal to the diversion's, because only
// the diversion's compute produces the branch's flow.
void Diversion::setComputeDirty(int flag) {
    InflowElement::setComputeDirty(flag);
    if (branch_)
        branch_->setComputeDirty(flag);
}

void Diversion::setComputed(int flag) {
    InflowElement::setComputed(flag);
    if (branch_)
        branch_->setComputed(flag);
}

void Diversion::clearComputedFlag() {
    InflowElement::clearComputedFlag();
    if (branch_)
        branch_->clearComputedFlag();
}

void Diversion::markChanged() {
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
}

// The arrays are compared by their number texts. An unchanged table returns 0 without marking. A
// new table is taken to be in the basin's current units and is marked edited, so write() stores
// it. Always returns 0.
int Diversion::setDiversionTable(const PrecisionNumberArray &inflows,
                                 const PrecisionNumberArray &diverted) {
    if (sameNumberTexts(tableInflows_, inflows) && sameNumberTexts(tableDiverted_, diverted))
        return 0;
    markChanged();
    tableInflows_ = inflows;
    tableDiverted_ = diverted;
    tableUnitSystem_ = basinUnitSystem();
    tableEdited_ = 1;
    return 0;
}

// Reads the table on first use and converts it to the basin's units before copying it out. Returns
// the row count, which is 0 when nothing could be read.
int Diversion::getDiversionTable(PrecisionNumberArray &inflows, PrecisionNumberArray &diverted) {
    if (tableInflows_.count() == 0)
        readTable();
    convertTable(basinUnitSystem());
    inflows = tableInflows_;
    diverted = tableDiverted_;
    return tableInflows_.count();
}

// Same text returns 0 with no notice. Otherwise the element is marked, the value is validated, and
// every DiversionObserver among the observers hears of it. The validation result is returned.
int Diversion::setMaximumVolume(const std::string &text) {
    if (maxVolume_.text() == text)
        return 0;
    markChanged();
    const int result = maxVolume_.setTextValidated(text);
    notifyGen([&](GenElementObserver &o) {
        if (auto *d = dynamic_cast<DiversionObserver *>(&o))
            d->maxVolumeChanged(maxVolume_);
    });
    return result;
}

int Diversion::setMaximumFlow(const std::string &text) {
    if (maxFlow_.text() == text)
        return 0;
    markChanged();
    const int result = maxFlow_.setTextValidated(text);
    notifyGen([&](GenElementObserver &o) {
        if (auto *d = dynamic_cast<DiversionObserver *>(&o))
            d->maxFlowChanged(maxFlow_);
    });
    return result;
}

// The new table is read at once. A name with no project table behind it falls back to the
// element's record.
int Diversion::setTableName(const std::string &name) {
    if (name == tableName_)
        return 0;
    markChanged();
    tableName_ = name;
    readTable();
    notifyGen([&](GenElementObserver &o) {
        if (auto *d = dynamic_cast<DiversionObserver *>(&o))
            d->maxFlowChanged(maxFlow_);
    });
    return 0;
}

// A project table of that name comes first. Its units count as English when the x units contain
// "CFS" in any case, and as metric otherwise.
int Diversion::readTable() {
    if (PairedDataTable *table = findCurrentInflowDiversionTable(tableName_)) {
        table->readTable(tableInflows_, tableDiverted_);
        tableUnitSystem_ = plat::text::containsNoCase(table->xUnits(), "CFS") ? kUnitSystemEnglish
                                                                              : kUnitSystemMetric;
        tableEdited_ = 0;
        return 0;
    }
    // Fallback to the element's record. Fewer than one curve posts an error and returns -1,
    // leaving the table as it was.
    PairedDataRecord record = diversionRecord(name());
    PrecisionNumberArray x;
    PrecisionNumberArray y;
    if (record.retrieveCurves(x, y) < 1) {
        postMessage1("Cannot read inflow-diversion table for %s", name(), kSeverityError,
                     kMessageList);
        return -1;
    }
    tableInflows_ = x;
    tableDiverted_ = y;
    tableUnitSystem_ =
        plat::text::containsNoCase(record.xUnits(), "CFS") ? kUnitSystemEnglish : kUnitSystemMetric;
    // The record's table is registered in the project as "element(basin)", so later reads find it
    // by name. If no manager or table can be had, the name is cleared, and write() then stores
    // back to the record.
    tableName_ = name() + "(" + currentBasinName() + ")";
    PairedDataManager *manager = currentPairedDataManager();
    PairedDataTable *named = nullptr;
    if (manager) {
        named = manager->getTable(tableName_, kInflowDiversionTable);
        if (!named)
            named = manager->addTable(tableName_, kInflowDiversionTable);
    }
    if (named) {
        named->setXYUnits(record.xUnits(), record.yUnits());
        named->writePairedData(tableInflows_, tableDiverted_);
    } else {
        tableName_.clear();
    }
    tableEdited_ = 0;
    return 0;
}

// Does nothing when the table is empty, its unit system is 0, or it is already in the target
// system. Each number passes through a ParameterValue set to the old system and then switched to
// the new, which does the conversion and picks the decimals.
void Diversion::convertTable(int system) {
    if (tableInflows_.count() == 0 || tableUnitSystem_ == 0 || tableUnitSystem_ == system)
        return;
    for (PrecisionNumberArray *a : {&tableInflows_, &tableDiverted_}) {
        for (int i = 0; i < a->count(); ++i) {
            ParameterValue v(41, kBasinModelKind);
            v.UnitValue::setUnitSystem(tableUnitSystem_);
            v.assignNumber(a->at(i));
            v.setUnitSystem(system);
            a->at(i) = PrecisionNumber(v.storedValue(), v.decimals());
        }
    }
    tableUnitSystem_ = system;
}

// Collects every error instead of stopping at the first. Undefined maxima are allowed. Returns the
// error count, so 0 means valid.
int Diversion::validate() {
    int errors = 0;
    auto error = [&](const char *format) {
        postMessage1(format, name(), kSeverityError, kMessageList);
        ++errors;
    };
    if (maxVolume_.isDefined() && maxVolume_.validate() != 0)
        error("Invalid maximum diversion volume for %s");
    if (maxFlow_.isDefined() && maxFlow_.validate() != 0)
        error("Invalid maximum diversion flow for %s");
    if (tableInflows_.count() == 0)
        readTable();
    if (tableInflows_.count() == 0) {
        error("No diversion table set for diversion %s");
        return errors;
    }
    // Both columns must never decrease from row to row; equal neighbours pass.
    bool ascending = true;
    for (int i = 1; i < tableInflows_.count(); ++i)
        if (tableInflows_.at(i).value() < tableInflows_.at(i - 1).value() ||
            tableDiverted_.at(i).value() < tableDiverted_.at(i - 1).value())
            ascending = false;
    if (!ascending)
        error("Diversion table is not ascending for %s");
    // Each row whose diverted flow exceeds its inflow posts its own error.
    for (int i = 0; i < tableInflows_.count() && i < tableDiverted_.count(); ++i) {
        if (tableDiverted_.at(i).value() > tableInflows_.at(i).value()) {
            postMessage2("Diversion flow %s exceeds inflow in diversion table for element%s",
                         tableDiverted_.at(i).text(), name(), kSeverityError, kMessageList);
            ++errors;
        }
    }
    return errors;
}

// Only a saved volume of zero or more, as readState stores it, is resumed. Either way the first
// ordinate is left uncounted again and the volume note may be posted once more. Always returns 0.
int Diversion::prepareCompute(int &startFromState) {
    // A run that starts from a saved state goes on with the volume diverted before it, so a
    // split run reaches the maximum volume exactly where the whole run does.
    if (startFromState && savedVolume_ >= 0.0) {
        divertedVolume_ = savedVolume_;
        countFirstOrdinate_ = 0;
    } else {
        divertedVolume_ = 0.0;
        countFirstOrdinate_ = 0;
    }
    volumeNoted_ = 0;
    return 0;
}

void Diversion::writeState(std::ostream &out) {
    HydrologicElement::writeState(out);
    out << kStateLabel << "  " << divertedVolume_ << '\n';
}

// Skips whitespace and reads one line. A missing line, a line without the label, or a negative or
// unreadable volume leaves savedVolume_ as it was. Always returns 0.
int Diversion::readState(std::istream &in) {
    std::string line;
    if (!std::getline(in >> std::ws, line))
        return 0;
    const std::string label = "Diverted Volume:";
    if (line.compare(0, label.size(), label) != 0)
        return 0;
    std::istringstream rest(line.substr(label.size()));
    double v = -1.0;
    if (rest >> v && v >= 0.0)
        savedVolume_ = v;
    return 0;
}

// flow, tableIn and tableOut are metric. The diverted flow is interpolated from the table,
// negatives become 0, and the result is capped by the maximum flow and then by the volume.
// Example: a 60-minute interval (3600 s), 10000 diverted so far, qd 5 and maxVolume 20000 give
// 28000 > 20000, so qd becomes 10000/3600 ≈ 2.78, the volume is full, and later ordinates get 0.
int Diversion::divertBlock(std::vector<double> &flow, std::vector<double> &diverted,
                           std::vector<double> &remaining, int interval, double maxVolume,
                           std::vector<double> &tableIn, std::vector<double> &tableOut) {
    const int32_t pairs = static_cast<int32_t>(std::min(tableIn.size(), tableOut.size()));
    const int32_t n = static_cast<int32_t>(flow.size());
    diverted.assign(flow.size(), 0.0);
    remaining.assign(flow.size(), 0.0);
    int32_t code = 0;
    char message[kRoutineMessageLength] = {};
    hydro::InterpolateLinear({pairs, tableIn.data(), tableOut.data()}, n, flow.data(),
                             diverted.data(), code,
                             {message, static_cast<int32_t>(kRoutineMessageLength)});
    // A nonzero library code is reported. Only a negative answer from postLibraryError stops the
    // block.
    if (code != 0 && postLibraryError("Error in interpolating from Diversion Table for %s", name(),
                                      message, code) < 0)
        return -1;
    // -1 stands for no maximum flow. The metric value matches the metric inflow.
    const double maxFlow = maxFlow_.isDefined() ? maxFlow_.metricValue().value() : -1.0;
    const double seconds = interval * 60.0;
    for (std::size_t i = 0; i < flow.size(); ++i) {
        double qd = std::max(diverted[i], 0.0);
        if (maxFlow >= 0.0 && maxFlow < qd)
            qd = maxFlow;
        // The volume is tallied in both branches, with or without a limit, so writeState always
        // has a current total.
        if (maxVolume > 0.0) {
            // Each ordinate stands for the interval that ends at it; the first ordinate of the
            // run ends no interval of the run.
            if (!countFirstOrdinate_) {
                countFirstOrdinate_ = 1;
            } else if (divertedVolume_ + qd * seconds > maxVolume) {
                qd = std::max((maxVolume - divertedVolume_) / seconds, 0.0);
                divertedVolume_ = maxVolume;
                if (!volumeNoted_) {
                    postMessage1("Reached maximum diversion volume for %s", name(), kSeverityNote,
                                 kMessageLog);
                    volumeNoted_ = 1;
                }
            } else {
                divertedVolume_ += qd * seconds;
            }
        } else {
            if (!countFirstOrdinate_)
                countFirstOrdinate_ = 1;
            else
                divertedVolume_ += qd * seconds;
        }
        diverted[i] = qd;
        remaining[i] = flow[i] - qd;
    }
    return 0;
}

// A base result of 1 with the element not compute-dirty means the results still hold, so compute
// finishes as done without dividing again. A negative base result is returned as it is.
int Diversion::compute() {
    const int inflow = InflowElement::compute();
    if (inflow < 0)
        return inflow;
    if (inflow == 1 && isComputeDirty() == 0) {
        computeFinished(1);
        return 1;
    }
    computeStarting();
    if (tableInflows_.count() == 0) {
        const int read = readTable();
        if (read != 0) {
            computeFinished(0);
            return read;
        }
    }
    TimeSeriesRecord &divertedRecord = branch_->outflowRecord();
    divertedRecord.setPartB(name());
    divertedRecord.setPartC(kDivertedPartC);
    divertedRecord.setUnitSystem(basinUnitSystem());
    divertedRecord.timesChanged();
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
    outflowRecord_.setUnitSystem(basinUnitSystem());
    outflowRecord_.timesChanged();

    const int interval = inflowRecord_.interval();
    // -1 means no volume limit, because divertBlock applies the limit only when it is above 0.
    const double maxVolume =
        maxVolume_.isDefined() ? maxVolume_.metricValue().value() * 1000.0 : -1.0;
    std::vector<double> tableIn = numberValues(tableInflows_);
    std::vector<double> tableOut = numberValues(tableDiverted_);
    // The table is brought to metric because the inflow is retrieved in metric.
    if (tableUnitSystem_ == kUnitSystemEnglish) {
        hydro::englishToMetric(tableIn.data(), static_cast<int32_t>(tableIn.size()),
                               hydro::units::FT3, hydro::units::M3);
        hydro::englishToMetric(tableOut.data(), static_cast<int32_t>(tableOut.size()),
                               hydro::units::FT3, hydro::units::M3);
    }
    // Restarts block reading at the window start. The loop ends when retrieve returns 0.
    inflowRecord_.resetWindow();
    std::vector<double> flow;
    std::vector<double> diverted;
    std::vector<double> remaining;
    for (;;) {
        const double *values = nullptr;
        const int n = inflowRecord_.retrieve(values, kUnitSystemMetric);
        if (n == 0)
            break;
        // A negative count, or values that are null, is a failure. The count is returned when
        // negative, and -1 otherwise.
        if (n < 0 || !values) {
            postMessage2("Cannot retrieve flow data for %s\n     Data set name: %s", name(),
                         inflowRecord_.pathname(), kSeverityError, kMessageList);
            computeFinished(0);
            return n < 0 ? n : -1;
        }
        flow.assign(values, values + n);
        if (divertBlock(flow, diverted, remaining, interval, maxVolume, tableIn, tableOut) < 0) {
            computeFinished(0);
            return -1;
        }
        // Results go back to the basin's units before they are stored.
        if (basinUnitSystem() != kUnitSystemMetric) {
            hydro::metricToEnglish(diverted.data(), n, hydro::units::M3, hydro::units::FT3);
            hydro::metricToEnglish(remaining.data(), n, hydro::units::M3, hydro::units::FT3);
        }
        // The remaining flow is stored only after the diverted flow has been stored.
        int stored = divertedRecord.store(diverted.data(), n, 1);
        if (stored >= 0)
            stored = outflowRecord_.store(remaining.data(), n, 1);
        if (stored < 0) {
            computeFinished(0);
            return stored;
        }
    }
    // The branch is marked clean and computed only after every block is stored.
    freeSummingBuffer();
    branch_->setComputeDirty(0);
    branch_->setComputed(1);
    return finishCompute(0);
}

// With reload 1, the labels are refreshed (only when the record changed) and the times are reset,
// and reload is set to 0 so later calls skip this. A result below -2 posts a message but is still
// returned.
int Diversion::getDivertedFlow(int &reload, const double *&values) {
    TimeSeriesRecord &record = branch_->outflowRecord();
    if (reload == 1) {
        if (record.isChanged()) {
            record.setPartB(name());
            record.setPartC(kDivertedPartC);
        }
        record.timesChanged();
        reload = 0;
    }
    const int result = record.retrieve(values, 0);
    if (result < -2)
        postMessage2("Cannot retrieve diversion flow data for %s\n     Data set name: %s", name(),
                     record.pathname(), kSeverityError, kMessageList);
    return result;
}

// The table is reset first, so an element that is not computed gives an empty table and -1. The
// stage columns are filled only when the stage record yields rows.
int Diversion::getSeriesTable(DiversionSeriesTable &table) {
    table = DiversionSeriesTable();
    if (!isComputed())
        return -1;
    InflowHydrographData data;
    const int result = getHydrographData(*this, data);
    if (result < 0)
        return result;
    table.rows = data.count;
    table.times = data.times;
    table.inflow = data.inflow;
    table.outflow = data.outflow;
    storedSeriesColumn(&branch_->outflowRecord(), 0, 5, 0, table.diverted);
    table.observed = data.observed;
    if (data.observed) {
        const int decimals = table.outflow.maxDecimals();
        table.observedValues = data.observedValues;
        table.residuals = data.residualValues;
        table.observedValues.setDecimals(decimals);
        table.residuals.setDecimals(decimals);
    }
    if (TimeSeriesRecord *stage = stageRecord())
        if (storedSeriesColumn(stage, 0, 0, 2, table.stageValues) > 0)
            table.stage = 1;
    return 0;
}

// The three summaries run in order, and a failure stops the ones after it. The summary is filled
// from all three regardless, and the reload flag is cleared.
int Diversion::getFlowSummary(DiversionFlowSummary &summary) {
    FlowSummary inflow;
    FlowSummary diverted;
    FlowSummary outflow;
    int result = summarizeRecord(*this, &inflowRecord_, inflow);
    if (result == 0)
        result = summarizeRecord(*this, &branch_->outflowRecord(), diverted);
    if (result == 0)
        result = summarizeRecord(*this, &outflowRecord_, outflow);
    summary.peakInflow = inflow.peak;
    summary.timeOfPeakInflow = inflow.timeOfPeak;
    summary.inflowVolume = inflow.volume;
    summary.inflowDepth = inflow.depth;
    summary.peakDiverted = diverted.peak;
    summary.timeOfPeakDiverted = diverted.timeOfPeak;
    summary.divertedVolume = diverted.volume;
    summary.divertedDepth = diverted.depth;
    summary.peakOutflow = outflow.peak;
    summary.timeOfPeakOutflow = outflow.timeOfPeak;
    summary.outflowVolume = outflow.volume;
    summary.outflowDepth = outflow.depth;
    summary.stageAtPeak = outflow.peakStage;
    setReloadResults(0);
    return result;
}

TimeSeriesRecord *Diversion::divertedFlowRecord() {
    return &branch_->outflowRecord();
}

// An edited, non-empty table is stored to its named project table, or to the record when it has no
// name. Success marks it stored and clears the edit. Failure posts a notice and leaves the edit,
// so the next write tries again. The model-dirty flag is cleared in every case.
void Diversion::write(std::ostream &out) {
    HydrologicElement::write(out);
    if (HydrologicElement *receiver = diversionReceiver())
        out << "     Divert to: " << receiver->name() << '\n';
    if (maxVolume_.isDefined())
        out << "     Maximum Diversion Volume: " << maxVolume_.text() << '\n';
    if (maxFlow_.isDefined())
        out << "     Maximum Diversion Flow: " << maxFlow_.text() << '\n';
    if (tableInflows_.count() > 0 && tableEdited_) {
        bool stored = false;
        if (!tableName_.empty()) {
            PairedDataManager *manager = currentPairedDataManager();
            PairedDataTable *table =
                manager ? manager->getTable(tableName_, kInflowDiversionTable) : nullptr;
            if (!table && manager)
                table = manager->addTable(tableName_, kInflowDiversionTable);
            if (table) {
                const char *units = tableUnitSystem_ == kUnitSystemEnglish ? "CFS" : "M3/S";
                table->setXYUnits(units, units);
                stored = table->writePairedData(tableInflows_, tableDiverted_) >= 0;
            }
        } else {
            // Unit system 0 is unknown, so the basin's is taken.
            if (tableUnitSystem_ == 0)
                tableUnitSystem_ = basinUnitSystem();
            PairedDataRecord record = diversionRecord(name());
            const char *units = tableUnitSystem_ == kUnitSystemEnglish ? "CFS" : "M3/S";
            record.setXUnits(units);
            record.setYUnits(units);
            record.setXType("UNT");
            record.setYType("UNT");
            stored = record.storeCurves(tableInflows_, tableDiverted_, 1) >= 0;
        }
        if (stored) {
            tableStored_ = 1;
            tableEdited_ = 0;
        } else {
            postMessage1("Cannot store diversion table for %s", name(), kSeverityError,
                         kMessageNotice);
        }
    }
    if (!tableName_.empty())
        out << "     Inflow Diversion Table Name: " << tableName_ << '\n';
    if (tableStored_)
        out << "     Diversion Table in KST: Yes" << '\n';
    setModelDirty(0);
}

std::unique_ptr<ElementObserver> Diversion::createObserver() {
    return std::make_unique<DiversionObserver>(this);
}

// The table is marked edited so that the next write stores it again, under the new basin name.
void Diversion::basinNameChanged(const std::string &basinName) {
    basinName_ = basinName;
    if (tableInflows_.count() == 0)
        readTable();
    tableEdited_ = 1;
}

// The maxima and the table are converted before the base class takes the new system.
void Diversion::setUnitSystem(int unitSystem) {
    maxVolume_.setUnitSystem(unitSystem);
    maxFlow_.setUnitSystem(unitSystem);
    convertTable(unitSystem);
    HydrologicElement::setUnitSystem(unitSystem);
}

// The base sets up the inflow record first. branch_ is checked because the constructor calls this
// before the branch could be missing.
void Diversion::initInflowRecord() {
    InflowElement::initInflowRecord();
    if (branch_) {
        branch_->outflowRecord().setPartB(name());
        branch_->outflowRecord().setPartC(kDivertedPartC);
    }
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
}

// Both output records get the run name as part F. The qualified call then applies the window to
// them.
void Diversion::setRunWindow(const DateTime &start, const DateTime &end,
                             const std::string &runName) {
    InflowElement::setRunWindow(start, end, runName);
    TimeSeriesRecord &d = branch_->outflowRecord();
    d.setPartB(name());
    d.setPartC(kDivertedPartC);
    d.setPartF(runName);
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
    outflowRecord_.setPartF(runName);
    Diversion::setTimeWindow(start, end);
}

// resetWindow restarts each output record's block position at the new start.
void Diversion::setTimeWindow(const DateTime &start, const DateTime &end) {
    InflowElement::setTimeWindow(start, end);
    for (TimeSeriesRecord *r : {&branch_->outflowRecord(), &outflowRecord_}) {
        r->setStartTime(start);
        r->setEndTime(end);
        r->resetWindow();
    }
}

// Any other kind is ignored with 0. The maxima and the table flags are copied, but the table rows
// are not.
int Diversion::copyFrom(HydrologicElement &other) {
    if (other.kind() != kElementDiversion)
        return 0;
    copyHydrologicValues(other);
    auto &d = static_cast<Diversion &>(other);
    tableEdited_ = d.tableEdited_;
    maxVolume_.copyFrom(d.maxVolume_);
    maxFlow_.copyFrom(d.maxFlow_);
    tableStored_ = d.tableStored_;
    return 0;
}

} // namespace tal
