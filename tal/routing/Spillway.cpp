/*
 * Computes how much water a reservoir's spillway discharges, and reads, checks, writes and copies
 * the spillway's settings. A shared crest (length, elevation and gate count) underlies a
 * broad-crested weir and an ogee crest. The broad-crested outflow is coefficient × length ×
 * head^1.5 in the parameters' metric values. The ogee outflow works in feet: it interpolates
 * design-chart coefficients against the ratio of effective head to design head, then converts the
 * discharge to cubic metres. When a tailwater rating is given, both outflow methods pass their
 * free discharge to outflowWithTailwater, and each outflowAt override scales freeOutflow_ against
 * a tailwater elevation.
 */
#include "tal/routing/Spillway.h"

#include "tal/core/Messages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tal {

namespace {

// Converts metres to feet; the ogee crest works in feet throughout.
constexpr double kFeetPerMetre = 3.280839895013123;
// Converts the ogee discharge from cubic feet to cubic metres.
constexpr double kCubicMetresPerCubicFoot = 0.028316846592;

// Returns a parameter in English units; the ogee formulas and charts expect feet.
double english(const ParameterValue &value) {
    return value.valueIn(kUnitSystemEnglish).value();
}

// Design-chart coefficients of an ogee crest against He/Hd.
constexpr std::array<double, 14> kRatio = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6,
                                           0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3};
// Base discharge coefficient for each kRatio row; outflow multiplies it by the approach-depth
// ratio raised to the kExponent value of the same row.
constexpr std::array<double, 14> kC0 = {3.1, 3.205, 3.32,  3.415, 3.52,  3.617, 3.71,
                                        3.8, 3.88,  3.943, 4.0,   4.045, 4.07,  4.09};
constexpr std::array<double, 14> kExponent = {0.0,    0.0059, 0.009,  0.0114, 0.0135,
                                              0.0155, 0.0174, 0.0191, 0.0208, 0.0224,
                                              0.0241, 0.026,  0.0281, 0.0307};
// Pier coefficient for each kRatio row; outflow uses it as kp, once for each interior pier (gates_
// - 1). Negative values lengthen the crest, but outflow caps the length at the crest length.
constexpr std::array<double, 14> kPier = {0.123, 0.101, 0.082, 0.063, 0.046,  0.034,  0.026,
                                          0.017, 0.009, 0.003, 0.0,   -0.006, -0.012, -0.013};
// Abutment coefficient for each kRatio row; outflow uses it as ka when abutmentType_ is 1.
constexpr std::array<double, 14> kEarthAbutment = {0.005, 0.03, 0.053, 0.074, 0.092, 0.112, 0.123,
                                                   0.137, 0.15, 0.162, 0.174, 0.182, 0.189, 0.194};
// Abutment coefficient for each kRatio row; outflow uses it as ka when abutmentType_ is 2.
constexpr std::array<double, 14> kConcreteAbutment = {
    -0.008, 0.023, 0.045, 0.062, 0.074, 0.081, 0.089, 0.093, 0.097, 0.099, 0.1, 0.1, 0.1, 0.1};

// Tailwater reduction chart: columns of r1, rows of r2. Only the rows 1.07, 2.0 and 4.5 are
// known; the others are filled by straight lines in r2 between the known rows.
constexpr std::array<double, 14> kR1 = {0.0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3,
                                        0.4, 0.5,  0.6, 0.7,  0.8, 0.85, 0.9};
// The 18 r2 rows of the reduction chart; the first, twelfth and last are the known rows.
constexpr std::array<double, 18> kR2 = {1.07, 1.1, 1.15, 1.2,  1.3, 1.4, 1.5, 1.6, 1.7,
                                        1.8,  1.9, 2.0,  2.25, 2.5, 3.0, 3.5, 4.0, 4.5};
constexpr std::array<double, 14> kRow107 = {100, 55, 36.5, 27.5, 21, 18, 16,
                                            15,  15, 15,   15,   15, 15, 15};
constexpr std::array<double, 14> kRow200 = {100,   39,    18.88, 12.21, 8.0,   4.914, 3.02,
                                            1.438, 0.842, 0.515, 0.45,  0.415, 0.41,  0.4};
constexpr std::array<double, 14> kRow450 = {100, 60,  32,  21,  13,  9,   7,
                                            4.5, 2.9, 1.8, 1.0, 0.3, 0.0, 0.0};

using ReductionChart = std::array<std::array<double, 14>, 18>;

