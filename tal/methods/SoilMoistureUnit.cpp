// Soil moisture units: parameters, groundwater layers, validation and their file block.
#include "tal/methods/SoilMoistureUnit.h"

#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/MethodSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tal {

namespace {

// Kind codes given to each ParameterValue, shared by the depths (canopy, surface, soil, tension
// and groundwater capacities), the infiltration rate, the percolation rates and the coefficients.
constexpr int kDepthCode = 52, kInfiltrationCode = 53, kPercolationCode = 54, kCoefficientCode = 55;

// One row per soil parameter: the label written to the file, the lowercase key read from it, the
// kind code and the two validation messages.
struct SoilRow {
    const char *label;
    const char *key;
    int code;
    const char *unsetFormat;
    const char *rangeFormat;
};

// Rows are indexed by the Soil enum: read casts the row index to Soil, and validate pairs
// kTensionCapacity with kSoilCapacity, so the order must match it.
constexpr std::array<SoilRow, SoilMoistureUnit::kSoilParameterCount> kSoilRows = {{
    {"Canopy Storage Capacity", "canopystoragecapacity", kDepthCode,
     "Maximum canopy storage is not set for unit %s",
     "Maximum canopy storage exceeds range for unit %s"},
    {"Surface Storage Capacity", "surfacestoragecapacity", kDepthCode,
     "Maximum surface storage is not set for unit %s",
     "Maximum surface storage exceeds range for unit %s"},
    {"Soil Storage Capacity", "soilstoragecapacity", kDepthCode,
     "Maximum soil storage is not set for unit %s",
     "Maximum soil storage exceeds range for unit %s"},
    {"Soil Tension Storage Capacity", "soiltensionstoragecapacity", kDepthCode,
     "Maximum soil tension storage is not set for unit %s",
     "Maximum soil tension storage exceeds range for unit %s"},
    {"Soil Maximum Infiltration Rate", "soilmaximuminfiltrationrate", kInfiltrationCode,
     "Maximum soil infiltration rate is not set for unit %s",
     "Maximum soil infiltration rate exceeds range for unit %s"},
    {"Soil Maximum Percolation Rate", "soilmaximumpercolationrate", kPercolationCode,
     "Maximum soil percolation rate is not set for unit %s",
     "Maximum soil percolation rate exceeds range for unit %s"},
}};

// A shared undefined value handed back by reference for a layer that does not exist; being static,
// it outlives every call.
const ParameterValue &unsetValue() {
    static const ParameterValue unset;
    return unset;
}

// A layer number from a file: whole digits only, so that a huge or malformed count is refused
// before anything is allocated.
int layerNumberFromText(const std::string &text) {
    // Empty text or any non-digit gives -1, which read treats as no layer; for example "-2" and
    // "2a" both give -1.
    if (text.empty() || !std::all_of(text.begin(), text.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; }))
        return -1;
    // More than nine digits is reported as one past the limit without calling atoi, so the
    // conversion cannot overflow; "0000000003" is ten digits and is refused even though it reads
    // as 3.
    if (text.size() > 9)
        return SoilMoistureUnit::kMaxGroundwaterLayers + 1;
    // "0" gives 0, which read also ignores.
    return std::atoi(text.c_str());
}

} // namespace

// The observer registers itself with the unit as it is built and keeps the pointer until the unit
// tells it of the end.
SoilMoistureUnitObserver::SoilMoistureUnitObserver(SoilMoistureUnit &unit) : unit_(&unit) {
    unit.attach(this);
}

// unit_ is null once the unit has been destroyed, so a dead unit is never detached from.
SoilMoistureUnitObserver::~SoilMoistureUnitObserver() {
    if (unit_)
        unit_->detach(this);
}

SoilMoistureUnit::SoilMoistureUnit() {
    for (int i = 0; i < kSoilParameterCount; ++i)
        soil_[static_cast<std::size_t>(i)] =
            ParameterValue(kSoilRows[static_cast<std::size_t>(i)].code, kBasinModelKind);
    flags_.fill(1);
}

SoilMoistureUnit::SoilMoistureUnit(const SoilMoistureUnit &other)
    : name_(other.name_), soil_(other.soil_), flags_(other.flags_) {
    for (const auto &layer : other.layers_)
        layers_.push_back(std::make_unique<GroundwaterLayerParameters>(*layer));
}

// The loop runs over a copy, so an observer may detach itself inside unitDeleted without
// disturbing it; unit_ is cleared so that the observer's own destructor skips the detach.
SoilMoistureUnit::~SoilMoistureUnit() {
    // Each observer hears of the end once and then forgets the unit.
    const auto observers = observers_;
    for (SoilMoistureUnitObserver *observer : observers) {
        observer->unitDeleted();
        observer->unit_ = nullptr;
    }
}

