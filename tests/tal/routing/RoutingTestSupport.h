// A routing owner over plain arrays: inflow handed out in blocks, outflow collected.
#pragma once

#include "tal/core/Messages.h"
#include "tal/routing/RoutingMethod.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace tal::test {

class ArrayHost : public RoutingHost {
public:
    std::string name = "Reach-1";
    std::vector<double> inflow;
    int blockSize = 0; // 0: the whole window in one block
    int interval = 60;
    int inflowUnitSystem = 2;
    std::vector<double> outflow;
    int changes = 0;
    int readStatus = 0; // a negative value is answered once the inflow is handed out
    std::map<std::string, StorageOutflowTable> tables;

    std::string routingOwnerName() const override { return name; }
    void routingChanged(RoutingMethod *) override { ++changes; }
    void prepareRoutingSeries() override {
        next_ = 0;
        outflow.clear();
    }
    int routingInterval() override { return interval; }
    int readInflowBlock(const double *&values, int &unitSystem) override {
        unitSystem = inflowUnitSystem;
        if (next_ >= inflow.size())
            return readStatus;
        const std::size_t n =
            blockSize > 0 ? std::min<std::size_t>(blockSize, inflow.size() - next_)
                          : inflow.size() - next_;
        values = inflow.data() + next_;
        blockStart_ = next_;
        next_ += n;
        return static_cast<int>(n);
    }
    std::string inflowTimeText(int index) override {
        return "ordinate " + std::to_string(blockStart_ + static_cast<std::size_t>(index) + 1);
    }
    std::string inflowPathname() override { return "//" + name + "/FLOW-COMBINE/////"; }
    int storeOutflowBlock(const double *values, int count, int) override {
        outflow.insert(outflow.end(), values, values + count);
        return count;
    }
    int findStorageOutflowTable(const std::string &tableName, StorageOutflowTable &table) override {
        auto it = tables.find(tableName);
        if (it == tables.end())
            return -1;
        table = it->second;
        table.name = it->first;
        return table.storages.count();
    }

private:
    std::size_t next_ = 0;
    std::size_t blockStart_ = 0;
};

// True when some message of the compute contains the text.
inline bool messagesContain(const std::string &text) {
    const auto &list = messageList();
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string &m) { return m.find(text) != std::string::npos; });
}

} // namespace tal::test

#include "tal/core/UnitValue.h"

#include <functional>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

namespace tal::test {

// A routing method of a code with parameters that route sensibly at a 60-minute interval.
using Configure = std::function<void(RoutingMethod &)>;

// A hydrograph: a base flow, a triangular flood and the base flow again.
inline std::vector<double> floodHydrograph(int count = 96, double base = 10.0, double peak = 200.0) {
    std::vector<double> q(static_cast<std::size_t>(count), base);
    for (int i = 0; i < count; ++i) {
        const double t = i;
        if (t >= 4 && t <= 10)
            q[static_cast<std::size_t>(i)] = base + (peak - base) * (t - 4) / 6.0;
        else if (t > 10 && t <= 22)
            q[static_cast<std::size_t>(i)] = peak - (peak - base) * (t - 10) / 12.0;
    }
    return q;
}

// Prepares and routes the host's inflow; the route's answer.
inline int routeAll(RoutingMethod &method, int startFromState = 0) {
    int flag = startFromState;
    const int prepared = method.prepare(flag);
    if (prepared != 0)
        return prepared;
    return method.route();
}

// A metric basin and an empty message list for every test, the unit systems put back after.
template <class Base = ::testing::Test>
class MetricBasinFixture : public Base {
protected:
    void SetUp() override {
        resetUnitSystems();
        setBasinUnitSystem(kUnitSystemMetric);
        clearMessages();
    }
    void TearDown() override {
        clearMessages();
        resetUnitSystems();
    }
};

using MetricBasinTest = MetricBasinFixture<>;

} // namespace tal::test