// Builds the full 18 × 14 chart once, on first call, as a function-local static. Each r2 row at or
// below 2.0 lies on the line between the 1.07 and 2.0 rows; each row above lies on the line
// between the 2.0 and 4.5 rows. The known rows come back exactly because f is 0 or 1 there.
const ReductionChart &reductionChart() {
    static const ReductionChart chart = [] {
        ReductionChart c{};
        for (std::size_t i = 0; i < kR2.size(); ++i) {
            const double r2 = kR2[i];
            const bool low = r2 <= 2.0;
            const auto &a = low ? kRow107 : kRow200;
            const auto &b = low ? kRow200 : kRow450;
            const double x0 = low ? 1.07 : 2.0;
            const double x1 = low ? 2.0 : 4.5;
            // Example: r2 = 1.5 gives f = 0.43 / 0.93 ≈ 0.462, so the r1 = 0.1 cell is 36.5 +
            // 0.462 × (18.88 − 36.5) ≈ 28.35.
            const double f = (r2 - x0) / (x1 - x0);
            for (std::size_t j = 0; j < kR1.size(); ++j)
                c[i][j] = a[j] + f * (b[j] - a[j]);
        }
        return c;
    }();
    return chart;
}

// Index i of the segment [v[i], v[i + 1]] holding x and the fraction along it (x inside).
template <std::size_t N> std::size_t segment(const std::array<double, N> &v, double x, double &f) {
    // Stops at the last segment (i = N − 2), so an x beyond the end gives f above 1 and an x below
    // v[0] gives f below 0. Example: kR1 with x = 0.87 ends at i = 12 with f = 0.02 / 0.05 = 0.4.
    std::size_t i = 0;
    while (i + 2 < N && x > v[i + 1])
        ++i;
    f = (x - v[i]) / (v[i + 1] - v[i]);
    return i;
}

} // namespace

// Uses the same numbering as setAbutmentType, where any value other than 1 or 2 is unspecified.
std::string abutmentTypeName(int type) {
    return type == 1 ? "Earth" : type == 2 ? "Concrete" : "Unspecified";
}

// Bilinear interpolation in the reduction chart: along r1 within rows i and i + 1, then along r2
// between the two results.
double ogeeTailwaterReduction(double r1, double r2) {
    // Clamping keeps both ratios inside the chart, so the fractions segment returns stay within 0
    // to 1.
    r1 = std::clamp(r1, kR1.front(), kR1.back());
    r2 = std::clamp(r2, kR2.front(), kR2.back());
    double f1 = 0.0;
    double f2 = 0.0;
    const std::size_t j = segment(kR1, r1, f1);
    const std::size_t i = segment(kR2, r2, f2);
    const auto &c = reductionChart();
    const double lower = c[i][j] + f1 * (c[i][j + 1] - c[i][j]);
    const double upper = c[i + 1][j] + f1 * (c[i + 1][j + 1] - c[i + 1][j]);
    return lower + f2 * (upper - lower);
}

Spillway::Spillway(ReservoirHost *reservoir)
    : ReservoirOutlet(reservoir), crestLength_(61, kBasinModelKind),
      crestElevation_(62, kBasinModelKind) {}

int Spillway::setCrestLength(const std::string &text) {
    return set(crestLength_, text);
}
int Spillway::setCrestElevation(const std::string &text) {
    return set(crestElevation_, text);
}

// strtol reads the leading integer, so text with no digits gives 0. That value is accepted here
// and reported later by validate. A negative count is returned as it stands and leaves gates_
// unchanged. changed() fires only when the count actually differs.
int Spillway::setNumberOfGates(const std::string &text) {
    const int gates = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    if (gates < 0)
        return gates;
    if (gates != gates_) {
        gates_ = gates;
        changed();
    }
    return 0;
}

void Spillway::setUnitSystem(int system) {
    crestLength_.setUnitSystem(system);
    crestElevation_.setUnitSystem(system);
}

// Returns the total number of errors posted: checkValue's count for each crest parameter, plus one
// if the gate count is below 1.
int Spillway::validate() {
    int errors = checkValue(crestLength_, "Spillway crest length is not set for reservoir %s",
                            "Invalid spillway crest length for reservoir %s");
    errors += checkValue(crestElevation_, "Spillway crest elevation is not set for reservoir %s",
                         "Invalid spillway crest elevation for reservoir %s");
    if (gates_ <= 0) {
        postMessage1("Invalid number of spillway gates for reservoir %s", reservoirName(),
                     kSeverityError, kMessageList);
        ++errors;
    }
    return errors;
}

