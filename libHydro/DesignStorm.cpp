// Standard project storm and frequency-based hypothetical storm hyetographs.
#include "libHydro/DesignStorm.h"

#include "libHydro/Interpolate.h"
#include "libHydro/UnitConversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hydro {

namespace {

// Message numbers of the storm routines. 1 is a warning; the errors differ by routine:
// the standard project storm uses 11 to 13, the frequency-based storm 11 to 14.
enum StormMessage : int32_t {
    kStormTruncated = 1, // frequency-based storm longer than the array
    kSpsArrayTooSmall = 11,
    kSpsBadInterval = 12,
    kSpsIndexTooSmall = 13,
    // Numbers 11 to 13 mean different errors in the two routines; the routine number encoded with
    // each code tells them apart.
    kNoPositiveDepths = 11,
    kDepthDecreases = 12,
    kNegativeArea = 13,
    kStormBadInterval = 14,
};

// Hourly fractions of the peak 6-hour period, and the fractions of its fourth hour by
// interval; the NWQ set first.
const double kPeakHoursNwq[6] = {f32(0.04f), f32(0.08f), f32(0.19f),
                                 f32(0.50f), f32(0.11f), f32(0.08f)};
// Chosen when nwqFlag is zero; each set sums to 1, so the peak period's depth is fully spread over
// its six hours.
const double kPeakHoursStd[6] = {f32(0.10f), f32(0.12f), f32(0.15f),
                                 f32(0.38f), f32(0.14f), f32(0.11f)};

// Splits the fourth hour of the peak period, the largest share in both sets, for sub-hourly
// intervals: fractions has 60 / interval entries summing to 1.
struct PeakHour {
    int32_t interval;
    std::vector<double> fractions;
};

const std::vector<PeakHour>& peakHourTable() {
    static const std::vector<PeakHour> table = {
        {30, {f32(0.24f), f32(0.76f)}},
        {20, {f32(0.24f), f32(0.62f), f32(0.14f)}},
        {15, {f32(0.10f), f32(0.23f), f32(0.53f), f32(0.14f)}},
        {12, {f32(0.10f), f32(0.21f), f32(0.47f), f32(0.14f), f32(0.08f)}},
        {10, {f32(0.06f), f32(0.10f), f32(0.20f), f32(0.42f), f32(0.14f), f32(0.08f)}},
        {6,
         {f32(0.04f), f32(0.05f), f32(0.06f), f32(0.09f), f32(0.18f), f32(0.29f), f32(0.12f),
          f32(0.08f), f32(0.05f), f32(0.04f)}},
        {5,
         {f32(0.03f), f32(0.04f), f32(0.05f), f32(0.06f), f32(0.09f), f32(0.17f), f32(0.25f),
          f32(0.11f), f32(0.08f), f32(0.05f), f32(0.04f), f32(0.03f)}},
    };
    return table;
}

// Each accepted interval divides 360 and 5760 exactly; 60 to 360 minutes reach the fixed cases of
// peakPeriodFractions, shorter ones its table.
bool validSpsInterval(int32_t interval) {
    static const int32_t valid[] = {5, 6, 10, 12, 15, 20, 30, 60, 120, 180, 360};
    return std::find(std::begin(valid), std::end(valid), interval) != std::end(valid);
}

// Fractions of the peak period's depth for its e ordinates (e intervals per 6 hours).
std::vector<double> peakPeriodFractions(int32_t interval, int32_t e, bool nwq) {
    const double* hours = nwq ? kPeakHoursNwq : kPeakHoursStd;
    // e is 6, 3, 2 or 1 for 60, 120, 180 and 360 minutes, whose fractions are fixed.
    switch (e) {
    case 1:
        return {1.0};
    case 2:
        return nwq ? std::vector<double>{f32(0.2f), f32(0.8f)}
                   : std::vector<double>{f32(0.33f), f32(0.67f)};
    case 3:
        return nwq ? std::vector<double>{f32(0.19f), f32(0.69f), f32(0.12f)}
                   : std::vector<double>{f32(0.26f), f32(0.53f), f32(0.21f)};
    case 6:
        return {hours, hours + 6};
    default:
        break;
    }
    const int32_t perHour = e / 6;
    // Stays null only for an interval missing from the table; StandardProjectStorm returns before
    // calling here for any interval validSpsInterval rejects.
    const std::vector<double>* peakHour = nullptr;
    for (const PeakHour& row : peakHourTable())
        if (row.interval == interval)
            peakHour = &row.fractions;
    std::vector<double> out(static_cast<size_t>(e));
    for (int32_t j = 1; j <= e; ++j) {
        // h is the 1-based hour of ordinate j, and hours other than the fourth are spread evenly.
        // For 30 minutes (e = 12, perHour = 2), j = 7 and 8 fall in hour 4 and get hours[3] * 0.24
        // and hours[3] * 0.76, while j = 1 gets hours[0] / 2.
        int32_t h = (j - 1) / perHour + 1;
        out[static_cast<size_t>(j - 1)] =
            h == 4 ? hours[3] * (*peakHour)[static_cast<size_t>(j - 3 * perHour - 1)]
                   : hours[h - 1] * 6.0 / e;
    }
    return out;
}

// Checks a frequency storm's area, interval and first count depths into report and message;
// the position (1-based) of the first positive depth, 0 when there is none.
int32_t checkFrequencyStorm(const FrequencyStormRequest& request, int32_t count,
                            RoutineReport& report, TextField message) {
    // Each problem found overwrites the report and the message text, so the last one wins; area
    // and interval problems do not stop the depth checks.
    const double* depths = request.depths;
    if (request.area < 0.0) {
        report.set(kNegativeArea, kError);
        AppendDoubleToString("Storm area is less than zero:", request.area, " ", message);
    }
    if (request.interval <= 0) {
        report.set(kStormBadInterval, kError);
        AppendIntegerToString("Time interval is zero or negative:", request.interval, " ",
                              message);
    }
    int32_t k1 = 0;
    for (int32_t k = 1; k <= count && k1 == 0; ++k)
        if (depths[k - 1] > 0.0)
            k1 = k;
    if (k1 == 0) {
        report.set(kNoPositiveDepths, kError);
        message.assign("No positive depths for depth-duration data");
        return k1;
    }
    // Only depths from k1 on must not decrease, and only the first decrease is reported: {0, 10,
    // 8} gives k1 = 2 and "Depth decreases with duration: 10. 8."
    for (int32_t k = k1 + 1; k <= count; ++k) {
        if (depths[k - 1] < depths[k - 2]) {
            report.set(kDepthDecreases, kError);
            AppendDoubleToString("Depth decreases with duration:", depths[k - 2], " ", message);
            AppendDoubleToString(message.view(), depths[k - 1], " ", message);
            break;
        }
    }
    return k1;
}

} // namespace

