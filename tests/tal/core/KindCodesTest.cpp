// Tests of the kind-code tables: names, keywords read back, and unit labels.
#include "tal/core/KindCodes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tal;

namespace {

// One code family: its name and keyword functions, the range of codes that must read back, and the
// code any unknown keyword maps to.
struct Family {
    const char *name;
    std::function<std::string(int)> nameOf;
    std::function<int(std::string)> codeOf;
    int first;
    int last;
    int unspecified;
};

// Every name a code prints must parse back to that code. "Unspecified", "Unknown" and empty text
// all give the family's unspecified code, whatever name that code prints.
TEST(KindCodes, EveryDisplayNameReadsBackAsItsCode) {
    const Family families[] = {
        {"element", elementKindName, elementKindFromKeyword, 1, 9, 0},
        {"loss", lossKindName, lossKindFromKeyword, 201, 209, 200},
        {"transform", transformKindName, transformKindFromKeyword, 301, 308, 300},
        {"baseflow", baseflowKindName, baseflowKindFromKeyword, 401, 405, 400},
        {"sma baseflow", smaBaseflowKindName, smaBaseflowKindFromKeyword, 1, 1, 0},
        {"route", routeKindName, routeKindFromKeyword, 501, 510, 500},
        {"missing data", missingDataOptionName, missingDataOptionFromKeyword, 1, 1, 0},
        {"pattern", patternKindName, patternKindFromKeyword, 1, 3, 0},
    };
    for (const Family &f : families) {
        for (int code = f.first; code <= f.last; ++code) {
            // The test f.unspecified == 0 && f.last == 9 matches only the element family, so code
            // 7 is skipped there alone.
            if (f.unspecified == 0 && f.last == 9 && code == 7)
                continue; // the diversion branch has no name of its own
            SCOPED_TRACE(f.nameOf(code));
            EXPECT_EQ(f.codeOf(f.nameOf(code)), code);
        }
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.codeOf("Unspecified"), f.unspecified);
        EXPECT_EQ(f.codeOf("Unknown"), f.unspecified);
        EXPECT_EQ(f.codeOf(""), f.unspecified);
    }
}

// Codes past a family's read-back range either have names of their own, as element codes 10 to 12
// do, or print "Unknown". The missing-data option prints "Undefined" for 0, 2 and -1, and pattern
// code 0 prints "No pattern".
TEST(KindCodes, NamesOfCodes) {
    const struct {
        std::string name;
        const char *expected;
    } cases[] = {
        {elementKindName(9), "Gridded Subbasin"},
        {elementKindName(7), "Unknown"},
        {elementKindName(10), "Gage"},
        {elementKindName(11), "Gage"},
        {elementKindName(12), "Node"},
        {elementKindName(13), "Unknown"},
        {elementKindName(-1), "Unknown"},
        {elementKindName(0), "Unspecified"},
        {lossKindName(203), "Initial+Constant"},
        {lossKindName(210), "Unknown"},
        {transformKindName(305), "User-Specified UH"},
        {baseflowKindName(404), "SMA Groundwater"},
        {smaBaseflowKindName(0), "Unspecified"},
        {smaBaseflowKindName(2), "Unknown"},
        {routeKindName(506), "Muskingum Cunge 8 Point"},
        {missingDataOptionName(0), "Undefined"},
        {missingDataOptionName(2), "Undefined"},
        {missingDataOptionName(-1), "Undefined"},
        {patternKindName(0), "No pattern"},
        {patternKindName(2), "User-defined"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.name, c.expected);
}

// Keyword matching ignores case. Element keywords accept both the joined and the spaced form,
// while "greenandampt" and " lag" fall back to the unspecified codes 200 and 500. isYes also
// ignores case but fails on a leading blank.
TEST(KindCodes, KeywordsFoldCaseButKeepBlanks) {
    EXPECT_EQ(elementKindFromKeyword("griddedsubbasin"), 9);
    EXPECT_EQ(elementKindFromKeyword("Gridded Subbasin"), 9);
    EXPECT_EQ(elementKindFromKeyword("SUBBASIN"), 1);
    EXPECT_EQ(lossKindFromKeyword("GREEN AND AMPT"), 205);
    EXPECT_EQ(lossKindFromKeyword("greenandampt"), 200);
    EXPECT_EQ(transformKindFromKeyword("none"), 300);
    EXPECT_EQ(routeKindFromKeyword("Kinematic Wave"), 508);
    EXPECT_EQ(routeKindFromKeyword(" lag"), 500);
    EXPECT_EQ(isYes("Yes"), 1);
    EXPECT_EQ(isYes("YES"), 1);
    EXPECT_EQ(isYes(" yes"), 0);
    EXPECT_EQ(isYes("no"), 0);
}

// unitLabel takes a unit code and a unit system. Codes without a unit and codes outside the table,
// here 0, -4 and 200, give "n/a" in both systems.
TEST(KindCodes, UnitLabels) {
    const struct {
        int code;
        const char *english;
        const char *metric;
    } cases[] = {
        {1, "sq mi", "sq km"},
        {2, "in", "mm"},
        {56, "in", "mm"},
        {3, "in/hr", "mm/hr"},
        {74, "%", "%"},
        {15, "in/day", "mm/day"},
        {22, "hr", "hr"},
        {41, "cfs", "cms"},
        {26, "cfs/sq mi", "cms/sq km"},
        {43, "ft", "m"},
        {35, "ft/ft", "m/m"},
        {49, "ac-ft", "1000 cu m"},
        {48, "acres", "1000 sq m"},
        {9, "n/a", "n/a"},
        {75, "n/a", "n/a"},
        {0, "n/a", "n/a"},
        {-4, "n/a", "n/a"},
        {200, "n/a", "n/a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(unitLabel(c.code, 1), c.english);
        EXPECT_EQ(unitLabel(c.code, 2), c.metric);
        EXPECT_EQ(unitLabel(c.code, 3), c.metric); // every system but English is metric
    }
}

} // namespace
