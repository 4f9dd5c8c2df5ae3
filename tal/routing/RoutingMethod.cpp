// The routing method base: the common route frame, clipping, state lines and the registry.
#include "tal/routing/RoutingMethod.h"

#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/UnitValue.h"
#include "libHydro/UnitConversion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tal {

// The name comes from the registry row of this method's kind code, so a kind without a row reads
// as "Unknown".
std::string RoutingMethod::name() const {
    return routingName(kind());
}

// Empty when the method has no owner, so messages that take the owner's name still format.
std::string RoutingMethod::ownerName() const {
    return owner_ ? owner_->routingOwnerName() : std::string();
}

// Without an owner the change stays in the parameter alone and nothing is marked out of date.
void RoutingMethod::changed() {
    if (owner_)
        owner_->routingChanged(this);
}

// Setting the text a parameter already holds answers 0 without validating or telling the owner.
// Any other text is validated and the owner is told whatever the validation answers.
int RoutingMethod::setParameterText(ParameterValue &parameter, const std::string &text) {
    if (parameter.equalsText(text))
        return 0;
    const int answer = parameter.setTextValidated(text);
    changed();
    return answer;
}

// Compared as a PrecisionNumber, not as text; an equal number answers 0 and leaves the owner
// untouched.
int RoutingMethod::setParameterNumber(ParameterValue &parameter, const PrecisionNumber &number) {
    if (static_cast<const PrecisionNumber &>(parameter) == number)
        return 0;
    const int answer = parameter.assignValidated(number);
    changed();
    return answer;
}

// The format's %s receives the owner's name. Answering 1 lets validators add the result to an
// error count.
int RoutingMethod::postError(const std::string &format) const {
    postMessage1(format, ownerName(), kSeverityError, kMessageList);
    return 1;
}

int RoutingMethod::refuseSavedState(const std::string &why) const {
    postMessage(formatMessage("Saved state of %s for reach %s refused: %s",
                              {name(), ownerName(), why}),
                kSeverityError, kMessageList);
    return -1;
}

// Example: tokens {"2","1.5","3"} with pos 0 and maxCount 4 give values {1.5, 3} and pos 3. The
// count must be a whole decimal token with nothing after it, so "2x" or "-1" is refused. Tokens
// after the counted values are left for the caller.
int RoutingMethod::takeSavedValues(const std::vector<std::string> &tokens, std::size_t &pos,
                                   int maxCount, std::vector<double> &values) const {
    values.clear();
    if (pos >= tokens.size())
        return refuseSavedState("the line ends before its count");
    char *end = nullptr;
    const long count = std::strtol(tokens[pos].c_str(), &end, 10);
    if (!end || *end != '\0' || count < 0)
        return refuseSavedState("the count \"" + tokens[pos] + "\" is not a count");
    if (count > maxCount)
        return refuseSavedState("the count " + std::to_string(count) + " is above " +
                                std::to_string(maxCount));
    ++pos;
    // pos was below tokens.size() before the increment, so this difference cannot wrap around.
    if (tokens.size() - pos < static_cast<std::size_t>(count))
        return refuseSavedState("the line holds fewer values than its count");
    for (long k = 0; k < count; ++k, ++pos) {
        // Tokens such as "nan" or "inf" parse but are refused by the isfinite test.
        const double v = std::strtod(tokens[pos].c_str(), &end);
        if (!end || *end != '\0' || !std::isfinite(v))
            return refuseSavedState("\"" + tokens[pos] + "\" is not a number");
        values.push_back(v);
    }
    return 0;
}

// Seventeen significant digits bring a double back bit for bit when read. The stream's earlier
// precision is restored so later output is unchanged.
void RoutingMethod::writeSavedValues(std::ostream &out, const std::vector<double> &values) {
    out << values.size();
    const auto precision = out.precision(17);
    for (double v : values)
        out << ' ' << v;
    out.precision(precision);
}

// An empty list gives a line of the form "  <name>: 0".
void RoutingMethod::saveValueListState(std::ostream &out, const std::vector<double> &values) {
    RoutingMethod::saveState(out);
    if (values.empty())
        out << 0;
    else
        writeSavedValues(out, values);
    out << "\n";
}

