// The precipitation methods by code: one row per method built.
#include "tal/met/FrequencyStorm.h"
#include "tal/met/GriddedPrecip.h"
#include "tal/met/InverseDistance.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/SCSStorm.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/met/StandardProjectStorm.h"
#include "tal/met/WeightedGages.h"

namespace tal {

// Builds a new method of the given code, bound to owner. Any code without a row gives null, and
// the caller must check for it: kNoMethod (508), the per-subbasin codes (101 to 108) and any other
// number.
std::unique_ptr<PrecipMethod> makePrecipMethod(int code, PrecipManager *owner) {
    switch (code) {
    case kInverseDistanceMethod:
        return std::make_unique<InverseDistanceMethod>(owner);
    case kWeightedGagesMethod:
        return std::make_unique<WeightedGagesMethod>(owner);
    case kFrequencyStormMethod:
        return std::make_unique<FrequencyStormMethod>(owner);
    case kStandardProjectStormMethod:
        return std::make_unique<StandardProjectStormMethod>(owner);
    case kSpecifiedAverageMethod:
        return std::make_unique<SpecifiedAverageMethod>(owner);
    case kGriddedPrecipMethod:
        return std::make_unique<GriddedPrecipMethod>(owner);
    case kNoPrecipMethod:
        return std::make_unique<NoPrecipMethod>(owner);
    case kSCSStormMethod:
        return std::make_unique<SCSStormMethod>(owner);
    // kNoMethod falls here too, so "no method" is a null result and never an object.
    default:
        return nullptr;
    }
}

} // namespace tal
