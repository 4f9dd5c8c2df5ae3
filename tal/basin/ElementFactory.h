// The table of element kinds that a basin model can make: kind code -> how to make, copy and
// convert an element of that kind. Every element class has its row in ElementFactory.cpp.
#pragma once

#include "tal/basin/DefaultAttributes.h"
#include "tal/basin/HydrologicElement.h"

#include <memory>
#include <string>

namespace tal {

struct ElementKindRow {
    int kind;
    // A new element with the basin's defaults (the kinds with methods take them from there).
    std::unique_ptr<HydrologicElement> (*create)(const std::string &name,
                                                 const DefaultAttributes &defaults, double canvasX,
                                                 double canvasY, double fromCanvasX,
                                                 double fromCanvasY);
    // A copy made by the kind's copy constructor; other is of this kind.
    std::unique_ptr<HydrologicElement> (*copy)(const HydrologicElement &other);
    // Subbasin kinds only: an element of this kind made from one of the other subbasin kind.
    std::unique_ptr<HydrologicElement> (*convert)(HydrologicElement &from);
};

// The row of a kind; null when no element class of that kind is built.
const ElementKindRow *findElementKind(int kind);
// Adds a row, or replaces the row of the same kind.
void registerElementKind(const ElementKindRow &row);

// The row functions of kinds whose constructor takes only a name and the schematic points.
template <typename T>
std::unique_ptr<HydrologicElement> createPlainElement(const std::string &name,
                                                      const DefaultAttributes &, double x,
                                                      double y, double fromX, double fromY) {
    return std::make_unique<T>(name, x, y, fromX, fromY);
}
// ... and of kinds whose constructor also takes the basin's defaults (the kinds with methods).
template <typename T>
std::unique_ptr<HydrologicElement> createElementWithDefaults(const std::string &name,
                                                             const DefaultAttributes &defaults,
                                                             double x, double y, double fromX,
                                                             double fromY) {
    return std::make_unique<T>(name, x, y, fromX, fromY, defaults);
}
template <typename T>
std::unique_ptr<HydrologicElement> copyElementOfKind(const HydrologicElement &other) {
    return std::make_unique<T>(static_cast<const T &>(other));
}

} // namespace tal
