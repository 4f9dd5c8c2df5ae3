// Irregular-to-regular time-series conversion by data type, and the great-circle distance.
#include "libHydro/IrregularToRegular.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace hydro {

namespace {

// Message numbers of the conversion: 11, an unknown data type, is its only error.
enum IrregularMessage : int32_t { kUnknownDataType = 11 };

// Instantaneous values: straight lines between the irregular points.
void instantaneous(int32_t count, const int32_t* times, const double* values, int64_t first,
                   int32_t interval, int32_t arraySize, double* regular) {
    // j is kept across regular times, so with ascending times the search only moves forward
    // through the irregular points.
    int32_t j = 1; // 0-based end of the current segment (times[j - 1], times[j]]
    for (int32_t k = 0; k < arraySize; ++k) {
        // k × interval is formed in 64 bits before it is added to first.
        const int64_t t = first + static_cast<int64_t>(k) * interval;
        double v = kUndefined;
        // A single point gives a value only at its exact time.
        if (count == 1) {
            if (t == times[0])
                v = values[0];
        } else if (count >= 2) {
            for (;;) {
                const int64_t t1 = times[j - 1], t2 = times[j];
                // Regular times before the first point stay undefined.
                if (t < t1)
                    break;
                if (t == t1) {
                    v = values[j - 1];
                    break;
                }
                if (t < t2) {
                    const double v1 = values[j - 1], v2 = values[j];
                    // If either end is undefined, so is every value between them, although an
                    // exact hit still returns that point's own value. Example: t1 = 0, t2 = 60, v1
                    // = 10, v2 = 16 and t = 20 give 10 + 6 × 20 / 60 = 12.
                    if (!isUndefinedDbl(v1) && !isUndefinedDbl(v2))
                        v = v1 + (v2 - v1) * static_cast<double>(t - t1) / static_cast<double>(t2 - t1);
                    break;
                }
                if (t == t2) {
                    v = values[j];
                    break;
                }
                if (j + 1 >= count)
                    break; // after the last point
                ++j;
            }
        }
        regular[k] = v;
    }
}

// Period types: irregular value j (j >= 1, 0-based) belongs to (times[j - 1], times[j]]; the
// first value has no known start. Amounts are split by the share of their period that falls
// into each regular period; averages are weighted by the minutes of overlap.
void periodic(bool average, int32_t count, const int32_t* times, const double* values,
              int64_t first, int32_t interval, int32_t arraySize, double* regular) {
    // Each regular value k stands for the period (end - interval, end].
    int32_t j = 1;
    for (int32_t k = 0; k < arraySize; ++k) {
        const int64_t end = first + static_cast<int64_t>(k) * interval;
        const int64_t start = end - interval;
        // The regular period must lie wholly within times[0] .. times[count - 1]. Otherwise its
        // value is undefined.
        if (count < 2 || start < times[0] || times[count - 1] < end) {
            regular[k] = kUndefined;
            continue;
        }
        // Irregular periods that end at or before the start of the regular period are skipped. j
        // moves forward only.
        while (j < count && times[j] <= start)
            ++j;
        double sum = 0.0;
        bool defined = true;
        for (int32_t i = j; i < count && times[i - 1] < end; ++i) {
            const int64_t t1 = times[i - 1], t2 = times[i];
            // Minutes shared by the two periods. Example: irregular value 6 on (0, 60] and 12 on
            // (60, 90], with a regular period (30, 90]. A cumulative series gives 6 × 30 / 60 + 12
            // × 30 / 30 = 15. An average gives (6 × 30 + 12 × 30) / 60 = 9.
            const int64_t overlap = std::min(t2, end) - std::max(t1, start);
            if (overlap <= 0)
                continue;
            // One undefined value touching the period makes the whole regular value undefined.
            if (isUndefinedDbl(values[i])) {
                defined = false;
                break;
            }
            sum += average ? values[i] * static_cast<double>(overlap)
                           : values[i] * static_cast<double>(overlap) / static_cast<double>(t2 - t1);
        }
        regular[k] = !defined ? kUndefined : average ? sum / interval : sum;
    }
}

} // namespace

