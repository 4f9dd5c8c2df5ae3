// Initial and constant, SCS curve number and impervious-area loss routines.
#include "libHydro/LossRates.h"

namespace hydro {

namespace {

// Message numbers of the loss routines (both errors).
constexpr int32_t kBadImperviousRatio = 15; // ImperviousAreaExcess
constexpr int32_t kBadCurveNumber = 11;     // LossSCSCurveNumber

} // namespace

// Blends the pervious excess already in the excess array with the precipitation that falls on the
// impervious share. For example, ratio 0.25, excess 4 and precipitation 10 give 0.75·4 + 0.25·10 =
// 5.5. Where precipitation is undefined, the excess ordinate is left as it was.
void ImperviousAreaExcess(const double& imperviousRatio, const int32_t& count,
                          const double* precipitation, double* excess, int32_t& code,
                          TextField message) {
    RoutineReport report;
    const double ratio = imperviousRatio;
    // The test is written negated so that a NaN ratio also fails, because every comparison with
    // NaN is false.
    if (!(ratio >= 0.0 && ratio <= 1.0)) {
        report.set(kBadImperviousRatio, kError);
        AppendDoubleToString("Invalid value for impervious area ratio:", ratio, " ", message);
        // With an invalid ratio, no ordinate keeps its pervious value; the whole block becomes
        // undefined.
        for (int32_t i = 0; i < count; ++i)
            excess[i] = kUndefined;
    } else {
        for (int32_t i = 0; i < count; ++i)
            if (!isUndefinedDbl(precipitation[i]))
                excess[i] = (1.0 - ratio) * excess[i] + ratio * precipitation[i];
    }
    // Runs on both paths, so the code is always written, whether or not the report holds an error.
    report.encode(routine::ImperviousAreaExcess, code);
}

void LossInitialConstant(const InitialConstantRequest& request, double& initialLossOut,
                         int32_t& code, TextField message) {
    const int32_t interval = request.interval, count = request.count;
    const double initialLossIn = request.initialLossIn, constantRate = request.constantRate;
    const double imperviousRatio = request.imperviousRatio;
    const double* precipitation = request.precipitation;
    double* excess = request.excess;
    // Converts the interval from minutes to hours so it matches the rate in mm/h. For example, 15
    // min gives 0.25 h, and 4 mm/h then gives a loss of 1 mm per interval.
    const double dt = interval * (1.0 / 60.0);
    const double loss = constantRate * dt;
    // Holds the initial loss still unmet; it carries from period to period and is handed back
    // through initialLossOut.
    double il = initialLossIn;
    for (int32_t i = 0; i < count; ++i) {
        const double p = precipitation[i];
        if (isUndefinedDbl(p)) {
            excess[i] = kUndefined;
            continue;
        }
        double e;
        // All of the period's rain goes to the initial loss. When p equals il, the initial loss is
        // used up exactly.
        if (p <= il) {
            e = 0.0;
            il -= p;
        } else if (il > 0.0) {
            // The constant loss acts only on the part of the period after the initial loss.
            double f = p - il;
            // Example: il 2, p 6 and loss 1 give f 4 and e = 4 − (4/6)·1 ≈ 3.33.
            e = f - (f / p) * loss;
            il = 0.0;
        } else {
            e = p - loss;
        }
        // Rain lighter than the constant loss gives no negative excess. For example, p 0.5 with
        // loss 1 becomes 0.
        excess[i] = e < 0.0 ? 0.0 : e;
    }
    initialLossOut = il;
    // initialLossOut is already written here. An invalid ratio still turns the excess undefined
    // and sets the error code.
    ImperviousAreaExcess(imperviousRatio, count, precipitation, excess, code, message);
}

void LossSCSCurveNumber(const SCSCurveNumberRequest& request, double& cumulativePrecipOut,
                        int32_t& code, TextField message) {
    const double curveNumber = request.curveNumber;
    const double initialAbstraction = request.initialAbstraction;
    const double cumulativePrecipIn = request.cumulativePrecipIn;
    const double imperviousRatio = request.imperviousRatio;
    const int32_t count = request.count;
    const double* precipitation = request.precipitation;
    double* excess = request.excess;
    const double cn = curveNumber;
    const double pcIn = cumulativePrecipIn;
    // The negated test rejects NaN as well. Excluding 0 keeps the division in s finite.
    if (!(cn > 0.0 && cn <= 100.0)) {
        RoutineReport report;
        report.set(kBadCurveNumber, kError);
        AppendDoubleToString("Invalid curve number:", cn, " ", message);
        for (int32_t i = 0; i < count; ++i)
            excess[i] = kUndefined;
        // On error, the cumulative state goes back unchanged, so the next call starts where this
        // one would have.
        cumulativePrecipOut = pcIn;
        report.encode(routine::LossSCSCurveNumber, code);
        return;
    }
    // Maximum retention in mm, equal to 25400/cn − 254. For example, cn 80 gives 63.5.
    const double s = (25400.0 - 254.0 * cn) / cn;
    const double ia = initialAbstraction;
    // Cumulative runoff, (P − Ia)² / (P − Ia + S) once P exceeds Ia. For example, pc 100, ia 12.7
    // and s 63.5 give about 50.54.
    auto runoff = [&](double pc) { return pc > ia ? (pc - ia) * (pc - ia) / (pc - ia + s) : 0.0; };
    const double ratio = imperviousRatio;
    // With a valid ratio the impervious blend is applied in the same pass (its code is then
    // 0); an invalid one goes through ImperviousAreaExcess, which reports it.
    const bool blend = ratio >= 0.0 && ratio <= 1.0;
    double pc = pcIn;
    // Starting from the runoff already produced, each ordinate is the rise in cumulative runoff.
    // With the values above, pc going from 100 to 110 adds about 8.34 mm.
    double qPrev = runoff(pc);
    for (int32_t i = 0; i < count; ++i) {
        const double p = precipitation[i];
        // An undefined period advances neither pc nor qPrev, so the next defined period continues
        // the cumulative curve.
        if (isUndefinedDbl(p)) {
            excess[i] = kUndefined;
            continue;
        }
        pc += p;
        double q = runoff(pc);
        excess[i] = blend ? (1.0 - ratio) * (q - qPrev) + ratio * p : q - qPrev;
        qPrev = q;
    }
    cumulativePrecipOut = pc;
    if (blend)
        code = 0;
    else
        ImperviousAreaExcess(ratio, count, precipitation, excess, code, message);
}

} // namespace hydro

