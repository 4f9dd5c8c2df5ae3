// The layer steps of soil moisture accounting and the groundwater layers' series.
#include "tal/methods/SMALayers.h"

#include "libHydro/UnitConversion.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/MethodSupport.h"

#include <cstdlib>

namespace tal {

// With startFromState 1 the layer starts from the storage read from a saved state; any other value
// starts it from its initial storage.
void SMAStorageLayer::initialise(int startFromState) {
    storage = startFromState == 1 ? savedStorage : initialStorage;
}

// Writes the current storage and then a space, so the values of successive layers on one state
// line stay separate tokens.
void SMAStorageLayer::writeState(std::ostream &os) const {
    writeStateValue(os, storage);
    os << " ";
}

// Only savedStorage is filled here; the working storage takes it when initialise(1) runs.
// std::atof gives 0 for a word that is not a number.
void SMAStorageLayer::readState(StateTokens &tokens) {
    savedStorage = std::atof(tokens.word().c_str());
}

// Gives the hours until evapotranspiration empties the canopy at the current rate. For example, 2
// mm held at 0.5 mm/h gives 4 h. A storage at or below kSmallestStorage counts as empty.
double SMACanopy::timeToEvent() const {
    if (etRate > 0.0 && storage > kSmallestStorage)
        return storage / etRate;
    return kNoEvent;
}

// Precipitation and evapotranspiration exclude each other here: when any precipitation falls, et
// is left untouched. For example, capacity 2, storage 1.5 and precipitation 1 give storage 2 and
// excess 0.5. Without precipitation, et draws the storage down and is itself lowered by what
// evaporated, so the remainder reaches the layers below.
void SMACanopy::step(double precipitation, double &et, double &excess, double &evaporated) {
    excess = 0.0;
    evaporated = 0.0;
    if (precipitation > 0.0) {
        storage += precipitation;
        if (storage > capacity) {
            excess = storage - capacity;
            storage = capacity;
        }
    } else if (et > 0.0) {
        // A demand at or above the storage empties the canopy; what it could not meet stays in et.
        if (et >= storage) {
            evaporated = storage;
            storage = 0.0;
            et -= evaporated;
        } else {
            evaporated = et;
            storage -= et;
            et = 0.0;
        }
    }
}

// The surface empties through evapotranspiration and infiltration together, so both rates count
// towards the time to empty.
double SMASurface::timeToEvent() const {
    const double rate = etRate + infiltrationRate;
    if (rate > 0.0 && storage > kSmallestStorage)
        return storage / rate;
    return kNoEvent;
}

// Evapotranspiration is taken first, from the storage held before the inflow. Then storage plus
// inflow infiltrates up to infiltrationCapacity, the rest refills the surface up to capacity, and
// anything above that spills as excess. For example, storage 1, inflow 3, infiltration capacity 2
// and capacity 1.5 give infiltration 2, storage 1.5 and excess 0.5.
void SMASurface::step(double inflow, double &et, double infiltrationCapacity, double &evaporated,
                      double &infiltration, double &excess) {
    evaporated = 0.0;
    if (et > 0.0) {
        if (storage <= et) {
            evaporated = storage;
            storage = 0.0;
            et -= evaporated;
        } else {
            evaporated = et;
            storage -= et;
            et = 0.0;
        }
    }
    const double available = storage + inflow;
    double rest = 0.0;
    if (available > infiltrationCapacity) {
        infiltration = infiltrationCapacity;
        rest = available - infiltrationCapacity;
    } else {
        infiltration = available;
    }
    excess = 0.0;
    // Nothing left after infiltration means the surface ends empty.
    if (rest <= 0.0) {
        storage = 0.0;
    } else if (rest <= capacity) {
        storage = rest;
    } else {
        excess = rest - capacity;
        storage = capacity;
    }
}

// The factor is the fill ratio r of the tension zone, and it stays continuous at both break
// points: 0.5 at r 0.5 and 1 at r 0.6. For example, r 0.55 gives 0.75. A tension capacity of zero
// or less gives full evapotranspiration.
double SMASoil::etFactor() const {
    if (tensionCapacity <= 0.0)
        return 1.0;
    const double r = storage / tensionCapacity;
    if (r > 0.6)
        return 1.0;
    if (r > 0.5)
        return 5.0 * r - 2.0;
    return r;
}

// Gives the time to the next break point of etFactor (0.6 and then 0.5 of the tension zone), or to
// empty. For example, tension capacity 10, storage 8 and rate 1 give 2 h to reach 6.
double SMASoil::timeToEvent() const {
    const double rate = etFactor() * etRate + percolationRate;
    if (!(rate > 0.0 && storage > kSmallestStorage))
        return kNoEvent;
    const double t = tensionCapacity;
    if (storage > 0.6 * t)
        return (storage - 0.6 * t) / rate;
    if (storage > 0.5 * t)
        return (storage - 0.5 * t) / rate;
    return storage / rate;
}

// Demand is met first from free water above the tension zone, at full rate, and then from tension
// water scaled by etFactor. Since et is taken by value, the demand left here is not passed back to
// the caller. Infiltration is added only after evapotranspiration.
void SMASoil::step(double infiltration, double et, double percolationCapacity, double &evaporated,
                   double &percolation) {
    const double t = tensionCapacity;
    evaporated = 0.0;
    if (et > 0.0) {
        if (storage > t) {
            const double free = storage - t;
            if (free > et) {
                evaporated = et;
                storage -= et;
                et = 0.0;
            } else {
                evaporated = free;
                storage -= free;
                et -= free;
            }
        }
        if (et > 0.0) {
            // etFactor is evaluated after the free water has gone, so it reflects the storage that
            // remains. Capping at the storage keeps the soil from going negative.
            double x = et * etFactor();
            if (x > storage)
                x = storage;
            evaporated += x;
            storage -= x;
        }
    }
    storage += infiltration;
    // Only water above the tension zone percolates. For example, tension 10, storage 13 after
    // infiltration and a percolation capacity of 2 give percolation 2 and storage 11.
    if (storage <= t) {
        percolation = 0.0;
    } else {
        const double free = storage - t;
        if (free > percolationCapacity) {
            percolation = percolationCapacity;
            storage -= percolationCapacity;
        } else {
            percolation = free;
            storage = t;
        }
    }
}

// The layer empties through percolation plus the linear-reservoir outflow storage / k. For
// example, storage 10, k 20 and percolation rate 0.5 give a rate of 1 and 10 h.
double SMAGroundwaterStorage::timeToEvent() const {
    double rate = percolationRate;
    if (storageCoefficient > 0.0)
        rate += storage / storageCoefficient;
    if (rate > 0.0 && storage > kSmallestStorage)
        return storage / rate;
    return kNoEvent;
}

// Trapezoidal step: o1 is the outflow rate at the start, and o2 = S_end / k is solved from S_end =
// S + I - P - h (o1 + o2) / 2. For example, storage 10, k 10, no inflow or percolation and 2 h
// give o1 1 and o2 9 / 11 ≈ 0.818, so outflow ≈ 1.818 and storage ≈ 8.182.
void SMAGroundwaterStorage::step(double inflow, double percolationCapacity, double hours,
                                 double &percolation, double &outflow) {
    const double k = storageCoefficient;
    if (!(k > 0.0)) {
        // No storage time: what does not percolate leaves at once (validation refuses such a
        // layer; this only keeps a compute without validation finite and balanced).
        const double water = storage + inflow;
        // Percolation is held between zero and the capacity.
        percolation = water > percolationCapacity ? percolationCapacity : (water > 0 ? water : 0);
        outflow = water - percolation;
        storage = 0.0;
        return;
    }
    const double o1 = storage / k;
    const double o2 =
        (storage + inflow - percolationCapacity - 0.5 * o1 * hours) / (k + 0.5 * hours);
    // A non-negative end rate means the layer can give full percolation and the outflow together.
    if (o2 >= 0.0) {
        outflow = 0.5 * hours * (o1 + o2);
        percolation = percolationCapacity;
        storage = storage + inflow - outflow - percolationCapacity;
        return;
    }
    // The layer cannot supply both in full: share what it has.
    const double demand = percolationCapacity + 0.5 * o1 * hours;
    const double ratio = demand > 0.0 ? (storage + inflow) / demand : 0.0;
    outflow = 0.5 * o1 * hours * ratio;
    percolation = percolationCapacity * ratio;
    storage = 0.0;
}

// The storage buffer holds one value more than the intervals: the storage at the block start, then
// the storage at the end of each interval. A negative count is refused with -1 and leaves the
// buffers as they were.
int SMAGroundwaterStorage::allocateBlock(int count) {
    if (count < 0)
        return -1;
    blockCount = count;
    blockPercolation.assign(static_cast<std::size_t>(count), 0.0);
    blockOutflow.assign(static_cast<std::size_t>(count), 0.0);
    blockStorage.assign(static_cast<std::size_t>(count) + 1, 0.0);
    blockStorage[0] = storage;
    return 0;
}

// An index outside the allocated block is refused with -1, so calls after freeBlock record
// nothing.
int SMAGroundwaterStorage::recordInterval(int j, double percolation, double outflow,
                                          double storageAtEnd) {
    if (j < 0 || j >= blockCount)
        return -1;
    const auto i = static_cast<std::size_t>(j);
    blockPercolation[i] = percolation;
    blockOutflow[i] = outflow;
    blockStorage[i + 1] = storageAtEnd;
    return 0;
}

// For English units the buffers are converted to inches in place, so after this they no longer
// hold millimetres. Storing stops at the first failure, which leaves the later series unstored.
int SMAGroundwaterStorage::storeBlock() {
    const int n = blockCount;
    const bool metric = basinUnitSystem() == kUnitSystemMetric;
    for (auto *record : {&percolationSeries, &outflowSeries, &storageSeries}) {
        record->setUnitSystem(basinUnitSystem());
        record->setUnitsLabel(metric ? "MM" : "INCHES");
    }
    if (!metric) {
        hydro::metricToEnglish(blockPercolation.data(), n, hydro::units::MM, hydro::units::INCHES);
        hydro::metricToEnglish(blockOutflow.data(), n, hydro::units::MM, hydro::units::INCHES);
        hydro::metricToEnglish(blockStorage.data(), n + 1, hydro::units::MM, hydro::units::INCHES);
    }
    int result = percolationSeries.store(blockPercolation.data(), n, 1);
    if (result >= 0)
        result = outflowSeries.store(blockOutflow.data(), n, 1);
    if (result >= 0)
        result = storageSeries.store(blockStorage.data(), n + 1, 1);
    return result < 0 ? result : 0;
}

// Setting the count to zero makes recordInterval refuse every index until the next allocateBlock.
void SMAGroundwaterStorage::freeBlock() {
    blockPercolation.clear();
    blockOutflow.clear();
    blockStorage.clear();
    blockCount = 0;
}

// The layer number goes into part C, so layer 2's percolation is named "PERC-GW-2".
void SMAGroundwaterStorage::setPathnames(const std::string &subbasin) {
    const std::string suffix = "-" + std::to_string(layerNumber);
    percolationSeries.setPartB(subbasin);
    percolationSeries.setPartC("PERC-GW" + suffix);
    percolationSeries.setDataTypeLabel("PER-CUM ");
    outflowSeries.setPartB(subbasin);
    outflowSeries.setPartC("OUTFLOW-GW" + suffix);
    outflowSeries.setDataTypeLabel("PER-CUM ");
    storageSeries.setPartB(subbasin);
    storageSeries.setPartC("STORAGE-GW" + suffix);
    storageSeries.setDataTypeLabel("INST-VAL");
    for (auto *record : {&percolationSeries, &outflowSeries, &storageSeries})
        record->setUnitSystem(basinUnitSystem());
}

void SMAGroundwaterStorage::setPathnamesAndWindow(const std::string &subbasin,
                                                  const DateTime &start, const DateTime &end,
                                                  const std::string &run) {
    setPathnames(subbasin);
    for (auto *record : {&percolationSeries, &outflowSeries, &storageSeries})
        record->setPartF(run);
    setTimeWindow(start, end);
}

// Percolation and outflow are totals per interval, so their first value falls one interval after
// the start. Storage is instantaneous and starts at the start itself, matching its one extra
// value.
void SMAGroundwaterStorage::setTimeWindow(const DateTime &start, const DateTime &end) {
    const DateTime first = start + percolationSeries.interval();
    for (auto *record : {&percolationSeries, &outflowSeries}) {
        record->setStartTime(first);
        record->setEndTime(end);
        record->resetWindow();
    }
    storageSeries.setStartTime(start);
    storageSeries.setEndTime(end);
    storageSeries.resetWindow();
}

void SMAGroundwaterStorage::resetSeries() {
    for (auto *record : {&percolationSeries, &outflowSeries, &storageSeries})
        record->resetWindow();
}

} // namespace tal
