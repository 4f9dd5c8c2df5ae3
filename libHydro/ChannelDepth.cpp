// Normal depth, flow area, top width and wave celerity of prismatic, circular and eight-point channels.
#include "libHydro/ChannelDepth.h"

#include <algorithm>
#include <cmath>

namespace hydro {

namespace {

// Single-precision constants of the depth solvers, widened as the routines use them.
const double kFiveThirds = f32(5.0f / 3.0f);
const double kTwoThirds = f32(2.0f / 3.0f);
const double kOneSixth = f32(1.0f / 6.0f);
// Used twice: as the Newton stop test on the change in depth between iterates (metres), and as the
// elevation step of the finite difference that gives the eight-point celerity.
const double kTolerance = f32(0.01f);
// The secant search stops once a new estimate lies within this distance of either of the two
// estimates it came from.
const double kSecantTolerance = f32(0.005f);
// The secant search starts from two depths, y1 and this factor times y1; for example, 1.0 m and
// 1.1 m.
const double kSecondEstimate = f32(1.1f);
const double kPi = f32(3.14159f);
// Caps the prism and circle Newton loops and the eight-point secant loop. The pass whose number
// equals this cap ends the loop with the no-convergence warning and keeps the latest estimate.
constexpr int kMaxSteps = 20;

// Message numbers of the depth and conveyance routines and their texts. 1 and 2 are warnings,
// the others errors; 12 means out-of-order stations in the conveyance routine and a bad side
// slope or diameter in the depth routines.
enum DepthMessage : int32_t {
    kDepthNotConverged = 1,
    kCircleFull = 2,
    kBadManningN = 11,
    kBadSection = 12,
    kStationsOutOfOrder = 12,
    kBadSlope = 13,
};
const char* const kNoConvergence = "Interative solution for channel depth failed to converge";
constexpr const char* kCircleFullText = "Flow area is greater than 0.65 * diameter-squared.";
constexpr const char* kCircleFullLine = "Depth and top width are assumed to be constant.";
constexpr const char* kBadManningNText = "Manning's n is zero or negative:";
constexpr const char* kBadSideSlopeText = "Channel side slope is negative:";
constexpr const char* kBadDiameterText = "Channel diameter is zero or negative:";
constexpr const char* kStationsOutOfOrderText = "Cross-section stations are out of order:";
constexpr const char* kBadSlopeText = "Channel slope is zero or negative:";

// Puts all four outputs to kUndefined. Each depth routine does this when a parameter check fails,
// before it encodes the error.
void setUndefined(double& a, double& b, double& c, double& d)
{
    a = b = c = d = kUndefined;
}

// The common report of a parameter check: the text, one blank, the offending value.
void reportValue(RoutineReport& report, int32_t number, const char* text, double value,
                 TextField message)
{
    // The caller tests report.failed() right after its chain of checks. Only the first failing
    // parameter in that chain is reported.
    report.set(number, kError);
    AppendDoubleToString(text, value, "", message);
}

// Moves a Newton iterate y to next; true when the iteration ends, either converged or out of
// steps (then with the warning that it did not converge).
bool newtonStepEnds(double& y, double next, int step, RoutineReport& report, TextField message)
{
    // Convergence is judged on the size of the step, not on the residual. The iterate takes the
    // new value even on the step that converges.
    const bool done = std::fabs(next - y) <= kTolerance;
    y = next;
    if (done)
        return true;
    // For example, on step 20 with a change still above 0.01 m, the warning is set and the loop
    // ends with y at that last estimate.
    if (step == kMaxSteps) {
        report.set(kDepthNotConverged, kWarning);
        message.assign(kNoConvergence);
        return true;
    }
    return false;
}

} // namespace

void ChannelDepthPrism(const PrismDepthRequest& request, ChannelDepthResult& result,
                       int32_t& code, TextField message)
{
    const double slope = request.slope, manningN = request.manningN;
    const double bottomWidth = request.bottomWidth, sideSlope = request.sideSlope;
    const double flow = request.flow, startDepth = request.startDepth;
    double &depth = result.depth, &area = result.area, &topWidth = result.topWidth,
           &celerity = result.celerity;
    RoutineReport report;
    // A zero or negative flow gives a dry channel with a top width equal to the bottom width and
    // code 0. The parameter checks are skipped, so bad n or slope go unreported here.
    if (flow <= 0.0) {
        depth = 0.0;
        area = 0.0;
        topWidth = bottomWidth;
        celerity = 0.0;
        code = 0;
        return;
    }
    if (manningN <= 0.0)
        reportValue(report, kBadManningN, kBadManningNText, manningN, message);
    else if (sideSlope < 0.0)
        reportValue(report, kBadSection, kBadSideSlopeText, sideSlope, message);
    else if (slope <= 0.0)
        reportValue(report, kBadSlope, kBadSlopeText, slope, message);
    if (report.failed()) {
        setUndefined(depth, area, topWidth, celerity);
        report.encode(routine::ChannelDepthPrism, code);
        return;
    }

    const double b = bottomWidth;
    const double z = sideSlope;
    // With k = sqrt(S)/n, Manning's law becomes Q = k * A^(5/3) * P^(-2/3). That is the function
    // the Newton step drives to zero.
    const double k = std::sqrt(slope) / manningN;
    // s is the wetted length of one side per unit depth, so the wetted perimeter is b + 2*s*y.
    const double s = std::sqrt(1.0 + z * z);
    // With no usable starting depth the first guess is flow/3; for example, 6 m3/s starts at 2 m.
    double y = startDepth > 0.0 ? startDepth : flow / 3.0;

    for (int step = 1;; ++step) {
        const double a = (b + z * y) * y;
        const double t = b + 2.0 * z * y;
        const double p = b + 2.0 * s * y;
        const double f = k * std::pow(a, kFiveThirds) * std::pow(p, -kTwoThirds) - flow;
        // This is the derivative of f with respect to depth, using dA/dy = t (top width) and dP/dy
        // = 2s.
        const double df = k * (kFiveThirds * t * std::pow(a, kTwoThirds) * std::pow(p, -kTwoThirds) -
                               kTwoThirds * 2.0 * s * std::pow(a, kFiveThirds) *
                                   std::pow(p, -kFiveThirds));
        double next = y - f / df;
        // Keeps the iterate inside the section, where the powers are defined.
        if (!(next > 0.0))
            next = 0.5 * y;
        if (newtonStepEnds(y, next, step, report, message))
            break;
    }

    depth = y;
    area = (b + z * y) * y;
    topWidth = b + 2.0 * z * y;
    const double p = b + 2.0 * s * y;
    // This is Manning's velocity V = k * R^(2/3), with hydraulic radius R = A/P at the converged
    // depth.
    const double velocity = k * std::pow(area / p, kTwoThirds);
    celerity = velocity * (5.0 * b * topWidth + (6.0 * b + 16.0 * z * y) * y * s) /
               (3.0 * p * topWidth);
    // A run that is not converged still returns its depth, with the warning carried in code.
    report.encode(routine::ChannelDepthPrism, code);
}

void ChannelDepthCircle(const CircleDepthRequest& request, ChannelDepthResult& result,
                        int32_t& code, TextField message)
{
    const double slope = request.slope, manningN = request.manningN;
    const double diameter = request.diameter, flow = request.flow;
    double &depth = result.depth, &area = result.area, &topWidth = result.topWidth,
           &celerity = result.celerity;
    RoutineReport report;
    // Unlike the prism case, the top width here is also zero for a dry conduit.
    if (flow <= 0.0) {
        depth = area = topWidth = celerity = 0.0;
        code = 0;
        return;
    }
    if (manningN <= 0.0)
        reportValue(report, kBadManningN, kBadManningNText, manningN, message);
    else if (diameter <= 0.0)
        reportValue(report, kBadSection, kBadDiameterText, diameter, message);
    else if (slope <= 0.0)
        reportValue(report, kBadSlope, kBadSlopeText, slope, message);
    if (report.failed()) {
        setUndefined(depth, area, topWidth, celerity);
        report.encode(routine::ChannelDepthCircle, code);
        return;
    }

    const double d = diameter;
    // a is the coefficient of the flow law Q = a * A^1.25. flowArea inverts that law with the
    // exponent 0.8 = 1/1.25.
    const double a = 0.503 * std::pow(d, kOneSixth) * std::sqrt(slope) / manningN;
    const double flowArea = std::pow(flow / a, 0.8);
    double y;
    // Above this area the depth is not solved but fixed at 0.771 times the diameter, with a
    // warning.
    if (flowArea > 0.65 * d * d) {
        y = 0.771 * d;
        report.set(kCircleFull, kWarning);
        AppendLineToString(kCircleFullText, kCircleFullLine, message);
    } else {
        const double r = 0.5 * d;
        y = 0.3 * d;
        for (int step = 1;; ++step) {
            // h is the height of the centre above the surface. The bracketed term subtracted from
            // half the circle leaves the wetted segment area, and this holds for either sign of h.
            const double h = r - y;
            const double f = kPi * r * r / 2.0 -
                             (r * r * std::asin(h / r) + h * std::sqrt(r * r - h * h)) - flowArea;
            // This is the derivative of the segment area, which is the top width at depth y.
            const double df = 2.0 * std::sqrt((2.0 * r - y) * y);
            double next = y - f / df;
            // A Newton step may leave the conduit; go halfway to the wall instead.
            if (!(next > 0.0))
                next = 0.5 * y;
            else if (next >= d)
                next = 0.5 * (y + d);
            if (newtonStepEnds(y, next, step, report, message))
                break;
        }
    }
    depth = y;
    area = flowArea;
    topWidth = 2.0 * std::sqrt((d - y) * y);
    // This is dQ/dA of Q = a * A^1.25, evaluated at the flow area from the law.
    celerity = 1.25 * a * std::pow(flowArea, 0.25);
    report.encode(routine::ChannelDepthCircle, code);
}

void Conveyance8Point(const double& elevation, const EightPointSection& section,
                      SectionConveyance& result, int32_t& code, TextField message)
{
    const double *x = section.x, *z = section.z, *n = section.n;
    double &area = result.area, &conveyance = result.conveyance, &topWidth = result.topWidth;
    RoutineReport report;
    const double h = elevation;
    double subArea[3] = {0.0, 0.0, 0.0};
    double subK[3] = {0.0, 0.0, 0.0};
    double perimeter = 0.0;
    double top = 0.0;
    bool badN = false;

    // Segment i joins points i-1 and i. Segments 1-2 belong to the left overbank, 3-5 to the main
    // channel and 6-7 to the right overbank.
    for (int i = 1; i < 8; ++i) {
        // Stations may repeat (vertical walls) but never come back toward the first one.
        if (std::fabs(x[i - 1] - x[0]) > std::fabs(x[i] - x[0])) {
            report.set(kStationsOutOfOrder, kError);
            AppendDoubleToString(kStationsOutOfOrderText, x[i - 1], ", ", message);
            AppendDoubleToString(message.trimmed(), x[i], "", message);
            area = conveyance = topWidth = kUndefined;
            report.encode(routine::Conveyance8Point, code);
            return;
        }
        // dl and dr are the water depths over the segment's two ends; a value of zero or below
        // means that end is dry.
        const double dl = h - z[i - 1];
        const double dr = h - z[i];
        const double dx = x[i] - x[i - 1];
        const double dz = z[i] - z[i - 1];
        double width = 0.0, wetLength = 0.0, left = 0.0, right = 0.0;
        if (dl > 0.0 && dr > 0.0) {
            width = std::fabs(dx);
            wetLength = std::sqrt(dx * dx + dz * dz);
            left = dl;
            right = dr;
        } else if (dl > 0.0 || dr > 0.0) {
            // One end under water: the wet part runs from that end to the water's edge.
            const double wet = dl > 0.0 ? dl : dr;
            const double dry = dl > 0.0 ? dr : dl;
            // For example, dl = 1 and dr = -3 give a fraction of 0.25. The wet part is then a
            // triangle, because the dry side keeps a depth of zero.
            const double fraction = wet / (wet - dry);
            width = fraction * std::fabs(dx);
            wetLength = fraction * std::sqrt(dx * dx + dz * dz);
            (dl > 0.0 ? left : right) = wet;
        }
        const int sub = i < 3 ? 0 : (i < 6 ? 1 : 2);
        if (left + right > 0.0) {
            subArea[sub] += width * (left + right) / 2.0;
            perimeter += wetLength;
            top += width;
        }
        // Points 3, 6 and 8 close the left overbank, main channel and right overbank.
        if (i == 2 || i == 5 || i == 7) {
            // Each subsection's conveyance uses only its own wetted perimeter, which is reset
            // after each close. A dry subsection adds nothing and its n is not checked.
            if (perimeter > 0.0) {
                if (n[sub] <= 0.0) {
                    badN = true;
                    report.set(kBadManningN, kError);
                    AppendDoubleToString(kBadManningNText, n[sub], "", message);
                } else {
                    // This is K = A * R^(2/3) / n of the subsection.
                    subK[sub] = subArea[sub] * std::pow(subArea[sub] / perimeter, kTwoThirds) / n[sub];
                }
            }
            perimeter = 0.0;
        }
    }
    area = subArea[0] + subArea[1] + subArea[2];
    // A bad n makes only the conveyance undefined; the area and top width are still returned.
    conveyance = badN ? kUndefined : subK[0] + subK[1] + subK[2];
    topWidth = top;
    report.encode(routine::Conveyance8Point, code);
}

void ChannelDepth8Point(const EightPointDepthRequest& request, ChannelDepthResult& result,
                        int32_t& code, TextField message)
{
    const double slope = request.slope, flow = request.flow, startDepth = request.startDepth;
    const EightPointSection& section = request.section;
    const double *x = section.x, *z = section.z, *n = section.n;
    double &depth = result.depth, &area = result.area, &topWidth = result.topWidth,
           &celerity = result.celerity;
    RoutineReport report;
    // The code is cleared first so that the dry-channel return reports success.
    code = 0;
    if (flow <= 0.0) {
        depth = area = topWidth = celerity = 0.0;
        return;
    }
    if (slope <= 0.0) {
        reportValue(report, kBadSlope, kBadSlopeText, slope, message);
    } else {
        // Only the first non-positive n is reported. The slope is checked before any n.
        for (int i = 0; i < 3; ++i) {
            if (n[i] <= 0.0) {
                reportValue(report, kBadManningN, kBadManningNText, n[i], message);
                break;
            }
        }
    }
    if (report.failed()) {
        setUndefined(depth, area, topWidth, celerity);
        report.encode(routine::ChannelDepth8Point, code);
        return;
    }

    // Depths are measured above the lowest of the eight elevations.
    const double zmin = *std::min_element(z, z + 8);
    const double rootS = std::sqrt(slope);
    int32_t conveyanceCode = 0;
    SectionConveyance trial;
    // Each call overwrites trial and conveyanceCode. After the search, conveyanceCode therefore
    // holds the code of the last call only.
    auto residual = [&](double y) {
        const double h = zmin + y;
        Conveyance8Point(h, section, trial, conveyanceCode, message);
        return flow - rootS * trial.conveyance;
    };

    double y1 = startDepth;
    if (y1 <= 0.0) {
        // First estimate from the main channel's width; a channel of no width (two equal
        // stations) falls back to the section's whole span, then to one metre.
        double width = x[5] - x[2];
        if (!(width > 0.0))
            width = x[7] - x[0];
        // For example, a main channel from x[2] = 10 to x[5] = 30 with flow 30 m3/s starts at 2/3
        // * 30 / 20 = 1.0 m.
        y1 = width > 0.0 ? kTwoThirds * flow / width : 1.0;
    }
    double f1 = residual(y1);
    // A message number of 11 or more from the conveyance routine, such as stations out of order,
    // ends the search and passes that routine's code on.
    if (messageOf(conveyanceCode) >= 11) {
        setUndefined(depth, area, topWidth, celerity);
        code = conveyanceCode;
        return;
    }
    double y2 = kSecondEstimate * y1;
    double f2 = residual(y2);
    double y3 = y2;
    for (int pass = 1;; ++pass) {
        // When the root is bracketed but one estimate is over twice the other, the interval is
        // halved instead of taking a secant step. For example, f1 = 5 and f2 = 3 at 1.0 and 1.1 m
        // give a secant estimate of 1.25 m.
        if (f1 * f2 < 0.0 && (2.0 * y2 < y1 || 2.0 * y1 < y2))
            y3 = (y1 + y2) / 2.0;
        else if (f2 != f1)
            y3 = y2 - f2 * (y2 - y1) / (f2 - f1);
        else
            y3 = 2.0 * std::max(y1, y2); // flat residual: no secant, widen the search
        // The loop stops before y3 is evaluated, so the result is the last estimate itself.
        if (std::fabs(y3 - y1) <= kSecantTolerance || std::fabs(y3 - y2) <= kSecantTolerance)
            break;
        if (pass == kMaxSteps) {
            report.set(kDepthNotConverged, kWarning);
            message.assign(kNoConvergence);
            break;
        }
        const double f3 = residual(y3);
        // The residual at y3 has the sign of f1 inside a bracket, so y3 replaces y1 and the root
        // stays between y1 and y2.
        if (f3 * f2 < 0.0 && f2 * f1 < 0.0) {
            y1 = y3;
            f1 = f3;
        } else if (f3 * f2 >= 0.0 && f2 * f1 < 0.0) {
            y2 = y3;
            f2 = f3;
        } else {
            // Without a bracket, the estimate with the smaller residual is kept as y1 and y3
            // becomes y2.
            if (std::fabs(f1) > std::fabs(f2)) {
                y1 = y2;
                f1 = f2;
            }
            y2 = y3;
            f2 = f3;
        }
    }
    const int32_t iterationCode = conveyanceCode;

    const double y = y3;
    // The codes of these final evaluations are not used.
    int32_t scratchCode = 0;
    SectionConveyance atDepth;
    Conveyance8Point(zmin + y, section, atDepth, scratchCode, message);
    area = atDepth.area;
    topWidth = atDepth.topWidth;
    const double q1 = rootS * atDepth.conveyance;
    // The difference step goes down when a section point lies within one step above the
    // surface, so that both ends of the quotient see the same section shape.
    double step = kTolerance;
    for (int i = 0; i < 8; ++i) {
        // For example, a bank point 0.004 m above the surface makes the difference step downward,
        // to y - 0.01.
        if (z[i] >= zmin + y && z[i] <= zmin + y + kTolerance) {
            step = -kTolerance;
            break;
        }
    }
    SectionConveyance stepped;
    Conveyance8Point(zmin + y + step, section, stepped, scratchCode, message);
    // Celerity is dQ/dA by a finite difference over the step. It is zero when the step leaves the
    // area unchanged.
    celerity = stepped.area != area ? (rootS * stepped.conveyance - q1) / (stepped.area - area)
                                    : 0.0;
    depth = y;
    // A non-zero code from the last conveyance call is returned in place of this routine's own
    // report, which includes its no-convergence warning.
    if (iterationCode != 0)
        code = iterationCode;
    else
        report.encode(routine::ChannelDepth8Point, code);
}

} // namespace hydro

