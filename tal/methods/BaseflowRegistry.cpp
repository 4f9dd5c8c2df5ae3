// The baseflow family's registry: a new baseflow method is a file pair and one row here.
#include "tal/methods/BaseflowMethod.h"
#include "tal/methods/BoundedRecessionBaseflow.h"
#include "tal/methods/MonthlyConstantBaseflow.h"
#include "tal/methods/NoBaseflow.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SMAGroundwaterBaseflow.h"

#include <array>

namespace tal {

namespace {

// Each registry row stores one of these as its factory, so every class named in a row must be
// constructible from a MethodOwner alone.
template <class M> std::unique_ptr<BaseflowMethod> make(MethodOwner &owner) {
    return std::make_unique<M>(owner);
}

// Each row holds the code, the display name, the lowercase key name, the factory and, for three
// rows, a parameter table. The 400 row carries no factory. The None and Monthly Constant rows give
// no parameter table.
constexpr std::array<MethodKind<BaseflowMethod>, 6> kBaseflowRows = {{
    {400, "Unspecified", "", nullptr},
    {401, "None", "none", make<NoBaseflow>},
    {402, "Recession", "recession", make<RecessionBaseflow>, RecessionBaseflow::parameterTable},
    {403, "Monthly Constant", "monthly constant", make<MonthlyConstantBaseflow>},
    {404, "SMA Groundwater", "sma groundwater", make<SMAGroundwaterBaseflow>,
     SMAGroundwaterBaseflow::parameterTable},
    {405, "Bounded Recession", "bounded recession", make<BoundedRecessionBaseflow>,
     BoundedRecessionBaseflow::parameterTable},
}};

} // namespace

// The span views a namespace-scope constexpr array, so it stays valid for the whole run.
std::span<const MethodKind<BaseflowMethod>> baseflowRegistry() { return kBaseflowRows; }

// The lookup by code is left to makeMethod over the rows above.
std::unique_ptr<BaseflowMethod> makeBaseflowMethod(int code, MethodOwner &owner) {
    return makeMethod(baseflowRegistry(), code, owner);
}

} // namespace tal