// An unchanged name does nothing; otherwise the unit is marked changed and every observer is told,
// again over a copy of the list.
int SoilMoistureUnit::setName(const std::string &name) {
    if (name == name_)
        return 0;
    name_ = name;
    changed_ = 1;
    const auto observers = observers_;
    for (SoilMoistureUnitObserver *observer : observers)
        observer->nameChanged(name_);
    return 0;
}

void SoilMoistureUnit::parametersChanged() {
    changed_ = 1;
    const auto observers = observers_;
    for (SoilMoistureUnitObserver *observer : observers)
        observer->parametersChanged();
}

int SoilMoistureUnit::setSoilParameter(Soil which, const std::string &text) {
    return setParameterText(soil_[which], text, [this] { parametersChanged(); });
}

// An equal number returns 0 without notifying anyone; only a real change marks the unit changed.
int SoilMoistureUnit::setSoilParameterValue(Soil which, const PrecisionNumber &number) {
    ParameterValue &p = soil_[which];
    if (static_cast<const PrecisionNumber &>(p) == number)
        return 0;
    p.assignNumber(number);
    parametersChanged();
    return 0;
}

// A number outside 1 to kMaxGroundwaterLayers gives null; otherwise every missing layer up to n is
// created, so asking for layer 2 on a unit with no layers makes layers 1 and 2.
GroundwaterLayerParameters *SoilMoistureUnit::groundwaterLayer(int n) {
    if (n < 1 || n > kMaxGroundwaterLayers)
        return nullptr;
    while (static_cast<int>(layers_.size()) < n) {
        auto layer = std::make_unique<GroundwaterLayerParameters>();
        layer->number = static_cast<int>(layers_.size()) + 1;
        layer->capacity = ParameterValue(kDepthCode, kBasinModelKind);
        layer->percolationRate = ParameterValue(kPercolationCode, kBasinModelKind);
        layer->storageCoefficient = ParameterValue(kCoefficientCode, kBasinModelKind);
        // A layer added later keeps the unit's system, not the program's common one.
        layer->capacity.setUnitSystem(soil_[0].unitSystem());
        layer->percolationRate.setUnitSystem(soil_[0].unitSystem());
        layer->storageCoefficient.setUnitSystem(soil_[0].unitSystem());
        layers_.push_back(std::move(layer));
    }
    return layers_[static_cast<std::size_t>(n - 1)].get();
}

// -3 means the layer number is out of range; a valid number makes the layer if it does not exist.
int SoilMoistureUnit::setLayerText(int layer, ParameterValue GroundwaterLayerParameters::*which,
                                   const std::string &text) {
    GroundwaterLayerParameters *l = groundwaterLayer(layer);
    if (!l)
        return -3;
    return setParameterText(l->*which, text, [this] { parametersChanged(); });
}

int SoilMoistureUnit::setLayerNumber(int layer, ParameterValue GroundwaterLayerParameters::*which,
                                     const PrecisionNumber &number) {
    GroundwaterLayerParameters *l = groundwaterLayer(layer);
    if (!l)
        return -3;
    if (static_cast<const PrecisionNumber &>(l->*which) == number)
        return 0;
    (l->*which).assignNumber(number);
    parametersChanged();
    return 0;
}

int SoilMoistureUnit::setGroundwaterStorageCapacity(int layer, const std::string &text) {
    return setLayerText(layer, &GroundwaterLayerParameters::capacity, text);
}
int SoilMoistureUnit::setGroundwaterPercolationRate(int layer, const std::string &text) {
    return setLayerText(layer, &GroundwaterLayerParameters::percolationRate, text);
}
int SoilMoistureUnit::setGroundwaterStorageCoefficient(int layer, const std::string &text) {
    return setLayerText(layer, &GroundwaterLayerParameters::storageCoefficient, text);
}
int SoilMoistureUnit::setGroundwaterStorageCapacityValue(int layer, const PrecisionNumber &n) {
    return setLayerNumber(layer, &GroundwaterLayerParameters::capacity, n);
}
int SoilMoistureUnit::setGroundwaterPercolationRateValue(int layer, const PrecisionNumber &n) {
    return setLayerNumber(layer, &GroundwaterLayerParameters::percolationRate, n);
}
int SoilMoistureUnit::setGroundwaterStorageCoefficientValue(int layer, const PrecisionNumber &n) {
    return setLayerNumber(layer, &GroundwaterLayerParameters::storageCoefficient, n);
}

