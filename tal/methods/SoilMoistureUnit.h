// SoilMoistureUnit: a named set of soil parameters for soil moisture accounting, and the
// observers of units and of the project's unit list.
#pragma once

#include "tal/core/KeywordBlock.h"
#include "tal/core/ParameterValue.h"

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class SoilMoistureUnit;
class SoilMoistureUnitList;

class SoilMoistureUnitObserver {
public:
    explicit SoilMoistureUnitObserver(SoilMoistureUnit &unit);
    virtual ~SoilMoistureUnitObserver();
    SoilMoistureUnitObserver(const SoilMoistureUnitObserver &) = delete;
    SoilMoistureUnitObserver &operator=(const SoilMoistureUnitObserver &) = delete;
    virtual void nameChanged(const std::string &) {}
    virtual void parametersChanged() {}
    virtual void unitDeleted() {}
    SoilMoistureUnit *unit() const { return unit_; }

private:
    friend class SoilMoistureUnit;
    SoilMoistureUnit *unit_;
};

class SoilMoistureUnitListObserver {
public:
    explicit SoilMoistureUnitListObserver(SoilMoistureUnitList *list);
    virtual ~SoilMoistureUnitListObserver();
    SoilMoistureUnitListObserver(const SoilMoistureUnitListObserver &) = delete;
    SoilMoistureUnitListObserver &operator=(const SoilMoistureUnitListObserver &) = delete;
    virtual void unitAdded(SoilMoistureUnit &) {}
    virtual void unitRemoved(SoilMoistureUnit &) {}
    virtual void unitSystemChanged(int) {}
    SoilMoistureUnitList *list() const { return list_; }

private:
    friend class SoilMoistureUnitList;
    SoilMoistureUnitList *list_;
};

// One groundwater layer of a unit; its number is its 1-based position.
struct GroundwaterLayerParameters {
    int number = 0;
    ParameterValue capacity;
    ParameterValue percolationRate;
    ParameterValue storageCoefficient;
};

class SoilMoistureUnit {
public:
    // More layers than this are refused: a count comes from files written by people.
    static constexpr int kMaxGroundwaterLayers = 100;
    static constexpr int kFlagCount = 12;
    // Indices of the six soil parameters.
    enum Soil {
        kCanopyCapacity,
        kSurfaceCapacity,
        kSoilCapacity,
        kTensionCapacity,
        kInfiltrationRate,
        kPercolationRate,
        kSoilParameterCount
    };

    SoilMoistureUnit();
    // Name, parameters, layers and flags; changed 1; no observers.
    SoilMoistureUnit(const SoilMoistureUnit &other);
    SoilMoistureUnit &operator=(const SoilMoistureUnit &) = delete;
    virtual ~SoilMoistureUnit();

    const std::string &name() const { return name_; }
    int setName(const std::string &name);

    const ParameterValue &soilParameter(Soil which) const { return soil_[which]; }
    int setSoilParameter(Soil which, const std::string &text);
    int setSoilParameterValue(Soil which, const PrecisionNumber &number);
    const ParameterValue &canopyStorageCapacity() const { return soil_[kCanopyCapacity]; }
    const ParameterValue &surfaceStorageCapacity() const { return soil_[kSurfaceCapacity]; }
    const ParameterValue &soilStorageCapacity() const { return soil_[kSoilCapacity]; }
    const ParameterValue &soilTensionStorageCapacity() const { return soil_[kTensionCapacity]; }
    const ParameterValue &soilMaximumInfiltrationRate() const { return soil_[kInfiltrationRate]; }
    const ParameterValue &soilMaximumPercolationRate() const { return soil_[kPercolationRate]; }

    // Setters by layer number (1 or more; the layers before it are made). A number outside
    // 1..kMaxGroundwaterLayers names no layer: -3 and nothing changes.
    int setGroundwaterStorageCapacity(int layer, const std::string &text);
    int setGroundwaterPercolationRate(int layer, const std::string &text);
    int setGroundwaterStorageCoefficient(int layer, const std::string &text);
    int setGroundwaterStorageCapacityValue(int layer, const PrecisionNumber &number);
    int setGroundwaterPercolationRateValue(int layer, const PrecisionNumber &number);
    int setGroundwaterStorageCoefficientValue(int layer, const PrecisionNumber &number);

    int groundwaterLayerCount() const { return static_cast<int>(layers_.size()); }
    // Layer n, appending layers up to n; null for n outside 1..kMaxGroundwaterLayers.
    GroundwaterLayerParameters *groundwaterLayer(int n);
    const ParameterValue &groundwaterStorageCapacity(int n) const;
    const ParameterValue &groundwaterPercolationRate(int n) const;
    const ParameterValue &groundwaterStorageCoefficient(int n) const;

    int etInTensionZone(int month) const { return flags_.at(static_cast<std::size_t>(month)); }
    void etInTensionZoneFromText(const std::vector<std::string> &texts, int count);
    void etInTensionZoneToText(std::vector<std::string> &texts, int count) const;
    // The twelve monthly flags from "Yes" (any letter case; every other text clears the
    // month); a change marks the unit changed and tells its observers, as the other setters do.
    void setETInTensionZone(const std::vector<std::string> &texts);

    virtual void setUnitSystem(int system);
    int validate() const;
    void write(std::ostream &os) const;
    void read(KeywordList &block);

    int isChanged() const { return changed_; }
    void setChanged(int flag) { changed_ = flag; }
    void attach(SoilMoistureUnitObserver *observer);
    void detach(SoilMoistureUnitObserver *observer);

private:
    void parametersChanged();
    int setLayerText(int layer, ParameterValue GroundwaterLayerParameters::*which,
                     const std::string &text);
    int setLayerNumber(int layer, ParameterValue GroundwaterLayerParameters::*which,
                       const PrecisionNumber &number);
    const ParameterValue &layerValue(int n,
                                     ParameterValue GroundwaterLayerParameters::*which) const;

    std::string name_;
    std::array<ParameterValue, kSoilParameterCount> soil_;
    std::vector<std::unique_ptr<GroundwaterLayerParameters>> layers_;
    std::array<int, kFlagCount> flags_;
    int changed_ = 1;
    std::vector<SoilMoistureUnitObserver *> observers_;
};

} // namespace tal
