// Resampling regular series to another interval and start through the irregular-to-regular routine.
#include "tal/core/SeriesResampling.h"

#include "libHydro/IrregularToRegular.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tal {

namespace {

// Maps a type code to the 8-character data-type label that the routine reads. An unknown code
// gives eight blanks, so runResample always passes exactly 8 characters.
const char *dataTypeOfCode(int typeCode) {
    switch (typeCode) {
    case kSeriesPerAver:
        return "PER-AVER";
    case kSeriesPerCum:
        return "PER-CUM ";
    case kSeriesInstVal:
        return "INST-VAL";
    case kSeriesInstCum:
        return "INST-CUM";
    default:
        return "        ";
    }
}

// Runs the routine over a regular input at times 0, interval, ... minutes.
int runResample(const std::vector<double> &input, int inputInterval, std::int32_t firstMinute,
                std::vector<double> &output, int outputInterval, int typeCode) {
    // The input times are minute offsets from day 0. For example, with inputInterval 60 and four
    // values they are 0, 60, 120 and 180.
    const std::int32_t count = static_cast<std::int32_t>(input.size());
    std::vector<std::int32_t> times(input.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = static_cast<std::int32_t>(i) * inputInterval;
    // firstMinute is split into a day and a minute of that day. For example, 1500 gives startDay 1
    // and startMinute 60.
    const std::int32_t baseDay = 0, startDay = firstMinute / 1440,
                       startMinute = firstMinute % 1440;
    const std::int32_t interval = outputInterval;
    const std::int32_t size = static_cast<std::int32_t>(output.size());
    std::int32_t ordinates = 0;
    // The shared error code is cleared before the call. An empty output returns 0 without calling
    // the routine.
    routineErrorCode = 0;
    if (size < 1)
        return 0;
    const char *type = dataTypeOfCode(typeCode);
    hydro::IrregularToRegular({.dataType = std::string_view(type, 8),
                               .baseDay = baseDay,
                               .count = count,
                               .times = times.data(),
                               .values = input.data(),
                               .interval = interval,
                               .startDay = startDay,
                               .startMinute = startMinute,
                               .arraySize = size,
                               .regular = output.data()},
                              ordinates, routineErrorCode,
                              {routineMessage, static_cast<std::int32_t>(kRoutineMessageLength)});
    // Ordinates past those the routine filled are set missing. A negative ordinate count is
    // treated as 0, so the whole output becomes missing.
    for (std::int32_t i = std::max(ordinates, 0); i < size; ++i)
        output[static_cast<std::size_t>(i)] = kMissingValue;
    return routineErrorCode;
}

} // namespace

int changeSeriesInterval(PrecisionNumberArray &values, const DateTime &start, int interval,
                         const DateTime &newStart, int newInterval, int newCount, int typeCode) {
    if (interval <= 0 || newInterval <= 0)
        return -1;
    const int decimals = values.maxDecimals();
    std::vector<double> input;
    std::int64_t firstMinute = 0;
    // When newStart is not before start, the output begins firstMinute minutes into the input.
    if (!(newStart < start)) {
        firstMinute = (newStart - start).units();
    } else {
        // Intervals before the input are unknown, not zero; enough of them are put in front
        // that the output still begins at newStart.
        const std::int64_t gap = (start - newStart).units();
        // k is the number of padding intervals, rounded up. A gap of 90 at interval 60 gives k = 2
        // and firstMinute = 30, which is 120 - 90, so the output still starts at newStart.
        const std::int64_t k = (gap + interval - 1) / interval;
        input.assign(static_cast<std::size_t>(std::max<std::int64_t>(k, 0)), kMissingValue);
        firstMinute = k * interval - gap;
    }
    for (int i = 0; i < values.count(); ++i)
        input.push_back(values.at(i).value());
    // The output length covers the padded input span at the new interval. For example, 24 hourly
    // values at newInterval 360 give 4.
    const std::int64_t outputCount =
        static_cast<std::int64_t>(interval) * static_cast<std::int64_t>(input.size()) / newInterval;
    std::vector<double> output(static_cast<std::size_t>(std::max<std::int64_t>(outputCount, 0)),
                               kMissingValue);
    int code = 0;
    // With no input, or a start beyond the 32-bit minute range, the output stays all missing and
    // the code stays 0.
    if (!input.empty() && firstMinute >= 0 && firstMinute <= INT32_MAX)
        code = runResample(input, interval, static_cast<std::int32_t>(firstMinute), output,
                           newInterval, typeCode);
    // Positions past the computed output become missing. Missing numbers get precision -2; all
    // others take the largest decimal count found in the input.
    values.setSize(std::max(newCount, 0));
    for (int i = 0; i < values.count(); ++i) {
        PrecisionNumber &item = values.at(i);
        const double v = static_cast<std::size_t>(i) < output.size()
                             ? output[static_cast<std::size_t>(i)]
                             : kMissingValue;
        if (v == kMissingValue)
            item.set(kMissingValue, -2);
        else
            item.set(v, decimals);
    }
    return code;
}

// Both series start at minute 0. A negative inputCount is read as empty, and exactly outputCount
// values are copied back, missing where the routine filled none.
int resampleRegularSeries(const double *input, int inputCount, int inputInterval,
                          double *output, int outputCount, int outputInterval, int typeCode) {
    if (inputInterval <= 0 || outputInterval <= 0 || outputCount <= 0)
        return -1;
    std::vector<double> in(input, input + std::max(inputCount, 0));
    std::vector<double> out(static_cast<std::size_t>(outputCount), kMissingValue);
    const int code = runResample(in, inputInterval, 0, out, outputInterval, typeCode);
    std::copy(out.begin(), out.end(), output);
    return code;
}

} // namespace tal
