// Line attributes handed to the kit.
#include "tal/graphs/LineAttributes.h"

#include "platform/draw/Agx.h"

namespace tal {

int LinedObject::render() {
    plat::agx::XuLineStyle(lineStyle_);
    plat::agx::XuWidthColor(lineWidth_, lineColour_);
    return 0;
}

}  // namespace tal
