/*
 * Finds a kind code by exact name, scanning in order, so with a repeated name the first entry
 * wins.
 */
#include "tal/optimizer/OptimizerKindName.h"

namespace tal {

std::optional<int> kindOfName(const std::vector<OptimizerKindName> &table, std::string_view name) {
    for (const OptimizerKindName &entry : table)
        if (entry.name == name)
            return entry.kind;
    return std::nullopt;
}

} // namespace tal
