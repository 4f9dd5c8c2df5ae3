/*
 * Tests the default-attributes record by writing it, parsing the text back with readKeywordBlock
 * and the record's read, and checking field values, exact text and how each parsed line was used.
 * blockOf turns text into a keyword list, and roundTrip chains write, blockOf and read, so most
 * tests share one path; the last test checks that the record converts to and from
 * DefaultAttributes.
 */
#include "tal/project/ProjectDefaults.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tal;

namespace {

// Parses one keyword block from text; the leading blank line that write emits before the header is
// accepted.
KeywordList blockOf(const std::string &text) {
    std::istringstream in(text);
    KeywordList lines;
    readKeywordBlock(in, lines);
    return lines;
}

// Writes the record, keeps the text if asked, and reads it into a fresh default record; the loop
// requires read to use each written line exactly once, so a key that is written but not read fails
// here.
ProjectDefaults roundTrip(const ProjectDefaults &record, std::string *text = nullptr) {
    std::ostringstream out;
    record.write(out);
    if (text)
        *text = out.str();
    KeywordList lines = blockOf(out.str());
    ProjectDefaults back;
    back.read(lines);
    for (const KeywordLine &line : lines)
        EXPECT_EQ(line.used, 1) << line.key;
    return back;
}

} // namespace

// A default record writes only the two unit-system lines and the five flags; its method codes and
// file names produce no lines.
TEST(ProjectDefaults, BuiltInRecordWritesOnlyTheFixedLines) {
    std::string text;
    ProjectDefaults back = roundTrip(ProjectDefaults(), &text);
    EXPECT_EQ(text, "\nDefault Attributes: \n"
                    "     Default Basin Unit System: Unset\n"
                    "     Default Meteorology Unit System: Unset\n"
                    "     Enable Flow Ratio: No\n"
                    "     Enable Evapotranspiration: No\n"
                    "     Compute Local Flow At Junctions: No\n"
                    "     Warning On Delete Component: Yes\n"
                    "     Warning On Change Method: Yes\n"
                    "End: \n");
    // Unset stays unset: it does not come back as SI.
    EXPECT_EQ(back.basinUnitSystem, 0);
    EXPECT_EQ(back.metUnitSystem, 0);
}

// Every field is set away from its default so each must produce a line and come back; route and
// precip both hold 507 yet write different names, so a code's text depends on its field.
TEST(ProjectDefaults, EveryFieldSurvivesARoundTrip) {
    ProjectDefaults record;
    record.basinUnitSystem = 1;
    record.metUnitSystem = 2;
    record.lossCode = 205;
    record.transformCode = 303;
    record.routeCode = 507;
    record.baseflowCode = 402;
    record.precipCode = 507;
    record.evapotranspirationCode = 0;
    record.mapFileName = "river.map";
    record.gridCellFileName = "cells.mod";
    record.enableFlowRatio = 1;
    record.enableEvapotranspiration = 1;
    record.computeLocalFlowAtJunctions = 1;
    record.warnOnDelete = 0;
    record.warnOnChangeMethod = 0;
    std::string text;
    ProjectDefaults back = roundTrip(record, &text);
    EXPECT_NE(text.find("     Default Baseflow: Recession\n     Default Route: Modified Puls\n"
                        "     Default Precip: SCS Storm\n"),
              std::string::npos);
    EXPECT_EQ(back.basinUnitSystem, 1);
    EXPECT_EQ(back.metUnitSystem, 2);
    EXPECT_EQ(back.lossCode, 205);
    EXPECT_EQ(back.transformCode, 303);
    EXPECT_EQ(back.routeCode, 507);
    EXPECT_EQ(back.baseflowCode, 402);
    EXPECT_EQ(back.precipCode, 507);
    EXPECT_EQ(back.evapotranspirationCode, 0);
    EXPECT_EQ(back.mapFileName, "river.map");
    EXPECT_EQ(back.gridCellFileName, "cells.mod");
    EXPECT_EQ(back.enableFlowRatio, 1);
    EXPECT_EQ(back.enableEvapotranspiration, 1);
    EXPECT_EQ(back.computeLocalFlowAtJunctions, 1);
    EXPECT_EQ(back.warnOnDelete, 0);
    EXPECT_EQ(back.warnOnChangeMethod, 0);
    // Written again, the block is the same text.
    std::string again;
    roundTrip(back, &again);
    EXPECT_EQ(again, text);
}

// Keys are matched after lower-casing and removing spaces, and values are matched without regard
// to case.
TEST(ProjectDefaults, ReaderFoldsCaseAndLeavesUnknownLines) {
    KeywordList lines = blockOf("Default Attributes:\n"
                                "  Default Unit System: english and si\n"
                                "  Default Meteorology Unit System: Metric\n"
                                "  Default Loss Rate: GREEN AND AMPT\n"
                                "  Default Transform: nonsense\n"
                                "  Default Precip: no such storm\n"
                                "  Enable Flow Ratio: Y\n"
                                "  Enable Evapotranspiration: yEs\n"
                                "  Defualt Route: Lag\n"
                                "End:\n");
    ProjectDefaults record;
    // Preset values show which unknown values keep the old field and which replace it: Metric
    // keeps the meteorology unit at 1, while nonsense turns transform 303 into 300.
    record.metUnitSystem = 1;
    record.transformCode = 303;
    record.enableFlowRatio = 1;
    record.read(lines);
    // The key Default Unit System sets the basin unit system, and english and si reads as 2.
    EXPECT_EQ(record.basinUnitSystem, 2);
    EXPECT_EQ(record.metUnitSystem, 1); // "Metric" is neither SI nor English
    EXPECT_EQ(record.lossCode, 205);
    EXPECT_EQ(record.transformCode, 300);
    EXPECT_EQ(record.precipCode, 508);
    // A bare Y is not read as yes, so the preset 1 becomes 0.
    EXPECT_EQ(record.enableFlowRatio, 0);
    EXPECT_EQ(record.enableEvapotranspiration, 1);
    // The misspelled key is never read, so routeCode keeps the fresh record's value, and its
    // folded key is the only line left with used 0.
    EXPECT_EQ(record.routeCode, 500);
    for (const KeywordLine &line : lines)
        EXPECT_EQ(line.used, line.key == "defualtroute" ? 0 : 1) << line.key;
}

TEST(ProjectDefaults, IsTheRecordTheBasinModelTakes) {
    ProjectDefaults record;
    record.lossCode = 203;
    const DefaultAttributes &asBasinSees = record;
    EXPECT_EQ(asBasinSees.lossCode, 203);
    ProjectDefaults copy(asBasinSees);
    EXPECT_EQ(copy.lossCode, 203);
}
