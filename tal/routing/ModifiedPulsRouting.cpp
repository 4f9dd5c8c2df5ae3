// Modified Puls reach routing by the library's storage-indication routine.
#include "tal/routing/ModifiedPulsRouting.h"

#include "libHydro/Routing.h"
#include "libHydro/UnitConversion.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tal {

namespace {

constexpr int kRoutedFlowCode = 41; // m3/s or cfs
constexpr int kStorageCode = 49; // 1000 m3 or acre-feet

// An item inside the column's count (the arrays have no const access of their own).
const PrecisionNumber &item(const PrecisionNumberArray &column, int i) {
    return const_cast<PrecisionNumberArray &>(column).at(i);
}

// Equal only with the same count and each item equal. The setters use it to treat a repeated table
// as no change.
bool sameColumn(const PrecisionNumberArray &a, const PrecisionNumberArray &b) {
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (!(item(a, i) == item(b, i)))
            return false;
    return true;
}

// Every item from one unit system into the other by the factor of its parameter's unit kind.
void convertColumn(PrecisionNumberArray &column, int parameterCode, int from, int to) {
    // English to metric multiplies by the unit kind's factor, and every other pair of systems
    // divides. Undefined items are skipped, so gaps in a column stay gaps.
    const double factor = unitKindFactor(parameterLimit(parameterCode).unitKind);
    for (int i = 0; i < column.count(); ++i) {
        PrecisionNumber &item = column.at(i);
        if (!item.isDefined())
            continue;
        const double v = item.value();
        item.set(from == kUnitSystemEnglish && to == kUnitSystemMetric ? v * factor : v / factor,
                 item.decimals());
    }
}

} // namespace

// A copy that holds table rows is marked edited, so writing the clone stores the table through its
// own owner.
ModifiedPulsRouting::ModifiedPulsRouting(const ModifiedPulsRouting &other, RoutingHost *owner)
    : RoutingMethod(other, owner), subreaches_(other.subreaches_),
      initialFlow_(other.initialFlow_), initialEqualsInflow_(other.initialEqualsInflow_),
      tableCount_(other.tableCount_), storages_(other.storages_), outflows_(other.outflows_),
      tableEdited_(other.tableCount_ > 0 ? 1 : other.tableEdited_),
      tableInStorageFile_(other.tableInStorageFile_), tableUnitSystem_(other.tableUnitSystem_),
      state_(other.state_), saved_(other.saved_), startFromInflow_(other.startFromInflow_) {}

// A table that was never loaded is read first, then marked edited so the next write stores it
// again.
void ModifiedPulsRouting::basinRenamed(const std::string &) {
    if (tableCount_ == 0)
        readTable();
    tableEdited_ = 1;
    changed();
}

void ModifiedPulsRouting::setUnitSystem(int unitSystem) {
    initialFlow_.setUnitSystem(unitSystem);
    convertTable(unitSystem);
}

void ModifiedPulsRouting::convertTable(int unitSystem) {
    // No conversion is done when there is no table, when its unit system is unknown (0) or when it
    // already matches. Otherwise both columns convert and the table's system is updated.
    if (tableCount_ == 0 || tableUnitSystem_ == 0 || unitSystem == tableUnitSystem_)
        return;
    convertColumn(outflows_, kRoutedFlowCode, tableUnitSystem_, unitSystem);
    convertColumn(storages_, kStorageCode, tableUnitSystem_, unitSystem);
    tableUnitSystem_ = unitSystem;
}

int ModifiedPulsRouting::readTable() {
    StorageOutflowTable table;
    // Without an owner, or when the lookup finds no rows, the current columns and counts stay as
    // they were and -1 is returned.
    const int count = owner() ? owner()->findStorageOutflowTable(tableName_, table) : -1;
    if (count < 1) {
        postError("Cannot read storage-outflow table for %s");
        return -1;
    }
    storages_ = table.storages;
    outflows_ = table.outflows;
    // The shorter column sets the row count, so an unmatched tail in either column is ignored by
    // routing and validation.
    tableCount_ = std::min(storages_.count(), outflows_.count());
    tableUnitSystem_ = table.unitSystem;
    tableName_ = table.name;
    tableEdited_ = 0;
    return 0;
}