// Accepts either spillway kind, so switching between broad-crested and ogee keeps the crest
// settings. Any other outlet leaves this one untouched. The static_cast relies on that kind check.
void Spillway::copyFrom(const ReservoirOutlet &other) {
    if (other.kind() != kOutletBroadCrestedSpillway && other.kind() != kOutletOgeeSpillway)
        return;
    const auto &s = static_cast<const Spillway &>(other);
    crestLength_.copyFrom(s.crestLength_);
    crestElevation_.copyFrom(s.crestElevation_);
    gates_ = s.gates_;
}

void Spillway::write(std::ostream &out) {
    out << '\n' << "     Spillway: " << outletKindName(kind()) << '\n';
    writeValue(out, "Spillway Crest Length", crestLength_);
    writeValue(out, "Spillway Crest Elevation", crestElevation_);
    out << "     Number Spillway Gates: " << gates_ << '\n';
}

// Skips lines an earlier reader has already used. It marks its own three keys and "end" as used,
// and leaves every other line for the subclass scan that follows.
void Spillway::readKeywords(KeywordList &keywords) {
    for (auto &line : keywords) {
        if (line.used)
            continue;
        if (line.key == "spillwaycrestlength")
            setCrestLength(line.value);
        else if (line.key == "spillwaycrestelevation")
            setCrestElevation(line.value);
        else if (line.key == "numberspillwaygates")
            setNumberOfGates(line.value);
        else if (line.key != "end")
            continue;
        line.used = 1;
    }
}

BroadCrestedSpillway::BroadCrestedSpillway(ReservoirHost *reservoir)
    : Spillway(reservoir), coefficient_(63, kBasinModelKind) {}

std::unique_ptr<ReservoirOutlet> BroadCrestedSpillway::clone(ReservoirHost *reservoir) const {
    auto copy = std::make_unique<BroadCrestedSpillway>(*this);
    copy->setReservoir(reservoir);
    return copy;
}

void BroadCrestedSpillway::setUnitSystem(int system) {
    Spillway::setUnitSystem(system);
    coefficient_.setUnitSystem(system);
    coefficientSet_.setUnitSystem(system);
}

// Loads coefficientSet_ from the current coefficient, length and elevation. The argument is
// ignored and the result is always 0.
int BroadCrestedSpillway::prepare(int) {
    coefficientSet_.setCoefficient(coefficient_);
    coefficientSet_.setLength(crestLength_);
    coefficientSet_.setElevation(crestElevation_);
    return 0;
}

// The head is in metres above the crest. At or below the crest the method returns 0 and never
// consults the tailwater. Example: coefficient 1.7, length 10 and head 4 give 1.7 × 10 × 8 = 136.
double BroadCrestedSpillway::outflow(double elevation, double otherOutflow,
                                     RatingTable *tailwater) {
    const double head = elevation - controlElevation();
    if (head <= 0.0)
        return 0.0;
    double q = coefficient_.metricValue().value() * crestLength_.metricValue().value() *
               std::pow(head, 1.5);
    if (tailwater)
        outflowWithTailwater(elevation, q, otherOutflow, tailwater);
    return q;
}

double BroadCrestedSpillway::outflowAt(double tailwater) {
    return freeOutflow_ * submergenceFactor(reservoirElevation_, controlElevation(), tailwater);
}

// Copies only from another broad-crested spillway. coefficientSet_ is not copied, because prepare
// rebuilds it from the copied parameters.
void BroadCrestedSpillway::copyFrom(const ReservoirOutlet &other) {
    if (other.kind() != kOutletBroadCrestedSpillway)
        return;
    Spillway::copyFrom(other);
    coefficient_.copyFrom(static_cast<const BroadCrestedSpillway &>(other).coefficient_);
}

void BroadCrestedSpillway::write(std::ostream &out) {
    Spillway::write(out);
    writeValue(out, "Spillway Coefficient", coefficient_);
}

// The base reader runs first, so its keys are already marked used before this scan looks for the
// coefficient.
void BroadCrestedSpillway::readKeywords(KeywordList &keywords) {
    Spillway::readKeywords(keywords);
    for (auto &line : keywords) {
        if (!line.used && line.key == "spillwaycoefficient") {
            setCoefficient(line.value);
            line.used = 1;
        }
    }
}

OgeeSpillway::OgeeSpillway(ReservoirHost *reservoir)
    : Spillway(reservoir), designHead_(64, kBasinModelKind), apronElevation_(65, kBasinModelKind),
      apronWidth_(66, kBasinModelKind), approachLoss_(67, kBasinModelKind),
      approachDepth_(68, kBasinModelKind) {}

std::unique_ptr<ReservoirOutlet> OgeeSpillway::clone(ReservoirHost *reservoir) const {
    auto copy = std::make_unique<OgeeSpillway>(*this);
    copy->setReservoir(reservoir);
    return copy;
}

