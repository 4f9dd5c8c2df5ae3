// The Standard Project Storm method: the hydrology library's standard project storm of an
// index precipitation over a storm area, per subbasin scaled by its transposition factor.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/met/PrecipMethod.h"

#include <string>

namespace tal {

class StandardProjectStormMethod;

// One subbasin of the method. It holds its own transposition factor and reads the index depth,
// storm area and NWQ flag from the method it points to.
class StandardProjectStormSubbasin : public PrecipSubbasin {
public:
    StandardProjectStormSubbasin(const std::string &name, StandardProjectStormMethod *method);
    int precipSubbasinCode() const override { return kStandardProjectStormSubbasin; }
    std::unique_ptr<PrecipSubbasin> clone() const override;
    int setTransposition(const std::string &text);
    const ParameterValue &transposition() const { return transposition_; }
    // Used by compute() to point cloned subbasins at the method that is running them.
    void setMethod(StandardProjectStormMethod *method) { method_ = method; }
    // Only the transposition factor changes unit system, because the other inputs belong to the
    // method.
    void setUnitSystem(int unitSystem) override { transposition_.setUnitSystem(unitSystem); }
    int validate() override;
    int computePrecip(double ratio) override;
    void writeParameters(std::ostream &out) override;

private:
    ParameterValue transposition_;
    // Not owned by the subbasin. A null value makes computePrecip return -1.
    StandardProjectStormMethod *method_;
};

// Holds the parameters shared by all of its subbasins and requires a run window of at least
// kStormHours before it computes.
class StandardProjectStormMethod : public PrecipMethod {
public:
    explicit StandardProjectStormMethod(PrecipManager *owner);
    StandardProjectStormMethod(const StandardProjectStormMethod &other, PrecipManager *owner);
    std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const override;
    int methodCode() const override { return kStandardProjectStormMethod; }

    int setIndexPrecipitation(const std::string &text);
    int setStormSize(const std::string &text);
    void setUseNWQDistribution(int flag);
    const ParameterValue &indexPrecipitation() const { return index_; }
    const ParameterValue &stormSize() const { return size_; }
    // Returned as an int so it can be passed straight into the library call's flag field.
    int useNWQDistribution() const { return nwq_; }
    void setUnitSystem(int unitSystem) override;

    PrecipSubbasin *addPrecipSubbasin(const std::string &name) override;
    std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) override;
    int validate(const PrecipSubbasinList &list) override;
    int compute(const PrecipSubbasinList &list) override;
    void print(std::ostream &out) override;

private:
    ParameterValue index_;
    ParameterValue size_;
    // Starts at 0, so the NWQ line is neither printed nor requested unless it is set.
    int nwq_ = 0;
};

} // namespace tal
