// The time-series tables by element kind.
#include "tal/results/ElementTSSummary.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Diversion.h"
#include "tal/basin/ElementResults.h"
#include "tal/basin/InflowElement.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/widgets/ElementWindows.h"

namespace tal {

namespace {

// Each kind names its window, its column group, its English and metric column lists, and the
// element kind its menu lists. ElementTSSummary keeps only a reference to a Kind, so these tables
// are namespace-scope objects that last for the whole program.
const ElementTSSummary::Kind kReservoir{"talReservoirTSSummary", "talReservoirColumns",
                                        "talReservoirEnglishColumns",
                                        "talReservoirMetricColumns", kElementReservoir, 0};
const ElementTSSummary::Kind kDiversion{"talDiversionTSSummary", "talDiversionColumns",
                                        "talDiversionEnglishColumns",
                                        "talDiversionMetricColumns", kElementDiversion, 0};
const ElementTSSummary::Kind kReach{"talReachTSSummary", "talReachColumns",
                                    "talReachEnglishColumns", "talReachMetricColumns",
                                    kElementReach, 0};
const ElementTSSummary::Kind kSource{"talSourceTSSummary", "talSourceColumns",
                                     "talSourceEnglishColumns", "talSourceMetricColumns",
                                     kElementSource, 0};
const ElementTSSummary::Kind kSink{"talSinkTSSummary", "talSinkColumns", "talSinkEnglishColumns",
                                   "talSinkMetricColumns", kElementSink, 0};
// The subbasin window also lists gridded subbasins in its element menu. elementKind stays
// kElementSubbasin, so the column widening in setupColumns applies to this window too.
const ElementTSSummary::Kind kSubbasin{"talSubbasinTSSummary", "talSubbasinColumns",
                                       "talSubbasinEnglishColumns", "talSubbasinMetricColumns",
                                       kElementSubbasin, kElementGriddedSubbasin};
const ElementTSSummary::Kind kJunction{"talJunctionTSSummary", "talJunctionColumns",
                                       "talJunctionEnglishColumns", "talJunctionMetricColumns",
                                       kElementJunction, 0};

// The column points at the array rather than holding its values. The array must stay alive while
// the model shows it; here that array is a member of the record the window owns.
SeriesColumn valueColumn(const PrecisionNumberArray &array) {
    return SeriesColumn{SeriesColumn::Values, &array, 0};
}

} // namespace

ElementTSSummary::ElementTSSummary(const std::string &element, const Kind &kind)
    : TSSummary("talPrintTSSummary"), element_(element), kind_(kind) {}

ElementTSSummary::~ElementTSSummary() = default;

// setupColumns and adjustColumns use model_ without checking it for null, so the model is made
// here, before the base sets up the table.
void ElementTSSummary::setUpTable() {
    model_ = new SeriesTableModel(this);
    TSSummary::setUpTable();
}

// Only pointers into the record are kept. They stay valid because each fill resets the same record
// in place, but their contents change with every fill.
void ElementTSSummary::takeSeries(int rows, const DateTimeArray &times, int observed,
                                  const PrecisionNumberArray &observedValues,
                                  const PrecisionNumberArray &residuals, int stage,
                                  const PrecisionNumberArray &stageValues) {
    rows_ = rows;
    times_ = &times;
    observed_ = observed;
    observedValues_ = &observedValues;
    residuals_ = &residuals;
    stage_ = stage;
    stageValues_ = &stageValues;
}

// The shared series are cleared before filling. A missing watch, an unknown element or a fill that
// returns early then leaves null pointers and zero rows instead of pointers into the previous
// element's data.
void ElementTSSummary::refill() {
    rows_ = 0;
    times_ = nullptr;
    observedValues_ = residuals_ = stageValues_ = nullptr;
    observed_ = stage_ = 0;
    HydrologicElement *element = watch_ ? watch_->element(element_) : nullptr;
    fillResult_ = element ? fill(*element) : -1;
}

void ElementTSSummary::fillHeader() {
    // Every refresh reads the element's results again: a recompute shows its new values.
    if (watch_)
        watch_->setWatchedElement(element_);
    refill();
    // The set is cleared before loading, so it holds only this load's headings.
    kindColumns_.clear();
    loadColumnSet(kind_.columnGroup, kind_.englishColumns, kind_.metricColumns, kindColumns_);
    TSSummary::fillHeader();
}

void ElementTSSummary::setupColumns() {
    if (table_ && table_->resultModel() != model_)
        table_->setResultModel(model_);
    // Column order is date, time, the kind's columns, then observed and residual together (only
    // when both arrays are there), then stage. For example, a reservoir with observed flow and
    // stage has 9 columns: date, time, storage, elevation, inflow, outflow, observed, residual and
    // stage.
    std::vector<SeriesColumn> columns{{SeriesColumn::Date, nullptr, 0},
                                      {SeriesColumn::Time, nullptr, 0}};
    kindColumns(columns);
    if (observed_ && observedValues_ && residuals_) {
        columns.push_back(valueColumn(*observedValues_));
        columns.push_back(valueColumn(*residuals_));
    }
    if (stage_ && stageValues_)
        columns.push_back(valueColumn(*stageValues_));
    // A failed fill passes zero rows, so the table keeps its headings but shows no data.
    model_->reset(headings(), std::move(columns), times_, fillResult_ == 0 ? rows_ : 0);
    adjustColumns();
    setWindowTitleFor(element_);
    if (table_) {
        table_->layoutColumns();
        // Column 1 is the time column. The count check keeps that index in range before it is
        // widened by 10.
        if (model_->columnCount() > 1 && kind_.elementKind == kElementSubbasin)
            table_->setColumnWidth(1, table_->columnWidth(1) + 10);
        table_->fitColumnWidths();
    }
}

// The menu offers every element of this kind and of otherKind, with the current element selected.
void ElementTSSummary::updateElementMenu() {
    std::vector<std::string> names;
    if (watch_)
        for (const HydrologicElement *e : watch_->elementsOfKinds(kind_.elementKind, kind_.otherKind))
            names.push_back(e->name());
    values_.texts["OptionName"] = element_;
    fillElementMenu(names, element_);
}

void ElementTSSummary::selectElement(const std::string &name) {
    // Nothing changes for an empty name, the element already shown, a missing watch, or a name the
    // watch does not know.
    if (name.empty() || name == element_ || !watch_ || !watch_->element(name))
        return;
    values_.texts["OptionName"] = name;
    element_ = name;
    // The watch is pointed at the new element before refill reads it. The columns are then rebuilt
    // and the values written, in that order.
    watch_->setWatchedElement(element_);
    refill();
    setupColumns();
    writeValues();
}

// ---- reservoir ----

ReservoirTSSummary::ReservoirTSSummary(const std::string &element)
    : ElementTSSummary(element, kReservoir), record_(std::make_unique<ReservoirSeriesTable>()) {
    // This is called in the most-derived constructor, after record_ exists. Any virtual call that
    // setUp makes can reach this class's overrides only from here, not from ElementTSSummary's
    // constructor.
    setUp(kind_.dialog);
}
ReservoirTSSummary::~ReservoirTSSummary() = default;

// The record is emptied first, so an element that is not a reservoir leaves no old rows.
// takeSeries runs even when getSeriesTable fails; the -1 result then hides the rows.
int ReservoirTSSummary::fill(HydrologicElement &element) {
    auto *reservoir = dynamic_cast<Reservoir *>(&element);
    *record_ = ReservoirSeriesTable();
    if (!reservoir)
        return -1;
    // This flag is set from the routing curve type and makes adjustColumns drop the elevation
    // column.
    storageOutflow_ = reservoir->getRoutingCurveType() == 1;
    const int result = reservoir->getSeriesTable(*record_);
    takeSeries(record_->rows, record_->times, record_->observed, record_->observedValues,
               record_->residuals, record_->stage, record_->stageValues);
    return result < 0 ? -1 : 0;
}

void ReservoirTSSummary::kindColumns(std::vector<SeriesColumn> &columns) const {
    // These become columns 2 to 5: storage, elevation, inflow and outflow.
    for (const PrecisionNumberArray *a :
         {&record_->storage, &record_->elevation, &record_->inflow, &record_->outflow})
        columns.push_back(valueColumn(*a));
}

// With date at 0, time at 1 and storage at 2, index 3 is elevation.
void ReservoirTSSummary::adjustColumns() {
    // A storage-outflow curve has no elevations.
    if (storageOutflow_)
        model_->removeColumn(3);
}

// ---- diversion ----

DiversionTSSummary::DiversionTSSummary(const std::string &element)
    : ElementTSSummary(element, kDiversion), record_(std::make_unique<DiversionSeriesTable>()) {
    setUp(kind_.dialog);
}
DiversionTSSummary::~DiversionTSSummary() = default;

// This follows the reservoir fill: reset the record, check the element's type, then point the
// shared series at the record.
int DiversionTSSummary::fill(HydrologicElement &element) {
    auto *diversion = dynamic_cast<Diversion *>(&element);
    *record_ = DiversionSeriesTable();
    if (!diversion)
        return -1;
    const int result = diversion->getSeriesTable(*record_);
    takeSeries(record_->rows, record_->times, record_->observed, record_->observedValues,
               record_->residuals, record_->stage, record_->stageValues);
    return result < 0 ? -1 : 0;
}

void DiversionTSSummary::kindColumns(std::vector<SeriesColumn> &columns) const {
    // These are columns 2 to 4: inflow, diverted and outflow.
    for (const PrecisionNumberArray *a : {&record_->inflow, &record_->diverted, &record_->outflow})
        columns.push_back(valueColumn(*a));
}

// ---- reach ----

ReachTSSummary::ReachTSSummary(const std::string &element)
    : ElementTSSummary(element, kReach), record_(std::make_unique<ReachSeriesTable>()) {
    setUp(kind_.dialog);
}
ReachTSSummary::~ReachTSSummary() = default;

// This follows the same reset, type check and takeSeries steps as the other kinds.
int ReachTSSummary::fill(HydrologicElement &element) {
    auto *reach = dynamic_cast<Reach *>(&element);
    *record_ = ReachSeriesTable();
    if (!reach)
        return -1;
    const int result = reach->getSeriesTable(*record_);
    takeSeries(record_->rows, record_->times, record_->observed, record_->observedValues,
               record_->residuals, record_->stage, record_->stageValues);
    return result < 0 ? -1 : 0;
}

void ReachTSSummary::kindColumns(std::vector<SeriesColumn> &columns) const {
    columns.push_back(valueColumn(record_->inflow));
    columns.push_back(valueColumn(record_->outflow));
}

// ---- source and sink ----

OutflowTSSummary::OutflowTSSummary(const std::string &element, const Kind &kind)
    : ElementTSSummary(element, kind), record_(std::make_unique<HydrographData>()) {}
OutflowTSSummary::~OutflowTSSummary() = default;

// No type check is made here; getHydrographData is given any element. The record's count and
// residualValues fields supply the rows and residuals.
int OutflowTSSummary::fill(HydrologicElement &element) {
    *record_ = HydrographData();
    const int result = getHydrographData(element, *record_);
    takeSeries(record_->count, record_->times, record_->observed, record_->observedValues,
               record_->residualValues, record_->stage, record_->stageValues);
    return result < 0 ? -1 : 0;
}

void OutflowTSSummary::kindColumns(std::vector<SeriesColumn> &columns) const {
    columns.push_back(valueColumn(record_->outflow));
}

// Source and sink differ only in their Kind table; both show outflow alone.
SourceTSSummary::SourceTSSummary(const std::string &element) : OutflowTSSummary(element, kSource) {
    setUp(kind_.dialog);
}
SinkTSSummary::SinkTSSummary(const std::string &element) : OutflowTSSummary(element, kSink) {
    setUp(kind_.dialog);
}

// ---- subbasin ----

SubbasinTSSummary::SubbasinTSSummary(const std::string &element)
    : ElementTSSummary(element, kSubbasin), record_(std::make_unique<SubbasinSeriesTable>()) {
    setUp(kind_.dialog);
}
SubbasinTSSummary::~SubbasinTSSummary() = default;

// For subbasins, the observed column is the record's observed flow.
int SubbasinTSSummary::fill(HydrologicElement &element) {
    auto *subbasin = dynamic_cast<Subbasin *>(&element);
    *record_ = SubbasinSeriesTable();
    if (!subbasin)
        return -1;
    const int result = subbasin->getSeriesTable(*record_);
    takeSeries(record_->rows, record_->times, record_->observed, record_->observedFlow,
               record_->residuals, record_->stage, record_->stageValues);
    return result < 0 ? -1 : 0;
}

void SubbasinTSSummary::kindColumns(std::vector<SeriesColumn> &columns) const {
    // These are six columns, 2 to 7, ending with outflow.
    for (const PrecisionNumberArray *a :
         {&record_->precipitation, &record_->loss, &record_->excess, &record_->directRunoff,
          &record_->baseflow, &record_->outflow})
        columns.push_back(valueColumn(*a));
}

// Every subbasin column is kept.
void SubbasinTSSummary::adjustColumns() {}

// ---- junction ----

JunctionTSSummary::JunctionTSSummary(const std::string &element)
    : ElementTSSummary(element, kJunction), record_(std::make_unique<InflowHydrographData>()) {
    setUp(kind_.dialog);
}
JunctionTSSummary::~JunctionTSSummary() = default;

// This gives the upstream count from the last fill, and 0 after a failed cast.
int JunctionTSSummary::upstreamCount() const { return static_cast<int>(record_->upstream.size()); }

int JunctionTSSummary::fill(HydrologicElement &element) {
    // The cast is to InflowElement, so any inflow element passes, not only junctions.
    auto *junction = dynamic_cast<InflowElement *>(&element);
    *record_ = InflowHydrographData();
    if (!junction)
        return -1;
    const int result = getHydrographData(*junction, *record_);
    takeSeries(record_->count, record_->times, record_->observed, record_->observedValues,
               record_->residualValues, record_->stage, record_->stageValues);
    return result < 0 ? -1 : 0;
}

void JunctionTSSummary::kindColumns(std::vector<SeriesColumn> &columns) const {
    // With two upstream elements the columns are date, time, up1, up2, outflow, observed, residual
    // and stage.
    for (const UpstreamHydrograph &up : record_->upstream)
        columns.push_back(valueColumn(up.outflow));
    columns.push_back(valueColumn(record_->outflow));
}

std::vector<std::string> JunctionTSSummary::headings() const {
    // The set holds date, time, the inflow heading that every upstream column takes over its
    // element's name, and the outflow.
    auto heading = [this](std::size_t i) {
        // A short column set yields empty headings instead of reading past its end.
        return i < kindColumns_.size() ? kindColumns_[i] : std::string();
    };
    std::vector<std::string> shown{heading(0), heading(1)};
    for (const UpstreamHydrograph &up : record_->upstream)
        shown.push_back(heading(2) + "\n" + up.name);
    shown.push_back(heading(3));
    // The observed and stage headings follow in the same order in which setupColumns appends those
    // columns.
    if (observed_)
        shown.insert(shown.end(), observedColumns_.begin(), observedColumns_.end());
    if (stage_)
        shown.insert(shown.end(), stageColumns_.begin(), stageColumns_.end());
    return shown;
}

// The graph is opened through the watch for the element now shown, with this window passed along.
void ElementTSSummary::graph() {
    if (watch_)
        watch_->openGraph(element_, this);
}

} // namespace tal
