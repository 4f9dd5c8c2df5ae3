// An upstream element for the routing tests: its outflow is the values it is given, gaps
// included.
#pragma once

#include "tal/basin/Source.h"

#include <string>
#include <utility>
#include <vector>

namespace basintest {

class StoredFlow : public tal::Source {
public:
    StoredFlow(const std::string &name, std::vector<double> values)
        : Source(name, 0, 0, 0, 0), values_(std::move(values)) {}
    int compute() override {
        if (!isComputeDirty()) {
            computeFinished(1);
            return 1;
        }
        computeStarting();
        nameOutflowRecord();
        if (outflowRecord_.store(values_.data(), static_cast<int>(values_.size()), 1) < 0)
            return -1;
        return finishCompute(0);
    }

private:
    std::vector<double> values_;
};

} // namespace basintest
