// The storage layers of soil moisture accounting: canopy, surface, soil with its tension zone
// and groundwater layers. Depths in millimetres, rates in millimetres per hour, times in hours.
#pragma once

#include "tal/core/MissingValue.h"
#include "tal/core/TimeSeries.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class StateTokens;

// No event: a time longer than any interval.
inline constexpr double kNoEvent = 1e308;
// The smallest storage that counts for an event.
inline constexpr double kSmallestStorage = 0.00254;

class SMAStorageLayer {
public:
    SMAStorageLayer() = default;
    SMAStorageLayer(const SMAStorageLayer &) = default;
    SMAStorageLayer &operator=(const SMAStorageLayer &) = default;
    virtual ~SMAStorageLayer() = default;

    virtual double timeToEvent() const = 0;
    virtual void initialise(int startFromState);
    virtual void writeState(std::ostream &os) const;
    virtual void readState(StateTokens &tokens);

    double capacity = kMissingValue;
    double initialStorage = kMissingValue;
    double storage = kMissingValue;
    double savedStorage = kMissingValue;
    double etRate = kMissingValue;
};

class SMACanopy : public SMAStorageLayer {
public:
    double timeToEvent() const override;
    // P precipitation, E evapotranspiration potential (lowered by what evaporates).
    void step(double precipitation, double &et, double &excess, double &evaporated);
};

class SMASurface : public SMAStorageLayer {
public:
    double timeToEvent() const override;
    void step(double inflow, double &et, double infiltrationCapacity, double &evaporated,
              double &infiltration, double &excess);
    double infiltrationRate = kMissingValue;
};

class SMASoil : public SMAStorageLayer {
public:
    double timeToEvent() const override;
    // 1 above 0.6 of the tension zone, 5 r - 2 between 0.5 and 0.6, r below.
    double etFactor() const;
    void step(double infiltration, double et, double percolationCapacity, double &evaporated,
              double &percolation);
    double maxInfiltrationRate = kMissingValue;
    double tensionCapacity = kMissingValue;
    double maxPercolationRate = kMissingValue;
    double percolationRate = kMissingValue;
};

class SMAGroundwaterStorage : public SMAStorageLayer {
public:
    double timeToEvent() const override;
    void step(double inflow, double percolationCapacity, double hours, double &percolation,
              double &outflow);

    int allocateBlock(int count);
    int recordInterval(int j, double percolation, double outflow, double storageAtEnd);
    // Stores percolation, outflow and storage of the block in hand (English: inches).
    int storeBlock();
    void freeBlock();
    void setPathnamesAndWindow(const std::string &subbasin, const DateTime &start,
                               const DateTime &end, const std::string &run);
    void setPathnames(const std::string &subbasin);
    void setTimeWindow(const DateTime &start, const DateTime &end);
    void resetSeries();

    int layerNumber = 0;
    double maxPercolationRate = kMissingValue;
    double storageCoefficient = kMissingValue;
    double percolationRate = kMissingValue;
    TimeSeriesRecord percolationSeries;
    TimeSeriesRecord outflowSeries;
    TimeSeriesRecord storageSeries;
    int blockCount = 0;
    std::vector<double> blockPercolation;
    std::vector<double> blockOutflow;
    std::vector<double> blockStorage;
};

} // namespace tal