void StandardProjectStorm(const StandardProjectStormRequest& request, int32_t& ordinates,
                          int32_t& code, TextField message) {
    const int32_t interval = request.interval;
    const double indexPrecipitation = request.indexPrecipitation;
    const double transposition = request.transposition;
    const double area = request.area;
    const int32_t nwqFlag = request.nwqFlag;
    const int32_t arraySize = request.arraySize;
    double* precipitation = request.precipitation;
    RoutineReport report;
    // Set before validation so that error output also starts with the zero ordinate.
    if (arraySize >= 1)
        precipitation[0] = 0.0;
    if (interval > 0) {
        // 96 hours is 5760 minutes, plus the leading zero: 60 minutes needs 97, the same count as
        // the 16 * e + 1 written below.
        const int32_t n = 5760 / interval + 1;
        if (arraySize < n) {
            report.set(kSpsArrayTooSmall, kError);
            AppendIntegerToString("Number of precipitation ordinates,", n, ", for SPS", message);
            AppendLineToString(message.view(), "is greater than array dimension,", message);
            AppendIntegerToString(message.view(), arraySize, " ", message);
        }
    }
    if (!validSpsInterval(interval)) {
        report.set(kSpsBadInterval, kError);
        AppendIntegerToString("Invalid time interval for SPS:", interval, " minutes", message);
    }
    double a = area, p = indexPrecipitation;
    int32_t status = 0;
    const int32_t one = 1;
    // Converted in place to square miles and inches, the units of the formulas below; status is
    // not checked.
    FENGLISH(&a, one, "SQ_KM", "SQ_MI", status);
    FENGLISH(&p, one, "MM", "INCHES", status);
    // This also keeps p - 6 in f2 non-negative; pow of a negative base with a fractional exponent
    // gives NaN.
    if (p < 6.0) {
        report.set(kSpsIndexTooSmall, kError);
        AppendDoubleToString("Index precipitation is less than 6 inches for SPS:", p, " inches",
                             message);
    }
    // Every error returns here, before 360 / interval is formed, so a zero or invalid interval
    // never reaches the division or the peak table.
    if (report.message != 0) {
        ordinates = 2;
        if (arraySize >= 2)
            precipitation[1] = kUndefined;
        report.encode(routine::StandardProjectStorm, code);
        return;
    }

    const int32_t e = 360 / interval;
    // Percent of the index per day; the third day's falls with area in square miles, e.g. a = 0
    // gives 182.15 - 14.3537 * ln 80, about 119.25.
    const double percent[4] = {3.5, 15.5, f32(182.15f) - f32(14.3537f) * std::log(a + 80.0), 6.0};
    // Shares of the day's four 6-hour periods; f4 is set so they sum to 1 up to rounding. For p =
    // 6 inches: f2 = 0, f3 ≈ 0.963, f4 ≈ 0.035 and f1 ≈ 0.002.
    const double f2 = f32(0.055f) * std::pow(p - 6.0, f32(0.51f));
    const double f3 = f32(13.42f) / std::pow(p + 11.0, f32(0.93f));
    const double f4 = 0.5 * (1.0 - f2 - f3) + f32(0.0165f);
    const double f1 = f4 - f32(0.033f);
    const double fractions[4] = {f1, f2, f3, f4};
    const std::vector<double> peak = peakPeriodFractions(interval, e, nwqFlag != 0);
    // interval / 360 = 1 / e: a period without a peak spreads its depth evenly over its intervals.
    const double even = interval * f32(1.0f / 360.0f);

    int32_t pos = 1; // 0-based: the leading zero sits at 0
    // Writes 16 * e values after the zero, which the array-size check guarantees fit; period 2 of
    // each day, weighted f3, takes the peak distribution.
    for (int day = 0; day < 4; ++day) {
        for (int period = 0; period < 4; ++period) {
            const double depth =
                fractions[period] * percent[day] * transposition * p * f32(0.01f);
            for (int32_t j = 0; j < e; ++j)
                precipitation[pos++] = period == 2 ? peak[static_cast<size_t>(j)] * depth : even * depth;
        }
    }
    ordinates = 16 * e + 1;
    FMETRIC(precipitation, ordinates, "INCHES", "MM", status);
    report.encode(routine::StandardProjectStorm, code);
}