// Refused only when both columns are empty. A table with no unit system takes the basin's before
// storing. Success clears the edited flag and records that the table lives in the storage file.
int ModifiedPulsRouting::storeTable() {
    if (storages_.count() == 0 && outflows_.count() == 0)
        return -1;
    if (tableUnitSystem_ == 0)
        tableUnitSystem_ = basinUnitSystem();
    StorageOutflowTable table{tableName_, storages_, outflows_, tableUnitSystem_};
    if (!owner() || owner()->storeStorageOutflowTable(tableName_, table) != 0) {
        postMessage1("Cannot store storage-outflow table for %s", ownerName(), kSeverityError,
                     kMessageNotice);
        return -1;
    }
    tableEdited_ = 0;
    tableInStorageFile_ = 1;
    return 0;
}

// Returns the number of errors posted. A table is loaded first if none is held.
int ModifiedPulsRouting::validate() {
    int errors = 0;
    // Unset and out-of-range subreach counts get separate messages. The allowed range is 1 to
    // kMaxSubreaches.
    if (subreaches_ == kSubreachesUnset)
        errors += postError("The number of subreaches is not set for reach %s");
    else if (subreaches_ > kMaxSubreaches || subreaches_ <= 0)
        errors += postError("Invalid number of subreaches for reach %s");
    if (initialEqualsInflow_ == 0) {
        errors += validateParameter(initialFlow_, "No initial inflow set for reach %s",
                                    "Invalid initial inflow for reach %s");
    }
    if (tableCount_ == 0)
        readTable();
    if (tableCount_ == 0) {
        errors += postError("No routing table specifed for reach %s");
    } else {
        // Equal neighbours pass. The first falling storage or outflow posts one error and ends the
        // scan.
        for (int i = 1; i < tableCount_; ++i) {
            if (item(storages_, i).value() < item(storages_, i - 1).value() ||
                item(outflows_, i).value() < item(outflows_, i - 1).value()) {
                errors += postError("Routing table is not ascending for reach %s");
                break;
            }
        }
    }
    return errors;
}

// Storages are returned in m3 and outflows in m3/s. English columns go through the library's
// acre-feet and cubic-feet conversions. Any other system is taken as metric, so only storage is
// scaled from 1000 m3. For example, 2.5 becomes 2500.
void ModifiedPulsRouting::metricTable(std::vector<double> &storages,
                                      std::vector<double> &outflows) const {
    storages.resize(static_cast<std::size_t>(tableCount_));
    outflows.resize(static_cast<std::size_t>(tableCount_));
    for (int i = 0; i < tableCount_; ++i) {
        storages[static_cast<std::size_t>(i)] = item(storages_, i).value();
        outflows[static_cast<std::size_t>(i)] = item(outflows_, i).value();
    }
    if (tableUnitSystem_ == kUnitSystemEnglish) {
        hydro::englishToMetric(storages.data(), tableCount_, hydro::units::AC_FT, hydro::units::M3);
        hydro::englishToMetric(outflows.data(), tableCount_, hydro::units::FT3, hydro::units::M3);
    } else {
        for (double &s : storages)
            s *= 1000.0;
    }
}

// state_ always ends with one flow per subreach; a negative count gives none.
int ModifiedPulsRouting::prepare(int &startFromState) {
    state_.assign(static_cast<std::size_t>(std::max(subreaches_, 0)), 0.0);
    // A loaded state is used only when asked for, and only if it has exactly one flow per
    // subreach. Otherwise it is refused with a message giving both sizes.
    if (startFromState == 1 && !saved_.empty()) {
        if (saved_.size() != state_.size())
            return refuseSavedState("it holds " + std::to_string(saved_.size()) +
                                    " subreach flows for " + std::to_string(subreaches_) +
                                    " subreaches");
        state_ = saved_;
        startFromInflow_ = 0;
        return 0;
    }
    // Here the definedness of the initial flow decides, not initialEqualsInflow_. With no flow,
    // routing fills the subreaches from the first inflow.
    if (!initialFlow_.isDefined()) {
        startFromInflow_ = 1;
        return 0;
    }
    // The initial flow and the table are compared in m3/s, whatever units each was given in.
    const double initial = initialFlow_.metricValue().value();
    if (tableCount_ == 0)
        readTable();
    if (tableCount_ > 0) {
        std::vector<double> storages, outflows;
        metricTable(storages, outflows);
        // The initial flow must lie within the table's outflow range. With outflows running 0 to
        // 500 m3/s, 600 is refused. With no table the check is skipped.
        if (outflows.front() > initial || outflows.back() < initial) {
            postError("Invalid initial condition for reach %s");
            return -1;
        }
    }
    std::fill(state_.begin(), state_.end(), initial);
    startFromInflow_ = 0;
    return 0;
}