// Matches case-insensitively; any text other than earth or concrete gives 0 (unspecified). It
// always returns 0.
int OgeeSpillway::setAbutmentType(const std::string &text) {
    std::string t = text;
    for (auto &c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int type = t == "earth" ? 1 : t == "concrete" ? 2 : 0;
    if (type != abutmentType_) {
        abutmentType_ = type;
        changed();
    }
    return 0;
}

void OgeeSpillway::setUnitSystem(int system) {
    Spillway::setUnitSystem(system);
    for (ParameterValue *v :
         {&designHead_, &apronElevation_, &apronWidth_, &approachLoss_, &approachDepth_})
        v->setUnitSystem(system);
}

// The approach-depth rule is checked only when the depth itself passed and a positive design head
// is defined. Example: a design head of 10 needs a depth of at least 0.7.
int OgeeSpillway::validate() {
    int errors = Spillway::validate();
    errors += checkValue(designHead_, "Spillway design head is not set for reservoir %s",
                         "Invalid spillway design head for reservoir %s");
    errors += checkValue(apronElevation_, "Spillway apron elevation is not set for reservoir %s",
                         "Invalid spillway apron elevation for reservoir %s");
    errors += checkValue(apronWidth_, "Spillway apron width is not set for reservoir %s",
                         "Invalid spillway apron width for reservoir %s");
    errors += checkValue(approachLoss_, "Spillway approach loss is not set for reservoir %s",
                         "Invalid spillway approach loss for reservoir %s");
    const int depthErrors =
        checkValue(approachDepth_, "Spillway approach depth is not set for reservoir %s",
                   "Invalid spillway approach depth for reservoir %s");
    errors += depthErrors;
    const double hd = designHead_.metricValue().value();
    if (depthErrors == 0 && designHead_.isDefined() && hd > 0.0 &&
        approachDepth_.metricValue().value() < 0.07 * hd) {
        // Passed as a finished text: the per cent sign is no conversion.
        postMessage("Approach depth is less than 7% of spillway design head for reservoir " +
                        reservoirName(),
                    kSeverityError, kMessageList);
        ++errors;
    }
    return errors;
}

// The elevation arrives in metres and is converted to feet, so that the head compares with the
// crest elevation in feet.
double OgeeSpillway::outflow(double elevation, double otherOutflow, RatingTable *tailwater) {
    const double head = elevation * kFeetPerMetre - english(crestElevation_);
    if (head <= 0.0)
        return 0.0;
    const double design = english(designHead_);
    // Reduces the head by the approach loss scaled by head / design, i.e. he = head × (1 − loss /
    // design). Example: head 10, design 8 and loss 0.4 give he = 9.5 and h = 1.1875.
    const double he = head - english(approachLoss_) * head / design;
    // Kept for outflowAt. A call with no positive head returns before reaching this line and keeps
    // the earlier value.
    effectiveHead_ = he;
    const double h = he / design;
    // These defaults equal the charts' last row at ratio 1.3. They hold when h reaches 1.3 and the
    // charts are not consulted.
    double kp = -0.013;
    double ka = abutmentType_ == 1 ? 0.194 : abutmentType_ == 2 ? 0.1 : 0.0;
    double c = 0.0;
    if (h < 1.3) {
        // Finds the first row whose ratio is not below h. For h = 1.1875 that is i = 12 (ratio
        // 1.2), with f = 0.0875 / 0.1 = 0.875.
        std::size_t i = 1;
        while (i + 1 < kRatio.size() && h > kRatio[i])
            ++i;
        const double f = (h - kRatio[i - 1]) / (kRatio[i] - kRatio[i - 1]);
        auto at = [&](const std::array<double, 14> &col) {
            return col[i - 1] + f * (col[i] - col[i - 1]);
        };
        // The approach-depth ratio is capped at 1.33 before it becomes the base of the exponent.
        const double p = std::min(english(approachDepth_) / design, 1.33);
        c = at(kC0) * std::pow(p, at(kExponent));
        kp = at(kPier);
        ka = abutmentType_ == 1   ? at(kEarthAbutment)
             : abutmentType_ == 2 ? at(kConcreteAbutment)
                                  : 0.0;
    }
    const double crest = english(crestLength_);
    // Two abutment ends and gates_ − 1 piers each shorten the crest by their coefficient × he. min
    // stops negative coefficients from lengthening it. Example: crest 100, 3 gates, kp 0.01, ka
    // 0.1 and he 5 give 100 − 2 × 0.12 × 5 = 98.8.
    const double length = std::min(crest, crest - 2.0 * ((gates_ - 1) * kp + ka) * he);
    if (h < 1.3) {
        // Discharge in cubic feet per second, converted to cubic metres; this branch alone hands
        // the free discharge to the tailwater step.
        double q = c * length * std::pow(he, 1.5) * kCubicMetresPerCubicFoot;
        if (tailwater)
            outflowWithTailwater(elevation, q, otherOutflow, tailwater);
        return q;
    }
    // Critical flow on the crest: the depth is two thirds of the effective head.
    double g = 0.3 * he;
    double a = 0.0;
    double b = 0.0;
    // Each pass moves g halfway toward a = (he − g) / 2. The fixed point is g = he / 3, where the
    // crest depth he − g is two thirds of he. The loop stops once 1.5 × depth is within 0.1 % of
    // he, or after 200 passes.
    for (int pass = 0; pass < 200; ++pass) {
        a = (he - g) / 2.0;
        b = length * (he - g);
        if (std::fabs(1.5 * (he - g) - he) <= 0.001 * he)
            break;
        g = (a + g) / 2.0;
    }
    // a is half the final crest depth and b the flow area, length × depth; the result is converted
    // to cubic metres.
    return std::sqrt(64.348 * a) * b * kCubicMetresPerCubicFoot;
}

double OgeeSpillway::outflowAt(double tailwater) {
    // Heads in feet: the head drop from the reservoir to the tailwater and the tailwater depth
    // on the apron, each against the effective head of the free discharge.
    if (effectiveHead_ <= 0.0)
        return freeOutflow_;
    // The head drop is floored at 0.001 ft, so r1 stays positive even when the tailwater reaches
    // the reservoir level.
    const double hd = std::max((reservoirElevation_ - tailwater) * kFeetPerMetre, 0.001);
    const double d = tailwater * kFeetPerMetre - english(apronElevation_);
    // Both ratios are capped at the chart's upper limits, 0.9 for r1 and 4.5 for r2.
    const double r1 = std::min(hd / effectiveHead_, 0.9);
    const double r2 = std::min((hd + d) / effectiveHead_, 4.5);
    // Below the chart's first r2 row the tailwater has no effect. Example: hd = 1, d = 6 and He =
    // 5 give r1 = 0.2 and r2 = 1.4, a reduction of about 16.4 %, so about 0.836 of the free
    // discharge.
    if (r2 < 1.07)
        return freeOutflow_;
    return freeOutflow_ * (1.0 - ogeeTailwaterReduction(r1, r2) / 100.0);
}

// Copies only from another ogee spillway. effectiveHead_ is not copied; it is set by the next
// outflow call.
void OgeeSpillway::copyFrom(const ReservoirOutlet &other) {
    if (other.kind() != kOutletOgeeSpillway)
        return;
    Spillway::copyFrom(other);
    const auto &o = static_cast<const OgeeSpillway &>(other);
    designHead_.copyFrom(o.designHead_);
    apronElevation_.copyFrom(o.apronElevation_);
    apronWidth_.copyFrom(o.apronWidth_);
    approachLoss_.copyFrom(o.approachLoss_);
    approachDepth_.copyFrom(o.approachDepth_);
    abutmentType_ = o.abutmentType_;
}

void OgeeSpillway::write(std::ostream &out) {
    Spillway::write(out);
    writeValue(out, "Spillway Design Head", designHead_);
    writeValue(out, "Spillway Apron Elevation", apronElevation_);
    writeValue(out, "Spillway Apron Width", apronWidth_);
    writeValue(out, "Spillway Approach Depth", approachDepth_);
    writeValue(out, "Spillway Approach Loss", approachLoss_);
    writeValue(out, "Spillway Crest Elevation", crestElevation_);
    out << "     Spillway Abutment Type: " << abutmentTypeName(abutmentType_) << '\n';
}

// The base reader runs first, then this scan takes the ogee keys from the lines still unused.
void OgeeSpillway::readKeywords(KeywordList &keywords) {
    Spillway::readKeywords(keywords);
    for (auto &line : keywords) {
        if (line.used)
            continue;
        if (line.key == "spillwaydesignhead")
            setDesignHead(line.value);
        else if (line.key == "spillwayapronelevation")
            setApronElevation(line.value);
        else if (line.key == "spillwayapronwidth")
            setApronWidth(line.value);
        else if (line.key == "spillwayapproachdepth")
            setApproachDepth(line.value);
        else if (line.key == "spillwayapproachloss")
            setApproachLoss(line.value);
        else if (line.key == "spillwayabutmenttype")
            setAbutmentType(line.value);
        else
            continue;
        line.used = 1;
    }
}

} // namespace tal
