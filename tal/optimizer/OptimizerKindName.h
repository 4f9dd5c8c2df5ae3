// The names under which the optimiser offers its search methods and objective functions, and
// stores a chosen one in a trial's file: one record per kind, in the order the option menus
// list them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tal {

struct OptimizerKindName {
    int kind;
    std::string name;
};

// The kind of the entry whose name is exactly the given one (same length, same characters,
// case counts); none when no entry has it.
std::optional<int> kindOfName(const std::vector<OptimizerKindName> &table, std::string_view name);

} // namespace tal