// A line of another method is still consumed and answers 0, leaving saved as it was.
int RoutingMethod::loadValueListState(std::istream &in, int maxCount,
                                      std::vector<double> &saved) const {
    std::vector<std::string> tokens;
    if (!readStateLine(in, tokens))
        return 0;
    std::size_t pos = 0;
    return takeSavedValues(tokens, pos, maxCount, saved);
}

// The unset test comes first, so an undefined parameter posts only the unset message; the answer
// is 0 or 1.
int RoutingMethod::validateParameter(const ParameterValue &parameter, const std::string &unset,
                                     const std::string &invalid) const {
    if (!parameter.isDefined())
        return postError(unset);
    if (parameter.validate() != 0)
        return postError(invalid);
    return 0;
}

// The inaccuracy warning is not an error, so a valid slope always answers 0. A slope equal to
// accurateFrom draws no warning.
int RoutingMethod::validateEnergySlope(const ParameterValue &slope, double accurateFrom,
                                       const char *inaccurateFormat) const {
    if (!slope.isDefined())
        return postError("No energy slope set for reach %s");
    if (slope.validate() != 0)
        return postError("Invalid energy slope for reach %s");
    if (slope.value() < accurateFrom)
        postMessage1(inaccurateFormat, ownerName(), kSeverityWarning, kMessageList);
    return 0;
}

void RoutingMethod::write(std::ostream &out) {
    out << "\n     Route: " << name() << "\n";
    writeParameterLines(out);
}

// Lines the parameter table does not take are left unmarked for the element's own reading.
void RoutingMethod::readKeys(KeywordList &lines) {
    for (auto &line : lines)
        if (takeParameterKey(line))
            line.used = 1;
}

// Only the head of the line; a method appends its values and the line end, as saveValueListState
// does.
void RoutingMethod::saveState(std::ostream &out) {
    out << "  " << name() << ": ";
}

// Skipping whitespace first passes blank lines, so getline reads the next line with text on it.
// The part before the colon must lower-case to the registry keyword of this method's kind.
bool RoutingMethod::readStateLine(std::istream &in, std::vector<std::string> &tokens) const {
    tokens.clear();
    in >> std::ws;
    std::string line;
    std::getline(in, line);
    const std::size_t colon = line.find(':');
    const std::string method = line.substr(0, colon);
    // Without a colon, substr has taken the whole line, but the npos test refuses it first.
    if (colon == std::string::npos || routingCodeFromKeyword(method) != kind())
        return false;
    std::istringstream values(line.substr(colon + 1));
    std::string token;
    while (values >> token)
        tokens.push_back(token);
    return true;
}

// The sum gathers the negative flows, so the reported volume is negative. Example: {-2, 5, -1} at
// 60 minutes clips two values, sum -3 m3/s, volume -3 × 60 × 60 = -10800 cu m. For an English
// basin the flow sum is converted before multiplying by seconds.
int RoutingMethod::clipNegativeInflows(double *values, int count, int minutes) {
    int changedCount = 0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        if (values[i] < 0.0) {
            sum += values[i];
            values[i] = 0.0;
            ++changedCount;
        }
    }
    // Nothing clipped posts no warning.
    if (changedCount == 0)
        return 0;
    std::string unit = "cu m";
    if (basinUnitSystem() != kUnitSystemMetric) {
        hydro::metricToEnglish(&sum, 1, hydro::units::M3, hydro::units::FT3);
        unit = "cu ft";
    }
    const double volume = sum * minutes * 60.0;
    postMessage(formatMessage("%d negative inflows to Reach %s were set to zero.\n     Total "
                              "volume is %.0f %s",
                              {changedCount, ownerName(), volume, unit}),
                kSeverityWarning, kMessageList);
    return changedCount;
}

bool RoutingMethod::hasMissing(const double *values, int count) const {
    return std::any_of(values, values + count, [](double v) { return isMissing(v); });
}

// Example: the previous block ended with inflow 40 and this block is {50, 60}. The routine runs on
// {40, 50, 60}, its first outflow (the initial state) is dropped, and the other two fill outflow.
// The first block after beginFrame is routed as given.
int RoutingMethod::routeContinuing(const double *inflow, int count, double *outflow) {
    if (count <= 0)
        return 0;
    int answer = 0;
    if (!haveLastInflow_) {
        answer = routeFromState(inflow, count, outflow);
    } else {
        std::vector<double> in(static_cast<std::size_t>(count) + 1);
        std::vector<double> out(in.size());
        in[0] = lastInflow_;
        std::copy(inflow, inflow + count, in.begin() + 1);
        answer = routeFromState(in.data(), count + 1, out.data());
        std::copy(out.begin() + 1, out.end(), outflow);
    }
    return answer;
}

