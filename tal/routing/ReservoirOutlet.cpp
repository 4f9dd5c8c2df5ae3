/*
 * Supplies the machinery shared by reservoir outlets: a kind table mapping codes to display names
 * and input keywords, the weir submergence curve, parameter setting that notifies the owning
 * reservoir, validation messages and the tailwater correction. The correction first takes the
 * stage the rating gives for the total free release and recomputes the outlet's flow at that
 * stage. If submergence cut the flow, it then solves with Brent's method for the tailwater at
 * which outlet flow plus other flow matches the rating.
 */
#include "tal/routing/ReservoirOutlet.h"

#include "tal/core/BrentsMethod.h"
#include "tal/core/Messages.h"
#include "tal/paireddata/RatingTable.h"
#include "tal/routing/ReservoirRouting.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace tal {

namespace {

struct OutletName {
    int kind;
    const char *name;
    const char *keyword;
};

// The table is indexed by kind code, so row i must hold kind i. Rows with an empty keyword can
// never be chosen from input.
constexpr std::array<OutletName, 15> kOutletNames = {{
    {0, "Unspecified", ""},
    {1, "Unspecified", ""},
    {2, "Unspecified", ""},
    {3, "Unknown", ""},
    {4, "Orifice", "orifice"},
    {5, "Circular Pipe", "circular pipe"},
    {6, "Box Culvert", "box culvert"},
    {7, "Broad-Crested Spillway", "broad-crested spillway"},
    {8, "Ogee Spillway", "ogee spillway"},
    {9, "Dam Breach", "dam breach"},
    {10, "Level Dam", "level dam"},
    {11, "Non-Level Dam", "non-level dam"},
    {12, "Pump", "pump"},
    {13, "Seepage", "seepage"},
    {14, "Evaporation", "evaporation"},
}};

// The outlet's discharge at a tailwater less what the rating gives for that stage: its root is
// the tailwater at which the outlets and the channel below agree.
class TailwaterBalance : public RootFunction {
public:
    TailwaterBalance(ReservoirOutlet &outlet, double other, RatingTable &table)
        : outlet_(outlet), other_(other), table_(table) {}
    double value(double tw) override {
        return outlet_.outflowAt(tw) + other_ - table_.flowFromStage(tw);
    }

private:
    ReservoirOutlet &outlet_;
    double other_;
    RatingTable &table_;
};

} // namespace

std::string outletKindName(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kOutletNames.size()))
        return "Unknown";
    return kOutletNames[static_cast<std::size_t>(kind)].name;
}

// Matching ignores case and compares against lower-case keywords. An unknown or empty text gives
// 0, the unspecified kind.
int outletKindFromKeyword(std::string text) {
    for (auto &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto &row : kOutletNames)
        if (row.keyword[0] != '\0' && text == row.keyword)
            return row.kind;
    return 0;
}

double submergenceFactor(double elevation, double crest, double tailwater) {
    static constexpr std::array<double, 10> r = {0.76, 0.84, 0.88, 0.90,  0.92,
                                                 0.94, 0.96, 0.98, 0.995, 1.0};
    static constexpr std::array<double, 10> f = {1.0,  0.985, 0.96,  0.93, 0.88,
                                                 0.82, 0.72,  0.575, 0.38, 0.0};
    const double head = elevation - crest;
    if (head <= 0.0)
        return 0.0;
    const double ratio = (tailwater - crest) / head;
    if (ratio <= r.front())
        return 1.0;
    if (ratio > 1.0)
        return 0.0;
    for (std::size_t i = 1; i < r.size(); ++i)
        if (ratio <= r[i])
            return f[i - 1] + (ratio - r[i - 1]) / (r[i] - r[i - 1]) * (f[i] - f[i - 1]);
    return 0.0;
}

// The parser's codes 0 and 1 both count as a number; any other code returns at once and leaves the
// value as it was. Equality is judged against the parsed text, but the raw text is what gets
// stored.
int setOutletParameter(ParameterValue &value, const std::string &text, bool &changed) {
    changed = false;
    PrecisionNumber parsed;
    const int read = parsed.setText(text);
    if (read != 0 && read != 1)
        return read;
    if (value.text() == parsed.text())
        return 0;
    value.setTextValidated(text);
    changed = true;
    return 0;
}

// The parser's code is answered either way, but the reservoir is notified only when the value
// really changed.
int ReservoirOutlet::set(ParameterValue &value, const std::string &text) {
    bool changedValue = false;
    const int result = setOutletParameter(value, text, changedValue);
    if (changedValue)
        changed();
    return result;
}

std::string ReservoirOutlet::reservoirName() const {
    return reservoir_ ? reservoir_->reservoirName() : std::string();
}

void ReservoirOutlet::changed() {
    if (reservoir_)
        reservoir_->routingChanged();
}

int ReservoirOutlet::checkValue(const ParameterValue &value, const char *unsetFormat,
                                const char *invalidFormat) const {
    if (!value.isDefined()) {
        postMessage1(unsetFormat, reservoirName(), kSeverityError, kMessageList);
        return 1;
    }
    if (value.validate() != 0) {
        postMessage1(invalidFormat, reservoirName(), kSeverityError, kMessageList);
        return 1;
    }
    return 0;
}

void ReservoirOutlet::writeValue(std::ostream &out, const char *label,
                                 const ParameterValue &value) const {
    out << "     " << label << ": " << value.text() << '\n';
}

void ReservoirOutlet::outflowWithTailwater(double elevation, double &outflow, double otherOutflow,
                                           RatingTable *tailwater) {
    // These values are stored for outflowAt, which the solver calls with trial tailwaters and
    // which reads the reservoir elevation from here.
    reservoirElevation_ = elevation;
    freeOutflow_ = outflow;
    otherOutflow_ = otherOutflow;
    tailwaterTable_ = tailwater;
    if (!tailwater)
        return;
    // The first guess is the stage the rating gives for the free release of all outlets together.
    const double tw0 = tailwater->stageFromFlow(outflow + otherOutflow);
    const double q1 = outflowAt(tw0);
    outflow = q1;
    // If that stage did not reduce the flow, the outlet is running free and the recomputed flow
    // stands.
    if (!(q1 < freeOutflow_))
        return;
    const double c = controlElevation();
    // The upper search bound is two thirds of the way from the control elevation to the reservoir
    // level, and is kept at least 0.001 above tw0. For example, control 100 and reservoir 103 give
    // 102.01.
    const double upper = c + 0.67 * (elevation - c);
    TailwaterBalance balance(*this, otherOutflow, *tailwater);
    BrentsMethod solver;
    const double root = solver.solve(balance, 0.0, tw0, std::max(upper, tw0 + 0.001), 0.005);
    outflow = outflowAt(root);
}

OutletCoefficientSet::OutletCoefficientSet()
    : coefficient(63, kBasinModelKind), length(61, kBasinModelKind),
      elevation(62, kBasinModelKind) {}

void OutletCoefficientSet::setUnitSystem(int system) {
    coefficient.setUnitSystem(system);
    length.setUnitSystem(system);
    elevation.setUnitSystem(system);
}

void Conduit::write(std::ostream &out) {
    out << '\n' << "     Conduit: " << outletKindName(kind()) << '\n';
}

} // namespace tal
