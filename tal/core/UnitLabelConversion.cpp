// Converting values between English and metric units by the units label that names them.
#include "tal/core/UnitLabelConversion.h"

#include "libHydro/UnitConversion.h"
#include "platform/text/Text.h"
#include "tal/core/MissingValue.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace tal {

namespace {

namespace u = hydro::units;

// One unit that a label names, and how it becomes the other system's unit.
struct UnitConversionRow {
    std::vector<const char *> labels; // upper case, single blanks
    int system;                       // the system the labels belong to
    std::int32_t fromCode, toCode;    // library unit codes of the conversion
    double preScale, postScale;       // for units the library has no code for (thousands)
    const char *newLabel;
};

const std::vector<UnitConversionRow> &conversionRows() {
    static const std::vector<UnitConversionRow> rows = {
        {{"FEET", "FT"}, 1, u::FEET, u::M, 1, 1, "METERS"},
        {{"INCHES", "INCH", "IN"}, 1, u::INCHES, u::MM, 1, 1, "MM"},
        {{"SQ FT", "SQFT", "SQ_FT", "FT2"}, 1, u::SQ_FT, u::SQ_M, 1, 1, "M2"},
        {{"ACRES", "ACRE"}, 1, u::ACRES, u::SQ_M, 1, 0.001, "THOU M2"},
        {{"ACFT", "AC-FT", "AC FT", "AC_FT"}, 1, u::AC_FT, u::THOU_M3, 1, 1, "THOU M3"},
        {{"CFS", "FT3/S"}, 1, u::FT3, u::M3, 1, 1, "M3/S"},
        {{"FT3", "CU FT"}, 1, u::FT3, u::M3, 1, 1, "M3"},
        {{"MILES", "MILE", "MI"}, 1, u::MILES, u::KM, 1, 1, "KM"},
        {{"SQ MI", "SQMI", "SQ_MI", "MI2"}, 1, u::SQ_MI, u::SQ_KM, 1, 1, "KM2"},
        {{"METERS", "METER", "METRES", "M"}, 2, u::M, u::FEET, 1, 1, "FEET"},
        {{"MM"}, 2, u::MM, u::INCHES, 1, 1, "INCHES"},
        {{"SQ M", "SQM", "SQ_M", "M2"}, 2, u::SQ_M, u::SQ_FT, 1, 1, "FT2"},
        {{"THOU M2", "1000 M2", "1000 SQ M"}, 2, u::SQ_M, u::ACRES, 1000, 1, "ACRES"},
        {{"HA", "HECTARES", "HECTARE"}, 2, u::HA, u::ACRES, 1, 1, "ACRES"},
        {{"THOU M3", "1000 M3", "1000 CU M"}, 2, u::THOU_M3, u::AC_FT, 1, 1, "ACFT"},
        {{"M3/S", "CMS", "CU M/S"}, 2, u::M3, u::FT3, 1, 1, "CFS"},
        {{"M3", "CU M"}, 2, u::M3, u::FT3, 1, 1, "FT3"},
        {{"KM"}, 2, u::KM, u::MILES, 1, 1, "MILES"},
        {{"SQ KM", "SQKM", "SQ_KM", "KM2"}, 2, u::SQ_KM, u::SQ_MI, 1, 1, "SQ MI"},
    };
    return rows;
}

// Upper case, no blanks at the ends, runs of blanks as one blank.
std::string normaliseLabel(const std::string &label) {
    // A label from a fixed-length field may be padded with NULs as well as blanks.
    static constexpr std::string_view kBlanks(" \t\0", 3);
    std::string out;
    for (const std::string &word : plat::text::tokenize(label, kBlanks)) {
        if (!out.empty())
            out.push_back(' ');
        out += word;
    }
    return plat::text::upper(out);
}

const UnitConversionRow *rowFor(const std::string &normalised) {
    for (const UnitConversionRow &row : conversionRows())
        for (const char *label : row.labels)
            if (normalised == label)
                return &row;
    return nullptr;
}

bool isTimeLabel(const std::string &text) {
    static const char *const times[] = {"S", "SEC", "MIN", "H", "HR", "HOUR", "D", "DAY"};
    for (const char *t : times)
        if (text == t)
            return true;
    return false;
}

// The row of a label, either exactly or as the quantity over a time ("MM/MIN", "IN/HR");
// timeSuffix receives "/MIN" and the like for the second form.
const UnitConversionRow *findRow(const std::string &label, std::string &timeSuffix) {
    const std::string normalised = normaliseLabel(label);
    timeSuffix.clear();
    if (const UnitConversionRow *row = rowFor(normalised))
        return row;
    const std::size_t slash = normalised.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return nullptr;
    const std::string quantity = plat::text::stripTrailing(normalised.substr(0, slash), ' ');
    const std::string time = plat::text::stripLeading(normalised.substr(slash + 1), ' ');
    if (!isTimeLabel(time))
        return nullptr;
    const UnitConversionRow *row = rowFor(quantity);
    if (row)
        timeSuffix = "/" + time;
    return row;
}

void scaleDefined(double *values, int count, double factor) {
    if (factor == 1.0)
        return;
    for (int i = 0; i < count; ++i)
        if (values[i] != kMissingValue)
            values[i] *= factor;
}

} // namespace

int unitSystemOfLabel(const std::string &unitsLabel) {
    std::string suffix;
    const UnitConversionRow *row = findRow(unitsLabel, suffix);
    return row ? row->system : 0;
}

int convertValueUnits(double *values, int count, int fromSystem, int toSystem,
                      std::string &unitsLabel) {
    if (!((fromSystem == 1 && toSystem == 2) || (fromSystem == 2 && toSystem == 1)))
        return -2;
    std::string suffix;
    const UnitConversionRow *row = findRow(unitsLabel, suffix);
    if (!row || row->system != fromSystem)
        return -1;
    const double factor = fromSystem == 1 ? hydro::englishToMetricFactor(row->fromCode, row->toCode)
                                          : hydro::metricToEnglishFactor(row->fromCode, row->toCode);
    if (factor <= 0.0)
        return -1;
    if (count > 0 && values) {
        scaleDefined(values, count, row->preScale);
        const int ok = fromSystem == 1
                           ? hydro::englishToMetric(values, count, row->fromCode, row->toCode)
                           : hydro::metricToEnglish(values, count, row->fromCode, row->toCode);
        if (!ok) {
            scaleDefined(values, count, 1.0 / row->preScale);
            return -1;
        }
        scaleDefined(values, count, row->postScale);
    }
    unitsLabel = std::string(row->newLabel) + suffix;
    return 0;
}

} // namespace tal