// Resetting haveLastInflow_ keeps a new route from continuing the last one's inflow.
int RoutingMethod::beginFrame() {
    if (!owner_)
        return -1;
    owner_->prepareRoutingSeries();
    interval_ = owner_->routingInterval();
    haveLastInflow_ = false;
    return beginRoute();
}

// Dereferences owner_ directly; route() calls it only after beginFrame, which answers -1 without
// an owner.
int RoutingMethod::readBlock(std::vector<double> &inflow) {
    const double *values = nullptr;
    int unitSystem = kUnitSystemMetric;
    blockCount_ = owner_->readInflowBlock(values, unitSystem);
    if (blockCount_ < 0) {
        postMessage2(retrievalErrorFormat(), ownerName(), owner_->inflowPathname(),
                     kSeverityError, kMessageList);
        return blockCount_;
    }
    if (blockCount_ == 0)
        return 0;
    const int n = blockCount_;
    // A gap in the inflow is never routed as if it were flow: the compute stops and says
    // where the gap starts.
    if (hasMissing(values, n)) {
        // The first missing index gives the time in the message; the count covers every gap in the
        // block.
        const int first = static_cast<int>(std::find_if(values, values + n, isMissing) - values);
        const int missing = static_cast<int>(std::count_if(values, values + n, isMissing));
        postMessage(formatMessage("Inflow to reach %s is missing from %s (%d missing "
                                  "values)\n     Data set name: %s",
                                  {ownerName(), owner_->inflowTimeText(first), missing,
                                   owner_->inflowPathname()}),
                    kSeverityError, kMessageList);
        return -1;
    }
    // The zero-total warning looks at the values before conversion and clipping. Example: {3, -3}
    // sums to zero and warns, though clipping then gives {3, 0}.
    inflow.assign(values, values + n);
    double sum = 0.0;
    for (double v : inflow)
        sum += v;
    if (sum == 0.0)
        postMessage1("Total inflow to reach %s is zero.", ownerName(), kSeverityWarning,
                     kMessageList);
    // Conversion comes before clipping so clipNegativeInflows always sees metric flows.
    if (unitSystem != kUnitSystemMetric)
        hydro::englishToMetric(inflow.data(), n, hydro::units::FT3, hydro::units::M3);
    if (clipsNegativeInflows())
        clipNegativeInflows(inflow.data(), n, interval_);
    return n;
}

// outflow is converted in place, and the owner may take its storage over. Callers therefore
// reassign it before its next use, as routeBlockByBlock does each round. A positive store count is
// answered as 0.
int RoutingMethod::storeBlock(std::vector<double> &outflow) {
    const int basinSystem = basinUnitSystem() == kUnitSystemMetric ? kUnitSystemMetric
                                                                   : kUnitSystemEnglish;
    if (basinSystem != kUnitSystemMetric)
        hydro::metricToEnglish(outflow.data(), static_cast<int>(outflow.size()),
                               hydro::units::M3, hydro::units::FT3);
    const int stored = owner_->storeOutflowTaking(outflow, basinSystem);
    return stored < 0 ? stored : 0;
}

int RoutingMethod::route() {
    const int begun = beginFrame();
    if (begun < 0)
        return begun;
    return routesWholeWindow() ? routeWholeWindow() : routeBlockByBlock();
}

// The last inflow is remembered only after a successful routing, for routeContinuing on the next
// block. The loop ends with 0 when the window is done, or with the first negative answer.
int RoutingMethod::routeBlockByBlock() {
    std::vector<double> inflow, outflow;
    for (;;) {
        const int n = readBlock(inflow);
        if (n <= 0)
            return n;
        outflow.assign(static_cast<std::size_t>(n), 0.0);
        const int routed = routeBlock(inflow.data(), n, outflow.data());
        if (routed != 0)
            return routed;
        haveLastInflow_ = true;
        lastInflow_ = inflow[static_cast<std::size_t>(n - 1)];
        const int stored = storeBlock(outflow);
        if (stored < 0)
            return stored;
    }
}

