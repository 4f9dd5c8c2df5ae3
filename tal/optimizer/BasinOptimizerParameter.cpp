// The parameter name table, binding a parameter to a basin element's method, and writing its
// values into the method.
#include "tal/optimizer/BasinOptimizerParameter.h"

#include "tal/basin/HydrologicElement.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/GreenAmptLoss.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/methods/SCSTransform.h"
#include "tal/methods/SMAGroundwaterBaseflow.h"
#include "tal/methods/SMALoss.h"
#include "tal/methods/SnyderTransform.h"
#include "tal/methods/SoilMoistureUnit.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumCunge8PointRouting.h"
#include "tal/routing/MuskingumCungeStandardRouting.h"
#include "tal/routing/MuskingumRouting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tal {

namespace {

constexpr int kKeep = -9;

} // namespace

const std::vector<OptimizerParameterEntry> &optimizerParameterTable() {
    static const std::vector<OptimizerParameterEntry> table{
        {"BF Res.1 Storage Coef", 61, 55, 0, kKeep},
        {"BF Res.2 Storage Coef", 62, 55, 0, kKeep},
        {"BF Res.1 Number Steps", 63, 40, 0, kKeep},
        {"BF Res.2 Number Steps", 64, 40, 0, kKeep},
        {"Canopy Capacity", 32, 52, 0.1, 1},
        {"Canopy Capacity Scale Fact", 49, 73, 0, kKeep},
        {"Clark Storage Coefficient", 0, 21, 0.01, 2},
        {"Constant Loss Rate", 7, 3, 0.001, 3},
        {"Const Rate Scale Factor", 8, 73, 0, kKeep},
        {"Curve Number", 24, 9, 35, 0},
        {"Curve Number Scale Factor", 25, 73, 0, kKeep},
        {"GW1 Capacity", 36, 52, 0.1, 1},
        {"GW1 Capacity Scale Factor", 53, 73, 0, kKeep},
        {"GW1 Init Storage", 30, 5, 0, kKeep},
        {"GW1 Init Stor Scale Factor", 47, 73, 0, kKeep},
        {"GW1 Max Perc Rate", 40, 54, 0.01, 2},
        {"GW1 Perc Rate Scale Factor", 57, 73, 0, kKeep},
        {"GW1 Storage Coef", 42, 55, 0.1, 1},
        {"GW1 Stor Coef Scale Factor", 59, 73, 0, kKeep},
        {"GW2 Capacity", 37, 52, 0.1, 1},
        {"GW2 Capacity Scale Factor", 54, 73, 0, kKeep},
        {"GW2 Init Storage", 31, 5, 0, kKeep},
        {"GW2 Init Stor Scale Factor", 48, 73, 0, kKeep},
        {"GW2 Max Perc Rate", 41, 54, 0.01, 2},
        {"GW2 Perc Rate Scale Factor", 58, 73, 0, kKeep},
        {"GW2 Storage Coef", 43, 55, 0.1, 1},
        {"GW2 Stor Coef Scale Factor", 60, 73, 0, kKeep},
        {"Hydraulic Conductivity", 9, 8, 0, kKeep},
        {"Hydr Cond Scale Factor", 10, 73, 0, kKeep},
        {"Init Canopy Storage", 27, 5, 0, kKeep},
        {"Init Canopy Stor Scale Fact", 44, 73, 0, kKeep},
        {"Init Surface Storage", 28, 5, 0, kKeep},
        {"Init Surf Stor Scale Factor", 45, 73, 0, kKeep},
        {"Init Soil Storage", 29, 5, 0, kKeep},
        {"Init Soil Stor Scale Factor", 46, 73, 0, kKeep},
        {"Initial Abstraction", 21, 10, 0.001, 3},
        {"Init Abstract Scale Factor", 22, 73, 0, kKeep},
        {"Init Abstraction Ratio", 23, 11, 0, kKeep},
        {"Initial Baseflow", 65, 25, 0.001, 3},
        {"Initial Baseflow Rate", 66, 26, 0.0001, 4},
        {"Initial Deficit", 15, 13, 0.001, 3},
        {"Init Deficit Scale Factor", 16, 73, 0, kKeep},
        {"Initial Loss", 5, 2, 0.001, 3},
        {"Init Loss Scale Factor", 6, 73, 0, kKeep},
        {"Lag", 75, 42, 0.001, 3},
        {"Manning's n", 70, 38, 0.0001, 4},
        {"Maximum Deficit", 17, 14, 0.001, 3},
        {"Max Deficit Scale Factor", 18, 73, 0, kKeep},
        {"Max Infil Rate", 38, 53, 0.01, 2},
        {"Max Infil Rate Scale Factor", 55, 73, 0, kKeep},
        {"Max Soil Perc Rate", 39, 54, 0.01, 2},
        {"Soil Perc Rate Scale Factor", 56, 73, 0, kKeep},
        {"Moisture Deficit", 11, 6, 0.001, 3},
        {"Moist Deficit Scale Factor", 12, 73, 0, kKeep},
        {"Muskingum K", 72, 30, 0.001, 3},
        {"Muskingum x", 73, 31, 0.001, 3},
        {"n-value Factor", 71, 39, 0.01, 2},
        {"Number of Steps", 74, 40, 1, 0},
        {"Pot Retention Scale Factor", 26, 12, 0, kKeep},
        {"Recession Constant", 67, 24, 0.00001, 5},
        {"Recession Threshold Ratio", 69, 28, 0.0001, 4},
        {"Recession Threshold Flow", 68, 27, 0.001, 3},
        {"Recovery Factor", 19, 15, 0, kKeep},
        {"Recovery Scale Factor", 20, 73, 0, kKeep},
        {"SCS Lag", 4, 22, 0, kKeep},
        {"Snyder Cp", 2, 19, 0, kKeep},
        {"Snyder Lag", 3, 18, 0, kKeep},
        {"Soil Capacity", 34, 52, 0.1, 1},
        {"Soil Capacity Scale Factor", 51, 73, 0, kKeep},
        {"Surface Capacity", 33, 52, 0.1, 1},
        {"Surface Cap. Scale Factor", 50, 73, 0, kKeep},
        {"Tension Zone Capacity", 35, 52, 0.1, 1},
        {"Ten. Zone Cap. Scale Factor", 52, 73, 0, kKeep},
        {"Time of Concentration", 1, 20, 0, kKeep},
        {"Wetting Front Suction", 13, 7, 0, kKeep},
        {"WetFront Suct Scale Factor", 14, 73, 0, kKeep},
        {"", BasinOptimizerParameter::kEndCode, 0, 0, kKeep},
    };
    return table;
}