// Needs a table and a positive subreach count; a count of zero or less returns -1 without a
// message.
int ModifiedPulsRouting::beginRoute() {
    if (tableCount_ == 0)
        readTable();
    if (tableCount_ == 0) {
        postError("No storage outflow table given for reach %s");
        return -1;
    }
    if (subreaches_ <= 0)
        return -1;
    // If subreaches changed after prepare, the prepared state no longer fits. It is rebuilt and
    // filled from the first inflow.
    if (static_cast<int>(state_.size()) != subreaches_) { // subreaches changed since prepare
        state_.assign(static_cast<std::size_t>(subreaches_), 0.0);
        startFromInflow_ = 1;
    }
    // The metric table is cached here, once per run, for every routeFromState call.
    metricTable(metricStorages_, metricOutflows_);
    return 0;
}

int ModifiedPulsRouting::routeFromState(const double *inflow, int count, double *outflow) {
    // On the first block of an equal-inflow start, every subreach starts at the first inflow.
    if (startFromInflow_ == 1) {
        std::fill(state_.begin(), state_.end(), inflow[0]);
        startFromInflow_ = 0;
    }
    std::vector<double> final(state_.size());
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::RoutePulsChannel({tableCount_, metricStorages_.data(), metricOutflows_.data()},
                            {intervalMinutes(), subreaches_, state_.data(), final.data(), count,
                             inflow, outflow},
                            code, message.field());
    // A library code aborts only when postLibraryError returns nonzero. Otherwise the final
    // subreach flows are kept.
    if (code != 0 &&
        postLibraryError("Error in routing for %s", ownerName(), message.str(), code) != 0)
        return -1;
    // The final subreach flows become the start of the next block and what saveState writes.
    state_ = final;
    return 0;
}

// The table is copied only when the source's table was edited. Otherwise this method keeps the
// table it reads by name. tableName_ is not copied.
void ModifiedPulsRouting::copyFrom(const RoutingMethod &other) {
    if (other.kind() != kind())
        return;
    const auto &o = static_cast<const ModifiedPulsRouting &>(other);
    initialFlow_ = o.initialFlow_;
    initialEqualsInflow_ = o.initialEqualsInflow_;
    subreaches_ = o.subreaches_;
    tableEdited_ = o.tableEdited_;
    tableInStorageFile_ = o.tableInStorageFile_;
    if (o.tableEdited_) {
        storages_ = o.storages_;
        outflows_ = o.outflows_;
        tableCount_ = o.tableCount_;
        tableUnitSystem_ = o.tableUnitSystem_;
    }
}

// Text that is not a number gives 0, which validate reports as invalid.
int ModifiedPulsRouting::setSubreaches(const std::string &text) {
    return setSubreaches(std::atoi(text.c_str()));
}

// A negative count is still stored and marked changed, but the call returns -1.
int ModifiedPulsRouting::setSubreaches(int subreaches) {
    if (subreaches == subreaches_)
        return 0;
    subreaches_ = subreaches;
    changed();
    return subreaches < 0 ? -1 : 0;
}

// Unchanged text returns before the equal-inflow flag is touched.
int ModifiedPulsRouting::setInitialFlow(const std::string &text) {
    if (initialFlow_.equalsText(text))
        return 0;
    initialEqualsInflow_ = 0;
    return setParameterText(initialFlow_, text);
}

int ModifiedPulsRouting::setInitialFlow(const PrecisionNumber &number) {
    if (static_cast<const PrecisionNumber &>(initialFlow_) == number)
        return 0;
    initialEqualsInflow_ = 0;
    return setParameterNumber(initialFlow_, number);
}

void ModifiedPulsRouting::setInitialOutflowEqualsInflow(int flag) {
    if (flag == initialEqualsInflow_)
        return;
    initialEqualsInflow_ = flag;
    changed();
}

