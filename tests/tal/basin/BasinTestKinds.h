// Small stand-ins for element kinds that other areas build (reach, subbasin, diversion), so
// that the network rules can be tested on every kind of end.
#pragma once

#include "tal/basin/ElementFactory.h"
#include "tal/basin/InflowElement.h"
#include "tal/basin/Source.h"
#include "tal/core/KindCodes.h"

namespace basintest {

using namespace tal;

template <int Kind> class StandIn : public InflowElement {
public:
    using InflowElement::InflowElement;
    StandIn(const StandIn &) = default;
    int kind() const override { return Kind; }
    int prepareCompute(int &) override { return 0; }
    int copyFrom(HydrologicElement &) override { return 0; }
};

using TestReach = StandIn<kElementReach>;
using TestSubbasin = StandIn<kElementSubbasin>;
using TestGridded = StandIn<kElementGriddedSubbasin>;
using TestDiversion = StandIn<kElementDiversion>;

template <typename T> std::unique_ptr<HydrologicElement> convertTo(HydrologicElement &from) {
    const SchematicLocation &at = from.location();
    return std::make_unique<T>(from.name(), at.canvasX(), at.canvasY(), at.fromCanvasX(),
                               at.fromCanvasY());
}

// Registers the stand-ins as the kinds of the table for the life of a test.
inline void registerStandIns() {
    registerElementKind({kElementReach, &createPlainElement<TestReach>,
                         &copyElementOfKind<TestReach>, nullptr});
    registerElementKind({kElementSubbasin, &createPlainElement<TestSubbasin>,
                         &copyElementOfKind<TestSubbasin>, &convertTo<TestSubbasin>});
    registerElementKind({kElementGriddedSubbasin, &createPlainElement<TestGridded>,
                         &copyElementOfKind<TestGridded>, &convertTo<TestGridded>});
    registerElementKind({kElementDiversion, &createPlainElement<TestDiversion>,
                         &copyElementOfKind<TestDiversion>, nullptr});
}

} // namespace basintest
