// Soil moisture accounting: unit binding, the layer set-up, the interval step in sub-steps,
// the result series, file and state lines.
#include "tal/methods/SMALoss.h"

#include "libHydro/UnitConversion.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cmath>

namespace tal {

namespace {

// The parameter code given to each of the five initial storage percents built in the constructor.
constexpr int kPercentCode = 5;
// Longest sub-step (hours).
constexpr double kLongestSubStep = 12.0;
// Shortest sub-step (hours) short of the end of an interval: an event that is always just
// ahead (a storage hovering at a threshold) must not stall the interval.
constexpr double kShortestSubStep = 1.0 / 3600.0;

// Part C and data type label of one of the nine per-subbasin result series; the position in
// kSeries is the index into series_ and blockSeries_.
struct SeriesRow {
    const char *partC;
    const char *dataType;
};
// Indices: the storages are 0, 3 and 6.
constexpr std::array<SeriesRow, 9> kSeries = {{
    {"STORAGE-CANOPY", "INST-VAL"},
    {"EXCESS-CANOPY", "PER-CUM "},
    {"ET-CANOPY", "PER-CUM "},
    {"STORAGE-SURFACE", "INST-VAL"},
    {"ET-SURFACE", "PER-CUM "},
    {"INFILTRATION", "PER-CUM "},
    {"STORAGE-SOIL", "INST-VAL"},
    {"ET-SOIL", "PER-CUM "},
    {"PERC-SOIL", "PER-CUM "},
}};
// The flux series are stored first and the three storage series last.
constexpr std::array<int, 9> kStoreOrder = {1, 2, 4, 5, 7, 8, 0, 3, 6};

// Storage series hold one value more than the flux series and start at the window start rather
// than one interval later.
bool isStorageSeries(std::size_t i) {
    return i == 0 || i == 3 || i == 6;
}

// An undefined or missing figure becomes zero, so a layer without it gets zero capacity and counts
// as absent in the layer loops.
double metricOrZero(const ParameterValue &p) {
    if (!p.isDefined())
        return 0.0;
    const double v = p.metricValue().value();
    return isMissing(v) ? 0.0 : v;
}

// The raw value, with no unit conversion; used for the initial percents.
double valueOrZero(const ParameterValue &p) {
    return p.isDefined() ? p.value() : 0.0;
}

} // namespace

// Any rename or parameter change of the bound unit marks the loss as changed.
class SMALoss::UnitWatcher : public SoilMoistureUnitObserver {
public:
    UnitWatcher(SoilMoistureUnit &unit, SMALoss &loss)
        : SoilMoistureUnitObserver(unit), loss_(loss) {}
    void nameChanged(const std::string &) override { loss_.changed(); }
    void parametersChanged() override { loss_.changed(); }

private:
    SMALoss &loss_;
};

// Removal of the bound unit, matched by name, clears the unit name, so validate then reports that
// no unit is selected.
class SMALoss::ListWatcher : public SoilMoistureUnitListObserver {
public:
    ListWatcher(SoilMoistureUnitList *list, SMALoss &loss)
        : SoilMoistureUnitListObserver(list), loss_(loss) {}
    void unitRemoved(SoilMoistureUnit &unit) override {
        SoilMoistureUnit *bound = loss_.soilMoistureUnit();
        if (bound && bound->name() == unit.name()) {
            loss_.setSoilMoistureUnit("");
            loss_.changed();
        }
    }

private:
    SMALoss &loss_;
};

namespace {

// One figure of the soil-moisture unit that the optimiser varies.
struct UnitFigure {
    // The slot in the loss's override flags that a trial value of this figure sets.
    SMALoss::Override override;
    ParameterCode code;
    const ParameterValue &(*get)(const SoilMoistureUnit &unit);
    int (*set)(SoilMoistureUnit &unit, const PrecisionNumber &number);
};

using Unit = SoilMoistureUnit;
// Entry i serves unitRow<i> in parameterTable, so the order here must follow the template
// arguments used there.
constexpr UnitFigure kUnitFigures[] = {
    {SMALoss::kCanopyCapacity, kParamLayerCapacity,
     [](const Unit &u) -> const ParameterValue & { return u.canopyStorageCapacity(); },
     [](Unit &u, const PrecisionNumber &v) {
         return u.setSoilParameterValue(Unit::kCanopyCapacity, v);
     }},
    {SMALoss::kSurfaceCapacity, kParamLayerCapacity,
     [](const Unit &u) -> const ParameterValue & { return u.surfaceStorageCapacity(); },
     [](Unit &u, const PrecisionNumber &v) {
         return u.setSoilParameterValue(Unit::kSurfaceCapacity, v);
     }},
    {SMALoss::kSoilCapacity, kParamLayerCapacity,
     [](const Unit &u) -> const ParameterValue & { return u.soilStorageCapacity(); },
     [](Unit &u, const PrecisionNumber &v) {
         return u.setSoilParameterValue(Unit::kSoilCapacity, v);
     }},
    {SMALoss::kTensionCapacity, kParamLayerCapacity,
     [](const Unit &u) -> const ParameterValue & { return u.soilTensionStorageCapacity(); },
     [](Unit &u, const PrecisionNumber &v) {
         return u.setSoilParameterValue(Unit::kTensionCapacity, v);
     }},
    {SMALoss::kGw1Capacity, kParamLayerCapacity,
     [](const Unit &u) -> const ParameterValue & { return u.groundwaterStorageCapacity(1); },
     [](Unit &u, const PrecisionNumber &v) { return u.setGroundwaterStorageCapacityValue(1, v); }},
    {SMALoss::kGw2Capacity, kParamLayerCapacity,
     [](const Unit &u) -> const ParameterValue & { return u.groundwaterStorageCapacity(2); },
     [](Unit &u, const PrecisionNumber &v) { return u.setGroundwaterStorageCapacityValue(2, v); }},
    {SMALoss::kSoilInfiltration, kParamInfiltrationRate,
     [](const Unit &u) -> const ParameterValue & { return u.soilMaximumInfiltrationRate(); },
     [](Unit &u, const PrecisionNumber &v) {
         return u.setSoilParameterValue(Unit::kInfiltrationRate, v);
     }},
    {SMALoss::kSoilPercolation, kParamPercolationRate,
     [](const Unit &u) -> const ParameterValue & { return u.soilMaximumPercolationRate(); },
     [](Unit &u, const PrecisionNumber &v) {
         return u.setSoilParameterValue(Unit::kPercolationRate, v);
     }},
    {SMALoss::kGw1Percolation, kParamPercolationRate,
     [](const Unit &u) -> const ParameterValue & { return u.groundwaterPercolationRate(1); },
     [](Unit &u, const PrecisionNumber &v) { return u.setGroundwaterPercolationRateValue(1, v); }},
    {SMALoss::kGw2Percolation, kParamPercolationRate,
     [](const Unit &u) -> const ParameterValue & { return u.groundwaterPercolationRate(2); },
     [](Unit &u, const PrecisionNumber &v) { return u.setGroundwaterPercolationRateValue(2, v); }},
    {SMALoss::kGw1Coefficient, kParamLayerCoefficient,
     [](const Unit &u) -> const ParameterValue & { return u.groundwaterStorageCoefficient(1); },
     [](Unit &u, const PrecisionNumber &v) {
         return u.setGroundwaterStorageCoefficientValue(1, v);
     }},
    {SMALoss::kGw2Coefficient, kParamLayerCoefficient,
     [](const Unit &u) -> const ParameterValue & { return u.groundwaterStorageCoefficient(2); },
     [](Unit &u, const PrecisionNumber &v) {
         return u.setGroundwaterStorageCoefficientValue(2, v);
     }},
};

// The unit the loss names; null when it names none. Reading a figure looks the unit up.
SoilMoistureUnit *unitOf(const LossRateMethod &method) {
    // Casts to SMALoss, so this is for methods built from SMALoss's table; const_cast is needed
    // because looking the unit up may rebind it.
    return const_cast<SMALoss &>(static_cast<const SMALoss &>(method)).soilMoistureUnit();
}

// Without a bound unit the figure reads as an empty PrecisionNumber.
template <int i> PrecisionNumber getUnitFigure(const LossRateMethod &m, int) {
    const SoilMoistureUnit *unit = unitOf(m);
    return unit ? PrecisionNumber(kUnitFigures[i].get(*unit)) : PrecisionNumber();
}

// For a trial: the figure overrides the unit's for this subbasin alone.
template <int i> int overrideUnitFigure(LossRateMethod &m, int, const PrecisionNumber &number) {
    // The trial value goes into this loss's own layer fields, not into the unit shared by other
    // subbasins; its override flag keeps prepareLayers from replacing it.
    ParameterValue value(kUnitFigures[i].code, kBasinModelKind);
    value.set(number.storedValue(), number.decimals());
    static_cast<SMALoss &>(m).setOverride(kUnitFigures[i].override, value);
    return 0;
}

// Writes into the shared unit itself, so every subbasin using the unit sees the change; without a
// unit nothing is written and 0 is still returned.
template <int i> int setUnitFigure(LossRateMethod &m, int, const PrecisionNumber &number) {
    if (SoilMoistureUnit *unit = unitOf(m))
        kUnitFigures[i].set(*unit, number);
    return 0;
}

template <SMALoss::Scale which>
int setScale(LossRateMethod &m, int, const PrecisionNumber &number) {
    // The stored factor multiplies the unit's metric figure in prepareLayers.
    static_cast<SMALoss &>(m).setScaleFactor(which, number.storedValue());
    return 0;
}

// The unit has groundwater layer n with a storage capacity.
template <int n> bool hasLayer(const LossRateMethod &m) {
    // True only when the unit has at least n groundwater layers and layer n's storage capacity is
    // defined.
    const SoilMoistureUnit *unit = unitOf(m);
    return unit && unit->groundwaterLayerCount() >= n &&
           unit->groundwaterStorageCapacity(n).isDefined();
}

// Layer 0 for the figures of the surface and soil; 1 or 2 for a groundwater layer's, which a
// trial lists after them, and offers only while the unit has the layer.
constexpr bool (*kLayerThere[])(const LossRateMethod &) = {nullptr, hasLayer<1>, hasLayer<2>};

// Rows of layer 0 get a null offeredWhen; rows of layer 1 or 2 get hasLayer for that layer.
template <int i>
constexpr MethodParameter<LossRateMethod> unitRow(std::string_view name, int layer = 0) {
    return {.code = kUnitFigures[i].code,
            .optimiserName = name,
            .get = getUnitFigure<i>,
            .set = overrideUnitFigure<i>,
            .setInModel = setUnitFigure<i>,
            .offerPlace = layer,
            .offeredWhen = kLayerThere[layer]};
}

// Scale rows set no get function and no offeredWhen condition, only the place among the layers.
constexpr MethodParameter<LossRateMethod>
scaleRow(std::string_view name, int (*set)(LossRateMethod &, int, const PrecisionNumber &),
         int layer = 0) {
    return {.code = kParamScaleFactor,
            .optimiserName = name,
            .set = set,
            .factorOfAll = true,
            .offerPlace = layer};
}

} // namespace

// The rows are built once, in a static array whose order is the table's order: initial percents,
// then unit figures, then scale factors.
LossRateMethod::Table SMALoss::parameterTable() {
    using S = SMALoss;
    static const Parameter kTable[] = {
        {.code = kParamPercentStorage,
         .optimiserName = "Init Canopy Storage",
         .get = getThrough<LossRateMethod, S, &S::initialCanopyStorage>,
         .set = setThrough<LossRateMethod, S, &S::setInitialCanopyStorageValue>},
        {.code = kParamPercentStorage,
         .optimiserName = "Init Surface Storage",
         .get = getThrough<LossRateMethod, S, &S::initialSurfaceStorage>,
         .set = setThrough<LossRateMethod, S, &S::setInitialSurfaceStorageValue>},
        {.code = kParamPercentStorage,
         .optimiserName = "Init Soil Storage",
         .get = getThrough<LossRateMethod, S, &S::initialSoilStorage>,
         .set = setThrough<LossRateMethod, S, &S::setInitialSoilStorageValue>},
        {.code = kParamPercentStorage,
         .optimiserName = "GW1 Init Storage",
         .get = getThrough<LossRateMethod, S, &S::initialGroundwater1Storage>,
         .set = setThrough<LossRateMethod, S, &S::setInitialGroundwater1StorageValue>,
         .offerPlace = 1,
         .offeredWhen = hasLayer<1>},
        {.code = kParamPercentStorage,
         .optimiserName = "GW2 Init Storage",
         .get = getThrough<LossRateMethod, S, &S::initialGroundwater2Storage>,
         .set = setThrough<LossRateMethod, S, &S::setInitialGroundwater2StorageValue>,
         .offerPlace = 2,
         .offeredWhen = hasLayer<2>},
        unitRow<0>("Canopy Capacity"),
        unitRow<1>("Surface Capacity"),
        unitRow<2>("Soil Capacity"),
        unitRow<3>("Tension Zone Capacity"),
        unitRow<4>("GW1 Capacity", 1),
        unitRow<5>("GW2 Capacity", 2),
        unitRow<6>("Max Infil Rate"),
        unitRow<7>("Max Soil Perc Rate"),
        unitRow<8>("GW1 Max Perc Rate", 1),
        unitRow<9>("GW2 Max Perc Rate", 2),
        unitRow<10>("GW1 Storage Coef", 1),
        unitRow<11>("GW2 Storage Coef", 2),
        scaleRow("Init Canopy Stor Scale Fact", setScale<S::kScaleInitialCanopy>),
        scaleRow("Init Surf Stor Scale Factor", setScale<S::kScaleInitialSurface>),
        scaleRow("Init Soil Stor Scale Factor", setScale<S::kScaleInitialSoil>),
        scaleRow("GW1 Init Stor Scale Factor", setScale<S::kScaleInitialGw1>, 1),
        scaleRow("GW2 Init Stor Scale Factor", setScale<S::kScaleInitialGw2>, 2),
        scaleRow("Canopy Capacity Scale Fact", setScale<S::kScaleCanopyCapacity>),
        scaleRow("Surface Cap. Scale Factor", setScale<S::kScaleSurfaceCapacity>),
        scaleRow("Soil Capacity Scale Factor", setScale<S::kScaleSoilCapacity>),
        scaleRow("Ten. Zone Cap. Scale Factor", setScale<S::kScaleTensionCapacity>),
        scaleRow("GW1 Capacity Scale Factor", setScale<S::kScaleGw1Capacity>, 1),
        scaleRow("GW2 Capacity Scale Factor", setScale<S::kScaleGw2Capacity>, 2),
        scaleRow("Max Infil Rate Scale Factor", setScale<S::kScaleSoilInfiltration>),
        scaleRow("Soil Perc Rate Scale Factor", setScale<S::kScaleSoilPercolation>),
        scaleRow("GW1 Perc Rate Scale Factor", setScale<S::kScaleGw1Percolation>, 1),
        scaleRow("GW2 Perc Rate Scale Factor", setScale<S::kScaleGw2Percolation>, 2),
        scaleRow("GW1 Stor Coef Scale Factor", setScale<S::kScaleGw1Coefficient>, 1),
        scaleRow("GW2 Stor Coef Scale Factor", setScale<S::kScaleGw2Coefficient>, 2),
    };
    return kTable;
}

// All scale factors start at 1, so prepareLayers uses the unit's figures unchanged. Only the name
// of the first unit is recorded here; it is bound later by soilMoistureUnit, resolveUnit or
// setSoilMoistureUnits.
SMALoss::SMALoss(MethodOwner &owner) : LossRateMethod(owner) {
    for (auto &p : initial_)
        p = ParameterValue(kPercentCode, kBasinModelKind);
    scales_.fill(1.0);
    SoilMoistureUnitList *list = currentSoilMoistureUnits();
    if (list && list->unitCount() > 0)
        setSoilMoistureUnit(list->unit(0)->name());
    else
        postMessage("Soil moisture units must be created in the Soil Moisture Unit Manager "
                    "before they can be selected in the Subbasin editor.",
                    kSeverityWarning, kMessageNotice);
    // The list watcher is made even when there is no current list.
    listWatcher_ = std::make_unique<ListWatcher>(list, *this);
}

// Scale factors start again at 1 rather than being copied. Groundwater layers are copied field by
// field: their series records and block buffers are not.
SMALoss::SMALoss(const SMALoss &other, MethodOwner &owner)
    : LossRateMethod(other, owner), unitName_(other.unitName_), initial_(other.initial_),
      canopy_(other.canopy_), surface_(other.surface_), soil_(other.soil_),
      minimumRemainder_(other.minimumRemainder_), etRecord_(other.etRecord_),
      savedGroundwater_(other.savedGroundwater_) {
    scales_.fill(1.0);
    for (const auto &layer : other.groundwater_) {
        auto copy = std::make_unique<SMAGroundwaterStorage>();
        // The base-class assignment copies the capacity, storage and rate fields shared by all
        // layers.
        static_cast<SMAStorageLayer &>(*copy) = *layer;
        copy->layerNumber = layer->layerNumber;
        copy->maxPercolationRate = layer->maxPercolationRate;
        copy->storageCoefficient = layer->storageCoefficient;
        copy->percolationRate = layer->percolationRate;
        groundwater_.push_back(std::move(copy));
    }
    // The copy shares the bound unit but gets its own watcher, so changes to the unit reach this
    // copy too.
    if (other.unit_) {
        unit_ = other.unit_;
        unitWatcher_ = std::make_unique<UnitWatcher>(*unit_, *this);
    }
    listWatcher_ = std::make_unique<ListWatcher>(currentSoilMoistureUnits(), *this);
}

SMALoss::~SMALoss() = default;

std::unique_ptr<LossRateMethod> SMALoss::clone(MethodOwner &owner) const {
    return std::make_unique<SMALoss>(*this, owner);
}

// ---- unit binding ----

void SMALoss::unbind() {
    // The watcher goes with the pointer, so an unbound loss gets no more notices from the old
    // unit.
    unit_ = nullptr;
    unitWatcher_.reset();
}

// Binding rebuilds the groundwater layers from the unit's layer count, which discards any earlier
// layer values; unit must not be null.
void SMALoss::bind(SoilMoistureUnit *unit) {
    unit_ = unit;
    unitWatcher_ = std::make_unique<UnitWatcher>(*unit, *this);
    rebuildGroundwaterLayers();
}

// Giving the same name does nothing. A new name only drops the current binding and its layers; the
// new unit is looked up later.
void SMALoss::setSoilMoistureUnit(const std::string &name) {
    if (name == unitName_)
        return;
    unitName_ = name;
    if (unit_) {
        unbind();
        groundwater_.clear();
    }
}

void SMALoss::dropDeadUnit() {
    // A unit destroyed under us (its list went away) leaves nothing bound.
    if (unit_ && (!unitWatcher_ || !unitWatcher_->unit()))
        unbind();
}

// Returns the bound unit while its name still matches; otherwise searches the current list and
// returns null if no unit has the name.
SoilMoistureUnit *SMALoss::soilMoistureUnit() {
    dropDeadUnit();
    if (unit_ && unit_->name() == unitName_)
        return unit_;
    setSoilMoistureUnits(currentSoilMoistureUnits());
    return unit_;
}

// An empty name never binds. A missing list also discards the groundwater layers, while a list
// without the unit keeps them.
int SMALoss::setSoilMoistureUnits(SoilMoistureUnitList *list) {
    SoilMoistureUnit *found = list ? list->find(unitName_) : nullptr;
    if (found && !unitName_.empty()) {
        bind(found);
        return 0;
    }
    unbind();
    if (!list)
        groundwater_.clear();
    return -1;
}

// Same as setSoilMoistureUnits, but looks the name up through findCurrentSoilMoistureUnit.
int SMALoss::resolveUnit() {
    SoilMoistureUnit *found = unitName_.empty() ? nullptr : findCurrentSoilMoistureUnit(unitName_);
    if (found) {
        bind(found);
        return 0;
    }
    unbind();
    if (!currentSoilMoistureUnits())
        groundwater_.clear();
    return -1;
}

// Layers are numbered from 1 and stay without figures until prepareLayers fills them.
void SMALoss::rebuildGroundwaterLayers() {
    groundwater_.clear();
    if (!unit_)
        return;
    for (int i = 1; i <= unit_->groundwaterLayerCount(); ++i) {
        auto layer = std::make_unique<SMAGroundwaterStorage>();
        layer->layerNumber = i;
        layer->setPathnames(owner_->ownerName());
        groundwater_.push_back(std::move(layer));
    }
}

int SMALoss::hasParameters() const {
    // The operator precedence gives (name set or unit bound) ? 1 : 0.
    return !unitName_.empty() || unit_ ? 1 : 0;
}

// ---- setters ----

int SMALoss::setInitial(int index, const std::string &text) {
    // index 0 is canopy, 1 surface, 2 soil, 3 and 4 groundwater layers 1 and 2, as in the named
    // setters below; changed() is passed as the callback.
    return setParameterText(initial_[static_cast<std::size_t>(index)], text, [this] { changed(); });
}
int SMALoss::setInitialValue(int index, const PrecisionNumber &number) {
    return setParameterNumber(initial_[static_cast<std::size_t>(index)], number,
                              [this] { changed(); });
}
int SMALoss::setInitialCanopyStorage(const std::string &t) {
    return setInitial(0, t);
}
int SMALoss::setInitialSurfaceStorage(const std::string &t) {
    return setInitial(1, t);
}
int SMALoss::setInitialSoilStorage(const std::string &t) {
    return setInitial(2, t);
}
int SMALoss::setInitialGroundwater1Storage(const std::string &t) {
    return setInitial(3, t);
}
int SMALoss::setInitialGroundwater2Storage(const std::string &t) {
    return setInitial(4, t);
}
int SMALoss::setInitialCanopyStorageValue(const PrecisionNumber &n) {
    return setInitialValue(0, n);
}
int SMALoss::setInitialSurfaceStorageValue(const PrecisionNumber &n) {
    return setInitialValue(1, n);
}
int SMALoss::setInitialSoilStorageValue(const PrecisionNumber &n) {
    return setInitialValue(2, n);
}
int SMALoss::setInitialGroundwater1StorageValue(const PrecisionNumber &n) {
    return setInitialValue(3, n);
}
int SMALoss::setInitialGroundwater2StorageValue(const PrecisionNumber &n) {
    return setInitialValue(4, n);
}

void SMALoss::setOverride(Override which, const ParameterValue &value) {
    // The value is converted to metric, with missing taken as zero. Groundwater values are written
    // only to layers that exist.
    const double v = metricOrZero(value);
    SMAGroundwaterStorage *gw1 = groundwater_.size() > 0 ? groundwater_[0].get() : nullptr;
    SMAGroundwaterStorage *gw2 = groundwater_.size() > 1 ? groundwater_[1].get() : nullptr;
    switch (which) {
    case kCanopyCapacity:
        canopy_.capacity = v;
        break;
    case kSurfaceCapacity:
        surface_.capacity = v;
        break;
    case kSoilCapacity:
        soil_.capacity = v;
        break;
    case kTensionCapacity:
        soil_.tensionCapacity = v;
        break;
    case kSoilInfiltration:
        soil_.maxInfiltrationRate = v;
        break;
    case kSoilPercolation:
        soil_.maxPercolationRate = v;
        break;
    case kGw1Capacity:
        if (gw1)
            gw1->capacity = v;
        break;
    case kGw2Capacity:
        if (gw2)
            gw2->capacity = v;
        break;
    case kGw1Percolation:
        if (gw1)
            gw1->maxPercolationRate = v;
        break;
    case kGw2Percolation:
        if (gw2)
            gw2->maxPercolationRate = v;
        break;
    case kGw1Coefficient:
        if (gw1)
            gw1->storageCoefficient = v;
        break;
    case kGw2Coefficient:
        if (gw2)
            gw2->storageCoefficient = v;
        break;
    default:
        // An unknown override returns without setting any flag.
        return;
    }
    // The flag makes prepareLayers keep this value instead of the unit's scaled figure until
    // clearOverrides.
    overrides_[which] = 1;
}

void SMALoss::clearOverrides() {
    // After this, the next prepareLayers takes every figure from the unit again.
    overrides_.fill(0);
}

// ---- validation ----

int SMALoss::validate() {
    // Returns the number of errors, including those of the unit's own validation. Groundwater
    // percents are checked only for the layers the unit has.
    dropDeadUnit();
    int errors = 0;
    const std::string name = owner_->ownerName();
    if (unitName_.empty()) {
        postMessage1("Soil moisture unit has not been selected for subbasin %s", name,
                     kSeverityError, kMessageList);
        ++errors;
    } else {
        // A stale or missing binding is resolved again by name before validating.
        if (!unit_ || unit_->name() != unitName_)
            resolveUnit();
        if (unit_)
            errors += unit_->validate();
        else {
            postMessage2("Soil moisture unit %s in subbasin %s has not been defined.", unitName_,
                         name, kSeverityError, kMessageList);
            ++errors;
        }
    }
    auto check = [&](const ParameterValue &p, const char *unset, const char *range) {
        errors += validateParameter(p, unset, range, name);
    };
    check(initial_[0], "Initial canopy storage is not set for subbasin %s",
          "Initial canopy storage exceeds range for subbasin %s");
    check(initial_[1], "Initial surface storage is not set for subbasin %s",
          "Initial surface storage exceeds range for subbasin %s");
    check(initial_[2], "Initial soil storage is not set for subbasin %s",
          "Initial soil storage exceeds range for subbasin %s");
    const int layers = unit_ ? unit_->groundwaterLayerCount() : 0;
    if (layers >= 1)
        check(initial_[3], "Initial groundwater layer 1 storage is not set for subbasin %s",
              "Initial groundwater layer 1 storage exceeds range for subbasin %s");
    if (layers >= 2)
        check(initial_[4], "Initial groundwater layer 2 storage is not set for subbasin %s",
              "Initial groundwater layer 2 storage exceeds range for subbasin %s");
    return errors;
}

// ---- layer set-up and the interval step ----

void SMALoss::prepareLayers() {
    // Without a unit the layers keep their values. Each figure is its metric value times its scale
    // factor. Initial storage is percent / 100 × capacity × initial scale: 50 percent of a 20 mm
    // capacity at scale 1 gives 10 mm.
    if (!unit_)
        return;
    SoilMoistureUnit &u = *unit_;
    auto scaled = [&](const ParameterValue &p, Scale s) { return metricOrZero(p) * scales_[s]; };
    auto percent = [&](int i) { return 0.01 * valueOrZero(initial_[static_cast<std::size_t>(i)]); };
    if (!overrides_[kCanopyCapacity])
        canopy_.capacity = scaled(u.canopyStorageCapacity(), kScaleCanopyCapacity);
    // Initial storage is recomputed even for an overridden capacity, so it follows the trial
    // value.
    canopy_.initialStorage = percent(0) * canopy_.capacity * scales_[kScaleInitialCanopy];
    if (!overrides_[kSurfaceCapacity])
        surface_.capacity = scaled(u.surfaceStorageCapacity(), kScaleSurfaceCapacity);
    surface_.initialStorage = percent(1) * surface_.capacity * scales_[kScaleInitialSurface];
    if (!overrides_[kSoilCapacity])
        soil_.capacity = scaled(u.soilStorageCapacity(), kScaleSoilCapacity);
    soil_.initialStorage = percent(2) * soil_.capacity * scales_[kScaleInitialSoil];
    if (!overrides_[kSoilInfiltration])
        soil_.maxInfiltrationRate = scaled(u.soilMaximumInfiltrationRate(), kScaleSoilInfiltration);
    if (!overrides_[kTensionCapacity])
        soil_.tensionCapacity = scaled(u.soilTensionStorageCapacity(), kScaleTensionCapacity);
    if (!overrides_[kSoilPercolation])
        soil_.maxPercolationRate = scaled(u.soilMaximumPercolationRate(), kScaleSoilPercolation);

    // Missing layers are created and named. Layers past the second take unscaled unit figures and
    // start half full, since the optimiser rows and initial percents cover only two layers.
    for (int i = 1; i <= u.groundwaterLayerCount(); ++i) {
        if (static_cast<int>(groundwater_.size()) < i) {
            groundwater_.push_back(std::make_unique<SMAGroundwaterStorage>());
            groundwater_.back()->setPathnames(owner_->ownerName());
        }
        SMAGroundwaterStorage &g = *groundwater_[static_cast<std::size_t>(i - 1)];
        g.layerNumber = i;
        if (i <= 2) {
            const bool first = i == 1;
            if (!overrides_[first ? kGw1Capacity : kGw2Capacity])
                g.capacity = scaled(u.groundwaterStorageCapacity(i),
                                    first ? kScaleGw1Capacity : kScaleGw2Capacity);
            g.initialStorage = percent(first ? 3 : 4) * g.capacity *
                               scales_[first ? kScaleInitialGw1 : kScaleInitialGw2];
            if (!overrides_[first ? kGw1Percolation : kGw2Percolation])
                g.maxPercolationRate = scaled(u.groundwaterPercolationRate(i),
                                              first ? kScaleGw1Percolation : kScaleGw2Percolation);
            if (!overrides_[first ? kGw1Coefficient : kGw2Coefficient])
                g.storageCoefficient = scaled(u.groundwaterStorageCoefficient(i),
                                              first ? kScaleGw1Coefficient : kScaleGw2Coefficient);
        } else {
            g.capacity = metricOrZero(u.groundwaterStorageCapacity(i));
            g.maxPercolationRate = metricOrZero(u.groundwaterPercolationRate(i));
            g.storageCoefficient = metricOrZero(u.groundwaterStorageCoefficient(i));
            g.initialStorage = 0.5 * g.capacity;
        }
    }
}

// Counts only layers with positive capacity; callers loop over the first count layers.
int SMALoss::groundwaterLayerCount() {
    dropDeadUnit();
    if (!unit_)
        resolveUnit();
    int count = 0;
    for (const auto &layer : groundwater_)
        if (layer->capacity > 0.0)
            ++count;
    return count;
}

SMAGroundwaterStorage *SMALoss::groundwaterLayer(int n) {
    if (n < 1 || n > static_cast<int>(groundwater_.size()))
        return nullptr;
    return groundwater_[static_cast<std::size_t>(n - 1)].get();
}

// Falls linearly as the soil fills: a maximum of 10 mm/h with 30 of 100 mm stored gives 7 mm/h.
// With no soil capacity the maximum applies.
double SMALoss::infiltrationPotential() const {
    if (soil_.capacity > 0.0)
        return soil_.maxInfiltrationRate * (1.0 - soil_.storage / soil_.capacity);
    return soil_.maxInfiltrationRate;
}

double SMALoss::soilPercolationPotential() const {
    if (!(soil_.capacity > 0.0))
        return soil_.maxInfiltrationRate;
    // Percolation rises with the soil's fill and, when groundwater is active, falls with the first
    // layer's fill. For example, a maximum of 4, soil half full and layer 1 a quarter full give 4
    // × 0.5 × 0.75 = 1.5.
    const double fill = soil_.storage / soil_.capacity;
    int layers = 0;
    for (const auto &layer : groundwater_)
        if (layer->capacity > 0.0)
            ++layers;
    if (layers == 0)
        return soil_.maxPercolationRate * fill;
    const SMAGroundwaterStorage &g = *groundwater_.front();
    const double room = g.capacity > 0.0 ? 1.0 - g.storage / g.capacity : 0.0;
    return soil_.maxPercolationRate * fill * room;
}

// n outside the active layers gives zero. The last active layer is not limited by any room below,
// so for it only its own fill counts: a maximum of 2 at 60 percent full gives 1.2, or 0.6 with a
// next layer half full.
double SMALoss::groundwaterPercolationPotential(int n) const {
    int layers = 0;
    for (const auto &layer : groundwater_)
        if (layer->capacity > 0.0)
            ++layers;
    if (n < 1 || n > layers)
        return 0.0;
    const SMAGroundwaterStorage &g = *groundwater_[static_cast<std::size_t>(n - 1)];
    // A layer of no capacity lets nothing through (validation refuses it).
    const double fill = g.capacity > 0.0 ? g.storage / g.capacity : 0.0;
    if (n < layers) {
        const SMAGroundwaterStorage &next = *groundwater_[static_cast<std::size_t>(n)];
        const double room = next.capacity > 0.0 ? 1.0 - next.storage / next.capacity : 0.0;
        return g.maxPercolationRate * fill * room;
    }
    return g.maxPercolationRate * fill;
}

// The layers' timeToEvent uses these rates, so this must run before them.
void SMALoss::setRates(double etRate) {
    canopy_.etRate = surface_.etRate = soil_.etRate = etRate;
    surface_.infiltrationRate = infiltrationPotential();
    soil_.percolationRate = soilPercolationPotential();
    const int layers = static_cast<int>(std::count_if(
        groundwater_.begin(), groundwater_.end(), [](const auto &l) { return l->capacity > 0.0; }));
    for (int i = 1; i <= layers; ++i)
        groundwater_[static_cast<std::size_t>(i - 1)]->percolationRate =
            groundwaterPercolationPotential(i);
}

// Inactive groundwater layers are left out of the minimum.
double SMALoss::nextEventTime(double etRate) {
    setRates(etRate);
    double t = kNoEvent;
    t = std::min({t, canopy_.timeToEvent(), surface_.timeToEvent(), soil_.timeToEvent()});
    for (const auto &layer : groundwater_)
        if (layer->capacity > 0.0)
            t = std::min(t, layer->timeToEvent());
    return t;
}

// Totals in millimetres become hourly rates: 6 mm over 60 minutes gives 6 mm/h. The outputs are
// zeroed and then summed over the sub-steps; the groundwater arrays, when given, must hold an
// entry for each active layer.
int SMALoss::computeInterval(int minutes, double precipitation, double et, SMAIntervalFluxes &out) {
    const double d = minutes / 60.0;
    double remaining = d;
    const double e = isMissing(et) || d <= 0.0 ? 0.0 : et / d;
    const double p = d > 0.0 && !isMissing(precipitation) ? precipitation / d : 0.0;
    // Hours for this rainfall rate to fill canopy, surface and soil from empty; a sub-step is kept
    // to a quarter of it.
    const double fillTime = p > kSmallestStorage
                                ? (canopy_.capacity + surface_.capacity + soil_.capacity) / p
                                : kNoEvent;
    int layers = 0;
    for (const auto &layer : groundwater_)
        if (layer->capacity > 0.0)
            ++layers;
    out.canopyExcess = out.canopyEt = out.surfaceExcess = out.surfaceEt = 0.0;
    out.infiltration = out.soilEt = out.soilPercolation = 0.0;
    for (int i = 0; i < layers; ++i) {
        if (out.groundwaterPercolation)
            out.groundwaterPercolation[i] = 0.0;
        if (out.groundwaterOutflow)
            out.groundwaterOutflow[i] = 0.0;
    }
    lastSubSteps_ = 0;
    // An interval of zero or negative length leaves every output at zero and counts no sub-steps.
    if (d <= 0.0)
        return 0;
    const double t = soil_.tensionCapacity;
    while (remaining > 0.0) {
        // Each sub-step is at most a quarter of the time to the nearest layer event.
        double h = 0.25 * nextEventTime(e);
        if (fillTime > 0.0 && 0.25 * fillTime < h)
            h = 0.25 * fillTime;
        if (h > d)
            h = d;
        if (h > kLongestSubStep)
            h = kLongestSubStep;
        // bound estimates how far the soil can fall in h: evapotranspiration that canopy and
        // surface cannot meet, plus full percolation. Below a full tension zone, the step is cut
        // so the fall is at most 5 percent of tension capacity, or 2 percent above half. For
        // example, tension 100, storage 40 and bound 10 give a limit of 5, so h halves.
        double bound = e * h - (canopy_.storage + surface_.storage) + soil_.maxPercolationRate * h;
        if (bound < 0.0)
            bound = 0.0;
        if (t > 0.0 && (soil_.storage - bound) / t < 1.0) {
            const double limit = soil_.storage / t < 0.5 ? 0.05 * t : 0.02 * t;
            if (limit < bound)
                h = h * limit / bound;
        }
        if (h < kShortestSubStep)
            h = kShortestSubStep;
        if (h > remaining)
            h = remaining;
        // Splits what remains into equal steps: 1 h left with h 0.3 gives k = floor(3.33) + 1 = 4
        // and h = 0.25.
        if (h < remaining) {
            const double k = std::floor(remaining / h) + 1.0;
            h = remaining / k;
        }
        // A remainder shorter than minimumRemainder_ is taken into this step.
        if (remaining - h < minimumRemainder_)
            h = remaining;

        // Within a sub-step, any precipitation suppresses evapotranspiration.
        const double ps = p * h;
        double es = ps > 0.0 ? 0.0 : e * h;
        double canopyExcess = 0.0, canopyEt = 0.0;
        // Water moves canopy, surface, soil, groundwater. es is lowered by the canopy and the
        // surface, so the soil gets only the demand they left.
        canopy_.step(ps, es, canopyExcess, canopyEt);
        double surfaceEt = 0.0, infiltration = 0.0, surfaceExcess = 0.0;
        // Both potentials are taken from storages before the soil step, so the soil's own step
        // does not change this sub-step's limits.
        surface_.step(canopyExcess, es, infiltrationPotential() * h, surfaceEt, infiltration,
                      surfaceExcess);
        double soilEt = 0.0, soilPercolation = 0.0;
        soil_.step(infiltration, es, soilPercolationPotential() * h, soilEt, soilPercolation);
        double inflow = soilPercolation;
        // Each layer's percolation is the inflow of the next; the last active layer's percolation
        // is not passed on in this loop.
        for (int i = 1; i <= layers; ++i) {
            double percolation = 0.0, outflow = 0.0;
            const double capacity = groundwaterPercolationPotential(i) * h;
            groundwater_[static_cast<std::size_t>(i - 1)]->step(inflow, capacity, h, percolation,
                                                                outflow);
            if (out.groundwaterPercolation)
                out.groundwaterPercolation[i - 1] += percolation;
            if (out.groundwaterOutflow)
                out.groundwaterOutflow[i - 1] += outflow;
            inflow = percolation;
        }
        out.canopyExcess += canopyExcess;
        out.canopyEt += canopyEt;
        out.surfaceExcess += surfaceExcess;
        out.surfaceEt += surfaceEt;
        out.infiltration += infiltration;
        out.soilEt += soilEt;
        out.soilPercolation += soilPercolation;
        remaining -= h;
        ++lastSubSteps_;
    }
    return 0;
}

// Rebinds if needed and prepares the layers from the unit. Without a unit, zero-capacity layers
// pass all water on as excess. Every layer then starts from its saved or initial storage.
int SMALoss::initialise(int &startFromState) {
    dropDeadUnit();
    if (!unit_ || unit_->name() != unitName_)
        resolveUnit();
    if (unit_) {
        prepareLayers();
    } else {
        // Nothing to account with: empty layers that pass all water on as excess.
        for (SMAStorageLayer *layer :
             {static_cast<SMAStorageLayer *>(&canopy_), static_cast<SMAStorageLayer *>(&surface_)})
            layer->capacity = layer->initialStorage = 0.0;
        soil_.capacity = soil_.initialStorage = soil_.tensionCapacity = 0.0;
        soil_.maxInfiltrationRate = soil_.maxPercolationRate = 0.0;
        groundwater_.clear();
    }
    canopy_.initialise(startFromState);
    surface_.initialise(startFromState);
    soil_.initialise(startFromState);
    for (std::size_t i = 0; i < groundwater_.size(); ++i) {
        SMAGroundwaterStorage &g = *groundwater_[i];
        // Groundwater starting values stop at the first layer without positive capacity.
        if (!(g.capacity > 0.0))
            break;
        // Saved values are matched to layers by position. A layer with no saved value starts from
        // its initial storage even when starting from state.
        g.savedStorage = i < savedGroundwater_.size() ? savedGroundwater_[i] : g.initialStorage;
        g.initialise(startFromState);
    }
    // A saved state of another run shape must not leave the arithmetic with missing values.
    for (SMAStorageLayer *layer :
         {static_cast<SMAStorageLayer *>(&canopy_), static_cast<SMAStorageLayer *>(&surface_),
          static_cast<SMAStorageLayer *>(&soil_)})
        if (isMissing(layer->storage))
            layer->storage = 0.0;
    return 0;
}

// ---- compute ----

TimeSeriesRecord *SMALoss::getEvapotranspirationRecord() {
    // Warns on every call made without an evapotranspiration record; a null result means
    // evapotranspiration is taken as zero.
    if (!etRecord_)
        postMessage1("Evapotranspiration potential is not defined for subbasin %s.\n"
                     "         Evapotranspiration set to zero.",
                     owner_->ownerName(), kSeverityWarning, kMessageList);
    return etRecord_;
}

double SMALoss::potentialEvapotranspiration(const DateTime &end, int minutes) {
    // Returns the record's total for the interval ending at end; non-metric values are turned from
    // inches into millimetres by 25.4. A missing record or value gives zero.
    if (!etRecord_)
        return 0.0;
    int status = 0;
    double value = etRecord_->periodValue(end - minutes, end, status);
    if (isMissing(value))
        return 0.0;
    if (etRecord_->unitSystem() != kUnitSystemMetric)
        value *= 25.4;
    return value;
}

// The flag is set only around the base compute, so computeBlock reads evapotranspiration and
// stores series only within it.
int SMALoss::compute() {
    // Bound by initialise(); a new binding here would drop the starting storages.
    setPathnames();
    setTimeWindow(defaultWindowStart(), defaultWindowEnd());
    for (auto &layer : groundwater_)
        layer->resetSeries();
    for (auto &record : series_)
        record.resetWindow();
    TimeSeriesRecord *et = getEvapotranspirationRecord();
    if (et) {
        // The evapotranspiration window starts one precipitation interval late, so each value is
        // the total of the interval ending there.
        et->setStartTime(defaultWindowStart() + precipRecord_.interval());
        et->resetWindow();
    }
    storeSeries_ = true;
    const int result = LossRateMethod::compute();
    storeSeries_ = false;
    return result;
}

// The step comes from the precipitation interval, with the default interval when that is not
// positive; the flux buffers get one entry per active groundwater layer.
int SMALoss::beginBlocks() {
    step_ = precipRecord_.interval();
    if (step_ <= 0)
        step_ = TimeSeriesBase::defaultInterval();
    const int layers = groundwaterLayerCount();
    gwPercolation_.assign(static_cast<std::size_t>(layers), 0.0);
    gwOutflow_.assign(static_cast<std::size_t>(layers), 0.0);
    return 0;
}

int SMALoss::computeBlock(const double *precipitation, int count, double *excess) {
    // Outside compute the evapotranspiration stays zero. The record is read without unit
    // conversion and then scaled from inches when it is not metric.
    std::vector<double> et(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    if (storeSeries_ && etRecord_) {
        const double *values = nullptr;
        const int read = etRecord_->retrieve(values, kUnitSystemNone);
        // Intervals the series does not reach evaporate nothing.
        const int n = std::min(read, count);
        for (int i = 0; i < n; ++i)
            et[static_cast<std::size_t>(i)] = isMissing(values[i]) ? 0.0 : values[i];
        if (n > 0 && etRecord_->unitSystem() != kUnitSystemMetric)
            for (double &v : et)
                v *= 25.4;
    }
    return computeBlockWithEt(precipitation, et.data(), count, excess);
}

int SMALoss::computeBlockWithEt(const double *precipitation, const double *et, int count,
                                double *excess) {
    // Blocks are begun again when the active layer count has changed, for example after a
    // rebinding.
    if (step_ <= 0 || gwPercolation_.size() != static_cast<std::size_t>(groundwaterLayerCount()))
        beginBlocks();
    const int layers = static_cast<int>(gwPercolation_.size());
    // Storage series get one slot more than the intervals, and slot 0 takes the storage at the
    // start of the block.
    for (std::size_t s = 0; s < series_.size(); ++s)
        blockSeries_[s].assign(static_cast<std::size_t>(count) + (isStorageSeries(s) ? 1 : 0), 0.0);
    blockSeries_[0][0] = canopy_.storage;
    blockSeries_[3][0] = surface_.storage;
    blockSeries_[6][0] = soil_.storage;
    for (int i = 0; i < layers; ++i)
        groundwater_[static_cast<std::size_t>(i)]->allocateBlock(count);
    SMAIntervalFluxes f;
    f.groundwaterPercolation = gwPercolation_.data();
    f.groundwaterOutflow = gwOutflow_.data();
    for (int j = 0; j < count; ++j) {
        const double pj = precipitation[j];
        // Missing precipitation counts as none in the accounting, but that interval's excess is
        // reported as missing.
        computeInterval(step_, isMissing(pj) ? 0.0 : pj, et ? et[j] : 0.0, f);
        excess[j] = isMissing(pj) ? kMissingValue : f.surfaceExcess;
        const auto u = static_cast<std::size_t>(j);
        blockSeries_[1][u] = f.canopyExcess;
        blockSeries_[2][u] = f.canopyEt;
        blockSeries_[4][u] = f.surfaceEt;
        blockSeries_[5][u] = f.infiltration;
        blockSeries_[7][u] = f.soilEt;
        blockSeries_[8][u] = f.soilPercolation;
        blockSeries_[0][u + 1] = canopy_.storage;
        blockSeries_[3][u + 1] = surface_.storage;
        blockSeries_[6][u + 1] = soil_.storage;
        for (int i = 0; i < layers; ++i) {
            SMAGroundwaterStorage &g = *groundwater_[static_cast<std::size_t>(i)];
            // The flux buffers are reset by each computeInterval, so they hold this interval's
            // totals; the storage is the layer's storage at the interval's end.
            g.recordInterval(j, gwPercolation_[static_cast<std::size_t>(i)],
                             gwOutflow_[static_cast<std::size_t>(i)], g.storage);
        }
    }
    int result = 0;
    // Series are stored only within compute; the layers' block buffers are freed either way.
    if (storeSeries_)
        result = storeSeriesBlock(count);
    for (int i = 0; i < layers; ++i)
        groundwater_[static_cast<std::size_t>(i)]->freeBlock();
    return result;
}

int SMALoss::storeSeriesBlock(int count) {
    // blockSeries_ is converted to inches in place for English units. The first failed store
    // returns its negative result, and the groundwater layers are stored after the nine series.
    const bool metric = basinUnitSystem() == kUnitSystemMetric;
    int result = 0;
    for (int index : kStoreOrder) {
        const auto s = static_cast<std::size_t>(index);
        TimeSeriesRecord &record = series_[s];
        std::vector<double> &values = blockSeries_[s];
        const int n = static_cast<int>(values.size());
        record.setUnitSystem(basinUnitSystem());
        record.setUnitsLabel(metric ? "MM" : "INCHES");
        if (!metric)
            hydro::metricToEnglish(values.data(), n, hydro::units::MM, hydro::units::INCHES);
        result = record.store(values.data(), n, 1);
        if (result < 0)
            return result;
    }
    const int layers = static_cast<int>(gwPercolation_.size());
    for (int i = 0; i < layers; ++i) {
        result = groundwater_[static_cast<std::size_t>(i)]->storeBlock();
        if (result < 0)
            return result;
    }
    (void)count;
    return 0;
}

// ---- results for views ----

int SMALoss::getSmaBalance(std::array<PrecisionNumber, kBalanceCount> &balance) {
    // Slots: 0 canopy excess, 1 infiltration, 2 soil percolation, 3–4 groundwater percolation, 5–6
    // groundwater outflow, 7–9 storage change of canopy, surface and soil, 10–11 groundwater
    // storage change, 12–14 evapotranspiration. Slots with no data stay empty; -1 means the owner
    // has not been computed.
    balance.fill(PrecisionNumber());
    if (!owner_->ownerIsComputed())
        return -1;
    const int system = basinUnitSystem();
    // English results get 2 decimals and metric results 1.
    const int decimals = system == kUnitSystemEnglish ? 2 : 1;
    auto readAll = [&](TimeSeriesRecord &record, PrecisionNumberArray &values) {
        // The window is reset before and after, so the read covers the whole window and leaves it
        // reset for other readers.
        record.resetWindow();
        const int n = record.retrieveNumbers(values, system);
        record.resetWindow();
        return n;
    };
    // Only positive, non-missing values are summed.
    auto total = [&](TimeSeriesRecord &record, PrecisionNumber &out) {
        PrecisionNumberArray values;
        if (readAll(record, values) <= 0)
            return;
        double sum = 0.0;
        for (int i = 0; i < values.count(); ++i) {
            const double v = values.at(i).value();
            if (!isMissing(v) && v > 0.0)
                sum += v;
        }
        out.set(sum, decimals);
    };
    // The change is last minus first, and it needs at least two values with neither missing.
    auto change = [&](TimeSeriesRecord &record, PrecisionNumber &out) {
        PrecisionNumberArray values;
        if (readAll(record, values) < 2 || values.count() < 2)
            return;
        const double first = values.at(0).value(), last = values.at(values.count() - 1).value();
        if (isMissing(first) || isMissing(last))
            return;
        out.set(last - first, decimals);
    };
    total(series_[1], balance[0]);
    total(series_[5], balance[1]);
    total(series_[8], balance[2]);
    change(series_[0], balance[7]);
    change(series_[3], balance[8]);
    change(series_[6], balance[9]);
    total(series_[2], balance[12]);
    total(series_[4], balance[13]);
    total(series_[7], balance[14]);
    // Only groundwater layers 1 and 2 have slots, and inactive layers leave theirs empty.
    for (int layer = 1; layer <= 2; ++layer) {
        SMAGroundwaterStorage *g = groundwaterLayer(layer);
        if (!g || !(g->capacity > 0.0))
            continue;
        const auto i = static_cast<std::size_t>(layer - 1);
        total(g->percolationSeries, balance[3 + i]);
        total(g->outflowSeries, balance[5 + i]);
        change(g->storageSeries, balance[10 + i]);
    }
    return 0;
}

// ---- series names and windows ----

void SMALoss::setPathnames() {
    LossRateMethod::setPathnames();
    const std::string name = owner_->ownerName();
    for (std::size_t i = 0; i < series_.size(); ++i) {
        series_[i].setPartB(name);
        // Part C and data type come from kSeries by the series' index.
        series_[i].setPartC(kSeries[i].partC);
        series_[i].setUnitSystem(basinUnitSystem());
        series_[i].setDataTypeLabel(kSeries[i].dataType);
    }
    for (auto &layer : groundwater_)
        layer->setPathnames(name);
}

void SMALoss::setPathnamesAndWindow(const DateTime &start, const DateTime &end,
                                    const std::string &run) {
    LossRateMethod::setPathnamesAndWindow(start, end, run);
    setPathnames();
    for (auto &record : series_)
        record.setPartF(run);
    for (auto &layer : groundwater_)
        layer->setPathnamesAndWindow(owner_->ownerName(), start, end, run);
    setTimeWindow(start, end);
}

void SMALoss::setTimeWindow(const DateTime &start, const DateTime &end) {
    LossRateMethod::setTimeWindow(start, end);
    for (std::size_t i = 0; i < series_.size(); ++i) {
        // Flux series start where the precipitation record starts, and storage series at the
        // window start.
        series_[i].setStartTime(isStorageSeries(i) ? start : precipRecord_.startTime());
        series_[i].setEndTime(end);
        series_[i].resetWindow();
    }
    for (auto &layer : groundwater_)
        layer->setTimeWindow(start, end);
}

// ---- copy, file and state ----

int SMALoss::copyParameters(const LossRateMethod &other) {
    // A method of another type is not copied, and its type code is returned. The unit name,
    // percents and impervious part are copied; overrides and scale factors are not.
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const SMALoss &>(other);
    setSoilMoistureUnit(source.unitName_);
    initial_ = source.initial_;
    copyImpervious(source);
    return 0;
}

void SMALoss::writeParameters(std::ostream &os) {
    LossRateMethod::writeParameters(os);
    if (!unitName_.empty())
        os << "     Soil Moisture Unit: " << unitName_ << "\n";
    // The unit line is written only when a unit is named, but all five percent lines are always
    // written.
    writeParameterLine(os, "Initial Canopy Storage Percent", initial_[0]);
    writeParameterLine(os, "Initial Surface Storage Percent", initial_[1]);
    writeParameterLine(os, "Initial Soil Storage Percent", initial_[2]);
    writeParameterLine(os, "Initial Gw1 Storage Percent", initial_[3]);
    writeParameterLine(os, "Initial Gw2 Storage Percent", initial_[4]);
}

bool SMALoss::takeKey(const KeywordLine &line) {
    // The index of each key matches setInitial's index; keys not listed here go to the base class.
    static const std::array<const char *, 5> keys = {
        "initialcanopystoragepercent", "initialsurfacestoragepercent", "initialsoilstoragepercent",
        "initialgw1storagepercent", "initialgw2storagepercent"};
    if (line.key == "soilmoistureunit") {
        setSoilMoistureUnit(line.value);
        return true;
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (line.key == keys[i]) {
            setInitial(static_cast<int>(i), line.value);
            return true;
        }
    return LossRateMethod::takeKey(line);
}

void SMALoss::saveState(std::ostream &os) {
    // The line holds the head, the three storages, the count of active groundwater layers and then
    // each active layer's storage, which loadState reads back in that order.
    writeStateHead(os);
    canopy_.writeState(os);
    surface_.writeState(os);
    soil_.writeState(os);
    int layers = 0;
    for (const auto &layer : groundwater_)
        if (layer->capacity > 0.0)
            ++layers;
    os << layers << " ";
    for (int i = 0; i < layers; ++i)
        groundwater_[static_cast<std::size_t>(i)]->writeState(os);
    os << "\n";
}

int SMALoss::loadState(StateTokens &tokens) {
    const std::string name = takeStateName(tokens);
    // A state line of another method kind is skipped with 0.
    if (methodKindFromKeyword(lossRateRegistry(), name, LossRateMethod::kCode) != kCode)
        return 0;
    std::array<double, 3> storages{};
    for (double &v : storages)
        if (!parseStateValue(tokens.word(), v)) {
            postMessage2("Invalid %s loss state for subbasin %s", this->name(), owner_->ownerName(),
                         kSeverityError, kMessageList);
            return -1;
        }
    int count = 0;
    // The count is bounded: a state line never makes more layers than a unit may have.
    if (!parseStateCount(tokens.word(), kMaxStateLayers, count)) {
        postMessage2("Invalid %s loss state for subbasin %s", this->name(), owner_->ownerName(),
                     kSeverityError, kMessageList);
        return -1;
    }
    std::vector<double> groundwater;
    for (int i = 0; i < count; ++i) {
        double v = 0.0;
        if (!parseStateValue(tokens.word(), v)) {
            postMessage2("Invalid %s loss state for subbasin %s", this->name(), owner_->ownerName(),
                         kSeverityError, kMessageList);
            return -1;
        }
        groundwater.push_back(v);
    }
    // Values are kept only after the whole line has parsed, so a bad line leaves the earlier saved
    // storages; they take effect at initialise with startFromState 1.
    canopy_.savedStorage = storages[0];
    surface_.savedStorage = storages[1];
    soil_.savedStorage = storages[2];
    savedGroundwater_ = std::move(groundwater);
    return 0;
}

} // namespace tal