// Layers are found by their number, not their position; a number with no layer gives the shared
// undefined value instead of creating one.
const ParameterValue &
SoilMoistureUnit::layerValue(int n, ParameterValue GroundwaterLayerParameters::*which) const {
    for (const auto &layer : layers_)
        if (layer->number == n)
            return (*layer).*which;
    return unsetValue();
}

const ParameterValue &SoilMoistureUnit::groundwaterStorageCapacity(int n) const {
    return layerValue(n, &GroundwaterLayerParameters::capacity);
}
const ParameterValue &SoilMoistureUnit::groundwaterPercolationRate(int n) const {
    return layerValue(n, &GroundwaterLayerParameters::percolationRate);
}
const ParameterValue &SoilMoistureUnit::groundwaterStorageCoefficient(int n) const {
    return layerValue(n, &GroundwaterLayerParameters::storageCoefficient);
}

// Only the first min(count, kFlagCount, texts.size()) flags are set, each 1 for "yes" in any case
// and 0 otherwise; later flags keep their values, which the constructor sets to 1.
void SoilMoistureUnit::etInTensionZoneFromText(const std::vector<std::string> &texts, int count) {
    const int n = std::min({count, kFlagCount, static_cast<int>(texts.size())});
    for (int i = 0; i < n; ++i) {
        std::string t = texts[static_cast<std::size_t>(i)];
        std::transform(t.begin(), t.end(), t.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        flags_[static_cast<std::size_t>(i)] = t == "yes" ? 1 : 0;
    }
}

// The flags are compared with a copy so that observers are told only when some flag actually
// changed.
void SoilMoistureUnit::setETInTensionZone(const std::vector<std::string> &texts) {
    const auto before = flags_;
    etInTensionZoneFromText(texts, kFlagCount);
    if (flags_ != before)
        parametersChanged();
}

// count is clamped to 0..kFlagCount, so a negative count gives an empty list.
void SoilMoistureUnit::etInTensionZoneToText(std::vector<std::string> &texts, int count) const {
    texts.clear();
    const int n = std::min(std::max(count, 0), kFlagCount);
    for (int i = 0; i < n; ++i)
        texts.emplace_back(flags_[static_cast<std::size_t>(i)] ? "Yes" : "No");
}

// Every soil and layer value takes the system, and observers are notified even when the system is
// the same.
void SoilMoistureUnit::setUnitSystem(int system) {
    for (ParameterValue &p : soil_)
        p.setUnitSystem(system);
    for (auto &layer : layers_) {
        layer->capacity.setUnitSystem(system);
        layer->percolationRate.setUnitSystem(system);
        layer->storageCoefficient.setUnitSystem(system);
    }
    parametersChanged();
}

// Returns the number of errors, posting one message for each.
int SoilMoistureUnit::validate() const {
    int errors = 0;
    // The unset test comes before the range test, so a parameter posts at most one message from
    // here; it returns true only when the value is defined and in range.
    auto check = [&](const ParameterValue &p, const char *unset, const char *range) {
        if (!p.isDefined()) {
            postMessage1(unset, name_, kSeverityError, kMessageList);
            ++errors;
            return false;
        }
        if (p.validate() != 0) {
            postMessage1(range, name_, kSeverityError, kMessageList);
            ++errors;
            return false;
        }
        return true;
    };
    for (int i = 0; i < kSoilParameterCount; ++i) {
        const auto &row = kSoilRows[static_cast<std::size_t>(i)];
        const bool good =
            check(soil_[static_cast<std::size_t>(i)], row.unsetFormat, row.rangeFormat);
        // The tension-against-soil test runs only when tension passed its own checks; an undefined
        // soil capacity is compared as kMissingValue.
        if (i == kTensionCapacity && good) {
            const ParameterValue &soil = soil_[kSoilCapacity];
            const double capacity = soil.isDefined() ? soil.value() : kMissingValue;
            if (soil_[kTensionCapacity].value() > capacity) {
                postMessage1("Soil tension storage exceeds soil capacity for unit %s", name_,
                             kSeverityError, kMessageList);
                ++errors;
            }
        }
    }
    // Each layer is checked in stored order; capacity and coefficient have an extra test for
    // values of 0 or below, and a failed check skips that extra test.
    for (const auto &layer : layers_) {
        // A layer of capacity 0 would be divided by in the percolation of the layer above.
        if (check(layer->capacity, "Maximum groundwater storage is not set for unit %s",
                  "Maximum groundwater storage exceeds range for unit %s") &&
            layer->capacity.value() <= 0.0) {
            postMessage1("Maximum groundwater storage exceeds range for unit %s", name_,
                         kSeverityError, kMessageList);
            ++errors;
        }
        check(layer->percolationRate, "Maximum groundwater percolation rate is not set for unit %s",
              "Maximum groundwater percolation rate exceeds range for unit %s");
        // A coefficient of 0 is inside the table's limits but would empty the layer in no
        // time (a division by zero in the layer step): refused here.
        if (check(layer->storageCoefficient,
                  "Groundwater storage coefficient is not set for unit %s",
                  "Groundwater storage coefficient exceeds range for unit %s") &&
            layer->storageCoefficient.value() <= 0.0) {
            postMessage1("Groundwater storage coefficient exceeds range for unit %s", name_,
                         kSeverityError, kMessageList);
            ++errors;
        }
    }
    return errors;
}

// The block's line order is the one read accepts: the soil rows, then each layer's number line
// followed by its three values, then every flag, then End.
void SoilMoistureUnit::write(std::ostream &os) const {
    os << "\nSoil Moisture Unit: " << name_ << "\n";
    for (int i = 0; i < kSoilParameterCount; ++i)
        os << "     " << kSoilRows[static_cast<std::size_t>(i)].label << ": "
           << soil_[static_cast<std::size_t>(i)].text() << "\n";
    for (const auto &layer : layers_) {
        os << "     Groundwater Layer: " << layer->number << "\n";
        os << "     Groundwater Storage Capacity: " << layer->capacity.text() << "\n";
        os << "     Groundwater Maximum Percolation Rate: " << layer->percolationRate.text()
           << "\n";
        os << "     Groundwater Storage Coefficient: " << layer->storageCoefficient.text() << "\n";
    }
    for (int flag : flags_)
        os << "     Use ET in Tension Zone: " << (flag ? "Yes" : "No") << "\n";
    os << "End:\n";
}

// Lines already used are skipped; layer remembers the latest valid groundwaterlayer line, and
// value lines before one, or after an invalid one, are marked used but not stored.
void SoilMoistureUnit::read(KeywordList &block) {
    int layer = 0;
    std::vector<std::string> etTexts;
    for (KeywordLine &line : block) {
        if (line.used)
            continue;
        bool taken = true;
        bool soil = false;
        for (int i = 0; i < kSoilParameterCount && !soil; ++i)
            if (line.key == kSoilRows[static_cast<std::size_t>(i)].key) {
                setSoilParameter(static_cast<Soil>(i), line.value);
                soil = true;
            }
        if (soil) {
        } else if (line.key == "groundwaterlayer") {
            // A malformed number becomes -1 and a too-large one is reported and reset to 0; either
            // way the next layer values are dropped until a valid layer line.
            layer = layerNumberFromText(line.value);
            if (layer > kMaxGroundwaterLayers) {
                postMessage2("Groundwater layer %s exceeds the limit of %d layers", line.value,
                             kMaxGroundwaterLayers, kSeverityError, kMessageList);
                layer = 0;
            }
            if (layer > 0)
                groundwaterLayer(layer);
        } else if (line.key == "groundwaterstoragecapacity") {
            if (layer > 0)
                setGroundwaterStorageCapacity(layer, line.value);
        } else if (line.key == "groundwatermaximumpercolationrate") {
            if (layer > 0)
                setGroundwaterPercolationRate(layer, line.value);
        } else if (line.key == "groundwaterstoragecoefficient") {
            if (layer > 0)
                setGroundwaterStorageCoefficient(layer, line.value);
        } else if (line.key == "useetintensionzone") {
            // The first kFlagCount flag lines are kept and each extra one posts a warning.
            if (static_cast<int>(etTexts.size()) < kFlagCount)
                etTexts.push_back(line.value);
            else
                postMessage(" More than 12 entries for Use ET in Tension Zone", kSeverityWarning,
                            kMessageList);
        } else if (line.key != "end") {
            // Unknown keys stay unused, so other readers of the block can still take them.
            taken = false;
        }
        if (taken)
            line.used = 1;
    }
    // Unlike setETInTensionZone, this sets the flags without telling observers, and only as many
    // flags as there were lines.
    if (!etTexts.empty())
        etInTensionZoneFromText(etTexts, static_cast<int>(etTexts.size()));
}

// Duplicates are not checked; detach removes every entry for the observer.
void SoilMoistureUnit::attach(SoilMoistureUnitObserver *observer) {
    observers_.push_back(observer);
}

void SoilMoistureUnit::detach(SoilMoistureUnitObserver *observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

} // namespace tal