// Names are compared without regard to case. A new name reloads the table, which replaces any
// edited rows.
void ModifiedPulsRouting::setTableName(const std::string &name) {
    auto lower = [](std::string s) {
        for (auto &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    if (lower(name) == lower(tableName_))
        return;
    tableName_ = name;
    readTable();
    changed();
}

// The row count comes from the storages column alone. The new rows are taken to be in the basin's
// unit system and are marked edited for the next write.
int ModifiedPulsRouting::setStorageOutflowTable(const PrecisionNumberArray &storages,
                                                const PrecisionNumberArray &outflows) {
    if (sameColumn(storages, storages_) && sameColumn(outflows, outflows_))
        return 0;
    tableEdited_ = 1;
    tableCount_ = storages.count();
    storages_ = storages;
    outflows_ = outflows;
    tableUnitSystem_ = basinUnitSystem();
    changed();
    return 0;
}

int ModifiedPulsRouting::getStorageOutflowTable(PrecisionNumberArray &storages,
                                                PrecisionNumberArray &outflows) {
    if (tableCount_ == 0)
        readTable();
    // The held table is converted in place to the basin's units before it is returned.
    if (tableUnitSystem_ != basinUnitSystem())
        convertTable(basinUnitSystem());
    storages = storages_;
    outflows = outflows_;
    return tableCount_;
}

void ModifiedPulsRouting::write(std::ostream &out) {
    RoutingMethod::write(out);
    out << "     Number of Reaches: " << subreaches_ << "\n";
    if (initialEqualsInflow_ == 1)
        out << "     Initial Outflow Equals Inflow: Yes\n";
    else if (initialFlow_.isDefined())
        out << "     Initial Flow: " << initialFlow_.text() << "\n";
    // An edited table is stored while writing, before the name line. Success sets
    // tableInStorageFile_, so the KST line below reflects the store.
    if (tableCount_ > 0 && tableEdited_ == 1)
        storeTable();
    if (!tableName_.empty())
        out << "     Storage Outflow Table Name: " << tableName_ << "\n";
    if (tableInStorageFile_ == 1)
        out << "     Routing Table in KST: Yes\n";
}

// Keys arrive lowercased. Unknown keys stay unused for the caller.
void ModifiedPulsRouting::readKeys(KeywordList &lines) {
    for (auto &line : lines) {
        if (line.key == "numberofreaches") {
            setSubreaches(line.value);
        } else if (line.key == "initialflow") {
            setInitialFlow(line.value);
            // setInitialFlow returns early on repeated text, so the flag is cleared here so an
            // initial flow in the file always overrides the equal-inflow default.
            initialEqualsInflow_ = 0;
        } else if (line.key == "initialoutflowequalsinflow") {
            setInitialOutflowEqualsInflow(plat::text::containsNoCase(line.value, "yes") ? 1 : 0);
        } else if (line.key == "storageoutflowtablename") {
            setTableName(line.value);
        } else if (line.key == "routingtableinkst") {
            setTableInStorageFile(plat::text::containsNoCase(line.value, "yes") ? 1 : 0);
        } else {
            continue;
        }
        line.used = 1;
    }
}

void ModifiedPulsRouting::saveState(std::ostream &out) {
    saveValueListState(out, state_);
}

int ModifiedPulsRouting::loadState(std::istream &in) {
    // At most kMaxSubreaches flows are read into saved_, which prepare checks against the subreach
    // count.
    return loadValueListState(in, kMaxSubreaches, saved_);
}

// The optimiser's figures; the method files and checks its values itself.
RoutingMethod::Table ModifiedPulsRouting::parameterTable() {
    using M = ModifiedPulsRouting;
    // The single whole-number parameter is set through setSubreaches. The stored value is
    // truncated to an int, so a negative trial returns -1.
    static const Parameter kTable[] = {
        {.code = kParamStepCount,
         .optimiserName = "Number of Steps",
         .get = [](const RoutingMethod &m,
                   int) { return PrecisionNumber(static_cast<const M &>(m).subreaches()); },
         .set =
             [](RoutingMethod &m, int, const PrecisionNumber &n) {
                 return static_cast<M &>(m).setSubreaches(static_cast<int>(n.storedValue()));
             },
         .whole = true},
    };
    return kTable;
}

void registerModifiedPulsRouting() {
    registerRoutingKind(
        {kRouteModifiedPuls, "Modified Puls", "modified puls",
         [](RoutingHost *owner) { return std::make_unique<ModifiedPulsRouting>(owner); },
         ModifiedPulsRouting::parameterTable});
}

} // namespace tal
