// The transform family's registry: a new transform is a file pair and one row here.
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/methods/ModClarkTransform.h"
#include "tal/methods/SCSTransform.h"
#include "tal/methods/SGraphTransform.h"
#include "tal/methods/SnyderTransform.h"
#include "tal/methods/SpecifiedUHTransform.h"
#include "tal/methods/TransformMethod.h"

#include <array>

namespace tal {

namespace {

// One factory per transform class, built with the owner. Each row stores the address of its
// instantiation, so a new class needs only its own row.
template <class M> std::unique_ptr<TransformMethod> transformRegistryMake(MethodOwner &owner) {
    return std::make_unique<M>(owner);
}

// A plain subbasin never takes 306: its cells come with the gridded subbasin.
constexpr std::array<MethodKind<TransformMethod>, 9> kTransformRows = {{
    {300, "Unspecified", "", nullptr},
    {301, "All", "all", nullptr},
    {302, "Snyder", "snyder", transformRegistryMake<SnyderTransform>,
     SnyderTransform::parameterTable},
    {303, "Clark", "clark", transformRegistryMake<ClarkTransform>, ClarkTransform::parameterTable},
    {304, "SCS", "scs", transformRegistryMake<SCSTransform>, SCSTransform::parameterTable},
    {305, "User-Specified UH", "user-specified uh", transformRegistryMake<SpecifiedUHTransform>},
    {306, "Modified Clark", "modified clark", transformRegistryMake<ModClarkTransform>,
     ClarkTransform::parameterTable},
    {307, "Kinematic Wave", "kinematic wave", transformRegistryMake<KinematicWaveTransform>,
     KinematicWaveTransform::parameterTable},
    {308, "User-Specified S-Graph", "user-specified s-graph",
     transformRegistryMake<SGraphTransform>},
}};

} // namespace

std::span<const MethodKind<TransformMethod>> transformRegistry() { return kTransformRows; }

std::unique_ptr<TransformMethod> makeTransformMethod(int code, MethodOwner &owner) {
    // The plain path refuses 306 before the lookup, because that row does have a factory and would
    // otherwise make one.
    if (code == ModClarkTransform::kCode)
        return nullptr;
    // Every other code goes through the shared lookup over the rows above.
    return makeMethod(transformRegistry(), code, owner);
}

// This is the same lookup without the 306 check. Of the two factories shown, only this one makes
// the modified Clark transform.
std::unique_ptr<TransformMethod> makeGriddedTransformMethod(int code, MethodOwner &owner) {
    return makeMethod(transformRegistry(), code, owner);
}

} // namespace tal
