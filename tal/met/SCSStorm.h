// The SCS Storm method: a 24-hour depth distributed by one of the SCS 24-hour distributions,
// the same hyetograph for every subbasin.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/met/PrecipMethod.h"
#include "tal/met/ScsDistributions.h"

#include <string>
#include <vector>

namespace tal {

class Element;

// "Type I", "Type Ia", "Type II", "Type III", else "Unknown"; a whole name in any case gives
// its type, anything else 0.
std::string scsStormTypeName(int type);
int scsStormTypeFromName(const std::string &name);

class SCSStormSubbasin : public PrecipSubbasin {
public:
    using PrecipSubbasin::PrecipSubbasin;
    int precipSubbasinCode() const override { return kSCSStormSubbasin; }
    std::unique_ptr<PrecipSubbasin> clone() const override;
    // The method computes its subbasins.
    int computePrecip(double) override { return -1; }
};

class SCSStormMethod : public PrecipMethod {
public:
    explicit SCSStormMethod(PrecipManager *owner);
    SCSStormMethod(const SCSStormMethod &other, PrecipManager *owner);
    std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const override;
    int methodCode() const override { return kSCSStormMethod; }

    int setStormDepth(const std::string &text);
    // -1 when the text names no type (the type is then 0), else 0.
    int setStormType(const std::string &text);
    const ParameterValue &stormDepth() const { return depth_; }
    int stormType() const { return type_; }
    void setSubbasins(const std::vector<Element *> &subbasins);
    void setUnitSystem(int unitSystem) override;

    PrecipSubbasin *addPrecipSubbasin(const std::string &name) override;
    std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) override;
    int validate(const PrecipSubbasinList &list) override;
    int compute(const PrecipSubbasinList &list) override;
    void print(std::ostream &out) override;

    // The storm's values for a run: value 0 at the start, then one per interval (mm).
    std::vector<double> hyetograph(int count, int interval) const;

private:
    ParameterValue depth_;
    int type_ = 0;
};

} // namespace tal
