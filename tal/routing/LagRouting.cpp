// Lag routing: the inflow delayed through the lag ring.
#include "tal/routing/LagRouting.h"

#include "platform/text/Text.h"

#include <cctype>
#include <sstream>
#include <string>

namespace tal {

// The table has one row, which binds the lag parameter to lag_; it is static, so every instance
// shares it.
RoutingMethod::Table LagRouting::parameterTable() {
    static const Parameter kTable[] = {
        {kParamLagMinutes, "Lag", "Lag", "No lag set for reach %s", "Invalid lag for reach %s",
         parameterMember<RoutingMethod>(&LagRouting::lag_)},
    };
    return kTable;
}

LagRouting::LagRouting(RoutingHost *owner) : RoutingMethod(owner) {
    initialiseParameters();
}

// Copies the ring and the saved slots, so the clone continues with the same lagged flows; the
// parameter values are copied after the base is built.
LagRouting::LagRouting(const LagRouting &other, RoutingHost *owner)
    : RoutingMethod(other, owner), showLagInHours_(other.showLagInHours_), ring_(other.ring_),
      savedSlots_(other.savedSlots_), startFromInflow_(other.startFromInflow_) {
    copyParameterValues(other);
}

// The ring is sized from the lag and the routing interval, and the interval is 0 without an owner.
// Saved slots are used only when the flag is 1 and their count equals the ring size;
// restartPending_ is set only after that check passes.
int LagRouting::prepare(int &startFromState) {
    const int interval = owner() ? owner()->routingInterval() : 0;
    ring_.setLag(static_cast<int>(lag_.value()), interval);
    restartPending_ = 0;
    int fromState = startFromState == 1 && ring_.savedCount() > 0 ? 1 : 0;
    if (fromState && ring_.savedCount() != ring_.size())
        return refuseSavedState("it holds " + std::to_string(ring_.savedCount()) +
                                " lag slots where the lag needs " + std::to_string(ring_.size()));
    startFromInflow_ = fromState ? 0 : 1;
    restartPending_ = fromState;
    return ring_.setInitialValues(fromState);
}

void LagRouting::setShowLagInHours(int flag) {
    if (flag == showLagInHours_)
        return;
    showLagInHours_ = flag;
    changed();
}

void LagRouting::write(std::ostream &out) {
    RoutingMethod::write(out);
    if (showLagInHours_ == 1)
        out << "     Show lag in hours: Yes\n";
}

namespace {

} // namespace

void LagRouting::readKeys(KeywordList &lines) {
    RoutingMethod::readKeys(lines);
    for (auto &line : lines)
        if (line.key == "showlaginhours") {
            setShowLagInHours(plat::text::containsNoCase(line.value, "yes") ? 1 : 0);
            line.used = 1;
        }
}

void LagRouting::saveState(std::ostream &out) {
    RoutingMethod::saveState(out);
    // A precision of 17 digits lets each double read back exactly; the stream's earlier precision
    // is put back afterwards.
    const auto precision = out.precision(17);
    ring_.writeState(out);
    out.precision(precision);
    out << "\n";
}

// No state line returns 0 and loads nothing. Only the tokens consumed as values, at most 30002,
// are joined back together for the ring reader.
int LagRouting::loadState(std::istream &in) {
    std::vector<std::string> tokens;
    if (!readStateLine(in, tokens))
        return 0;
    std::size_t pos = 0;
    std::vector<double> slots;
    // A lag ring of 30000 minutes at one minute holds 30002 slots.
    if (takeSavedValues(tokens, pos, 30002, slots) != 0)
        return -1;
    std::string counted;
    for (std::size_t i = 0; i < pos; ++i)
        counted += tokens[i] + ' ';
    std::istringstream ringTokens(counted);
    if (ring_.readState(ringTokens) != 0)
        return refuseSavedState("the lag slots do not read");
    savedSlots_ = slots;
    return 0;
}

// Interpolates between the first two slots by the part of the lag that is not a whole interval,
// and clamps the result at zero. Example: lag 45, interval 30, slots 10 and 20 give r = 15 and 10
// + 10·15/30 = 15. With fewer than two slots, or an interval of zero or less, it returns the last
// slot, or 0 if there are none.
double laggedFromSlots(const std::vector<double> &slots, int lag, int interval) {
    if (slots.size() < 2 || interval <= 0)
        return slots.empty() ? 0.0 : slots.back();
    const double a = slots[0], b = slots[1];
    const int r = lag % interval;
    const double lagged = a + (b - a) * static_cast<double>(interval - r) / interval;
    return lagged < 0.0 ? 0.0 : lagged;
}

int LagRouting::routeBlock(const double *inflow, int count, double *outflow) {
    int i = 0;
    // A fresh start fills the ring with the first inflow, so the early outflows equal it instead
    // of zero.
    if (startFromInflow_ == 1) {
        ring_.fill(inflow[0]);
        startFromInflow_ = 0;
    } else if (restartPending_ == 1 && count > 0) {
        // The window of a restarted run begins at the saved time, whose inflow the ring holds
        // already: its outflow is the one the ring gave then.
        outflow[0] = laggedFromSlots(savedSlots_, static_cast<int>(lag_.value()),
                                     intervalMinutes());
        i = 1;
    }
    // Cleared here, so only the first block after a restart reads the saved slots.
    restartPending_ = 0;
    for (; i < count; ++i)
        outflow[i] = ring_.push(inflow[i]);
    return 0;
}

void registerLagRouting() {
    registerRoutingKind({kRouteLag, "Lag", "lag",
                         [](RoutingHost *owner) { return std::make_unique<LagRouting>(owner); },
                         LagRouting::parameterTable});
}

} // namespace tal
