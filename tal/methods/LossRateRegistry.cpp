// The loss family's registry: a new loss method is a file pair and one row here, which
// names its class and its parameter table.
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/GreenAmptLoss.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/GriddedSMALoss.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/LossRateMethod.h"
#include "tal/methods/NoLoss.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/methods/SMALoss.h"

#include <array>

namespace tal {

namespace {

// One factory per class whose constructor takes the owner, stored in the rows below.
template <class M> std::unique_ptr<LossRateMethod> lossRateRegistryMake(MethodOwner &owner) {
    return std::make_unique<M>(owner);
}

// Codes 200 and 202 have no factory, so makeLossRateMethod answers null for them; 209 has a
// factory but no parameter table. Each keyword is its name in lower case, as methodKindFromKeyword
// compares.
constexpr std::array<MethodKind<LossRateMethod>, 10> kLossRows = {{
    {200, "Unspecified", "", nullptr},
    {201, "None", "none", lossRateRegistryMake<NoLoss>},
    {202, "All", "all", nullptr},
    {203, "Initial+Constant", "initial+constant", lossRateRegistryMake<InitialConstantLoss>,
     InitialConstantLoss::parameterTable},
    {204, "SCS", "scs", lossRateRegistryMake<SCSCurveNumberLoss>,
     SCSCurveNumberLoss::parameterTable},
    {205, "Green and Ampt", "green and ampt", lossRateRegistryMake<GreenAmptLoss>,
     GreenAmptLoss::parameterTable},
    {206, "Deficit Constant", "deficit constant", lossRateRegistryMake<DeficitConstantLoss>,
     DeficitConstantLoss::parameterTable},
    {207, "Gridded SCS", "gridded scs", lossRateRegistryMake<GriddedSCSLoss>,
     GriddedSCSLoss::parameterTable},
    {208, "Soil Moisture Account", "soil moisture account", lossRateRegistryMake<SMALoss>,
     SMALoss::parameterTable},
    {209, "Gridded Soil Moisture Account", "gridded soil moisture account",
     lossRateRegistryMake<GriddedSMALoss>},
}};

} // namespace

std::span<const MethodKind<LossRateMethod>> lossRateRegistry() { return kLossRows; }

std::unique_ptr<LossRateMethod> makeLossRateMethod(int code, MethodOwner &owner) {
    // Code 0 is read as NoLoss::kCode, so both build NoLoss; an unknown code or one without a
    // factory answers null.
    return makeMethod(lossRateRegistry(), code == 0 ? NoLoss::kCode : code, owner);
}

} // namespace tal