void IrregularToRegular(const IrregularToRegularRequest& request, int32_t& ordinates,
                        int32_t& code, TextField message) {
    const std::string_view dataType = request.dataType;
    const int32_t baseDay = request.baseDay;
    const int32_t count = request.count;
    const int32_t* times = request.times;
    const double* values = request.values;
    const int32_t interval = request.interval;
    const int32_t startDay = request.startDay;
    const int32_t startMinute = request.startMinute;
    const int32_t arraySize = request.arraySize;
    double* regular = request.regular;
    RoutineReport report;
    // The type is cut or padded to 8 characters. A 7-character "PER-CUM" becomes "PER-CUM ", and
    // the 7-character comparison below accepts any eighth character.
    std::string type(dataType.substr(0, 8));
    type.resize(8, ' ');
    // Minutes from the start of baseDay. Example: startDay = baseDay + 1 and startMinute 60 give
    // 1500.
    const int64_t first =
        (static_cast<int64_t>(startDay) - baseDay) * 1440 + static_cast<int64_t>(startMinute);
    // A negative count is treated as zero, which leaves every ordinate undefined.
    const int32_t n = std::max(count, 0);
    if (type == "INST-VAL" || type == "INST-CUM") {
        instantaneous(n, times, values, first, interval, arraySize, regular);
        ordinates = arraySize;
    } else if (type.compare(0, 7, "PER-CUM") == 0) {
        periodic(false, n, times, values, first, interval, arraySize, regular);
        ordinates = arraySize;
    } else if (type == "PER-AVER") {
        periodic(true, n, times, values, first, interval, arraySize, regular);
        ordinates = arraySize;
    } else {
        report.set(kUnknownDataType, kError);
        message.assign("Unrecognized data type for time series: " + type);
        // An unknown type reports a single undefined ordinate.
        ordinates = 1;
        if (arraySize >= 1)
            regular[0] = kUndefined;
    }
    report.encode(routine::IrregularToRegular, code);
}

void EarthDistance(const double& latitude1, const double& longitude1, const double& latitude2,
                   const double& longitude2, double& distance) {
    // Identical points return 0 without any trigonometry.
    if (latitude2 == latitude1 && longitude2 == longitude1) {
        distance = 0.0;
        return;
    }
    const double halfPi = 1.5707963267948966;
    // a and b are colatitudes, used in the spherical law of cosines. Example: two points on the
    // equator 1 radian apart give acos(cos 1) = 1, and so 6370 km.
    const double a = halfPi - latitude1, b = halfPi - latitude2, d = longitude2 - longitude1;
    // Rounding can push the cosine of nearly equal points just past 1, where arccos is NaN.
    const double cosine =
        std::clamp(std::sin(b) * std::sin(a) * std::cos(d) + std::cos(b) * std::cos(a), -1.0, 1.0);
    distance = 6370.0 * std::acos(cosine);
}

} // namespace hydro

extern "C" {

void irregulartoregular_(const char* dataType, const int32_t* baseDay, const int32_t* count,
                         const int32_t* times, const double* values, const int32_t* interval,
                         const int32_t* startDay, const int32_t* startMinute,
                         const int32_t* arraySize, int32_t* ordinates, double* regular,
                         int32_t* code, char* message, int32_t dataTypeLength,
                         int32_t messageLength) {
    // A null pointer or a non-positive length gives an empty type, which is then reported as
    // unrecognized.
    std::string_view type(dataType,
                          dataType && dataTypeLength > 0 ? static_cast<size_t>(dataTypeLength) : 0);
    hydro::IrregularToRegular({.dataType = type,
                               .baseDay = *baseDay,
                               .count = *count,
                               .times = times,
                               .values = values,
                               .interval = *interval,
                               .startDay = *startDay,
                               .startMinute = *startMinute,
                               .arraySize = *arraySize,
                               .regular = regular},
                              *ordinates, *code, hydro::stubField(message, messageLength));
}

void earthdistance_(const double* latitude1, const double* longitude1, const double* latitude2,
                    const double* longitude2, double* distance) {
    hydro::EarthDistance(*latitude1, *longitude1, *latitude2, *longitude2, *distance);
}
}
