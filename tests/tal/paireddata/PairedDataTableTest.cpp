// Paired-data tables: the type table, the record each type makes, storing, interpolation and
// its cache, and the observers of a table.
#include "PairedDataTestSupport.h"

#include "tal/paireddata/PairedDataTable.h"
#include "tal/core/MissingValue.h"

using namespace tal;

namespace {

// Each type number from 1 to 9 is paired with its display name and with a keyword in mixed case.
TEST(PairedDataTypes, NamesAndKeywordsOfEveryType) {
    struct Row {
        int type;
        const char *name;
        const char *keyword;
    };
    // The keywords mix upper and lower case, so typeFromKeyword must ignore case.
    const Row rows[] = {
        {1, "Unit Hydrograph", "Unit Hydrograph"},   {2, "S-graph", "s-graph"},
        {3, "Stage-Flow", "STAGE-FLOW"},              {4, "Storage-Outflow", "storage-outflow"},
        {5, "Elevation-Area", "Elevation-Area"},      {6, "Elevation-Storage", "elevation-storage"},
        {7, "Inflow-Diversion", "inflow-diversion"},  {8, "Elevation-Conveyance", "elevation-conveyance"},
        {9, "Distance-Elevation", "Distance-Elevation"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(PairedDataTable::typeName(row.type), row.name);
        EXPECT_EQ(PairedDataTable::typeFromKeyword(row.keyword), row.type) << row.keyword;
    }
    // Numbers outside 1 to 9 are named "Unknown".
    EXPECT_EQ(PairedDataTable::typeName(0), "Unknown");
    EXPECT_EQ(PairedDataTable::typeName(10), "Unknown");
    // Blanks are kept: "stage flow" is not "stage-flow", nor is "unithydrograph".
    EXPECT_EQ(PairedDataTable::typeFromKeyword("stage flow"), 0);
    EXPECT_EQ(PairedDataTable::typeFromKeyword("unithydrograph"), 0);
}

class PairedDataTableTest : public PairedDataTest {};

TEST_F(PairedDataTableTest, EachTypeNamesItsOwnRecord) {
    // A stage-flow table builds its paired-data record when it is constructed.
    PairedDataTable stage("Outlet rating", kStageFlowTable);
    PairedDataRecord *record = stage.pairedDataRecord();
    ASSERT_NE(record, nullptr);
    // Curve types have no pattern record.
    EXPECT_EQ(stage.patternRecord(), nullptr);
    EXPECT_EQ(record->partA(), "");
    // partB keeps the name's case. Pathnames built later come out in upper case, as CANAL does.
    EXPECT_EQ(record->partB(), "Outlet rating");
    EXPECT_EQ(record->partC(), "STAGE-FLOW");
    // The D and E parts hold a single blank. The built pathname still shows them empty.
    EXPECT_EQ(record->partD(), " ");
    EXPECT_EQ(record->partE(), " ");
    EXPECT_EQ(record->partF(), "TABLE");
    // A new table starts out modified.
    EXPECT_EQ(stage.isModified(), 1);

    // An inflow-diversion table gets its C part when it is first stored.
    PairedDataTable diversion("Canal", kInflowDiversionTable);
    EXPECT_EQ(diversion.pairedDataRecord()->partC(), "");
    ASSERT_EQ(diversion.writePairedData(numbers({0, 100}), numbers({0, 40})), 0);
    EXPECT_EQ(diversion.pairedDataRecord()->partC(), "FLOW-DIVERSION");
    // The upper-case name fills B, and the type text set on the first store fills C.
    EXPECT_EQ(diversion.getKstPathname(), "//CANAL/FLOW-DIVERSION///TABLE/");

    // A unit hydrograph gets a pattern record instead of a paired-data record.
    PairedDataTable graph("UG", kUnitHydrographTable);
    ASSERT_NE(graph.patternRecord(), nullptr);
    EXPECT_EQ(graph.pairedDataRecord(), nullptr);
    EXPECT_EQ(graph.patternRecord()->partC(), "FLOW-UNIT GRAPH");
    EXPECT_EQ(graph.patternRecord()->partD(), "TS-PATTERN");
    EXPECT_EQ(graph.patternRecord()->partF(), "TABLE");
}

TEST_F(PairedDataTableTest, InterpolatesInsideTheCurveOnly) {
    PairedDataTable table("Spillway", kStorageOutflowTable);
    table.setXYUnits("ACFT", "CFS");
    ASSERT_EQ(table.writePairedData(numbers({0, 100, 300}), numbers({0, 50, 450})), 0);
    // Points exactly at the ends return their own Y values.
    EXPECT_DOUBLE_EQ(table.interpolate(0.0), 0.0);
    EXPECT_DOUBLE_EQ(table.interpolate(300.0), 450.0);
    // Linear between points. 50 lies between 0 and 100, so the answer is 0 + 50/100 × 50 = 25. For
    // 200, between 100 and 300: 50 + 100/200 × 400 = 250.
    EXPECT_DOUBLE_EQ(table.interpolate(50.0), 25.0);
    EXPECT_DOUBLE_EQ(table.interpolate(200.0), 250.0);
    EXPECT_DOUBLE_EQ(table.maximumX(), 300.0);
    EXPECT_EQ(listedCount("Interpolation error for paired-data Spillway"), 0);

    // Even just past the last X, the answer is kMissingValue, and one error is listed for each
    // call.
    EXPECT_EQ(table.interpolate(300.5), kMissingValue);
    EXPECT_EQ(listedCount("Interpolation error for paired-data Spillway"), 1);
    EXPECT_EQ(table.interpolate(-1.0), kMissingValue);
    EXPECT_EQ(listedCount("Interpolation error for paired-data Spillway"), 2);
}

TEST_F(PairedDataTableTest, InterpolationFollowsAChangedCurve) {
    PairedDataTable table("Tailwater", kStageFlowTable);
    ASSERT_EQ(table.writePairedData(numbers({0, 10}), numbers({0, 100})), 0);
    // 5 lies halfway from 0 to 10, so the flow is 50. After the curve is rewritten to 0 and 300,
    // the same call gives 150, which shows the cached curve is refreshed.
    EXPECT_DOUBLE_EQ(table.interpolate(5.0), 50.0);
    ASSERT_EQ(table.writePairedData(numbers({0, 10}), numbers({0, 300})), 0);
    EXPECT_DOUBLE_EQ(table.interpolate(5.0), 150.0);
    EXPECT_DOUBLE_EQ(table.maximumX(), 10.0);

    // Pointed at another record, the table answers from that record.
    PairedDataTable other("Other", kStageFlowTable);
    ASSERT_EQ(other.writePairedData(numbers({0, 20}), numbers({0, 20})), 0);
    // After pointing at the other record, 5 on a 0–20 to 0–20 line gives 5, and the maximum X
    // becomes 20.
    table.setPathname(other.getKstPathname());
    EXPECT_DOUBLE_EQ(table.interpolate(5.0), 5.0);
    EXPECT_DOUBLE_EQ(table.maximumX(), 20.0);
}

TEST_F(PairedDataTableTest, TablesWithoutValuesAnswerMissingQuietly) {
    PairedDataTable empty("Nothing", kElevationAreaTable);
    clearMessages();
    // A table with no stored values returns kMissingValue without listing an error, unlike a
    // lookup outside the curve.
    EXPECT_EQ(empty.interpolate(1.0), kMissingValue);
    EXPECT_EQ(empty.maximumX(), kMissingValue);
    EXPECT_EQ(listedCount("Interpolation error"), 0);
    PairedDataTable graph("UG", kUnitHydrographTable);
    // A unit hydrograph has no curve to interpolate.
    EXPECT_EQ(graph.interpolate(1.0), kMissingValue);
}

TEST_F(PairedDataTableTest, WhichTypesCanBeStored) {
    // The loop covers types 2 to 9, which are all the curve types.
    for (int type = kSGraphTable; type <= kDistanceElevationTable; ++type) {
        PairedDataTable table("T" + std::to_string(type), type);
        table.setXYUnits("FEET", "FEET");
        const int result = table.writePairedData(numbers({0, 1, 2}), numbers({5, 6, 8}));
        // Elevation-conveyance (type 8) cannot be stored. writePairedData returns -1 with a
        // notice.
        if (type == kElevationConveyanceTable) {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(noticed(
                "Programmer error: Unknown data type in PairedDataTable::writePairedData"));
            continue;
        }
        ASSERT_EQ(result, 0) << type;
        PrecisionNumberArray x, y;
        // readTable returns the number of points read back, here 3.
        ASSERT_EQ(table.readTable(x, y), 3) << type;
        EXPECT_DOUBLE_EQ(y.at(2).value(), 8.0);
        EXPECT_EQ(table.xUnits(), "FEET");
    }
    // The profile of a dam top is kept under a C part of its own and read back.
    PairedDataTable profile("Dam crest", kDistanceElevationTable);
    ASSERT_EQ(profile.writePairedData(numbers({0, 50, 100}), numbers({310, 309.5, 310})), 0);
    EXPECT_EQ(profile.getKstPathname(), "//DAM CREST/DISTANCE-ELEVATION///TABLE/");
    // 25 lies halfway between 0 and 50, so the result is 310 + 0.5 × (309.5 − 310) = 309.75.
    EXPECT_DOUBLE_EQ(profile.interpolate(25.0), 309.75);
}

TEST_F(PairedDataTableTest, UnitHydrographOrdinatesRoundTrip) {
    PairedDataTable graph("UG", kUnitHydrographTable);
    graph.setUnits("CFS");
    ASSERT_GT(graph.writeOrdinates(60, numbers({0, 120, 80, 20, 0}, 1)), 0);
    // An interval of 60 minutes becomes 1HOUR in the E part.
    EXPECT_EQ(graph.patternRecord()->partE(), "1HOUR");
    // A second table with the same name and interval finds the record the first one wrote.
    PairedDataTable back("UG", kUnitHydrographTable);
    back.setTimeInterval(60);
    PrecisionNumberArray values;
    ASSERT_EQ(back.readOrdinates(values), 5);
    EXPECT_DOUBLE_EQ(values.at(1).value(), 120.0);
    // The unit is read back from storage along with the ordinates.
    EXPECT_EQ(back.units(), "CFS");
    // Paired-data calls do nothing to a pattern table and ordinates nothing to a curve.
    PrecisionNumberArray x, y;
    // readTable on a unit hydrograph returns 0 points, and readOrdinates on a curve returns 0
    // ordinates.
    EXPECT_EQ(back.readTable(x, y), 0);
    PairedDataTable curve("S", kSGraphTable);
    EXPECT_EQ(curve.readOrdinates(values), 0);
}

// The observer records each notice as text. kstFileChanged adds only "k;", so the expected string
// below shows that none of these setters fires it. The inherited constructor takes the table to
// watch.
class CountingObserver : public PairedDataObserver {
public:
    using PairedDataObserver::PairedDataObserver;
    void descriptionChanged(const std::string &text) override { seen += "d:" + text + ";"; }
    void kstFileChanged(const std::string &name) override { seen += "k;"; }
    void pathnameChanged(const std::string &path) override { seen += "p:" + path + ";"; }
    void useExternalChanged(int flag) override { seen += "u:" + std::to_string(flag) + ";"; }
    void timeIntervalChanged(int minutes) override { seen += "t:" + std::to_string(minutes) + ";"; }
    std::string seen;
};

TEST_F(PairedDataTableTest, ObserversHearChangesAndTheUnitsDoNotMarkTheTable) {
    PairedDataTable table("Res", kElevationStorageTable);
    CountingObserver observer(&table);
    // The flag is cleared first, so it is clear that the unit setters do not raise it.
    table.setModified(0);
    table.setXUnits("FEET");
    table.setYUnits("ACFT");
    EXPECT_EQ(table.isModified(), 0);

    table.setDescription("Main pool");
    EXPECT_EQ(table.isModified(), 1);
    // Each call notifies even when the value does not change: "yes" and "maybe" both give 1, and
    // "No" gives 0.
    table.setUseExternalKstFile(std::string("yes"));
    table.setUseExternalKstFile(std::string("maybe")); // kept, but still told
    table.setUseExternalKstFile(std::string("No"));
    // The key=value text fills parts A, B, C and F. The resulting pathname has D and E empty.
    table.setKstPath("A=X B=RES C=ELEVATION-STORAGE F=TABLE");
    table.setTimeInterval(15); // not a unit hydrograph: nothing
    EXPECT_EQ(observer.seen,
              "d:Main pool;u:1;u:1;u:0;p:/X/RES/ELEVATION-STORAGE///TABLE/;");

    PairedDataTable graph("UG", kUnitHydrographTable);
    CountingObserver graphObserver(&graph);
    graph.setModified(0);
    // For a unit hydrograph, setting the interval notifies, marks the table modified and rewrites
    // the E part.
    graph.setTimeInterval(15);
    EXPECT_EQ(graphObserver.seen, "t:15;");
    EXPECT_EQ(graph.isModified(), 1);
    EXPECT_EQ(graph.patternRecord()->partE(), "15MIN");
}

TEST_F(PairedDataTableTest, ObserversAndTablesMayGoInEitherOrder) {
    auto table = std::make_unique<PairedDataTable>("A", kStageFlowTable);
    auto first = std::make_unique<CountingObserver>(table.get());
    CountingObserver second(table.get());
    // An observer may be destroyed before its table; the one that remains is still told of
    // changes.
    first.reset();
    table->setDescription("x");
    EXPECT_EQ(second.seen, "d:x;");
    table.reset();
    // When the table is destroyed, the surviving observer's table() becomes nullptr.
    EXPECT_EQ(second.table(), nullptr);
}

} // namespace