namespace {

// Copies the four results to the caller's separate output locations.
void putResult(const hydro::ChannelDepthResult &result, double *depth, double *area,
               double *topWidth, double *celerity) {
    *depth = result.depth;
    *area = result.area;
    *topWidth = result.topWidth;
    *celerity = result.celerity;
}

} // namespace

extern "C" {

// This is a Fortran-callable entry. Arguments come by pointer, and the message buffer's length
// comes last as a value.
void channeldepthprism_(const double* slope, const double* manningN, const double* bottomWidth,
                        const double* sideSlope, const double* flow, const double* startDepth,
                        double* depth, double* area, double* topWidth, double* celerity,
                        int32_t* code, char* message, int32_t messageLength)
{
    hydro::ChannelDepthResult result;
    hydro::ChannelDepthPrism({*slope, *manningN, *bottomWidth, *sideSlope, *flow, *startDepth},
                             result, *code, hydro::stubField(message, messageLength));
    putResult(result, depth, area, topWidth, celerity);
}

void channeldepthcircle_(const double* slope, const double* manningN, const double* diameter,
                         const double* flow, double* depth, double* area, double* topWidth,
                         double* celerity, int32_t* code, char* message, int32_t messageLength)
{
    hydro::ChannelDepthResult result;
    hydro::ChannelDepthCircle({*slope, *manningN, *diameter, *flow}, result, *code,
                              hydro::stubField(message, messageLength));
    putResult(result, depth, area, topWidth, celerity);
}

void channeldepth8point_(const double* slope, const double* x, const double* z, const double* n,
                         const double* flow, const double* startDepth, double* depth,
                         double* area, double* topWidth, double* celerity, int32_t* code,
                         char* message, int32_t messageLength)
{
    hydro::ChannelDepthResult result;
    // The section holds the caller's x, z and n arrays by pointer, eight stations, eight
    // elevations and three n values, and they are read in place.
    hydro::ChannelDepth8Point({*slope, {x, z, n}, *flow, *startDepth}, result, *code,
                              hydro::stubField(message, messageLength));
    putResult(result, depth, area, topWidth, celerity);
}
}
