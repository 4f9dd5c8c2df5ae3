// PairedDataRecord: one curve of paired data (X and Y ordinates with their labels) in a KST file.
#pragma once

#include "tal/core/PrecisionNumber.h"
#include "tal/core/QorDataManager.h"

#include <string>

namespace tal {

class PairedDataRecord : public QorDataManager {
public:
    PairedDataRecord() = default;
    PairedDataRecord(const PairedDataRecord &) = default;
    PairedDataRecord &operator=(const PairedDataRecord &) = default;
    ~PairedDataRecord() override = default;

    void setXUnits(const std::string &label);
    void setXType(const std::string &label);
    void setYUnits(const std::string &label);
    void setYType(const std::string &label);
    std::string xUnits();
    std::string xType();
    std::string yUnits();
    int hasData();

    // Statistics over the ordinates that are present; -1e38 without any.
    double minimumX();
    double maximumX();
    double minimumY();
    double maximumY();
    double meanX();
    double meanY();

    // The number of pairs, or -1. The arrays belong to the record's block (missing: -1e38).
    int retrieve(const double *&x, const double *&y);
    int retrieveCurves(PrecisionNumberArray &x, PrecisionNumberArray &y);
    // 0, -3, or a negative library status.
    int store(const double *x, const double *y, int count, int writeFlag);
    int storeCurves(PrecisionNumberArray &x, PrecisionNumberArray &y, int writeFlag);
};

} // namespace tal