std::string exactNumberText(double value, int minimumDecimals) {
    char buffer[400];
    for (int d = minimumDecimals < 0 ? 0 : minimumDecimals; d <= 60; ++d) {
        std::snprintf(buffer, sizeof buffer, "%.*f", d, value);
        if (std::strtod(buffer, nullptr) == value)
            return buffer;
    }
    return buffer;
}

std::string exactNumberText(const PrecisionNumber &number) {
    if (!number.isDefined())
        return std::string();
    return exactNumberText(number.storedValue(), number.decimals());
}

BasinOptimizerParameter::BasinOptimizerParameter(const BasinOptimizerParameter &other)
    : OptimizerParameter(other), name_(other.name_), optimizerCode_(other.optimizerCode_),
      parameterCode_(other.parameterCode_), allSubbasins_(other.allSubbasins_),
      family_(other.family_), partIndex_(other.partIndex_), lossKind_(other.lossKind_),
      transformKind_(other.transformKind_), baseflowKind_(other.baseflowKind_),
      routingKind_(other.routingKind_) {}

std::string BasinOptimizerParameter::componentName() const {
    if (allSubbasins_)
        return kAllSubbasins;
    return element_ ? element_->name() : std::string();
}

namespace {

std::string trimmed(const std::string &text) {
    const std::size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    const std::size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

std::string lowered(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Subbasin *asSubbasin(HydrologicElement *e) {
    return dynamic_cast<Subbasin *>(e);
}

Reach *asReach(HydrologicElement *e) {
    return dynamic_cast<Reach *>(e);
}

bool oneOf(int kind, std::initializer_list<int> kinds) {
    for (int k : kinds)
        if (k == kind)
            return true;
    return false;
}

// The five initial storages of a soil-moisture loss, by their order (canopy first).
void setSmaInitial(SMALoss &m, int index, const PrecisionNumber &v) {
    switch (index) {
    case 0: m.setInitialCanopyStorageValue(v); break;
    case 1: m.setInitialSurfaceStorageValue(v); break;
    case 2: m.setInitialSoilStorageValue(v); break;
    case 3: m.setInitialGroundwater1StorageValue(v); break;
    default: m.setInitialGroundwater2StorageValue(v); break;
    }
}

} // namespace

int BasinOptimizerParameter::setName(const std::string &text) {
    const std::size_t paren = text.find('(');
    const std::string name = trimmed(paren == std::string::npos ? text : text.substr(0, paren));
    if (text.find("(1)") != std::string::npos)
        partIndex_ = 0;
    else if (text.find("(2)") != std::string::npos)
        partIndex_ = 1;
    else if (lowered(text).find("(main)") != std::string::npos)
        partIndex_ = 2;

    const OptimizerParameterEntry *found = nullptr;
    for (const OptimizerParameterEntry &entry : optimizerParameterTable())
        if (name == entry.name) {
            found = &entry;
            break;
        }
    if (!found || name.empty()) {
        name_.clear();
        parameterCode_ = 0;
        family_ = kFamilyNone;
        postMessage1("'%s' is not a valid optimization parameter", name, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    name_ = found->name;
    optimizerCode_ = found->optimizerCode;
    parameterCode_ = found->parameterCode;
    if (const int checked = validate(); checked != 0)
        return checked;
    initializeFromElement();
    return 0;
}

void BasinOptimizerParameter::refuse(const char *familyText, const std::string &kindName) {
    postMessage2(std::string("'%s' is not a valid optimization parameter for %s ") + familyText,
                 name_, kindName, kSeverityError, kMessageNotice);
}

int BasinOptimizerParameter::validate() {
    const int code = optimizerCode_;
    const int p = parameterCode_;
    Subbasin *sub = asSubbasin(element_);
    Reach *reach = asReach(element_);
    auto transformCheck = [&](std::initializer_list<int> kinds) {
        family_ = kFamilyTransform;
        transformKind_ = sub ? sub->getTransformType() : 0;
        if (oneOf(transformKind_, kinds))
            return 0;
        refuse("Transform", transformKindName(transformKind_));
        return -1;
    };
    auto routingCheck = [&](std::initializer_list<int> kinds) {
        family_ = kFamilyRouting;
        routingKind_ = reach ? reach->getRoutingType() : 0;
        if (oneOf(routingKind_, kinds))
            return 0;
        refuse("Routing", routeKindName(routingKind_));
        return -1;
    };
    auto baseflowCheck = [&](std::initializer_list<int> kinds) {
        family_ = kFamilyBaseflow;
        baseflowKind_ = sub ? sub->getBaseflowType() : 0;
        if (oneOf(baseflowKind_, kinds))
            return 0;
        refuse("Baseflow", baseflowKindName(baseflowKind_));
        return -1;
    };

    if (code >= 0 && code <= 4) {
        if (p == 18 || p == 19)
            return transformCheck({302});
        if (p == 20 || p == 21)
            return transformCheck({303, 306});
        return transformCheck({304});
    }
    const bool lossCode = oneOf(code, {5, 7, 9, 11, 13, 15, 17, 19, 21, 24}) ||
                          (code >= 27 && code <= 43);
    if (lossCode) {
        family_ = kFamilyLoss;
        lossKind_ = sub ? sub->getLossRateType() : 0;
        transformKind_ = sub ? sub->getTransformType() : 0;
        if (transformKind_ != Subbasin::kKinematicWaveCode)
            partIndex_ = 0;
        bool ok;
        if (code >= 27)
            ok = lossKind_ == 208;
        else if (p == 2)
            ok = oneOf(lossKind_, {203, 205});
        else if (p == 3)
            ok = oneOf(lossKind_, {203, 206});
        else if (p >= 6 && p <= 8)
            ok = lossKind_ == 205;
        else if (p == 9 || p == 10)
            ok = lossKind_ == 204;
        else
            ok = oneOf(lossKind_, {206});
        if (ok)
            return 0;
        refuse("Loss Rate", lossKindName(lossKind_));
        return -1;
    }
    if (code >= 61 && code <= 64)
        return baseflowCheck({404});
    if (code >= 65 && code <= 67)
        return baseflowCheck({402, 405});
    if (code == 68 || code == 69)
        return baseflowCheck({402});
    if (code == 70 || code == 71) {
        if (element_ && element_->kind() == kElementSubbasin)
            return transformCheck({307});
        if (element_ && element_->kind() == kElementReach)
            return routingCheck({p == 38 ? 505 : 506});
        return 0;
    }
    if (code == 72 || code == 73 || code == 75)
        return routingCheck({p == 42 ? 504 : 503});
    if (code == 74) {
        setIntegerValued(1);
        return routingCheck({503, 507});
    }
    return 0;
}

PrecisionNumber BasinOptimizerParameter::currentValue() {
    Subbasin *sub = asSubbasin(element_);
    Reach *reach = asReach(element_);
    const int p = parameterCode_;
    const int code = optimizerCode_;
    if (family_ == kFamilyLoss && sub) {
        LossRateMethod *loss = partIndex_ == 1 ? sub->secondLossRate() : sub->lossRate();
        if (auto *m = dynamic_cast<InitialConstantLoss *>(loss))
            return p == 2 ? m->initialLoss() : m->constantLossRate();
        if (auto *m = dynamic_cast<SCSCurveNumberLoss *>(loss))
            return p == 9 ? m->curveNumber() : m->initialAbstraction();
        if (auto *m = dynamic_cast<GreenAmptLoss *>(loss)) {
            switch (p) {
            case 2: return m->initialLoss();
            case 6: return m->moistureDeficit();
            case 7: return m->wettingFrontSuction();
            default: return m->hydraulicConductivity();
            }
        }
        if (auto *m = dynamic_cast<DeficitConstantLoss *>(loss)) {
            switch (p) {
            case 3: return m->constantLossRate();
            case 13: return m->initialDeficit();
            case 14: return m->maximumDeficit();
            default: return m->recoveryFactor();
            }
        }
        if (auto *m = dynamic_cast<SMALoss *>(loss)) {
            if (code >= 27 && code <= 31) {
                const ParameterValue *v[] = {&m->initialCanopyStorage(),
                                             &m->initialSurfaceStorage(),
                                             &m->initialSoilStorage(),
                                             &m->initialGroundwater1Storage(),
                                             &m->initialGroundwater2Storage()};
                return *v[code - 27];
            }
            SoilMoistureUnit *unit = m->soilMoistureUnit();
            if (!unit)
                return PrecisionNumber();
            switch (code) {
            case 32: return unit->canopyStorageCapacity();
            case 33: return unit->surfaceStorageCapacity();
            case 34: return unit->soilStorageCapacity();
            case 35: return unit->soilTensionStorageCapacity();
            case 36: return unit->groundwaterStorageCapacity(1);
            case 37: return unit->groundwaterStorageCapacity(2);
            case 38: return unit->soilMaximumInfiltrationRate();
            case 39: return unit->soilMaximumPercolationRate();
            case 40: return unit->groundwaterPercolationRate(1);
            case 41: return unit->groundwaterPercolationRate(2);
            case 42: return unit->groundwaterStorageCoefficient(1);
            case 43: return unit->groundwaterStorageCoefficient(2);
            default: return PrecisionNumber();
            }
        }
        return PrecisionNumber();
    }
    if (family_ == kFamilyTransform && sub) {
        TransformMethod *t = sub->transform();
        if (auto *m = dynamic_cast<SnyderTransform *>(t))
            return p == 18 ? m->tp() : m->cp();
        if (auto *m = dynamic_cast<ClarkTransform *>(t))
            return p == 20 ? m->timeOfConcentration() : m->storageCoefficient();
        if (auto *m = dynamic_cast<SCSTransform *>(t))
            return m->lag();
        if (auto *m = dynamic_cast<KinematicWaveTransform *>(t)) {
            if (p == 39)
                return m->manningsNFactor();
            if (partIndex_ == 2) {
                KinematicWaveChannel channel;
                m->getChannel(3, channel);
                return channel.manningsN;
            }
            KinematicWavePlane plane;
            m->getPlane(partIndex_ + 1, plane);
            return plane.roughness;
        }
        return PrecisionNumber();
    }
    if (family_ == kFamilyBaseflow && sub) {
        BaseflowMethod *b = sub->baseflow();
        if (auto *m = dynamic_cast<RecessionBaseflow *>(b)) {
            switch (p) {
            case 24: return m->recessionFactor();
            case 25: return m->initialFlow();
            case 26: return m->flowAreaRatio();
            case 27: return m->thresholdFlow();
            default: return m->flowToPeakRatio();
            }
        }
        if (auto *m = dynamic_cast<SMAGroundwaterBaseflow *>(b)) {
            auto *layer = dynamic_cast<SMALinearReservoir *>(
                m->layerTransform(code == 61 || code == 63 ? 1 : 2));
            auto *first = dynamic_cast<SMALinearReservoir *>(m->layerTransform(1));
            if (!layer || !first)
                return PrecisionNumber();
            return code <= 62 ? layer->storageCoefficient() : layer->numberOfReservoirs();
        }
        return PrecisionNumber();
    }
    if (family_ == kFamilyRouting && reach) {
        RoutingMethod *r = reach->routingMethod();
        if (auto *m = dynamic_cast<MuskingumRouting *>(r)) {
            if (p == 40)
                return PrecisionNumber(m->steps());
            return p == 30 ? m->k() : m->x();
        }
        if (auto *m = dynamic_cast<LagRouting *>(r))
            return m->lag();
        if (auto *m = dynamic_cast<MuskingumCungeStandardRouting *>(r))
            return m->manningN();
        if (auto *m = dynamic_cast<ModifiedPulsRouting *>(r))
            return PrecisionNumber(m->subreaches());
        return PrecisionNumber();
    }
    return PrecisionNumber();
}

void BasinOptimizerParameter::initializeFromElement() {
    initial_.set(kMissingValue, -2);
    initial_.setParameter(parameterCode_, kBasinModelKind);
    minimum_ = initial_.minimumLimit();
    maximum_ = initial_.maximumLimit();
    minimum_.set(minimum_.storedValue(), -1);
    maximum_.set(maximum_.storedValue(), -1);
    if (auto *kw = asSubbasin(element_);
        kw && optimizerCode_ == 71 && kw->getTransformType() == Subbasin::kKinematicWaveCode)
        partIndex_ = 2;
    if (!allSubbasins_) {
        const PrecisionNumber current = currentValue();
        if (current.isDefined())
            initial_.set(current.storedValue(), optimizerCode_ == 74 ? 0 : current.decimals());
    }
    for (const OptimizerParameterEntry &entry : optimizerParameterTable())
        if (entry.optimizerCode == optimizerCode_ && entry.setupDecimals != kKeep)
            minimum_.setValidated(entry.setupMinimum, entry.setupDecimals);
    if (allSubbasins_ && family_ == kFamilyLoss && optimizerCode_ != 23 && optimizerCode_ != 25)
        initial_.set(1.0, 2);
    const int d = initial_.isDefined() ? initial_.decimals() : -2;
    if (d >= 0) {
        if (minimum_.decimals() < d)
            minimum_.setDecimals(d);
        if (maximum_.decimals() < d)
            maximum_.setDecimals(d);
        optimized_.setParameter(parameterCode_, kBasinModelKind);
        if (optimized_.isDefined())
            optimized_.setDecimals(d + 1);
    }
}

int BasinOptimizerParameter::writeLoss(const PrecisionNumber &v) {
    Subbasin *sub = asSubbasin(element_);
    if (!sub || partIndex_ == 2)
        return 0;
    LossRateMethod *loss = partIndex_ == 1 ? sub->secondLossRate() : sub->lossRate();
    const int p = parameterCode_;
    const int code = optimizerCode_;
    if (auto *m = dynamic_cast<InitialConstantLoss *>(loss)) {
        if (p == 2)
            m->setInitialLossValue(v);
        else if (p == 3)
            m->setConstantLossRateValue(v);
    } else if (auto *m = dynamic_cast<SCSCurveNumberLoss *>(loss)) {
        if (p == 9)
            m->setCurveNumberValue(v);
        else if (p == 10)
            m->setInitialAbstractionValue(v);
    } else if (auto *m = dynamic_cast<GreenAmptLoss *>(loss)) {
        if (p == 2)
            m->setInitialLossValue(v);
        else if (p == 6)
            m->setMoistureDeficitValue(v);
        else if (p == 7)
            m->setWettingFrontSuctionValue(v);
        else if (p == 8)
            m->setHydraulicConductivityValue(v);
    } else if (auto *m = dynamic_cast<DeficitConstantLoss *>(loss)) {
        if (p == 3)
            m->setConstantLossRateValue(v);
        else if (p == 13)
            m->setInitialDeficitValue(v);
        else if (p == 14)
            m->setMaximumDeficitValue(v);
        else if (p == 15)
            m->setRecoveryFactorValue(v);
    } else if (auto *m = dynamic_cast<SMALoss *>(loss)) {
        if (code >= 27 && code <= 31) {
            setSmaInitial(*m, code - 27, v);
        } else if (code >= 32 && code <= 43) {
            static constexpr SMALoss::Override kOverrides[] = {
                SMALoss::kCanopyCapacity,  SMALoss::kSurfaceCapacity, SMALoss::kSoilCapacity,
                SMALoss::kTensionCapacity, SMALoss::kGw1Capacity,     SMALoss::kGw2Capacity,
                SMALoss::kSoilInfiltration, SMALoss::kSoilPercolation, SMALoss::kGw1Percolation,
                SMALoss::kGw2Percolation,  SMALoss::kGw1Coefficient,  SMALoss::kGw2Coefficient};
            ParameterValue value(parameterCode_, kBasinModelKind);
            value.set(v.storedValue(), v.decimals());
            m->setOverride(kOverrides[code - 32], value);
        } else {
            postMessage1("Programmer Errror: Parameter value is not being set in "
                         "BasinOptimizerParameter::setParameterValue for parameter %s",
                         name_, kSeverityError, kMessageList);
            return -1;
        }
    }
    return 0;
}

int BasinOptimizerParameter::writeTransform(const PrecisionNumber &v) {
    Subbasin *sub = asSubbasin(element_);
    if (!sub)
        return 0;
    TransformMethod *t = sub->transform();
    const int p = parameterCode_;
    if (auto *m = dynamic_cast<SnyderTransform *>(t)) {
        if (p == 18)
            m->setTp(v);
        else if (p == 19)
            m->setCp(v);
    } else if (auto *m = dynamic_cast<ClarkTransform *>(t)) {
        if (p == 20)
            m->setTimeOfConcentration(v);
        else if (p == 21)
            m->setStorageCoefficient(v);
    } else if (auto *m = dynamic_cast<SCSTransform *>(t)) {
        if (p == 22)
            m->setLag(v);
    } else if (auto *m = dynamic_cast<KinematicWaveTransform *>(t)) {
        if (p == 39) {
            m->setManningsNFactor(v);
        } else if (p == 38 && partIndex_ == 2) {
            KinematicWaveChannel channel;
            m->getChannel(3, channel);
            channel.manningsN = v;
            m->setChannel(3, channel, m->channelDefined(3));
        } else if (p == 38) {
            KinematicWavePlane plane;
            m->getPlane(partIndex_ + 1, plane);
            plane.roughness = v;
            m->setPlane(partIndex_ + 1, plane, m->planeDefined(partIndex_ + 1));
        }
    }
    return 0;
}

int BasinOptimizerParameter::writeBaseflow(const PrecisionNumber &v) {
    Subbasin *sub = asSubbasin(element_);
    if (!sub)
        return 0;
    BaseflowMethod *b = sub->baseflow();
    const int p = parameterCode_;
    if (auto *m = dynamic_cast<RecessionBaseflow *>(b)) {
        switch (p) {
        case 24: m->setRecessionFactorValue(v); break;
        case 25: m->setInitialFlowValue(v); break;
        case 26: m->setFlowAreaRatioValue(v); break;
        case 27:
            if (m->type() == 402)
                m->setThresholdFlowValue(v);
            break;
        case 28:
            if (m->type() == 402)
                m->setFlowToPeakRatioValue(v);
            break;
        default: break;
        }
    } else if (auto *m = dynamic_cast<SMAGroundwaterBaseflow *>(b)) {
        if (m->transformKind() != SMALinearReservoir::kKind)
            return 0;
        const int code = optimizerCode_;
        auto *layer =
            dynamic_cast<SMALinearReservoir *>(m->layerTransform(code == 61 || code == 63 ? 1 : 2));
        if (!layer)
            return 0;
        if (code <= 62)
            layer->setStorageCoefficientValue(v);
        else
            layer->setNumberOfReservoirsValue(v);
    }
    return 0;
}

int BasinOptimizerParameter::writeRouting(const PrecisionNumber &v) {
    Reach *reach = asReach(element_);
    if (!reach)
        return 0;
    RoutingMethod *r = reach->routingMethod();
    const int p = parameterCode_;
    if (auto *m = dynamic_cast<MuskingumRouting *>(r)) {
        if (p == 30)
            m->setK(v);
        else if (p == 31)
            m->setX(v);
        else if (p == 40)
            m->setStepsValue(static_cast<int>(std::trunc(v.storedValue())));
    } else if (auto *m = dynamic_cast<LagRouting *>(r)) {
        if (p == 42)
            m->setLag(v);
    } else if (auto *m = dynamic_cast<MuskingumCungeStandardRouting *>(r)) {
        if (p == 38)
            m->setManningN(v);
    } else if (auto *m = dynamic_cast<MuskingumCunge8PointRouting *>(r)) {
        if (p == 39)
            m->setNFactor(v);
    } else if (auto *m = dynamic_cast<ModifiedPulsRouting *>(r)) {
        if (p == 40)
            m->setSubreaches(static_cast<int>(v.storedValue()));
    }
    return 0;
}

int BasinOptimizerParameter::setParameterValue(const PrecisionNumber &value) {
    switch (family_) {
    case kFamilyLoss: return writeLoss(value);
    case kFamilyTransform: return writeTransform(value);
    case kFamilyBaseflow: return writeBaseflow(value);
    case kFamilyRouting: return writeRouting(value);
    default: return 0;
    }
}

int BasinOptimizerParameter::writeUnit(const PrecisionNumber &v) {
    Subbasin *sub = asSubbasin(element_);
    if (!sub || partIndex_ > 1)
        return 0;
    auto *m = dynamic_cast<SMALoss *>(partIndex_ == 1 ? sub->secondLossRate() : sub->lossRate());
    if (!m)
        return 0;
    const int code = optimizerCode_;
    if (code >= 27 && code <= 31) {
        setSmaInitial(*m, code - 27, v);
        return 0;
    }
    if (code < 32 || code > 43) {
        postMessage1("Programmer Errror: Parameter value is not being set in "
                     "BasinOptimizerParameter::setBaseParameterValue for parameter %s",
                     name_, kSeverityError, kMessageList);
        return -1;
    }
    SoilMoistureUnit *unit = m->soilMoistureUnit();
    if (!unit)
        return 0;
    switch (code) {
    case 32: unit->setSoilParameterValue(SoilMoistureUnit::kCanopyCapacity, v); break;
    case 33: unit->setSoilParameterValue(SoilMoistureUnit::kSurfaceCapacity, v); break;
    case 34: unit->setSoilParameterValue(SoilMoistureUnit::kSoilCapacity, v); break;
    case 35: unit->setSoilParameterValue(SoilMoistureUnit::kTensionCapacity, v); break;
    case 36: unit->setGroundwaterStorageCapacityValue(1, v); break;
    case 37: unit->setGroundwaterStorageCapacityValue(2, v); break;
    case 38: unit->setSoilParameterValue(SoilMoistureUnit::kInfiltrationRate, v); break;
    case 39: unit->setSoilParameterValue(SoilMoistureUnit::kPercolationRate, v); break;
    case 40: unit->setGroundwaterPercolationRateValue(1, v); break;
    case 41: unit->setGroundwaterPercolationRateValue(2, v); break;
    case 42: unit->setGroundwaterStorageCoefficientValue(1, v); break;
    default: unit->setGroundwaterStorageCoefficientValue(2, v); break;
    }
    return 0;
}

int BasinOptimizerParameter::setBaseParameterValue(const PrecisionNumber &value) {
    if (family_ == kFamilyLoss && lossKind_ == 208)
        return writeUnit(value);
    return setParameterValue(value);
}

int BasinOptimizerParameter::setAllSubbasinsValue(
    const PrecisionNumber &value, const std::vector<HydrologicElement *> &elements) {
    if (!allSubbasins_)
        return setParameterValue(value);
    if (family_ != kFamilyLoss)
        return 0;
    // Only the soil-moisture losses keep scale factors of their own; the other losses have
    // no such number to take.
    if (lossKind_ != 208 || optimizerCode_ < 44 || optimizerCode_ > 60)
        return 0;
    for (HydrologicElement *e : elements) {
        if (!e || e->kind() != kElementSubbasin)
            continue;
        auto *sub = asSubbasin(e);
        if (!sub || sub->getLossRateType() != lossKind_)
            continue;
        for (LossRateMethod *loss : {sub->lossRate(), sub->secondLossRate()})
            if (auto *m = dynamic_cast<SMALoss *>(loss))
                m->setScaleFactor(static_cast<SMALoss::Scale>(optimizerCode_ - 44),
                                  value.storedValue());
    }
    return 0;
}

void BasinOptimizerParameter::writeParameterName(std::ostream &out) const {
    out << name_;
    if (transformKind_ == Subbasin::kKinematicWaveCode) {
        static const char *kSuffix[] = {" (1)", " (2)", " (Main)"};
        if (partIndex_ >= 0 && partIndex_ <= 2)
            out << kSuffix[partIndex_];
    }
}

int BasinOptimizerParameter::write(std::ostream &out) {
    out << '\n';
    out << "     Component: " << componentName() << '\n';
    out << "     Parameter: ";
    writeParameterName(out);
    out << '\n';
    if (initial_.isDefined())
        out << "     Initial Value: " << exactNumberText(initial_) << '\n';
    if (minimum_.isDefined())
        out << "     Minimum Constraint: " << exactNumberText(minimum_) << '\n';
    if (maximum_.isDefined())
        out << "     Maximum Constraint: " << exactNumberText(maximum_) << '\n';
    out << (locked_ ? "     Locked: Yes\n" : "     Locked: No\n");
    if (optimized_.isDefined())
        out << "     Optimized Value: " << exactNumberText(optimized_) << '\n';
    if (sensitivity_.isDefined())
        out << "     Sensitivity: " << exactNumberText(sensitivity_) << '\n';
    return out ? 0 : -1;
}

} // namespace tal
