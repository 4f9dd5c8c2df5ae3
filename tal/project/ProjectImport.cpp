/*
 * Holds the single registered card-image importer in a function-local static:
 * setQor1ImportFunction replaces it and qor1ImportFunction returns it.
 */
#include "ProjectImport.h"

namespace tal {

namespace {
Qor1ImportFunction &registeredImport() {
    static Qor1ImportFunction function;
    return function;
}
} // namespace

void setQor1ImportFunction(Qor1ImportFunction function) { registeredImport() = std::move(function); }

const Qor1ImportFunction &qor1ImportFunction() { return registeredImport(); }

} // namespace tal
