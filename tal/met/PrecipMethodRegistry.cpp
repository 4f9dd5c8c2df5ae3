// The precipitation methods by code: one row per method built.
#include "tal/met/PrecipManager.h"
#include "tal/met/SCSStorm.h"
#include "tal/met/SpecifiedAverage.h"

namespace tal {

std::unique_ptr<PrecipMethod> makePrecipMethod(int code, PrecipManager *owner) {
    switch (code) {
    case kSpecifiedAverageMethod:
        return std::make_unique<SpecifiedAverageMethod>(owner);
    case kNoPrecipMethod:
        return std::make_unique<NoPrecipMethod>(owner);
    case kSCSStormMethod:
        return std::make_unique<SCSStormMethod>(owner);
    default:
        return nullptr;
    }
}

} // namespace tal
