// The rows of the element-kind table.
#include "tal/basin/ElementFactory.h"

#include "tal/basin/Diversion.h"
#include "tal/basin/GriddedSubbasin.h"
#include "tal/basin/Junction.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Sink.h"
#include "tal/basin/Source.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"

#include <algorithm>
#include <vector>

namespace tal {

namespace {

// The two subbasin kinds turn into each other; the element is not added to any basin.
std::unique_ptr<HydrologicElement> toGridded(HydrologicElement &from) {
    return std::make_unique<GriddedSubbasin>(static_cast<const Subbasin &>(from));
}

std::unique_ptr<HydrologicElement> toPlain(HydrologicElement &from) {
    // The copy takes the methods as a plain subbasin: a modified Clark transform becomes Clark.
    return std::make_unique<Subbasin>(static_cast<const Subbasin &>(from));
}

std::vector<ElementKindRow> &rows() {
    // One row per element kind. Listing a kind here links its class into every program that
    // makes elements by kind (a row added only from the kind's own file would be lost when
    // nothing else in the program refers to that file).
    static std::vector<ElementKindRow> table = {
        {kElementSubbasin, &createElementWithDefaults<Subbasin>, &copyElementOfKind<Subbasin>,
         &toPlain},
        {kElementGriddedSubbasin, &createElementWithDefaults<GriddedSubbasin>,
         &copyElementOfKind<GriddedSubbasin>, &toGridded},
        {kElementReach, &createElementWithDefaults<Reach>, &copyElementOfKind<Reach>, nullptr},
        {kElementJunction, &createPlainElement<Junction>, &copyElementOfKind<Junction>, nullptr},
        {kElementSource, &createPlainElement<Source>, &copyElementOfKind<Source>, nullptr},
        {kElementSink, &createPlainElement<Sink>, &copyElementOfKind<Sink>, nullptr},
        {kElementDiversion, &createPlainElement<Diversion>, &copyElementOfKind<Diversion>,
         nullptr},
        {kElementReservoir, &createPlainElement<Reservoir>, &copyElementOfKind<Reservoir>,
         nullptr},
    };
    return table;
}

} // namespace

const ElementKindRow *findElementKind(int kind) {
    const auto &table = rows();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const ElementKindRow &row) { return row.kind == kind; });
    return it == table.end() ? nullptr : &*it;
}

void registerElementKind(const ElementKindRow &row) {
    auto &table = rows();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const ElementKindRow &r) { return r.kind == row.kind; });
    if (it != table.end())
        *it = row;
    else
        table.push_back(row);
}

} // namespace tal