// Builds a cumulative depth-duration curve on kT, reduces it for return period and area, then lays
// out its period increments alternately around the peak.
void FreqBasedHypStorm1(const FrequencyStormRequest& request, int32_t& ordinates, int32_t& code,
                        TextField message) {
    const int32_t interval = request.interval;
    const int32_t returnPeriod = request.returnPeriod;
    const double area = request.area;
    const int32_t depthCount = request.depthCount;
    const double* depths = request.depths;
    const int32_t peakPercent = request.peakPercent;
    const int32_t arraySize = request.arraySize;
    double* precipitation = request.precipitation;
    // Durations in minutes of the depth-duration curve; depth k (1-based, k >= 3) belongs to
    // T(k + 3), the first two to 5 and 15 minutes.
    static const double kT[15] = {1,   5,   10,   15,   30,   60,    120,  180,
                                  360, 720, 1440, 2880, 5760, 10080, 14400};
    // Duration in minutes and g of the area reduction 1 - (1 - exp(-0.015 a)) g, read log-log.
    static const double kReductionT[9] = {30, 60, 180, 360, 1440, 2880, 5760, 10080, 14400};
    static const double kReductionG[9] = {f32(0.48f),  f32(0.35f),  f32(0.22f),
                                          f32(0.17f),  f32(0.09f),  f32(0.068f),
                                          f32(0.055f), f32(0.049f), f32(0.044f)};
    RoutineReport report;
    // Only twelve standard durations exist; further depths have no duration to belong to.
    const int32_t count = std::min(depthCount, 12);
    const int32_t k1 = checkFrequencyStorm(request, count, report, message);
    // checkFrequencyStorm sets only errors, so any report here is a failure and a single
    // kUndefined ordinate is returned.
    if (report.severity >= kError) {
        ordinates = 1;
        if (arraySize >= 1)
            precipitation[0] = kUndefined;
        report.encode(routine::FreqBasedHypStorm1, code);
        return;
    }

    double a = area;
    int32_t status = 0;
    const int32_t one = 1;
    FENGLISH(&a, one, "SQ_KM", "SQ_MI", status);
    std::vector<double> w(depths, depths + count);
    FENGLISH(w.data(), count, "MM", "INCHES", status);
    auto W = [&](int32_t k) { return w[static_cast<size_t>(k - 1)]; };

    // The curve ends at the duration of the last depth given: one depth reaches 5 minutes,
    // two reach 15 minutes, so no point refers to a depth that was not given.
    const int32_t points = count == 1 ? 2 : count == 2 ? 4 : count + 3;
    double c[15] = {};
    auto C = [&](int32_t k) -> double& { return c[k - 1]; };
    // Depth k1 sits at point k1 + m: 5 minutes for k1 = 1, 15 for k1 = 2, T(k1 + 3) after that.
    const int32_t m = k1 == 1 ? 1 : k1 == 2 ? 2 : 3;
    // Points before the first positive depth rise linearly with duration up to it; k1 = 3 puts
    // W(3) at 60 minutes, so C(5), at 30 minutes, is half of it.
    for (int32_t k = 1; k <= k1 + m - 1 && k <= points; ++k)
        C(k) = kT[k - 1] * W(k1) / kT[k1 + m - 1];
    // The 10-minute point is weighted between the 5- and 15-minute depths; points >= 3 means a
    // second depth exists.
    if (m == 1) {
        C(2) = W(1);
        if (points >= 3)
            C(3) = f32(0.41f) * W(1) + f32(0.59f) * W(2);
    }
    // The 15-minute depth and a weighted 30-minute point toward the 1-hour depth; with k1 >= 3 the
    // linear loop has already set these.
    if (m <= 2 && points >= 4) {
        C(4) = W(2);
        if (points >= 5)
            C(5) = f32(0.51f) * W(2) + f32(0.49f) * W(3);
    }
    // From the 1-hour point on, each point is a given depth, C(6) = W(3) up to C(15) = W(12).
    for (int32_t k = std::max(k1 + m, 6); k <= points; ++k)
        C(k) = W(k - 3);

    const double factor = returnPeriod == 2    ? f32(0.88f)
                          : returnPeriod == 5  ? f32(0.96f)
                          : returnPeriod == 10 ? f32(0.99f)
                                               : 1.0;
    const double areaTerm = 1.0 - std::exp(f32(-0.015f) * a);
    auto reduction = [&](double t) {
        double g = 0.0;
        int32_t inner = 0;
        InterpolateLogLog({9, kReductionT, kReductionG}, t, g, inner, message);
        return 1.0 - areaTerm * g;
    };
    // The reduction table starts at 30 minutes, so every point up to 30 minutes uses the 30-minute
    // value.
    const double r30 = reduction(30.0);
    for (int32_t k = 1; k <= std::min(points, 5); ++k)
        C(k) *= factor * r30;
    for (int32_t k = 6; k <= points; ++k)
        C(k) *= factor * reduction(kT[k - 1]);

    // Storm length is the last point's duration, rounded to whole intervals: 12 depths give 14400
    // minutes, 240 periods at 60 minutes.
    const double ts = kT[points - 1];
    const int32_t n = static_cast<int32_t>(ts / interval + 0.5);
    // Slot 1 holds the leading zero, so arraySize - 1 periods fit; the storm still runs and store
    // drops what does not fit.
    if (arraySize - 1 < n) {
        report.set(kStormTruncated, kWarning);
        AppendIntegerToString("Storm is truncated from", n, " periods to", message);
        AppendIntegerToString(message.view(), arraySize - 1, " periods", message);
    }
    // Cumulative depth at t minutes; nothing has fallen at the start of the storm.
    auto depthAt = [&](double t) {
        if (t <= 0.0)
            return 0.0;
        double d = 0.0;
        int32_t inner = 0;
        InterpolateLogLog({points, kT, c}, t, d, inner, message);
        return d;
    };

    // Increments alternate outward from 1-based slot q + 2, with q rounded down. For n = 4 at 50
    // percent, q = 2 and increments 1 to 4 land in slots 4, 3, 5 and 2.
    const int32_t q = peakPercent * n / 100;
    int32_t right = q + 2, left = q + 1;
    if (arraySize >= 1)
        precipitation[0] = 0.0;
    ordinates = std::min(n + 1, arraySize);
    auto store = [&](int32_t pos, double value) {
        if (pos >= 2 && pos <= arraySize)
            precipitation[pos - 1] = value;
    };
    double before = 0.0; // cumulative depth at the end of the previous period
    for (int32_t i = 1; i <= n; ++i) {
        // Clamped at the storm's end so the increments add up to its total depth.
        const double t = std::min(static_cast<double>(i) * interval, ts);
        const double now = depthAt(t);
        const double increment = now - before;
        before = now;
        // Odd increments go right and even ones left; when a side reaches the array's end or the
        // leading zero, the other side takes the increment.
        if (i % 2 == 1) {
            if (right <= arraySize)
                store(right++, increment);
            else
                store(left--, increment);
        } else {
            if (left > 1)
                store(left--, increment);
            else
                store(right++, increment);
        }
    }
    if (ordinates > 0)
        FMETRIC(precipitation, ordinates, "INCHES", "MM", status);
    report.encode(routine::FreqBasedHypStorm1, code);
}

} // namespace hydro

