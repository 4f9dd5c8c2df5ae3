// The routing "None": the outflow is a copy of the inflow.
#include "tal/routing/NoRouting.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tal {

void NoRouting::saveState(std::ostream &out) {
    // A line of its own, so that the next element's state starts on a line of its own.
    RoutingMethod::saveState(out);
    out << "\n";
}

// Takes the line saveState wrote, so that the next reader starts at its own line.
int NoRouting::loadState(std::istream &in) {
    std::vector<std::string> tokens;
    readStateLine(in, tokens);
    return 0;
}

int NoRouting::routeBlock(const double *inflow, int count, double *outflow) {
    std::copy(inflow, inflow + count, outflow);
    return 0;
}

void registerNoRouting() {
    registerRoutingKind({kRouteNone, "None", "none", [](RoutingHost *owner) {
                             return std::make_unique<NoRouting>(owner);
                         }});
}

} // namespace tal
