// What a loss, transform or baseflow method needs of the subbasin that owns it.
#pragma once

#include <string>

namespace tal {

class TimeSeriesRecord;

// The subbasin implements this; tests implement it on their own to run methods alone.
class MethodOwner {
public:
    virtual ~MethodOwner() = default;
    // The element's name (part B of the method's series).
    virtual std::string ownerName() const = 0;
    // Area in square kilometres; kMissingValue when unset.
    virtual double ownerAreaKm2() const = 0;
    // 1 when the element holds the results of a finished compute.
    virtual int ownerIsComputed() const = 0;
    // Code of the element's loss method; 0 when it has none (methods that only make sense
    // with a particular loss ask).
    virtual int ownerLossKind() const { return 0; }
    // The element's outflow series, into which the baseflow method writes the outflow.
    virtual TimeSeriesRecord &ownerOutflowRecord() = 0;
    // Parameter-change notices: the element becomes model-dirty and compute-dirty.
    virtual void lossRateChanged() = 0;
    virtual void transformChanged() = 0;
    virtual void baseflowChanged() = 0;

    // What the kinematic-wave transform asks of its subbasin; an owner without upstream
    // elements or a second loss keeps these defaults.
    // 1 when the element has a second loss method that has parameters.
    virtual int ownerSecondLossHasParameters() const { return 0; }
    // Number of elements upstream of the element.
    virtual int ownerUpstreamCount() { return 0; }
    // Drainage area upstream of the element, its own area not included, km2.
    virtual double ownerUpstreamAreaKm2() { return 0.0; }
    // The element's summed inflow; null when it has none.
    virtual TimeSeriesRecord *ownerInflowRecord() { return nullptr; }
};

} // namespace tal
