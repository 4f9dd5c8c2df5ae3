// Tables of kind codes with their display names and the keywords the model files use.
#include "tal/core/KindCodes.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tal {

namespace {

// One row of a table: a kind code and either its display name or its file keyword.
struct Entry {
    int code;
    const char *text;
};

using plat::text::lower;

// A linear scan that returns the first row with the code; a code with no row gets other. For
// example, elementKindName(7) is "Unknown", because 7 has no row.
template <std::size_t N> std::string nameOf(const Entry (&names)[N], int code, const char *other) {
    for (const Entry &e : names)
        if (e.code == code)
            return e.text;
    return other;
}

// Keywords in their test order; the first match wins.
template <std::size_t N>
int codeOf(const Entry (&keywords)[N], const std::string &keyword, int unspecified) {
    // The keyword is lowered and then compared exactly with the lower-case table texts, so the
    // case of the input does not matter.
    const std::string folded = lower(keyword);
    for (const Entry &e : keywords)
        if (folded == e.text)
            return e.code;
    return unspecified;
}

// Codes 10 and 11 both display as "Gage".
constexpr Entry kElementNames[] = {
    {0, "Unspecified"},      {1, "Subbasin"}, {2, "Reach"},     {3, "Junction"},
    {4, "Source"},           {5, "Sink"},     {6, "Diversion"}, {8, "Reservoir"},
    {9, "Gridded Subbasin"}, {10, "Gage"},    {11, "Gage"},     {12, "Node"},
};
// No keyword exists for gage or node kinds, nor for "Unspecified", so those display names read
// back as kElementUnspecified. These keywords carry no blanks, to match the blank-free text that
// elementKindFromKeyword compares.
constexpr Entry kElementKeywords[] = {
    {1, "subbasin"}, {9, "griddedsubbasin"}, {2, "reach"},     {3, "junction"}, {4, "source"},
    {5, "sink"},     {8, "reservoir"},       {6, "diversion"},
};

constexpr Entry kLossNames[] = {
    {200, "Unspecified"},
    {201, "None"},
    {202, "All"},
    {203, "Initial+Constant"},
    {204, "SCS"},
    {205, "Green and Ampt"},
    {206, "Deficit Constant"},
    {207, "Gridded SCS"},
    {208, "Soil Moisture Account"},
    {209, "Gridded Soil Moisture Account"},
};
// Unlike element keywords, these keep their inner blanks, so "Green and Ampt" reads back as 205
// but "GreenandAmpt" falls to kLossUnspecified.
constexpr Entry kLossKeywords[] = {
    {201, "none"},
    {202, "all"},
    {203, "initial+constant"},
    {204, "scs"},
    {207, "gridded scs"},
    {205, "green and ampt"},
    {206, "deficit constant"},
    {208, "soil moisture account"},
    {209, "gridded soil moisture account"},
};

// Code 300, "Unspecified", has no keyword; reading that name returns the kTransformUnspecified
// fallback.
constexpr Entry kTransformNames[] = {
    {300, "Unspecified"},
    {301, "All"},
    {302, "Snyder"},
    {303, "Clark"},
    {304, "SCS"},
    {305, "User-Specified UH"},
    {306, "Modified Clark"},
    {307, "Kinematic Wave"},
    {308, "User-Specified S-Graph"},
};
constexpr Entry kTransformKeywords[] = {
    {301, "all"},
    {302, "snyder"},
    {303, "clark"},
    {304, "scs"},
    {305, "user-specified uh"},
    {306, "modified clark"},
    {307, "kinematic wave"},
    {308, "user-specified s-graph"},
};

constexpr Entry kBaseflowNames[] = {
    {400, "Unspecified"},     {401, "None"},
    {402, "Recession"},       {403, "Monthly Constant"},
    {404, "SMA Groundwater"}, {405, "Bounded Recession"},
};
// Listed in a different order from the names; since matching is exact, the order does not change
// any result.
constexpr Entry kBaseflowKeywords[] = {
    {401, "none"},
    {402, "recession"},
    {405, "bounded recession"},
    {403, "monthly constant"},
    {404, "sma groundwater"},
};

// These codes start at 0 rather than at a hundreds base, and smaBaseflowKindFromKeyword uses a
// literal 0 as its fallback, so an unknown keyword gives the "Unspecified" code.
constexpr Entry kSmaBaseflowNames[] = {{0, "Unspecified"}, {1, "SMA Linear Reservoir"}};
constexpr Entry kSmaBaseflowKeywords[] = {{1, "sma linear reservoir"}};

constexpr Entry kRouteNames[] = {
    {500, "Unspecified"},
    {501, "None"},
    {502, "All"},
    {503, "Muskingum"},
    {504, "Lag"},
    {505, "Muskingum Cunge Standard"},
    {506, "Muskingum Cunge 8 Point"},
    {507, "Modified Puls"},
    {508, "Kinematic Wave"},
    {509, "Controlled Outflow"},
    {510, "Straddle Stagger"},
};
constexpr Entry kRouteKeywords[] = {
    {501, "none"},
    {502, "all"},
    {503, "muskingum"},
    {508, "kinematic wave"},
    {504, "lag"},
    {505, "muskingum cunge standard"},
    {506, "muskingum cunge 8 point"},
    {507, "modified puls"},
    {509, "controlled outflow"},
    {510, "straddle stagger"},
};

// Only code 1 is named. Any other code displays as "Undefined" and any other keyword reads as 0.
constexpr Entry kMissingDataNames[] = {{1, "Set data to zero"}};
constexpr Entry kMissingDataKeywords[] = {{1, "set data to zero"}};

// Code 0 has no row; patternKindName turns it, and every other unlisted code, into "No pattern".
constexpr Entry kPatternNames[] = {{1, "Inflow"}, {2, "User-defined"}, {3, "Observed"}};
constexpr Entry kPatternKeywords[] = {{1, "inflow"}, {2, "user-defined"}, {3, "observed"}};

// The unit label of one parameter code: english is used for unit system 1, metric for every other
// system.
struct LabelRow {
    int code;
    const char *english;
    const char *metric;
};

// Each parameter code appears once. Codes with no row get "n/a" from unitLabel.
constexpr LabelRow kUnitLabels[] = {
    {1, "sq mi", "sq km"},
    {2, "in", "mm"},
    {7, "in", "mm"},
    {10, "in", "mm"},
    {13, "in", "mm"},
    {14, "in", "mm"},
    {16, "in", "mm"},
    {44, "in", "mm"},
    {52, "in", "mm"},
    {56, "in", "mm"},
    {3, "in/hr", "mm/hr"},
    {8, "in/hr", "mm/hr"},
    {53, "in/hr", "mm/hr"},
    {54, "in/hr", "mm/hr"},
    {4, "%", "%"},
    {5, "%", "%"},
    {74, "%", "%"},
    {15, "in/day", "mm/day"},
    {18, "hr", "hr"},
    {20, "hr", "hr"},
    {21, "hr", "hr"},
    {22, "hr", "hr"},
    {30, "hr", "hr"},
    {42, "hr", "hr"},
    {55, "hr", "hr"},
    {25, "cfs", "cms"},
    {27, "cfs", "cms"},
    {41, "cfs", "cms"},
    {51, "cfs", "cms"},
    {26, "cfs/sq mi", "cms/sq km"},
    {32, "ft", "m"},
    {34, "ft", "m"},
    {43, "ft", "m"},
    {50, "ft", "m"},
    {33, "ft/ft", "m/m"},
    {35, "ft/ft", "m/m"},
    {47, "ac-ft", "1000 cu m"},
    {49, "ac-ft", "1000 cu m"},
    {48, "acres", "1000 sq m"},
};

} // namespace

