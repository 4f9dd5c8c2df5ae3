// The precipitation methods by code: one row per method built.
#include "tal/met/PrecipManager.h"

namespace tal {

std::unique_ptr<PrecipMethod> makePrecipMethod(int code, PrecipManager *owner) {
    switch (code) {
    default:
        return nullptr;
    }
}

} // namespace tal
