// The observers through which a trial hears that an element of its basin model got another
// method (or other method values): each forwards its element's method notices to the trial,
// which brings its own copy of the element up to date and drops parameters that no longer
// exist. The trial owns them and deletes them before it goes.
#pragma once

#include "tal/basin/ElementObserver.h"

#include <memory>

namespace tal {

class BasinOptimizer;
class HydrologicElement;

// The observer of the element's kind (subbasins, reaches, sources, diversions, reservoirs),
// attached to it; null for a kind without methods (junctions, sinks).
std::unique_ptr<ElementObserver> makeOptimizerElementObserver(HydrologicElement &element,
                                                              BasinOptimizer &trial);

} // namespace tal
