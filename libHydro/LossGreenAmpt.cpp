// Green and Ampt infiltration loss in dimensionless form with a ponded-infiltration curve.
#include "libHydro/LossRates.h"

#include <cmath>

namespace hydro {

namespace {

// Message number of the one error of Green and Ampt, beside its text.
constexpr int32_t kBadSuctionOrConductivity = 11;
constexpr const char* kBadSuctionOrConductivityText = "Suction or conductivity is zero";
constexpr const char* kBadSuctionOrConductivityLine = " or negative:";

// Dimensionless cumulative infiltration after a dimensionless time t of ponding.
double pondedInfiltration(double t) {
    // Worked case: at t = 0, a is 0 and the result is (0 + 1)·sqrt(0 + 2·(0 − 0 + ln 1)) − 0 = 0,
    // so the curve starts with no infiltration.
    double a = (t + std::sqrt(t * (t + 8.0))) / 2.0;
    return (a + 1.0) * std::sqrt(a * a + 2.0 * (t - a + std::log(1.0 + a))) - a * a;
}

// InitialLoss lasts while initial loss remains. In Unponded, all rain up to capacity infiltrates.
// In Ponded, infiltration follows pondedInfiltration.
enum class Surface { InitialLoss, Unponded, Ponded };

} // namespace

void LossGreenAmpt(const GreenAmptRequest& request, GreenAmptState& after, int32_t& code,
                   TextField message) {
    const int32_t interval = request.interval;
    const double initialLossIn = request.initialLossIn;
    const double moistureDeficit = request.moistureDeficit;
    const double suction = request.suction;
    const double conductivity = request.conductivity;
    const double infiltrationIn = request.infiltrationIn;
    const double imperviousRatio = request.imperviousRatio;
    const int32_t count = request.count;
    const double* precipitation = request.precipitation;
    double* excess = request.excess;
    double& initialLossOut = after.initialLossOut;
    double& infiltrationOut = after.infiltrationOut;
    // With no moisture deficit, the initial-and-constant loss takes over, with conductivity as the
    // constant rate. infiltrationOut is not written on this path.
    if (moistureDeficit <= 0.0) {
        LossInitialConstant(
            {interval, initialLossIn, conductivity, imperviousRatio, count, precipitation, excess},
            initialLossOut, code, message);
        return;
    }
    // Copies first: a caller may pass the same variable as In and Out.
    const double ilIn = initialLossIn, fIn = infiltrationIn, k = conductivity;
    // s is the depth scale of the dimensionless form: f = F / s, and rain depths are divided by it
    // too.
    const double s = suction * moistureDeficit;
    // On this error every excess becomes undefined and both losses come back unchanged.
    if (s <= 0.0 || k <= 0.0) {
        RoutineReport report;
        report.set(kBadSuctionOrConductivity, kError);
        AppendLineToString(kBadSuctionOrConductivityText, kBadSuctionOrConductivityLine, message);
        AppendDoubleToString(message.view(), suction, ",", message);
        AppendDoubleToString(message.view(), k, " ", message);
        for (int32_t i = 0; i < count; ++i)
            excess[i] = kUndefined;
        initialLossOut = ilIn;
        infiltrationOut = fIn;
        report.encode(routine::LossGreenAmpt, code);
        return;
    }

    // interval / 60 takes minutes to hours. Example: k = 10, interval = 60, s = 50 gives tau =
    // 0.2.
    const double tau = k * interval * (1.0 / 60.0) / s; // one interval, dimensionless
    double f = fIn / s;
    double il = ilIn;
    Surface state = il > 0.0 ? Surface::InitialLoss : Surface::Unponded;
    double t = 0.0;                               // dimensionless clock
    // shift converts the clock t to time on the ponded curve. ta and tb are curve times at the
    // interval's start and end, and fb is the curve value at tb.
    double shift = 0.0, ta = 0.0, tb = 0.0, fb = 0.0; // ponded-curve position

    for (int32_t i = 0; i < count; ++i) {
        const double p = precipitation[i];
        excess[i] = p;
        if (state == Surface::Ponded) {
            double fa = fb;
            ta = tb;
            tb = ta + tau;
            fb = pondedInfiltration(tb);
            double d = fb - fa;
            // d is the curve's capacity over this interval. An undefined rain also ends ponding.
            if (isUndefinedDbl(p) || d > excess[i] / s) {
                // Capacity exceeds the rain: ponding ends and the period is taken again.
                state = Surface::Unponded;
                // The clock resumes at the interval's start, so the rain is reprocessed below as
                // unponded.
                t = ta - shift;
            } else {
                excess[i] -= d * s;
                f += d;
                continue;
            }
        }
        if (isUndefinedDbl(p))
            continue; // undefined excess; initial loss, infiltration and clock unchanged
        if (state == Surface::InitialLoss) {
            if (p <= il) {
                excess[i] = 0.0;
                il -= p;
                continue;
            }
            excess[i] = p - il;
            il = 0.0;
            state = Surface::Unponded;
        }
        const double r = excess[i] / s;
        const double intensity = r / tau; // rain intensity over the conductivity
        // Example: p = 5 with s = 50 and tau = 0.2 gives r = 0.1 and intensity 0.5. All of it
        // infiltrates and ponding cannot start.
        if (intensity <= 1.0) {
            excess[i] = 0.0;
            f += r;
            t += tau;
            continue;
        }
        // Ponding begins when f reaches 1 / (intensity − 1). Example: p = 20, s = 50, tau = 0.2
        // gives r = 0.4 and intensity 2, so the threshold is 1. With f = 0.3, dfp = 0.7 and tp =
        // 0.35 ≥ tau, so the whole interval infiltrates. A negative dfp means the threshold is
        // already passed, so ponding starts at once.
        double dfp = 1.0 / (intensity - 1.0) - f; // infiltration still possible before ponding
        double tp;
        if (dfp < 0.0) {
            dfp = 0.0;
            tp = 0.0;
        } else {
            tp = dfp / intensity;
        }
        if (tau <= tp) {
            excess[i] = 0.0;
            f += r;
            t += tau;
            continue;
        }
        excess[i] -= dfp * s;
        f += dfp;
        const double tEnd = t + tau;
        const double tPond = t + tp;
        // Chosen so that ta = f − ln(1 + f), the point on t = F − ln(1 + F) where cumulative
        // infiltration equals f. This keeps the ponded curve continuous with what has already
        // infiltrated.
        shift = f - std::log(1.0 + f) - tPond;
        ta = tPond + shift;
        tb = tEnd + shift;
        fb = pondedInfiltration(tb);
        const double d = fb - pondedInfiltration(ta);
        f += d;
        excess[i] -= d * s;
        // Residual excess below 1e-5 is dropped as zero.
        if (excess[i] < f32(1.0e-5f))
            excess[i] = 0.0;
        state = Surface::Ponded;
    }
    initialLossOut = il;
    // Dimensionless infiltration is scaled back to depth.
    infiltrationOut = f * s;
    // The impervious share is applied last, over the whole series, with precipitation passed
    // alongside.
    ImperviousAreaExcess(imperviousRatio, count, precipitation, excess, code, message);
}

} // namespace hydro

extern "C" void lossgreenampt_(const int32_t* interval, const double* initialLossIn,
                               double* initialLossOut, const double* moistureDeficit,
                               const double* suction, const double* conductivity,
                               const double* infiltrationIn, double* infiltrationOut,
                               const double* imperviousRatio, const int32_t* count,
                               const double* precipitation, double* excess, int32_t* code,
                               char* message, int32_t messageLength) {
    // Seeding the state from the outputs means a path that leaves a value unwritten returns it as
    // it was.
    hydro::GreenAmptState state{*initialLossOut, *infiltrationOut};
    hydro::LossGreenAmpt({.interval = *interval,
                          .initialLossIn = *initialLossIn,
                          .moistureDeficit = *moistureDeficit,
                          .suction = *suction,
                          .conductivity = *conductivity,
                          .infiltrationIn = *infiltrationIn,
                          .imperviousRatio = *imperviousRatio,
                          .count = *count,
                          .precipitation = precipitation,
                          .excess = excess},
                         state, *code, hydro::stubField(message, messageLength));
    *initialLossOut = state.initialLossOut;
    *infiltrationOut = state.infiltrationOut;
}
