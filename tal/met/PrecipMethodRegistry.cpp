// The precipitation methods by code: one row per method built.
#include "tal/met/PrecipManager.h"
#include "tal/met/SCSStorm.h"

namespace tal {

std::unique_ptr<PrecipMethod> makePrecipMethod(int code, PrecipManager *owner) {
    switch (code) {
    case kSCSStormMethod:
        return std::make_unique<SCSStormMethod>(owner);
    default:
        return nullptr;
    }
}

} // namespace tal
