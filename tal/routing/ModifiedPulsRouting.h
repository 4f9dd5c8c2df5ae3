// ModifiedPulsRouting: storage-indication routing through equal subreaches by the reach's
// storage-outflow table.
#pragma once

#include "tal/routing/RoutingMethod.h"

#include <climits>
#include <vector>

namespace tal {

// Holds one flow per subreach in state_ across blocks. prepare fills it from saved state, the
// initial flow or the first inflow, beginRoute caches the metric table, and routeFromState carries
// the flows forward. The storage-outflow table is read by name from the owner when needed,
// converted between unit systems in place, and stored back when edited.
class ModifiedPulsRouting : public RoutingMethod {
public:
    // A count validate reports as not set, apart from its range check.
    static constexpr int kSubreachesUnset = INT_MIN;
    // The upper bound validate allows, and the most flows loadState reads.
    static constexpr int kMaxSubreaches = 1000;

    explicit ModifiedPulsRouting(RoutingHost *owner) : RoutingMethod(owner) {}
    ModifiedPulsRouting(const ModifiedPulsRouting &other, RoutingHost *owner);

    int kind() const override { return kRouteModifiedPuls; }
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    void basinRenamed(const std::string &) override;
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int prepare(int &startFromState) override;
    void copyFrom(const RoutingMethod &other) override;
    std::unique_ptr<RoutingMethod> clone(RoutingHost *owner) const override {
        return std::make_unique<ModifiedPulsRouting>(*this, owner);
    }
    void write(std::ostream &out) override;
    void readKeys(KeywordList &lines) override;
    void saveState(std::ostream &out) override;
    int loadState(std::istream &in) override;

    int setSubreaches(const std::string &text);
    int setSubreaches(int subreaches);
    int setInitialFlow(const std::string &text);
    int setInitialFlow(const PrecisionNumber &number);
    void setInitialOutflowEqualsInflow(int flag);
    void setTableName(const std::string &name);
    void setTableInStorageFile(int flag) { tableInStorageFile_ = flag; }
    int setStorageOutflowTable(const PrecisionNumberArray &storages,
                               const PrecisionNumberArray &outflows);
    int getStorageOutflowTable(PrecisionNumberArray &storages, PrecisionNumberArray &outflows);
    // Reads the named table through the owner; 0 or -1.
    int readTable();
    // Keeps an edited table through the owner; 0 or -1.
    int storeTable();
    void convertTable(int unitSystem);

    int subreaches() const { return subreaches_; }
    const ParameterValue &initialFlow() const { return initialFlow_; }
    int initialOutflowEqualsInflow() const { return initialEqualsInflow_; }
    const std::string &tableName() const { return tableName_; }
    int tableUnitSystem() const { return tableUnitSystem_; }
    int tableEdited() const { return tableEdited_; }
    const std::vector<double> &state() const { return state_; }

protected:
    int beginRoute() override;
    int routeBlock(const double *inflow, int count, double *outflow) override {
        return routeContinuing(inflow, count, outflow);
    }
    int routeFromState(const double *inflow, int count, double *outflow) override;

private:
    // The table in m3 and m3/s.
    void metricTable(std::vector<double> &storages, std::vector<double> &outflows) const;

    int subreaches_ = 1;
    // Shares code 41 with the routed flow, so it is in m3/s or cfs.
    ParameterValue initialFlow_{41, kBasinModelKind};
    // 1 means the subreaches start at the first inflow. Setting an initial flow clears it.
    int initialEqualsInflow_ = 1;
    // 0 means no table is held, and several methods then read the named table.
    int tableCount_ = 0;
    std::string tableName_;
    PrecisionNumberArray storages_;
    PrecisionNumberArray outflows_;
    // 1 means the next write stores the table through the owner.
    int tableEdited_ = 0;
    int tableInStorageFile_ = 0;
    // 0 is an unknown system: convertTable skips the table, and storeTable gives it the basin's
    // system.
    int tableUnitSystem_ = 0;
    // Subreach flows in m3/s at the end of the last routed block.
    std::vector<double> state_;
    std::vector<double> saved_;
    // 1 makes routeFromState fill state_ with the first inflow before routing.
    int startFromInflow_ = 1;
    // Filled by beginRoute from metricTable, in m3 and m3/s.
    std::vector<double> metricStorages_;
    std::vector<double> metricOutflows_;
};

} // namespace tal
