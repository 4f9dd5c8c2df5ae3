// RoutingMethod: the base of every reach routing, what it needs of its reach, and the registry
// of routing codes with their names, file keywords and factories.
#pragma once

#include "tal/core/KeywordBlock.h"
#include "tal/core/MethodParameters.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/PrecisionNumber.h"

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace tal {

// Routing codes.
inline constexpr int kRouteNone = 501;
inline constexpr int kRouteAll = 502;
inline constexpr int kRouteMuskingum = 503;
inline constexpr int kRouteLag = 504;
inline constexpr int kRouteMuskingumCungeStandard = 505;
inline constexpr int kRouteMuskingumCunge8Point = 506;
inline constexpr int kRouteModifiedPuls = 507;
inline constexpr int kRouteKinematicWave = 508;
inline constexpr int kRouteControlledOutflow = 509;
inline constexpr int kRouteStraddleStagger = 510;

// A storage-outflow table as a routing uses it: storages in 1000 m3 (metric) or acre-feet
// (English), outflows in m3/s or cfs.
struct StorageOutflowTable {
    // The name under which the owner found or filed the table ("" when it has none).
    std::string name;
    PrecisionNumberArray storages;
    PrecisionNumberArray outflows;
    int unitSystem = 0; // 0 unknown, 1 English, 2 metric
};

class RoutingMethod;

// What a routing method needs of the element that owns it: its name, the inflow it reads block
// by block, the outflow it writes, and the tables of the project. The reach implements it over
// its two series records; tests implement it over plain arrays.
class RoutingHost {
public:
    virtual ~RoutingHost() = default;
    virtual std::string routingOwnerName() const = 0;
    // Every parameter change of the method: the owner becomes changed and out of date.
    virtual void routingChanged(RoutingMethod *method) = 0;

    // Names the outflow after the owner and rewinds both series to the start of the window.
    virtual void prepareRoutingSeries() = 0;
    // Interval of the inflow in minutes.
    virtual int routingInterval() = 0;
    // The next block of inflow: its count (missing ordinates are -1e38), 0 when the window is
    // done, negative when it cannot be read. unitSystem receives the values' unit system.
    virtual int readInflowBlock(const double *&values, int &unitSystem) = 0;
    // The time of ordinate index of the block read last, as text for messages.
    virtual std::string inflowTimeText(int index) = 0;
    virtual std::string inflowPathname() = 0;
    // Stores a routed block given in unitSystem; the store's count or a negative status.
    virtual int storeOutflowBlock(const double *values, int count, int unitSystem) = 0;
    // As storeOutflowBlock with the whole of values as the block; an owner that keeps its
    // outflow in memory may take the vector's storage over (values then holds storage of its
    // own choosing, contents unspecified) instead of copying it.
    virtual int storeOutflowTaking(std::vector<double> &values, int unitSystem) {
        return storeOutflowBlock(values.data(), static_cast<int>(values.size()), unitSystem);
    }

    // The project's storage-outflow table of that name, or else the table kept under the
    // owner's own record (then filed as a named table, whose name comes back in the table):
    // its number of points, or -1.
    virtual int findStorageOutflowTable(const std::string &name, StorageOutflowTable &table) {
        (void)name;
        (void)table;
        return -1;
    }
    // Keeps an edited table under that name (empty: under the owner's own record); 0 or -1.
    virtual int storeStorageOutflowTable(const std::string &name, const StorageOutflowTable &table) {
        (void)name;
        (void)table;
        return -1;
    }
};

class RoutingMethod : public ParameterTable<RoutingMethod> {
public:
    explicit RoutingMethod(RoutingHost *owner) : owner_(owner) {}
    // The copy of a reach: parameters and state of other, for the new owner.
    RoutingMethod(const RoutingMethod &other, RoutingHost *owner)
        : owner_(owner), blockCount_(other.blockCount_) {}
    RoutingMethod(const RoutingMethod &) = delete;
    RoutingMethod &operator=(const RoutingMethod &) = delete;
    virtual ~RoutingMethod() = default;

    virtual void basinRenamed(const std::string &) {}
    virtual void setUnitSystem(int unitSystem) { setParameterUnitSystem(unitSystem); }
    virtual int kind() const { return 500; }
    // Number of errors posted; the table's values unless a method checks more.
    virtual int validate() { return validateParameters(); }
    virtual int prepare(int &startFromState) = 0;
    // Reads the whole inflow window and writes the whole outflow window; 0 or negative.
    virtual int route();
    // Parameters of other, only when other is of this method's own code; the table's values
    // unless a method keeps more.
    virtual void copyFrom(const RoutingMethod &other) {
        if (other.kind() == kind())
            copyParameterValues(other);
    }
    // A new method of the same code with this one's parameters and state, for a copied reach.
    virtual std::unique_ptr<RoutingMethod> clone(RoutingHost *owner) const = 0;
    // The method's lines of the basin file.
    virtual void write(std::ostream &out);
    // Takes the lines of the element block that belong to the method and marks them used.
    virtual void readKeys(KeywordList &lines);
    virtual void saveState(std::ostream &out);
    // Reads one state line; 0, or -1 (with an error posted) for a line of this method that
    // does not hold what it says.
    virtual int loadState(std::istream &in) {
        (void)in;
        return 0;
    }

    std::string name() const;
    RoutingHost *owner() const { return owner_; }
    std::string ownerName() const;
    void setOwner(RoutingHost *owner) { owner_ = owner; }

    // Sets every value below 0 to 0 and warns with their count and volume; the count.
    int clipNegativeInflows(double *values, int count, int intervalMinutes);

protected:
    // The frame of route(), for methods that route otherwise than block by block:
    // prepares the series and calls beginRoute; then the next block of inflow, metric, checked
    // for gaps and clipped (its count, 0 at the end, or negative with the error posted); and
    // the store of a routed block given in metric units (0 or negative).
    int beginFrame();
    int readBlock(std::vector<double> &inflow);
    int storeBlock(std::vector<double> &outflow);
    // Once per route before the first block; a negative answer ends the route.
    virtual int beginRoute() { return 0; }
    // Routes one block of metric inflow into metric outflow. Blocks follow each other without
    // overlap; the method's state carries from one to the next.
    virtual int routeBlock(const double *inflow, int count, double *outflow) = 0;
    virtual bool clipsNegativeInflows() const { return true; }
    // A method whose outflow at a time depends on more than the inflow up to it, or whose
    // numerical grid follows the flow it is given, reads the whole window before routing it
    // as one block, so that the blocks the inflow comes in change nothing.
    virtual bool routesWholeWindow() const { return false; }
    virtual std::string retrievalErrorFormat() const {
        return "Cannot retrieve flow data for %s\n     Data set name: %s";
    }

    // For methods whose routine makes a block's first outflow the initial state: routes the
    // block with the previous block's last inflow in front, so that a following block goes on
    // from where the last one ended instead of repeating its last outflow.
    int routeContinuing(const double *inflow, int count, double *outflow);
    virtual int routeFromState(const double *inflow, int count, double *outflow) {
        (void)inflow;
        (void)count;
        (void)outflow;
        return -1;
    }

    friend class ParameterTable<RoutingMethod>;
    // Tells the owner of a parameter change.
    void changed();
    // The setter convention and validation message, for the parameter table.
    int takeNumber(ParameterValue &parameter, const PrecisionNumber &number) {
        return setParameterNumber(parameter, number);
    }
    int takeText(ParameterValue &parameter, const std::string &text) {
        return setParameterText(parameter, text);
    }
    int postInvalid(const char *format) const { return postError(format); }
    // The setter convention: compares by text, parses and range-checks, tells the owner.
    int setParameterText(ParameterValue &parameter, const std::string &text);
    int setParameterNumber(ParameterValue &parameter, const PrecisionNumber &number);
    // Posts "format" with the owner's name as an error of the compute; 1.
    int postError(const std::string &format) const;
    // Reads one state line (consumed in any case): the tokens after "name:", or false when the
    // line is of another method.
    bool readStateLine(std::istream &in, std::vector<std::string> &tokens) const;
    // Posts the refusal of a saved state that does not fit the parameters; -1.
    int refuseSavedState(const std::string &why) const;
    // From tokens[pos]: a count (at most maxCount) and that many values, pos moved past them;
    // 0, or -1 with the refusal posted.
    int takeSavedValues(const std::vector<std::string> &tokens, std::size_t &pos, int maxCount,
                        std::vector<double> &values) const;
    // Writes a count and the values with every digit, so that a run restarted from the state
    // goes on exactly where the saved one stopped.
    static void writeSavedValues(std::ostream &out, const std::vector<double> &values);
    // The state of a method that carries one list of values: the head, the count and values
    // (a lone 0 for none) and a line end; and its reading back into saved (at most maxCount
    // values): 0 when the line is of another method or fits, -1 with the refusal posted.
    void saveValueListState(std::ostream &out, const std::vector<double> &values);
    int loadValueListState(std::istream &in, int maxCount, std::vector<double> &saved) const;
    // One parameter's validation: "unset" or "invalid" posted with the owner's name; the errors.
    int validateParameter(const ParameterValue &parameter, const std::string &unset,
                          const std::string &invalid) const;
    // The energy slope's validation, with the warning posted (a format with the owner's name)
    // when a valid slope lies below the least the method is accurate for; the errors.
    int validateEnergySlope(const ParameterValue &slope, double accurateFrom,
                            const char *inaccurateFormat) const;
    int intervalMinutes() const { return interval_; }

private:
    int routeBlockByBlock();
    int routeWholeWindow();
    bool hasMissing(const double *values, int count) const;

    RoutingHost *owner_ = nullptr;
    int blockCount_ = 0;
    int interval_ = 0;
    bool haveLastInflow_ = false;
    double lastInflow_ = 0.0;
};

// One row of the registry. Later families (the reservoir routings) add their rows.
struct RoutingKind {
    int code;
    std::string name;
    std::string keyword;
    // Null for a code that makes no reach method (unspecified, "All", controlled outflow).
    std::function<std::unique_ptr<RoutingMethod>(RoutingHost *)> make;
    // The method's parameter table; null for a code that makes no reach method.
    std::span<const MethodParameter<RoutingMethod>> (*parameters)() = nullptr;
};

const std::vector<RoutingKind> &routingKinds();
// Adds or replaces the row of its code.
void registerRoutingKind(RoutingKind kind);
// The row of a code, null when none.
const RoutingKind *findRoutingKind(int code);
// "Unknown" for a code without a row.
std::string routingName(int code);
// Lower-cased exact match; 500 for an unknown keyword.
int routingCodeFromKeyword(const std::string &keyword);
// The method of a code, null for a code that makes none.
std::unique_ptr<RoutingMethod> makeRoutingMethod(int code, RoutingHost *owner);

} // namespace tal
