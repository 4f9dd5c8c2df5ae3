/*
 * Keeps the one maker, set by the upper layer, through which a project gets its optimisation
 * manager.
 */
#include "OptimizationService.h"

namespace tal {

namespace {
OptimizationServiceMaker &registeredMaker() {
    static OptimizationServiceMaker maker;
    return maker;
}
} // namespace

void setOptimizationServiceMaker(OptimizationServiceMaker maker) { registeredMaker() = std::move(maker); }

const OptimizationServiceMaker &optimizationServiceMaker() { return registeredMaker(); }

} // namespace tal