// Blocks are joined into one series and routed at once. The outflow is then cut back into the same
// block sizes, so the store sees the blocks the inflow came in. Example: counts {3, 2} store
// outflow[0..3) and then outflow[3..5). haveLastInflow_ is never set on this path.
int RoutingMethod::routeWholeWindow() {
    std::vector<double> all, block;
    std::vector<int> counts;
    for (;;) {
        const int n = readBlock(block);
        if (n < 0)
            return n;
        if (n == 0)
            break;
        all.insert(all.end(), block.begin(), block.end());
        counts.push_back(n);
    }
    // A window with no blocks answers 0 without calling routeBlock.
    if (all.empty())
        return 0;
    std::vector<double> outflow(all.size(), 0.0);
    const int routed = routeBlock(all.data(), static_cast<int>(all.size()), outflow.data());
    if (routed != 0)
        return routed;
    std::size_t at = 0;
    for (int n : counts) {
        std::vector<double> part(outflow.begin() + static_cast<std::ptrdiff_t>(at),
                                 outflow.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += static_cast<std::size_t>(n);
        const int stored = storeBlock(part);
        if (stored < 0)
            return stored;
    }
    return 0;
}

// ---- the registry ----

namespace {

// A function-local static is built on first call, so registrations from other files can add rows
// whenever they run. Its three rows carry no factory.
std::vector<RoutingKind> &registry() {
    static std::vector<RoutingKind> kinds = {
        {500, "Unspecified", "", nullptr},
        {kRouteAll, "All", "all", nullptr},
        {kRouteControlledOutflow, "Controlled Outflow", "controlled outflow", nullptr},
    };
    return kinds;
}

} // namespace

// The methods' own rows; each method file defines its registration function.
void registerNoRouting();
void registerMuskingumRouting();
void registerLagRouting();
void registerStraddleStaggerRouting();
void registerMuskingumCungeStandardRouting();
void registerMuskingumCunge8PointRouting();
void registerModifiedPulsRouting();
void registerKinematicWaveRouting();

namespace {

// The static's initializer runs the registrations once per program, even with many callers.
void registerReachRoutings() {
    static const bool done = [] {
        registerNoRouting();
        registerMuskingumRouting();
        registerLagRouting();
        registerStraddleStaggerRouting();
        registerMuskingumCungeStandardRouting();
        registerMuskingumCunge8PointRouting();
        registerModifiedPulsRouting();
        registerKinematicWaveRouting();
        return true;
    }();
    (void)done;
}

} // namespace

// Its first call runs the method registrations before the rows are handed out.
const std::vector<RoutingKind> &routingKinds() {
    registerReachRoutings();
    return registry();
}

// A repeated code replaces its row in place and keeps that row's position.
void registerRoutingKind(RoutingKind kind) {
    auto &kinds = registry();
    for (auto &row : kinds) {
        if (row.code == kind.code) {
            row = std::move(kind);
            return;
        }
    }
    kinds.push_back(std::move(kind));
}

// The pointer addresses a row inside the registry vector.
const RoutingKind *findRoutingKind(int code) {
    for (const auto &row : routingKinds())
        if (row.code == code)
            return &row;
    return nullptr;
}

std::string routingName(int code) {
    const RoutingKind *row = findRoutingKind(code);
    return row ? row->name : "Unknown";
}

// Example: "Controlled Outflow" folds to "controlled outflow" and matches code 509. An empty
// keyword answers 500 without a search. Matching is exact after folding, so extra spaces match
// nothing and give 500.
int routingCodeFromKeyword(const std::string &keyword) {
    std::string folded = keyword;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (folded.empty())
        return 500;
    for (const auto &row : routingKinds())
        if (row.keyword == folded)
            return row.code;
    return 500;
}

// Null both for a code without a row and for rows without a factory, such as kRouteAll.
std::unique_ptr<RoutingMethod> makeRoutingMethod(int code, RoutingHost *owner) {
    const RoutingKind *row = findRoutingKind(code);
    if (!row || !row->make)
        return nullptr;
    return row->make(owner);
}

} // namespace tal
