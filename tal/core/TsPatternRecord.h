// TsPatternRecord: a time-series pattern, values without dates, kept under part D "TS-PATTERN".
#pragma once

#include "tal/core/PrecisionNumber.h"
#include "tal/core/TimeSeries.h"

namespace tal {

class TsPatternRecord : public TimeSeriesBase {
public:
    TsPatternRecord() = default;
    TsPatternRecord(const TsPatternRecord &) = default;
    TsPatternRecord &operator=(const TsPatternRecord &) = default;
    ~TsPatternRecord() override = default;

    // The count, -1 (some missing), -2 (all missing) or -3. The array belongs to the block.
    int read(const double *&values);
    int readNumbers(PrecisionNumberArray &numbers);
    // The count or -3 (-1 for an empty array).
    int write(const double *values, int count, int writeFlag);
    int writeNumbers(PrecisionNumberArray &numbers, int writeFlag);

private:
    void defaultPartD();
};

} // namespace tal