std::string elementKindName(int code) {
    return nameOf(kElementNames, code, "Unknown");
}
std::string lossKindName(int code) {
    return nameOf(kLossNames, code, "Unknown");
}
std::string transformKindName(int code) {
    return nameOf(kTransformNames, code, "Unknown");
}
std::string baseflowKindName(int code) {
    return nameOf(kBaseflowNames, code, "Unknown");
}
std::string smaBaseflowKindName(int code) {
    return nameOf(kSmaBaseflowNames, code, "Unknown");
}
std::string routeKindName(int code) {
    return nameOf(kRouteNames, code, "Unknown");
}
std::string missingDataOptionName(int code) {
    return nameOf(kMissingDataNames, code, "Undefined");
}
std::string patternKindName(int code) {
    return nameOf(kPatternNames, code, "No pattern");
}

// For example, (25, 1) gives "cfs", (25, 2) and (25, 0) both give "cms", and (6, 1) gives "n/a".
std::string unitLabel(int parameterCode, int unitSystem) {
    for (const LabelRow &row : kUnitLabels)
        if (row.code == parameterCode)
            return unitSystem == 1 ? row.english : row.metric;
    return "n/a";
}

// For example, "Gridded Subbasin" becomes "GriddedSubbasin", which lowers to "griddedsubbasin" and
// gives 9; "Gage" gives kElementUnspecified.
int elementKindFromKeyword(std::string keyword) {
    // Element keywords are compared without blanks, the way block keys reach them, so the
    // display name "Gridded Subbasin" reads back as its own kind.
    keyword = plat::text::removeAll(keyword, ' ');
    return codeOf(kElementKeywords, keyword, kElementUnspecified);
}
// For example, "SCS" gives 204 and "Gridded SCS" gives 207.
int lossKindFromKeyword(std::string keyword) {
    return codeOf(kLossKeywords, keyword, kLossUnspecified);
}
int transformKindFromKeyword(std::string keyword) {
    return codeOf(kTransformKeywords, keyword, kTransformUnspecified);
}
int baseflowKindFromKeyword(std::string keyword) {
    return codeOf(kBaseflowKeywords, keyword, kBaseflowUnspecified);
}
int smaBaseflowKindFromKeyword(std::string keyword) {
    return codeOf(kSmaBaseflowKeywords, keyword, 0);
}
int routeKindFromKeyword(std::string keyword) {
    return codeOf(kRouteKeywords, keyword, kRouteUnspecified);
}
int missingDataOptionFromKeyword(std::string keyword) {
    return codeOf(kMissingDataKeywords, keyword, 0);
}
int patternKindFromKeyword(std::string keyword) {
    return codeOf(kPatternKeywords, keyword, 0);
}
// Compared after lowering, so "Yes" and "YES" give 1, while "y" gives 0.
int isYes(std::string text) {
    return lower(std::move(text)) == "yes" ? 1 : 0;
}

} // namespace tal
