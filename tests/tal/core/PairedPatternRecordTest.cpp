// Paired-data and pattern records: curves with labels, precision and missing ordinates;
// patterns under part D "TS-PATTERN".
#include "StorageTestSupport.h"

#include "tal/core/PairedDataRecord.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/TsPatternRecord.h"

using namespace tal;

namespace {

// Each test runs against the scratch project directory and the reset defaults set up by
// StorageTest.
class PairedPatternRecordTest : public StorageTest {};

TEST_F(PairedPatternRecordTest, CurvesOfUnequalLengthKeepTheirMissingOrdinates) {
    // x has five abscissas with 2 decimals and y only three ordinates, so storing must pad y to
    // the length of x.
    PrecisionNumberArray x(5), y(3);
    for (int i = 0; i < 5; ++i)
        x.at(i).set(100.0 + i, 2);
    for (int i = 0; i < 3; ++i)
        y.at(i).set(10.0 * (i + 1), 0);
    {
        // The scope ends the writer before the data-block cache is freed, so the reader below must
        // find the table by its pathname rather than through the writer's block.
        PairedDataRecord table;
        table.setPathname("/RES/DAM/ELEVATION-STORAGE///TABLE/");
        table.setXUnits("FEET");
        table.setXType("UNT");
        table.setYUnits("ACFT");
        table.setYType("UNT");
        ASSERT_EQ(table.storeCurves(x, y, 1), 0);
        EXPECT_EQ(table.dataBlock().precision, 21);
        // The two ordinates y lacked, at indices 3 and 4, are stored as kMissingValue.
        EXPECT_EQ(table.dataBlock().yValues[4], kMissingValue);
    }
    QorDataManager::freeDataBlockCache();

    PairedDataRecord back;
    back.setPathname("/RES/DAM/ELEVATION-STORAGE///TABLE/");
    PrecisionNumberArray rx, ry;
    // retrieveCurves answers the ordinate count, 5, and turns missing values into unset
    // PrecisionNumbers, while retrieve hands back raw arrays in which they stay kMissingValue.
    ASSERT_EQ(back.retrieveCurves(rx, ry), 5);
    EXPECT_EQ(rx.at(4).decimals(), 2);
    EXPECT_DOUBLE_EQ(rx.at(4).value(), 104.0);
    EXPECT_EQ(ry.at(2).decimals(), 1);
    EXPECT_DOUBLE_EQ(ry.at(2).value(), 30.0);
    EXPECT_FALSE(ry.at(3).isDefined());
    EXPECT_FALSE(ry.at(4).isDefined());
    const double *xs = nullptr, *ys = nullptr;
    ASSERT_EQ(back.retrieve(xs, ys), 5);
    EXPECT_EQ(ys[3], kMissingValue);
    // Unit labels come back padded with blanks to eight characters.
    EXPECT_EQ(back.xUnits(), "FEET    ");
    EXPECT_EQ(back.yUnits(), "ACFT    ");

    // Statistics skip the missing ordinates.
    EXPECT_DOUBLE_EQ(back.minimumY(), 10.0);
    // For y, (10 + 20 + 30) / 3 = 20; for x, (100 + 101 + 102 + 103 + 104) / 5 = 102.
    EXPECT_DOUBLE_EQ(back.maximumY(), 30.0);
    EXPECT_DOUBLE_EQ(back.meanY(), 20.0);
    EXPECT_DOUBLE_EQ(back.meanX(), 102.0);
    EXPECT_DOUBLE_EQ(back.maximumX(), 104.0);
}

TEST_F(PairedPatternRecordTest, CurvesWithoutDecimalsStoreNoPrecision) {
    // A table with decimals written just before must not lend its precision.
    PrecisionNumberArray px(1), py(1);
    // The earlier table with 3 decimals shows that precision is not carried over from the previous
    // store.
    px.at(0).set(1.0, 3);
    py.at(0).set(2.0, 3);
    PairedDataRecord before;
    before.setPathname("/A/B/STAGE-FLOW///BEFORE/");
    ASSERT_EQ(before.storeCurves(px, py, 1), 0);

    PrecisionNumberArray x(2), y(2);
    x.at(0).set(1.0, -1);
    x.at(1).set(2.0, -1);
    y.at(0).set(5.0, -1);
    y.at(1).set(6.0, -1);
    PairedDataRecord table;
    table.setPathname("/A/B/STAGE-FLOW///F/");
    ASSERT_EQ(table.storeCurves(x, y, 1), 0);
    // When every item has decimals -1, precision is 0 and the -1 survives the round trip.
    EXPECT_EQ(table.dataBlock().precision, 0);
    PrecisionNumberArray rx, ry;
    ASSERT_EQ(table.retrieveCurves(rx, ry), 2);
    EXPECT_EQ(rx.at(1).decimals(), -1);
}

TEST_F(PairedPatternRecordTest, MissingTablesReportAndAnswerNoData) {
    PairedDataRecord table;
    table.setPathname("/A/B/STAGE-FLOW///NONE/");
    // A pathname with no record answers 0 and lists a message; after that, the unit label is empty
    // and statistics return kMissingValue.
    EXPECT_EQ(table.hasData(), 0);
    EXPECT_TRUE(listed("Record does not exist: /A/B/STAGE-FLOW///NONE/"));
    EXPECT_EQ(table.xUnits(), "");
    EXPECT_EQ(table.meanX(), kMissingValue);

    // A pathname of a time series is not a table.
    TimeSeriesRecord series;
    // Storing two hourly values creates a record whose pathname, as the lines below expect,
    // carries the start date in part D; retrieving it as paired data fails with -1 and lists why.
    series.setPathname("/A/B/FLOW//1HOUR/F/");
    series.setStartTime(at("01JAN2000", "0100"));
    series.setEndTime(at("01JAN2000", "0200"));
    const double values[] = {1, 2};
    ASSERT_EQ(series.store(values, 2, 1), 2);
    PairedDataRecord wrong;
    wrong.setPathname("/A/B/FLOW/01JAN2000/1HOUR/F/");
    const double *x = nullptr, *y = nullptr;
    EXPECT_EQ(wrong.retrieve(x, y), -1);
    EXPECT_TRUE(listed("Cannot Retrieve Data for Record: /A/B/FLOW/01JAN2000/1HOUR/F/"));
}

TEST_F(PairedPatternRecordTest, SingleOrdinateStatistics) {
    PairedDataRecord table;
    table.setPathname("/A/B/S-GRAPH///F/");
    // A single point whose only ordinate is missing: x statistics come from that point alone, and
    // y statistics have no value to use.
    const double x[] = {7.0}, y[] = {kMissingValue};
    ASSERT_EQ(table.store(x, y, 1, 1), 0);
    EXPECT_DOUBLE_EQ(table.meanX(), 7.0);
    EXPECT_DOUBLE_EQ(table.minimumX(), 7.0);
    EXPECT_EQ(table.meanY(), kMissingValue);
    EXPECT_EQ(table.maximumY(), kMissingValue);
}

TEST_F(PairedPatternRecordTest, PatternsRoundTripInBothUnitSystems) {
    struct Case {
        int system;
        const char *units;
    };
    for (const Case c : {Case{kUnitSystemEnglish, "INCHES  "}, Case{kUnitSystemMetric, "MM      "}}) {
        // Part B includes the unit system, so the two cases write separate records.
        const std::string b = "STORM" + std::to_string(c.system);
        std::vector<double> values(24);
        for (int i = 0; i < 24; ++i)
            values[static_cast<std::size_t>(i)] = 0.25 * i;
        // One missing hourly value makes readNumbers answer -1 below, while all 24 items are still
        // returned.
        values[5] = kMissingValue;
        {
            TsPatternRecord pattern;
            pattern.setPartB(b);
            pattern.setPartC(kPrecipIncName);
            pattern.setPartE("1HOUR");
            pattern.setUnitSystem(c.system);
            // Part D is never set; write supplies "TS-PATTERN", and the units label follows the
            // unit system.
            ASSERT_EQ(pattern.write(values.data(), 24, 1), 24);
            EXPECT_EQ(pattern.partD(), "TS-PATTERN");
            EXPECT_EQ(pattern.dataBlock().unitsLabel, c.units);
        }
        // Purging the cache makes the reader below get the pattern, and its unit system, without
        // the writer's block in memory.
        QorDataManager::purgeDataBlockCache();
        TsPatternRecord back;
        back.setPartB(b);
        back.setPartC(kPrecipIncName);
        back.setPartE("1HOUR");
        PrecisionNumberArray numbers;
        ASSERT_EQ(back.readNumbers(numbers), -1) << c.units; // one value missing
        ASSERT_EQ(numbers.count(), 24);
        // values[23] is 0.25 * 23 = 5.75.
        EXPECT_DOUBLE_EQ(numbers.at(23).value(), 5.75);
        EXPECT_FALSE(numbers.at(5).isDefined());
        EXPECT_EQ(back.unitSystem(), c.system);
    }
}

TEST_F(PairedPatternRecordTest, PatternsStoredInMemoryAreSharedThroughTheCache) {
    std::vector<double> values(24, 1.0);
    {
        TsPatternRecord pattern;
        pattern.setPartB("P");
        pattern.setPartC(kFlowName);
        pattern.setPartE("1HOUR");
        // This writer passes 0 where the other tests pass 1, and no cache call follows; a separate
        // reader object still gets all 24 values.
        ASSERT_EQ(pattern.write(values.data(), 24, 0), 24);
    }
    TsPatternRecord reader;
    reader.setPartB("P");
    reader.setPartC(kFlowName);
    reader.setPartE("1HOUR");
    const double *read = nullptr;
    ASSERT_EQ(reader.read(read), 24);
    EXPECT_DOUBLE_EQ(read[23], 1.0);

    TsPatternRecord empty;
    empty.setPartE("1HOUR");
    // Failures: a count of 0 answers -3, an empty number array answers -1, and reading a pathname
    // whose part D is not TS-PATTERN answers -3.
    EXPECT_EQ(empty.write(values.data(), 0, 1), -3);
    PrecisionNumberArray none;
    EXPECT_EQ(empty.writeNumbers(none, 1), -1);
    TsPatternRecord notAPattern;
    notAPattern.setPathname("/A/B/C/D/E/F/");
    EXPECT_EQ(notAPattern.read(read), -3);
}

} // namespace
