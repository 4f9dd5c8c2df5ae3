// Specified Average (a user hyetograph from one precipitation gage per subbasin, optionally
// rescaled to a total) and No Precipitation.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/met/GageManager.h"
#include "tal/met/PrecipMethod.h"

#include <memory>
#include <string>

namespace tal {

// Each subbasin reads its hyetograph from one precipitation gage and may rescale it to a total
// storm depth.
class SpecifiedAverageSubbasin : public PrecipSubbasin {
public:
    explicit SpecifiedAverageSubbasin(const std::string &name);
    // Builds its own gage and manager followers rather than sharing the original's.
    SpecifiedAverageSubbasin(const SpecifiedAverageSubbasin &other);
    // Declared here and defined where the follower classes are complete.
    ~SpecifiedAverageSubbasin() override;
    int precipSubbasinCode() const override { return kSpecifiedAverageSubbasin; }
    std::unique_ptr<PrecipSubbasin> clone() const override;

    int setTotalStorm(const std::string &text);
    const ParameterValue &totalStorm() const { return total_; }
    void setGage(Gage *gage);
    void setGage(const std::string &name);
    Gage *gage() const;
    // Hides the base setter, which is not virtual. A call through a PrecipSubbasin pointer stores
    // the manager but builds no follower.
    void setGageManager(GageManager *manager);
    void setUnitSystem(int unitSystem) override;

    int validate() override;
    int computePrecip(double ratio) override;
    void writeParameters(std::ostream &out) override;

private:
    class GageFollower;
    class ManagerFollower;

    ParameterValue total_;
    // Null when no gage is set. gage() reads through it.
    std::unique_ptr<GageFollower> gage_;
    // Null without a manager. It lives exactly as long as the subbasin it refers to.
    std::unique_ptr<ManagerFollower> manager_;
};

// Adds only the subbasin factory and the add path to the base method.
class SpecifiedAverageMethod : public PrecipMethod {
public:
    using PrecipMethod::PrecipMethod;
    SpecifiedAverageMethod(const SpecifiedAverageMethod &other, PrecipManager *owner)
        : PrecipMethod(other, owner) {}
    std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const override;
    int methodCode() const override { return kSpecifiedAverageMethod; }
    PrecipSubbasin *addPrecipSubbasin(const std::string &name) override;
    std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) override;
};

// The method in use when precipitation is off. It refuses to make subbasins.
class NoPrecipMethod : public PrecipMethod {
public:
    using PrecipMethod::PrecipMethod;
    NoPrecipMethod(const NoPrecipMethod &other, PrecipManager *owner) : PrecipMethod(other, owner) {}
    std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const override;
    int methodCode() const override { return kNoPrecipMethod; }
    PrecipSubbasin *addPrecipSubbasin(const std::string &name) override;
    std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) override;
};

} // namespace tal