extern "C" {

// Every argument comes by pointer and the message buffer's length comes last. The braced list must
// follow the request struct's field order.
void lossinitialconstant_(const int32_t* interval, const double* initialLossIn,
                          double* initialLossOut, const double* constantRate,
                          const double* imperviousRatio, const int32_t* count,
                          const double* precipitation, double* excess, int32_t* code,
                          char* message, int32_t messageLength) {
    hydro::LossInitialConstant(
        {*interval, *initialLossIn, *constantRate, *imperviousRatio, *count, precipitation, excess},
        *initialLossOut, *code, hydro::stubField(message, messageLength));
}

void lossscscurvenumber_(const double* curveNumber, const double* initialAbstraction,
                         const double* cumulativePrecipIn, double* cumulativePrecipOut,
                         const double* imperviousRatio, const int32_t* count,
                         const double* precipitation, double* excess, int32_t* code,
                         char* message, int32_t messageLength) {
    // The braced list fills SCSCurveNumberRequest in its declared field order, from curveNumber
    // through excess.
    hydro::LossSCSCurveNumber({*curveNumber, *initialAbstraction, *cumulativePrecipIn,
                               *imperviousRatio, *count, precipitation, excess},
                              *cumulativePrecipOut, *code,
                              hydro::stubField(message, messageLength));
}
}