extern "C" {

// Entry stub with C linkage: each argument by pointer, dereferenced into the request; the message
// length comes by value after the pointers.
void standardprojectstorm_(const int32_t* interval, const double* indexPrecipitation,
                           const double* transposition, const double* area,
                           const int32_t* nwqFlag, const int32_t* arraySize, int32_t* ordinates,
                           double* precipitation, int32_t* code, char* message,
                           int32_t messageLength) {
    hydro::StandardProjectStorm({.interval = *interval,
                                 .indexPrecipitation = *indexPrecipitation,
                                 .transposition = *transposition,
                                 .area = *area,
                                 .nwqFlag = *nwqFlag,
                                 .arraySize = *arraySize,
                                 .precipitation = precipitation},
                                *ordinates, *code, hydro::stubField(message, messageLength));
}

// Same shape; depths is passed on as a pointer, and min(depthCount, 12) of its values are read.
void freqbasedhypstorm1_(const int32_t* interval, const int32_t* returnPeriod,
                         const double* area, const int32_t* depthCount, const double* depths,
                         const int32_t* peakPercent, const int32_t* arraySize,
                         int32_t* ordinates, double* precipitation, int32_t* code,
                         char* message, int32_t messageLength) {
    hydro::FreqBasedHypStorm1({.interval = *interval,
                               .returnPeriod = *returnPeriod,
                               .area = *area,
                               .depthCount = *depthCount,
                               .depths = depths,
                               .peakPercent = *peakPercent,
                               .arraySize = *arraySize,
                               .precipitation = precipitation},
                              *ordinates, *code, hydro::stubField(message, messageLength));
}
}
